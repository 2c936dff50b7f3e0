#include "editor/param_controls/SPKivParamNumControlLabel.h"

#include "common/app/AppBase.h"

namespace dori
{

SPKivParamNumControlLabel::SPKivParamNumControlLabel()
    : cmn::AppLabel ({}, {})
{
    // The toolkit's labels let clicks through; this one is clicked to type a value.
    setInterceptsMouseClicks (true, true);
}

SPKivParamNumControlLabel::~SPKivParamNumControlLabel() = default;

void SPKivParamNumControlLabel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // Swallowed: handing it on would let the knob underneath change the value from over the box.
}

juce::MouseCursor SPKivParamNumControlLabel::getMouseCursor()
{
    return juce::MouseCursor::IBeamCursor;
}

void SPKivParamNumControlLabel::paint (juce::Graphics& g)
{
    auto& lf = cmn::AppBase::getLookAndFeel();
    const bool editing = isBeingEdited();

    if (editing && ! isEnabled())
        return;

    g.setColour (lf.outlineColour);
    g.drawRect (getLocalBounds(), 1);

    if (editing)
        return;

    g.setColour (lf.textColour.withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    const auto textFont = lf.defaultFont;
    g.setFont (textFont);

    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    const int maximumLines = juce::jmax (1, (int)((float)area.getHeight() / textFont.getHeight()));
    drawValueText (g, area, maximumLines);
}

void SPKivParamNumControlLabel::drawValueText (juce::Graphics& g, const juce::Rectangle<int>& area, int maximumLines)
{
    g.drawFittedText (getText(), area, getJustificationType(), maximumLines, getMinimumHorizontalScale());
}

} // namespace dori
