#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** A bar slider drawn as a rising wedge, filled up to its value. */
class LinearVolumeSlider : public juce::Slider
{
public:
    explicit LinearVolumeSlider (const juce::String& name = {});

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinearVolumeSlider)
};

} // namespace cmn
