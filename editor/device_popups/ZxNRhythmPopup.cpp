/*
 * Runs the pedal's rhythm player for as long as the popup lives: the constructor builds the rows
 * and may start the player, the destructor may stop it and tells the device that the popup has
 * closed. Values travel two ways. What the user turns or taps ends in changeListenerCallback,
 * which passes it to the pedal; what the pedal reports comes in through the setters, which only
 * move the rows. The tempo row always exists, while either parameter row is null when the effect
 * lacks that parameter, so each use of those two checks first.
 */
#include "editor/device_popups/ZxNRhythmPopup.h"

#include "common/app/AppBase.h"
#include "editor/device_popups/ZxNTapTempoPopup.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivBaseEditor.h"
#include "editor/param_controls/KivParamEditorBase.h"

namespace dori
{

namespace
{
constexpr int tapIntervals = 20;
// Zero-based parameter indices, used both to pick the rows and to address the pedal in
// setParameter: 3 is the effect's fourth parameter.
constexpr int firstParameter = 0;
constexpr int secondParameter = 3;

// The pedal's global unit takes both messages as value changes: A picks the player's slot by the rhythm
// effect's unit, B switches the player at the parameter that belongs to that unit.
constexpr std::array<int, ZxNRhythmPopup::unitCount> selectValues{
    0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x04, 0x05
};
// Read together with selectValues at the same index: unit 3 selects with value 0x01 and then
// switches at position 0x05, while unit 8 uses 0x05 and 0x06. Both tables need an entry for each
// of the unitCount units.
constexpr std::array<int, ZxNRhythmPopup::unitCount> startStopPositions{ 0x03, 0x04, 0x05, 0x05, 0x05,
                                                                         0x05, 0x05, 0x06, 0x06 };

bool isKnownUnit (int unit)
{
    // The cast folds two tests into one: -1 becomes a huge unsigned number and fails the
    // comparison, as 9 does.
    return (unsigned)unit < (unsigned)ZxNRhythmPopup::unitCount;
}

juce::MidiMessage globalUnitValue (int position, int value)
{
    // A complete system exclusive message, from 0xF0 to 0xF7. Only the ninth and tenth bytes vary;
    // as MIDI data bytes they must stay below 0x80, which the tables' small values do.
    const juce::uint8 bytes[]{
        0xF0, 0x52, 0x00, 0x6E, 0x64, 0x03, 0x00, 0x0A, (juce::uint8)position, (juce::uint8)value,
        0x00, 0x00, 0x00, 0x00, 0xF7
    };
    return juce::MidiMessage (bytes, (int)sizeof (bytes));
}

std::shared_ptr<KivParamEditorBase> makeRow (const std::shared_ptr<KivEffectInfo>& effect, int index)
{
    if (effect == nullptr || index >= effect->getNumParams())
        return {};

    return KivParamInfo::createEditor (effect->getParam (index));
}
} // namespace

juce::MidiMessage ZxNRhythmPopup::makeSelectMessage (int unit)
{
    return isKnownUnit (unit) ? globalUnitValue (0x01, selectValues[(size_t)unit]) : juce::MidiMessage();
}

juce::MidiMessage ZxNRhythmPopup::makeStartStopMessage (int unit)
{
    return isKnownUnit (unit) ? globalUnitValue (startStopPositions[(size_t)unit], 0x01) : juce::MidiMessage();
}

ZxNRhythmPopup::ZxNRhythmPopup (ZxNDevice& pedal, std::shared_ptr<KivEffectInfo> rhythm, int unit, bool sendState)
    : KivBasePopup (&pedal, -1)
    , rhythmEffect (std::move (rhythm))
    , unitPosition (unit)
    , counter (tapIntervals, 0.0, &ZxNTapTempoPopup::tapClock)
{
    // The effect's tile shows the player running while the popup is open.
    if (rhythmEffect != nullptr)
        rhythmEffect->setExternalOnState (true);

    setOpaque (true);

    firstRow = makeRow (rhythmEffect, firstParameter);
    secondRow = makeRow (rhythmEffect, secondParameter);

    auto* pedalNow = getDevice();
    const auto initialTempo = pedalNow != nullptr ? pedalNow->getTempo() : ZxNTapTempoPopup::tempoWithoutPedal;
    bpmParam = ZxNTapTempoPopup::makeBpmParam (rhythmEffect.get(), initialTempo);
    bpmRow = KivParamInfo::createEditor (bpmParam);
    jassert (bpmRow != nullptr);

    // The tempo's row shares its frame with the tap button (paintOverChildren).
    bpmRow->setDrawFrame (false);

    // The popup starts listening only after the rows have been created with their values, so
    // setting them up sends nothing to the pedal.
    for (auto* row : { firstRow.get(), bpmRow.get(), secondRow.get() })
    {
        if (row != nullptr)
        {
            row->addChangeListener (this);
            addAndMakeVisible (*row);
        }
    }

    tapButton.addListener (this);
    addAndMakeVisible (tapButton);

    counter.reset ((double)initialTempo);

    // sendState decides only about the opening messages; what happens on closing depends on
    // sendStateOnClose.
    if (sendState)
        sendRhythmState (true);

    // A popup the pedal opened still stops the player when the user closes it.
    sendStateOnClose = true;
    setSize (640, 300);
}

ZxNRhythmPopup::~ZxNRhythmPopup()
{
    tapButton.removeListener (this);

    // The rows are held by shared pointers and could outlive the popup, so they must not keep it
    // as a listener.
    for (auto* row : { firstRow.get(), bpmRow.get(), secondRow.get() })
        if (row != nullptr)
            row->removeChangeListener (this);

    if (auto* pedal = getDevice())
    {
        if (sendStateOnClose)
            sendRhythmState (false);

        // The destructor's body is still running, so the rows exist and getRhythmValues can still
        // answer during this call.
        pedal->showRhythmPopup (false, nullptr, true);
    }
}

void ZxNRhythmPopup::sendRhythmState (bool opening)
{
    auto* pedal = getDevice();

    if (pedal == nullptr || ! isKnownUnit (unitPosition))
        return;

    // Select has to go first, because the message after it switches the player. That second
    // message is the same for starting and stopping: its bytes depend on the unit alone.
    if (opening)
        pedal->sendMessageNow (makeSelectMessage (unitPosition));

    pedal->sendMessageNow (makeStartStopMessage (unitPosition));
}

void ZxNRhythmPopup::setTempo (int bpm)
{
    // The row works with raw values counted from 40: a reported 120 becomes 80, 300 is limited to
    // 250 and becomes 210, and 20 becomes 0.
    bpmRow->setValue (ZxNTapTempoPopup::rawValueOf (bpm));
}

int ZxNRhythmPopup::getShownTempo() const
{
    return bpmRow->getValue() + ZxNTapTempoPopup::minTempo;
}

int ZxNRhythmPopup::getFirstParamValue() const
{
    return firstRow != nullptr ? firstRow->getValue() : 0;
}

int ZxNRhythmPopup::getSecondParamValue() const
{
    return secondRow != nullptr ? secondRow->getValue() : 0;
}

void ZxNRhythmPopup::setFirstParamValue (int value)
{
    if (firstRow != nullptr)
        firstRow->setValue (value);
}

void ZxNRhythmPopup::setSecondParamValue (int value)
{
    if (secondRow != nullptr)
        secondRow->setValue (value);
}

void ZxNRhythmPopup::showRhythmValue (int parameter, int value)
{
    if (parameter == firstParameter)
        setFirstParamValue (value);
    else if (parameter == secondParameter)
        setSecondParamValue (value);
}

void ZxNRhythmPopup::getRhythmValues (int& first, int& second) const
{
    first = getFirstParamValue();
    second = getSecondParamValue();
}

void ZxNRhythmPopup::buttonClicked (juce::Button* button)
{
    if (button != &tapButton)
        return;

    bpmRow->setValue (ZxNTapTempoPopup::rawValueOf (counter.tap()));
    // Setting the row sends nothing by itself, so the tap calls the handler directly and takes the
    // same path to the pedal as a turn of the knob.
    changeListenerCallback (bpmRow.get());
}

void ZxNRhythmPopup::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* pedal = getDevice();

    // The results are not shown: a request that times out closes the popup through the device.
    if (pedal == nullptr)
        return;

    // The null tests on the parameter rows keep a null source from matching a row that does not
    // exist.
    if (source == bpmRow.get())
        pedal->sendTempoLater (bpmRow->getValue() + ZxNTapTempoPopup::minTempo);
    else if (source == firstRow.get() && firstRow != nullptr)
        pedal->setParameter (unitPosition, firstParameter, firstRow->getValue(), false);
    else if (source == secondRow.get() && secondRow != nullptr)
        pedal->setParameter (unitPosition, secondParameter, secondRow->getValue(), false);
}

juce::Rectangle<int> ZxNRhythmPopup::getBottomCell() const
{
    const auto bounds = getLocalBounds();
    const auto h = bounds.getHeight();
    const auto w = juce::jmax (0, bounds.getWidth() - 16);
    // The 24 pixels are three gaps of 8: above, between and below the two rows. At 640 x 300, top
    // is 138, so this cell starts at y = 154, is 138 high and ends 8 pixels above the lower edge.
    const auto top = juce::jmin ((h - 24) / 2, h - 16);
    return { bounds.getX() + 8, bounds.getY() + 8 + top + 8, w, juce::jmin ((h - 24) / 2, h - 16 - top - 8) };
}

void ZxNRhythmPopup::resized()
{
    const auto bounds = getLocalBounds();
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto h = bounds.getHeight();

    const auto place = [] (juce::Component* c, int cx, int cy, int cw, int ch)
    {
        if (c != nullptr)
            c->setBounds (cx, cy, juce::jmax (0, cw), juce::jmax (0, ch));
    };

    // The margins above and below use up 16 pixels, so nothing is left to lay out and every child
    // gets an empty size.
    if (h <= 16)
    {
        for (auto* c : { (juce::Component*)firstRow.get(), (juce::Component*)secondRow.get(),
                         (juce::Component*)bpmRow.get(), (juce::Component*)&tapButton })
            place (c, x, y, 0, 0);

        return;
    }

    const auto g = juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 1.8);
    const auto w = juce::jmax (0, bounds.getWidth() - 16);
    const auto top = juce::jmin ((h - 24) / 2, h - 16);
    // At a width of 640, w is 624, left 304 and right 320. The second row gives 8 pixels of its
    // share to the gap, so it runs from x = 320 to 632.
    const auto left = w / 2 - 8;
    const auto right = w - left;

    place (firstRow.get(), x + 8, y + 8, left, top);

    if (right > 7)
        place (secondRow.get(), x + 8 + left + 8, y + 8, right - 8, top);
    else
        place (secondRow.get(), x, y, 0, 0);

    const auto bottom = getBottomCell();
    place (bpmRow.get(), bottom.getX(), bottom.getY(), left, bottom.getHeight());

    // The button is centred in the bottom row's right cell: half its width, one button height.
    const auto hb = bottom.getHeight();
    // Taking off twice a halved remainder keeps the margins on both sides equal. With right = 320
    // the button is 160 wide; in the height, an odd difference between hb and g makes the button
    // one pixel taller than g.
    const auto bw = right - 2 * ((right - right / 2) / 2);
    const auto bh = hb > g ? hb - 2 * ((hb - g) / 2) : hb;
    place (&tapButton, x + 8 + left + (right - bw) / 2, bottom.getY() + (hb - bh) / 2, bw, bh);
}

void ZxNRhythmPopup::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children so that they cannot cover the frame; the limit of 16 matches the
    // one in resized.
    if (getHeight() > 16)
        KivBaseEditor::drawFrame (g, getBottomCell());
}

} // namespace dori
