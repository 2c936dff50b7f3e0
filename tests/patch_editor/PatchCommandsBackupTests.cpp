// A backup and a restore started from the editor view: what they ask about an unsaved edit, what the pedal and the
// program hold after them, and the saved copy a later Revert goes back to.

#include "tests/patch_editor/PatchCommandsFixture.h"

namespace
{
using namespace test;
} // namespace

//==============================================================================
TEST_F (PatchCommands, ABackupOfAPedalThatHoldsAnEditUntilAStoreAsksAboutTheEditFirstAndHoldsOnlyWhatTheCellsKeep)
{
    auto* pedal = openZxN();
    ASSERT_NE (pedal, nullptr);
    ASSERT_TRUE (showCell (*pedal, 5));
    juce::StringArray messages;
    Files::setMessageSeam ([&] (bool isError, const juce::String& text)
                           { messages.add ((isError ? "error: " : "") + text); });

    struct Case
    {
        const char* what;
        int answer;
        bool written;
        bool edited; // the cell, on the pedal and in the file, holds the edit
    };

    const Case cases[] = {
        { "cancelled", dori::KivEditorManager::saveAnswerCancel, false, false },
        { "discarded", dori::KivEditorManager::saveAnswerDiscard, true, false },
        { "saved", dori::KivEditorManager::saveAnswerSave, true, true },
    };

    int name = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto stored = pedal->getCellPatch (5);
        view->getInfoEditor()->setName ("Edited " + juce::String (++name), true);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));

        // The edit lives in the pedal's edit memory only: its cell still holds the stored patch.
        ASSERT_EQ (pedal->getCellPatch (5), stored);

        const auto backupFile = home.getChildFile (juce::String ("patches ") + c.what + "." +
                                                   device->getFileManager()->getBackupFileExtension());
        Files::setChooserSeam ([&] (const Files::ChooserRequest&)
                               { return juce::Array<juce::URL>{ juce::URL (backupFile) }; });
        questions.clear();
        messages.clear();
        answer = c.answer;
        view->createDeviceBackup();
        test::pumpMessagesUntil ([&] { return ! messages.isEmpty(); }, c.written ? 60000 : 500);
        ASSERT_TRUE (pedal->waitUntilIdle (2000));

        EXPECT_EQ (questions.size(), 1);
        EXPECT_EQ (view->isModified(), ! c.written);
        EXPECT_EQ (backupFile.existsAsFile(), c.written) << messages.joinIntoString ("\n");
        EXPECT_EQ (pedal->getCellPatch (5) != stored, c.edited);

        if (! c.written)
            continue;

        // Every record is what the pedal's cell holds, the edited cell's included.
        Files::PresetList patches;
        ASSERT_TRUE (device->getFileManager()
                         ->readPresetsFromFile (cmn::FileURL (backupFile.getFullPathName()), patches, false)
                         .wasOk());
        ASSERT_EQ ((int)patches.size(), device->getCellCount());

        for (int cell = 0; cell < device->getCellCount(); ++cell)
            ASSERT_EQ (blockOf (patches[(size_t)cell]->getRawData()), pedal->getCellPatch (cell)) << "cell " << cell;
    }

    Files::setMessageSeam ({});
    Files::setChooserSeam ({});
}

TEST_F (PatchCommands, ARestoreStartedOnCellSevenEndsThereWithAFreshSavedCopyAndALaterRevertKeepsTheCell)
{
    auto* pedal = openClassic();
    ASSERT_NE (pedal, nullptr);
    const auto backupFile = home.getChildFile ("all patches.R1ad_Backup");
    juce::StringArray messages;
    Files::setChooserSeam ([&] (const Files::ChooserRequest&)
                           { return juce::Array<juce::URL>{ juce::URL (backupFile) }; });
    Files::setMessageSeam ([&] (bool isError, const juce::String& text)
                           { messages.add ((isError ? "error: " : "") + text); });
    dori::KivRestoreBackupThread::setMessageSeam ([&] (bool isError, const juce::String& text)
                                                  { messages.add ((isError ? "error: " : "") + text); });
    view->createDeviceBackup();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! messages.isEmpty(); }, 60000));
    ASSERT_TRUE (backupFile.existsAsFile()) << messages.joinIntoString ("\n");
    const auto backedUp = pedal->getCellPatch (7);

    // Cell 7 changed and stored after the backup, so that the restore has something to put back.
    ASSERT_TRUE (showCell (*pedal, 7));
    view->getInfoEditor()->setName ("Renamed", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
    EXPECT_TRUE (perform (10028));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (200);
    const auto renamed = pedal->getCellPatch (7);
    ASSERT_NE (renamed, backedUp);

    struct Case
    {
        const char* name;
        int answer;
        const juce::MemoryBlock& kept;
    };

    for (const auto& c : { Case{ "refused", 0, renamed }, Case{ "restored", 1, backedUp } })
    {
        SCOPED_TRACE (c.name);
        messages.clear();
        Files::setQuestionSeam ([&] (const juce::String&) { return c.answer; });
        view->handleRestoreBackup (cmn::FileURL (backupFile.getFullPathName()));

        if (c.answer == 1)
        {
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! messages.isEmpty(); }, 180000));
        }

        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return view->getShownCell() == 7; }, 5000))
            << view->getShownCell() << " " << messages.joinIntoString ("\n");
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        test::pumpMessages (200);

        // Cell 7 shown again, its saved copy taken afresh from what the cell now holds.
        EXPECT_EQ (device->getCurrentCell(), 7);
        EXPECT_EQ (pedal->getCurrentCell(), 7);
        EXPECT_EQ (pedal->getCellPatch (7), c.kept);
        EXPECT_EQ (view->getSavedCell(), 7);
        EXPECT_EQ (view->getSavedName(), device->getCellName (7));
        EXPECT_TRUE (view->getSavedName().trim().isNotEmpty());
        EXPECT_EQ (view->getInfoEditor()->getName(), device->getCellName (7).trim());
        EXPECT_FALSE (view->isModified());

        // A Revert now writes the cell as it is: an emptied copy written back would corrupt it.
        EXPECT_TRUE (perform (10027));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        test::pumpMessages (200);
        EXPECT_EQ (pedal->getCellPatch (7), c.kept);
        EXPECT_EQ (pedal->getEditBuffer(), c.kept);
    }
}

TEST_F (PatchCommands,
        ARestoreDeclinedOrCancelledWithAnUnsavedEditNeitherCountsTheEditAsSavedNorLeavesACopyThePedalLacks)
{
    struct Case
    {
        const char* what;
        bool zxn;
        bool cancelled; // confirmed, and cancelled before the restore reached the edited cell; else declined
    };

    const Case cases[] = {
        { "V3i declined", true, false },
        { "V3i cancelled", true, true },
        { "R1ad declined", false, false },
        { "R1ad cancelled", false, true },
    };

    juce::StringArray messages;
    Files::setMessageSeam ([&] (bool isError, const juce::String& text)
                           { messages.add ((isError ? "error: " : "") + text); });
    dori::KivRestoreBackupThread::setMessageSeam ([&] (bool isError, const juce::String& text)
                                                  { messages.add ((isError ? "error: " : "") + text); });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dori::VirtualPedal* classic = nullptr;
        dori::VirtualZxNPedal* zxn = nullptr;

        if (c.zxn)
            zxn = openZxN();
        else
            classic = openClassic();

        ASSERT_TRUE (zxn != nullptr || classic != nullptr);

        const auto cellPatch = [&] (int cell)
        { return zxn != nullptr ? zxn->getCellPatch (cell) : classic->getCellPatch (cell); };
        const auto pedalCell = [&] { return zxn != nullptr ? zxn->getCurrentCell() : classic->getCurrentCell(); };
        const auto idle = [&] { return zxn != nullptr ? zxn->waitUntilIdle (2000) : classic->waitUntilIdle (2000); };

        const auto backupFile = home.getChildFile (juce::String ("before ") + c.what + "." +
                                                   device->getFileManager()->getBackupFileExtension());
        Files::setChooserSeam ([&] (const Files::ChooserRequest&)
                               { return juce::Array<juce::URL>{ juce::URL (backupFile) }; });
        messages.clear();
        view->createDeviceBackup();
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! messages.isEmpty(); }, 60000));
        ASSERT_TRUE (backupFile.existsAsFile()) << messages.joinIntoString ("\n");

        // An edited cell far enough on that a restore cancelled after its first cells never reaches it.
        const auto cellCount = device->getCellCount();
        const auto cell = cellCount - 2;
        ASSERT_TRUE (zxn != nullptr ? showCell (*zxn, cell) : showCell (*classic, cell));
        const auto stored = cellPatch (cell);
        view->getInfoEditor()->setName ("Unsaved", true);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
        ASSERT_TRUE (test::pumpMessagesUntil (
            [&] { return (zxn != nullptr ? zxn->getEditBuffer() : classic->getCellPatch (cell)) != stored; }, 5000))
            << "pedal on " << pedalCell() << ", shown " << view->getShownCell() << ", device "
            << device->getCurrentCell() << ", copy edited " << (blockOf (device->getCellRawData (cell)) != stored)
            << ", name " << device->getCellName (cell) << ", " << device->getDeviceName();
        ASSERT_TRUE (idle());
        test::pumpMessages (200);
        const auto edited = blockOf (device->getCellRawData (cell));
        ASSERT_NE (edited, stored);

        std::vector<juce::MemoryBlock> before;

        for (int other = 0; other < cellCount; ++other)
            before.push_back (cellPatch (other));

        messages.clear();
        questions.clear();
        Files::setQuestionSeam ([&] (const juce::String&) { return c.cancelled ? 1 : 0; });
        const auto storesBefore = zxn != nullptr ? countReceived (zxn->getLog(), storeCommand) : 0;

        // A pedal slow enough to answer that the cancel comes while the restore is on its first cells.
        if (c.cancelled && zxn != nullptr)
            zxn->setReplyLatency (20);
        else if (c.cancelled)
            classic->setReplyLatency (20);

        view->handleRestoreBackup (cmn::FileURL (backupFile.getFullPathName()));

        if (c.cancelled)
        {
            bool cancelled = false;
            ASSERT_TRUE (test::pumpMessagesUntil (
                [&]
                {
                    // A classic pedal is taken to each cell it is written; an n/FOUR pedal stores records by number.
                    const auto going = zxn != nullptr ? countReceived (zxn->getLog(), storeCommand) >= storesBefore + 2
                                                      : pedalCell() >= 2 && pedalCell() < cell;

                    if (! cancelled && going)
                        cancelled = cancelRestore();

                    return ! messages.isEmpty();
                },
                120000));
            ASSERT_TRUE (cancelled) << messages.joinIntoString ("\n");

            if (zxn != nullptr)
                zxn->setReplyLatency (0);
            else
                classic->setReplyLatency (0);
        }

        ASSERT_TRUE (test::pumpMessagesUntil (
            [&] { return pedalCell() == cell && device->getCurrentCell() == cell && view->getShownCell() == cell; },
            10000))
            << pedalCell() << " " << view->getShownCell() << " " << messages.joinIntoString ("\n");
        ASSERT_TRUE (idle());
        test::pumpMessages (300);

        // The edited cell: a classic pedal kept the edit as it came; an n/FOUR pedal holds it in its edit memory,
        // which a declined restore leaves alone and a restore that ran empties (it selects the cell again at its
        // end), as a foot switch does. A declined restore leaves the edit unsaved; after one that ran the editor
        // counts as saved what the pedal's cell holds. The program's copy of the cell is what the pedal plays.
        const auto kept = zxn != nullptr ? stored : edited;
        const auto plays = zxn != nullptr ? zxn->getEditBuffer() : classic->getCellPatch (cell);
        EXPECT_TRUE (questions.isEmpty());
        EXPECT_EQ (cellPatch (cell), kept);
        EXPECT_EQ (blockOf (device->getCellRawData (cell)), plays);
        EXPECT_EQ (view->isModified(), ! c.cancelled) << "the edit " << (c.cancelled ? "is" : "is not") << " unsaved";
        EXPECT_EQ (view->getInfoEditor()->getName(), device->getCellName (cell).trim());

        for (int other = 0; other < cellCount; ++other)
        {
            if (other != cell)
            {
                EXPECT_EQ (cellPatch (other), before[(size_t)other]) << "cell " << other;
                EXPECT_EQ (blockOf (device->getCellRawData (other)), cellPatch (other)) << "cell " << other;
            }
        }

        // Apply stores what the editor shows, and the cell then holds it as the program's copy says.
        const auto shownBytes = blockOf (device->getCellRawData (cell));
        perform (10028);
        ASSERT_TRUE (idle());
        test::pumpMessages (300);
        EXPECT_FALSE (view->isModified());
        EXPECT_EQ (cellPatch (cell), shownBytes);
        EXPECT_EQ (blockOf (device->getCellRawData (cell)), cellPatch (cell));
        EXPECT_EQ (cellPatch (cell), c.cancelled ? kept : edited) << "what Apply wrote";

        closePedal();
    }

    Files::setMessageSeam ({});
    Files::setChooserSeam ({});
    Files::setQuestionSeam ({});
}

TEST_F (PatchCommands, ARestoreDeclinedWithAnUnsavedEditLeavesTheEditUnsavedAndARevertPutsTheStoredPatchBack)
{
    struct Case
    {
        const char* family;
        bool zxn;
    };

    for (const auto& c : { Case{ "n/FOUR", true }, Case{ "classic", false } })
    {
        SCOPED_TRACE (c.family);
        dori::VirtualZxNPedal* zxn = nullptr;
        dori::VirtualPedal* classic = nullptr;

        if (c.zxn)
            zxn = openZxN();
        else
            classic = openClassic();

        ASSERT_TRUE (zxn != nullptr || classic != nullptr);
        const auto cellPatch = [&] (int cell)
        { return zxn != nullptr ? zxn->getCellPatch (cell) : classic->getCellPatch (cell); };
        const auto idle = [&] { return zxn != nullptr ? zxn->waitUntilIdle (2000) : classic->waitUntilIdle (2000); };
        ASSERT_TRUE (zxn != nullptr ? showCell (*zxn, 5) : showCell (*classic, 5));
        const auto stored = blockOf (device->getCellRawData (5));
        const auto storedName = device->getCellName (5).trim();
        ASSERT_EQ (stored, cellPatch (5));

        view->getInfoEditor()->setName ("Kept edit", true);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
        test::pumpMessages (1500); // the edit dampers have had their time
        ASSERT_TRUE (idle());
        const auto edited = blockOf (device->getCellRawData (5));
        ASSERT_NE (edited, stored);

        // Declined at the question: no cell of the pedal was written, the shown patch is still the unsaved edit.
        const auto anyFile = home.getChildFile ("any.backup");
        ASSERT_TRUE (anyFile.replaceWithText ("not read"));
        questions.clear();
        Files::setQuestionSeam ([] (const juce::String&) { return 0; });
        view->handleRestoreBackup (cmn::FileURL (anyFile.getFullPathName()));
        test::pumpMessages (300);
        ASSERT_TRUE (idle());

        EXPECT_TRUE (view->isModified());
        EXPECT_EQ (view->getShownCell(), 5);
        EXPECT_EQ (view->getSavedName().trim(), storedName);
        EXPECT_EQ (blockOf (device->getCellRawData (5)), edited);
        EXPECT_EQ (view->getInfoEditor()->getName(), "Kept edit");

        // The Revert puts the stored patch back, in the program's copy and (for a pedal that keeps every write) in
        // the cell; the n/FOUR cell never held the edit.
        EXPECT_TRUE (perform (10027));
        test::pumpMessages (1500);
        ASSERT_TRUE (idle());
        EXPECT_FALSE (view->isModified());
        EXPECT_EQ (device->getCellName (5).trim(), storedName);
        EXPECT_EQ (cellPatch (5), stored);
        EXPECT_EQ (blockOf (device->getCellRawData (5)), cellPatch (5));
        EXPECT_TRUE (questions.isEmpty());

        Files::setQuestionSeam ({});
        closePedal();
    }
}
