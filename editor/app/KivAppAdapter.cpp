/*
 * Stands between the application object and the rest of the program: it forwards window, command
 * and settings calls to KivMain, and reads and writes the user's options in KivMain's settings
 * file. The main window and the online operations come from two seams, which setMainWindowBuilder
 * and setOnlineService fill and which must be installed before createMainWindow or a forum call
 * uses them. createMainWindow also yields the device manager, which is kept here until shutdown; a
 * timer keeps asking for startup initialisation until that manager has started. The message
 * counter and the open modal windows together decide whether the application counts as idle.
 */
#include "editor/app/KivAppAdapter.h"
#include "common/app/ClientWndBase.h"
#include "common/base/BoundedXml.h"
#include "common/panels/QuickStartWizard.h"
#include "editor/app/KivMain.h"
#include "editor/app/KivMainWindowBuilder.h"

#include "common/base/Seam.h"

#include <iostream>

namespace dori
{

namespace
{
// The pause between two attempts at startup initialisation, see timerCallback.
constexpr int startupRetryMs = 3000;
constexpr int initOnStartupCommand = 10100;

/** Entries of the key mappings kept in the settings; far more than the program writes. */
constexpr int maxKeyMappings = 1000;

// The seam is a local static, built on the first call, so it is ready for an installation whatever
// the order in which global objects are initialised. The same holds for onlineSeam.
cmn::Seam<std::shared_ptr<KivMainWindowBuilder>>& builderSeam()
{
    static cmn::Seam<std::shared_ptr<KivMainWindowBuilder>> seam (
        "The builder of the main window (KivMainWindowFactory::install)");
    return seam;
}

cmn::Seam<KivAppAdapter::OnlineService>& onlineSeam()
{
    static cmn::Seam<KivAppAdapter::OnlineService> seam (
        "The online operations of the application adapter (KivForumManager::install)");
    return seam;
}
} // namespace

// The main object is used at once, so it must not be null. The timer starts before a device
// manager exists; its callback does nothing until createMainWindow has made one.
KivAppAdapter::KivAppAdapter (KivMain* main)
    : mainObject (main)
{
    mainObject->addRecentList ("backup");
    mainObject->addRecentList ("preset");
    startTimer (startupRetryMs);
}

KivAppAdapter::~KivAppAdapter()
{
    // Stopped before the device manager is let go, as the callback reads it.
    stopTimer();
    deviceManager.reset();
}

void KivAppAdapter::setMainWindowBuilder (std::unique_ptr<KivMainWindowBuilder> builder)
{
    builderSeam().install (std::move (builder));
}

void KivAppAdapter::setOnlineService (OnlineService service)
{
    onlineSeam().install (std::move (service));
}

// Runs every three seconds. A missing manager leaves the timer going, since it may still be made;
// a started one ends it for good. With a manager made after 1 s and started after 7 s, the ticks
// at 3 s and 6 s post the command and the one at 9 s stops the timer.
void KivAppAdapter::timerCallback()
{
    if (deviceManager == nullptr)
        return;

    // The device manager exists only when the builder made it.
    if (builderSeam().get()->hasDeviceManagerStarted (*deviceManager))
    {
        stopTimer();
        return;
    }

    cmn::AppBase::postCommand (initOnStartupCommand, true);
}

juce::ApplicationCommandManager* KivAppAdapter::getCommandManager()
{
    return mainObject->getCommandManager();
}

juce::PropertiesFile* KivAppAdapter::getSettings()
{
    return mainObject->getSettings();
}

void KivAppAdapter::setClientWindow (juce::Component* clientWindow)
{
    mainObject->setClientComponent (clientWindow);
}

juce::Component* KivAppAdapter::getClientWindow()
{
    return mainObject->getClientComponent();
}

juce::String KivAppAdapter::getCommandName (int commandId)
{
    return mainObject->getCommandName (commandId);
}

juce::String KivAppAdapter::getCommandDescription (int commandId)
{
    return mainObject->getCommandDescription (commandId);
}

// The timer may still tick after this, but finds no device manager and returns.
void KivAppAdapter::shutdown()
{
    deviceManager.reset();
}

juce::ResizableWindow* KivAppAdapter::createMainWindow()
{
    // A copy of the shared pointer, which keeps the builder alive through both calls. The device
    // manager has to be made first, because the window is given it.
    const auto builder = builderSeam().get();
    deviceManager = builder->createDeviceManager();
    return builder->createFrameWindow (mainObject->getApplicationName(), deviceManager);
}

// Sets values without saving them. Options that are missing here, such as "have.any.backup" or
// "forum.remember.me", take the fallback that their getter passes.
void KivAppAdapter::setDefaultSettings (juce::PropertiesFile& settings)
{
    settings.setValue ("check.updates.on.startup", false);
    settings.setValue ("kiv.dont.show.quick.start", false);
    settings.setValue ("warm.indicators.color", true);
    settings.setValue ("backup.name.template", "'%dev' %d-%b-%Y %I-%M %p");
    settings.setValue ("auto.save.changes", false);
    settings.setValue ("flat.effect.controls", false);
    settings.setValue ("change.param.on.release", true);
}

void KivAppAdapter::settingsLoaded (juce::PropertiesFile& settings)
{
    // Kept in a member so that setWarmIndicatorsColor can tell whether a new value differs.
    warmIndicatorsColour = settings.getBoolValue ("warm.indicators.color", true);
}

void KivAppAdapter::welcomeViewShown()
{
    // The first request for initialisation may come from here; the timer posts the same command
    // again while the device manager has not started.
    cmn::AppBase::postCommand (initOnStartupCommand, true);
}

// Messages may overlap, so they are counted: with two on screen, hiding one leaves the count at 1
// and the application busy, and hiding the other makes it idle.
void KivAppAdapter::messageShown()
{
    ++busyCount;
    appIdle = false;
}

// Must be paired with an earlier messageShown. An extra call would take the count to -1; the next
// message would then raise it to 0 and its hiding lower it to -1 again, so the test for 0 would
// fail and the application stay busy.
void KivAppAdapter::messageHidden()
{
    if (--busyCount == 0)
        appIdle = true;
}

bool KivAppAdapter::isAppIdle() const
{
    // The quick-start wizard asks the user nothing: with it on screen the scan and the opening of a pedal go on.
    auto& modals = *juce::ModalComponentManager::getInstance();
    const auto* wizard = cmn::QuickStartWizard::getCurrent();

    // One modal component is enough to make the application busy, unless it is a window that
    // contains the wizard. A further dialog opened beside the wizard therefore still counts, and
    // without a wizard no modal component is excused.
    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* modal = modals.getModalComponent (i); wizard == nullptr || ! modal->isParentOf (wizard))
            return false;

    return appIdle;
}

bool KivAppAdapter::isPageAnimationRunning()
{
    // A client window that is missing or of another type fails the cast and counts as not
    // animating.
    if (auto* client = dynamic_cast<cmn::ClientWndBase*> (getClientWindow()))
        return client->isPageAnimationRunning();

    return false;
}

//==============================================================================
bool KivAppAdapter::getBool (const juce::String& key, bool fallback)
{
    // The fallback applies only when the settings hold no value for the key.
    return getSettings()->getBoolValue (key, fallback);
}

// Saves after each change, so a setter need not be followed by a call of its own to keep the
// value.
void KivAppAdapter::setValueAndSave (const juce::String& key, const juce::var& value)
{
    getSettings()->setValue (key, value);
    mainObject->saveSettings();
}

bool KivAppAdapter::getCheckUpdatesOnStartup()
{
    return getBool ("check.updates.on.startup", false);
}

void KivAppAdapter::setCheckUpdatesOnStartup (bool value)
{
    setValueAndSave ("check.updates.on.startup", value);
}

bool KivAppAdapter::getDontShowQuickStart()
{
    // Either flag suppresses the wizard: the saved one is the user's lasting choice, the other
    // lives in memory until the program ends. Saving false after the wizard was shown thus still
    // gives true for the rest of this run. The online guide works the same way.
    return getBool ("kiv.dont.show.quick.start", false) || quickStartShownThisRun;
}

void KivAppAdapter::setDontShowQuickStart (bool value)
{
    setValueAndSave ("kiv.dont.show.quick.start", value);
}

void KivAppAdapter::setQuickStartShownThisRun (bool value)
{
    quickStartShownThisRun = value;
}

bool KivAppAdapter::getDontShowOnlineGuide()
{
    return getBool ("kiv.dont.show.online.guide", false) || onlineGuideShownThisRun;
}

void KivAppAdapter::setDontShowOnlineGuide (bool value)
{
    setValueAndSave ("kiv.dont.show.online.guide", value);
}

void KivAppAdapter::setOnlineGuideShownThisRun (bool value)
{
    onlineGuideShownThisRun = value;
}

bool KivAppAdapter::getPreventScreensaver()
{
    return getBool ("kiv.prevent.screensaver", false);
}

void KivAppAdapter::setPreventScreensaver (bool value)
{
    // Inverted, because the framework asks whether the screensaver is enabled. This call acts on
    // the running program; the saved value is what getPreventScreensaver reads.
    juce::Desktop::setScreenSaverEnabled (! value);
    setValueAndSave ("kiv.prevent.screensaver", value);
}

void KivAppAdapter::setWarmIndicatorsColor (bool value)
{
    // The cache is filled when the settings load; make sure that has happened before comparing with it.
    getSettings();

    // An unchanged value returns here and spares a write of the settings file.
    if (value == warmIndicatorsColour)
        return;

    warmIndicatorsColour = value;
    setValueAndSave ("warm.indicators.color", value);
}

juce::String KivAppAdapter::getBackupNameTemplate()
{
    // Has no fallback of its own, unlike the Boolean options; the usual template comes from
    // setDefaultSettings.
    return getSettings()->getValue ("backup.name.template");
}

void KivAppAdapter::setBackupNameTemplate (const juce::String& value)
{
    setValueAndSave ("backup.name.template", value);
}

bool KivAppAdapter::getAutoSaveChanges()
{
    return getBool ("auto.save.changes", false);
}

void KivAppAdapter::setAutoSaveChanges (bool value)
{
    setValueAndSave ("auto.save.changes", value);
}

bool KivAppAdapter::getFlatEffectControls()
{
    return getBool ("flat.effect.controls", false);
}

void KivAppAdapter::setFlatEffectControls (bool value)
{
    setValueAndSave ("flat.effect.controls", value);
}

bool KivAppAdapter::getChangeParamOnRelease()
{
    return getBool ("change.param.on.release", false);
}

void KivAppAdapter::setChangeParamOnRelease (bool value)
{
    setValueAndSave ("change.param.on.release", value);
}

bool KivAppAdapter::getHaveAnyBackup()
{
    return getBool ("have.any.backup", false);
}

void KivAppAdapter::setHaveAnyBackup (bool value)
{
    setValueAndSave ("have.any.backup", value);
}

void KivAppAdapter::saveKeyMappings()
{
    auto* settings = getSettings();
    // Removed first, so that no earlier mappings survive when there is nothing to store. The key's
    // spelling must match the one in restoreKeyMappings, or saved keys would not be found.
    settings->removeValue ("sortcuts");

    // Passing true stores only the differences from the default keys, which is why restoring
    // begins from the defaults.
    if (auto* mappings = getCommandManager()->getKeyMappings())
        if (auto xml = mappings->createXml (true))
            settings->setValue ("sortcuts", xml.get());

    mainObject->saveSettings();
}

void KivAppAdapter::restoreKeyMappings (juce::KeyPressMappingSet& mappings)
{
    // Done before anything can fail, so each early return below leaves a complete set of default
    // keys.
    mappings.resetToDefaultMappings();

    // A document of far more entries is turned down before anything of it is built (an entry and the text after
    // it are two nodes); the count below is the exact one.
    auto limits = cmn::BoundedXml::defaultLimits();
    // Gives 2008 nodes: 1000 entries with a text after each make 2000, and 8 are left for the root
    // and the like. A document of 1001 entries without text between them still passes this limit
    // and is caught by the exact count.
    limits.maxNodes = 2 * maxKeyMappings + 8;
    auto bounded = juce::Result::ok();
    const auto xml = cmn::BoundedXml::parse (getSettings()->getValue ("sortcuts"), limits, bounded);

    // Only the node limit is reported; text that cannot be parsed for another reason leaves the
    // defaults in silence. The test relies on the wording of the parser's message, so a change
    // there would lose this report, though not the fallback to the defaults.
    if (xml == nullptr &&
        bounded.getErrorMessage().startsWith ("The document holds more than " + juce::String (limits.maxNodes)))
        std::cerr << "The key mappings kept in the settings hold more than " << maxKeyMappings
                  << " entries, more than the program writes; the default keys are used." << std::endl;

    if (xml == nullptr)
        return;

    // The framework looks each key up among every key mapped before it: its time grows with the square of the
    // entries (19,000 took 1.4 s). The program writes an entry for each key the user changed, of some 80 commands.
    if (xml->getNumChildElements() > maxKeyMappings)
    {
        std::cerr << "The key mappings kept in the settings hold more than " << maxKeyMappings
                  << " entries, more than the program writes; the default keys are used." << std::endl;
        return;
    }

    mappings.restoreFromXml (*xml);
}

//==============================================================================
const juce::String& KivAppAdapter::getTrademarkNoticeTitle()
{
    // Static, because the caller gets a reference that must outlive the call; the two notices
    // below are kept likewise.
    static const juce::String text ("Trademark Legal Notice");
    return text;
}

const juce::String& KivAppAdapter::getDeviceTrademarkNotice()
{
    static const juce::String text ("Vora is trademark of VORA Corporation (https://vora.example), registered in the "
                                    "U.S. and/or other countries.");
    return text;
}

const juce::String& KivAppAdapter::getProductNamesNotice()
{
    static const juce::String text (
        "All product names, trademarks and registered trademarks are property of their respective owners. All "
        "companies, products and service names \n used in this application are for identification purposes only. "
        "Use of these names, trademarks and brands does not imply endorsement.");
    return text;
}

juce::String KivAppAdapter::checkConnection()
{
    // This and the other forum calls go to the installed service, so this class needs to know
    // neither the addresses nor how credentials are enciphered.
    return onlineSeam().get().checkConnection();
}

juce::String KivAppAdapter::getForumURL()
{
    return onlineSeam().get().getForumURL();
}

juce::String KivAppAdapter::getForumApiURL()
{
    return onlineSeam().get().getApiURL();
}

juce::String KivAppAdapter::getForumClientKey()
{
    return onlineSeam().get().getClientKey();
}

bool KivAppAdapter::getForumRememberMe()
{
    // Remembering is on until the user has saved a choice.
    return getBool ("forum.remember.me", true);
}

void KivAppAdapter::setForumRememberMe (bool value)
{
    setValueAndSave ("forum.remember.me", value);
}

juce::String KivAppAdapter::getForumToken1()
{
    // The settings hold the enciphered text, so reading has to undo what setForumToken1 did,
    // through the service installed at that moment. A service whose two operations do not match
    // would make stored credentials unreadable.
    return onlineSeam().get().decipherCredential (getSettings()->getValue ("forum.token1"));
}

void KivAppAdapter::setForumToken1 (const juce::String& userName)
{
    setValueAndSave ("forum.token1", onlineSeam().get().encipherCredential (userName));
}

juce::String KivAppAdapter::getForumToken2()
{
    return onlineSeam().get().decipherCredential (getSettings()->getValue ("forum.token2"));
}

void KivAppAdapter::setForumToken2 (const juce::String& password)
{
    // Enciphered before it reaches setValueAndSave, which writes whatever it is given to the
    // settings.
    setValueAndSave ("forum.token2", onlineSeam().get().encipherCredential (password));
}

} // namespace dori
