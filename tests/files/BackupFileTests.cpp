#include "editor/devices/classic/DoriEffectFactory.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "tests/devices/ClassicPedalFixture.h"
#include "tests/files/ContextProbe.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Files = dori::KivFileManager;

enum class Family
{
    classic,
    nFour
};

/** A virtual R1ad or V3i opened as the program opens it, its copies of the cells being the pedal's own, at a manager
    that closes a device reporting a lost connection as the program's hardware manager does; the file manager's
    dialogs are answered by the test, which may pull the cable while one of them is open.
*/
class BackupFiles : public test::ClassicPedalFixture
{
protected:
    void SetUp() override
    {
        ClassicPedalFixture::SetUp();

        // The embedded catalogues, which know the virtual pedals' own patches, so that a backup reads back whole.
        dori::DoriEffectFactory::setResourceReader ({});

        Files::setChooserSeam (
            [this] (const Files::ChooserRequest&)
            {
                ++choosers;

                if (whileChooserOpen)
                    whileChooserOpen();

                return juce::Array<juce::URL>{ juce::URL (chosen) };
            });
        Files::setQuestionSeam (
            [this] (const juce::String&)
            {
                ++questions;

                if (whileQuestionOpen)
                    whileQuestionOpen();

                return 1;
            });
        Files::setMessageSeam ([this] (bool isError, const juce::String& text)
                               { messages.add ((isError ? "error: " : "") + text); });
        Files::setRestoreSeam ([this] (Files&, const Files::PresetList&, const cmn::FileURL&) { ++restoresStarted; });
    }

    void TearDown() override
    {
        Files::setChooserSeam ({});
        Files::setQuestionSeam ({});
        Files::setMessageSeam ({});
        Files::setRestoreSeam ({});

        if (device != nullptr && device->isDeviceOpen())
            device->closeDevice();

        test::pumpMessages (50);
        ClassicPedalFixture::TearDown();
    }

    void openPedal (Family family)
    {
        if (family == Family::classic)
        {
            // The silence check runs on a clock the test moves: the cable's pull is found without waiting 5 s.
            useStandInClock();
            const auto r1ad = openIdentified<dori::DoriR1ad> ("R1ad", "1.30");
            ASSERT_NE (r1ad, nullptr);

            takeThePedalsPatches (*r1ad);

            // An export takes the current cell's patch: the pedal names its cell to the program.
            r1ad->selectCell (3, true);

            for (int tick = 0; tick < 50 && r1ad->getCurrentCell() != 3; ++tick)
            {
                clockNow += dori::KivHrdwDevice::defaultTimerInterval;
                r1ad->timerCallback();
                test::pumpMessages (5);
            }

            ASSERT_EQ (r1ad->getCurrentCell(), 3);
        }
        else
        {
            nFourPedal = layer->addZxNPedal ("V3i", "2.20");
            ASSERT_NE (nFourPedal, nullptr);
            const auto index = layer->getInputNames().indexOf (nFourPedal->getPortName());
            auto made = std::dynamic_pointer_cast<dori::ZxNDevice> (
                dori::ZxNModelFactory::createDevice (manager.get(), nFourPedal->getConfig().subType, "Vora V3i"));
            ASSERT_NE (made, nullptr);

            const auto opened = made->openDevice (index, index, false);
            ASSERT_TRUE (opened.wasOk()) << opened.getErrorMessage();
            ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! manager->openResults.empty(); }, 60000));
            ASSERT_TRUE (manager->openResults.front().wasOk()) << manager->openResults.front().getErrorMessage();
            device = made;
            manager->makeCurrent (made);
            made->handleDeviceDataLoaded();
            test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 100);
            ASSERT_TRUE (nFourPedal->waitUntilIdle (2000));
        }

        manager->closesLostDevice = true;

        for (int cell = 0; cell < device->getCellCount(); ++cell)
            ASSERT_EQ (cellBytes (*device, cell), pedalCell (cell)) << "cell " << cell;
    }

    juce::MemoryBlock pedalCell (int cell) const
    {
        return nFourPedal != nullptr ? nFourPedal->getCellPatch (cell) : pedal->getCellPatch (cell);
    }

    std::vector<juce::MemoryBlock> pedalMemory() const
    {
        std::vector<juce::MemoryBlock> cells;

        for (int cell = 0; cell < device->getCellCount(); ++cell)
            cells.push_back (pedalCell (cell));

        return cells;
    }

    /** Pulls the cable; the device's own silence check finds the pedal gone, and the manager closes the device. */
    void pullCableUntilClosed()
    {
        if (nFourPedal != nullptr)
        {
            nFourPedal->getPorts()->disconnect();

            // Nothing arrives any more: the keepalive may give up sooner than it would on a pedal that may be slow.
            std::dynamic_pointer_cast<dori::ZxNDevice> (device)->setKeepaliveSilence (150);
        }
        else
        {
            pedal->getPorts()->disconnect();

            // Ticks on time, as the device's timer would give them.
            for (int waited = 0;
                 waited <= dori::KivHrdwDevice::silenceLimitMs + 1000 && manager->connectionLostCalls == 0;
                 waited += dori::KivHrdwDevice::defaultTimerInterval)
            {
                clockNow += dori::KivHrdwDevice::defaultTimerInterval;
                device->timerCallback();
                test::pumpMessages (1);
            }
        }

        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! device->isDeviceOpen(); }, 10000))
            << "the lost pedal was never closed";
        EXPECT_GE (manager->connectionLostCalls, 1);
    }

    Files& files() { return *device->getFileManager(); }

    test::TempHome home;
    dori::VirtualZxNPedal* nFourPedal = nullptr;
    juce::File chosen;
    std::function<void()> whileChooserOpen, whileQuestionOpen;
    int choosers = 0, questions = 0, restoresStarted = 0;
    juce::StringArray messages;
};

juce::MemoryBlock bytesOfFile (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

//==============================================================================
enum class Command
{
    backup,
    export_,
    restore
};

enum class Moment
{
    beforeTheCommand,
    whileTheChooserIsOpen,
    whileTheQuestionIsOpen,
    never
};

struct ClosingCase
{
    const char* name;
    Family family;
    Command command;
    Moment moment;
};

/** Every sentence the user reads: nothing was made, why, and that the earlier file (when one was chosen) is as it was.
 */
juce::String toldOf (const ClosingCase& c, const juce::String& deviceName, const juce::String& cellNumber,
                     const juce::String& fileName)
{
    const auto closed = "the connection to \"" + deviceName + "\" was closed";
    juce::String text;

    if (c.moment == Moment::never && c.command == Command::export_)
        text = "The patch was not exported: the program holds no whole patch of the current cell. Connect the pedal "
               "again to read it anew.";
    else if (c.moment == Moment::never)
        text = "No backup was written: the patch of cell \"" + cellNumber +
               "\" was not read correctly from the pedal. Connect the pedal again to read it anew.";
    else if (c.command == Command::backup)
        text = "No backup was written: " + closed +
               ", and the program no longer holds its patches. Connect the pedal again and make the backup anew.";
    else if (c.command == Command::export_)
        text = "The patch was not exported: " + closed +
               ", and the program no longer holds its patch. Connect the pedal again and export it anew.";
    else
        text = "Nothing was restored: " + closed + ". Connect the pedal again and restore the backup anew.";

    // The restore's question is asked of the file to be read, which nothing writes.
    if (c.moment != Moment::beforeTheCommand && c.command != Command::restore)
        text << " The file \"" << fileName << "\" is unchanged.";

    return "error: " + text;
}

void PrintTo (const ClosingCase& c, std::ostream* out)
{
    *out << c.name;
}

class BackupFilesWithoutThePedalsPatches
    : public BackupFiles
    , public ::testing::WithParamInterface<ClosingCase>
{
};

// Last week's backup (or exported patch) lies where the user saves; the pedal is cut while the command runs its
// dialogs, and the manager closes it, or a cell's read failed. The program holds no patch of the cell then: nothing
// may replace the earlier file, no restore may start, and the account says so.
TEST_P (BackupFilesWithoutThePedalsPatches, LeaveTheEarlierFileAsItWasStartNoRestoreAndSaySo)
{
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE (openPedal (c.family));
    const auto deviceName = device->getDeviceName();
    const auto unread = c.command == Command::export_ ? device->getCurrentCell() : 5;
    const auto unreadNumber = device->getCellNumberText (unread);
    const auto extension = c.command == Command::export_ ? device->getModelCode() : files().getBackupFileExtension();
    const auto earlier = home.getChildFile ("last week." + extension);

    // The earlier file is the program's own, made while the pedal was there.
    chosen = earlier;

    if (c.command == Command::export_)
        ASSERT_TRUE (files().exportCurrentPatch (cmn::FileURL (earlier.getFullPathName()), false));
    else
        files().createDeviceBackup();

    ASSERT_TRUE (earlier.existsAsFile());
    ASSERT_FALSE (messages.joinIntoString ("\n").contains ("error")) << messages.joinIntoString ("\n");
    messages.clear();
    choosers = questions = 0;
    const auto earlierBytes = bytesOfFile (earlier);
    const auto memory = pedalMemory();

    // A typed name the save completes with the extension: the overwrite question is asked of it.
    chosen = c.moment == Moment::whileTheQuestionIsOpen && c.command != Command::restore
                 ? earlier.getSiblingFile ("last week")
                 : earlier;

    const auto pull = [this] { ASSERT_NO_FATAL_FAILURE (pullCableUntilClosed()); };

    if (c.moment == Moment::beforeTheCommand)
        pull();
    else if (c.moment == Moment::whileTheChooserIsOpen)
        whileChooserOpen = pull;
    else if (c.moment == Moment::whileTheQuestionIsOpen)
        whileQuestionOpen = pull;
    else
    {
        // A cell whose read failed (the exported one: the current cell): the program holds no patch of it while the
        // pedal stays open.
        const juce::ScopedLock sl (device->getLock());
        std::dynamic_pointer_cast<dori::ZxNDevice> (device)->setCellPatchData (unread, nullptr);
    }

    bool contextDeleted = false;

    if (c.command == Command::backup)
        files().createDeviceBackup();
    else if (c.command == Command::export_)
        files().exportCurrentPatchToFile();
    else
        files().restoreDeviceBackup (
            new test::ContextProbe (contextDeleted),
            c.moment == Moment::whileTheChooserIsOpen ? cmn::FileURL() : cmn::FileURL (earlier.getFullPathName()));

    test::pumpMessages (50);

    // The dialog at which the pedal went was really open.
    EXPECT_EQ (choosers > 0, c.moment == Moment::whileTheChooserIsOpen || c.moment == Moment::never ||
                                 (c.moment == Moment::whileTheQuestionIsOpen && c.command != Command::restore));
    EXPECT_EQ (questions > 0, c.moment == Moment::whileTheQuestionIsOpen || c.command == Command::restore);

    EXPECT_TRUE (bytesOfFile (earlier) == earlierBytes)
        << "the earlier file was replaced: " << earlier.getSize() << " bytes, " << earlierBytes.getSize() << " before";
    EXPECT_EQ (home.getFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (restoresStarted, 0);
    EXPECT_EQ (messages.joinIntoString ("\n").toStdString(),
               toldOf (c, deviceName, unreadNumber, earlier.getFileName()).toStdString());
    EXPECT_TRUE (pedalMemory() == memory);

    EXPECT_EQ (contextDeleted, c.command == Command::restore);
}

INSTANTIATE_TEST_SUITE_P (
    BothFamilies, BackupFilesWithoutThePedalsPatches,
    ::testing::Values (
        ClosingCase{ "ClassicBackupClosedBeforehand", Family::classic, Command::backup, Moment::beforeTheCommand },
        ClosingCase{ "ClassicBackupClosedInTheChooser", Family::classic, Command::backup,
                     Moment::whileTheChooserIsOpen },
        ClosingCase{ "ClassicBackupClosedInTheQuestion", Family::classic, Command::backup,
                     Moment::whileTheQuestionIsOpen },
        ClosingCase{ "NFourBackupClosedBeforehand", Family::nFour, Command::backup, Moment::beforeTheCommand },
        ClosingCase{ "NFourBackupClosedInTheChooser", Family::nFour, Command::backup, Moment::whileTheChooserIsOpen },
        ClosingCase{ "NFourBackupClosedInTheQuestion", Family::nFour, Command::backup, Moment::whileTheQuestionIsOpen },
        ClosingCase{ "NFourBackupOfACellNeverRead", Family::nFour, Command::backup, Moment::never },
        ClosingCase{ "NFourExportOfACellNeverRead", Family::nFour, Command::export_, Moment::never },
        ClosingCase{ "ClassicExportClosedInTheQuestion", Family::classic, Command::export_,
                     Moment::whileTheQuestionIsOpen },
        ClosingCase{ "NFourExportClosedInTheChooser", Family::nFour, Command::export_, Moment::whileTheChooserIsOpen },
        ClosingCase{ "ClassicRestoreClosedInTheChooser", Family::classic, Command::restore,
                     Moment::whileTheChooserIsOpen },
        ClosingCase{ "NFourRestoreClosedInTheQuestion", Family::nFour, Command::restore,
                     Moment::whileTheQuestionIsOpen }),
    [] (const auto& param) { return std::string (param.param.name); });

TEST_F (BackupFiles, AClosedPedalsPatchIsWrittenToNoTemporaryFileForADragOrAShare)
{
    ASSERT_NO_FATAL_FAILURE (openPedal (Family::nFour));
    const auto named = files().exportCurrentPatchToTempFile();
    ASSERT_TRUE (named.existsAsFile());
    named.deleteFile();

    ASSERT_NO_FATAL_FAILURE (pullCableUntilClosed());
    const auto before = dori::KivFileManager::getTemporaryPatchFolder().findChildFiles (juce::File::findFiles, false);

    const auto made = files().exportCurrentPatchToTempFile();
    EXPECT_EQ (made.getFullPathName().toStdString(), "");
    EXPECT_TRUE (dori::KivFileManager::getTemporaryPatchFolder().findChildFiles (juce::File::findFiles, false) ==
                 before);

    if (made != juce::File())
        made.deleteFile();
}

//==============================================================================
void PrintTo (Family family, std::ostream* out)
{
    *out << (family == Family::classic ? "classic" : "n/FOUR");
}

class BackupFilesRestored
    : public BackupFiles
    , public ::testing::WithParamInterface<Family>
{
};

// A backup that a faulty program wrote, or a damaged one, may hold a record without a patch: it is refused before any
// cell is touched, and the user is told which record.
TEST_P (BackupFilesRestored, RefuseABackupWithARecordWithoutAWholePatchBeforeTheRestoreStarts)
{
    ASSERT_NO_FATAL_FAILURE (openPedal (GetParam()));
    const auto classic = GetParam() == Family::classic;
    Files::PresetList whole;

    for (int cell = 0; cell < device->getCellCount(); ++cell)
    {
        whole.push_back (std::make_shared<dori::KivPresetInfo>());
        whole.back()->readFromDevice (device.get(), cell);
    }

    const auto unknownSize = juce::String ("Invalid patch data: unknown data size");

    struct Damage
    {
        const char* name;
        std::function<void (dori::KivPresetInfo&)> apply;
        std::vector<int> records;
    };

    const auto empty = [] (dori::KivPresetInfo& r) { r.setRawData (std::make_shared<dori::KivRawPresetData>()); };
    const auto cutShort = [] (dori::KivPresetInfo& r)
    {
        auto bytes = dori::KivRawPresetData::clone (*r.getRawData());
        bytes->removeRange (bytes->size() - 11, 10);
        r.setRawData (bytes);
    };
    std::vector<int> everyRecord;

    for (int cell = 0; cell < device->getCellCount(); ++cell)
        everyRecord.push_back (cell);

    for (const auto& d :
         { Damage{ "one record without bytes", empty, { 5 } }, Damage{ "no record with bytes", empty, everyRecord },
           Damage{ "one record cut short", cutShort, { 5 } } })
    {
        SCOPED_TRACE (d.name);

        // Only the classic families have one length for every patch.
        if (! classic && juce::String (d.name).contains ("short"))
            continue;

        Files::PresetList records;

        for (const auto& record : whole)
            records.push_back (std::make_shared<dori::KivPresetInfo> (*record));

        for (auto k : d.records)
            d.apply (*records[(size_t)k]);

        const auto file = home.getChildFile (juce::String (d.name) + "." + files().getBackupFileExtension());
        ASSERT_TRUE (files().writePresetsToFile (cmn::FileURL (file.getFullPathName()), records).wasOk());
        messages.clear();
        bool contextDeleted = false;

        files().restoreDeviceBackup (new test::ContextProbe (contextDeleted), cmn::FileURL (file.getFullPathName()));

        EXPECT_EQ (restoresStarted, 0);
        EXPECT_TRUE (contextDeleted);
        // The classic catalogue's own check refuses a patch of another length first, in words that stay true.
        EXPECT_EQ (messages.joinIntoString ("\n").toStdString(),
                   ("error: " +
                    (classic ? unknownSize
                             : "Invalid backup file: the record of cell " +
                                   device->getCellNumberText (d.records.front()).quoted() + " holds no whole patch"))
                       .toStdString());

        // A restore that started wrongly must not keep the probe past its flag.
        files().deleteRestoreContext();
    }

    // The whole backup is taken.
    const auto file = home.getChildFile ("whole." + files().getBackupFileExtension());
    ASSERT_TRUE (files().writePresetsToFile (cmn::FileURL (file.getFullPathName()), whole).wasOk());
    messages.clear();
    files().restoreDeviceBackup (new juce::Component(), cmn::FileURL (file.getFullPathName()));
    EXPECT_EQ (restoresStarted, 1) << messages.joinIntoString ("\n");
    files().deleteRestoreContext();
}

INSTANTIATE_TEST_SUITE_P (BothFamilies, BackupFilesRestored, ::testing::Values (Family::classic, Family::nFour),
                          [] (const auto& param) { return param.param == Family::classic ? "Classic" : "NFour"; });

} // namespace
