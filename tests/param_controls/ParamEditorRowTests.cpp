#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivParamEditorBool.h"
#include "editor/param_controls/KivParamEditorEnum.h"
#include "editor/param_controls/KivParamEditorFactory.h"
#include "editor/param_controls/KivParamEditorNum.h"
#include "editor/param_controls/KivParamEditorNumList.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <vector>

using dori::KivParamInfo;

namespace
{

std::shared_ptr<KivParamInfo> makeParam (int type, int max, int value)
{
    auto param = std::make_shared<KivParamInfo>();
    param->setType (type);
    param->setMax (max);
    param->setValue (value);
    param->setName ("Level");
    param->description = "How loud it gets";
    return param;
}

std::shared_ptr<KivParamInfo> makeEnumParam (int type, int max, int value, std::vector<int> values,
                                             std::vector<juce::String> texts)
{
    auto param = makeParam (type, max, value);
    param->getEnumValues() = std::move (values);
    param->getEnumTexts() = std::move (texts);
    return param;
}

class ChangeCounter : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

class ParamEditorRows : public ::testing::Test
{
protected:
    void SetUp() override { dori::KivParamEditorFactory::install(); }
};

//==============================================================================
struct NumCase
{
    int max;
    double step;
    double offset;
    bool noZero;
    int value;
    int stored;
    const char* text;
};

std::ostream& operator<< (std::ostream& os, const NumCase& c)
{
    return os << "max " << c.max << " step " << c.step << " offset " << c.offset << " noZero " << c.noZero << " value "
              << c.value;
}

class NumberRowValues : public ::testing::TestWithParam<NumCase>
{
};

const NumCase numCases[] = {
    { 10, 1.0, 0.0, false, 5, 5, "5" },      // in range
    { 10, 1.0, 0.0, false, 15, 10, "10" },   // above max: clamped
    { 10, 1.0, 0.0, false, -3, 0, "0" },     // below 0: clamped
    { 24, 1.0, -12.0, false, 0, 0, "-12" },  // offset
    { 24, 1.0, -12.0, false, 24, 24, "12" }, // offset at the top
    { 5, 2.0, 1.0, false, 3, 3, "7" },       // whole step above 1
    { 9, 1.0, 0.0, true, 0, 0, "1" },        // no zero: 0 shows as 1
    { 9, 1.0, 0.0, true, 9, 9, "10" },       // no zero: every number from 0 up is one higher
    { 10, 1.0, -5.0, true, 2, 2, "-3" },     // no zero leaves negative numbers alone
    { 10, 1.0, -5.0, true, 5, 5, "1" },      // ...and raises the 0 of an offset scale
    { 20, 0.5, 0.0, false, 3, 3, "1.5" },    // a fractional step shows decimals
    { 20, 0.5, 0.0, false, 4, 4, "2.0" },    // ...also on whole numbers
    { 20, 0.1, -1.0, false, 10, 10, "0.0" }, // no "-0.0" from the offset
    { 20, 0.1, -1.0, false, 5, 5, "-0.5" },  // below the offset's 0
    { 20, 0.1, -1.0, false, 99, 20, "1.0" }, // clamped before it is shown
    { 0, 1.0, 0.0, false, 4, 0, "0" },       // a single raw value
    { -1, 1.0, 3.0, false, 2, 0, "3" },      // no range at all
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

    EXPECT_EQ (param->getValue(), c.stored);
    EXPECT_EQ (row->getValueText(), juce::String (c.text));
    EXPECT_EQ (row->getSlider().getTextFromValue (row->getSlider().getValue()), juce::String (c.text));
}

TEST_F (ParamEditorRows, NumberRowSpansTheShownScaleInDisplaySteps)
{
    auto param = makeParam (1, 40, 12);
    param->setDisplayStep (0.5);
    param->setDisplayOffset (-10.0);

    dori::KivParamEditorNum row (param);
    auto& slider = row.getSlider();

    EXPECT_DOUBLE_EQ (slider.getMinimum(), -10.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 10.0);
    EXPECT_DOUBLE_EQ (slider.getInterval(), 0.5);
    EXPECT_DOUBLE_EQ (slider.getValue(), -4.0);
    EXPECT_TRUE (slider.isEnabled());
    EXPECT_EQ (slider.getTooltip(), juce::String ("How loud it gets"));
}

TEST_F (ParamEditorRows, NumberRowStoresTheUsersChoiceAndSendsAChange)
{
    auto param = makeParam (1, 24, 0);
    param->setDisplayOffset (-12.0);

    dori::KivParamEditorNum row (param);
    ChangeCounter listener;
    row.addChangeListener (&listener);

    row.getSlider().setValue (3.0, juce::sendNotificationSync);

    EXPECT_EQ (param->getValue(), 15);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return listener.changes == 1; }, 2000));
    row.removeChangeListener (&listener);
}

//==============================================================================
TEST_F (ParamEditorRows, EnumerationRowListsTheEntriesWithTheirValuesAsItemIds)
{
    auto param = makeEnumParam (2, 9, 5, { 0, 5, 9 }, { "Room", "Hall", "Plate" });

    dori::KivParamEditorEnum row (param);
    auto& box = row.getComboBox();

    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemId (1), 6);
    EXPECT_EQ (box.getItemId (2), 10);
    EXPECT_EQ (box.getItemText (2), juce::String ("Plate"));
    EXPECT_EQ (box.getSelectedId(), 6);
    EXPECT_EQ (box.getTooltip(), juce::String ("How loud it gets"));
}

TEST_F (ParamEditorRows, EnumerationRowShowsTheMatchingTextAndNeverChangesTheValue)
{
    struct Case
    {
        int value;
        const char* text;
    };

    for (const auto& c : { Case{ 0, "Room" }, Case{ 9, "Plate" }, Case{ 3, "" }, Case{ 42, "" }, Case{ -1, "" } })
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
        int max;
        int value;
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
        int max;
        int value;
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

TEST_F (ParamEditorRows, ListRowTurnsOverTheRawValues)
{
    auto param = makeParam (4, 3, 1);
    param->list = "1/4,1/2,3/4,1";

    dori::KivParamEditorNumList row (param);
    auto& slider = row.getSlider();

    EXPECT_TRUE (slider.isRotary());
    EXPECT_DOUBLE_EQ (slider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 3.0);
    EXPECT_DOUBLE_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getTooltip(), juce::String ("How loud it gets"));

    slider.setValue (3.0, juce::sendNotificationSync);

    EXPECT_EQ (param->getValue(), 3);
    EXPECT_EQ (row.getValueText(), juce::String ("1"));
}

//==============================================================================
TEST_F (ParamEditorRows, LabelIsTheNameWithAColonOrNothing)
{
    for (int type = 1; type <= 4; ++type)
    {
        auto named = makeEnumParam (type, 1, 0, { 0, 1 }, { "Off", "On" });
        named->list = "a,b";
        auto unnamed = makeEnumParam (type, 1, 0, { 0, 1 }, { "Off", "On" });
        unnamed->list = "a,b";
        unnamed->setName ({});

        EXPECT_EQ (KivParamInfo::createEditor (named)->getLabelText(), juce::String ("Level:")) << "type " << type;
        EXPECT_EQ (KivParamInfo::createEditor (unnamed)->getLabelText(), juce::String()) << "type " << type;
    }
}

TEST_F (ParamEditorRows, BaseRowHasNoValueText)
{
    auto param = makeParam (1, 10, 4);

    dori::KivParamEditorBase row (param);

    EXPECT_EQ (row.getValueText(), juce::String());
    EXPECT_EQ (row.getParam(), param);
}

TEST_F (ParamEditorRows, ModelMakesTheRowOfTheParametersType)
{
    const auto makeRow = [] (int type)
    {
        auto param = makeEnumParam (type, 1, 0, { 0, 1 }, { "Off", "On" });
        param->list = "a,b";
        auto row = KivParamInfo::createEditor (param);

        if (row != nullptr)
        {
            EXPECT_EQ (row->getParam(), param) << "type " << type;
        }

        return row;
    };

    EXPECT_NE (std::dynamic_pointer_cast<dori::KivParamEditorNum> (makeRow (1)), nullptr);
    EXPECT_NE (std::dynamic_pointer_cast<dori::KivParamEditorEnum> (makeRow (2)), nullptr);
    EXPECT_NE (std::dynamic_pointer_cast<dori::KivParamEditorBool> (makeRow (3)), nullptr);
    EXPECT_NE (std::dynamic_pointer_cast<dori::KivParamEditorNumList> (makeRow (4)), nullptr);

    for (int type : { 0, 5, -1 })
        EXPECT_EQ (makeRow (type), nullptr) << "type " << type;

    EXPECT_EQ (KivParamInfo::createEditor (nullptr), nullptr);
}

TEST_F (ParamEditorRows, ModelValueTextIsTheRowsText)
{
    auto number = makeParam (1, 10, 14);
    number->noZero = true;
    auto choice = makeEnumParam (2, 2, 2, { 0, 1, 2 }, { "A", "B", "C" });
    auto list = makeParam (4, 2, 1);
    list->list = "x,y,z";
    auto none = makeParam (0, 10, 3);

    EXPECT_EQ (KivParamInfo::getValueText (number), juce::String ("11"));
    EXPECT_EQ (number->getValue(), 10);
    EXPECT_EQ (KivParamInfo::getValueText (choice), juce::String ("C"));
    EXPECT_EQ (KivParamInfo::getValueText (list), juce::String ("y"));
    EXPECT_EQ (KivParamInfo::getValueText (none), juce::String());
}

} // namespace
