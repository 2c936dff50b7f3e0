/*
 * Draws the effect's on/off switch, flat through the look and feel or as a frame of a picture
 * shared by all instances, which each button registers with for as long as it lives.
 */
#include "editor/param_controls/KivOnOffButton.h"
#include "common/app/AppBase.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivDrawUtils.h"
#include "editor/param_controls/KivSwitchPicture.h"

namespace dori
{

namespace
{
// Made on first use, so the first button's constructor creates it.
KivSwitchPicture& onOffPicture()
{
    static KivSwitchPicture picture (57);
    return picture;
}
} // namespace

KivOnOffButton::KivOnOffButton()
{
    onOffPicture().addUser();
}

KivOnOffButton::~KivOnOffButton()
{
    // Pairs with addUser in the constructor; an unmatched call would upset the shared count of
    // users.
    onOffPicture().removeUser();
}

void KivOnOffButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (flatStyle)
    {
        // The effect's switch is red when on, unlike every other switch, which takes the accent colour.
        cmn::AppBase::getLookAndFeel().drawSwitchButton (g, *this, shouldDrawButtonAsHighlighted,
                                                         shouldDrawButtonAsDown, alignTextLeft, true);
        return;
    }

    KivDrawUtils::drawImageFitted (g, onOffPicture().getFrame (getToggleState()), getLocalBounds().toFloat());
}

bool KivOnOffButton::isPictureLoaded()
{
    return onOffPicture().isLoaded();
}

} // namespace dori
