/*
 * Turns mouse, wheel, typed text and writes to the value objects into constrained values. User
 * gestures open a DragInProgress, pass through the owner's conversions and snapValue, and end in a
 * setter that stores the value, refreshes the display and notifies. A listener may delete the
 * control, so the handlers that go on after a callback test a SafePointer first. lastCurrentValue
 * is the accepted value and currentValue its bindable counterpart. Pointers hidden by velocity
 * drags are kept in hiddenPointers and watched by a timer until they are given back. shutDown must
 * run before the object is destroyed.
 */
#include "editor/param_controls/KivParamNumControlPimpl.h"

#include "common/app/AppBase.h"
#include "editor/param_controls/SPKivParamNumControlLabel.h"

#include <cmath>

namespace dori
{

namespace
{
constexpr int bubbleDistance = 15;
constexpr int bubbleArrowLength = 10;
// Used when the button comes up without a completed drag, as after the control was disabled; a
// normal release removes the bubble at once.
constexpr int bubbleLingerMs = 2000;
// A lost pointer is noticed within about a tenth of a second, and the timer runs only while one is
// hidden.
constexpr int pointerWatchIntervalMs = 100;

// The wheel factor is single-precision in the toolkit's slider, and a wheel unit has always moved by it.
const double wheelProportionPerUnit = (double)0.15f;
} // namespace

//==============================================================================
KivParamNumControl::Pimpl::DragInProgress::DragInProgress (KivParamNumControl& o)
    : owner (&o)
{
    // The object's lifetime is the gesture: start is sent here and end in the destructor, so a
    // return in mid-handler still closes it. owner is set before this call, because a listener may
    // delete the control during it.
    o.pimpl->sendDragStart();
}

KivParamNumControl::Pimpl::DragInProgress::~DragInProgress()
{
    // The control may be gone, or be in its destructor with the Pimpl already taken away; in both
    // cases no end is sent.
    if (auto* o = owner.getComponent())
        if (o->pimpl != nullptr)
            o->pimpl->sendDragEnd();
}

//==============================================================================
KivParamNumControl::Pimpl::PopupDisplayComponent::PopupDisplayComponent (KivParamNumControl& o)
    : owner (o)
    , font (cmn::AppBase::getLookAndFeel().defaultFont)
{
    setAlwaysOnTop (true);
    setAllowedPlacement (above | below | left | right);
    // A bubble on the desktop has no parent to inherit a look-and-feel from, so it is given the
    // knob's.
    setLookAndFeel (&o.getLookAndFeel());
}

void KivParamNumControl::Pimpl::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    // The text is centred, so the 18 extra pixels leave 9 on each side.
    width = font.getStringWidth (text) + 18;
    height = (int)(font.getHeight() * 1.6f);
}

void KivParamNumControl::Pimpl::PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, juce::Rectangle<int> (width, height), juce::Justification::centred, 1);
}

void KivParamNumControl::Pimpl::PopupDisplayComponent::timerCallback()
{
    stopTimer();
    // Deletes this very object, so nothing may follow it.
    owner.pimpl->popupDisplay.reset();
}

void KivParamNumControl::Pimpl::PopupDisplayComponent::updatePosition (const juce::String& newText)
{
    // Stored first, because setPosition asks getContentSize for the size, which measures this
    // text.
    text = newText;
    juce::BubbleComponent::setPosition (&owner, bubbleDistance, bubbleArrowLength);
    // A new text of the same size leaves the bounds as they were and would cause no repaint by
    // itself.
    repaint();
}

//==============================================================================
KivParamNumControl::Pimpl::PointerWatch::PointerWatch (Pimpl& o)
    : owner (o)
{
}

void KivParamNumControl::Pimpl::PointerWatch::timerCallback()
{
    // The watch stops itself once no pointer is hidden. abandonGesture may delete the control and
    // this timer with it, so it has to stay the last call.
    if (owner.hiddenPointers.isEmpty())
        stopTimer();
    else if (owner.hasLostPointer())
        owner.abandonGesture();
}

//==============================================================================
KivParamNumControl::Pimpl::Pimpl (KivParamNumControl& o, SliderStyle s, TextEntryBoxPosition t)
    : owner (o)
    , style (s)
    , textBoxPos (t)
    , textBoxWidth (juce::roundToInt (cmn::AppBase::getCharWidthUnit() * 5.33))
    , textBoxHeight (juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 1.1))
{
}

KivParamNumControl::Pimpl::~Pimpl()
{
    currentValue.removeListener (this);
    valueMin.removeListener (this);
    valueMax.removeListener (this);
    popupDisplay.reset();
}

void KivParamNumControl::Pimpl::registerListeners()
{
    currentValue.addListener (this);
    valueMin.addListener (this);
    valueMax.addListener (this);
}

void KivParamNumControl::Pimpl::shutDown()
{
    // The toolkit's slider leaves a pointer it hid hidden and unbounded until the button comes up, when the
    // control that hid it may long be gone.
    releaseHiddenPointers();
    pointerWatch.stopTimer();
    // A change still waiting for its callback is dropped, so that no listener hears of it from a
    // control that is being destroyed.
    cancelPendingUpdate();
    popupDisplay.reset();
    // Sends the drag end if a gesture is open, while the owner can still reach this object.
    currentDrag.reset();
}

//==============================================================================
bool KivParamNumControl::Pimpl::isHorizontal() const noexcept
{
    // The groups overlap: a bar or a style with several thumbs is also horizontal or vertical.
    // IncDecButtons is in none of them and takes the last branch wherever the groups are asked in
    // turn.
    return style == LinearHorizontal || style == LinearBar || style == TwoValueHorizontal ||
           style == ThreeValueHorizontal;
}

bool KivParamNumControl::Pimpl::isVertical() const noexcept
{
    return style == LinearVertical || style == LinearBarVertical || style == TwoValueVertical ||
           style == ThreeValueVertical;
}

bool KivParamNumControl::Pimpl::isRotary() const noexcept
{
    return style == Rotary || style == RotaryHorizontalDrag || style == RotaryVerticalDrag ||
           style == RotaryHorizontalVerticalDrag;
}

bool KivParamNumControl::Pimpl::isBar() const noexcept
{
    return style == LinearBar || style == LinearBarVertical;
}

bool KivParamNumControl::Pimpl::isTwoValue() const noexcept
{
    return style == TwoValueHorizontal || style == TwoValueVertical;
}

bool KivParamNumControl::Pimpl::isThreeValue() const noexcept
{
    return style == ThreeValueHorizontal || style == ThreeValueVertical;
}

//==============================================================================
void KivParamNumControl::Pimpl::setRange (double newMinimum, double newMaximum, double newInterval)
{
    // Refused: a bound that is no finite number would make every value one.
    if (! (std::isfinite (newMinimum) && std::isfinite (newMaximum) && std::isfinite (newInterval)))
        return;

    if (newMinimum == minimum && newMaximum == maximum && newInterval == interval)
        return;

    minimum = newMinimum;
    maximum = newMaximum;
    interval = newInterval;

    // Seven places are the finest the texts show, and they stay when there is no interval.
    numDecimalPlaces = 7;

    if (newInterval != 0.0)
    {
        // Counted in 64 bits: an interval above about 214 would not fit an int once scaled. An interval too large
        // even for that is whole, and so are its texts.
        const auto scaled = std::abs (newInterval) * 10000000.0;

        if (scaled < 9.0e18)
        {
            auto v = (juce::int64)std::llround (scaled);

            // Each trailing zero takes away one place: 0.25 becomes 2500000, loses five zeros and
            // leaves 2 places. An interval of 10 ends at -1, which the texts treat like 0. The
            // test for 0 is needed because an interval too small to count would otherwise loop
            // forever.
            while (v != 0 && v % 10 == 0)
            {
                v /= 10;
                --numDecimalPlaces;
            }
        }
        else
        {
            numDecimalPlaces = 0;
        }
    }

    // What is already set is pulled into the new range silently. The two-value styles have no
    // middle value, so their two thumbs are constrained instead.
    if (! isTwoValue())
    {
        setValue (getValue(), juce::dontSendNotification);
    }
    else
    {
        setMinValue (getMinValue(), juce::dontSendNotification, false);
        setMaxValue (getMaxValue(), juce::dontSendNotification, false);
    }

    // Needed even when the value stayed, since the number of decimals may have changed and the
    // setters return early for an equal value.
    updateText();
}

double KivParamNumControl::Pimpl::getValue() const
{
    // Anyone may write into the value object; what is no number there never counts as the value.
    const double v = currentValue.getValue();
    return std::isnan (v) ? lastCurrentValue : v;
}

double KivParamNumControl::Pimpl::constrainedValue (double v) const
{
    // The grid counts from the minimum, not from zero: with minimum 1 and interval 2, 4.2 gives
    // floor (1.6 + 0.5) = 2 steps and so 5.
    if (interval > 0.0)
        v = minimum + interval * std::floor ((v - minimum) / interval + 0.5);

    // Clamped after the rounding, which can step past the end: in 0 to 10 with interval 4, 10
    // rounds to 12 and comes back to 10. The maximum can thus be reached even when it is off the
    // grid. A range without width always gives the minimum.
    if (v <= minimum || maximum <= minimum)
        v = minimum;
    else if (v >= maximum)
        v = maximum;

    return v;
}

void KivParamNumControl::Pimpl::setValue (double newValue, juce::NotificationType notification)
{
    if (std::isnan (newValue))
        return;

    auto v = constrainedValue (newValue);

    if (isThreeValue())
    {
        const double lower = valueMin.getValue();
        const double upper = valueMax.getValue();
        // Written out because juce::jlimit requires its lower limit not to exceed the upper one,
        // and the two value objects can be written from outside.
        v = v < lower ? lower : juce::jmin (v, upper);
    }

    // An equal value leaves an open editor alone and sends nothing.
    if (std::isnan (v) || v == lastCurrentValue)
        return;

    // The editor still holds text typed against the old value; it is discarded so that it cannot
    // be committed over the new one.
    if (valueBox != nullptr)
        valueBox->hideEditor (true);

    // Set before the value object is written, so that the resulting valueChanged callback finds an
    // equal value and the round trip ends there.
    lastCurrentValue = v;

    // Compared as doubles: the value object compares by type as well and would report a change of type.
    if (static_cast<double> (currentValue.getValue()) != v)
        currentValue = v;

    updateText();
    owner.repaint();
    updatePopupDisplay();
    // Last, because a synchronous listener may delete the control.
    triggerChangeMessage (notification);
}

double KivParamNumControl::Pimpl::getMinValue() const
{
    return valueMin.getValue();
}

double KivParamNumControl::Pimpl::getMaxValue() const
{
    return valueMax.getValue();
}

void KivParamNumControl::Pimpl::setMinValue (double newValue, juce::NotificationType notification,
                                             bool allowNudgingOfOtherValues)
{
    if (std::isnan (newValue))
        return;

    newValue = constrainedValue (newValue);

    // With two thumbs the lower one is bounded by the upper; in the other styles it is bounded by
    // the current value.
    if (isTwoValue())
    {
        // The other thumb is pushed first, so that the limit below does not cut the new value.
        // From 20 and 30, a new minimum of 40 moves both to 40 with nudging; without it the
        // minimum stops at 30.
        if (allowNudgingOfOtherValues && newValue > static_cast<double> (valueMax.getValue()))
            setMaxValue (newValue, notification, false);

        newValue = juce::jmin (static_cast<double> (valueMax.getValue()), newValue);
    }
    else
    {
        if (allowNudgingOfOtherValues && newValue > lastCurrentValue)
            setValue (newValue, notification);

        // In a three-value style setValue stops at the upper thumb, so a nudge ends there too:
        // with 10, 20 and 30, a new minimum of 40 moves the value and the minimum to 30.
        newValue = juce::jmin (lastCurrentValue, newValue);
    }

    if (lastValueMin != newValue && ! std::isnan (newValue))
    {
        // As in setValue, the last value is stored before the value object, so the callback finds
        // nothing new.
        lastValueMin = newValue;
        valueMin = newValue;
        owner.repaint();
        updatePopupDisplay();
        triggerChangeMessage (notification);
    }
}

void KivParamNumControl::Pimpl::setMaxValue (double newValue, juce::NotificationType notification,
                                             bool allowNudgingOfOtherValues)
{
    if (std::isnan (newValue))
        return;

    newValue = constrainedValue (newValue);

    // The mirror image of setMinValue: from 20 and 30, a new maximum of 10 takes the minimum down
    // to 10 with nudging and stops at 20 without it.
    if (isTwoValue())
    {
        if (allowNudgingOfOtherValues && newValue < static_cast<double> (valueMin.getValue()))
            setMinValue (newValue, notification, false);

        newValue = juce::jmax (static_cast<double> (valueMin.getValue()), newValue);
    }
    else
    {
        if (allowNudgingOfOtherValues && newValue < lastCurrentValue)
            setValue (newValue, notification);

        // Without nudging the maximum cannot go below the current value; with it, setValue has
        // already moved that value down, but in a three-value style no lower than the minimum.
        newValue = juce::jmax (lastCurrentValue, newValue);
    }

    if (lastValueMax != newValue && ! std::isnan (newValue))
    {
        lastValueMax = newValue;
        valueMax = newValue;
        owner.repaint();
        updatePopupDisplay();
        triggerChangeMessage (notification);
    }
}

void KivParamNumControl::Pimpl::setMinAndMaxValues (double newMinValue, double newMaxValue,
                                                    juce::NotificationType notification)
{
    if (std::isnan (newMinValue) || std::isnan (newMaxValue))
        return;

    // The order of the arguments does not matter: 30 and 20 are stored as 20 and 30.
    if (newMaxValue < newMinValue)
        std::swap (newMaxValue, newMinValue);

    newMinValue = constrainedValue (newMinValue);
    newMaxValue = constrainedValue (newMaxValue);

    // Both ends are stored together and covered by one message. Setting them one by one would hold
    // the first against the old second: going from 0..10 to 20..30, the minimum would stop at 10.
    if (lastValueMax != newMaxValue || lastValueMin != newMinValue)
    {
        lastValueMax = newMaxValue;
        lastValueMin = newMinValue;
        valueMin = newMinValue;
        valueMax = newMaxValue;
        owner.repaint();
        triggerChangeMessage (notification);
    }
}

//==============================================================================
void KivParamNumControl::Pimpl::triggerChangeMessage (juce::NotificationType notification)
{
    if (notification == juce::dontSendNotification)
        return;

    owner.valueChanged();

    // Async triggers that come before the message loop runs are merged into one call; the
    // synchronous path takes the same function directly.
    if (notification == juce::sendNotificationSync)
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void KivParamNumControl::Pimpl::handleAsyncUpdate()
{
    // A synchronous call also covers an update still waiting, so the listeners are not told twice
    // of the same value.
    cancelPendingUpdate();

    // Stops the loop when a listener deletes the owner, so that the remaining ones are not called
    // with a dead pointer.
    juce::Component::BailOutChecker checker (&owner);
    listeners.callChecked (checker, [this] (KivParamNumControl::Listener& l) { l.sliderValueChanged (&owner); });
}

void KivParamNumControl::Pimpl::sendDragStart()
{
    owner.startedDragging();

    juce::Component::BailOutChecker checker (&owner);
    listeners.callChecked (checker, [this] (KivParamNumControl::Listener& l) { l.sliderDragStarted (&owner); });
}

void KivParamNumControl::Pimpl::sendDragEnd()
{
    owner.stoppedDragging();
    // Cleared between the two: the subclass hook can still ask which thumb was moved, while the
    // listeners already see -1, no thumb.
    sliderBeingDragged = -1;

    juce::Component::BailOutChecker checker (&owner);
    listeners.callChecked (checker, [this] (KivParamNumControl::Listener& l) { l.sliderDragEnded (&owner); });
}

void KivParamNumControl::Pimpl::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (currentValue))
    {
        // The two-value styles have no current value, so a write to it is ignored there.
        if (! isTwoValue())
        {
            // With a range of 0 to 10 and the value at 10, a written 15 is constrained to 10,
            // equals the last value and returns early; the object still holds 15 until the lines
            // below put 10 back.
            setValue (currentValue.getValue(), juce::dontSendNotification);

            // What could not become the value (no number, or outside the range while the constrained value was
            // already there) must not stay in the value object either.
            if (static_cast<double> (currentValue.getValue()) != lastCurrentValue)
                currentValue = lastCurrentValue;
        }
    }
    else if (value.refersToSameSourceAs (valueMin))
    {
        // Nudging is allowed here, so a minimum written above its limit moves its neighbour
        // instead of being cut off at it.
        setMinValue (valueMin.getValue(), juce::dontSendNotification, true);
    }
    else if (value.refersToSameSourceAs (valueMax))
    {
        setMaxValue (valueMax.getValue(), juce::dontSendNotification, true);
    }
}

void KivParamNumControl::Pimpl::labelTextChanged (juce::Label* label)
{
    juce::Component::SafePointer<KivParamNumControl> safeOwner (&owner);
    const auto v = owner.snapValue (owner.getValueFromText (label->getText()), notDragging);

    if (! std::isnan (v) && v != static_cast<double> (currentValue.getValue()))
    {
        // Typed text counts as a gesture of its own, with start, change and end as in a drag. It
        // ends with this block, and since the end may delete the control too, the owner is tested
        // once more below.
        DragInProgress drag (owner);

        if (safeOwner == nullptr)
            return;

        // Synchronous, so that the change arrives between the start and the end; the async update
        // would deliver it after the end.
        setValue (v, juce::sendNotificationSync);

        if (safeOwner == nullptr)
            return;
    }

    if (safeOwner != nullptr)
        updateText(); // the box shows the control's own text, also when the value did not change
}

//==============================================================================
void KivParamNumControl::Pimpl::updateText()
{
    if (valueBox != nullptr)
    {
        const auto newText = owner.getTextFromValue (currentValue.getValue());

        // No notification, since the label would otherwise report the control's own text to
        // labelTextChanged as if it had been typed.
        if (newText != valueBox->getText())
            valueBox->setText (newText, juce::dontSendNotification);
    }
}

void KivParamNumControl::Pimpl::updatePopupDisplay()
{
    if (popupDisplay == nullptr)
        return;

    // The bubble follows the thumb in the user's hand, so the outer thumbs show their own values.
    double shown = getValue();

    if (sliderBeingDragged == 2)
        shown = getMaxValue();
    else if (sliderBeingDragged == 1)
        shown = getMinValue();

    popupDisplay->updatePosition (owner.getTextFromValue (shown));
}

void KivParamNumControl::Pimpl::updateTextBoxEnablement()
{
    if (valueBox == nullptr)
        return;

    // editableText keeps the caller's wish apart from the enablement, so enabling the control
    // again brings back the former state.
    const bool shouldBeEditable = editableText && owner.isEnabled();

    // Only on a change, so that the click flags are not set again for nothing.
    if (valueBox->isEditable() != shouldBeEditable)
        valueBox->setEditable (shouldBeEditable);
}

void KivParamNumControl::Pimpl::setTextBoxStyle (TextEntryBoxPosition newPosition, bool isReadOnly, int width,
                                                 int height)
{
    // A change rebuilds the label and so loses an open editor; equal settings therefore do
    // nothing.
    if (textBoxPos != newPosition || editableText != (! isReadOnly) || textBoxWidth != width || textBoxHeight != height)
    {
        textBoxPos = newPosition;
        editableText = ! isReadOnly;
        textBoxWidth = width;
        textBoxHeight = height;

        owner.repaint();
        owner.lookAndFeelChanged();
    }
}

void KivParamNumControl::Pimpl::setTextBoxIsEditable (bool shouldBeEditable)
{
    editableText = shouldBeEditable;
    updateTextBoxEnablement();
}

void KivParamNumControl::Pimpl::showTextBox()
{
    if (valueBox != nullptr)
        valueBox->showEditor();
}

void KivParamNumControl::Pimpl::hideTextBox (bool discardCurrentEditorContents)
{
    if (valueBox == nullptr)
        return;

    // Without discarding, the label commits what was typed, which comes back through
    // labelTextChanged and can change the value and notify listeners.
    valueBox->hideEditor (discardCurrentEditorContents);

    if (discardCurrentEditorContents)
        updateText();
}

void KivParamNumControl::Pimpl::setTextValueSuffix (const juce::String& suffix)
{
    if (textSuffix != suffix)
    {
        textSuffix = suffix;
        updateText();
    }
}

void KivParamNumControl::Pimpl::setSliderStyle (SliderStyle newStyle)
{
    if (style != newStyle)
    {
        style = newStyle;
        owner.repaint();
        owner.lookAndFeelChanged();
    }
}

void KivParamNumControl::Pimpl::setIncDecButtonsMode (IncDecButtonMode mode)
{
    if (incDecButtonMode != mode)
    {
        incDecButtonMode = mode;
        owner.lookAndFeelChanged();
    }
}

//==============================================================================
void KivParamNumControl::Pimpl::lookAndFeelChanged()
{
    if (textBoxPos != NoTextBox)
    {
        // The shown text is carried over to the new label; only the first build takes it from the
        // value.
        const auto previous =
            valueBox != nullptr ? valueBox->getText() : owner.getTextFromValue (currentValue.getValue());

        valueBox.reset();
        valueBox.reset (owner.createTextBox());
        valueBox->setJustificationType (juce::Justification::centred);
        valueBox->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
        owner.addAndMakeVisible (valueBox.get());

        valueBox->setWantsKeyboardFocus (false);
        valueBox->setText (previous, juce::dontSendNotification);
        valueBox->setTooltip (owner.getTooltip());
        updateTextBoxEnablement();
        // Attached after the text is in place, so that setting up the label cannot count as
        // typing.
        valueBox->addListener (this);

        // In the bar styles the box covers the whole control and would take the presses for
        // itself; passing its mouse events to the owner keeps the bar draggable.
        if (isBar())
        {
            valueBox->addMouseListener (&owner, false);
            valueBox->setMouseCursor (juce::MouseCursor::ParentCursor);
        }
    }
    else
    {
        // Without a box the pointer stays null, so code that uses valueBox has to test it.
        valueBox.reset();
    }

    incButton.reset();
    decButton.reset();

    owner.setComponentEffect (nullptr);
    // Called directly, because the control's size has not changed and the new box has no bounds
    // yet.
    owner.resized();
    owner.repaint();
}

void KivParamNumControl::Pimpl::resized()
{
    const auto layout = getSliderLayout();
    sliderRect = layout.sliderBounds;

    if (valueBox != nullptr)
        valueBox->setBounds (layout.textBoxBounds);

    // The region is the stretch of pixels that linear styles map the range onto. Styles that are
    // neither horizontal nor vertical leave both numbers as they were.
    if (isHorizontal())
    {
        sliderRegionStart = layout.sliderBounds.getX();
        sliderRegionSize = layout.sliderBounds.getWidth();
    }
    else if (isVertical())
    {
        sliderRegionStart = layout.sliderBounds.getY();
        sliderRegionSize = layout.sliderBounds.getHeight();
    }
}

KivParamNumControl::SliderLayout KivParamNumControl::Pimpl::getSliderLayout() const
{
    const int w = owner.getWidth();
    const int h = owner.getHeight();
    const int unit = cmn::AppBase::getCharWidthUnit();

    int tbw = 0, tbh = 0;

    if (textBoxPos == TextBoxLeft || textBoxPos == TextBoxRight)
    {
        // A box at the side leaves the knob at least two character units: with a width of 100, a
        // unit of 8 and a wanted 90 it gets 84. jmax keeps a very narrow control from giving a
        // negative width.
        tbw = juce::jmax (0, juce::jmin (textBoxWidth, w - 2 * unit));
        tbh = juce::jmax (0, juce::jmin (textBoxHeight, h));
    }
    else if (textBoxPos == TextBoxAbove || textBoxPos == TextBoxBelow)
    {
        // A box above or below leaves at least one unit of height.
        tbw = juce::jmax (0, juce::jmin (textBoxWidth, w));
        tbh = juce::jmax (0, juce::jmin (textBoxHeight, h - unit));
    }

    SliderLayout layout;
    layout.sliderBounds = { 0, 0, w, h };

    if (textBoxPos == NoTextBox)
        return layout;

    // The bar lies under its box, which takes the full area, and is inset by one pixel on each
    // side.
    if (isBar())
    {
        layout.textBoxBounds = layout.sliderBounds;
        layout.sliderBounds = { 1, 1, juce::jmax (0, w - 2), juce::jmax (0, h - 2) };
        return layout;
    }

    if (textBoxPos == TextBoxLeft)
        layout.textBoxBounds = { 0, (h - tbh) / 2, tbw, tbh };
    else if (textBoxPos == TextBoxRight)
        layout.textBoxBounds = { w - tbw - 4, (h - tbh) / 2, tbw, tbh };
    else if (textBoxPos == TextBoxAbove)
        layout.textBoxBounds = { (w - tbw) / 2, 0, tbw, tbh };
    else
        layout.textBoxBounds = { (w - tbw) / 2, h - tbh, tbw, tbh };

    // The box's strip is taken from the knob's side of the area, so a larger box makes a smaller
    // knob.
    auto& bounds = layout.sliderBounds;

    if (textBoxPos == TextBoxLeft)
        bounds.removeFromLeft (tbw);
    else if (textBoxPos == TextBoxRight)
        bounds.removeFromRight (tbw);
    else if (textBoxPos == TextBoxAbove)
        bounds.removeFromTop (tbh);
    else
        bounds.removeFromBottom (tbh);

    // Linear styles keep this space free at both ends of the travel. A control of 100 by 30 gives
    // 8 + 2 = 10, so a full width of 100 leaves 80; a small control gives less. Rotary styles are
    // not indented.
    const int indent = juce::jmin (8, h / 2, w / 2) + 2;

    if (isHorizontal())
        bounds = { bounds.getX() + indent, bounds.getY(), juce::jmax (0, bounds.getWidth() - 2 * indent),
                   bounds.getHeight() };
    else if (isVertical())
        bounds = { bounds.getX(), bounds.getY() + indent, bounds.getWidth(),
                   juce::jmax (0, bounds.getHeight() - 2 * indent) };

    return layout;
}

float KivParamNumControl::Pimpl::getLinearSliderPos (double value) const
{
    double pos;

    // A range without width is put in the middle. Values outside the range are settled here,
    // because the skewed conversion could turn them into NaN.
    if (maximum <= minimum)
        pos = 0.5;
    else if (value < minimum)
        pos = 0.0;
    else if (value > maximum)
        pos = 1.0;
    else
        pos = owner.valueToProportionOfLength (value);

    // Screen coordinates grow downwards while the maximum belongs at the top.
    if (isVertical())
        pos = 1.0 - pos;

    // With a region starting at 10 and 80 pixels long, a proportion of 0.25 lies at 30 in a
    // horizontal style and at 70 in a vertical one.
    return (float)(sliderRegionStart + pos * sliderRegionSize);
}

//==============================================================================
int KivParamNumControl::Pimpl::getThumbIndexAt (const juce::MouseEvent& e) const
{
    // The index is 0 for the current value, 1 for the lower thumb and 2 for the upper one.
    if (! (isTwoValue() || isThreeValue()))
        return 0;

    const auto mousePos = isVertical() ? e.position.y : e.position.x;
    // Moves the two outer thumbs apart by a hair. When they stand on the same spot, a press on the
    // side of the larger values then takes the upper thumb and one on the other side the lower, so
    // they can be separated again.
    const auto offset = isVertical() ? 0.1f : -0.1f;

    const auto valueDistance = std::abs (getLinearSliderPos (currentValue.getValue()) - mousePos);
    const auto minDistance = std::abs (getLinearSliderPos (valueMin.getValue()) + offset - mousePos);
    const auto maxDistance = std::abs (getLinearSliderPos (valueMax.getValue()) - offset - mousePos);

    if (isTwoValue())
        return maxDistance <= minDistance ? 2 : 1;

    // The outer thumbs win a tie against the middle one, which would otherwise cover them when all
    // stand together.
    if (valueDistance >= minDistance && maxDistance >= minDistance)
        return 1;

    if (valueDistance >= maxDistance)
        return 2;

    return 0;
}

bool KivParamNumControl::Pimpl::isAbsoluteDragMode (juce::ModifierKeys mods) const
{
    // Absolute when the mode is off and no swap key counts, or when it is on and one does; a swap
    // key counts only if userKeyOverridesVelocity allows it.
    return isVelocityBased == (userKeyOverridesVelocity && (mods.isCtrlDown() || mods.isAltDown()));
}

bool KivParamNumControl::Pimpl::canDoubleClickToValue() const
{
    return doubleClickToValue && minimum <= doubleClickReturnValue && doubleClickReturnValue <= maximum;
}

double KivParamNumControl::Pimpl::smallestAngleBetween (double a1, double a2) noexcept
{
    // Compares the direct way with the ways across the full turn: 0.1 and 6.2 are 6.1 apart
    // directly but only about 0.18 across the top.
    return juce::jmin (std::abs (a1 - a2), std::abs (a1 + juce::MathConstants<double>::twoPi - a2),
                       std::abs (a2 + juce::MathConstants<double>::twoPi - a1));
}

void KivParamNumControl::Pimpl::handleRotaryDrag (const juce::MouseEvent& e)
{
    const auto dx = e.position.x - (float)sliderRect.getCentreX();
    const auto dy = e.position.y - (float)sliderRect.getCentreY();

    // Within 5 pixels of the centre a tiny move turns the direction wildly, so the value is left
    // alone.
    if (dx * dx + dy * dy <= 25.0f)
        return;

    const double start = rotaryParams.startAngleRadians;
    const double end = rotaryParams.endAngleRadians;
    // The swapped arguments put 0 at the top and count clockwise, like the painting: a pointer
    // straight to the right gives a quarter turn.
    auto angle = std::atan2 ((double)dx, (double)-dy);

    while (angle < 0.0)
        angle += juce::MathConstants<double>::twoPi;

    if (rotaryParams.stopAtEnd && e.mouseWasDraggedSinceMouseDown())
    {
        // A jump of more than half a turn means that the pointer crossed the top, so the angle is
        // continued: after 6.2, a new 0.1 becomes about 6.38. That keeps the knob from leaping
        // from one end to the other.
        if (std::abs (angle - lastAngle) > juce::MathConstants<double>::pi)
            angle += angle >= lastAngle ? -juce::MathConstants<double>::twoPi : juce::MathConstants<double>::twoPi;

        // Held at the end that lies in the direction of the movement.
        if (angle >= lastAngle)
            angle = juce::jmin (angle, juce::jmax (start, end));
        else
            angle = juce::jmax (angle, juce::jmin (start, end));
    }
    else
    {
        // Lifts the angle into the turn that begins at start. With an arc from 3.8 to 8.8, 0.5
        // becomes about 6.78 and is inside; 3.0 becomes about 9.28, in the gap, and goes to the
        // end, 0.48 away against 0.8 for the start.
        while (angle < start)
            angle += juce::MathConstants<double>::twoPi;

        if (angle > end)
            angle = smallestAngleBetween (angle, start) <= smallestAngleBetween (angle, end) ? start : end;
    }

    valueWhenLastDragged = owner.proportionOfLengthToValue (juce::jlimit (0.0, 1.0, (angle - start) / (end - start)));
    lastAngle = angle;
}

void KivParamNumControl::Pimpl::handleAbsoluteDrag (const juce::MouseEvent& e)
{
    const double fullDrag = pixelsForFullDragExtent;
    // Measured from the value at the press and not from the last step, so snapping and rounding
    // along the way do not add up.
    const auto p0 = owner.valueToProportionOfLength (valueOnMouseDown);
    double p;

    // Right and up both increase here. With 250 pixels for the full range and a start at 0.4, 30
    // pixels right and 20 up give 0.4 + 50 / 250 = 0.6. Linear styles that snap, and those with
    // several thumbs, take the pointer's place in the region instead.
    if (style == RotaryHorizontalVerticalDrag)
        p = p0 + ((e.position.x - mouseDragStartPos.x) + (mouseDragStartPos.y - e.position.y)) / fullDrag;
    else if (style == RotaryHorizontalDrag || (! snapsToMousePos && (style == LinearHorizontal || style == LinearBar)))
        p = p0 + (e.position.x - mouseDragStartPos.x) / fullDrag;
    else if (style == RotaryVerticalDrag || style == IncDecButtons ||
             (! snapsToMousePos && (style == LinearVertical || style == LinearBarVertical)))
        p = p0 + (mouseDragStartPos.y - e.position.y) / fullDrag;
    else if (isHorizontal())
        p = (e.position.x - (float)sliderRegionStart) / (double)sliderRegionSize;
    else
        p = 1.0 - (e.position.y - (float)sliderRegionStart) / (double)sliderRegionSize;

    valueWhenLastDragged = owner.proportionOfLengthToValue (juce::jlimit (0.0, 1.0, p));
}

void KivParamNumControl::Pimpl::handleVelocityDrag (const juce::MouseEvent& e)
{
    const bool horizontalDiff = isHorizontal() || style == RotaryHorizontalDrag;
    // The distance since the last event, not since the press: this mode looks at how fast the
    // mouse moves.
    const auto diff =
        style == RotaryHorizontalVerticalDrag
            ? (e.position.x - mousePosWhenLastDragged.x) + (mousePosWhenLastDragged.y - e.position.y)
            : (horizontalDiff ? e.position.x - mousePosWhenLastDragged.x : e.position.y - mousePosWhenLastDragged.y);

    const auto maxSpeed = juce::jmax (200.0, (double)sliderRegionSize);
    auto speed = juce::jmin (maxSpeed, (double)std::abs (diff));

    // The press itself arrives here with no movement, and so neither changes the value nor hides
    // the pointer.
    if (speed == 0.0)
        return;

    // The sine runs from -1 to 0, so a step grows smoothly from nothing to 0.2 times the
    // sensitivity. With sensitivity 1, threshold 1, offset 0 and a top speed of 200, one pixel
    // gives 0 and 41 pixels give 0.2 * (1 - 0.809), about 0.038 of the travel.
    speed = 0.2 * velocityModeSensitivity *
            (1.0 + std::sin (juce::MathConstants<double>::pi *
                             (1.5 + juce::jmin (0.5, velocityModeOffset +
                                                         juce::jmax (0.0, speed - velocityModeThreshold) / maxSpeed))));

    if (diff < 0)
        speed = -speed;

    // In these styles the difference is positive downwards, and moving up has to increase the
    // value.
    if (isVertical() || style == RotaryVerticalDrag)
        speed = -speed;

    // Builds on the unsnapped value of the last step, so slow movements add up even when the
    // interval rounds each of them away.
    valueWhenLastDragged = owner.proportionOfLengthToValue (
        juce::jlimit (0.0, 1.0, owner.valueToProportionOfLength (valueWhenLastDragged) + speed));

    // Lets the movement go on past the screen edge, with the pointer hidden meanwhile.
    e.source.enableUnboundedMouseMovement (true, false);

    // Noted only when the source reports the mode as active, and once per source, so that each
    // entry is a pointer to be given back.
    if (e.source.isUnboundedMouseMovementEnabled() && ! hiddenPointers.contains (e.source))
    {
        hiddenPointers.add (e.source);
        pointerWatch.startTimer (pointerWatchIntervalMs);
    }
}

//==============================================================================
void KivParamNumControl::Pimpl::mouseDown (const juce::MouseEvent& e)
{
    incDecDragged = false;
    useDragEvents = false;
    mouseDragStartPos = mousePosWhenLastDragged = e.position;

    juce::Component::SafePointer<KivParamNumControl> safeOwner (&owner);
    // Ends a gesture that never saw its mouse-up. Its listeners may delete the control, so the
    // safe pointer is taken before.
    currentDrag.reset();

    if (safeOwner == nullptr || ! owner.isEnabled())
        return;

    // Alt alone, with no other modifier, resets the value. useDragEvents is still false, so moving
    // on with the button held does not start a drag.
    if (canDoubleClickToValue() && e.mods.withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::altModifier))
    {
        mouseDoubleClick();
        return;
    }

    if (! (maximum > minimum))
        return;

    useDragEvents = true;

    if (valueBox != nullptr)
        valueBox->hideEditor (true);

    sliderBeingDragged = getThumbIndexAt (e);
    // The distance that a drag with Shift keeps between the two thumbs.
    minMaxDiff = static_cast<double> (valueMax.getValue()) - static_cast<double> (valueMin.getValue());

    // Starts the circular drag at the angle of the present value, so that the first move is
    // compared with where the knob stands.
    lastAngle = rotaryParams.startAngleRadians + (rotaryParams.endAngleRadians - rotaryParams.startAngleRadians) *
                                                     owner.valueToProportionOfLength (currentValue.getValue());

    valueWhenLastDragged = sliderBeingDragged == 2   ? getMaxValue()
                           : sliderBeingDragged == 1 ? getMinValue()
                                                     : getValue();
    valueOnMouseDown = valueWhenLastDragged;

    if (popupDisplayEnabled)
    {
        popupDisplay.reset();
        showPopupDisplay();
    }

    // Created after the gesture's fields are filled, so a start listener that asks for the thumb
    // being dragged gets the right one.
    currentDrag = std::make_unique<DragInProgress> (owner);

    // The press counts as the first drag step, so styles that follow the pointer jump to it
    // without waiting for a move.
    if (safeOwner != nullptr)
        mouseDrag (e);
}

void KivParamNumControl::Pimpl::mouseDrag (const juce::MouseEvent& e)
{
    if (! (useDragEvents && maximum > minimum))
        return;

    // In an editable bar a press that is still a click is meant for the text box; dragging begins
    // once the event no longer counts as a click.
    if (isBar() && e.mouseWasClicked() && valueBox != nullptr && valueBox->isEditable())
        return;

    DragMode dragMode = notDragging;

    // The Rotary style follows the pointer's angle and knows neither mode. The others use absolute
    // dragging also when one interval is wider than a pixel of travel: with 0 to 10, interval 1
    // and a region of 80, 1 is more than 0.125.
    if (style == Rotary)
    {
        handleRotaryDrag (e);
    }
    else if (isAbsoluteDragMode (e.mods) || interval > (maximum - minimum) / sliderRegionSize)
    {
        dragMode = absoluteDrag;
        handleAbsoluteDrag (e);
    }
    else
    {
        dragMode = velocityDrag;
        handleVelocityDrag (e);
    }

    // An overridden conversion may answer outside the range. The test at the top ensures that the
    // limits are in order.
    valueWhenLastDragged = juce::jlimit (minimum, maximum, valueWhenLastDragged);

    juce::Component::SafePointer<KivParamNumControl> safeOwner (&owner);
    // The current value is told at each step, inside the gesture; the outer thumbs use the async
    // update, which merges quick steps into one call.
    const auto single = sendChangeOnlyOnRelease ? juce::dontSendNotification : juce::sendNotificationSync;
    const auto thumbs = sendChangeOnlyOnRelease ? juce::dontSendNotification : juce::sendNotificationAsync;

    if (sliderBeingDragged == 0)
    {
        setValue (owner.snapValue (valueWhenLastDragged, dragMode), single);
    }
    else if (sliderBeingDragged == 1)
    {
        setMinValue (owner.snapValue (valueWhenLastDragged, dragMode), thumbs, true);

        // With Shift the other thumb follows: from 20 and 50, moving the lower to 25 sets the
        // upper to 55. Without it the distance is taken anew, so pressing Shift later freezes the
        // spacing of that moment.
        if (e.mods.isShiftDown())
            setMaxValue (getMinValue() + minMaxDiff, juce::dontSendNotification, true);
        else
            minMaxDiff = getMaxValue() - getMinValue();
    }
    else if (sliderBeingDragged == 2)
    {
        setMaxValue (owner.snapValue (valueWhenLastDragged, dragMode), thumbs, true);

        // The same from the other side: with a distance of 30, the upper thumb at 60 puts the
        // lower one at 30.
        if (e.mods.isShiftDown())
            setMinValue (getMaxValue() - minMaxDiff, juce::dontSendNotification, true);
        else
            minMaxDiff = getMaxValue() - getMinValue();
    }

    // A listener told synchronously may have deleted the control (and this with it).
    if (safeOwner != nullptr)
        mousePosWhenLastDragged = e.position;
}

void KivParamNumControl::Pimpl::mouseUp()
{
    if (owner.isEnabled() && useDragEvents && maximum > minimum && (style != IncDecButtons || incDecDragged))
    {
        // Comes before the drag ends, because it needs the dragged thumb to know where the pointer
        // belongs.
        restoreMouseIfHidden();

        // The listeners get this through the async update, and so after the drag end sent below.
        if (sendChangeOnlyOnRelease && valueOnMouseDown != static_cast<double> (currentValue.getValue()))
            triggerChangeMessage (juce::sendNotificationAsync);

        useDragEvents = false;
        popupDisplay.reset();
    }
    else if (popupDisplay != nullptr)
    {
        popupDisplay->startTimer (bubbleLingerMs);
    }

    // The button coming up gave back any pointer still hidden (the buttons style ends its drags without the
    // restore above), so there is nothing left to watch.
    releaseHiddenPointers();

    // Last: the drag end may delete the control.
    currentDrag.reset();
}

void KivParamNumControl::Pimpl::mouseDoubleClick()
{
    if (! canDoubleClickToValue())
        return;

    juce::Component::SafePointer<KivParamNumControl> safeOwner (&owner);
    // Also serves the Alt press in mouseDown, so both ways of resetting are told as a complete
    // gesture.
    DragInProgress drag (owner);

    if (safeOwner != nullptr)
        setValue (doubleClickReturnValue, juce::sendNotificationSync);
}

bool KivParamNumControl::Pimpl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // false hands the event to the parent; true below means it is used up, even when nothing
    // moves.
    if (! scrollWheelEnabled || isTwoValue())
        return false;

    // The same event may come twice; since a step moves by at least the interval, it must count once.
    if (e.eventTime == lastMouseWheelTime)
        return true;

    lastMouseWheelTime = e.eventTime;

    // The wheel must not disturb a drag, so it is swallowed while a button is held.
    if (! (maximum > minimum) || e.mods.isAnyMouseButtonDown())
        return true;

    // Typed text is committed rather than discarded, which may change the value; it is therefore
    // read only afterwards.
    if (valueBox != nullptr)
        valueBox->hideEditor (false);

    const double value = getValue();
    // The stronger axis counts, with the horizontal one negated, and a reversed wheel is turned
    // back.
    const auto amount = (double)(std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY) *
                        (wheel.isReversed ? -1.0 : 1.0);
    const auto p = juce::jlimit (0.0, 1.0, owner.valueToProportionOfLength (value) + amount * wheelProportionPerUnit);
    const auto delta = owner.proportionOfLengthToValue (p) - value;

    if (delta != 0.0 && ! std::isnan (delta))
    {
        // A step is at least one interval. With 0 to 100, interval 5 and the value 50, a deltaY of
        // 0.1 moves 0.015 of the travel, or 1.5; 51.5 would round back to 50, so the step is
        // raised to 5.
        const auto newValue = value + juce::jmax (interval, std::abs (delta)) * (delta < 0 ? -1.0 : 1.0);

        juce::Component::SafePointer<KivParamNumControl> safeOwner (&owner);
        DragInProgress drag (owner);

        if (safeOwner != nullptr)
            setValue (owner.snapValue (newValue, wheelStep), juce::sendNotificationSync);
    }

    return true;
}

void KivParamNumControl::Pimpl::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // A swap key pressed or released in mid-drag can end velocity mode, and absolute dragging
    // needs a visible pointer. The Rotary style never hides it.
    if (style != Rotary && isAbsoluteDragMode (modifiers))
        restoreMouseIfHidden();
}

void KivParamNumControl::Pimpl::visibilityLost()
{
    // Hiding an idle knob sends nothing; only an open drag or a hidden pointer needs an end.
    if (currentDrag != nullptr || ! hiddenPointers.isEmpty())
        abandonGesture();
}

//==============================================================================
void KivParamNumControl::Pimpl::showPopupDisplay()
{
    popupDisplay = std::make_unique<PopupDisplayComponent> (owner);

    // Added as a child it is not yet visible, and on the desktop it ignores keys and clicks, so it
    // cannot interrupt the drag it belongs to.
    if (parentForPopupDisplay != nullptr)
        parentForPopupDisplay->addChildComponent (popupDisplay.get());
    else
        popupDisplay->addToDesktop (juce::ComponentPeer::windowIsTemporary |
                                    juce::ComponentPeer::windowIgnoresKeyPresses |
                                    juce::ComponentPeer::windowIgnoresMouseClicks);

    // Placed at once rather than at the first change, so that a press that changes nothing shows no empty
    // bubble in a corner.
    updatePopupDisplay();
    popupDisplay->setVisible (true);
}

void KivParamNumControl::Pimpl::restoreMouseIfHidden()
{
    auto sources = juce::Desktop::getInstance().getMouseSources();

    for (auto& ms : sources)
    {
        if (! hiddenPointers.contains (ms))
            continue;

        hiddenPointers.removeFirstMatchingValue (ms);

        // The source may already have ended the mode by itself; the pointer is then visible and is
        // left where it is.
        if (! ms.isUnboundedMouseMovementEnabled())
            continue;

        ms.enableUnboundedMouseMovement (false);

        const auto pos = sliderBeingDragged == 2   ? getMaxValue()
                         : sliderBeingDragged == 1 ? getMinValue()
                                                   : static_cast<double> (currentValue.getValue());
        juce::Point<float> mousePos;

        if (isRotary())
        {
            mousePos = ms.getLastMouseDownPosition();

            // The pointer goes where an absolute drag to this value would have taken it. With 250
            // pixels and a rise of 0.2 delta is -50: 50 to the right, 50 up, or 25 each way in the
            // combined style.
            const auto delta = (float)(pixelsForFullDragExtent * (owner.valueToProportionOfLength (valueOnMouseDown) -
                                                                  owner.valueToProportionOfLength (pos)));

            if (style == RotaryHorizontalDrag)
                mousePos += juce::Point<float> (-delta, 0.0f);
            else if (style == RotaryVerticalDrag)
                mousePos += juce::Point<float> (0.0f, delta);
            else
                mousePos += juce::Point<float> (delta / -2.0f, delta / 2.0f);

            // Kept 4 pixels inside the control, so that it reappears over the knob it belongs to.
            mousePos = owner.getScreenBounds().reduced (4).toFloat().getConstrainedPoint (mousePos);
            // The drag starts afresh from this point and value; otherwise the next absolute step
            // would count the pointer's jump as movement.
            mouseDragStartPos = mousePosWhenLastDragged = owner.getLocalPoint (nullptr, mousePos);
            valueOnMouseDown = valueWhenLastDragged;
        }
        else
        {
            // In the other styles the pointer reappears on the thumb, in the middle of the cross
            // direction.
            const auto pixelPos = getLinearSliderPos (pos);
            mousePos = owner.localPointToGlobal (
                juce::Point<float> (isHorizontal() ? pixelPos : (float)owner.getWidth() / 2.0f,
                                    isVertical() ? pixelPos : (float)owner.getHeight() / 2.0f));
        }

        ms.setScreenPosition (mousePos);
    }

    hiddenPointers.clear();
    pointerWatch.stopTimer();
}

void KivParamNumControl::Pimpl::releaseHiddenPointers()
{
    // Unlike restoreMouseIfHidden this neither moves the pointer nor touches the drag's starting
    // point, so it suits a gesture that is over.
    for (auto& ms : hiddenPointers)
        if (ms.isUnboundedMouseMovementEnabled())
            ms.enableUnboundedMouseMovement (false);

    hiddenPointers.clear();
    pointerWatch.stopTimer();
}

bool KivParamNumControl::Pimpl::hasLostPointer() const
{
    if (! owner.isShowing())
        return true;

    for (auto& ms : hiddenPointers)
    {
        // The button came up without this control ending its gesture.
        if (! ms.isDragging())
            return true;

        auto* under = ms.getComponentUnderMouse();

        // The pointer now belongs to another component or to none; the knob's own text box still
        // counts as the knob.
        if (under != &owner && ! owner.isParentOf (under))
            return true;
    }

    return false;
}

void KivParamNumControl::Pimpl::abandonGesture()
{
    releaseHiddenPointers();

    // A change held back until release is still owed to the listeners, since no mouse-up will send
    // it.
    if (useDragEvents && sendChangeOnlyOnRelease && valueOnMouseDown != static_cast<double> (currentValue.getValue()))
        triggerChangeMessage (juce::sendNotificationAsync);

    // Further drag events of the same press are ignored until the next mouseDown.
    useDragEvents = false;
    popupDisplay.reset();

    // Last: the drag end may delete the control.
    currentDrag.reset();
}

} // namespace dori
