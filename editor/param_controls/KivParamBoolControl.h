#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dori
{

/** The switch of a switch parameter row, between the parameter's two texts. Flat, it is drawn by code;
    otherwise it shows a frame of a switch picture shared by all these switches while any of them lives:
    resource 58 for an off/on parameter (grey when off), 59 for a choice between two values (coloured in
    both states).
*/
class KivParamBoolControl : public juce::ToggleButton
{
public:
    KivParamBoolControl();
    ~KivParamBoolControl() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Whether the two shared pictures are held now, that is, whether a switch lives. */
    static bool arePicturesLoaded();

    /** Set by the owner from the setting "flat.effect.controls"; the owner repaints. */
    bool flatStyle = false;

    /** Set by the row from the parameter's "off_on": off shows an empty track. Without it the track is
        coloured in both states and only the thumb tells them apart.
    */
    bool offOnStyle = true;

private:
    void paintFlat (juce::Graphics&, bool highlighted, bool down);

    // Kept between paints so that painting reuses their storage.
    juce::Path trackPath, thumbPath;
    juce::ColourGradient trackGradient;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivParamBoolControl)
};

} // namespace dori
