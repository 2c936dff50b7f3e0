/*
 * Checks the text that KivParamInfo::getValueText gives for a parameter and the value the
 * parameter holds afterwards. Each case builds a parameter with make or makeChoices and asks for
 * its text; many then read getValue, because asking for the text may also bring the stored value
 * into range. The type number decides the behaviour: 1 is a scaled number, 2 an enumeration, 3 a
 * switch and 4 a list entry, while 0 and 5 give no text. The fixture installs the editor factory
 * before each test and removes the maker after it.
 */
#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivParamEditorFactory.h"

#include <gtest/gtest.h>

using namespace dori;

// The text renderings of a patch print each value as its editor row shows it; these tests go through
// the model's seam to the patch editor's real rows.

namespace
{

class ParamValueText : public ::testing::Test
{
protected:
    void SetUp() override { KivParamEditorFactory::install(); }
    // The maker is set through a static call and so outlives the test object; left in place, it
    // would still be there for later tests in the same process.
    void TearDown() override { KivParamInfo::setEditorMaker (nullptr); }

    static std::shared_ptr<KivParamInfo> make (int type, int value, int max)
    {
        auto param = std::make_shared<KivParamInfo>();
        param->setType (type);
        param->setValue (value);
        param->setMax (max);
        return param;
    }

    // Values and texts pair by position: 3 stands third and reads "Three". The value 2 is left out
    // on purpose, so it can lie within the maximum and still have no text.
    static std::shared_ptr<KivParamInfo> makeChoices (int type, int value, int max)
    {
        auto param = make (type, value, max);
        param->getEnumValues() = { 0, 1, 3 };
        param->getEnumTexts() = { "Off", "On", "Three" };
        return param;
    }
};

} // namespace

TEST_F (ParamValueText, ShowsNumbersScaledAndBroughtIntoRange)
{
    // 30 is first brought down to 24, then 24 * 1.0 - 12.0 gives 12. With noZero a 0 reads as 1
    // while 0 stays stored, but 4 - 5 = -1 is already below zero and is shown unchanged.
    const struct
    {
        int value, max;
        double offset, step;
        bool noZero;
        const char* text;
        int stored;
    } cases[] = {
        { 30, 24, -12.0, 1.0, false, "12", 24 }, { -3, 24, -12.0, 1.0, false, "-12", 0 },
        { 3, 10, 0.0, 0.5, false, "1.5", 3 },    { 0, 10, 0.0, 1.0, true, "1", 0 },
        { 4, 10, -5.0, 1.0, true, "-1", 4 },
    };

    for (const auto& c : cases)
    {
        auto param = make (1, c.value, c.max);
        param->setDisplayOffset (c.offset);
        param->setDisplayStep (c.step);
        param->noZero = c.noZero;

        EXPECT_EQ (KivParamInfo::getValueText (param), c.text) << c.value;
        EXPECT_EQ (param->getValue(), c.stored) << c.value;
    }
}

TEST_F (ParamValueText, ShowsTheChoiceOfAnEnumerationAndLeavesItsValueAlone)
{
    const auto chosen = makeChoices (2, 3, 3);
    EXPECT_EQ (KivParamInfo::getValueText (chosen), "Three");

    const auto unnamed = makeChoices (2, 2, 3);
    EXPECT_EQ (KivParamInfo::getValueText (unnamed), "");
    EXPECT_EQ (unnamed->getValue(), 2);

    // Unlike a number, a switch or a list, an enumeration is not brought into range: 40 stays
    // stored although the maximum is 3.
    const auto outside = makeChoices (2, 40, 3);
    EXPECT_EQ (KivParamInfo::getValueText (outside), "");
    EXPECT_EQ (outside->getValue(), 40);
}

TEST_F (ParamValueText, ShowsTheSideOfASwitchAfterBringingItIntoRange)
{
    const auto high = makeChoices (3, 5, 1);
    EXPECT_EQ (KivParamInfo::getValueText (high), "On");
    EXPECT_EQ (high->getValue(), 1);

    const auto low = makeChoices (3, -1, 1);
    EXPECT_EQ (KivParamInfo::getValueText (low), "Off");
    EXPECT_EQ (low->getValue(), 0);

    // A switch whose choices name no 1 has no text for its on side.
    const auto unnamed = make (3, 1, 1);
    unnamed->getEnumValues() = { 0, 2 };
    unnamed->getEnumTexts() = { "Off", "On" };
    EXPECT_EQ (KivParamInfo::getValueText (unnamed), "");
}

TEST_F (ParamValueText, ShowsTheListEntryAtTheValue)
{
    const struct
    {
        int value;
        const char* text;
        int stored;
    } cases[] = { { 0, "0.5", 0 }, { 1, "0.6", 1 }, { 2, "0.7", 2 }, { 9, "0.7", 2 }, { -4, "0.5", 0 } };

    for (const auto& c : cases)
    {
        // The maximum of 2 is the index of the last of three entries, so 9 becomes 2 and reads
        // "0.7", and -4 becomes 0.
        auto param = make (4, c.value, 2);
        param->list = "0.5,0.6,0.7";
        EXPECT_EQ (KivParamInfo::getValueText (param), c.text) << c.value;
        EXPECT_EQ (param->getValue(), c.stored) << c.value;
    }
}

TEST_F (ParamValueText, IsEmptyForTypesWithoutARow)
{
    for (const auto type : { 0, 5 })
    {
        // The value 1 has the choice "On" here, so an empty text can come only from the type.
        auto param = makeChoices (type, 1, 3);
        EXPECT_EQ (KivParamInfo::getValueText (param), "") << type;
        EXPECT_EQ (KivParamInfo::createEditor (param), nullptr) << type;
    }
}
