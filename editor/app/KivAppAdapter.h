#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

namespace dori
{

class KivHrdwDeviceManager;
class KivMain;
class KivMainWindowBuilder;

/** The facade through which the pedal editor reaches the application: one getter and setter per
    program setting, commands, the client window, the main window's construction and the idle state
    that the port scan waits for.
*/
class KivAppAdapter : public juce::Timer
{
public:
    explicit KivAppAdapter (KivMain* mainObject);
    ~KivAppAdapter() override;

    /** The builder of the main window, which lives in the shell above this library; installed by
        KivMainWindowFactory::install in the program's one installation call.
    */
    static void setMainWindowBuilder (std::unique_ptr<KivMainWindowBuilder> builder);

    /** What the online room answers for the adapter's online operations: it lives above this library, so
        KivForumManager::install installs it in the program's one installation call.
    */
    struct OnlineService
    {
        /** Empty when a probe site answers, else the offline text; blocks the calling thread. */
        std::function<juce::String()> checkConnection;
        std::function<juce::String()> getForumURL;
        std::function<juce::String()> getApiURL;
        std::function<juce::String()> getClientKey;
        std::function<juce::String (const juce::String&)> encipherCredential;
        std::function<juce::String (const juce::String&)> decipherCredential;
    };

    static void setOnlineService (OnlineService service);

    void timerCallback() override;
    virtual juce::ApplicationCommandManager* getCommandManager();
    virtual juce::PropertiesFile* getSettings();
    virtual void setClientWindow (juce::Component* clientWindow);
    virtual juce::Component* getClientWindow();
    virtual juce::String getCommandName (int commandId);
    virtual juce::String getCommandDescription (int commandId);

    void shutdown();
    juce::String getVersionSuffix() const { return " free"; }
    juce::ResizableWindow* createMainWindow();
    void setDefaultSettings (juce::PropertiesFile& settings);
    void settingsLoaded (juce::PropertiesFile& settings);
    void welcomeViewShown();
    void messageShown();
    void messageHidden();

    bool isAppIdle() const;
    bool isPageAnimationRunning();
    int getBusyCount() const { return busyCount; }
    void setAppIdle (bool idle) { appIdle = idle; }
    bool getAppIdleFlag() const { return appIdle; }
    std::shared_ptr<KivHrdwDeviceManager> getDeviceManager() const { return deviceManager; }

    bool getCheckUpdatesOnStartup();
    void setCheckUpdatesOnStartup (bool);
    bool getDontShowQuickStart();
    void setDontShowQuickStart (bool);
    void setQuickStartShownThisRun (bool);
    bool getDontShowOnlineGuide();
    void setDontShowOnlineGuide (bool);
    void setOnlineGuideShownThisRun (bool);
    bool getPreventScreensaver();
    void setPreventScreensaver (bool);
    bool getWarmIndicatorsColor() const { return warmIndicatorsColour; }
    void setWarmIndicatorsColor (bool);
    juce::String getBackupNameTemplate();
    void setBackupNameTemplate (const juce::String&);
    bool getAutoSaveChanges();
    void setAutoSaveChanges (bool);
    bool getFlatEffectControls();
    void setFlatEffectControls (bool);
    bool getChangeParamOnRelease();
    void setChangeParamOnRelease (bool);
    bool getHaveAnyBackup();
    void setHaveAnyBackup (bool);

    void saveKeyMappings();

    /** The default keys, changed as the settings' key mappings say; a value the framework cannot read, or beyond
        the bounds of what the program writes, leaves the defaults as they are.
    */
    void restoreKeyMappings (juce::KeyPressMappingSet& mappings);

    // The online room's operations, answered by the online room itself (OnlineService)
    juce::String checkConnection();
    juce::String getForumURL();
    juce::String getForumApiURL();
    juce::String getForumClientKey();
    bool getForumRememberMe();
    void setForumRememberMe (bool);
    /** The stored forum user name and password, kept enciphered under "forum.token1" and "forum.token2". */
    juce::String getForumToken1();
    void setForumToken1 (const juce::String&);
    juce::String getForumToken2();
    void setForumToken2 (const juce::String&);

    static const juce::String& getTrademarkNoticeTitle();
    static const juce::String& getDeviceTrademarkNotice();
    static const juce::String& getProductNamesNotice();

    KivMain* mainObject;

private:
    bool getBool (const juce::String& key, bool fallback);
    void setValueAndSave (const juce::String& key, const juce::var& value);

    std::shared_ptr<KivHrdwDeviceManager> deviceManager;
    bool warmIndicatorsColour = true;
    bool appIdle = true;
    int busyCount = 0;
    bool quickStartShownThisRun = false;
    bool onlineGuideShownThisRun = false;

    JUCE_DECLARE_NON_COPYABLE (KivAppAdapter)
};

} // namespace dori
