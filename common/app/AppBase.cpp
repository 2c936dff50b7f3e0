#include "common/app/AppBase.h"
#include "common/app/AppDialogs.h"
#include "common/app/AppLog.h"
#include "common/app/ClientWndBase.h"
#include "common/app/FrameWndBase.h"
#include "common/app/SysErrorHandler.h"
#include "common/app/Version.h"
#include "common/base/BoundedXml.h"
#include "common/base/FileURL.h"
#include "common/base/PrivateFolder.h"
#include "common/base/SafeFileWriter.h"
#include "common/base/UrlOpener.h"

#include <atomic>
#include <iostream>
#include <string_view>

namespace cmn
{

namespace
{
std::atomic<AppBase*> currentInstance{ nullptr };

constexpr int settingsSaveDelayMs = 3000;
constexpr int maxRecentItems = 10;

/** The settings are a few kilobytes, and the largest value they keep, the avatar, under three megabytes as text. */
constexpr juce::int64 maxSettingsBytes = 16 * 1024 * 1024;

/** The framework's reader looks each value's name up among every name read before it, and reads the file twice
    (at its making and as the initial values are put under the file's): its time grows with the square of the
    values and with their names' length. The program keeps a few dozen values of names under 40 characters; these
    bounds are far above that, and keep the reading of the largest file they let through to a small fraction of a
    second.
*/
constexpr int maxSettingsValues = 500;
constexpr int maxSettingsNameLength = 100;

/** Whether the text is a settings document within the bounds; the failure says which bound it passes. */
juce::Result checkSettingsText (const juce::String& text)
{
    const auto tooMany =
        juce::Result::fail ("The document holds more than " + juce::String (maxSettingsValues) + " values");

    // A file of far more values is turned down before anything of it is built; the count below is the exact one.
    int tags = 0;

    const std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

    for (auto at = bytes.find ("<VALUE"); at != std::string_view::npos; at = bytes.find ("<VALUE", at + 1))
        if (++tags > 2 * maxSettingsValues)
            return tooMany;

    auto outcome = juce::Result::ok();
    const auto root = BoundedXml::parse (text, BoundedXml::defaultLimits(), outcome);

    if (root == nullptr)
        return outcome;

    int values = 0;

    for (auto* value : root->getChildWithTagNameIterator ("VALUE"))
    {
        if (++values > maxSettingsValues)
            return tooMany;

        if (value->getStringAttribute ("name").length() > maxSettingsNameLength)
            return juce::Result::fail ("The document names a value with more than " +
                                       juce::String (maxSettingsNameLength) + " characters");
    }

    return juce::Result::ok();
}

juce::Rectangle<int> getMainUserArea()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return { 1366, 800 };
}

/** The stored window state without the frame the window manager drew around the window when it was saved, for
    the framework's restore: that adds the frame to the stored rectangle when it knows the frame as it starts and
    takes it off again when it knows it as it ends, and a stored frame makes it move the window in between, the
    moment when X often tells it the frame of a window that has just appeared. The window then lost its frame's
    size at each start. The stored rectangle is the window's own, without the frame, so it is what the restore is
    given; the frame only places a window whose frame is still unknown, as a window manager puts the frame's
    corner where the window was asked to go.
*/
juce::String withoutStoredFrame (const juce::String& state, bool frameKnown)
{
    auto tokens = juce::StringArray::fromTokens (state, false);
    tokens.removeEmptyStrings();
    const auto first = tokens[0].startsWithIgnoreCase ("fs") ? 1 : 0;

    if (tokens.size() != first + 9 || tokens[first + 4] != "frame")
        return state;

    auto x = tokens[first].getIntValue();
    auto y = tokens[first + 1].getIntValue();

    if (! frameKnown)
    {
        x -= tokens[first + 6].getIntValue();
        y -= tokens[first + 5].getIntValue();
    }

    return (first == 1 ? tokens[0] + " " : juce::String()) + juce::String (x) + " " + juce::String (y) + " " +
           tokens[first + 2] + " " + tokens[first + 3];
}

/** The palette painters use before a theme is chosen. The fonts it has measured hold typefaces, and they the
    font library, which the framework counts and checks as the process exits: so it goes with the framework's
    shutdown, not with the statics.
*/
class FallbackLookAndFeel
    : public StandardLookAndFeel
    , private juce::DeletedAtShutdown
{
public:
    // Made on a painter's first need, it derives its colours (menus among them) then, as a chosen theme does.
    FallbackLookAndFeel() { updateDerivedColours(); }
    ~FallbackLookAndFeel() override { clearSingletonInstance(); }

    JUCE_DECLARE_SINGLETON (FallbackLookAndFeel, false)
};

JUCE_IMPLEMENT_SINGLETON (FallbackLookAndFeel)
} // namespace

//==============================================================================
class AppBase::BubbleMessage : public juce::BubbleMessageComponent
{
public:
    explicit BubbleMessage (AppBase& a)
        : juce::BubbleMessageComponent (1200)
        , app (a)
    {
    }

    ~BubbleMessage() override
    {
        if (counted)
            app.messageHidden();
    }

    void visibilityChanged() override
    {
        juce::BubbleMessageComponent::visibilityChanged();

        if (isVisible() != counted)
        {
            counted = isVisible();
            counted ? app.messageShown() : app.messageHidden();
        }
    }

private:
    AppBase& app;
    bool counted = false;
};

/** Other changes than the program's setters reach the file 3000 ms after the last one. */
class AppBase::DelayedSettingsSaver
    : public juce::ChangeListener
    , public juce::Timer
{
public:
    explicit DelayedSettingsSaver (AppBase& a)
        : app (a)
    {
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { startTimer (settingsSaveDelayMs); }

    void timerCallback() override
    {
        stopTimer();
        app.saveSettings();
    }

private:
    AppBase& app;
};

//==============================================================================
AppBase::AppBase()
    : crashHandler (std::make_unique<SysErrorHandler>())
    , tooltipWindow (std::make_unique<juce::TooltipWindow> (nullptr, 700))
{
}

AppBase::~AppBase()
{
    if (currentInstance.load() == this)
        currentInstance = nullptr;

    tooltipWindow.reset();

    if (! stopped)
        releaseOwnedObjects();

    masterReference.clear();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    if (openGLAttached)
        openGLContext.detach();

    recentFileLists.clear();
    recentFolderLists.clear();
    fullClientDialog = nullptr;
    bubbleMessage.reset();
    splashMessage.reset();
    mainWindow.reset();
    commandManager.reset();
}

AppBase* AppBase::getInstanceWithoutCreating()
{
    return currentInstance.load();
}

void AppBase::setInstance (AppBase* app)
{
    currentInstance = app;
}

//==============================================================================
juce::ApplicationCommandTarget* AppBase::getNextCommandTarget()
{
    return nullptr;
}

void AppBase::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->getAllCommands (commands);

    if (auto* frame = dynamic_cast<FrameWndBase*> (mainWindow.get()))
        frame->getAllCommands (commands);
}

void AppBase::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->getCommandInfo (id, info);
}

bool AppBase::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (auto* app = juce::JUCEApplication::getInstance())
        return app->perform (info);

    return false;
}

//==============================================================================
void AppBase::initialise()
{
    auto* settings = getSettings();

    for (auto& [key, list] : recentFileLists)
    {
        const auto text = settings->getValue ("recent_" + key + "_files");
        if (text.isNotEmpty())
            list.restoreFromString (text);
    }

    for (auto& [key, list] : recentFolderLists)
    {
        const auto text = settings->getValue ("recent_" + key + "_dirs");
        if (text.isNotEmpty())
            list.restoreFromString (text);
    }

    standardLookAndFeel.updateDerivedColours();
    darkLookAndFeel.updateDerivedColours();
    applyTheme (settings->getBoolValue ("dark.theme", true));
    stopped = false;
}

void AppBase::releaseOwnedObjects()
{
    saveSettings();
    splashMessage.reset();
    settingsFile.reset();
    settingsSaver.reset();
    commandManager.reset();
    stopped = true;
}

void AppBase::shutdown()
{
    if (! stopped)
        releaseOwnedObjects();
}

juce::String AppBase::getApplicationName()
{
    return Version::current().applicationName;
}

juce::String AppBase::getProductName()
{
    return Version::current().productName;
}

juce::String AppBase::getApplicationVersion()
{
    return Version::current().versionText + " " + getVersionSuffix();
}

void AppBase::openMainWindow (const juce::String& cmdLine)
{
    commandLine = cmdLine;
    mainWindow.reset();
    mainWindow.reset (createMainWindow());

    if (! juce::Process::isForegroundProcess())
        juce::Process::makeForegroundProcess();

    if (mainWindow == nullptr)
        return;

    mainWindow->setVisible (true);
    mainWindow->toFront (juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0);
    menuItemsChanged();

    if (auto* frame = dynamic_cast<FrameWndBase*> (mainWindow.get()))
        frame->linux_update_WM_CLASS();
}

void AppBase::closeMainWindow()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

    if (auto* documentWindow = dynamic_cast<juce::DocumentWindow*> (mainWindow.get()))
        documentWindow->setMenuBar (nullptr);

    mainWindow.reset();
}

void AppBase::tryToQuit()
{
    // A request that comes while the question about unsaved changes is open gets its answer from that question.
    if (askingToQuit)
        return;

    if (auto* frame = dynamic_cast<FrameWndBase*> (mainWindow.get()))
    {
        const juce::ScopedValueSetter<bool> asking (askingToQuit, true);

        if (! frame->canClose())
            return;
    }

    juce::JUCEApplicationBase::quit();
}

void AppBase::anotherInstanceStarted (const juce::String& cmdLine)
{
    commandLine = cmdLine;
}

int AppBase::applyTheme (bool dark)
{
    BaseLookAndFeel& theme = dark ? static_cast<BaseLookAndFeel&> (darkLookAndFeel) : standardLookAndFeel;

    // A theme put in place before initialise() (as a window made on its own has it) still paints its menus in
    // its own colours, and the framework's menu window finds its background in the colour table.
    theme.updateDerivedColours();
    juce::LookAndFeel::setDefaultLookAndFeel (&theme);

    return dark ? 2 : 0;
}

//==============================================================================
juce::String AppBase::getSettingsFolderName (bool shared)
{
    const juce::String name = shared ? juce::String ("Shared") : getProductName();
    const auto prefix = getSettingsFolderPrefix();
    return prefix.isEmpty() ? name : prefix + "/" + name;
}

juce::String AppBase::getSettingsFileName()
{
    return getProductName();
}

juce::File AppBase::getAppDataFile (const juce::String& name, const juce::String& suffix, bool global, bool shared)
{
    const auto base = global ? juce::File ("/var") : juce::File ("~/.config");
    auto folderName = getSettingsFolderName (shared);

    if (folderName.isEmpty())
        folderName = "." + getProductName();

    const auto folder = base.getChildFile (folderName);

    if (suffix.containsChar ('.'))
        return folder.getChildFile (name).withFileExtension (suffix);

    return folder.getChildFile (name + "." + suffix);
}

juce::File AppBase::getSharedAppDataFile (const juce::String& name, const juce::String& suffix)
{
    return getAppDataFile (name, suffix, false, true);
}

juce::File AppBase::getTemporaryAppDataFile (const juce::String& name, const juce::String& suffix)
{
    // Not the shared temporary folder: there another user could take the name first, replace the file or read it.
    const auto folder = PrivateFolder::forUser (juce::File::createLegalFileName (getProductName()));

    if (folder == juce::File())
        return {};

    if (suffix.containsChar ('.'))
        return folder.getChildFile (name).withFileExtension (suffix);

    return folder.getChildFile (name + "." + suffix);
}

void AppBase::setTheme (bool dark)
{
    applyTheme (dark);
    getSettings()->setValue ("dark.theme", dark);
    saveSettings();
}

bool AppBase::isDarkThemeDefault() const
{
    return &juce::LookAndFeel::getDefaultLookAndFeel() == &darkLookAndFeel;
}

bool AppBase::getDisableScreensaver()
{
    return getSettings()->getBoolValue ("disable.screensaver", false);
}

void AppBase::setDisableScreensaver (bool disable)
{
    juce::Desktop::setScreenSaverEnabled (! disable);
    getSettings()->setValue ("disable.screensaver", disable);
}

juce::Result AppBase::writeDataToFile (const juce::File& file, const juce::MemoryBlock& data)
{
    const auto result = SafeFileWriter::write (file, data);

    if (result.failed())
        return juce::Result::fail (result.getErrorMessage() + "!!!");

    return result;
}

juce::PropertiesFile* AppBase::getSettings()
{
    if (settingsFile != nullptr)
        return settingsFile.get();

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.ignoreCaseOfKeyNames = false;
    // The framework would save past the program's safe writer, from its timer and when the object goes
    // (a save we refused included); saving is ours alone.
    options.doNotSave = true;
    options.commonToAllUsers = false;
    options.processLock = nullptr;
    options.millisecondsBeforeSaving = -1;

    const auto file = getAppDataFile (getSettingsFileName(), getSettingsFileSuffix(), false, false);
    // The framework's reader takes the file as it is: nested or packed without a bound (its binary forms
    // included, one of them compressed), so a file that is not a document of ours within the bounds is not handed
    // to it. Such a file is one that cannot be read, and the settings are made without it.
    auto checked = juce::Result::ok();

    if (file.exists())
    {
        juce::String text;
        checked = cmn::BoundedXml::readFileText (file, maxSettingsBytes, text)
                      ? checkSettingsText (text)
                      : juce::Result::fail ("The file is larger than " + juce::String (maxSettingsBytes) +
                                            " bytes or holds no text");
    }

    const auto readable = checked.wasOk();
    settingsFile = std::make_unique<juce::PropertiesFile> (readable ? file : juce::File(), options);

    if (! readable || ! settingsFile->isValidFile())
    {
        // An unreadable settings file would be replaced at the next save: keep it beside, untouched, and as
        // private as the file itself, since it may hold the remembered sign-in.
        const auto keep = SafeFileWriter::keepCopyOfUnreadableFile (file, SafeFileWriter::Access::ownerOnly);

        if (keep != juce::File())
        {
            std::cerr << "The settings file " << file.getFullPathName() << " cannot be read. "
                      << (readable ? juce::String() : checked.getErrorMessage() + ". ") << "It is kept as "
                      << keep.getFullPathName() << " and the program starts with its initial settings." << std::endl;
        }
        else if (file.getSize() > 0)
        {
            // Without a copy the file may hold the user's only settings: this run leaves it as it is.
            settingsSaveRefused = true;
            std::cerr << "The settings file " << file.getFullPathName()
                      << " cannot be read and no copy of it could be kept; the program starts with its initial "
                         "settings and does not save them over that file in this run."
                      << std::endl;
        }
        else
        {
            std::cerr << "The settings file " << file.getFullPathName()
                      << " is empty; the program starts with its initial settings." << std::endl;
        }
    }

    setDefaultSettings (*settingsFile);
    settingsFile->reload();

    settingsSaver = std::make_unique<DelayedSettingsSaver> (*this);
    settingsFile->addChangeListener (settingsSaver.get());

    // The initial values written above count as a change even though they came before the listener.
    if (settingsFile->needsToBeSaved())
        settingsSaver->startTimer (settingsSaveDelayMs);

    settingsLoaded (*settingsFile);
    return settingsFile.get();
}

void AppBase::saveSettings()
{
    if (settingsFile == nullptr || settingsSaveRefused || ! settingsFile->needsToBeSaved())
        return;

    // The framework's property-list layout, written through the program's one safe writer.
    juce::XmlElement doc ("PROPERTIES");
    const auto& props = settingsFile->getAllProperties();

    for (int i = 0; i < props.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", props.getAllKeys()[i]);

        // A value that holds a document within the bounds is kept as one, as the framework's layout keeps it.
        auto bounded = juce::Result::ok();

        if (auto child = cmn::BoundedXml::parse (props.getAllValues()[i], cmn::BoundedXml::defaultLimits(), bounded))
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", props.getAllValues()[i]);
    }

    // The remembered sign-in is among the values, deciphered by a key the program carries: the user's alone.
    const auto result = SafeFileWriter::write (
        settingsFile->getFile() != juce::File()
            ? settingsFile->getFile()
            : getAppDataFile (getSettingsFileName(), getSettingsFileSuffix(), false, false),
        [&doc] (juce::OutputStream& out)
        {
            doc.writeTo (out);
            return true;
        },
        SafeFileWriter::Access::ownerOnly);

    // A failed save is not reported: the values stay in memory and the next save tries again.
    if (result.wasOk())
        settingsFile->setNeedsToBeSaved (false);
}

juce::String AppBase::getWindowPositionSetting()
{
    if (auto* settings = getSettings())
        if (settings->containsKey ("wnd.pos"))
            return settings->getValue ("wnd.pos");

    return getDefaultWindowPosition (getMainUserArea());
}

juce::String AppBase::getDefaultWindowPosition (juce::Rectangle<int> userArea)
{
    // Only the size of the user area counts, not where it lies.
    const auto w = juce::jmin (userArea.getWidth(), 1366);
    const auto h = juce::jmin (userArea.getHeight(), 800);
    return juce::String ((userArea.getWidth() - w) / 2) + " " + juce::String ((userArea.getHeight() - h) / 2) + " " +
           juce::String (w) + " " + juce::String (h);
}

void AppBase::setWindowPositionSetting (const juce::String& text)
{
    getSettings()->setValue ("wnd.pos", text);
}

void AppBase::saveMainWindowPosition (juce::ResizableWindow* window)
{
    if (window == nullptr)
        window = mainWindow.get();

    if (window != nullptr)
        setWindowPositionSetting (window->getWindowStateAsString());
}

void AppBase::restoreMainWindowPosition (juce::ResizableWindow* window)
{
    if (window == nullptr)
        window = mainWindow.get();

    if (window == nullptr)
        return;

    const auto minimum = getMinimumWindowSize();
    window->setResizeLimits (minimum.x, minimum.y, 10000, 10000);
    auto* peer = window->isOnDesktop() ? window->getPeer() : nullptr;
    const auto frameKnown = peer != nullptr && peer->getFrameSizeIfPresent();
    window->restoreWindowStateFromString (withoutStoredFrame (getWindowPositionSetting(), frameKnown));
}

//==============================================================================
void AppBase::addRecentList (const juce::String& key)
{
    if (recentFileLists.count (key) != 0)
        return;

    recentFileLists[key].setMaxNumberOfItems (maxRecentItems);
    recentFolderLists[key].setMaxNumberOfItems (maxRecentItems);
}

void AppBase::addRecentFile (const juce::String& key, const FileURL& location)
{
    const auto files = recentFileLists.find (key);
    const auto folders = recentFolderLists.find (key);

    if (files == recentFileLists.end() || folders == recentFolderLists.end())
        return;

    files->second.addFile (location);

    if (location.isLocalFile())
        folders->second.addFile (location.getLocalFile().getParentDirectory());

    auto* settings = getSettings();
    settings->setValue ("recent_" + key + "_files", files->second.toString());
    settings->setValue ("recent_" + key + "_dirs", folders->second.getAllFilenames().joinIntoString ("\n"));
}

RecentFileURLList& AppBase::getRecentFiles (const juce::String& key)
{
    const auto found = recentFileLists.find (key);
    if (found != recentFileLists.end())
        return found->second;

    static RecentFileURLList empty;
    empty.clear();
    return empty;
}

juce::File AppBase::getRecentDirectory (const juce::String& key, const juce::File& fallback)
{
    const auto found = recentFolderLists.find (key);

    if (found != recentFolderLists.end())
    {
        auto& folders = found->second;

        for (int i = folders.getNumFiles(); --i >= 0;)
            if (! folders.getFile (i).isDirectory())
                folders.removeFile (folders.getFile (i));

        if (folders.getNumFiles() > 0)
            return folders.getFile (0);
    }

    if (fallback.exists())
        return fallback;

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::RecentlyOpenedFilesList& AppBase::getRecentFolders (const juce::String& key)
{
    const auto found = recentFolderLists.find (key);
    if (found != recentFolderLists.end())
        return found->second;

    static juce::RecentlyOpenedFilesList empty;
    empty.clear();
    return empty;
}

//==============================================================================
void AppBase::postMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                              juce::StringArray buttons, juce::ModalComponentManager::Callback* callback,
                              const juce::String& logName)
{
    juce::WeakReference<AppBase> app (this);
    // A title of "" asks for the product name, taken when the box opens rather than when it is posted.
    juce::MessageManager::callAsync (
        [app, icon, title, text, buttons, callback, logName]
        {
            if (app == nullptr)
            {
                delete callback;
                return;
            }

            if (AppLog::isOpen())
            {
                juce::StringPairArray parameters;
                parameters.set ("text", text);
                AppLog::logEvent (logName, parameters);
            }

            auto options = juce::MessageBoxOptions()
                               .withIconType (icon)
                               .withTitle (title.isEmpty() ? app->getProductName() : title)
                               .withMessage (text);

            for (const auto& b : buttons)
                options = options.withButton (b);

            juce::AlertWindow::showAsync (options, callback);
        });
}

void AppBase::showErrorMessage (const juce::Result& result, juce::ModalComponentManager::Callback* callback)
{
    if (result.failed())
        postMessageBox (juce::MessageBoxIconType::WarningIcon, "Error", result.getErrorMessage(), { "Ok" }, callback,
                        "app_err_msg");
    else
        delete callback;
}

void AppBase::showWarningMessage (const juce::Result& result, juce::ModalComponentManager::Callback* callback)
{
    if (result.failed())
        postMessageBox (juce::MessageBoxIconType::InfoIcon, "Warning", result.getErrorMessage(), { "Ok" }, callback,
                        "app_warn_msg");
    else
        delete callback;
}

void AppBase::showMessage (const juce::String& text)
{
    if (text.isNotEmpty())
        postMessageBox (juce::MessageBoxIconType::InfoIcon, {}, text, { "Ok" }, nullptr, "app_info_msg");
}

void AppBase::showAskUser (const juce::String& text, juce::ModalComponentManager::Callback* callback,
                           const juce::String& okText)
{
    if (text.isNotEmpty())
        postMessageBox (juce::MessageBoxIconType::QuestionIcon, {}, text, { okText, "Cancel" }, callback,
                        "app_ask_msg");
    else
        delete callback;
}

void AppBase::showYesNoCancelAskUser (const juce::String& text, juce::ModalComponentManager::Callback* callback,
                                      const juce::String& yesText, const juce::String& noText)
{
    if (text.isNotEmpty())
        postMessageBox (juce::MessageBoxIconType::QuestionIcon, {}, text, { yesText, noText, "Cancel" }, callback,
                        "app_ask_yes_no_msg");
    else
        delete callback;
}

void AppBase::showMessageSplash (const juce::String& text, int timeMs, float fontScale)
{
    // Workers report with splash messages too; components are only ever made on the message thread.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::WeakReference<AppBase> app (this);
        juce::MessageManager::callAsync (
            [app, text, timeMs, fontScale]
            {
                if (app != nullptr)
                    app->showMessageSplash (text, timeMs, fontScale);
            });
        return;
    }

    if (text.isEmpty())
    {
        splashMessage.reset();
        return;
    }

    if (fontScale < 0.1f)
        fontScale = 1.0f;

    auto& lf = getLookAndFeel();
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, lf.defaultFont.withHeight (lf.defaultFont.getHeight() * fontScale), lf.textColour);

    // The message reports its visibility to the busy count, its deletion while visible included.
    splashMessage = AppDialogs::get()->showSplashMessage (
        attributed, juce::jmax (1000, timeMs), [this] (bool visible) { visible ? messageShown() : messageHidden(); });
}

void AppBase::showMessageBubble (const juce::String& text, juce::Component* target)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::WeakReference<AppBase> app (this);
        juce::Component::SafePointer<juce::Component> safeTarget (target);
        const auto hadTarget = target != nullptr;
        juce::MessageManager::callAsync (
            [app, text, safeTarget, hadTarget]
            {
                // a target that went away in the meantime gets no bubble rather than one in the wrong place
                if (app != nullptr && (! hadTarget || safeTarget != nullptr))
                    app->showMessageBubble (text, safeTarget.getComponent());
            });
        return;
    }

    if (clientComponent == nullptr)
        return;

    bubbleMessage.reset();
    bubbleMessage = std::make_unique<BubbleMessage> (*this);
    auto* bubble = static_cast<BubbleMessage*> (bubbleMessage.get());
    bubble->addToDesktop (juce::ComponentPeer::windowIsTemporary);

    auto& lf = getLookAndFeel();
    juce::AttributedString attributed;
    attributed.append (text, lf.defaultFont.withHeight (lf.defaultFont.getHeight() * 1.2f), lf.textColour);

    if (target != nullptr)
    {
        bubble->showAt (target, attributed, 500, true, false);
    }
    else
    {
        const auto top = clientComponent->getScreenBounds();
        bubble->showAt (juce::Rectangle<int> (top.getCentreX(), top.getY(), 1, 1), attributed, 500, true, false);
    }
}

bool AppBase::showFullClientDialog (const juce::String& title, juce::Component* content, int a, int b, float c)
{
    auto* client = dynamic_cast<ClientWndBase*> (clientComponent);

    if (content == nullptr || client == nullptr)
        return false;

    fullClientDialog = AppDialogs::get()->showFullClientDialog (*client, title, content, a, b, c);
    return fullClientDialog != nullptr;
}

void AppBase::closeFullClientDialog()
{
    if (fullClientDialog != nullptr)
        fullClientDialog->exitModalState (0);
}

void AppBase::closeParentDialog (juce::Component* component, int result)
{
    if (component == nullptr || component->getParentComponent() == nullptr)
        return;

    auto* start = component->getParentComponent();

    // Dialog windows first: a call-out inside a dialog window belongs to the dialog's content.
    for (auto* c = start; c != nullptr; c = c->getParentComponent())
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (c))
        {
            dialog->exitModalState (result);
            return;
        }

    AppDialogs::get()->dismissParentDialog (*start);
}

//==============================================================================
juce::ApplicationCommandManager* AppBase::getCommandManager()
{
    if (commandManager == nullptr)
        commandManager = std::make_unique<juce::ApplicationCommandManager>();

    return commandManager.get();
}

void AppBase::postCommand (int commandId, bool async)
{
    juce::MessageManager::callAsync (
        [commandId, async]
        {
            if (auto* app = getInstanceWithoutCreating())
                app->invokeCommand (commandId, async);
        });
}

void AppBase::invokeCommand (int commandId, bool async)
{
    auto* manager = getCommandManager();
    juce::ApplicationCommandTarget::InvocationInfo info (commandId);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::direct;

    if (manager->invoke (info, async))
        return;

    bool done = false;

    if (auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (clientComponent))
        done = target->invoke (info, async);

    if (! done)
    {
        auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (mainWindow.get());
        if (target == nullptr || ! target->invoke (info, async))
            return;
    }

    manager->commandStatusChanged();
}

juce::String AppBase::getCommandName (int commandId)
{
    if (auto* command = getCommandManager()->getCommandForID (commandId))
        return command->shortName;

    return {};
}

juce::String AppBase::getCommandDescription (int commandId)
{
    if (auto* command = getCommandManager()->getCommandForID (commandId))
        return command->description.isNotEmpty() ? command->description : command->shortName;

    return {};
}

juce::String AppBase::getShortcutText (int commandId)
{
    auto* mappings = getCommandManager()->getKeyMappings();
    if (mappings == nullptr)
        return {};

    juce::StringArray texts;
    for (const auto& key : mappings->getKeyPressesAssignedToCommand (commandId))
        texts.add (key.getTextDescription());

    return texts.joinIntoString (", ");
}

void AppBase::setCommandTooltip (juce::SettableTooltipClient& component, int commandId)
{
    const auto keys = getShortcutText (commandId);
    const auto description = getCommandDescription (commandId);
    component.setTooltip (keys.isEmpty() ? description : description + " [" + keys + "]");
}

void AppBase::menuItemsChanged()
{
    if (auto* model = dynamic_cast<juce::MenuBarModel*> (mainWindow.get()))
        model->menuItemsChanged();
    else if (auto* clientModel = dynamic_cast<juce::MenuBarModel*> (clientComponent))
        clientModel->menuItemsChanged();
}

//==============================================================================
juce::AlertWindow* AppBase::showModalAlert (const juce::String& title, const juce::String& text)
{
    if (clientComponent == nullptr)
        return nullptr;

    auto* alert = getLookAndFeel().createAlertWindow (title, text, {}, {}, {}, juce::MessageBoxIconType::NoIcon, 0,
                                                      clientComponent);
    alert->enterModalState (true, nullptr, true);
    return dynamic_cast<juce::AlertWindow*> (alert);
}

void AppBase::showLobbyPage (int pageId, int argument)
{
    if (auto* client = dynamic_cast<ClientWndBase*> (clientComponent))
        client->showLobbyPage (pageId, argument);
}

void AppBase::closeLobby()
{
    if (auto* client = dynamic_cast<ClientWndBase*> (clientComponent))
        client->closeLobby();
}

juce::Point<int> AppBase::getMainDisplaySize()
{
    const auto area = getMainUserArea();
    return { area.getWidth(), area.getHeight() };
}

juce::Point<int> AppBase::getMinimumWindowSize (juce::Point<int> displaySize)
{
    return { juce::jmin (displaySize.x, 1024), juce::jmin (displaySize.y, 640) };
}

juce::Point<int> AppBase::getMinimumWindowSize()
{
    return getMinimumWindowSize (getMainDisplaySize());
}

juce::String AppBase::updateMainWindowTitle (const juce::String& documentName, bool modified,
                                             const juce::File& representedFile, const juce::String& extraText)
{
    auto title = getApplicationName();

    // Native windows on this desktop have no mark of their own for unsaved changes, so the title carries it.
    if (documentName.isNotEmpty())
        title << " - " << documentName << (modified ? "*" : "");

    if (extraText.isNotEmpty())
        title << " - " << extraText;

    if (mainWindow != nullptr)
    {
        mainWindow->setName (title);

        if (auto* peer = mainWindow->getPeer())
            peer->setRepresentedFile (representedFile);
    }

    return title;
}

bool AppBase::openLocation (const juce::String& location)
{
    // Every location goes to the desktop's document opener, never started itself: a path may name an executable
    // that a file, a download or a server put there.
    if (location.containsChar (' ') || juce::File::isAbsolutePath (location))
        return UrlOpener::launchDetached ("file:" + juce::URL::addEscapeChars (location, false));

    return false;
}

//==============================================================================
BaseLookAndFeel& AppBase::getLookAndFeel()
{
    if (auto* lf = dynamic_cast<BaseLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        return *lf;

    // Before a theme is chosen (or in a program without an application object) painters still need
    // a palette; the light theme's serves.
    return *FallbackLookAndFeel::getInstance();
}

int AppBase::getFontHeightUnit()
{
    return getLookAndFeel().fontHeightUnit;
}

int AppBase::getCharWidthUnit()
{
    return getLookAndFeel().charWidthUnit;
}

juce::Colour AppBase::getListBackgroundColour()
{
    return getLookAndFeel().findColour (juce::ListBox::backgroundColourId, nullptr);
}

int AppBase::getToolbarHeight()
{
    return juce::roundToInt (getFontHeightUnit() * 2.6);
}

//==============================================================================
void AppBase::setRenderingEngine (int engine)
{
    auto* renderer = dynamic_cast<juce::OpenGLRenderer*> (clientComponent);

    if (clientComponent == nullptr)
        return;

    if (renderingEngine == 1)
    {
        openGLContext.detach();
        openGLContext.setRenderer (nullptr);
        openGLAttached = false;
    }

    if (engine == 10)
    {
        renderingEngine = 10;
        return;
    }

    if (engine == 1)
    {
        openGLContext.setRenderer (renderer);
        openGLContext.attachTo (*clientComponent->getTopLevelComponent());
        openGLAttached = true;
        renderingEngine = 1;

        if (AppLog::isOpen())
            AppLog::logEvent ("set render: openGL", {});
        return;
    }

    auto* peer = getClientPeer();

    if (peer == nullptr)
        return;

    peer->setCurrentRenderingEngine (engine);

    if (AppLog::isOpen())
        AppLog::logEvent (
            "set render: " + (engine == 0 ? juce::String ("software") : "unknown " + juce::String (engine)), {});

    renderingEngine = engine;
}

juce::ComponentPeer* AppBase::getClientPeer() const
{
    if (clientComponent == nullptr)
        return nullptr;

    if (auto* peer = clientComponent->getTopLevelComponent()->getPeer())
        return peer;

    return clientComponent->getPeer();
}

juce::StringArray AppBase::getRenderingEngines() const
{
    juce::StringArray names;

    if (auto* peer = getClientPeer())
        names = peer->getAvailableRenderingEngines();
    else
        names.add ("Software Renderer");

    names.add ("OpenGL Renderer");
    return names;
}

juce::String AppBase::getCurrentRenderingEngineName() const
{
    if (openGLAttached)
        return "OpenGL";

    if (auto* peer = getClientPeer())
        return peer->getAvailableRenderingEngines()[peer->getCurrentRenderingEngine()];

    return "Unknown";
}

int AppBase::getCurrentRenderingEngineIndex() const
{
    const auto names = getRenderingEngines();

    // The context's short name differs from its entry in the list, which is always the last.
    if (openGLAttached)
        return names.size() - 1;

    return names.indexOf (getCurrentRenderingEngineName());
}

void AppBase::setNativeRenderingEngine (int index)
{
    if (auto* peer = getClientPeer(); peer != nullptr && peer->getCurrentRenderingEngine() != index)
        peer->setCurrentRenderingEngine (index);
}

} // namespace cmn
