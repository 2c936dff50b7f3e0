/*
 * Runs the device manager's backup and restore commands with every dialog answered by a callback,
 * and checks what reaches the user, the file and the restore worker. The fixture records each
 * chooser request, question and message, and catches the records a restore would hand to its
 * worker, so no restore writes to the pedal. One test backs up an open device and restores from
 * the file just written; the other expects both commands to leave no trace when no open device is
 * current.
 */
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "tests/devices/ClassicPedalFixture.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/** The device manager's backup and restore forwarders, with the file manager's dialogs and its restore
    worker answered by the test, and the embedded catalogues, so that a backup reads back as it would for
    the user.
*/
class DeviceManagerBackup : public test::ClassicPedalFixture
{
protected:
    void SetUp() override
    {
        ClassicPedalFixture::SetUp();
        // Comes after the base set-up, so that the empty reader is the one in force when a test
        // opens its device.
        dori::DoriEffectFactory::setResourceReader ({});
        using Files = dori::KivFileManager;

        Files::setChooserSeam (
            [this] (const Files::ChooserRequest& request)
            {
                chooserRequests.push_back (request);
                return juce::Array<juce::URL>{ juce::URL (backupFile) };
            });
        // The answer 1 lets a restore go on: the first test reaches the worker with it.
        Files::setQuestionSeam (
            [this] (const juce::String& question)
            {
                questions.add (question);
                return 1;
            });
        Files::setMessageSeam ([this] (bool isError, const juce::String& text)
                               { messages.add ((isError ? "error: " : "") + text); });
        Files::setRestoreSeam (
            [this] (Files&, const Files::PresetList& records, const cmn::FileURL& location)
            {
                restoredRecords = records;
                restoredFrom = location.getFullPathName();
            });
    }

    void TearDown() override
    {
        using Files = dori::KivFileManager;
        // The callbacks are set through static functions and capture this fixture, so they are
        // emptied before it is destroyed; otherwise a later call would reach a dead object.
        Files::setChooserSeam ({});
        Files::setQuestionSeam ({});
        Files::setMessageSeam ({});
        Files::setRestoreSeam ({});
        ClassicPedalFixture::TearDown();
    }

    test::TempHome home;
    // Must stay declared after home, whose folder its initialiser reads.
    const juce::File backupFile{ home.getChildFile ("pedal.R1ad_Backup") };
    std::vector<dori::KivFileManager::ChooserRequest> chooserRequests;
    juce::StringArray questions;
    juce::StringArray messages;
    dori::KivFileManager::PresetList restoredRecords;
    juce::String restoredFrom;
};

TEST_F (DeviceManagerBackup, BacksUpTheOpenCurrentDeviceAndRestoresABackupIntoIt)
{
    const auto r1ad = openIdentified<dori::DoriR1ad> ("R1ad", "1.30");
    ASSERT_NE (r1ad, nullptr);

    // The pedal's own factory patches, which the embedded catalogue knows.
    takeThePedalsPatches (*r1ad);

    manager->backupCurrentDevice();
    test::pumpMessages (50);

    ASSERT_EQ (chooserRequests.size(), 1u);
    EXPECT_FALSE (chooserRequests[0].open);
    EXPECT_TRUE (chooserRequests[0].backup);
    // Comparing the whole list also rules out a second message, and a failure would show as an
    // entry starting with "error: ".
    EXPECT_EQ (messages, juce::StringArray ("The backup \"pedal\" is complete."));
    ASSERT_TRUE (backupFile.existsAsFile());

    // Restored from the file just written: asked first, then every cell's record goes to the worker.
    manager->restoreCurrentDeviceBackup (cmn::FileURL (backupFile.getFullPathName()));
    test::pumpMessages (50);

    ASSERT_EQ (questions.size(), 1) << messages.joinIntoString ("\n");
    EXPECT_EQ (questions[0], "All existing \"Vora R1ad\" presets will be overwritten. Do you want to continue?");
    EXPECT_EQ (restoredFrom, backupFile.getFullPathName()) << messages.joinIntoString ("\n");
    // Fatal on a mismatch, because the loop below indexes the records by cell number.
    ASSERT_EQ ((int)restoredRecords.size(), r1ad->getCellCount());

    for (int cell = 0; cell < r1ad->getCellCount(); ++cell)
    {
        ASSERT_NE (restoredRecords[(size_t)cell], nullptr);
        EXPECT_EQ (restoredRecords[(size_t)cell]->getIndex(), cell);
        // The restore stopped at the callback, so the cells still hold what was backed up and can
        // serve as the expected bytes.
        EXPECT_EQ (bytesOf (restoredRecords[(size_t)cell]->getRawData()), cellBytes (*r1ad, cell)) << cell;
    }
}

TEST_F (DeviceManagerBackup, DoesNothingWithoutAnOpenCurrentDevice)
{
    // Known text in the file shows up any overwriting by the backup, and gives the restore a file
    // that exists.
    ASSERT_TRUE (backupFile.replaceWithText ("not touched"));

    // No current device, then one whose ports are closed.
    for (int round = 0; round < 2; ++round)
    {
        if (round == 1)
        {
            const auto r1ad = openIdentified<dori::DoriR1ad> ("R1ad", "1.30");
            ASSERT_NE (r1ad, nullptr);
            // Closed through the device itself and not the manager, so it stays current with its
            // ports shut, as the next check confirms.
            r1ad->closeDevice();
            ASSERT_NE (manager->getCurrentDevice(), nullptr);
        }

        manager->backupCurrentDevice();
        manager->restoreCurrentDeviceBackup (cmn::FileURL (backupFile.getFullPathName()));
        test::pumpMessages (50);

        // The recorders are not cleared between rounds, so something recorded in round 0 fails
        // round 1 as well; the first round reported is the one to look at.
        EXPECT_TRUE (chooserRequests.empty()) << round;
        EXPECT_TRUE (questions.isEmpty()) << round;
        EXPECT_TRUE (messages.isEmpty()) << round;
        EXPECT_TRUE (restoredRecords.empty()) << round;
        EXPECT_EQ (backupFile.loadFileAsString(), "not touched");
    }
}

} // namespace
