#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** A plain help text for a call-out: one row per line, sized to the widest line. */
class HelpCalloutComp : public juce::Component
{
public:
    static constexpr int margin = 10;

    explicit HelpCalloutComp (const juce::String& text);

    const juce::StringArray& getLines() const { return lines; }
    void paint (juce::Graphics&) override;

private:
    juce::StringArray lines;
    int lineHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpCalloutComp)
};

} // namespace cmn
