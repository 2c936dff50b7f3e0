#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"
#include "tests/support/TimingTry.h"

namespace
{

/** The editor view of a classic pedal in the main window, with its patch list renamed in place. */
class PatchListRename : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        test::MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
        app->applyTheme (false);
    }

    void TearDown() override
    {
        view.reset();
        device.reset();
        test::MainWindowFixture::TearDown();
    }

    /** Opens the editor on an R1ad whose current cell is settled and whose log is empty. */
    void openPedal()
    {
        pedal = layer->addPedal ("R1ad", "1.30");
        ASSERT_TRUE (openEditorOn (pedal != nullptr, "Vora R1ad", device, view));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        test::pumpMessages (300);
        list = view->getListEditor();
        ASSERT_NE (list, nullptr);
        pedal->clearLog();
    }

    juce::Point<float> rowCentre (int row)
    {
        list->getListBox()->scrollToEnsureRowIsOnscreen (row);
        return list->getListBox()->getRowPosition (row, true).getCentre().toFloat();
    }

    /** Two presses and releases on the row, stamped close enough in time to make a double click however long the
        program takes over the first (on a loaded machine it took longer than the double-click time). A hand whose
        double click opened nothing clicks twice again: on a loaded machine a press whose handling ran the message
        loop for a while was now and then taken for a long one, though stamped short. Up to three times, well apart,
        so that a row that never opens its editor still fails.
    */
    bool doubleClickRow (int row)
    {
        for (int tries = 0; tries < test::timingTries; ++tries)
        {
            if (! test::PeerInput::doubleClick (*list->getListBox(), rowCentre (row)))
                return false;

            if (test::pumpMessagesUntil ([] { return findRenameEditor() != nullptr; }, 1000))
                break;
        }

        test::pumpMessages (50);
        return true;
    }

    /** The open name editor: the foremost modal component, when it is a text editor. */
    static juce::TextEditor* findRenameEditor()
    {
        return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyModalComponent());
    }

    static bool waitUntilClosed()
    {
        return test::pumpMessagesUntil ([] { return findRenameEditor() == nullptr; }, 5000);
    }

    /** Whole patches the pedal received into its edit buffer since its log was cleared. */
    int countPatchLoads() const
    {
        int loads = 0;

        for (const auto& m : pedal->getReceivedMessages())
            loads += m.isSysEx() && m.getRawDataSize() == pedal->getModel().patchLength && m.getRawData()[4] == 0x28;

        return loads;
    }

    /** Program changes the pedal received since its log was cleared. */
    int countSelections() const
    {
        int selections = 0;

        for (const auto& m : pedal->getReceivedMessages())
            selections += m.isProgramChange();

        return selections;
    }

    /** What the pedal received since its log was cleared other than the device's questions (the current cell,
        the edit buffer, a cell's data), in hex.
    */
    juce::StringArray changesSent() const
    {
        juce::StringArray changes;

        for (const auto& m : pedal->getReceivedMessages())
        {
            const auto* d = m.getRawData();
            const auto question =
                m.isSysEx() && m.getRawDataSize() <= 9 && (d[4] == 0x33 || d[4] == 0x29 || d[4] == 0x09);

            if (! question)
                changes.add (juce::String::toHexString (d, juce::jmin (12, m.getRawDataSize())));
        }

        return changes;
    }

    /** Time for the damper of the edit road and the pedal to have taken whatever was sent. */
    void settle()
    {
        test::pumpMessages (600);
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        test::pumpMessages (100);
    }

    dori::VirtualPedal* pedal = nullptr;
    dori::KivPresetListEditor* list = nullptr;
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
};

} // namespace

TEST_F (PatchListRename, ADoubleClickOpensTheEditorOverTheRowAndReturnSendsTheNameDownTheEditRoad)
{
    openPedal();
    const auto cell = pedal->getCurrentCell();
    const auto before = pedal->getEditBuffer();

    ASSERT_TRUE (doubleClickRow (cell));
    auto* editor = findRenameEditor();
    ASSERT_NE (editor, nullptr);

    // The editor lies over the row, one pixel inside it, in the list box, holding the name with all of it
    // selected, in the list's font, and it has the keyboard.
    EXPECT_EQ (editor->getParentComponent(), list->getListBox());
    EXPECT_EQ (editor->getBounds(), list->getListBox()->getRowPosition (cell, true).reduced (1));
    EXPECT_EQ (editor->getText(), device->getCellName (cell));
    EXPECT_FALSE (editor->isMultiLine());
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, editor->getTotalNumChars()));
    EXPECT_EQ (editor->getFont().getHeight(), list->getListFont().getHeight());
    EXPECT_TRUE (test::pumpMessagesUntil ([editor] { return editor->hasKeyboardFocus (true); }, 5000));

    // At most one editor: asking for another while it is open changes nothing.
    list->renameRow (cell + 1);
    EXPECT_EQ (findRenameEditor(), editor);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    const auto picture = test::snapshotOf (*list);
    test::writeSnapshot (picture, "patch-list-rename-editor");

    editor->setText ("LEAD TWO");
    ASSERT_TRUE (test::PeerInput::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (waitUntilClosed());
    settle();

    // The current cell's name goes the way of any edit: one load of the edit buffer, the patch modified.
    EXPECT_EQ (countPatchLoads(), 1);
    EXPECT_EQ (countSelections(), 0);
    EXPECT_NE (pedal->getEditBuffer(), before);
    EXPECT_EQ (device->getCellName (cell).trim(), "LEAD TWO");
    EXPECT_TRUE (view->isModified());
}

TEST_F (PatchListRename, EscapeTheFocusGoingElsewhereAndAClickOutsideCancelTheRename)
{
    openPedal();
    const auto cell = pedal->getCurrentCell();
    const auto name = device->getCellName (cell);
    const auto before = pedal->getEditBuffer();
    auto* box = list->getListBox();

    const struct
    {
        const char* way;
        std::function<void (juce::TextEditor&)> leave;
    } ways[] = {
        { "Escape", [] (juce::TextEditor& e)
          { EXPECT_TRUE (test::PeerInput::pressKey (e, juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "focus elsewhere", [box] (juce::TextEditor&) { box->grabKeyboardFocus(); } },
        { "click on the panel beside the list",
          [this] (juce::TextEditor&)
          {
              EXPECT_TRUE (test::PeerInput::clickAt (*list, { 2, list->getHeight() / 2 },
                                                     juce::ModifierKeys::leftButtonModifier));
          } },
        // Last: the click, once it has ended the rename, goes on to select the row under it.
        { "click on another row",
          [this, cell] (juce::TextEditor&)
          {
              EXPECT_TRUE (test::PeerInput::clickAt (*list->getListBox(), rowCentre (cell + 2).toInt(),
                                                     juce::ModifierKeys::leftButtonModifier));
          } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.way);
        ASSERT_TRUE (doubleClickRow (cell));
        auto* editor = findRenameEditor();
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (test::pumpMessagesUntil ([editor] { return editor->hasKeyboardFocus (true); }, 5000));
        editor->setText ("NEVER");

        way.leave (*editor);
        ASSERT_TRUE (waitUntilClosed());
        settle();

        EXPECT_EQ (device->getCellName (cell), name);
        EXPECT_EQ (countPatchLoads(), 0);
        EXPECT_FALSE (view->isModified());
        EXPECT_EQ (pedal->getCellPatch (cell), before);
    }
}

TEST_F (PatchListRename, TheSameNameSendsNothingAndAChangeOfLetterCaseIsSent)
{
    openPedal();
    const auto cell = pedal->getCurrentCell();
    const auto name = device->getCellName (cell);
    auto recased = name.toLowerCase();

    if (recased == name)
        recased = name.toUpperCase();

    ASSERT_NE (recased, name) << "the name has no letters";

    const struct
    {
        juce::String typed;
        int loads;
    } cases[] = { { name, 0 }, { recased, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        pedal->clearLog();
        list->renameRow (cell);
        auto* editor = findRenameEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (c.typed);
        ASSERT_TRUE (test::PeerInput::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey)));
        ASSERT_TRUE (waitUntilClosed());
        settle();

        EXPECT_EQ (countPatchLoads(), c.loads);
        EXPECT_EQ (view->isModified(), c.loads > 0);
        EXPECT_EQ (device->getCellName (cell), c.typed);
    }
}

TEST_F (PatchListRename, AnotherCellsNewNameIsRefusedSoTheListNeverShowsANameThePedalLacks)
{
    openPedal();
    const auto cell = pedal->getCurrentCell();
    const auto other = cell + 3;
    const auto stored = pedal->getCellPatch (other);
    const auto shown = view->getSavedName();

    list->renameRow (other);
    auto* editor = findRenameEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), device->getCellName (other));
    editor->setText ("ELSEWHERE");
    ASSERT_TRUE (test::PeerInput::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (waitUntilClosed());
    settle();

    EXPECT_NE (device->getCellName (other).trim(), "ELSEWHERE");
    const auto& copy = device->getCellRawData (other);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (juce::MemoryBlock (copy->getRawDataPointer(), (size_t)copy->size()), pedal->getCellPatch (other));
    EXPECT_EQ (changesSent(), juce::StringArray());
    EXPECT_EQ (pedal->getCellPatch (other), stored);
    EXPECT_EQ (pedal->getCurrentCell(), cell);
    EXPECT_FALSE (view->isModified());
    EXPECT_EQ (view->getSavedName(), shown);
}

TEST_F (PatchListRename, ARenameStillOnItsWayWhenTheViewIsGoneDoesNothing)
{
    openPedal();
    const auto other = pedal->getCurrentCell() + 2;
    const auto name = device->getCellName (other);
    juce::WeakReference<dori::KivEditorManager> watched (view.get());
    view.reset();

    // Posted from the list; the window and its view go before the message is handled.
    list->renamePreset (other, "GONE");
    list = nullptr;
    window.reset();
    ASSERT_EQ (watched.get(), nullptr) << "the view outlived its window";

    test::pumpMessages (300);
    EXPECT_EQ (device->getCellName (other), name);
}
