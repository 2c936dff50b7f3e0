#pragma once

#include "common/base/RecentFileURLList.h"
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"

#include <juce_opengl/juce_opengl.h>

#include <map>

namespace cmn
{

class FileURL;
class SysErrorHandler;

/** The common base of the application object: settings file, command manager, themes, main window,
    message boxes and recent locations. The program derives it once (a process-wide singleton).
*/
class AppBase : public juce::ApplicationCommandTarget
{
public:
    AppBase();
    ~AppBase() override;

    /** The application object, or null; never creates one. */
    static AppBase* getInstanceWithoutCreating();

    //==============================================================================
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo&) override;

    virtual void initialise();
    virtual void shutdown();
    virtual void foregroundStateChanged (bool) {}
    virtual juce::String getContactPageURL() = 0;
    virtual juce::String getApplicationName();
    virtual juce::String getProductName();
    virtual juce::String getApplicationVersion();
    virtual juce::String getVersionSuffix() { return {}; }
    virtual bool moreThanOneInstanceAllowed() { return false; }
    virtual void openMainWindow (const juce::String& commandLine);
    virtual void closeMainWindow();
    virtual void tryToQuit();

    /** Whether a quit is under way and waits for the user's answer about unsaved changes. */
    bool isAskingToQuit() const { return askingToQuit; }

    virtual void anotherInstanceStarted (const juce::String& commandLine);
    virtual void handleCrash (const juce::String&, void*, bool&, juce::String&) {}
    virtual void suspended() {}
    virtual void resumed() {}
    virtual int applyTheme (bool dark);
    virtual juce::String getSettingsFolderPrefix() { return {}; }
    virtual juce::String getSettingsFolderName (bool shared);
    virtual juce::String getSettingsFileName();
    virtual juce::String getSettingsFileSuffix() { return "cfg"; }
    virtual void setDefaultSettings (juce::PropertiesFile&) {}
    virtual void settingsLoaded (juce::PropertiesFile&) {}
    virtual void saveSettings();
    virtual int getToolbarHeight();
    virtual void welcomeViewShown() {}
    virtual void messageShown() {}
    virtual void messageHidden() {}
    virtual juce::ResizableWindow* createMainWindow() { return nullptr; }
    virtual void menuItemsChanged();
    virtual juce::String getCommandName (int commandId);
    virtual juce::String getCommandDescription (int commandId);
    virtual void invokeCommand (int commandId, bool async);
    virtual juce::ApplicationCommandManager* getCommandManager();
    virtual juce::PropertiesFile* getSettings();
    virtual void setWindowPositionSetting (const juce::String& text);
    virtual juce::String getWindowPositionSetting();

    //==============================================================================
    // Settings store and data files
    juce::File getAppDataFile (const juce::String& name, const juce::String& suffix, bool global, bool shared);
    /** The data file of that name in the folder shared by the programs of the family. */
    juce::File getSharedAppDataFile (const juce::String& name, const juce::String& suffix);
    /** The file of that name in the program's private temporary folder (cmn::PrivateFolder), or an empty File when
        there is none to be had.
    */
    juce::File getTemporaryAppDataFile (const juce::String& name, const juce::String& suffix);

    /** Applies the theme, stores it under "dark.theme" and saves at once. */
    void setTheme (bool dark);
    /** Whether the dark theme is the default look-and-feel now. */
    bool isDarkThemeDefault() const;

    /** "disable.screensaver": the setter also switches the desktop's screen saver off or on. */
    bool getDisableScreensaver();
    void setDisableScreensaver (bool disable);

    /** Replaces the file with the bytes (through the safe writer); on failure the error text ends in "!!!". */
    static juce::Result writeDataToFile (const juce::File& file, const juce::MemoryBlock& data);
    static juce::String getDefaultWindowPosition (juce::Rectangle<int> userArea);
    void saveMainWindowPosition (juce::ResizableWindow* window = nullptr);
    void restoreMainWindowPosition (juce::ResizableWindow* window = nullptr);

    // Recent locations, one file list and one folder list per purpose
    void addRecentList (const juce::String& listKey);
    void addRecentFile (const juce::String& listKey, const FileURL& location);
    RecentFileURLList& getRecentFiles (const juce::String& listKey);
    juce::File getRecentDirectory (const juce::String& listKey, const juce::File& fallback);
    /** The folder list of a key, newest first; for a key never registered, one shared empty list. */
    juce::RecentlyOpenedFilesList& getRecentFolders (const juce::String& listKey);

    //==============================================================================
    // Message boxes: they may be called from any thread and always open later, on the message thread.
    void showErrorMessage (const juce::Result& result, juce::ModalComponentManager::Callback* callback = nullptr);
    void showWarningMessage (const juce::Result& result, juce::ModalComponentManager::Callback* callback = nullptr);
    void showMessage (const juce::String& text);
    void showAskUser (const juce::String& text, juce::ModalComponentManager::Callback* callback,
                      const juce::String& okText);
    void showYesNoCancelAskUser (const juce::String& text, juce::ModalComponentManager::Callback* callback,
                                 const juce::String& yesText, const juce::String& noText);

    void showMessageSplash (const juce::String& text, int timeMs, float fontScale = 1.0f);
    void showMessageBubble (const juce::String& text, juce::Component* target);
    bool showFullClientDialog (const juce::String& title, juce::Component* content, int, int, float);
    juce::Component* getFullClientDialog() const { return fullClientDialog.getComponent(); }
    void closeFullClientDialog();
    static void closeParentDialog (juce::Component* component, int result);

    //==============================================================================
    // Commands
    static void postCommand (int commandId, bool async);
    juce::String getShortcutText (int commandId);
    /** The command's description, then " [", its shortcut text and "]" when it has a key. */
    void setCommandTooltip (juce::SettableTooltipClient& component, int commandId);

    //==============================================================================
    // Main window services
    /** A modal alert window without buttons over the client component; it deletes itself when its modal
        state ends, which is the caller's to end. Null without a client component.
    */
    juce::AlertWindow* showModalAlert (const juce::String& title, const juce::String& text);
    /** Ask the client window to show a lobby page, or to leave the lobby; nothing without a client window. */
    void showLobbyPage (int pageId, int argument);
    void closeLobby();
    /** The size of the main display's user area. */
    static juce::Point<int> getMainDisplaySize();
    /** The smallest size of the main window on a display of that size (or on the main display). */
    static juce::Point<int> getMinimumWindowSize (juce::Point<int> displaySize);
    static juce::Point<int> getMinimumWindowSize();
    /** Builds the main window's title and gives it to the main window, if there is one, with the file it
        represents.
    */
    juce::String updateMainWindowTitle (const juce::String& documentName, bool modified,
                                        const juce::File& representedFile, const juce::String& extraText);
    /** Opens a location as a "file:" address with the desktop's document opener: a text with a blank or a full
        path. Nothing is ever started as a program. False for any other text or when no opener could be started.
    */
    static bool openLocation (const juce::String& location);

    //==============================================================================
    // Toolkit services
    static BaseLookAndFeel& getLookAndFeel();
    static int getFontHeightUnit();
    static int getCharWidthUnit();
    static juce::Colour getListBackgroundColour();

    //==============================================================================
    void setRenderingEngine (int engine);
    int getRenderingEngine() const { return renderingEngine; }
    /** The native window's engines (or "Software Renderer" without one), then "OpenGL Renderer". */
    juce::StringArray getRenderingEngines() const;
    juce::String getCurrentRenderingEngineName() const;
    /** The index of the current engine's name in getRenderingEngines, -1 when it is not there. */
    int getCurrentRenderingEngineIndex() const;
    bool isOpenGLAttached() const { return openGLAttached; }
    /** Asks the native window to use its engine of that index when it is not the current one. */
    void setNativeRenderingEngine (int index);

    juce::ResizableWindow* getMainWindow() const { return mainWindow.get(); }
    void setClientComponent (juce::Component* c) { clientComponent = c; }
    juce::Component* getClientComponent() const { return clientComponent; }
    const juce::String& getCommandLine() const { return commandLine; }
    bool isStopped() const { return stopped; }

protected:
    /** The program's singleton registers itself once it is fully made, and clears itself before it goes. */
    static void setInstance (AppBase*);

private:
    class BubbleMessage;
    class DelayedSettingsSaver;

    void releaseOwnedObjects();
    juce::ComponentPeer* getClientPeer() const;
    void postMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                         juce::StringArray buttons, juce::ModalComponentManager::Callback* callback,
                         const juce::String& logName);

    juce::String commandLine;
    std::unique_ptr<SysErrorHandler> crashHandler;
    bool stopped = true;
    bool askingToQuit = false;
    StandardLookAndFeel standardLookAndFeel;
    DarkGrayLookAndFeel darkLookAndFeel;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    std::unique_ptr<DelayedSettingsSaver> settingsSaver;
    bool settingsSaveRefused = false;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::Component* clientComponent = nullptr;
    int renderingEngine = 10;
    std::unique_ptr<juce::ResizableWindow> mainWindow;
    std::unique_ptr<juce::Component> splashMessage;
    std::unique_ptr<juce::Component> bubbleMessage;
    juce::Component::SafePointer<juce::Component> fullClientDialog;
    std::map<juce::String, RecentFileURLList> recentFileLists;
    std::map<juce::String, juce::RecentlyOpenedFilesList> recentFolderLists;
    juce::OpenGLContext openGLContext;
    bool openGLAttached = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AppBase)
    JUCE_DECLARE_NON_COPYABLE (AppBase)
};

} // namespace cmn
