/*
 * Paints a slider as a wedge rising to the right: first the whole wedge in a faint outline colour,
 * then the part up to the current value over it in the accent colour.
 */
#include "common/controls/LinearVolumeSlider.h"
#include "common/app/AppBase.h"

namespace cmn
{

LinearVolumeSlider::LinearVolumeSlider (const juce::String& name)
    : juce::Slider (name)
{
    setSliderStyle (juce::Slider::LinearBar);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
}

void LinearVolumeSlider::paint (juce::Graphics& g)
{
    auto& lf = AppBase::getLookAndFeel();
    const auto bounds = getLocalBounds().toFloat();
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto gap = h / 5.0f;
    const auto u = juce::jmax (w - 2.0f, 0.0f);
    const auto k = juce::jmax (h - 2.0f * gap, 0.0f);
    const auto baseY = y + gap + k;

    juce::Path wedge;
    wedge.addTriangle (x + 1.0f, baseY, x + 1.0f + u, y + gap, x + 1.0f + u, baseY);
    g.setColour (lf.outlineColour.withAlpha (0.25f));
    g.fillPath (wedge);

    // An empty range gives p = 0 instead of a division by zero. With a range of 0 to 2 and a value
    // of 0.5, p is 0.25.
    const auto range = getMaximum() - getMinimum();
    const auto p = range > 0.0 ? (float)((getValue() - getMinimum()) / range) : 0.0f;

    if (p <= 0.0f)
        return;

    juce::Path filled;
    filled.addTriangle (x + 1.0f, baseY, x + 1.0f + u * p, baseY - k * p, x + 1.0f + u * p, baseY);
    g.setColour (lf.accentColour.withAlpha (0.35f));
    g.fillPath (filled);
}

} // namespace cmn
