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
    static juce::String getDefaultWindowPosition (juce::Rectangle<int> userArea);
    void saveMainWindowPosition (juce::ResizableWindow* window = nullptr);
    void restoreMainWindowPosition (juce::ResizableWindow* window = nullptr);

    // Recent locations, one file list and one folder list per purpose
    void addRecentList (const juce::String& listKey);
    void addRecentFile (const juce::String& listKey, const FileURL& location);
    RecentFileURLList& getRecentFiles (const juce::String& listKey);
    juce::File getRecentDirectory (const juce::String& listKey, const juce::File& fallback);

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

    //==============================================================================
    // Toolkit services
    static BaseLookAndFeel& getLookAndFeel();
    static int getFontHeightUnit();
    static int getCharWidthUnit();
    static juce::Colour getListBackgroundColour();

    //==============================================================================
    void setRenderingEngine (int engine);
    int getRenderingEngine() const { return renderingEngine; }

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
