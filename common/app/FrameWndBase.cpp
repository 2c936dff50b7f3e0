#include "common/app/FrameWndBase.h"
#include "common/app/AppBase.h"

namespace cmn
{

FrameWndBase::FrameWndBase (const juce::String& title, std::shared_ptr<ClientWndBase> client)
    : juce::DocumentWindow (
          title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
          juce::DocumentWindow::allButtons, false)
    , clientWindow (std::move (client))
{
    if (clientWindow != nullptr)
        setContentNonOwned (clientWindow.get(), true);

    setResizable (true, false);
    setVisible (true);
    addToDesktop();
    setUsingNativeTitleBar (true);
    setDropShadowEnabled (true);

    if (auto* app = AppBase::getInstanceWithoutCreating())
        app->restoreMainWindowPosition (this);

    if (clientWindow != nullptr)
        clientWindow->grabKeyboardFocus();
}

FrameWndBase::~FrameWndBase()
{
    if (auto* app = AppBase::getInstanceWithoutCreating())
    {
        app->saveMainWindowPosition (this);
        app->saveSettings();
    }

    clearContentComponent();
    clientWindow.reset();
}

bool FrameWndBase::canClose()
{
    return clientWindow == nullptr || clientWindow->canClose (true);
}

bool FrameWndBase::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    if (clientWindow == nullptr)
        return false;

    clientWindow->getAllCommands (commands);
    return true;
}

void FrameWndBase::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void FrameWndBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

juce::StringArray FrameWndBase::makeWindowClassCommand (const juce::String& windowName, const juce::String& fileName)
{
    return { "xprop", "-name", windowName, "-f", "WM_CLASS", "8s", "-set", "WM_CLASS", fileName };
}

void FrameWndBase::linux_update_WM_CLASS() const
{
    const auto windowName = getName();
    const auto fileName = juce::File::getSpecialLocation (juce::File::currentApplicationFile).getFileName();

    if (windowName.isEmpty() || fileName.isEmpty())
        return;

    // The names go to xprop as arguments of their own: a quote, "$" or back-quote in a title stays text.
    juce::Thread::launch (
        [command = makeWindowClassCommand (windowName, fileName)]
        {
            juce::Thread::setCurrentThreadName ("update WM_CLASS");
            juce::ChildProcess process;
            if (process.start (command, 0))
                process.waitForProcessToFinish (10000);
        });
}

} // namespace cmn
