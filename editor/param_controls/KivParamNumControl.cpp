/*
 * Forwards the knob's public calls to its Pimpl, which holds the range, the values, the gesture
 * state and the text box; the conversions, the painting and the shared picture stay here. init
 * creates the Pimpl and lets it build the text box and the layout, so the setters may be called
 * from then on. The Pimpl calls back into the virtual conversions and snapValue, so a subclass can
 * change how dragging, typing and the wheel reach a value. paint turns the last accepted value
 * into a proportion, from which drawKnob picks a frame or an angle.
 */
#include "editor/param_controls/KivParamNumControl.h"

#include "common/app/AppBase.h"
#include "editor/app/KivDrawUtils.h"
#include "editor/param_controls/KivParamNumControlPimpl.h"
#include "editor/param_controls/KivSwitchPicture.h"
#include "editor/param_controls/SPKivParamNumControlLabel.h"

#include <cmath>

namespace dori
{

namespace
{
// A function-local static, so the strip exists before the first control registers with it and
// outlives the controls that share it.
KivSwitchPicture& knobPicture()
{
    static KivSwitchPicture picture (54, KivSwitchPicture::Cut::squareFrames);
    return picture;
}

const juce::Colour disabledFlatColour (0x80808080);

// Rounds as roundToInt does (a half to the even neighbour) where an int holds the number; past that in 64 bits,
// and past those to the nearer end, instead of whatever the bits of an overflowing int would make of it.
juce::int64 roundWhole (double v)
{
    // No integer stands for NaN and converting it would give an arbitrary one, so it counts as 0.
    if (std::isnan (v))
        return 0;

    // 2.0e9 lies below the largest int, 2147483647, so roundToInt cannot overflow here; 2.5 gives
    // 2 and 3.5 gives 4.
    if (std::abs (v) < 2.0e9)
        return juce::roundToInt (v);

    // The 64-bit maximum is about 9.22e18, so the clamped number converts without overflow and an
    // infinity ends at the limit too. Here llround takes a half away from zero: 3000000000.5 gives
    // 3000000001.
    constexpr auto limit = 9.0e18;
    return (juce::int64)std::llround (juce::jlimit (-limit, limit, v));
}
} // namespace

//==============================================================================
KivParamNumControl::KivParamNumControl()
{
    init (LinearHorizontal, TextBoxLeft);
}

KivParamNumControl::KivParamNumControl (const juce::String& name)
    : juce::Component (name)
{
    init (LinearHorizontal, TextBoxLeft);
}

KivParamNumControl::KivParamNumControl (SliderStyle style, TextEntryBoxPosition textBoxPos)
{
    init (style, textBoxPos);
}

// The order matters: the Pimpl must exist before the text box can be built and laid out, and the
// value objects are listened to last, when everything their callback updates is in place.
void KivParamNumControl::init (SliderStyle style, TextEntryBoxPosition textBoxPos)
{
    oneBasedDisplay = false;
    flatStyle = false;
    acquireKnobPicture();

    setWantsKeyboardFocus (false);
    // drawKnob draws a brighter knob under the mouse, so entering and leaving must cause a
    // repaint.
    setRepaintsOnMouseActivity (true);

    pimpl = std::make_unique<Pimpl> (*this, style, textBoxPos);

    // While the constructor runs, virtual calls stop at this class, so a subclass's createTextBox
    // is first used at the next look-and-feel change, not here.
    KivParamNumControl::lookAndFeelChanged();
    updateText();

    pimpl->registerListeners();
}

KivParamNumControl::~KivParamNumControl()
{
    releaseKnobPicture();

    // Ended here, while the control is whole: the rows are rebuilt while a knob may be in a drag.
    pimpl->shutDown();
    // reset clears the pointer before it deletes the Pimpl, and a drag that ends without that
    // pointer sends no drag end. That is why shutDown has to come first.
    pimpl.reset();
}

void KivParamNumControl::acquireKnobPicture()
{
    // Taken once per control in init and given back once in the destructor; the two calls must
    // stay paired.
    knobPicture().addUser();
}

void KivParamNumControl::releaseKnobPicture()
{
    knobPicture().removeUser();
}

juce::Image KivParamNumControl::getKnobPicture()
{
    return knobPicture().getPicture();
}

int KivParamNumControl::getKnobFrameIndex (double proportion, int numFrames) noexcept
{
    // An empty strip answers 0 as well, so the caller must know that there is a picture before it
    // asks for the frame.
    if (numFrames <= 0)
        return 0;

    const auto p = proportion >= 0.0 ? juce::jmin (1.0, proportion) : 0.0; // no number counts as 0
    // With 11 frames a proportion of 0.33 gives 3.3 and so frame 3; 0.25 gives 2.5, which
    // roundToInt takes to the even neighbour, frame 2.
    return juce::jlimit (0, numFrames - 1, juce::roundToInt ((numFrames - 1) * p));
}

//==============================================================================
void KivParamNumControl::addListener (Listener* l)
{
    // Null is dropped here, because the loops that notify the listeners use each entry without a
    // test.
    if (l != nullptr)
        pimpl->listeners.add (l);
}

void KivParamNumControl::removeListener (Listener* l)
{
    if (l != nullptr)
        pimpl->listeners.remove (l);
}

KivParamNumControl::SliderStyle KivParamNumControl::getSliderStyle() const noexcept
{
    return pimpl->style;
}

void KivParamNumControl::setSliderStyle (SliderStyle newStyle)
{
    pimpl->setSliderStyle (newStyle);
}

void KivParamNumControl::setRotaryParameters (RotaryParameters p) noexcept
{
    // Only stored, so a new arc shows at the next repaint. The two angles must differ, since a
    // circular drag divides by their difference.
    pimpl->rotaryParams = p;
}

void KivParamNumControl::setRotaryParameters (float startAngleRadians, float endAngleRadians, bool stopAtEnd) noexcept
{
    setRotaryParameters ({ startAngleRadians, endAngleRadians, stopAtEnd });
}

KivParamNumControl::RotaryParameters KivParamNumControl::getRotaryParameters() const noexcept
{
    return pimpl->rotaryParams;
}

void KivParamNumControl::setVelocityBasedMode (bool vb)
{
    pimpl->isVelocityBased = vb;
}

bool KivParamNumControl::getVelocityBasedMode() const noexcept
{
    return pimpl->isVelocityBased;
}

void KivParamNumControl::setVelocityModeParameters (double sensitivity, int threshold, double offset,
                                                    bool userCanPressKeyToSwapMode)
{
    pimpl->velocityModeSensitivity = sensitivity;
    pimpl->velocityModeThreshold = threshold;
    pimpl->velocityModeOffset = offset;
    pimpl->userKeyOverridesVelocity = userCanPressKeyToSwapMode;
}

double KivParamNumControl::getVelocitySensitivity() const noexcept
{
    return pimpl->velocityModeSensitivity;
}

int KivParamNumControl::getVelocityThreshold() const noexcept
{
    return pimpl->velocityModeThreshold;
}

double KivParamNumControl::getVelocityOffset() const noexcept
{
    return pimpl->velocityModeOffset;
}

bool KivParamNumControl::getVelocityModeIsSwappable() const noexcept
{
    return pimpl->userKeyOverridesVelocity;
}

void KivParamNumControl::setSkewFactor (double factor, bool symmetricSkew)
{
    // The value stays as it is and only its place on the scale moves. The factor must be above
    // zero, as the conversions divide by it; below 1 it gives the lower values more of the travel.
    pimpl->skewFactor = factor;
    pimpl->symmetricSkew = symmetricSkew;
}

void KivParamNumControl::setSkewFactorFromMidPoint (double valueAtMidPoint)
{
    // Solves n to the power of skew = 0.5 for the wanted middle. In a range of 0 to 100 a midpoint
    // of 25 gives log 0.5 / log 0.25 = 0.5, and 0.25 to the power of 0.5 is 0.5 again. The range
    // must be set first and the midpoint lie strictly inside it; a range without width keeps the
    // old factor.
    if (pimpl->maximum > pimpl->minimum)
        pimpl->skewFactor =
            std::log (0.5) / std::log ((valueAtMidPoint - pimpl->minimum) / (pimpl->maximum - pimpl->minimum));

    pimpl->symmetricSkew = false;
}

double KivParamNumControl::getSkewFactor() const noexcept
{
    return pimpl->skewFactor;
}

bool KivParamNumControl::isSymmetricSkew() const noexcept
{
    return pimpl->symmetricSkew;
}

void KivParamNumControl::setMouseDragSensitivity (int distanceForFullScaleDrag)
{
    // Must not be zero, because absolute drags divide the mouse travel by it.
    pimpl->pixelsForFullDragExtent = distanceForFullScaleDrag;
}

int KivParamNumControl::getMouseDragSensitivity() const noexcept
{
    return pimpl->pixelsForFullDragExtent;
}

void KivParamNumControl::setIncDecButtonsMode (IncDecButtonMode mode)
{
    pimpl->setIncDecButtonsMode (mode);
}

void KivParamNumControl::setTextBoxStyle (TextEntryBoxPosition newPosition, bool isReadOnly, int textEntryBoxWidth,
                                          int textEntryBoxHeight)
{
    pimpl->setTextBoxStyle (newPosition, isReadOnly, textEntryBoxWidth, textEntryBoxHeight);
}

KivParamNumControl::TextEntryBoxPosition KivParamNumControl::getTextBoxPosition() const noexcept
{
    return pimpl->textBoxPos;
}

int KivParamNumControl::getTextBoxWidth() const noexcept
{
    return pimpl->textBoxWidth;
}

int KivParamNumControl::getTextBoxHeight() const noexcept
{
    return pimpl->textBoxHeight;
}

bool KivParamNumControl::isTextBoxEditable() const noexcept
{
    return pimpl->editableText;
}

void KivParamNumControl::setTextBoxIsEditable (bool shouldBeEditable)
{
    pimpl->setTextBoxIsEditable (shouldBeEditable);
}

void KivParamNumControl::showTextBox()
{
    pimpl->showTextBox();
}

void KivParamNumControl::hideTextBox (bool discardCurrentEditorContents)
{
    pimpl->hideTextBox (discardCurrentEditorContents);
}

void KivParamNumControl::setRange (double newMinimum, double newMaximum, double newInterval)
{
    pimpl->setRange (newMinimum, newMaximum, newInterval);
}

double KivParamNumControl::getMinimum() const noexcept
{
    return pimpl->minimum;
}

double KivParamNumControl::getMaximum() const noexcept
{
    return pimpl->maximum;
}

double KivParamNumControl::getInterval() const noexcept
{
    return pimpl->interval;
}

double KivParamNumControl::getValue() const
{
    return pimpl->getValue();
}

void KivParamNumControl::setValue (double newValue, juce::NotificationType notification)
{
    pimpl->setValue (newValue, notification);
}

juce::Value& KivParamNumControl::getValueObject() noexcept
{
    // Handed out by reference so that a caller can bind it to another value; what is written there
    // is constrained in Pimpl::valueChanged without a call to the listeners.
    return pimpl->currentValue;
}

juce::Value& KivParamNumControl::getMinValueObject() noexcept
{
    return pimpl->valueMin;
}

juce::Value& KivParamNumControl::getMaxValueObject() noexcept
{
    return pimpl->valueMax;
}

double KivParamNumControl::getMinValue() const
{
    return pimpl->getMinValue();
}

double KivParamNumControl::getMaxValue() const
{
    return pimpl->getMaxValue();
}

void KivParamNumControl::setMinValue (double newValue, juce::NotificationType notification,
                                      bool allowNudgingOfOtherValues)
{
    pimpl->setMinValue (newValue, notification, allowNudgingOfOtherValues);
}

void KivParamNumControl::setMaxValue (double newValue, juce::NotificationType notification,
                                      bool allowNudgingOfOtherValues)
{
    pimpl->setMaxValue (newValue, notification, allowNudgingOfOtherValues);
}

void KivParamNumControl::setMinAndMaxValues (double newMinValue, double newMaxValue,
                                             juce::NotificationType notification)
{
    pimpl->setMinAndMaxValues (newMinValue, newMaxValue, notification);
}

void KivParamNumControl::setChangeNotificationOnlyOnRelease (bool onlyNotifyOnRelease)
{
    // While this is on, drag steps are stored silently and the message is left to the end of the
    // gesture.
    pimpl->sendChangeOnlyOnRelease = onlyNotifyOnRelease;
}

void KivParamNumControl::setSliderSnapsToMousePosition (bool shouldSnapToMouse)
{
    pimpl->snapsToMousePos = shouldSnapToMouse;
}

bool KivParamNumControl::getSliderSnapsToMousePosition() const noexcept
{
    return pimpl->snapsToMousePos;
}

void KivParamNumControl::setPopupDisplayEnabled (bool enabled, juce::Component* parentComponentToUse)
{
    // Read at the next press, when the bubble is built.
    pimpl->popupDisplayEnabled = enabled;
    pimpl->parentForPopupDisplay = parentComponentToUse;
}

juce::Component* KivParamNumControl::getCurrentPopupDisplay() const noexcept
{
    return pimpl->popupDisplay.get();
}

void KivParamNumControl::setDoubleClickReturnValue (bool isDoubleClickEnabled, double valueToSetOnDoubleClick)
{
    // Not checked against the range here. canDoubleClickToValue compares it at the moment of the
    // click, so this may be called before or after setRange.
    pimpl->doubleClickToValue = isDoubleClickEnabled;
    pimpl->doubleClickReturnValue = valueToSetOnDoubleClick;
}

double KivParamNumControl::getDoubleClickReturnValue() const noexcept
{
    return pimpl->doubleClickReturnValue;
}

bool KivParamNumControl::isDoubleClickReturnEnabled() const noexcept
{
    return pimpl->doubleClickToValue;
}

void KivParamNumControl::updateText()
{
    pimpl->updateText();
}

void KivParamNumControl::setTextValueSuffix (const juce::String& suffix)
{
    pimpl->setTextValueSuffix (suffix);
}

juce::String KivParamNumControl::getTextValueSuffix() const
{
    return pimpl->textSuffix;
}

int KivParamNumControl::getNumDecimalPlacesToDisplay() const noexcept
{
    return pimpl->numDecimalPlaces;
}

int KivParamNumControl::getThumbBeingDragged() const noexcept
{
    return pimpl->sliderBeingDragged;
}

void KivParamNumControl::setPopupMenuEnabled (bool menuEnabled)
{
    pimpl->menuEnabled = menuEnabled;
}

void KivParamNumControl::setScrollWheelEnabled (bool enabled)
{
    pimpl->scrollWheelEnabled = enabled;
}

bool KivParamNumControl::isHorizontal() const noexcept
{
    return pimpl->isHorizontal();
}

bool KivParamNumControl::isVertical() const noexcept
{
    return pimpl->isVertical();
}

bool KivParamNumControl::isRotary() const noexcept
{
    return pimpl->isRotary();
}

bool KivParamNumControl::isBar() const noexcept
{
    return pimpl->isBar();
}

float KivParamNumControl::getPositionOfValue (double value) const
{
    // Only the horizontal and vertical styles place a value along a line; the others answer 0.
    if (isHorizontal() || isVertical())
        return pimpl->getLinearSliderPos (value);

    return 0.0f;
}

KivParamNumControl::SliderLayout KivParamNumControl::getSliderLayout() const
{
    return pimpl->getSliderLayout();
}

//==============================================================================
void KivParamNumControl::mouseDown (const juce::MouseEvent& e)
{
    // Passed on even when disabled, because the Pimpl ends an older drag and clears the gesture
    // state before it looks at the enablement itself.
    pimpl->mouseDown (e);
}

void KivParamNumControl::mouseDrag (const juce::MouseEvent& e)
{
    if (isEnabled())
        pimpl->mouseDrag (e);
}

void KivParamNumControl::mouseUp (const juce::MouseEvent&)
{
    // Not guarded by isEnabled: a control that was disabled in mid-drag must still give back the
    // pointer and end the gesture.
    pimpl->mouseUp();
}

void KivParamNumControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isEnabled())
        pimpl->mouseDoubleClick();
}

void KivParamNumControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // An event the knob does not use goes to the component's default, which hands it to the
    // parent, so a scrolling view around a disabled knob still scrolls.
    if (! (isEnabled() && pimpl->mouseWheelMove (e, wheel)))
        juce::Component::mouseWheelMove (e, wheel);
}

void KivParamNumControl::lookAndFeelChanged()
{
    pimpl->lookAndFeelChanged();
}

void KivParamNumControl::enablementChanged()
{
    repaint();
    pimpl->updateTextBoxEnablement();
}

void KivParamNumControl::paint (juce::Graphics& g)
{
    // Takes the last accepted value, not the value object, which may briefly hold an unconstrained
    // number written from outside.
    drawKnob (g, pimpl->sliderRect, (float)valueToProportionOfLength (pimpl->lastCurrentValue),
              pimpl->rotaryParams.startAngleRadians, pimpl->rotaryParams.endAngleRadians);
}

void KivParamNumControl::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    if (isEnabled())
        pimpl->modifierKeysChanged (modifiers);
}

void KivParamNumControl::focusOfChildComponentChanged (FocusChangeType)
{
    repaint();
}

void KivParamNumControl::resized()
{
    pimpl->resized();
}

void KivParamNumControl::colourChanged()
{
    // This replaces the text box, so no pointer to the old label may be kept across a colour
    // change.
    lookAndFeelChanged();
}

void KivParamNumControl::visibilityChanged()
{
    // A knob that goes out of sight in mid-drag ends the gesture now instead of keeping the
    // pointer hidden until a button comes up.
    if (! isShowing())
        pimpl->visibilityLost();
}

void KivParamNumControl::parentHierarchyChanged()
{
    if (! isShowing())
        pimpl->visibilityLost();
}

//==============================================================================
void KivParamNumControl::startedDragging() {}

void KivParamNumControl::stoppedDragging() {}

// Called at once for a change that is to be notified, even when the listeners are told later.
void KivParamNumControl::valueChanged() {}

// The inverse of getTextFromValue: the suffix and leading plus signs go first, then the number is
// read. With oneBasedDisplay "5" gives 4, while "-3" stays -3.
double KivParamNumControl::getValueFromText (const juce::String& text)
{
    auto t = text.trimStart();
    const auto& suffix = pimpl->textSuffix;

    if (t.endsWith (suffix))
        t = t.substring (0, t.length() - suffix.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    // Reading stops at the first other character, so "12 x" gives 12; text that starts with no
    // number reads as 0 at this step.
    auto v = t.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();

    // roundToInt (v) >= 0 is v >= -0.5 (the half rounds to the even 0), asked so that no huge number is
    // rounded into an int.
    if (oneBasedDisplay && v >= -0.5)
        v -= 1.0;

    return v;
}

juce::String KivParamNumControl::getTextFromValue (double value)
{
    // With one decimal the limit below is 0.5 * 0.1 = 0.05, so -0.04 prints as "0.0" and -0.06 as
    // "-0.1".
    if (pimpl->numDecimalPlaces > 0)
    {
        // A value a hair below zero (0.7 x 90 - 63 is one) would print as "-0.0", which no pedal shows.
        if (std::abs (value) < 0.5 * std::pow (10.0, -pimpl->numDecimalPlaces))
            value = 0.0;

        return juce::String (value, pimpl->numDecimalPlaces) + pimpl->textSuffix;
    }

    auto n = roundWhole (value);

    // A value of 4 shows as 5 and negative numbers are not shifted. The clamp in roundWhole leaves
    // room for the increment.
    if (oneBasedDisplay && n >= 0)
        ++n;

    return juce::String (n) + pimpl->textSuffix;
}

double KivParamNumControl::proportionOfLengthToValue (double proportion)
{
    const auto minimum = pimpl->minimum;
    const auto maximum = pimpl->maximum;
    const auto skew = pimpl->skewFactor;

    if (! pimpl->symmetricSkew)
    {
        // Zero is left out because it has no logarithm. With a range of 0 to 100, skew 0.5 and
        // proportion 0.5, exp (ln 0.5 / 0.5) is 0.25 and the value 25.
        if (skew != 1.0 && proportion > 0.0)
            proportion = std::exp (std::log (proportion) / skew);

        return minimum + (maximum - minimum) * proportion;
    }

    // The symmetric skew bends the distance from the centre, from -1 to 1, and keeps its sign.
    // With 0 to 100 and skew 0.5, proportion 0.75 gives d = 0.5, then 0.25, and the value 50 *
    // 1.25 = 62.5.
    auto d = 2.0 * proportion - 1.0;

    if (skew != 1.0 && d != 0.0)
        d = (d < 0.0 ? -1.0 : 1.0) * std::exp (std::log (std::abs (d)) / skew);

    return minimum + (maximum - minimum) / 2.0 * (1.0 + d);
}

double KivParamNumControl::valueToProportionOfLength (double value)
{
    const auto minimum = pimpl->minimum;
    const auto maximum = pimpl->maximum;
    const auto skew = pimpl->skewFactor;

    // A range without width has no proportion; its one value is drawn at the start.
    if (! (maximum > minimum))
        return 0.0;

    // Not clamped: a value below the minimum makes n negative, and pow then gives NaN for a
    // fractional skew. drawKnob draws that at the start, and getLinearSliderPos tests the range
    // before it asks.
    const auto n = (value - minimum) / (maximum - minimum);

    if (skew == 1.0)
        return n;

    if (! pimpl->symmetricSkew)
        return std::pow (n, skew);

    // Undoes the symmetric case above: 62.5 of 100 gives d = 0.25, its square root 0.5, and so the
    // proportion 0.75.
    const auto d = 2.0 * n - 1.0;
    return (1.0 + (d < 0.0 ? -1.0 : 1.0) * std::pow (std::abs (d), skew)) / 2.0;
}

double KivParamNumControl::snapValue (double attemptedValue, DragMode)
{
    // A subclass may answer with stops of its own; the setters still bring the result into the
    // range and onto the grid.
    return attemptedValue;
}

juce::Label* KivParamNumControl::createTextBox()
{
    // An override must return a new label that is not null on each call, since
    // Pimpl::lookAndFeelChanged takes ownership and uses it at once.
    return new SPKivParamNumControlLabel();
}

//==============================================================================
void KivParamNumControl::drawKnob (juce::Graphics& g, const juce::Rectangle<int>& area, float p,
                                   float startAngleRadians, float endAngleRadians)
{
    auto& lf = cmn::AppBase::getLookAndFeel();
    auto& pm = *pimpl;

    // A subclass's proportion outside 0..1 (or none) is drawn at the nearer end.
    p = p >= 0.0f ? juce::jmin (1.0f, p) : 0.0f;

    const auto x = (float)area.getX();
    const auto y = (float)area.getY();
    const auto w = (float)area.getWidth();
    const auto h = (float)area.getHeight();
    // Half the shorter side in whole pixels, less a margin of 2: an area of 41 by 50 gives 20 - 2
    // = 18. A side below 6 leaves no radius and nothing is drawn.
    const auto r = (float)(juce::jmin (area.getWidth() / 2, area.getHeight() / 2) - 2);
    const auto d = 2.0f * r;
    const bool enabled = isEnabled();
    const bool hover = enabled && isMouseOverOrDragging();

    if (r <= 0.0f)
        return;

    if (! flatStyle)
    {
        const auto left = x + 0.5f * w - r;
        const auto top = y + 0.5f * h - r;

        // The track runs 3 pixels inside the circle, so a diameter of 6 or less has no room for
        // it.
        if (d > 6.0f)
        {
            // The paths live in the Pimpl and are refilled at each paint, so they must be cleared
            // first or the old shape would be drawn again.
            pm.trackPath.clear();
            pm.trackPath.addPieSegment (left + 3.0f, top + 3.0f, d - 6.0f, d - 6.0f, startAngleRadians, endAngleRadians,
                                        0.1f);
            pm.trackPath.closeSubPath();
            g.setColour (lf.outlineColour);
            g.strokePath (pm.trackPath, juce::PathStrokeType (enabled ? 1.2f : 0.3f));
        }

        if (const auto& picture = knobPicture(); picture.isLoaded())
        {
            const auto frame = getKnobFrameIndex (p, picture.getNumFrames());
            // The picture is 12 pixels wider than the circle and starts 6 pixels before it, so
            // both share one centre.
            const auto side = juce::jmax (0.0f, d + 12.0f);
            g.setColour (lf.outlineColour.withAlpha (hover ? 1.0f : 0.9f));
            KivDrawUtils::drawImageFitted (g, picture.getFrameAt (frame), { left - 6.0f, top - 6.0f, side, side });
        }

        return;
    }

    const auto cx = x + 0.5f * w;
    const auto cy = y + 0.5f * h;
    // Angles run clockwise from the top: from -2.4 to 2.4, p = 0.75 gives 1.2.
    const auto angle = startAngleRadians + p * (endAngleRadians - startAngleRadians);
    const auto fill = enabled ? lf.accentColour.withAlpha (hover ? 1.0f : 0.7f) : disabledFlatColour;
    // The pointer is built around the origin, so it must be turned first and moved second; the
    // other order would swing it around the component's corner.
    const auto rotation = juce::AffineTransform::rotation (angle).translated (cx, cy);

    g.setColour (fill);

    if (r > 12.0f)
    {
        pm.fillPath.clear();
        pm.fillPath.addPieSegment (cx - r, cy - r, d, d, startAngleRadians, angle, 0.7f);
        g.fillPath (pm.fillPath);

        pm.pointerPath.clear();
        // Points straight up before the rotation; its tip at 0.77r reaches just into the ring,
        // which starts at 0.7r.
        pm.pointerPath.addTriangle (-0.2f * r, 0.0f, 0.0f, -0.77f * r, 0.2f * r, 0.0f);
        pm.pointerPath.addEllipse (-0.2f * r, -0.2f * r, 0.4f * r, 0.4f * r);
        g.fillPath (pm.pointerPath, rotation);

        pm.outlinePath.clear();
        // Spans the full arc, so the part not yet filled stays visible.
        pm.outlinePath.addPieSegment (cx - r, cy - r, d, d, startAngleRadians, endAngleRadians, 0.7f);
        pm.outlinePath.closeSubPath();
        g.setColour (enabled ? lf.outlineColour : disabledFlatColour);
        g.strokePath (pm.outlinePath, juce::PathStrokeType (! enabled ? 0.3f : (hover ? 2.0f : 1.2f)));
        return;
    }

    // The small form: a ring of thickness 0.1d on the circle of diameter 0.8d, and a line of thickness 0.2d from
    // the centre to the top, as the filled outlines their strokes would make (a stroke of thickness t around
    // radius R covers R - t/2 to R + t/2; a line's flat ends make it a rectangle).
    const auto outer = 0.4f * d + 0.05f * d;
    // With d = 20 the ring runs from 7 to 9 around the radius 8, and the line below is 4 wide and
    // 10 long.
    const auto inner = 0.4f * d - 0.05f * d;
    pm.pointerPath.clear();
    pm.pointerPath.addPieSegment (-outer, -outer, 2.0f * outer, 2.0f * outer, 0.0f, juce::MathConstants<float>::twoPi,
                                  inner / outer);
    pm.pointerPath.addRectangle (-0.1f * d, -r, 0.2f * d, r);
    g.fillPath (pm.pointerPath, rotation);
}

} // namespace dori
