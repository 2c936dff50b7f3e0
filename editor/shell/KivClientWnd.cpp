#include "editor/shell/KivClientWnd.h"
#include "common/app/BinResManager.h"
#include "common/controls/CallOutDialog.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/shell/KivHrdwWelcomeView.h"
#include "editor/shell/KivLobbyView.h"

namespace dori
{

namespace
{
constexpr int ownStartDelayMs = 2000;
constexpr auto defaultUpdateURL = "https://corvane.example/updates/latest.json";
} // namespace

KivClientWnd::KivClientWnd (KivHrdwDeviceManager* manager, bool isMainClient)
    : cmn::ClientWndBase (isMainClient)
    , deviceManager (manager)
{
}

KivClientWnd::~KivClientWnd()
{
    stopTimer();

    if (deviceManager != nullptr)
        deviceManager->removeListener (this);

    if (auto* adapter = KivMain::getAppAdapter())
        adapter->saveKeyMappings();
}

bool KivClientWnd::initialize()
{
    if (! cmn::ClientWndBase::initialize())
        return false;

    windowIcon = cmn::BinResManager::getImage (68);

    auto* adapter = KivMain::getAppAdapter();
    auto* commandManager = adapter->getCommandManager();
    commandManager->registerAllCommandsForTarget (this);

    if (auto* mappings = commandManager->getKeyMappings())
    {
        if (auto xml = adapter->getSettings()->getXmlValue ("sortcuts"))
            mappings->restoreFromXml (*xml);

        addKeyListener (mappings);
    }

    if (deviceManager != nullptr)
        deviceManager->addListener (this);

    startTimer (ownStartDelayMs);
    showWelcomeView();
    return true;
}

void KivClientWnd::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ rescanDevices, showScanLog, initOnStartup });
}

void KivClientWnd::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    switch (id)
    {
        case rescanDevices:
            info.setInfo ("Rescan", "Look for connected devices again", "Device", 0);
            break;
        case showScanLog:
            info.setInfo ("Show devices scan log", "Show why the last scan could not use a device", "Device", 0);
            break;
        case initOnStartup:
            info.setInfo ("InitOnStartup", {}, "General", 0);
            break;
        default:
            cmn::ClientWndBase::getCommandInfo (id, info);
            break;
    }
}

bool KivClientWnd::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    switch (info.commandID)
    {
        case initOnStartup:
            startDeviceManager();
            return true;

        case rescanDevices:
            if (deviceManager == nullptr || ! deviceManager->refreshDeviceList())
                if (auto* app = KivMain::getInstanceWithoutCreating())
                    app->showMessageSplash ("No supported devices found!", 3000);
            return true;

        case showScanLog:
            showScanLogCallOut();
            return true;

        default:
            return false;
    }
}

void KivClientWnd::startDeviceManager()
{
    auto* adapter = KivMain::getAppAdapter();

    if (adapter != nullptr && adapter->getCheckUpdatesOnStartup())
    {
        // The port scan waits while the check is being started.
        adapter->setAppIdle (false);
        checkForLatestVersion (false);
        adapter->setAppIdle (true);
    }

    if (deviceManager != nullptr)
        deviceManager->startScanning();
}

void KivClientWnd::showScanLogCallOut()
{
    const auto text = deviceManager != nullptr ? deviceManager->getDiagnosticText() : juce::String();

    if (text.isEmpty())
        return;

    // The log is the pedal's own words and port names: shown as plain text, never interpreted.
    auto* content = new juce::TextEditor();
    content->setMultiLine (true, true);
    content->setReadOnly (true);
    content->setCaretVisible (false);
    content->setSize (460, 100);
    content->setText (text, false);
    content->setSize (460, juce::jlimit (60, 300, content->getTextHeight() + 16));

    cmn::CallOutDialog::launch ("Checking device error", *content, getScreenBounds());
}

void KivClientWnd::timerCallback()
{
    stopTimer();

    if (deviceManager != nullptr && ! deviceManager->isStarted())
        startDeviceManager();
}

juce::String KivClientWnd::getLatestVersionURL()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("CORVANE_UPDATE_URL", {});
    return fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (defaultUpdateURL);
}

std::shared_ptr<cmn::ILobbyView> KivClientWnd::createLobbyView()
{
    return std::make_shared<KivLobbyView> (getSharedDeviceManager());
}

std::shared_ptr<cmn::ViewBase> KivClientWnd::createWelcomeView()
{
    return std::make_shared<KivHrdwWelcomeView> (getSharedDeviceManager());
}

std::shared_ptr<KivHrdwDeviceManager> KivClientWnd::getSharedDeviceManager() const
{
    if (deviceManager == nullptr)
        return nullptr;

    return std::static_pointer_cast<KivHrdwDeviceManager> (deviceManager->weak_from_this().lock());
}

std::shared_ptr<cmn::EditorViewBase> KivClientWnd::createEditorView (std::shared_ptr<cmn::DocBase>)
{
    return nullptr;
}

void KivClientWnd::currentDocumentChanged (std::shared_ptr<cmn::DocBase> document)
{
    shownDocument = std::move (document);
}

void KivClientWnd::currentViewChanged (std::shared_ptr<cmn::ViewBase>) {}

} // namespace dori
