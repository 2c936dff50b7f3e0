#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{

/** Marks its own deletion, as the editor view's restore context would be noticed going. */
class ContextProbe : public juce::Component
{
public:
    explicit ContextProbe (bool& deletedFlag)
        : deleted (deletedFlag)
    {
    }
    ~ContextProbe() override { deleted = true; }

private:
    bool& deleted;
};

} // namespace test
