/*
 * Tests the editor that chooses which parameter a pedal drives and over what range. Values go in
 * through setValues or by picking an item in the target box, and the tests read back the result
 * through getValues, the range rows, the labels and the layout. A target is 0 for no assignment, 1
 * for auto, 2 for the input volume, 8 for the output volume, or 3 plus the effect's position in
 * the chain; an effect's parameter is 2 plus its index. Changes are told through the message loop,
 * so checks on the listener pump messages first.
 */
#include "common/app/AppBase.h"
#include "common/controls/CallOutDialog.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivBaseEditor.h"
#include "editor/param_controls/KivParamEditorBase.h"
#include "editor/param_controls/KivParamEditorFactory.h"
#include "editor/param_controls/KivParamEditorNum.h"
#include "editor/patch_panels/KivPedalAssignEditor.h"
#include "tests/param_controls/ParamRecords.h"
#include "tests/shell/LobbyPagesFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using dori::KivEffectInfo;
using dori::KivParamInfo;
using dori::KivPedalAssignEditor;

namespace
{

using test::ChangeCounter;

// The fixed entries follow the same layout as the chain's, target << 9 | parameter << 1 | 1, with
// parameter 0: target 2 gives 1024 + 1 = 1025 and target 8 gives 4096 + 1 = 4097. The low bit
// keeps an id from being 0, which a combo box uses for "nothing selected".
constexpr int noAssignId = 1;
constexpr int autoAssignId = 513;
constexpr int inputVolumeId = 1025;
constexpr int outputVolumeId = 4097;

// The entries of the chain below, as ((3 + effect) << 9) | ((2 + parameter) << 1) | 1.
constexpr int compSenseId = 1541;
constexpr int compToneId = 1543;
// Effect 0, parameter index 3: (3 << 9) | (5 << 1) | 1 = 1536 + 10 + 1 = 1547. In setValues the
// same entry is target 3, parameter 5.
constexpr int compLevelId = 1547;
constexpr int hallMixId = 2055;

// The assignable value decides whether the parameter gets an entry in the list: those made with 1
// or 2 are expected there, those with 0 or -1 are not.
std::shared_ptr<KivParamInfo> makeParam (const juce::String& name, int max, int value, int assignable, int type = 1)
{
    auto param = test::makeParam (type, max, value, name);
    param->setPedalAssignable (assignable);
    return param;
}

/** A compressor the pedal can run and a hall it has no processing left for. Each has parameters the pedal
    may and may not drive; the compressor's hidden one counts in the numbering like any other.
*/
dori::Vector<std::shared_ptr<KivEffectInfo>> makeChain()
{
    auto comp = std::make_shared<KivEffectInfo>();
    comp->setId (0x01000010);
    comp->setName ("Comp");
    comp->addParam (makeParam ("Sense", 10, 6, 1));
    // Hidden, yet it holds index 1, so Mode stays at index 2 and Level at index 3. Skipping it in
    // the count would shift the ids of the parameters after it.
    auto tone = makeParam ("Tone", 50, 25, 1);
    tone->setInvisible (true);
    comp->addParam (tone);
    comp->addParam (makeParam ("Mode", 3, 1, -1));
    comp->addParam (makeParam ("Level", 150, 80, 2));

    auto hall = std::make_shared<KivEffectInfo>();
    hall->setId (0x09000020);
    hall->setName ("Hall");
    // Greys out the hall's entry but does not remove it; a stored assignment to it must still
    // show.
    hall->setOverProcessingLimit (true);
    hall->addParam (makeParam ("Decay", 30, 10, 0));
    hall->addParam (makeParam ("Mix", 100, 40, 1));

    return { comp, hall };
}

// The height expected of a label or of the target box, worked out from the font unit at the time
// of the call, so the expected bounds follow the font and are not fixed in pixels.
int lineHeight()
{
    return juce::roundToInt (1.7 * cmn::AppBase::getFontHeightUnit());
}

// Gives each test a fresh chain and an editor on it that is not yet visible. The chain stays
// reachable, so a test can check that editing a range leaves the effect's own parameters alone.
class PedalAssignEditorTest : public test::ProgramObjectTest
{
protected:
    void SetUp() override
    {
        test::ProgramObjectTest::SetUp();
        // The rows are made through the installed factory, so it has to be in place before a test
        // calls setValues.
        dori::KivParamEditorFactory::install();
        chain = makeChain();
        editor = std::make_unique<KivPedalAssignEditor> (chain);
        s = dori::KivBaseEditor::getSpacing();
        h = lineHeight();
    }

    void TearDown() override
    {
        // The editor goes before the base class takes its part down; left to the fixture's
        // destructor, it would go only after that.
        editor.reset();
        // ASingleRowTakesTheFullWidth sets a maker that refers to a counter on its own stack.
        // Installing the factory again keeps that maker from being called after the test has
        // returned.
        dori::KivParamEditorFactory::install();
        test::ProgramObjectTest::TearDown();
    }

    // One assignment in the argument order of setValues and getValues, so that a test compares all
    // four numbers at once.
    struct Values
    {
        int target, param, minValue, maxValue;
        bool operator== (const Values& o) const
        {
            return target == o.target && param == o.param && minValue == o.minValue && maxValue == o.maxValue;
        }
    };

    Values read() const
    {
        // Starts from -1, which no test expects, so a number that getValues failed to write would
        // show up as a mismatch.
        Values v{ -1, -1, -1, -1 };
        editor->getValues (v.target, v.param, v.minValue, v.maxValue);
        return v;
    }

    // Two halves, each 1.15 label widths plus one spacing. With a label width of 200 and a spacing
    // of 10 that is (230 + 10) * 2 = 480.
    int expectedWidth() const { return (juce::roundToInt (editor->getLabelWidth() * 1.15) + s) * 2; }
    // Three spacings above the caption, the caption and box lines, then five more spacings. With s
    // = 10 and h = 20 that is 120; rows under a label width of 200 add a label line and 100 of
    // row, making 240.
    int heightWithoutRows() const { return 8 * s + 2 * h; }
    int heightWithRows() const { return heightWithoutRows() + h + editor->getLabelWidth() / 2; }

    // Chooses an entry as the user would. The synchronous notification makes the editor react
    // before this returns, so the rows can be checked at once; only the message to change
    // listeners comes later.
    void pick (int itemId) { editor->getTargetBox().setSelectedId (itemId, juce::sendNotificationSync); }

    dori::Vector<std::shared_ptr<KivEffectInfo>> chain;
    std::unique_ptr<KivPedalAssignEditor> editor;
    int s = 0, h = 0;
};

::testing::AssertionResult hasNoRanges (KivPedalAssignEditor& editor)
{
    // Checks the row pointers, the labels and the child list separately: a row the editor no
    // longer points to could still sit in the window if someone else keeps it alive.
    if (editor.getMinEditor() != nullptr || editor.getMaxEditor() != nullptr)
        return ::testing::AssertionFailure() << "a range row is there";

    if (editor.getMinLabel().isVisible() || editor.getMaxLabel().isVisible())
        return ::testing::AssertionFailure() << "a range label shows";

    for (auto* child : editor.getChildren())
        if (dynamic_cast<dori::KivParamEditorBase*> (child) != nullptr)
            return ::testing::AssertionFailure() << "a row is still a child";

    return ::testing::AssertionSuccess();
}

//==============================================================================
TEST_F (PedalAssignEditorTest, ListsEveryAssignableParameterBetweenTheFixedEntriesGreyingOutAnEffectOverTheLimit)
{
    editor->setValues (0, 0, 0, 0);
    auto& box = editor->getTargetBox();

    struct Entry
    {
        int id;
        const char* text;
        bool enabled;
    };

    const std::vector<Entry> expected{
        { noAssignId, "No assign", true },       { autoAssignId, "Auto assign", true },
        { inputVolumeId, "Input volume", true }, { compSenseId, "[ Comp ] : Sense", true },
        { compToneId, "[ Comp ] : Tone", true }, { compLevelId, "[ Comp ] : Level", true },
        { hallMixId, "[ Hall ] : Mix", false },  { outputVolumeId, "Output volume", true },
    };

    // Stops here on a wrong count, since the loop below compares entries by position.
    ASSERT_EQ (box.getNumItems(), (int)expected.size());

    for (int i = 0; i < (int)expected.size(); ++i)
    {
        const auto& entry = expected[(size_t)i];
        EXPECT_EQ (box.getItemId (i), entry.id) << entry.text;
        EXPECT_EQ (box.getItemText (i), entry.text);
        EXPECT_EQ (box.isItemEnabled (entry.id), entry.enabled) << entry.text;
    }

    EXPECT_EQ (editor->getTargetLabel().getText(), "Controlled parameter:");
    EXPECT_EQ (editor->getMinLabel().getText(), "Minimum value (pedal up):");
    EXPECT_EQ (editor->getMaxLabel().getText(), "Maximum value (pedal down):");
    EXPECT_TRUE (editor->isOpaque());
    EXPECT_FALSE (editor->getMinLabel().isOpaque());

    // Filling again for other values lists the same entries once, not twice.
    editor->setValues (3, 5, 1, 2);
    EXPECT_EQ (box.getNumItems(), (int)expected.size());

    // Once the pedal has processing for the hall again, a new fill offers its parameter.
    chain[1]->setOverProcessingLimit (false);
    // The chain holds shared pointers, so the flag just changed is on the same effect object this
    // second editor is given.
    KivPedalAssignEditor reopened (chain);
    reopened.setValues (0, 0, 0, 0);
    EXPECT_TRUE (reopened.getTargetBox().isItemEnabled (hallMixId));
}

TEST_F (PedalAssignEditorTest, TargetsWithoutRangeShowNoRowsAndKeepTheEditorLow)
{
    const auto fontWidth = [] (const juce::String& text)
    { return cmn::AppBase::getLookAndFeel().getDefaultFont().getStringWidth (text); };
    // The wider of the two range captions decides the label width, plus two character units of
    // room. Widths and row heights expected elsewhere are built on this number.
    EXPECT_EQ (editor->getLabelWidth(),
               juce::jmax (fontWidth ("Minimum value (pedal up):"), fontWidth ("Maximum value (pedal down):")) +
                   2 * cmn::AppBase::getCharWidthUnit());

    // Starting from volume rows each time, so that the rows must actually go.
    for (const auto& stored :
         { std::array<int, 5>{ 0, 0, 37, 90, noAssignId }, std::array<int, 5>{ 1, 0, 37, 90, autoAssignId } })
    {
        editor->setValues (2, 0, 0, 100);
        ASSERT_NE (editor->getMinEditor(), nullptr);

        // The stored range of 37 to 90 has no meaning for these targets and must be dropped, not
        // handed back by getValues.
        editor->setValues (stored[0], stored[1], stored[2], stored[3]);
        EXPECT_EQ (editor->getTargetBox().getSelectedId(), stored[4]);
        EXPECT_TRUE (hasNoRanges (*editor));
        EXPECT_EQ (editor->getHeight(), heightWithoutRows());
        EXPECT_EQ (editor->getWidth(), expectedWidth());
        EXPECT_EQ (read(), (Values{ stored[0], 0, 0, 0 })) << "no row, no range";
    }
}

TEST_F (PedalAssignEditorTest, ValuesMatchingNoEntryLeaveNothingSelectedAndNoRows)
{
    struct Case
    {
        int target, param;
        const char* what;
    };

    // The chain has two effects, at targets 3 and 4, so 5 lies beyond it. Parameter 4 of target 3
    // is Mode (index 2, made with -1), parameter 2 of target 4 is Decay (index 0, made with 0),
    // and parameter 9 would be index 7 in a list of four.
    for (const auto& c :
         { Case{ 5, 2, "an effect position beyond the chain" }, Case{ 3, 4, "a parameter the pedal may not drive" },
           Case{ 4, 2, "a parameter that is not assignable at all" },
           Case{ 3, 9, "a parameter beyond the effect's list" }, Case{ 2, 1, "the input volume with a parameter" },
           Case{ 9, 0, "a target the pedal does not know" } })
    {
        // Starts each case from Level with its rows up, so that the unmatched values have
        // something to clear.
        editor->setValues (3, 5, 12, 140);
        ASSERT_NE (editor->getMinEditor(), nullptr);

        editor->setValues (c.target, c.param, 12, 140);
        EXPECT_EQ (editor->getTargetBox().getSelectedId(), 0) << c.what;
        EXPECT_EQ (editor->getTargetBox().getText(), "") << c.what;
        EXPECT_TRUE (hasNoRanges (*editor)) << c.what;
        EXPECT_EQ (editor->getHeight(), heightWithoutRows()) << c.what;
        // With nothing selected the editor reads as no assignment; the unmatched target and
        // parameter are not passed on.
        EXPECT_EQ (read(), (Values{ 0, 0, 0, 0 })) << c.what;
    }
}

TEST_F (PedalAssignEditorTest, VolumesSweepTheWholeScaleWhateverRangeWasStored)
{
    for (const auto& [target, id] : { std::pair<int, int>{ 2, inputVolumeId }, { 8, outputVolumeId } })
    {
        // Goes back to "No assign" first, so that each volume is newly selected and gets rows of
        // its own.
        editor->setValues (0, 0, 0, 0);
        editor->setValues (target, 0, 20, 70);
        EXPECT_EQ (editor->getTargetBox().getSelectedId(), id);

        const auto& up = editor->getMinEditor();
        const auto& down = editor->getMaxEditor();
        ASSERT_NE (up, nullptr);
        ASSERT_NE (down, nullptr);
        EXPECT_NE (dynamic_cast<dori::KivParamEditorNum*> (up.get()), nullptr) << "a number row";

        // The stored 20 and 70 are ignored for a volume, and the rows stand at the two ends of the
        // scale.
        EXPECT_EQ (up->getValue(), 0);
        EXPECT_EQ (down->getValue(), 100);

        for (auto* row : { up.get(), down.get() })
        {
            EXPECT_EQ (row->getParam()->getMax(), 100);
            EXPECT_EQ (row->getParam()->getParent(), nullptr);
            EXPECT_EQ (row->getLabelText(), "") << "the range label above names the row";
            EXPECT_TRUE (row->getParam()->description.isEmpty());
            EXPECT_EQ (row->getParentComponent(), editor.get());
        }

        EXPECT_TRUE (editor->getMinLabel().isVisible());
        EXPECT_TRUE (editor->getMaxLabel().isVisible());
        EXPECT_EQ (editor->getHeight(), heightWithRows());
        EXPECT_EQ (editor->getWidth(), expectedWidth());
        EXPECT_EQ (read(), (Values{ target, 0, 0, 100 }));
    }
}

TEST_F (PedalAssignEditorTest, StoredParameterShowsTheStoredRangeAndAnotherStartsAtItsFullRange)
{
    // Index 3 in the effect is parameter 5 for the pedal, because the pedal's numbering starts at
    // 2.
    auto& level = *chain[0]->getParam (3);
    editor->setValues (3, 5, 12, 140);

    EXPECT_EQ (editor->getTargetBox().getSelectedId(), compLevelId);
    ASSERT_NE (editor->getMinEditor(), nullptr);
    ASSERT_NE (editor->getMaxEditor(), nullptr);
    EXPECT_EQ (read(), (Values{ 3, 5, 12, 140 }));

    // The rows edit copies without name, tooltip or owner; the patch's own value is not theirs to change.
    const auto& copy = editor->getMinEditor()->getParam();
    EXPECT_NE (copy.get(), &level);
    EXPECT_EQ (copy->getParent(), nullptr);
    EXPECT_EQ (copy->getMax(), 150);
    EXPECT_EQ (editor->getMinEditor()->getLabelText(), "");
    EXPECT_TRUE (copy->description.isEmpty());
    EXPECT_EQ (level.getValue(), 80);
    EXPECT_EQ (level.getName(), "Level");

    pick (compSenseId);
    // Picking a parameter other than the stored one starts from 0 and its maximum of 10. Its
    // current value of 6 plays no part.
    EXPECT_EQ (read(), (Values{ 3, 2, 0, 10 })) << "from 0 to the sense's maximum";

    pick (inputVolumeId);
    EXPECT_EQ (read(), (Values{ 2, 0, 0, 100 }));

    // The editor remembers the range given to setValues along with its target and parameter, so 12
    // to 140 survives two picks of other entries.
    pick (compLevelId);
    EXPECT_EQ (read(), (Values{ 3, 5, 12, 140 })) << "back on the stored parameter, the stored range";

    // The hall's entry is greyed out, but a patch that stored it still shows its range.
    editor->setValues (4, 3, 5, 60);
    EXPECT_EQ (editor->getTargetBox().getSelectedId(), hallMixId);
    EXPECT_EQ (read(), (Values{ 4, 3, 5, 60 }));
}

TEST_F (PedalAssignEditorTest, ReloadOnTheShownEntryKeepsTheRowsTheUserIsTurning)
{
    editor->setValues (3, 5, 12, 140);
    // Keeps a share in both rows, not just their addresses. A replaced row therefore stays alive,
    // and a new one cannot turn up at the same address and pass for it.
    const auto up = editor->getMinEditor();
    const auto down = editor->getMaxEditor();

    // The page passes back what it read from the rows after each edit.
    editor->setValues (3, 5, 12, 140);
    EXPECT_EQ (editor->getMinEditor(), up);
    EXPECT_EQ (editor->getMaxEditor(), down);

    editor->setValues (3, 2, 1, 9);
    EXPECT_NE (editor->getMinEditor(), up) << "another parameter gets rows of its own";
    EXPECT_EQ (read(), (Values{ 3, 2, 1, 9 }));
}

TEST_F (PedalAssignEditorTest, UsersPicksAndRowEditsAreToldOnlyWhileTheEditorIsVisible)
{
    ChangeCounter listener;
    editor->addChangeListener (&listener);
    editor->setValues (0, 0, 0, 0);
    // Change messages arrive through the message loop, so a count of 0 means something only after
    // it has run.
    test::pumpMessages (50);
    EXPECT_EQ (listener.changes, 0) << "values from the page are not the user's";

    // Not shown (made, not yet in its call-out): the pick takes effect but tells no one.
    ASSERT_FALSE (editor->isVisible());
    pick (inputVolumeId);
    ASSERT_NE (editor->getMaxEditor(), nullptr);
    auto* knob = &dynamic_cast<dori::KivParamEditorNum&> (*editor->getMaxEditor()).getKnob();
    // The row still takes the value while hidden, as the read below shows; only the telling is
    // held back.
    knob->setValue (77.0, juce::sendNotificationSync);
    test::pumpMessages (100);
    EXPECT_EQ (listener.changes, 0);
    EXPECT_EQ (read(), (Values{ 2, 0, 0, 77 }));

    editor->setVisible (true);
    // The last setValues stored no assignment, so Level opens at its full range of 0 to 150. The
    // count of exactly 1 also shows that the changes made while hidden were not saved up.
    pick (compLevelId);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return listener.changes == 1; }, 3000));
    EXPECT_EQ (read(), (Values{ 3, 5, 0, 150 }));

    // The pick replaced the rows, so the knob has to be fetched again; the earlier pointer
    // belonged to a row of the input volume.
    knob = &dynamic_cast<dori::KivParamEditorNum&> (*editor->getMinEditor()).getKnob();
    knob->setValue (33.0, juce::sendNotificationSync);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return listener.changes == 2; }, 3000));
    EXPECT_EQ (read(), (Values{ 3, 5, 33, 150 }));
    EXPECT_EQ (chain[0]->getParam (3)->getValue(), 80) << "the patch's own parameter is untouched";

    // A row the editor has let go of is no longer heard.
    const auto oldRow = editor->getMinEditor();
    // oldRow shares ownership of the row, so it outlives this pick and its knob can still be
    // turned afterwards.
    pick (noAssignId);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return listener.changes == 3; }, 3000));
    dynamic_cast<dori::KivParamEditorNum&> (*oldRow).getKnob().setValue (5.0, juce::sendNotificationSync);
    test::pumpMessages (150);
    EXPECT_EQ (listener.changes, 3);
    EXPECT_EQ (read(), (Values{ 0, 0, 0, 0 }));

    // The counter lives on this test's stack while the editor lasts until TearDown, so it must be
    // taken off the list before the test returns.
    editor->removeChangeListener (&listener);
}

TEST_F (PedalAssignEditorTest, TwoRowsShareTheRangeAreaInHalvesBelowTheList)
{
    editor->setValues (8, 0, 0, 0);
    const auto w = editor->getWidth();
    // The content keeps two spacings clear on the left and on the right.
    const auto inner = w - 4 * s;
    // The box ends at 3 * s + 2 * h, and three more spacings separate it from the range labels.
    const auto rangeTop = 6 * s + 2 * h;
    // Works back from the total height: less the bottom margin, everything above the range area
    // and the line of the range label, what remains is the row itself.
    const auto rowHeight = editor->getHeight() - 2 * s - rangeTop - h;
    EXPECT_EQ (rowHeight, editor->getLabelWidth() / 2);

    EXPECT_EQ (editor->getTargetLabel().getBounds(), juce::Rectangle<int> (2 * s, 3 * s, inner, h));
    EXPECT_EQ (editor->getTargetBox().getBounds(), juce::Rectangle<int> (2 * s, 3 * s + h, inner, h));
    EXPECT_EQ (editor->getMinLabel().getBounds(), juce::Rectangle<int> (2 * s, rangeTop, inner / 2, h));
    EXPECT_EQ (editor->getMinEditor()->getBounds(), juce::Rectangle<int> (2 * s, rangeTop + h, inner / 2, rowHeight));
    // The right half is inner - inner / 2, not inner / 2, so the halves fill the width together
    // even if it is odd.
    EXPECT_EQ (editor->getMaxLabel().getBounds(),
               juce::Rectangle<int> (2 * s + inner / 2, rangeTop, inner - inner / 2, h));
    EXPECT_EQ (editor->getMaxEditor()->getBounds(),
               juce::Rectangle<int> (2 * s + inner / 2, rangeTop + h, inner - inner / 2, rowHeight));

    // Wide enough for either range label in its half.
    EXPECT_GE (inner / 2, editor->getLabelWidth());

    // Squeezed, every part shrinks to nothing rather than below it.
    for (const auto& size : { juce::Point<int> (40, 30), juce::Point<int> (3, 3), juce::Point<int> (0, 0) })
    {
        // At these sizes the margins can exceed the space there is, so a plain subtraction would
        // give negative widths or heights.
        editor->setSize (size.x, size.y);

        for (auto* child : editor->getChildren())
            EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << size.toString();
    }
}

TEST_F (PedalAssignEditorTest, ASingleRowTakesTheFullWidth)
{
    // Rows of a kind that comes out only once: the first row asked for is made, the second is not.
    int made = 0;
    KivParamInfo::setEditorMaker (
        [&made] (const std::shared_ptr<KivParamInfo>& p) -> std::shared_ptr<dori::KivParamEditorBase>
        {
            // The postfix increment lets the first call through with 0; the second sees 1 and gets
            // an empty pointer.
            if (made++ > 0)
                return {};

            return dori::KivParamEditorFactory::createEditor (p);
        });

    editor->setValues (2, 0, 0, 0);
    // Shows that the row for the minimum is asked for first, so the maximum's is the one that is
    // missing.
    ASSERT_NE (editor->getMinEditor(), nullptr);
    ASSERT_EQ (editor->getMaxEditor(), nullptr);

    const auto inner = editor->getWidth() - 4 * s;
    const auto rangeTop = 6 * s + 2 * h;
    EXPECT_TRUE (editor->getMinLabel().isVisible());
    EXPECT_FALSE (editor->getMaxLabel().isVisible());
    EXPECT_EQ (editor->getMinLabel().getBounds(), juce::Rectangle<int> (2 * s, rangeTop, inner, h));
    EXPECT_EQ (editor->getMinEditor()->getBounds(),
               juce::Rectangle<int> (2 * s, rangeTop + h, inner, editor->getLabelWidth() / 2));
    EXPECT_EQ (editor->getHeight(), heightWithRows());
    // A missing row reads 0 and not the volume's usual 100.
    EXPECT_EQ (read(), (Values{ 2, 0, 0, 0 })) << "the missing row reads 0";
}

TEST_F (PedalAssignEditorTest, CloseDialogDismissesTheCallOutThatOwnsIt)
{
    editor->closeDialog(); // outside a call-out: nothing to close, nothing breaks

    // Made with plain new because the call-out takes it over; the test never deletes it.
    auto* open = new KivPedalAssignEditor (chain);
    open->setValues (2, 0, 0, 0);
    // Turns null when the editor is deleted, which is how the test learns of its end without
    // touching the raw pointer again.
    juce::WeakReference<KivPedalAssignEditor> weak (open);
    cmn::CallOutDialog::launch ({}, open, {});
    ASSERT_EQ (cmn::CallOutDialog::getOpenCount(), 1);

    // In the call-out the editor is shown, so the user's pick is told.
    ChangeCounter listener;
    open->addChangeListener (&listener);
    ASSERT_TRUE (open->isVisible());
    // Set directly, since pick works on the fixture's editor and not on this one.
    open->getTargetBox().setSelectedId (autoAssignId, juce::sendNotificationSync);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return listener.changes == 1; }, 3000));

    // The closing is awaited by pumping messages. From here on only the weak reference is used, as
    // the editor may be gone at any point.
    open->closeDialog();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return cmn::CallOutDialog::getOpenCount() == 0; }, 3000));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return weak.get() == nullptr; }, 3000))
        << "the page's weak reference sees the editor go";
}

//==============================================================================
TEST_F (PedalAssignEditorTest, PaintsForPeopleToLookAtInBothThemes)
{
    struct State
    {
        const char* name;
        int target, param, minValue, maxValue;
    };

    for (const bool dark : { false, true })
    {
        // Set before the editor is made, so that it is built as well as painted under this theme.
        app->applyTheme (dark);
        KivPedalAssignEditor shown (chain);
        shown.setVisible (true);

        for (const auto& state :
             { State{ "none", 0, 0, 0, 0 }, State{ "volume", 2, 0, 0, 100 }, State{ "knobs", 3, 5, 12, 140 } })
        {
            shown.setValues (state.target, state.param, state.minValue, state.maxValue);
            const auto image = test::snapshotOf (shown);
            // A picture of another size would make the pixel positions below meaningless.
            ASSERT_EQ (image.getBounds(), shown.getLocalBounds());

            // The background fills the corners; the caption's text stands out from it.
            const auto background = image.getPixelAt (1, 1);
            EXPECT_EQ (image.getPixelAt (image.getWidth() - 2, image.getHeight() - 2), background);
            bool captionDrawn = false;
            const auto caption = shown.getTargetLabel().getBounds();

            // One pixel unlike the background is enough; both loops stop at the first.
            for (int y = caption.getY(); y < caption.getBottom() && ! captionDrawn; ++y)
                for (int x = caption.getX(); x < caption.getRight() && ! captionDrawn; ++x)
                    captionDrawn = image.getPixelAt (x, y) != background;

            EXPECT_TRUE (captionDrawn) << state.name;

            test::writeSnapshot (image, juce::String ("pedal-assign-") + (dark ? "dark-" : "light-") + state.name);
        }
    }

    app->applyTheme (false);
}

} // namespace
