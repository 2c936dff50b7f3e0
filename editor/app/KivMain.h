#pragma once

#include "common/app/AppBase.h"

namespace dori
{

class KivAppAdapter;

/** The program's application object, a process-wide singleton made on first use. */
class KivMain : public cmn::AppBase
{
public:
    KivMain();
    ~KivMain() override;

    static KivMain* getInstance();
    static KivAppAdapter* getAppAdapter();
    static KivMain* getInstanceWithoutCreating();

    /** The adapter of a running application, or null: panels and rows never make the application just to
        read a setting.
    */
    static KivAppAdapter* findAppAdapter();
    static void deleteInstance();

    void shutdown() override;
    juce::String getContactPageURL() override;
    juce::String getVersionSuffix() override;
    void setDefaultSettings (juce::PropertiesFile&) override;
    void settingsLoaded (juce::PropertiesFile&) override;
    void welcomeViewShown() override;
    void messageShown() override;
    void messageHidden() override;
    juce::ResizableWindow* createMainWindow() override;

private:
    std::unique_ptr<KivAppAdapter> appAdapter;

    JUCE_DECLARE_NON_COPYABLE (KivMain)
};

} // namespace dori
