#pragma once

#include "common/controls/SwitchButton.h"

namespace dori
{

/** The on/off switch of the selected effect on the patch effects page. Flat, it is the toolkit's sliding
    switch with a red "on" track; otherwise it shows a frame of the on/off picture (resource 57), which all
    these buttons share while any of them lives.
*/
class KivOnOffButton : public cmn::SwitchButton
{
public:
    KivOnOffButton();
    ~KivOnOffButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Whether the shared picture is held now, that is, whether a button lives. */
    static bool isPictureLoaded();

    /** Set by the owner from the setting "flat.effect.controls"; the owner repaints. */
    bool flatStyle = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivOnOffButton)
};

} // namespace dori
