/*
 * Maps a gain in decibels onto a slider position from 0 to 1 through one pair of functions, dbOf
 * and valueOf, which the setters, getters, text, snapping and zero line go through. Position 0 is
 * a special case that reads as minDb. The slider base's value and drag callbacks are turned into
 * dB and passed to the gain listeners, and the dB at the start of a drag is kept so that its end
 * can report both.
 */
#include "common/panels/GainSlider.h"
#include "common/app/AppBase.h"

#include <cmath>

namespace cmn
{

GainSlider::GainSlider (bool horizontal, const juce::String& name, double top, double s, double bottom)
    : juce::Slider (name)
    , maxDb (top)
    , spare (s)
    , minDb (bottom)
{
    setSliderStyle (horizontal ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setPopupDisplayEnabled (true, true, nullptr, 2000);
    setTextValueSuffix (" dB");
    setScrollWheelEnabled (false);
    // Interval 0 leaves the range continuous; the 0.1 dB steps come from snapValue.
    setRange (0.0, maxDb > minDb ? 1.0 : 0.0, 0.0);
    setOpaque (false);
}

double GainSlider::dbOf (double v) const
{
    return v > 0.0 ? 20.0 * std::log (v) + maxDb : minDb;
}

// Uses the natural exponential to mirror the natural log in dbOf: with maxDb at 6, 0 dB sits at
// exp (-0.3), about 0.741. Anything at or below minDb goes to position 0.
double GainSlider::valueOf (double dB) const
{
    return dB > minDb ? std::exp ((dB - maxDb) * 0.05) : 0.0;
}

void GainSlider::setGainDB (int notification, float dB)
{
    setValue (valueOf (dB), (juce::NotificationType)notification);
}

float GainSlider::getGainDB() const
{
    return (float)dbOf (getValue());
}

void GainSlider::setGainLinear (int notification, float gain)
{
    auto dB = -100.0;

    // Zero and negative gains have no logarithm, so they stay at -100 dB; a gain of 0.5 gives
    // about -6.02 dB.
    if (gain > 0.0f)
        dB = juce::jmax (-100.0, 20.0 * std::log10 ((double)gain));

    setValue (valueOf (dB), (juce::NotificationType)notification);
}

float GainSlider::getGainLinear() const
{
    const auto dB = dbOf (getValue());
    return dB > -100.0 ? (float)std::pow (10.0, dB * 0.05) : 0.0f;
}

void GainSlider::addListener (Listener* l)
{
    gainListeners.addIfNotAlreadyThere (l);
}

void GainSlider::removeListener (Listener* l)
{
    gainListeners.removeFirstMatchingValue (l);
}

juce::String GainSlider::getTextFromValue (double value)
{
    const auto d = dbOf (value);

    if (std::abs (d) < 0.1)
        return "0 dB";

    if (d <= -100.0)
        return "-inf";

    return (d >= 0.0 ? "+" : "") + juce::String (d, 1) + " dB";
}

double GainSlider::snapValue (double attempted, juce::Slider::DragMode)
{
    // Rounding comes first, so 0.14 dB becomes 0.1 and lands on 0 dB, while 0.16 becomes 0.2 and
    // stays there.
    const auto d = std::round (dbOf (attempted) * 10.0) / 10.0;

    if (std::abs (d) <= 0.15)
        return minDb < 0.0 ? valueOf (0.0) : 0.0;

    return d > minDb ? valueOf (d) : 0.0;
}

void GainSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // The reset runs from a later message, by which time the slider may be deleted, hence the weak
    // reference.
    juce::WeakReference<GainSlider> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (auto* slider = self.get())
                slider->setValue (slider->minDb < 0.0 ? slider->valueOf (0.0) : 0.0, juce::sendNotificationAsync);
        });
}

void GainSlider::valueChanged()
{
    const auto dB = (float)dbOf (getValue());

    // Going backwards and checking the index again lets a listener remove itself or others during
    // the callback.
    for (auto i = gainListeners.size(); --i >= 0;)
        if (i < gainListeners.size())
            gainListeners.getUnchecked (i)->gainChanged (this, dB);
}

void GainSlider::startedDragging()
{
    dragStartDb = dbOf (getValue());

    for (auto i = gainListeners.size(); --i >= 0;)
        if (i < gainListeners.size())
            gainListeners.getUnchecked (i)->gainDragStarted (this, (float)dragStartDb);
}

void GainSlider::stoppedDragging()
{
    const auto end = (float)dbOf (getValue());

    for (auto i = gainListeners.size(); --i >= 0;)
        if (i < gainListeners.size())
            gainListeners.getUnchecked (i)->gainDragEnded (this, (float)dragStartDb, end);
}

void GainSlider::paint (juce::Graphics& g)
{
    auto& lf = AppBase::getLookAndFeel();
    const auto t = lf.getSliderThumbRadius (*this) - 2;
    const auto horizontal = getSliderStyle() == juce::Slider::LinearHorizontal;
    // The slider position marks the middle of the band, so its leading edge lies half a thickness
    // earlier.
    const auto p = (int)getPositionOfValue (getValue()) - t / 2;

    if (! horizontal && maxDb > minDb)
    {
        const auto zero = (int)getPositionOfValue (valueOf (0.0));
        g.setColour (lf.accentColour.withAlpha (0.75f));
        g.fillRect (t - 1, zero, juce::jmax (0, getWidth() - 2 * (t - 1)), 1);
    }

    const auto dragging = isMouseButtonDown();
    const auto over = isMouseOver (true);
    juce::Colour face, outline;
    lf.getButtonColours (isEnabled(), false, dragging, dragging, over, face, outline);

    if (! over && ! dragging)
        face = face.withAlpha (0.6f);

    const auto band =
        horizontal ? juce::Rectangle<int> (p, 0, t, getHeight()) : juce::Rectangle<int> (0, p, getWidth(), t);
    g.setColour (face);
    g.fillRect (band);
    g.setColour (outline);
    g.drawRect (band, 1);
}

} // namespace cmn
