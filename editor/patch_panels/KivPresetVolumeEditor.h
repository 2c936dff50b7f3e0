#pragma once

#include "common/controls/AppLabel.h"
#include "editor/param_controls/KivBaseEditor.h"

namespace dori
{

/** The "Patch volume" panel: a caption over one vertical slider of whole values from 0 to 120.

    Moving the slider sends a change message at once, and the editor view writes the patch; a volume set
    by the view when it loads a patch sends nothing, so loading never writes back to the pedal.
*/
class KivPresetVolumeEditor
    : public KivBaseEditor
    , public juce::Slider::Listener
{
public:
    KivPresetVolumeEditor (KivDeviceManager* deviceManager, KivDevice* device);
    ~KivPresetVolumeEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTitle() override { return "Patch volume"; }
    void initialize() override;

    void sliderValueChanged (juce::Slider* slider) override;

    /** The slider's value, rounded to a whole number. */
    int getValue() const;

    /** Moves the slider without telling anyone. */
    void setValue (int volume);

    cmn::AppLabel& getCaption() { return caption; }
    juce::Slider& getSlider() { return slider; }

private:
    cmn::AppLabel caption;
    juce::Slider slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivPresetVolumeEditor)
};

} // namespace dori
