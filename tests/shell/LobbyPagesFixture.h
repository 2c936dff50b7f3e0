#pragma once

#include "common/app/AppBase.h"
#include "common/base/UrlOpener.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace test
{

/** Stands in for the program's command table: answers a few commands with the given short names and
    records every one performed.
*/
class RecordingCommandTarget : public juce::ApplicationCommandTarget
{
public:
    explicit RecordingCommandTarget (std::map<int, juce::String> namesToUse)
        : names (std::move (namesToUse))
    {
    }

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        for (const auto& entry : names)
            commands.add (entry.first);
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo (names[id], names[id], "Test", 0);
    }

    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (info.commandID);
        return true;
    }

    std::vector<int> performed;

private:
    std::map<int, juce::String> names;
};

/** Records what the program would open in the browser or the mail program, instead of opening it. */
class RecordingUrlOpener
{
public:
    RecordingUrlOpener()
    {
        previous = cmn::UrlOpener::setFunction (
            [this] (const juce::URL& url)
            {
                opened.add (url.toString (true));
                return true;
            });
    }

    ~RecordingUrlOpener() { cmn::UrlOpener::setFunction (previous); }

    juce::StringArray opened;

private:
    cmn::UrlOpener::Function previous;
};

/** The program's application object on an empty settings folder (the test main gives every binary its own
    HOME), with a command target of the test's own as the first one asked.
*/
class ProgramObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settingsFolder().deleteRecursively();
        adapter = dori::KivMain::getAppAdapter();
        app = dori::KivMain::getInstance();
        app->getSettings();

        // The program's own look-and-feel, as a shown window has it (otherwise the painters take a
        // fallback that outlives the framework).
        app->applyTheme (false);
    }

    void TearDown() override
    {
        if (commands != nullptr)
            app->getCommandManager()->setFirstCommandTarget (nullptr);

        // Call-outs and their modal states go before the application object does.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (50);
        dori::KivMain::deleteInstance();
        commands.reset();
        settingsFolder().deleteRecursively();
    }

    void useCommands (std::map<int, juce::String> names)
    {
        commands = std::make_unique<RecordingCommandTarget> (std::move (names));
        auto* manager = app->getCommandManager();
        manager->registerAllCommandsForTarget (commands.get());
        manager->setFirstCommandTarget (commands.get());
    }

    static juce::File settingsFolder() { return juce::File ("~/.config/Corvane Vora"); }

    dori::KivAppAdapter* adapter = nullptr;
    dori::KivMain* app = nullptr;
    std::unique_ptr<RecordingCommandTarget> commands;
};

} // namespace test
