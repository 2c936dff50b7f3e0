#include "common/controls/CallOutDialog.h"
#include "common/ui/StandardLookAndFeel.h"
#include "editor/toolbars/KivCellSelector.h"
#include "tests/app/TestApp.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"
#include "tests/support/StandInDeviceManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/** A pedal of named cells in banks of ten, with loaded flags and an extra cell a test sets. */
class CellsPedal : public test::StandInDevice
{
public:
    // Gives the cells the names "Patch 0", "Patch 1" and so on and marks them loaded; tests then
    // change single entries.
    CellsPedal (dori::KivDeviceManager* manager, int count)
        : test::StandInDevice (manager, "Cells pedal")
    {
        cellCount = count;

        for (int i = 0; i < count; ++i)
        {
            names.add ("Patch " + juce::String (i));
            loaded.push_back (true);
        }
    }

    juce::String getCellNumberText (int cell) const override
    {
        // Ten cells share a letter: cell 11 gives 'A' + 1 and 11 % 10, so "B1". The letters run
        // out after cell 259, "Z9".
        return juce::String::charToString ((juce::juce_wchar) ('A' + cell / 10)) + juce::String (cell % 10);
    }
    juce::String getCellName (int cell) override { return names[cell]; }
    // There is no range check, so the cell must lie between 0 and count - 1.
    bool isCellLoaded (int cell) override { return loaded[(size_t)cell]; }
    bool isExtraCell (int cell) const override { return cell == extraCell; }

    juce::StringArray names;
    std::vector<bool> loaded;
    // No cell has the number -1, so there is no extra cell until a test sets one.
    int extraCell = -1;
};

class Manager : public test::StandInDeviceManager
{
public:
    void setCurrent (std::shared_ptr<dori::KivDevice> device) { currentDevice = std::move (device); }
};

/** Records every answer of a selector. */
struct Chooser : dori::KivCellSelector::Listener
{
    void userChooseByCellSelector (int cell, int contextId) override { answers.push_back ({ cell, contextId }); }

    std::vector<std::pair<int, int>> answers;
};

class CellSelector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dori::KivDeviceManager::setForumManagerMaker ({});
        look.updateDerivedColours();
        // The look is a member of the fixture, so it is the default only for the length of a test;
        // TearDown takes it back before the member is destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        manager = std::make_shared<Manager>();
    }

    void TearDown() override
    {
        // Closing a modal component finishes through the message queue. Pumping lets open
        // call-outs delete their selectors while the manager, its device and the look still exist.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (50);
        manager->setCurrent (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The manager shares ownership, so the pedal stays alive even if the caller drops the result.
    // Names, flags and the extra cell are to be set before the selector is built.
    std::shared_ptr<CellsPedal> makePedal (int cells, int current)
    {
        auto pedal = std::make_shared<CellsPedal> (manager.get(), cells);
        pedal->setCurrentCell (current);
        manager->setCurrent (pedal);
        return pedal;
    }

    /** Shows a selector as the openers do, in a centred call-out that owns it. */
    dori::KivCellSelector* launch (int contextId, Chooser& chooser)
    {
        // The call-out takes over this object, so the returned pointer dangles once the call-out
        // closes. Tests that have to notice the closing hold it in a WeakReference.
        auto* selector = new dori::KivCellSelector (manager.get(), contextId);
        selector->addListener (&chooser);
        cmn::CallOutDialog::launch ("Choose", selector, {});
        test::pumpMessages (50);
        return selector;
    }

    /** The row's area inside the list box, for clicks. */
    static juce::Rectangle<int> rowArea (dori::KivCellSelector& selector, int row)
    {
        // With true, the position is relative to the list box and takes scrolling into account,
        // which is what a click on the list box needs.
        return selector.getListBox().getRowPosition (row, true);
    }

    /** The strongest alpha a row's painting leaves on a transparent image. */
    static int strongestAlpha (dori::KivCellSelector& selector, int row)
    {
        // Starts fully transparent, so the alpha found afterwards comes from the row's painting
        // alone.
        juce::Image image (juce::Image::ARGB, 200, 29, true, juce::SoftwareImageType());
        {
            // The Graphics object ends with this block, so that the drawing is complete before the
            // pixels are read.
            juce::Graphics g (image);
            selector.paintListBoxItem (row, g, image.getWidth(), image.getHeight(), false);
        }
        int strongest = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                strongest = juce::jmax (strongest, (int)image.getPixelAt (x, y).getAlpha());

        return strongest;
    }

    test::TestApp app;
    cmn::StandardLookAndFeel look;
    std::shared_ptr<Manager> manager;
};

} // namespace

TEST_F (CellSelector, ListsEveryCellAsItsLabelInBracketsAndItsNameAndDimsTheUnreadOnes)
{
    auto pedal = makePedal (12, 0);
    pedal->names.set (11, "Long Lead");
    pedal->loaded[3] = false;
    pedal->loaded[11] = false;

    // Built after the flags are set and without a call-out, as nothing here needs a click.
    dori::KivCellSelector selector (manager.get(), 10045);

    ASSERT_EQ (selector.getNumRows(), 12);
    EXPECT_EQ (selector.getRows()[0], "[ A0 ]  Patch 0");
    EXPECT_EQ (selector.getRows()[11], "[ B1 ]  Long Lead");

    for (int row = 0; row < 12; ++row)
        EXPECT_EQ (selector.isRowDimmed (row), row == 3 || row == 11) << "row " << row;

    // Unread rows keep their text, only fainter: the text colour is opaque, so the alpha tells them apart.
    EXPECT_EQ (strongestAlpha (selector, 2), 255);
    // Half of the opaque 255 is 127.5; the tolerance of 2 leaves room for rounding.
    EXPECT_NEAR (strongestAlpha (selector, 3), 128, 2);
    // Twelve cells end at row 11, so 12 is the first index without a cell, and painting it must
    // not fail.
    EXPECT_EQ (strongestAlpha (selector, 12), 0) << "a row past the end paints nothing";
}

// No pedal is made here, so the manager has no current device. OK still answers, with -1 in place
// of a cell.
TEST_F (CellSelector, WithoutACurrentDeviceListsNothingAndOkReportsNoCell)
{
    Chooser chooser;
    auto* selector = launch (10045, chooser);

    EXPECT_EQ (selector->getNumRows(), 0);
    ASSERT_TRUE (test::PeerInput::click (selector->getOkButton()));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! chooser.answers.empty(); }, 5000));
    EXPECT_EQ (chooser.answers, (std::vector<std::pair<int, int>>{ { -1, 10045 } }));
}

TEST_F (CellSelector, IsTwentyFourUnitsSquareWithButtonsOfThreeByOneUnitsEightTenthsSideBySideBelowTheList)
{
    makePedal (40, 0);
    dori::KivCellSelector selector (manager.get(), 1);
    const auto u = cmn::AppBase::getFontHeightUnit();
    // The pixel figures below hold only for a unit of 16, so another unit stops the test here.
    ASSERT_EQ (u, 16);

    EXPECT_EQ (selector.getWidth(), 24 * cmn::AppBase::getCharWidthUnit());
    EXPECT_EQ (selector.getHeight(), 24 * u);
    EXPECT_EQ (selector.getListBox().getRowHeight(), 29);
    EXPECT_EQ (selector.getOkButton().getName(), "OK Button");
    EXPECT_EQ (selector.getCancelButton().getName(), "Cancel Button");

    selector.setSize (300, 400);
    const auto ok = selector.getOkButton().getBounds();
    const auto cancel = selector.getCancelButton().getBounds();
    // The 280 pixels inside the margins less two buttons leave 106, and 106 / 3 is 35 in whole
    // numbers. OK therefore starts at x = 45 and Cancel at 167, both at y = 351. The list ends at
    // 338, 13 pixels above them.
    const auto third = (280 - 87 - 87) / 3;

    EXPECT_EQ (ok, juce::Rectangle<int> (10 + third, 400 - 20 - 29, 87, 29));
    EXPECT_EQ (cancel, juce::Rectangle<int> (10 + third + 87 + third, 400 - 20 - 29, 87, 29));
    EXPECT_EQ (selector.getListBox().getBounds(), juce::Rectangle<int> (10, 10, 280, 400 - 20 - 10 - 29 - 13));
}

TEST_F (CellSelector, PreselectsTheCurrentCellWithTheRowAboveItInSight)
{
    struct Case
    {
        int cells, current, extra, selected;
    };

    // The first three cases take a cell in the middle, the first and the last. In the fourth the
    // current cell is the extra one, so no row may be selected.
    for (const auto& c :
         { Case{ 60, 40, -1, 40 }, Case{ 60, 0, -1, 0 }, Case{ 60, 59, -1, 59 }, Case{ 60, 59, 59, -1 } })
    {
        SCOPED_TRACE ("current " + juce::String (c.current) + ", extra " + juce::String (c.extra));
        auto pedal = makePedal (c.cells, c.current);
        pedal->extraCell = c.extra;
        Chooser chooser;
        auto* selector = launch (10045, chooser);
        auto& list = selector->getListBox();

        EXPECT_EQ (list.getSelectedRow(), c.selected);
        EXPECT_EQ (list.getNumSelectedRows(), c.selected >= 0 ? 1 : 0);

        if (c.selected >= 0)
        {
            const auto view = list.getViewport()->getViewArea();

            // For cell 40 the rows 39 and 40 must be in sight; for cell 0 the jmax keeps the row
            // above from becoming -1.
            for (const auto row : { juce::jmax (c.selected - 1, 0), c.selected })
            {
                // The view area is in the coordinates of the scrolled content, where row 40 at a
                // height of 29 covers 1160 to 1189. The area is one pixel wide and moved to the
                // view's x, so only the vertical position counts.
                const auto area = juce::Rectangle<int> (0, row * list.getRowHeight(), 1, list.getRowHeight());
                EXPECT_TRUE (view.contains (area.withX (view.getX())))
                    << "row " << row << " not fully in sight of " << view.toString() << " " << area.toString();
            }
        }

        if (c.current == 40)
            test::writeSnapshot (test::snapshotOf (*selector), "cell-selector");

        // Closes the call-out while this round's chooser still exists, so that an answer sent by
        // mistake would be recorded.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (50);
        EXPECT_TRUE (chooser.answers.empty()) << "closing the call-out otherwise tells nobody";
    }
}

TEST_F (CellSelector, ReportsTheChosenCellOnlyThroughOkCancelOrADoubleClickAndThenCloses)
{
    enum Action
    {
        okAsOpened,
        okOnClickedRow,
        cancel,
        doubleClick,
        returnKey
    };

    // The row is read only by the actions that click one, the others carry -1. An empty expected
    // list means that the selector must stay open and silent.
    struct Case
    {
        const char* name;
        int current, extra;
        Action action;
        int row;
        std::vector<std::pair<int, int>> expected;
    };

    const Case cases[] = {
        { "OK on the preselected cell", 5, -1, okAsOpened, -1, { { 5, 77 } } },
        { "OK without a row", 5, 5, okAsOpened, -1, { { -1, 77 } } },
        { "OK on an unread row", 5, -1, okOnClickedRow, 2, { { 2, 77 } } },
        { "Cancel with a row", 5, -1, cancel, -1, { { -1, 77 } } },
        { "double click", 5, -1, doubleClick, 7, { { 7, 77 } } },
        { "Return", 5, -1, returnKey, -1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto pedal = makePedal (10, c.current);
        pedal->extraCell = c.extra;
        // Cell 2 is unread in every case; the case that clicks it shows that a dimmed row can
        // still be chosen.
        pedal->loaded[2] = false;
        Chooser chooser;
        // Turns null when the call-out deletes the selector, which is how the wait further down
        // sees that it has closed.
        juce::WeakReference<dori::KivCellSelector> selector (launch (77, chooser));
        ASSERT_NE (selector.get(), nullptr);
        ASSERT_EQ (cmn::CallOutDialog::getOpenCount(), 1);

        switch (c.action)
        {
            case okAsOpened:
                ASSERT_TRUE (test::PeerInput::click (selector->getOkButton()));
                break;
            case okOnClickedRow:
                ASSERT_TRUE (test::PeerInput::clickAt (selector->getListBox(), rowArea (*selector, c.row).getCentre(),
                                                       juce::ModifierKeys::leftButtonModifier));
                // Separates a click that missed its row from an OK that reported the wrong cell.
                ASSERT_EQ (selector->getListBox().getSelectedRow(), c.row);
                ASSERT_TRUE (test::PeerInput::click (selector->getOkButton()));
                break;
            case cancel:
                ASSERT_TRUE (test::PeerInput::click (selector->getCancelButton()));
                break;
            case doubleClick:
                // Stamped as a hand makes it: two clicks with waits between could fall apart on a loaded machine.
                ASSERT_TRUE (test::PeerInput::doubleClick (selector->getListBox(),
                                                           rowArea (*selector, c.row).getCentre().toFloat()));
                test::pumpMessages (30);
                break;
            case returnKey:
                selector->getListBox().grabKeyboardFocus();
                test::pumpMessages (30);
                test::PeerInput::pressKey (*selector, juce::KeyPress (juce::KeyPress::returnKey));
                break;
        }

        // That nothing happens can only be shown by waiting for a while. The call-out is then
        // closed by hand, as the next case expects exactly one to be open.
        if (c.expected.empty())
        {
            test::pumpMessages (300);
            EXPECT_TRUE (chooser.answers.empty());
            EXPECT_NE (selector.get(), nullptr) << "the selector closed without a choice";
            EXPECT_EQ (cmn::CallOutDialog::getOpenCount(), 1);
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        }
        else
        {
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return selector.get() == nullptr; }, 5000))
                << "the call-out stays open";
            EXPECT_EQ (chooser.answers, c.expected);
            EXPECT_EQ (cmn::CallOutDialog::getOpenCount(), 0);
        }

        test::pumpMessages (50);
    }
}

TEST_F (CellSelector, TellsEachListenerOnceNewestFirstSkippingOnesRemovedMeanwhile)
{
    makePedal (10, 4);

    // Notes its id when called and can remove another listener in the middle of the round.
    struct Ordered : dori::KivCellSelector::Listener
    {
        void userChooseByCellSelector (int cell, int) override
        {
            order.push_back (id);

            if (toRemove != nullptr)
                selector->removeListener (toRemove);

            juce::ignoreUnused (cell);
        }

        int id = 0;
        std::vector<int>& order;
        dori::KivCellSelector* selector = nullptr;
        dori::KivCellSelector::Listener* toRemove = nullptr;
        Ordered (int i, std::vector<int>& o)
            : id (i)
            , order (o)
        {
        }
    };

    std::vector<int> order;
    Ordered first (1, order), second (2, order), third (3, order);
    Chooser chooser;
    auto* selector = launch (5, chooser);
    selector->removeListener (&chooser);

    // The second listener is added twice but removed once, during the third's call. The expected
    // order of 3, 1 therefore also shows that no other entry for it is left.
    for (auto* l : { &first, &second, &second, &third })
        selector->addListener (l);

    // A null listener must be harmless, both when added and when the answer goes round.
    selector->addListener (nullptr);
    // These can be set only now, as the selector did not exist when the listeners were made.
    third.selector = selector;
    third.toRemove = &second;

    ASSERT_TRUE (test::PeerInput::click (selector->getOkButton()));
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getOpenCount() == 0; }, 5000));
    EXPECT_EQ (order, (std::vector<int>{ 3, 1 }));
    EXPECT_TRUE (chooser.answers.empty());
}

TEST_F (CellSelector, DropsAResultWhoseSelectorIsGoneBeforeItArrives)
{
    makePedal (10, 4);
    Chooser chooser;
    // Held by the test and not by a call-out, because the test itself decides when the selector is
    // destroyed.
    auto selector = std::make_unique<dori::KivCellSelector> (manager.get(), 3);
    selector->addListener (&chooser);

    // Calls the handler directly and destroys the selector before messages are pumped. The result
    // is still on its way then, and must neither reach the chooser nor touch the deleted selector.
    selector->buttonClicked (&selector->getOkButton());
    selector.reset();
    test::pumpMessages (100);

    EXPECT_TRUE (chooser.answers.empty());
}
