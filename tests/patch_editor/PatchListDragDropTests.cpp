#include "common/base/PrivateFolder.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "editor/patch_panels/KivPresetVolumeEditor.h"
#include "tests/patch_editor/RealPointer.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"

namespace
{

/** The editor view of a virtual pedal in the main window, with rows of its patch list dragged and files
    dropped onto them.
*/
class PatchListDragDrop : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        // Wide enough for the side bars to stay docked: a floating one folds away a quarter of a second after
        // nothing in it has the keyboard focus, and a press meant for a row then met the folded bar's tab, which
        // under the sanitizers on a loaded machine came before the drag 2 runs of 5.
        windowBounds = { 0, 0, 1600, 900 };
        test::MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
        app->applyTheme (false);
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("patch-list-drops-" + juce::String::toHexString (juce::Random().nextInt64()));
        ASSERT_TRUE (folder.createDirectory());

        // The display's own pointer rests away from the windows: where they appear under it, the window system
        // reports it, buttons up, in the middle of the mouse events a test sends.
        test::RealPointer().moveToScreen ({ 1900, 1070 });
    }

    void TearDown() override
    {
        view.reset();
        device.reset();
        test::MainWindowFixture::TearDown();
        folder.deleteRecursively();
    }

    /** Opens the editor on the pedal added, with its current cell settled and shown in the list. */
    void openOn (bool added, const juce::String& name)
    {
        ASSERT_TRUE (openEditorOn (added, name, device, view));
        list = view->getListEditor();
        ASSERT_NE (list, nullptr);
        ASSERT_TRUE (waitUntilListIsOn (device->getCurrentCell()));
        test::pumpMessages (300);
    }

    bool waitUntilListIsOn (int cell, int timeoutMs = 10000)
    {
        return test::pumpMessagesUntil (
            [this, cell]
            {
                return device->getCurrentCell() == cell && view->getShownCell() == cell &&
                       list->getListBox()->getSelectedRow() == cell;
            },
            timeoutMs);
    }

    /** The centre of a row in the list box, scrolled into view first. */
    juce::Point<float> rowCentre (int row)
    {
        list->getListBox()->scrollToEnsureRowIsOnscreen (row);
        return list->getListBox()->getRowPosition (row, true).getCentre().toFloat();
    }

    /** The same point in the panel's coordinates, as the file drop handlers get it. */
    juce::Point<int> panelPointOf (int row)
    {
        return list->getLocalPoint (list->getListBox(), rowCentre (row)).toInt();
    }

    /** Presses on the row and moves the mouse with the button held until a drag is under way. Now and then,
        and more often on a loaded machine, a press starts no drag although the row may be dragged; the hand
        then lets go, waits and tries again (six attempts unless told otherwise). Each of the six small moves of
        an attempt waits up to stepWaitMs for the drag to begin.
    */
    bool startRowDrag (int row, int attempts = 6, int stepWaitMs = 1500)
    {
        auto& box = *list->getListBox();
        const auto from = rowCentre (row);

        for (int attempt = 0; attempt < attempts && ! list->isDragAndDropActive(); ++attempt)
        {
            if (attempt > 0)
            {
                test::PeerInput::release (box, from);
                test::pumpMessages (1000);
            }

            if (! test::PeerInput::press (box, from))
                return false;

            test::pumpMessages (20);

            for (int step = 1; step <= 6 && ! list->isDragAndDropActive(); ++step)
            {
                test::PeerInput::drag (box, from + juce::Point<float> (0.0f, 3.0f * (float)step));
                // A drag takes a while to begin under the sanitizers on two busy cores: 300 ms a step was seen
                // to be too short for every attempt.
                test::pumpMessagesUntil ([this] { return list->isDragAndDropActive(); }, stepWaitMs);
            }
        }

        return list->isDragAndDropActive();
    }

    /** A hand on the real pointer: onto the row at the point, button down, a few pixels down until the drag is under
        way. The button stays down.
    */
    void pressAndDragWith (test::RealPointer& pointer, juce::Point<int> from)
    {
        auto& box = *list->getListBox();
        ASSERT_TRUE (pointer.moveTo (box, from));
        ASSERT_TRUE (test::pumpMessagesUntil ([&box] { return box.isMouseOver (true); }, 5000));
        ASSERT_TRUE (pointer.setButton (true));
        ASSERT_TRUE (test::pumpMessagesUntil ([&box] { return box.isMouseButtonDown (true); }, 5000));

        for (int step = 1; step <= 6 && ! list->isDragAndDropActive(); ++step)
        {
            pointer.moveTo (box, from + juce::Point<int> (0, 3 * step));
            test::pumpMessagesUntil ([this] { return list->isDragAndDropActive(); }, 300);
        }

        ASSERT_TRUE (list->isDragAndDropActive()) << dragState();
    }

    /** What decides whether a row drag may start, for the message of a failed check: besides the pedal's cell
        and modal components, where the mouse's presses went and every visible window in front of the main
        one (the framework gives a press to no component at a point that such a window covers, even one that
        ignores clicks).
    */
    juce::String dragState() const
    {
        auto text = "selected row " + juce::String (list->getListBox()->getSelectedRow()) + ", current cell " +
                    juce::String (device->getCurrentCell()) + ", modal components " +
                    juce::String (juce::ModalComponentManager::getInstance()->getNumModalComponents());

        const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        const auto* under = mouse.getComponentUnderMouse();
        text << ", under the mouse " << (under != nullptr ? juce::String (typeid (*under).name()) : "nothing")
             << (mouse.isDragging() ? " (button down)" : "");

        // Windows after the main one in the desktop's order lie in front of it.
        auto& desktop = juce::Desktop::getInstance();
        auto mainSeen = false;

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* c = desktop.getComponent (i);
            mainSeen = mainSeen || c == window.get();

            if (mainSeen && c != window.get() && c->isVisible())
                text << ", in front " << typeid (*c).name() << " at " << c->getScreenBounds().toString();
        }

        return text;
    }

    /** A patch file of the pedal's current cell, written straight into the test's own folder. */
    juce::File makePatchFile (const juce::String& fileName)
    {
        const auto file = folder.getChildFile (fileName);
        device->getFileManager()->exportCurrentPatch (cmn::FileURL (file.getFullPathName()), true);
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        return file;
    }

    juce::File folder;
    dori::KivPresetListEditor* list = nullptr;
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
};

juce::SparseSet<int> rowSet (int row)
{
    juce::SparseSet<int> rows;
    rows.addRange ({ row, row + 1 });
    return rows;
}

int countPatchLoads (dori::VirtualPedal& pedal)
{
    int loads = 0;

    for (const auto& m : pedal.getReceivedMessages())
        loads += m.isSysEx() && m.getRawDataSize() == pedal.getModel().patchLength && m.getRawData()[4] == 0x28;

    return loads;
}

} // namespace

TEST_F (PatchListDragDrop, DraggingTheCurrentRowOntoAnotherRowMovesItsPatchThereOnThePedalAndOntoItselfNothing)
{
    auto* pedal = layer->addZxNPedal ("V3i", "2.20");
    ASSERT_NO_FATAL_FAILURE (openOn (pedal != nullptr, "Vora V3i"));
    ASSERT_TRUE (pedal->sendFootswitchSelection (12));
    ASSERT_TRUE (waitUntilListIsOn (12));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (300);

    const auto ten = pedal->getCellPatch (10), eleven = pedal->getCellPatch (11), twelve = pedal->getCellPatch (12);
    auto& box = *list->getListBox();

    // Onto itself: the drop mark shows nowhere else and the pedal's memory stays as it was.
    ASSERT_TRUE (startRowDrag (12)) << dragState();
    ASSERT_TRUE (test::PeerInput::drag (box, rowCentre (12)));
    test::pumpMessages (50);
    EXPECT_EQ (list->getDropTargetRow(), 12);
    ASSERT_TRUE (test::PeerInput::release (box, rowCentre (12)));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! list->isDragAndDropActive(); }, 5000));
    test::pumpMessages (500);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (pedal->getCurrentCell(), 12);
    EXPECT_EQ (pedal->getCellPatch (10), ten);
    EXPECT_EQ (pedal->getCellPatch (11), eleven);
    EXPECT_EQ (pedal->getCellPatch (12), twelve);
    EXPECT_EQ (list->getDropTargetRow(), -1);
    EXPECT_EQ (list->getDragSourceRow(), -1);

    // Onto row 10: the patch of cell 12 goes there and the cells between move up by one.
    ASSERT_TRUE (startRowDrag (12)) << dragState();
    EXPECT_EQ (list->getDragSourceRow(), 12);
    ASSERT_TRUE (test::PeerInput::drag (box, rowCentre (10)));
    test::pumpMessages (50);
    EXPECT_EQ (list->getDropTargetRow(), 10);
    test::writeSnapshot (test::snapshotOf (*list), "patch-list-drop-target");
    ASSERT_TRUE (test::PeerInput::release (box, rowCentre (10)));
    EXPECT_EQ (list->getDropTargetRow(), -1);

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getCurrentCell() == 10; }, 15000));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getCellPatch (10) == twelve; }, 15000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (pedal->getCellPatch (11), ten);
    EXPECT_EQ (pedal->getCellPatch (12), eleven);
    EXPECT_EQ (list->getDragSourceRow(), -1);
}

TEST_F (PatchListDragDrop, ARowDragOffersThePatchAsANamedFileInTheUsersPrivateFolderThatMayBeMoved)
{
    auto* pedal = layer->addZxNPedal ("V3i", "2.20");
    ASSERT_NO_FATAL_FAILURE (openOn (pedal != nullptr, "Vora V3i"));
    const auto cell = device->getCurrentCell();

    ASSERT_TRUE (startRowDrag (cell)) << dragState();
    const auto file = list->getDragFile();
    const auto expectedName =
        dori::KivFileManager::makeLegalFileName (device->getCellName (cell).trim()) + "." + device->getModelCode();
    EXPECT_EQ (file.getFileName(), expectedName);
    // In the user's own folder, where no one else may take or read the name.
    EXPECT_EQ (file.getParentDirectory(), dori::KivFileManager::getTemporaryPatchFolder());
    EXPECT_TRUE (cmn::PrivateFolder::isPrivate (file.getParentDirectory()));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (device->getFileManager()->isPresetFile (file.getFullPathName()));

    juce::StringArray offered;
    auto canMove = false;
    EXPECT_TRUE (list->shouldDropFilesWhenDraggedExternally ({ {}, nullptr, {} }, offered, canMove));
    EXPECT_EQ (offered, juce::StringArray (file.getFullPathName()));
    EXPECT_TRUE (canMove);

    ASSERT_TRUE (test::PeerInput::release (*list->getListBox(), rowCentre (cell)));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! list->isDragAndDropActive(); }, 5000));
}

TEST_F (PatchListDragDrop, TheDragFileDroppedBackOntoARowIsAMoveNotAnImport)
{
    auto* pedal = layer->addPedal ("R1ad", "1.30");
    ASSERT_NO_FATAL_FAILURE (openOn (pedal != nullptr, "Vora R1ad"));
    const auto cell = device->getCurrentCell();
    const auto target = cell + 3;
    const auto own = pedal->getCellPatch (cell), other = pedal->getCellPatch (target);
    ASSERT_NE (own, other);

    // Dragged out of the program: the drag ends there, and its file comes back later as a file drop.
    ASSERT_TRUE (startRowDrag (cell)) << dragState();
    const auto file = list->getDragFile();
    ASSERT_TRUE (test::PeerInput::release (*view->getToolbar(), { 5.0f, 5.0f }));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! list->isDragAndDropActive(); }, 5000));
    ASSERT_TRUE (file.existsAsFile());

    ASSERT_TRUE (list->isInterestedInFileDrag ({ file.getFullPathName() }));
    list->filesDropped ({ file.getFullPathName() }, panelPointOf (target).x, panelPointOf (target).y);

    // The classic families exchange the two patches, both stored.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getCellPatch (target) == own; }, 10000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (pedal->getCellPatch (cell), other);
}

TEST_F (PatchListDragDrop, TheDragFileDroppedBackOnceAnotherRowIsSelectedIsImportedNotTakenForAMoveOfThatRow)
{
    auto* pedal = layer->addPedal ("R1ad", "1.30");
    ASSERT_NO_FATAL_FAILURE (openOn (pedal != nullptr, "Vora R1ad"));
    const auto cell = device->getCurrentCell();
    const auto selected = cell + 1, target = cell + 3;
    const auto own = pedal->getCellPatch (cell);
    const auto selectedPatch = pedal->getCellPatch (selected), other = pedal->getCellPatch (target);
    ASSERT_NE (selectedPatch, other);

    ASSERT_TRUE (startRowDrag (cell)) << dragState();
    const auto file = list->getDragFile();
    ASSERT_TRUE (test::PeerInput::release (*view->getToolbar(), { 5.0f, 5.0f }));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! list->isDragAndDropActive(); }, 5000));

    // The user goes on to another row; the file still holds the first row's patch.
    view->selectPatchRow (selected);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->getCurrentCell() == selected; }, 10000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    list->filesDropped ({ file.getFullPathName() }, panelPointOf (target).x, panelPointOf (target).y);

    // Imported into the target: the file's patch arrives there, and the selected row keeps its own patch.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getCurrentCell() == target; }, 10000));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getEditBuffer() == own; }, 10000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (pedal->getCellPatch (selected), selectedPatch);
}

TEST_F (PatchListDragDrop, AFileFromOutsideAfterARowDragEndedElsewhereIsImportedNotMoved)
{
    auto* pedal = layer->addPedal ("R1ad", "1.30");
    ASSERT_NO_FATAL_FAILURE (openOn (pedal != nullptr, "Vora R1ad"));
    const auto cell = device->getCurrentCell();
    const auto target = cell + 2;
    const auto outside = makePatchFile ("From elsewhere.R1ad");
    const auto own = pedal->getCellPatch (cell), other = pedal->getCellPatch (target);

    // A row drag that ends on no target at all (the view's toolbar takes no drops) leaves no mark behind.
    ASSERT_TRUE (startRowDrag (cell)) << dragState();
    ASSERT_TRUE (test::PeerInput::release (*view->getToolbar(), { 5.0f, 5.0f }));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! list->isDragAndDropActive(); }, 5000));
    EXPECT_EQ (list->getDragSourceRow(), -1);

    pedal->clearLog();
    list->filesDropped ({ outside.getFullPathName() }, panelPointOf (target).x, panelPointOf (target).y);

    // Imported: the pedal goes to the cell and takes the file's patch into its edit buffer, which this family
    // keeps in the cell; the cell the drag started from keeps its own patch (a move would have exchanged them).
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getCurrentCell() == target; }, 10000));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return countPatchLoads (*pedal) >= 1; }, 10000));
    test::pumpMessages (500);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (countPatchLoads (*pedal), 1);
    EXPECT_EQ (pedal->getEditBuffer(), own);
    EXPECT_EQ (pedal->getCellPatch (cell), own);
    EXPECT_NE (pedal->getCellPatch (target), other);
    EXPECT_TRUE (view->isModified());
}

TEST_F (PatchListDragDrop, OfSeveralPatchFilesDroppedOnARowOnlyTheFirstIsImportedOnceThePedalIsOnThatCell)
{
    auto* pedal = layer->addPedal ("R1ad", "1.30");
    ASSERT_NO_FATAL_FAILURE (openOn (pedal != nullptr, "Vora R1ad"));
    const auto cell = device->getCurrentCell();
    const auto first = makePatchFile ("First.R1ad");
    const auto own = pedal->getCellPatch (cell);

    // The second file holds another patch: the one of the cell after.
    ASSERT_TRUE (pedal->sendFootswitchProgramChange (cell + 1));
    ASSERT_TRUE (waitUntilListIsOn (cell + 1));
    const auto second = makePatchFile ("Second.R1ad");
    const auto target = cell + 4;
    const auto before = pedal->getCellPatch (target);

    pedal->setReplyLatency (400);
    pedal->clearLog();
    list->filesDropped ({ first.getFullPathName(), second.getFullPathName() }, panelPointOf (target).x,
                        panelPointOf (target).y);

    // Nothing goes into the edit buffer before the pedal reports the cell it was asked for.
    test::pumpMessages (150);
    EXPECT_NE (device->getCurrentCell(), target);
    EXPECT_EQ (countPatchLoads (*pedal), 0);

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return countPatchLoads (*pedal) >= 1; }, 10000));
    test::pumpMessages (800);
    ASSERT_TRUE (pedal->waitUntilIdle (3000));
    EXPECT_EQ (pedal->getCurrentCell(), target);
    EXPECT_EQ (countPatchLoads (*pedal), 1);
    EXPECT_EQ (pedal->getEditBuffer(), own);
    EXPECT_NE (pedal->getEditBuffer(), before);
}

TEST_F (PatchListDragDrop, AFileDroppedOnARowThePedalNeverGoesToIsNotImportedAtALaterVisitAndTheGuitaristIsTold)
{
    auto* pedal = layer->addPedal ("R1ad", "1.30");
    ASSERT_NO_FATAL_FAILURE (openOn (pedal != nullptr, "Vora R1ad"));
    const auto cell = device->getCurrentCell();
    const auto file = makePatchFile ("Dropped.R1ad");
    const auto own = pedal->getCellPatch (cell);

    // The pedal loses the selection of the row the file was dropped on, and the guitarist gets on with the
    // evening: a while later his foot takes the pedal to that cell (and, in the second case, another cell came
    // first). That visit is his own: the file must not land in the cell, which this family would keep at once.
    for (const bool otherCellFirst : { false, true })
    {
        const auto target = cell + (otherCellFirst ? 5 : 3);
        const auto before = pedal->getCellPatch (target);
        ASSERT_NE (before, own);

        pedal->setLosesProgramChanges (true);
        pedal->clearLog();
        list->filesDropped ({ file.getFullPathName() }, panelPointOf (target).x, panelPointOf (target).y);
        test::pumpMessages (otherCellFirst ? 500 : dori::KivEditorManager::importSelectionWaitMs + 1000);
        pedal->setLosesProgramChanges (false);

        if (otherCellFirst)
        {
            ASSERT_TRUE (pedal->sendFootswitchProgramChange (cell + 1));
            ASSERT_TRUE (waitUntilListIsOn (cell + 1));
        }

        const auto* told = test::findAlert ("Warning");
        const auto toldText =
            told != nullptr ? test::messageOf (const_cast<juce::AlertWindow*> (told)) : juce::String();
        closeBoxes();

        ASSERT_TRUE (pedal->sendFootswitchProgramChange (target));
        ASSERT_TRUE (waitUntilListIsOn (target));
        test::pumpMessages (1000);
        ASSERT_TRUE (pedal->waitUntilIdle (2000));

        EXPECT_EQ (countPatchLoads (*pedal), 0) << "other cell first " << (int)otherCellFirst;
        EXPECT_EQ (pedal->getCellPatch (target), before) << "other cell first " << (int)otherCellFirst;
        EXPECT_EQ (pedal->getEditBuffer(), before) << "other cell first " << (int)otherCellFirst;
        EXPECT_FALSE (view->isModified()) << "other cell first " << (int)otherCellFirst;
        EXPECT_TRUE (toldText.contains ("Dropped.R1ad") && toldText.contains ("not imported"))
            << "told \"" << toldText << "\", other cell first " << (int)otherCellFirst;

        // Back on the cell of the file for the next case.
        ASSERT_TRUE (pedal->sendFootswitchProgramChange (cell));
        ASSERT_TRUE (waitUntilListIsOn (cell));
        test::pumpMessages (300);
    }

    EXPECT_EQ (pedal->getCellPatch (cell), own);
}

TEST_F (PatchListDragDrop,
        APatchDroppedOrLoadedIntoAnotherCellOfAnNFourPedalIsInItsCopyAndEditMemoryHoweverLateThePedalAnswers)
{
    auto* pedal = layer->addZxNPedal ("V3i", "2.20");
    ASSERT_NO_FATAL_FAILURE (openOn (pedal != nullptr, "Vora V3i"));
    ASSERT_TRUE (pedal->sendFootswitchSelection (20));
    ASSERT_TRUE (waitUntilListIsOn (20));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    // The file's patch differs from the cells it is brought into in more than its name: the volume, stored.
    ASSERT_NE (view->getVolumeEditor(), nullptr);
    view->getVolumeEditor()->getSlider().setValue (view->getVolumeEditor()->getValue() == 17 ? 18 : 17,
                                                   juce::sendNotificationSync);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return view->isModified(); }, 5000));
    ASSERT_TRUE (client->invoke (juce::ApplicationCommandTarget::InvocationInfo (10028), false));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! view->isModified(); }, 5000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    const auto file = makePatchFile ("Dropped." + device->getModelCode());
    dori::KivFileManager::PresetList records;
    ASSERT_TRUE (
        device->getFileManager()->readPresetsFromFile (cmn::FileURL (file.getFullPathName()), records, true).wasOk());
    ASSERT_FALSE (records.empty());
    const auto& raw = *records.front()->getRawData();
    const juce::MemoryBlock dropped (raw.getRawDataPointer(), (size_t)raw.size());

    // The pedal reports the cell, the device asks for the patch it now plays, and the editor brings the file in (or
    // the patch the online browser loads into the cell) as the report reaches it: the answer to that question,
    // arriving after the patch came in (at once on a busy machine, always on a pedal that takes its time), holds the
    // stored patch it replaces.
    struct Case
    {
        const char* road;
        bool dropped;
        int latency;
        int target;
    };

    const Case cases[] = { { "dropped", true, 0, 23 }, { "dropped", true, 30, 24 }, { "dropped", true, 150, 25 },
                           { "loaded", false, 0, 33 }, { "loaded", false, 30, 34 }, { "loaded", false, 150, 35 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.road) + ", latency " + juce::String (c.latency));
        const auto target = c.target;
        const auto latency = c.latency;
        dori::KivEffectInfoSet ours, theirs;
        int position = 0;
        device->getCellEffects (20, ours, &position);
        device->getCellEffects (target, theirs, &position);
        ASSERT_FALSE (ours.isEqual (theirs)) << "cell " << target;
        const auto stored = pedal->getCellPatch (target);

        pedal->setReplyLatency (latency);

        if (c.dropped)
            list->filesDropped ({ file.getFullPathName() }, panelPointOf (target).x, panelPointOf (target).y);
        else
            view->installPatchToCell (target, records.front());

        ASSERT_TRUE (waitUntilListIsOn (target));
        test::pumpMessages (1500);
        ASSERT_TRUE (pedal->waitUntilIdle (3000));
        pedal->setReplyLatency (0);

        const auto& copy = device->getCellRawData (target);
        ASSERT_NE (copy, nullptr);
        EXPECT_EQ (juce::MemoryBlock (copy->getRawDataPointer(), (size_t)copy->size()), dropped);
        EXPECT_EQ (pedal->getEditBuffer(), dropped);
        EXPECT_EQ (pedal->getCellPatch (target), stored);
        EXPECT_TRUE (view->isModified());

        // The foot switch leaves the patch brought unsaved: the pedal drops it, and so does the program's copy of the
        // cell.
        ASSERT_TRUE (pedal->sendFootswitchSelection (20));
        ASSERT_TRUE (waitUntilListIsOn (20));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        test::pumpMessages (300);
        EXPECT_EQ (pedal->getCellPatch (target), stored);
    }
}

TEST_F (PatchListDragDrop, OnlyAnExistingPatchFileOfThisPedalIsOfInterest)
{
    auto* pedal = layer->addPedal ("R1ad", "1.30");
    ASSERT_NO_FATAL_FAILURE (openOn (pedal != nullptr, "Vora R1ad"));
    const auto patch = makePatchFile ("Patch.R1ad");
    const auto text = folder.getChildFile ("Notes.R1ad");
    ASSERT_TRUE (text.replaceWithText ("not a patch"));

    const struct
    {
        const char* what;
        juce::StringArray files;
        bool interesting;
    } cases[] = {
        { "a patch file", { patch.getFullPathName() }, true },
        { "a patch file first", { patch.getFullPathName(), text.getFullPathName() }, true },
        { "a text file first", { text.getFullPathName(), patch.getFullPathName() }, false },
        { "no file", {}, false },
        { "a missing file", { folder.getChildFile ("Gone.R1ad").getFullPathName() }, false },
        { "a name without a folder", { "Patch.R1ad" }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (list->isInterestedInFileDrag (c.files), c.interesting) << c.what;

    // A file of no interest marks no row.
    const auto at = panelPointOf (3);
    list->fileDragEnter ({ text.getFullPathName() }, at.x, at.y);
    EXPECT_EQ (list->getDropTargetRow(), -1);
    // A drag over the window keeps sending moves; on a loaded machine the first may come before the list has
    // settled, as the sanitized run showed once.
    EXPECT_TRUE (test::pumpMessagesUntil (
        [&]
        {
            list->fileDragMove ({ patch.getFullPathName() }, at.x, at.y);
            return list->getDropTargetRow() == 3;
        },
        3000))
        << "drop target row " << list->getDropTargetRow();
    list->fileDragExit ({ patch.getFullPathName() });
    EXPECT_EQ (list->getDropTargetRow(), -1);
}

TEST_F (PatchListDragDrop, ARowDragStartsOnlyOnceThePedalIsOnTheSelectedRowsCell)
{
    auto* pedal = layer->addPedal ("R1ad", "1.30");
    ASSERT_NO_FATAL_FAILURE (openOn (pedal != nullptr, "Vora R1ad"));
    const auto cell = device->getCurrentCell();
    const auto next = cell + 2;
    const auto own = pedal->getCellPatch (cell), nextOwn = pedal->getCellPatch (next);

    // The pedal is slow to report the cell it was asked for: the row is selected, the pedal still on the old one.
    ASSERT_TRUE (pedal->waitUntilIdle (3000));
    pedal->setReplyLatency (3000);

    // Once, in a sanitized run, a synthetic click left the row unselected; the hand then clicks once more, well
    // within the pedal's delay.
    bool selected = false;

    for (int attempt = 0; attempt < 2 && ! selected; ++attempt)
    {
        ASSERT_TRUE (test::PeerInput::clickAt (*list->getListBox(), rowCentre (next).toInt(),
                                               juce::ModifierKeys::leftButtonModifier));
        selected = test::pumpMessagesUntil ([&] { return list->getListBox()->getSelectedRow() == next; }, 500);
    }

    ASSERT_TRUE (selected) << "row " << list->getListBox()->getSelectedRow() << " selected, "
                           << juce::ModalComponentManager::getInstance()->getNumModalComponents()
                           << " modal components, the view on cell " << view->getShownCell();
    ASSERT_EQ (device->getCurrentCell(), cell);

    EXPECT_TRUE (list->getDragSourceDescription (rowSet (next)).isVoid());
    // One short attempt (six moves in under 2 s): the pedal's report, 3 s away, must not arrive meanwhile.
    EXPECT_FALSE (startRowDrag (next, 1, 300)) << "a drag would carry the patch of cell " << cell;
    EXPECT_EQ (list->getDragSourceRow(), -1);
    ASSERT_TRUE (test::PeerInput::release (*list->getListBox(), rowCentre (next)));
    test::pumpMessages (100);

    // Once the pedal is there, the row drags.
    ASSERT_TRUE (waitUntilListIsOn (next));
    pedal->setReplyLatency (0);
    ASSERT_TRUE (pedal->waitUntilIdle (5000));
    EXPECT_EQ (list->getDragSourceDescription (rowSet (next)).toString(), juce::String (next));
    ASSERT_TRUE (startRowDrag (next)) << dragState();
    ASSERT_TRUE (test::PeerInput::release (*list->getListBox(), rowCentre (next)));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! list->isDragAndDropActive(); }, 5000));

    test::pumpMessages (300);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (pedal->getCellPatch (cell), own);
    EXPECT_EQ (pedal->getCellPatch (next), nextOwn);
}

TEST_F (PatchListDragDrop, ADragRestingNearTheBottomEdgeScrollsTheListOverTimeByAtMostARowAtATime)
{
    auto* pedal = layer->addZxNPedal ("V3i", "2.20");
    ASSERT_NO_FATAL_FAILURE (openOn (pedal != nullptr, "Vora V3i"));
    test::RealPointer pointer;
    ASSERT_TRUE (pointer.isOpen()) << "no X test extension";

    auto& box = *list->getListBox();
    auto* listViewport = box.getViewport();
    ASSERT_NE (listViewport, nullptr);
    const auto cell = device->getCurrentCell();
    const auto from = rowCentre (cell).toInt();
    const auto rowHeight = box.getRowHeight();

    ASSERT_NO_FATAL_FAILURE (pressAndDragWith (pointer, from));

    // Then it rests 10 pixels above the list's bottom edge; only the repeated drag events can scroll now.
    pointer.moveTo (box, { box.getWidth() / 2, box.getHeight() - 10 });
    test::pumpMessages (40);

    // Each step as the list takes it: read between pumps, two steps that came in one pump on a loaded machine
    // looked like one of twice the size.
    struct StepWatch : juce::ComponentListener
    {
        explicit StepWatch (juce::Viewport& v)
            : viewport (v)
            , last (v.getViewPositionY())
        {
        }

        void componentMovedOrResized (juce::Component&, bool, bool) override
        {
            const auto now = viewport.getViewPositionY();

            if (now != last)
            {
                ++steps;
                largest = juce::jmax (largest, now - last);
                last = now;
            }
        }

        juce::Viewport& viewport;
        int last, steps = 0, largest = 0;
    };

    auto* content = listViewport->getViewedComponent();
    ASSERT_NE (content, nullptr);
    const auto start = listViewport->getViewPositionY();
    StepWatch watch (*listViewport);
    content->addComponentListener (&watch);
    test::pumpMessages (1200);
    content->removeComponentListener (&watch);
    const auto last = watch.last, steps = watch.steps, largest = watch.largest;

    test::writeSnapshot (test::snapshotOf (*list), "patch-list-drag-near-bottom");

    // Let go away from the list, so that nothing is moved.
    pointer.moveTo (*view->getToolbar(), { 5, 5 });
    test::pumpMessages (40);
    pointer.setButton (false);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! list->isDragAndDropActive(); }, 5000));

    EXPECT_GE (steps, 3) << "the list scrolled " << last - start << " pixels";
    EXPECT_GT (last, start);
    EXPECT_LE (largest, rowHeight);
    EXPECT_EQ (pedal->getCurrentCell(), cell);
}

TEST_F (PatchListDragDrop, ARowDragHeldAwayFromEveryDropTargetIsHandedToTheDesktopWithoutTouchingTheEndedDrag)
{
    auto* pedal = layer->addZxNPedal ("V3i", "2.20");
    ASSERT_NO_FATAL_FAILURE (openOn (pedal != nullptr, "Vora V3i"));
    test::RealPointer pointer;
    ASSERT_TRUE (pointer.isOpen()) << "no X test extension";

    const auto cell = device->getCurrentCell();
    const auto from = rowCentre (cell).toInt();
    const auto own = pedal->getCellPatch (cell);

    ASSERT_NO_FATAL_FAILURE (pressAndDragWith (pointer, from));

    // The button stays down over the toolbar, which takes no drops: after a while the framework hands the drag
    // to the desktop as the patch file and ends its own, from inside the repeated drag events that keep coming.
    pointer.moveTo (*view->getToolbar(), { 5, 5 });
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return ! list->isDragAndDropActive(); }, 5000));
    test::pumpMessages (300);

    pointer.setButton (false);
    test::pumpMessages (500);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (list->getDragSourceRow(), -1);
    EXPECT_EQ (pedal->getCurrentCell(), cell);
    EXPECT_EQ (pedal->getCellPatch (cell), own);
}
