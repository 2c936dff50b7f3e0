#include "common/app/Application.h"
#include "common/app/AppBase.h"
#include "common/app/FloatingWindow.h"
#include "common/app/QuitSignalHandler.h"

namespace cmn
{

namespace
{
constexpr int foregroundTickMs = 50;
constexpr int foregroundDamperMs = 150;
constexpr int quitRetryMs = 500;
} // namespace

/** Lets only the last foreground change within 150 ms take effect, so a quick deactivate and
    reactivate does not hide and show the floating windows.
*/
class Application::UpdateAppForegroundStateDamper : public juce::Timer
{
public:
    explicit UpdateAppForegroundStateDamper (Application& a)
        : owner (a)
    {
        startTimer (foregroundDamperMs);
    }

    void timerCallback() override
    {
        owner.applyForegroundState();
        stopTimer();
    }

private:
    Application& owner;
};

Application::Application (Singleton s)
    : singleton (s)
{
}

Application::~Application()
{
    if (QuitSignalHandler::isInstalled())
        QuitSignalHandler::uninstall();

    singleton.deleteInstance();
    foregroundDamper.reset();
}

const juce::String Application::getApplicationName()
{
    return singleton.getInstance()->getApplicationName();
}

const juce::String Application::getApplicationVersion()
{
    return singleton.getInstance()->getApplicationVersion();
}

bool Application::moreThanOneInstanceAllowed()
{
    return singleton.getInstance()->moreThanOneInstanceAllowed();
}

void Application::initialise (const juce::String& commandLine)
{
    auto* app = singleton.getInstance();
    app->initialise();

    // Ended by the session, the terminal or Ctrl+C, the program quits as when its window is closed.
    QuitSignalHandler::install ([this] (int) { systemRequestedQuit(); });

    app->openMainWindow (commandLine);
    startTimer (foregroundTickMs);
}

void Application::shutdown()
{
    stopTimer();
    auto* app = singleton.getInstance();
    app->closeMainWindow();
    app->shutdown();

    // Only now that everything is written may a signal end the process at once again.
    QuitSignalHandler::uninstall();
}

void Application::anotherInstanceStarted (const juce::String& commandLine)
{
    auto* app = singleton.getInstance();
    app->anotherInstanceStarted (commandLine);

    if (auto* window = app->getMainWindow())
        if (auto* top = window->getTopLevelComponent(); top != nullptr && top->getPeer() != nullptr)
            top->toFront (true);
}

void Application::systemRequestedQuit()
{
    auto* app = singleton.getInstance();
    auto& modals = *juce::ModalComponentManager::getInstance();

    // The open question is this quit's own: cancelling it would only ask it again, and a session that repeats
    // its request would never see the program end.
    if (app->isAskingToQuit())
        return;

    if (modals.getNumModalComponents() > 0)
    {
        modals.cancelAllModalComponents();

        // The boxes close asynchronously; ask again once they are gone.
        struct AsyncQuitRetrier : public juce::Timer
        {
            AsyncQuitRetrier() { startTimer (quitRetryMs); }

            void timerCallback() override
            {
                // The framework's timers count from their thread's last wake-up, which may lie well before
                // the start on a busy machine, so a first call can come early: the rest is waited for.
                const auto waited = (int)(juce::Time::getMillisecondCounter() - startedAt);

                if (waited < quitRetryMs)
                {
                    startTimer (quitRetryMs - waited);
                    return;
                }

                stopTimer();
                delete this;

                if (auto* framework = juce::JUCEApplication::getInstance())
                    framework->systemRequestedQuit();
            }

            const juce::uint32 startedAt = juce::Time::getMillisecondCounter();
        };

        new AsyncQuitRetrier();
        return;
    }

    app->tryToQuit();
}

void Application::suspended()
{
    singleton.getInstance()->suspended();
}

void Application::resumed()
{
    singleton.getInstance()->resumed();
}

void Application::unhandledException (const std::exception* e, const juce::String&, int)
{
    singleton.getInstance();

    // Something other than a standard exception carries no text of its own.
    const juce::String text (e != nullptr ? juce::String (e->what()) : juce::String ("An unexpected error occurred."));
    if (text.isEmpty())
        return;

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::InfoIcon)
                                      .withTitle ("Error!")
                                      .withMessage (text)
                                      .withButton ("Ok"),
                                  nullptr);
}

bool Application::computeForegroundState()
{
    if (! juce::Process::isForegroundProcess())
        return false;

    auto* window = singleton.getInstance()->getMainWindow();
    return window == nullptr || (window->isShowing() && ! window->isMinimised());
}

void Application::timerCallback()
{
    const auto state = computeForegroundState();

    if (state == lastSeenForeground)
        return;

    lastSeenForeground = state;
    auto previous = std::move (foregroundDamper);
    foregroundDamper = std::make_unique<UpdateAppForegroundStateDamper> (*this);
    previous.reset();
}

void Application::applyForegroundState()
{
    const auto state = computeForegroundState();

    if (state == appliedForeground)
        return;

    appliedForeground = state;

    if (lastSeenForeground)
        FloatingWindow::showAll();
    else
        FloatingWindow::hideAll();

    singleton.getInstance()->foregroundStateChanged (appliedForeground);
}

} // namespace cmn
