#pragma once

#include "common/app/AppBase.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/MessagePump.h"

#include <atomic>

namespace test
{

/** A bare application object for the frame's tests: it counts its hooks and registers itself as
    the process's application object for its lifetime.
*/
class TestApp : public cmn::AppBase
{
public:
    TestApp() { setInstance (this); }
    ~TestApp() override { setInstance (nullptr); }

    juce::String getContactPageURL() override { return {}; }
    void messageShown() override
    {
        ++busy;
        ++shown;
    }
    void messageHidden() override
    {
        --busy;
        ++hidden;
    }
    void welcomeViewShown() override { ++welcomeShown; }

    void setDefaultSettings (juce::PropertiesFile& settings) override
    {
        settings.setValue ("auto.save.changes", false);
        settings.setValue ("change.param.on.release", true);
    }

    std::atomic<int> busy{ 0 }, shown{ 0 }, hidden{ 0 }, welcomeShown{ 0 };

    /** Registers an application object again that a TestApp stood in for while it lived. */
    static void restoreInstance (cmn::AppBase* app) { setInstance (app); }
};

inline juce::File settingsFolder()
{
    return juce::File ("~/.config/Corvane Vora");
}

} // namespace test
