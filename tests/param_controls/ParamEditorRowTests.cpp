/*
 * Checks the rows with which a user edits one parameter: number, enumeration, switch and list. A
 * test makes a parameter record, hands it to a row, which may normalise the raw integer on the
 * spot, and then compares the stored value with the control and the text. In the other direction
 * it moves the control or types into its box and expects the raw value to be stored, with a change
 * message following through the message loop. Later tests cover number rows whose top values are
 * note lengths, then layout and painting. The theme and the row factory are set up before each
 * test, ahead of the first row.
 */
#include "common/app/AppBase.h"
#include "common/ui/StandardLookAndFeel.h"
#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivBaseEditor.h"
#include "editor/param_controls/KivParamEditorBool.h"
#include "editor/param_controls/KivParamEditorEnum.h"
#include "editor/param_controls/KivParamEditorFactory.h"
#include "editor/param_controls/KivParamEditorNum.h"
#include "editor/param_controls/KivParamEditorNumList.h"
#include "editor/param_controls/KivTempoSliderLabel.h"
#include "tests/param_controls/ParamRecords.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

using dori::KivParamInfo;

namespace
{

using test::ChangeCounter;
using test::makeEnumParam;
using test::makeParam;

/** The light theme as the program's windows have it: without it the painters take a fallback theme whose fonts
    outlive the framework and show as leaks at exit.
*/
class ThemedTest : public ::testing::Test
{
protected:
    // Runs before each test, so the factory is installed many times in one process.
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&theme);
        dori::KivParamEditorFactory::install();
    }

    // The theme is a member and dies with the fixture right after this, so the global default must
    // let go of it first. The rows are locals of the test bodies and already gone.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    cmn::StandardLookAndFeel theme;
};

class ParamEditorRows : public ThemedTest
{
};

//==============================================================================
struct NumCase
{
    // Raw values run from 0 up to this one. With 0 or less, 0 is the sole raw value left.
    int max;
    // The shown number is raw value x step + offset: raw 3 with step 2 and offset 1 shows 7.
    double step;
    double offset;
    // Makes the shown scale skip 0: with an offset of -5, raw 4 shows -1 and raw 5 shows 1.
    bool noZero;
    // What the parameter holds before a row gets it; the next field is what it holds afterwards.
    int value;
    int stored;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to share the namespace of NumCase.
// Without it a failing case would be printed as raw bytes.
std::ostream& operator<< (std::ostream& os, const NumCase& c)
{
    return os << "max " << c.max << " step " << c.step << " offset " << c.offset << " noZero " << c.noZero << " value "
              << c.value;
}

// ThemedTest supplies the set-up and WithParamInterface supplies GetParam(); a suite run over a
// table needs both.
class NumberRowValues
    : public ThemedTest
    , public ::testing::WithParamInterface<NumCase>
{
};

const NumCase numCases[] = {
    { 10, 1.0, 0.0, false, 5, 5, "5" },        // in range
    { 10, 1.0, 0.0, false, 15, 10, "10" },     // above max: clamped
    { 10, 1.0, 0.0, false, -3, 0, "0" },       // below 0: clamped
    { 24, 1.0, -12.0, false, 0, 0, "-12" },    // offset
    { 24, 1.0, -12.0, false, 24, 24, "12" },   // offset at the top
    { 5, 2.0, 1.0, false, 3, 3, "7" },         // whole step above 1
    { 9, 1.0, 0.0, true, 0, 0, "1" },          // no zero: 0 shows as 1
    { 9, 1.0, 0.0, true, 9, 9, "10" },         // no zero: every number from 0 up is one higher
    { 10, 1.0, -5.0, true, 2, 2, "-3" },       // no zero leaves negative numbers alone
    { 10, 1.0, -5.0, true, 5, 5, "1" },        // ...and raises the 0 of an offset scale
    { 20, 0.5, 0.0, false, 3, 3, "1.5" },      // a fractional step shows decimals
    { 20, 0.5, 0.0, false, 4, 4, "2.0" },      // ...also on whole numbers
    { 20, 0.1, -1.0, false, 10, 10, "0.0" },   // no "-0.0" from the offset
    { 180, 0.7, -63.0, false, 90, 90, "0.0" }, // ...nor from 0.7 x 90, a hair below 63
    { 20, 0.1, -1.0, false, 5, 5, "-0.5" },    // below the offset's 0
    { 20, 0.1, -1.0, false, 99, 20, "1.0" },   // clamped before it is shown
    { 0, 1.0, 0.0, false, 4, 0, "0" },         // a single raw value
    { -1, 1.0, 3.0, false, 2, 0, "3" },        // no range at all
    { 24, 1.0, -12.0, false, 30, 24, "12" },   // above the top of an offset scale
    { 10, 0.0, 0.0, false, 4, 4, "4" },        // a step of 0 counts as 1
    { 10, -2.0, 1.0, false, 4, 4, "5" },       // ...and so does a negative one
};

INSTANTIATE_TEST_SUITE_P (Cases, NumberRowValues, ::testing::ValuesIn (numCases));

TEST_P (NumberRowValues, StoresTheClampedValueAndShowsTheSlidersNumber)
{
    const auto& c = GetParam();
    auto param = makeParam (1, c.max, c.value);
    param->setDisplayStep (c.step);
    param->setDisplayOffset (c.offset);
    param->noZero = c.noZero;

    auto row = std::make_shared<dori::KivParamEditorNum> (param);

    // Building the row is enough to write the clamped value back into the parameter: 15 with a
    // maximum of 10 is 10 from here on.
    EXPECT_EQ (param->getValue(), c.stored);
    EXPECT_EQ (row->getValueText(), juce::String (c.text));
    // The knob turns over shown numbers instead of raw ones, yet its text has to agree with the
    // row's, also where 0 is skipped.
    EXPECT_EQ (row->getKnob().getTextFromValue (row->getKnob().getValue()), juce::String (c.text));
    // The knob's own box shows what the text renderings print.
    EXPECT_EQ (row->getValueLabel()->getText(), juce::String (c.text));
}

// The knob works in the shown scale: raw 0..40 in half steps from -10 spans -10..10, and raw 12
// sits at 12 x 0.5 - 10 = -4.
TEST_F (ParamEditorRows, NumberRowSpansTheShownScaleInDisplaySteps)
{
    auto param = makeParam (1, 40, 12);
    param->setDisplayStep (0.5);
    param->setDisplayOffset (-10.0);

    dori::KivParamEditorNum row (param);
    auto& knob = row.getKnob();

    EXPECT_DOUBLE_EQ (knob.getMinimum(), -10.0);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 10.0);
    EXPECT_DOUBLE_EQ (knob.getInterval(), 0.5);
    EXPECT_DOUBLE_EQ (knob.getValue(), -4.0);
    EXPECT_TRUE (knob.isEnabled());
    EXPECT_EQ (knob.getTooltip(), juce::String ("How loud it gets"));
    EXPECT_EQ (knob.getSliderStyle(), dori::KivParamNumControl::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), dori::KivParamNumControl::TextBoxRight);
    EXPECT_TRUE (knob.isTextBoxEditable());
}

// The way back undoes the offset: the shown 3 on a scale that starts at -12 is raw 3 + 12 = 15.
TEST_F (ParamEditorRows, NumberRowStoresTheUsersChoiceAndSendsAChange)
{
    auto param = makeParam (1, 24, 0);
    param->setDisplayOffset (-12.0);

    dori::KivParamEditorNum row (param);
    ChangeCounter listener;
    row.addChangeListener (&listener);

    row.getKnob().setValue (3.0, juce::sendNotificationSync);

    EXPECT_EQ (param->getValue(), 15);
    // The value is stored within the synchronous call, but a change broadcaster posts its message,
    // so the listener hears of it only while messages are pumped.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return listener.changes == 1; }, 2000));
    // The counter is declared after the row and so destroyed before it; it has to be taken off the
    // row's list first.
    row.removeChangeListener (&listener);
}

//==============================================================================
TEST_F (ParamEditorRows, EnumerationRowListsTheEntriesWithTheirValuesAsItemIds)
{
    // Item ids are the entry value plus one, because a juce::ComboBox keeps id 0 for "nothing
    // selected". The value 5 therefore selects id 6.
    auto param = makeEnumParam (2, 9, 5, { 0, 5, 9 }, { "Room", "Hall", "Plate" });

    dori::KivParamEditorEnum row (param);
    auto& box = row.getComboBox();

    // Stops the test on a wrong count, since the lines below index the items.
    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemId (1), 6);
    EXPECT_EQ (box.getItemId (2), 10);
    EXPECT_EQ (box.getItemText (2), juce::String ("Plate"));
    EXPECT_EQ (box.getSelectedId(), 6);
    EXPECT_EQ (box.getTooltip(), juce::String ("How loud it gets"));

    // An entry at the largest int has no item id (the value plus one would overflow): it is left out.
    auto edge = makeEnumParam (0, std::numeric_limits<int>::max(), 0, { 0, std::numeric_limits<int>::max() },
                               { "Room", "Edge" });
    dori::KivParamEditorEnum edgeRow (edge);
    // The edge entry would need the id 2147483648, which no int holds, so only "Room" remains.
    ASSERT_EQ (edgeRow.getComboBox().getNumItems(), 1);
    EXPECT_EQ (edgeRow.getComboBox().getItemText (0), juce::String ("Room"));
}

// Unlike a number row, this one does not clamp: 42 is above the maximum of 9 and stays 42.
// Correcting it would alter the parameter merely by showing it, so an unnamed value gives an empty
// text instead.
TEST_F (ParamEditorRows, EnumerationRowShowsTheMatchingTextAndNeverChangesTheValue)
{
    struct Case
    {
        int value;
        const char* text;
    };

    // The largest int has no entry id (the value plus one): it selects nothing, as any unnamed value does.
    for (const auto& c : { Case{ 0, "Room" }, Case{ 9, "Plate" }, Case{ 3, "" }, Case{ 42, "" }, Case{ -1, "" },
                           Case{ std::numeric_limits<int>::max(), "" } })
    {
        auto param = makeEnumParam (2, 9, c.value, { 0, 5, 9 }, { "Room", "Hall", "Plate" });

        auto row = std::make_shared<dori::KivParamEditorEnum> (param);

        EXPECT_EQ (row->getValueText(), juce::String (c.text)) << "value " << c.value;
        EXPECT_EQ (param->getValue(), c.value) << "value " << c.value;
    }
}

TEST_F (ParamEditorRows, EnumerationRowStoresTheChosenEntrysValue)
{
    auto param = makeEnumParam (2, 9, 0, { 0, 5, 9 }, { "Room", "Hall", "Plate" });

    dori::KivParamEditorEnum row (param);
    ChangeCounter listener;
    row.addChangeListener (&listener);

    // Id 10 is the entry with value 9, so 10 - 1 is what must be stored.
    row.getComboBox().setSelectedId (10, juce::sendNotificationSync);

    EXPECT_EQ (param->getValue(), 9);
    EXPECT_EQ (row.getValueText(), juce::String ("Plate"));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return listener.changes == 1; }, 2000));
    row.removeChangeListener (&listener);
}

//==============================================================================
TEST_F (ParamEditorRows, SwitchRowStoresTheClampedValueAndShowsTheEntryOfItsState)
{
    struct Case
    {
        // The stored number is clamped to 0..max, not reduced to 0 or 1: with a maximum of 3, a 2
        // stays 2 and still counts as on.
        int max;
        int value;
        // Values of the entries "Off" and "On", in that order. The text is looked up by the switch
        // state, as 0 or 1, and not by the stored number.
        std::vector<int> values;
        int stored;
        bool on;
        const char* text;
    };

    const Case cases[] = {
        { 1, 0, { 0, 1 }, 0, false, "Off" },  { 1, 1, { 0, 1 }, 1, true, "On" },
        { 1, 5, { 0, 1 }, 1, true, "On" },    // clamped to max
        { 1, -2, { 0, 1 }, 0, false, "Off" }, // clamped to 0
        { 3, 2, { 0, 1 }, 2, true, "On" },    // any nonzero value is on, shown by the entry of 1
        { 2, 2, { 0, 2 }, 2, true, "" },      // no entry has the value 1
    };

    for (const auto& c : cases)
    {
        auto param = makeEnumParam (3, c.max, c.value, c.values, { "Off", "On" });

        auto row = std::make_shared<dori::KivParamEditorBool> (param);

        EXPECT_EQ (param->getValue(), c.stored) << "max " << c.max << " value " << c.value;
        EXPECT_EQ (row->getSwitch().getToggleState(), c.on) << "max " << c.max << " value " << c.value;
        EXPECT_EQ (row->getValueText(), juce::String (c.text)) << "max " << c.max << " value " << c.value;
    }
}

// Two separate rules meet here. The labels go by position, first text for off and second for on,
// while the value text goes by entry value. With the values reversed, a parameter at 0 is off,
// labelled "Bypass", and its value text is "Engaged".
TEST_F (ParamEditorRows, SwitchRowIsLabelledWithTheFirstAndSecondTexts)
{
    auto param = makeEnumParam (3, 1, 0, { 1, 0 }, { "Bypass", "Engaged" });

    dori::KivParamEditorBool row (param);

    EXPECT_EQ (row.getOffText(), juce::String ("Bypass"));
    EXPECT_EQ (row.getOnText(), juce::String ("Engaged"));
    // The value text follows the entry values, not the order of the labels.
    EXPECT_EQ (row.getValueText(), juce::String ("Engaged"));
    EXPECT_EQ (row.getSwitch().getTooltip(), juce::String ("How loud it gets"));
}

TEST_F (ParamEditorRows, SwitchRowStoresTheUsersChoice)
{
    auto param = makeEnumParam (3, 1, 0, { 0, 1 }, { "Off", "On" });

    dori::KivParamEditorBool row (param);
    ChangeCounter listener;
    row.addChangeListener (&listener);

    row.getSwitch().setToggleState (true, juce::sendNotificationSync);

    // The listener is told later, but the parameter already has the new value when the synchronous
    // call returns.
    EXPECT_EQ (param->getValue(), 1);
    EXPECT_EQ (row.getValueText(), juce::String ("On"));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return listener.changes == 1; }, 2000));
    row.removeChangeListener (&listener);
}

//==============================================================================
TEST_F (ParamEditorRows, ListRowStoresTheClampedValueAndShowsTheListEntry)
{
    struct Case
    {
        // The range is set by this maximum, not by the length of the list; a raw value past the
        // last entry is kept and has no text.
        int max;
        int value;
        // Entries are separated by commas and numbered from 0, so raw 2 in "1/4,1/2,3/4,1" is
        // "3/4".
        const char* list;
        int stored;
        const char* text;
    };

    const Case cases[] = {
        { 3, 0, "1/4,1/2,3/4,1", 0, "1/4" },
        { 3, 2, "1/4,1/2,3/4,1", 2, "3/4" },
        { 3, 9, "1/4,1/2,3/4,1", 3, "1" },    // clamped to max
        { 3, -4, "1/4,1/2,3/4,1", 0, "1/4" }, // clamped to 0
        { 3, 3, "a,b", 3, "" },               // a list shorter than the range
    };

    for (const auto& c : cases)
    {
        auto param = makeParam (4, c.max, c.value);
        param->list = c.list;

        auto row = std::make_shared<dori::KivParamEditorNumList> (param);

        EXPECT_EQ (param->getValue(), c.stored) << c.list << " value " << c.value;
        EXPECT_EQ (row->getValueText(), juce::String (c.text)) << c.list << " value " << c.value;
    }
}

// The knob turns over the positions 0..3 in whole steps, whatever numbers the entries spell.
// Position 3 shows the text "1", which is the entry and not the position.
TEST_F (ParamEditorRows, ListRowTurnsOverTheRawValues)
{
    auto param = makeParam (4, 3, 1);
    param->list = "1/4,1/2,3/4,1";

    dori::KivParamEditorNumList row (param);
    auto& knob = row.getKnob();

    EXPECT_TRUE (knob.isRotary());
    EXPECT_DOUBLE_EQ (knob.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 3.0);
    EXPECT_DOUBLE_EQ (knob.getInterval(), 1.0);
    EXPECT_EQ (knob.getTooltip(), juce::String ("How loud it gets"));

    knob.setValue (3.0, juce::sendNotificationSync);

    EXPECT_EQ (param->getValue(), 3);
    EXPECT_EQ (row.getValueText(), juce::String ("1"));
}

//==============================================================================
TEST_F (ParamEditorRows, LabelIsTheNameWithAColonOrNothing)
{
    for (int type = 1; type <= 4; ++type)
    {
        auto named = makeEnumParam (type, 1, 0, { 0, 1 }, { "Off", "On" });
        // With entries and a list at once, the same record can serve each of the four row types.
        named->list = "a,b";
        auto unnamed = makeEnumParam (type, 1, 0, { 0, 1 }, { "Off", "On" });
        unnamed->list = "a,b";
        unnamed->setName ({});

        EXPECT_EQ (KivParamInfo::createEditor (named)->getLabelText(), juce::String ("Level:")) << "type " << type;
        EXPECT_EQ (KivParamInfo::createEditor (unnamed)->getLabelText(), juce::String()) << "type " << type;
    }
}

// The base row holds a parameter without knowing how to show it; a text comes only from the
// derived rows.
TEST_F (ParamEditorRows, BaseRowHasNoValueText)
{
    auto param = makeParam (1, 10, 4);

    dori::KivParamEditorBase row (param);

    EXPECT_EQ (row.getValueText(), juce::String());
    EXPECT_EQ (row.getParam(), param);
}

TEST_F (ParamEditorRows, ModelMakesTheRowOfTheParametersType)
{
    // Checks the parameter inside the lambda, so that each kind of row made here is also shown to
    // edit the very record it was given.
    const auto makeRow = [] (int type)
    {
        auto param = makeEnumParam (type, 1, 0, { 0, 1 }, { "Off", "On" });
        param->list = "a,b";
        auto row = KivParamInfo::createEditor (param);

        // No row is a valid answer for an unknown type, so the parameter is compared only when
        // there is one.
        if (row != nullptr)
        {
            EXPECT_EQ (row->getParam(), param) << "type " << type;
        }

        return row;
    };

    // The type number picks the class: 1 number, 2 enumeration, 3 switch, 4 list. The casts fail
    // for any other class, so a swapped pair would show.
    EXPECT_NE (std::dynamic_pointer_cast<dori::KivParamEditorNum> (makeRow (1)), nullptr);
    EXPECT_NE (std::dynamic_pointer_cast<dori::KivParamEditorEnum> (makeRow (2)), nullptr);
    EXPECT_NE (std::dynamic_pointer_cast<dori::KivParamEditorBool> (makeRow (3)), nullptr);
    EXPECT_NE (std::dynamic_pointer_cast<dori::KivParamEditorNumList> (makeRow (4)), nullptr);

    for (int type : { 0, 5, -1 })
        EXPECT_EQ (makeRow (type), nullptr) << "type " << type;

    EXPECT_EQ (KivParamInfo::createEditor (nullptr), nullptr);
}

// The text a row would show can be had from the model alone: raw 14 is clamped to 10 and, with 0
// skipped, reads "11". Type 0 has no row and gives an empty text.
TEST_F (ParamEditorRows, ModelValueTextIsTheRowsText)
{
    auto number = makeParam (1, 10, 14);
    number->noZero = true;
    auto choice = makeEnumParam (2, 2, 2, { 0, 1, 2 }, { "A", "B", "C" });
    auto list = makeParam (4, 2, 1);
    list->list = "x,y,z";
    auto none = makeParam (0, 10, 3);

    EXPECT_EQ (KivParamInfo::getValueText (number), juce::String ("11"));
    // Asking for the text has a side effect: the parameter itself now holds the clamped value.
    EXPECT_EQ (number->getValue(), 10);
    EXPECT_EQ (KivParamInfo::getValueText (choice), juce::String ("C"));
    EXPECT_EQ (KivParamInfo::getValueText (list), juce::String ("y"));
    EXPECT_EQ (KivParamInfo::getValueText (none), juce::String());
}

//==============================================================================
// Tempo zones: the top values of a number parameter with a tempo table are note lengths.

std::shared_ptr<KivParamInfo> makeTempoParam (int max, int tempo, int value)
{
    auto param = makeParam (1, max, value);
    // Picks the table of note codes. 0 means none, and a number without a table, such as 3, leaves
    // all values plain numbers.
    param->tempo = tempo;
    return param;
}

// A table is laid against the top of the range, its last code on the maximum. Table 2 under a
// maximum of 40 covers 31..40, so 30 is still a number and 31 is the first note. A longer table
// reaches further down: with 20, the value 13 is already a note.
TEST_F (ParamEditorRows, TempoZoneNamesTheTopValuesAndLeavesTheOthersNumbers)
{
    struct Case
    {
        int max;
        int tempo;
        int value;
        const char* text;
    };

    const Case cases[] = {
        { 40, 2, 0, "0" },
        { 40, 2, 30, "30" },
        { 40, 2, 31, "ThirtySecond" },
        { 40, 2, 32, "Sixteenth" },
        { 40, 2, 33, "Quarter-tri" },
        { 40, 2, 34, "Sixteenth-point" },
        { 40, 2, 36, "Half-tri" },
        { 40, 2, 39, "Quarter-point" },
        { 40, 2, 40, "Quarter x2" },
        { 100, 7, 99, "99" },
        { 100, 7, 100, "Sync" },
        { 40, 4, 40, "Quarter x4" },
        { 40, 8, 40, "Quarter x8" },
        { 40, 12, 40, "Quarter x12" },
        { 40, 16, 40, "Quarter x16" },
        { 40, 20, 40, "Quarter x20" },
        { 40, 20, 13, "ThirtySecond" },
        { 40, 81, 25, "ThirtySecond" },
        { 40, 81, 40, "Quarter x8" },
        { 40, 4, 30, "Sixteenth" },
        { 40, 3, 40, "40" }, // 3 names no table
        { 40, 0, 40, "40" },
    };

    for (const auto& c : cases)
    {
        auto param = makeTempoParam (c.max, c.tempo, c.value);

        EXPECT_EQ (KivParamInfo::getValueText (param), juce::String (c.text))
            << "tempo " << c.tempo << " value " << c.value;
    }
}

// The label and the knob each keep the start of the zone, the one to switch from numbers to notes,
// the other to change how it steps. Both must say 31, or the knob would slow down where the box
// still shows numbers.
TEST_F (ParamEditorRows, TempoZoneStartsWhereItsCodesFillTheTopOfTheRange)
{
    dori::KivParamEditorNum row (makeTempoParam (40, 2, 5));

    auto* label = dynamic_cast<dori::KivTempoSliderLabel*> (row.getValueLabel());
    // Stops here if the row made an ordinary label, because the next line uses the pointer.
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getFirstSyncedValue(), 31);
    EXPECT_EQ (row.getKnob().syncThreshold, 31);

    dori::KivParamEditorNum plain (makeParam (1, 40, 5));
    EXPECT_EQ (dynamic_cast<dori::KivTempoSliderLabel*> (plain.getValueLabel()), nullptr);
    // A threshold of -1 stands for no zone; 0 would not do, being a valid raw value.
    EXPECT_EQ (plain.getKnob().syncThreshold, -1);
}

// Codes run in groups of plain, "-tri" and "-point", as 2, 3, 4 for the thirty-second note.
// Multiples follow after a gap: code 15 is "Quarter x1", so the factor is the code minus 14, and
// for the half note it is the code minus 118. Gaps and codes outside the scheme give an empty
// name.
TEST_F (ParamEditorRows, TempoCodesNameTheirNotesAndGapsNameNothing)
{
    using L = dori::KivTempoSliderLabel;
    const std::pair<int, const char*> cases[] = {
        { 0, "" },
        { 1, "Sync" },
        { 2, "ThirtySecond" },
        { 3, "ThirtySecond-tri" },
        { 4, "ThirtySecond-point" },
        { 8, "Eighth" },
        { 13, "Quarter-point" },
        { 14, "" },
        { 15, "Quarter x1" },
        { 113, "Quarter x99" },
        { 114, "" },
        { 115, "Half" },
        { 116, "Half-tri" },
        { 117, "Half-point" },
        { 118, "" },
        { 119, "Half x1" },
        { 217, "Half x99" },
        { 218, "" },
        { -5, "" },
    };

    for (const auto& [code, name] : cases)
        EXPECT_EQ (L::getCodeName (code), juce::String (name)) << "code " << code;
}

TEST_F (ParamEditorRows, TempoKnobStopsAtTheZoneAndStepsOneNoteAtATime)
{
    using K = dori::KivParamNumControl;

    struct Case
    {
        // Where the knob stands before the movement; the result depends on whether this is inside
        // the zone.
        double current;
        double attempted;
        // Separates movements from typed values. Only movements are held at the zone's start or
        // slowed down in it.
        K::DragMode mode;
        double result;
    };

    // With the zone at 31..40, a movement from 10 towards 38 stops at 31, and the next one towards
    // 39 reaches 32. Notes have no even spacing a hand could aim at, so each movement passes just
    // one of them.
    const Case cases[] = {
        { 10, 20, K::velocityDrag, 20 }, // below the zone a drag goes where it goes
        { 10, 38, K::absoluteDrag, 31 }, // ...but stops at the first note
        { 10, 38, K::wheelStep, 31 },    // so does a wheel step
        { 31, 39, K::absoluteDrag, 32 }, // in the zone one note per movement
        { 33, 20, K::velocityDrag, 32 }, // ...both ways
        { 31, 10, K::absoluteDrag, 30 }, // and out of it again, one value
        { 40, 45, K::wheelStep, 40 },    // never past the top
        { 10, 36, K::notDragging, 36 },  // a typed value goes straight in
        { 35, 12, K::notDragging, 12 },
    };

    // Table 2 and a maximum of 40 put the first note at 31, which the expected results below rely
    // on.
    dori::KivParamEditorNum row (makeTempoParam (40, 2, 0));
    auto& knob = row.getKnob();

    for (const auto& c : cases)
    {
        // snapValue measures from the knob's present value, so that is set first, silently.
        knob.setValue (c.current, juce::dontSendNotification);
        EXPECT_DOUBLE_EQ (knob.snapValue (c.attempted, c.mode), c.result)
            << c.current << " -> " << c.attempted << " mode " << (int)c.mode;
    }
}

/** The pixels inside the label's outline that differ from the ones of an empty box. */
int countInkInside (juce::Label& label)
{
    // One fixed size for each call makes the counts comparable between texts.
    label.setBounds (0, 0, 90, 27);
    const auto image = test::snapshotOf (label);
    int ink = 0;

    // Two pixels are skipped on each side to leave out the outline. An empty box is transparent
    // inside, so any pixel with some alpha counts as drawn.
    for (int y = 2; y < image.getHeight() - 2; ++y)
        for (int x = 2; x < image.getWidth() - 2; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ++ink;

    return ink;
}

TEST_F (ParamEditorRows, TempoLabelDrawsNotesInTheZoneAndNothingForACodeWithoutName)
{
    // The codes belong to consecutive values from 31 on: 31 is code 2, 32 is 14, 33 is 11, 34 is 1
    // and 35 is 16. The text "30" lies just below and is a plain number.
    dori::KivTempoSliderLabel label (31, { 2, 14, 11, 1, 16 });
    label.setJustificationType (juce::Justification::centred);

    std::map<juce::String, int> ink;

    for (const auto* text : { "30", "31", "32", "33", "34", "35" })
    {
        label.setText (text, juce::dontSendNotification);
        ink[text] = countInkInside (label);
        // Only writes the picture out to be looked at; the checks use the counts.
        test::writeSnapshot (test::snapshotOf (label), juce::String ("tempo-label-") + text);
    }

    EXPECT_GT (ink["30"], 0);         // a number below the zone
    EXPECT_GT (ink["31"], 0);         // a note
    EXPECT_EQ (ink["32"], 0);         // code 14 names nothing: an empty box
    EXPECT_GT (ink["34"], 0);         // "Sync"
    EXPECT_GT (ink["35"], ink["33"]); // the quarter note with " x2" has more to draw than the plain one
    // The label still holds "35" from the last turn of the loop, so this is code 16.
    EXPECT_EQ (label.getTempoText(), juce::String ("Quarter x2"));

    label.setText ("32", juce::dontSendNotification);
    // Text and picture differ for a code without a name: the text falls back to the number, while
    // the box stays empty.
    EXPECT_EQ (label.getTempoText(), juce::String ("32"));
    label.setText ("not a number", juce::dontSendNotification);
    // Text that is no number reads as 0, which lies below the zone and is therefore shown as a
    // number.
    EXPECT_EQ (label.getTempoText(), juce::String ("0"));
}

// Compares the sizes first, since the loops run over the first image only and would miss what a
// larger second one adds.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// The place in the code table is the typed number minus the first synced value, which can leave
// the int range: 1848304526 + 733920778 is 2582225304, above 2147483647. Such a number is outside
// the zone and must be shown as typed. In the last case the distance is 4, so the fifth code, 16,
// applies.
TEST_F (ParamEditorRows, TempoLabelShowsANumberWhoseDistanceFromTheZoneNoIntHoldsAsThatNumber)
{
    constexpr auto most = std::numeric_limits<int>::max();
    constexpr auto least = std::numeric_limits<int>::min();

    struct Case
    {
        int firstSynced;
        const char* text;
        const char* shown;
    };

    const Case cases[] = {
        { -733920778, "1848304526", "1848304526" }, // a typed value the knob's fuzzer found
        { least + 1, "2147483647", "2147483647" },
        { least, "1", "1" },
        { most, "-2147483647", "-2147483647" }, // wrapped around, the distance was 2: the zone's third note
        { most, "-1", "-1" },
        { most - 4, "2147483647", "Quarter x2" }, // the zone's last value, far from zero, is still its note
    };

    for (const auto& c : cases)
    {
        dori::KivTempoSliderLabel label (c.firstSynced, { 2, 14, 11, 1, 16 });
        // With no codes there is no zone, so this label draws any text as a number and serves as
        // the reference picture.
        dori::KivTempoSliderLabel numberOnly (0, {});

        // Both labels get the same text, size and justification, so that a difference in pixels
        // can only come from drawing a note.
        for (auto* box : { &label, &numberOnly })
        {
            box->setJustificationType (juce::Justification::centred);
            box->setText (c.text, juce::dontSendNotification);
            box->setBounds (0, 0, 90, 27);
        }

        EXPECT_EQ (label.getTempoText(), juce::String (c.shown)) << c.firstSynced << " " << c.text;

        const auto drawnAsNumber = samePixels (test::snapshotOf (label), test::snapshotOf (numberOnly));
        // Checks both directions: a number has to match the reference, and a note has to differ
        // from it.
        EXPECT_EQ (drawnAsNumber, juce::String (c.shown) == c.text) << c.firstSynced << " " << c.text;
    }
}

//==============================================================================
TEST_F (ParamEditorRows, ListRowPicksTheEntryATypedTextNames)
{
    auto param = makeParam (4, 3, 0);
    param->list = "1,2,4,8";
    dori::KivParamEditorNumList row (param);

    // The rule is not the nearest entry but the first one that is not below the typed number: 2.5
    // gives 4 at position 2, although 2 is closer. A number above them all, such as 100, takes the
    // last entry, and text without a number takes the first.
    const std::pair<const char*, int> cases[] = {
        { "4", 2 }, { "3", 2 },   { "100", 3 }, { "word", 0 }, { "8", 3 },    { "0.5", 0 },
        { "1", 0 }, { "2.5", 2 }, { "-7", 0 },  { "", 0 },     { "7.99", 3 },
    };

    for (const auto& [text, index] : cases)
        EXPECT_EQ (row.indexFromText (text), index) << "\"" << text << "\"";

    auto named = makeParam (4, 2, 0);
    // An entry equal to the text, ignoring case, is picked by name; of the two equal ones the
    // lower position wins.
    named->list = "Slow,Fast,Slow";
    dori::KivParamEditorNumList namedRow (named);
    EXPECT_EQ (namedRow.indexFromText ("FAST"), 1);
    EXPECT_EQ (namedRow.indexFromText ("slow"), 0); // the first equal text
}

// Follows typed text all the way from the box's editor through the knob to the parameter, and back
// to the text the row shows.
TEST_F (ParamEditorRows, TypingIntoTheBoxStoresTheValueAndShowsTheRowsText)
{
    auto list = makeParam (4, 3, 0);
    list->list = "1,2,4,8";
    dori::KivParamEditorNumList listRow (list);

    auto number = makeParam (1, 127, 0);
    number->noZero = true;
    dori::KivParamEditorNum numberRow (number);

    const auto typeInto = [] (dori::KivParamNumControl& knob, const juce::String& text)
    {
        // The knob's text box is its first child component; the cast and the check below catch a
        // change of that order.
        auto* box = dynamic_cast<juce::Label*> (knob.getChildComponent (0));
        ASSERT_NE (box, nullptr);
        box->showEditor();
        ASSERT_NE (box->getCurrentTextEditor(), nullptr);
        box->getCurrentTextEditor()->setText (text);
        // The argument asks whether to discard the edit, so false commits the text as the return
        // key would.
        box->hideEditor (false);
    };

    // A box's editor takes the keyboard focus as it opens, which only a row on screen can hand it.
    for (auto* row : { static_cast<juce::Component*> (&listRow), static_cast<juce::Component*> (&numberRow) })
    {
        row->setBounds (50, 50, 400, 40);
        row->addToDesktop (0);
        row->setVisible (true);
    }

    ChangeCounter listener;
    listRow.addChangeListener (&listener);

    // No entry is 3, so the next higher one, "4" at position 2, is stored.
    typeInto (listRow.getKnob(), "3");
    EXPECT_EQ (list->getValue(), 2);
    EXPECT_EQ (listRow.getValueText(), juce::String ("4"));
    // One typed text must lead to one change message.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return listener.changes == 1; }, 2000));

    typeInto (numberRow.getKnob(), "64"); // shown one-based: raw 63
    EXPECT_EQ (number->getValue(), 63);
    EXPECT_EQ (numberRow.getValueLabel()->getText(), juce::String ("64"));
    typeInto (numberRow.getKnob(), "0"); // below the scale: the first value, shown as 1 again
    EXPECT_EQ (number->getValue(), 0);
    EXPECT_EQ (numberRow.getValueLabel()->getText(), juce::String ("1"));
    listRow.removeChangeListener (&listener);
}

// Storing divides by the step: the shown 2.0 in half steps is raw 4.
TEST_F (ParamEditorRows, HalfStepRowStoresTwiceTheShownValueWithOneChange)
{
    auto param = makeParam (1, 40, 3);
    param->setDisplayStep (0.5);
    dori::KivParamEditorNum row (param);

    EXPECT_EQ (row.getValueText(), juce::String ("1.5"));

    ChangeCounter listener;
    row.addChangeListener (&listener);
    row.getKnob().setValue (2.0, juce::sendNotificationSync);
    // Pumps for a fixed time instead of stopping at the first change, so that a second one would
    // still be counted.
    test::pumpMessages (100);

    EXPECT_EQ (param->getValue(), 4);
    EXPECT_EQ (row.getValueText(), juce::String ("2.0"));
    EXPECT_EQ (listener.changes, 1);

    // Moving the row from outside tells nobody.
    row.setValue (10);
    test::pumpMessages (100);
    EXPECT_EQ (param->getValue(), 10);
    EXPECT_EQ (row.getValueText(), juce::String ("5.0"));
    EXPECT_EQ (listener.changes, 1);
    row.removeChangeListener (&listener);
}

// Handing over a parameter normalises it just as building the row does: 99 becomes 24. The
// parameter let go keeps its value.
TEST_F (ParamEditorRows, RowTakesAnotherParameterAndNormalisesItsValue)
{
    auto first = makeParam (1, 24, 3);
    dori::KivParamEditorNum row (first);
    auto second = makeParam (1, 24, 99);

    row.setParamInfo (second);

    EXPECT_EQ (row.getParam(), second);
    EXPECT_EQ (second->getValue(), 24);
    EXPECT_EQ (first->getValue(), 3);
    EXPECT_EQ (row.getValueText(), juce::String ("24"));
}

// A maximum of -1 leaves no range to divide by, and a step of 0 or less no scale. In each
// combination the value has to settle on 0.
TEST_F (ParamEditorRows, RowsWithoutARangeOrStepGiveNoNaN)
{
    for (int type : { 1, 4 })
    {
        for (const auto step : { 0.0, -1.0, 1.0 })
        {
            auto param = makeParam (type, -1, 7);
            param->setDisplayStep (step);
            param->list = "only";
            auto row = KivParamInfo::createEditor (param);
            ASSERT_NE (row, nullptr);

            EXPECT_EQ (param->getValue(), 0) << "type " << type << " step " << step;
            EXPECT_EQ (row->getValue(), 0) << "type " << type << " step " << step;

            row->setBounds (0, 0, 240, 80);
            // Taking the picture runs layout and painting on the empty range, where a proportion
            // could turn into NaN.
            EXPECT_TRUE (test::snapshotOf (*row).isValid());
        }
    }
}

//==============================================================================
TEST_F (ParamEditorRows, KnobBoundsHoldTheKnobAndItsBoxCentred)
{
    // The height of one text line as the rows lay it out, 1.7 font units; the expected sizes are
    // built from it.
    const auto lineHeight = juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 1.7);

    struct Case
    {
        juce::Rectangle<int> area;
        // The expected knob height: the area's height less a sixth of a line, held within 36..80.
        // The third case is made to land on 60, between the limits.
        int kh;
    };

    for (const auto& c : { Case{ { 0, 0, 300, 20 }, 36 }, Case{ { 10, 5, 300, 400 }, 80 },
                           Case{ { 0, 0, 300, 60 + lineHeight / 6 }, 60 } })
    {
        // The width factor falls evenly from 3 at height 36 to 2.5 at height 80; for 60 it is
        // about 2.73, which gives 164.
        const auto kw = juce::roundToInt (((80 - c.kh) * 0.5 / 44.0 + 2.5) * c.kh);
        const auto bounds = dori::KivParamEditorBase::getKnobBounds (c.area);

        // Centring also holds for an area lower than the knob: 20 pixels against 36 puts the top 8
        // pixels above the area.
        EXPECT_EQ (bounds, juce::Rectangle<int> (c.area.getX() + (c.area.getWidth() - kw) / 2,
                                                 c.area.getY() + (c.area.getHeight() - c.kh) / 2, kw, c.kh))
            << c.area.toString();
    }

    EXPECT_EQ (dori::KivParamEditorBase::getKnobBounds ({ 0, 0, 300, 20 }).getWidth(), 108);  // 3 x 36
    EXPECT_EQ (dori::KivParamEditorBase::getKnobBounds ({ 0, 0, 300, 400 }).getWidth(), 200); // 2.5 x 80
}

// The name takes a quarter of a line from the top of the control area, and a row without a name
// gives that space back. In both, the drop-down is one line high, centred in its area and 3 x m
// away from either side.
TEST_F (ParamEditorRows, NamedRowsPutTheControlBelowTheNameAndUnnamedOnesAtTheTop)
{
    const auto m = dori::KivBaseEditor::getSpacing();
    const auto lineHeight = juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 1.7);

    auto named = makeEnumParam (2, 2, 0, { 0, 1, 2 }, { "A", "B", "C" });
    auto unnamed = makeEnumParam (2, 2, 0, { 0, 1, 2 }, { "A", "B", "C" });
    unnamed->setName ({});

    dori::KivParamEditorEnum tallRow (named), bareRow (unnamed);
    tallRow.setBounds (0, 0, 200, 100);
    bareRow.setBounds (0, 0, 200, 100);

    // Control area of the named row: from m + H/4 down to h - m.
    const auto top = m + lineHeight / 4;
    const auto height = 100 - 2 * m - lineHeight / 4;
    EXPECT_EQ (tallRow.getComboBox().getBounds(),
               juce::Rectangle<int> (3 * m, top + (height - lineHeight) / 2, 200 - 6 * m, lineHeight));
    EXPECT_EQ (bareRow.getComboBox().getBounds(),
               juce::Rectangle<int> (3 * m, m + (100 - 2 * m - lineHeight) / 2, 200 - 6 * m, lineHeight));
    EXPECT_EQ (bareRow.getNumChildComponents(), 1); // no name label

    // A row lower than a label line and a control line puts the drop-down beside the name.
    tallRow.setBounds (0, 0, 200, 2 * m + lineHeight + 4);
    // The name now takes the left part, so the drop-down starts further right while its right edge
    // stays where it was.
    EXPECT_GT (tallRow.getComboBox().getX(), 3 * m);
    EXPECT_EQ (tallRow.getComboBox().getRight(), 200 - 3 * m);
}

// The height of the row picks the layout: 120 pixels leave room for the switch below the name, one
// line plus margins does not, and the switch then gets narrower too, 2.25 instead of 3.23 line
// heights.
TEST_F (ParamEditorRows, CompactSwitchRowSitsBesideTheNameAndTallOneBelowIt)
{
    const auto m = dori::KivBaseEditor::getSpacing();
    const auto lineHeight = juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 1.7);
    dori::KivParamEditorBool row (makeEnumParam (3, 1, 1, { 0, 1 }, { "Off", "On" }));

    row.setBounds (0, 0, 300, 120);
    const auto tall = row.getSwitch().getBounds();
    EXPECT_EQ (tall.getWidth(), juce::roundToInt (3.23 * lineHeight));
    EXPECT_EQ (tall.getHeight(), lineHeight);
    EXPECT_GT (tall.getY(), m + lineHeight / 2);

    row.setBounds (0, 0, 300, 2 * m + lineHeight + 4);
    const auto compact = row.getSwitch().getBounds();
    EXPECT_EQ (compact.getWidth(), juce::roundToInt (2.25 * lineHeight));
    EXPECT_LT (compact.getY(), m + lineHeight / 2);

    // The flat switch has no margin of its own, so beside the name it is made smaller.
    row.getSwitch().flatStyle = true;
    // Setting the style does not lay the row out again and its bounds have not changed, so the
    // layout is run by hand.
    row.resized();
    // Eight pixels less height and a top four pixels lower leave the switch in the middle of the
    // text line.
    EXPECT_EQ (row.getSwitch().getHeight(), lineHeight - 8);
    EXPECT_EQ (row.getSwitch().getY(), compact.getY() + 4);
}

TEST_F (ParamEditorRows, FrameIsDrawnOnlyAroundNamedRows)
{
    auto named = makeParam (1, 10, 3);
    auto unnamed = makeParam (1, 10, 3);
    unnamed->setName ({});

    // Builds a fresh row for each picture, so that two pictures of the same parameter can differ
    // only through the frame setting.
    const auto paintWithFrame = [] (std::shared_ptr<KivParamInfo> param, bool frame)
    {
        dori::KivParamEditorNum row (param);
        row.setBounds (0, 0, 200, 90);
        row.setDrawFrame (frame);
        return test::snapshotOf (row);
    };

    const auto differ = [] (const juce::Image& a, const juce::Image& b)
    {
        // The size of the first image serves for both, as the rows are painted at the same 200 x
        // 90.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;

        return false;
    };

    EXPECT_TRUE (differ (paintWithFrame (named, true), paintWithFrame (named, false)));
    // Without a name the setting has no effect, so both pictures must be equal pixel by pixel.
    EXPECT_FALSE (differ (paintWithFrame (unnamed, true), paintWithFrame (unnamed, false)));
}

} // namespace
