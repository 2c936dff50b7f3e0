#pragma once

#include "tests/support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <vector>

namespace test
{

/** Stands in for the program's command table: it names the commands it is given and records each one performed. */
class CommandRecorder : public juce::ApplicationCommandTarget
{
public:
    struct Command
    {
        int id;
        const char* shortName;
    };

    explicit CommandRecorder (std::initializer_list<Command> table)
        : commands (table)
    {
    }

    /** Becomes the command manager's table and first target. */
    void install (juce::ApplicationCommandManager& manager)
    {
        manager.registerAllCommandsForTarget (this);
        manager.setFirstCommandTarget (this);
    }

    /** Leaves the command manager without a target and without commands. */
    static void uninstall (juce::ApplicationCommandManager& manager)
    {
        manager.setFirstCommandTarget (nullptr);
        manager.clearCommands();
    }

    /** Clicks the button as the user would and returns the commands performed because of it. */
    juce::Array<int> commandsOfClick (juce::Button& button)
    {
        performed.clear();
        button.triggerClick();
        pumpMessagesUntil ([this] { return ! performed.isEmpty(); }, 2000);
        pumpMessages (30);
        return performed;
    }

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (const auto& c : commands)
            ids.add (c.id);
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        for (const auto& c : commands)
            if (c.id == id)
                info.setInfo (c.shortName, {}, "Test", 0);
    }

    bool perform (const InvocationInfo& info) override
    {
        performed.add (info.commandID);
        return true;
    }

    const std::vector<Command> commands;
    juce::Array<int> performed;
};

} // namespace test
