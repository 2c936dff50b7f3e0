#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace cmn
{

class AppBase;

/** The object the framework creates and calls. It holds no logic of its own beyond foreground
    tracking and the quit request: everything else goes to the program's application object.
*/
class Application
    : public juce::JUCEApplication
    , private juce::Timer
{
public:
    /** How the program's application object is reached: made on first use, and deleted at the end. */
    struct Singleton
    {
        AppBase* (*getInstance)();
        void (*deleteInstance)();
    };

    explicit Application (Singleton programSingleton);
    ~Application() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override;
    void resumed() override;
    void unhandledException (const std::exception*, const juce::String& sourceFilename, int lineNumber) override;
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    /** The state the 50 ms tick compares: the process is in front and its main window is showing. */
    bool computeForegroundState();

private:
    class UpdateAppForegroundStateDamper;

    void timerCallback() override;
    void applyForegroundState();

    Singleton singleton;
    bool lastSeenForeground = false;
    bool appliedForeground = false;
    std::unique_ptr<UpdateAppForegroundStateDamper> foregroundDamper;

    JUCE_DECLARE_NON_COPYABLE (Application)
};

} // namespace cmn
