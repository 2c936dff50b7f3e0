#pragma once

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
