/*
 * Draws a two-state parameter switch, either from shared pictures or as a flat track with a
 * sliding thumb. offOnStyle chooses between a real off/on switch, whose track loses its colour
 * when off, and a choice of two values, whose track is coloured on both sides. The track and thumb
 * paths and the gradient are members that paintFlat refills on each call.
 */
#include "editor/param_controls/KivParamBoolControl.h"
#include "common/app/AppBase.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivDrawUtils.h"
#include "editor/param_controls/KivSwitchPicture.h"

namespace dori
{

namespace
{
KivSwitchPicture& offOnPicture()
{
    static KivSwitchPicture picture (58);
    return picture;
}

KivSwitchPicture& twoValuesPicture()
{
    static KivSwitchPicture picture (59);
    return picture;
}
} // namespace

KivParamBoolControl::KivParamBoolControl()
    : juce::ToggleButton (juce::String())
    , trackGradient (juce::Colours::transparentBlack, 0.0f, 0.0f, juce::Colours::transparentBlack, 0.0f, 1.0f, false)
{
    // Both pictures are registered, whatever the style, so offOnStyle can change later without
    // touching the user counts.
    offOnPicture().addUser();
    twoValuesPicture().addUser();
}

KivParamBoolControl::~KivParamBoolControl()
{
    twoValuesPicture().removeUser();
    offOnPicture().removeUser();
}

void KivParamBoolControl::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                       bool shouldDrawButtonAsDown)
{
    if (flatStyle)
    {
        paintFlat (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const auto& picture = offOnStyle ? offOnPicture() : twoValuesPicture();
    KivDrawUtils::drawImageFitted (g, picture.getFrame (getToggleState()), getLocalBounds().toFloat());
}

void KivParamBoolControl::paintFlat (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    // A control of 60 by 24 gets a track of 36 by 16 at (12, 4). One no wider than it is high has
    // no track, and nothing is drawn.
    const auto trackWidth = w - h;
    const auto trackHeight = h - 2.0f * (h / 6.0f);

    if (trackWidth <= 0.0f || trackHeight <= 0.0f)
        return;

    const auto trackX = x + h / 2.0f;
    const auto trackY = y + h / 6.0f;
    auto radius = 0.45f * juce::jmin (trackHeight, trackWidth);
    auto lineWidth = radius * 0.1f;

    // The cap joins smoothly, as a radius of 15 already gives a line of 1.5. A track 34 high would
    // have 15.3 and is held at 15.
    if (radius >= 15.0f)
    {
        radius = 15.0f;
        lineWidth = 1.5f;
    }

    auto& lf = cmn::AppBase::getLookAndFeel();
    const auto on = getToggleState();
    const auto saturation = isMouseOver (true) ? 1.3f : 0.9f;
    const auto alpha = isEnabled() ? 0.9f : 0.5f;

    auto track = (! on && offOnStyle ? lf.windowBackgroundColour : lf.accentColour)
                     .withMultipliedSaturation (saturation)
                     .withMultipliedAlpha (alpha);

    // Pressed comes first, since a pressed button is usually highlighted too.
    if (down)
        track = track.contrasting (0.2f);
    else if (highlighted)
        track = track.contrasting (0.1f);

    const auto thumb = lf.barBackgroundColour.withMultipliedSaturation (saturation).withMultipliedAlpha (alpha);

    // The path is kept between calls; without clear the old outlines would pile up in it.
    trackPath.clear();
    trackPath.addRoundedRectangle (trackX, trackY, trackWidth, trackHeight, radius);

    if (on || ! offOnStyle)
    {
        // Measured from the control's top rather than the track's, so the track's lowest sixth is plain.
        trackGradient.point1 = { 0.0f, 0.0f };
        trackGradient.point2 = { 0.0f, trackHeight };
        // Recolours by index the two stops made in the constructor, so no stops are added from one
        // paint to the next.
        trackGradient.setColour (0, track.brighter (0.8f));
        trackGradient.setColour (1, track);
        g.setGradientFill (trackGradient);
    }
    else
    {
        g.setColour (lf.windowBackgroundColour);
    }

    g.fillPath (trackPath);

    if (! on)
    {
        g.setColour (lf.outlineColour);
        g.strokePath (trackPath, juce::PathStrokeType (lineWidth));
    }

    const auto inset = offOnStyle ? 0.0f : 1.25f;
    // The thumb is as wide as the track is high. In the 60 by 24 control it moves from 12 to 32,
    // or with the inset from 13.25 to 30.75.
    const auto thumbX = on ? trackX + trackWidth - trackHeight - inset : trackX + inset;

    thumbPath.clear();
    thumbPath.addRoundedRectangle (thumbX, trackY, trackHeight, trackHeight, radius);
    g.setColour (thumb);
    g.fillPath (thumbPath);
    g.setColour (lf.outlineColour);
    g.strokePath (thumbPath, juce::PathStrokeType (lineWidth));
}

bool KivParamBoolControl::arePicturesLoaded()
{
    return offOnPicture().isLoaded() && twoValuesPicture().isLoaded();
}

} // namespace dori
