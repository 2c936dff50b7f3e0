#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/classic/DoriRa60z.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRestoreBackupThread.h"
#include "tests/devices/ClassicPedalFixture.h"
#include "tests/files/RestoreAccount.h"
#include "tests/support/JobStopWatch.h"
#include "tests/support/PeerInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace
{

/** Counts its own deletion, as the editor view's context component would re-select a cell. */
class ContextComponent : public juce::Component
{
public:
    explicit ContextComponent (int& deletionCount)
        : deletions (deletionCount)
    {
    }

    ~ContextComponent() override { ++deletions; }

private:
    int& deletions;
};

struct Message
{
    bool isError;
    juce::String text;
    bool deviceOpen = false; ///< whether the device was still open when the message came
};

class BackupRestore : public test::ClassicPedalFixture
{
public:
    void SetUp() override
    {
        ClassicPedalFixture::SetUp();
        dori::KivRestoreBackupThread::setMessageSeam (
            [this] (bool isError, const juce::String& text) {
                messages.push_back ({ isError, text, device != nullptr && device->isDeviceOpen() });
            });
    }

    void TearDown() override
    {
        dori::KivRestoreBackupThread::setMessageSeam ({});
        ClassicPedalFixture::TearDown();
    }

    template<class Model>
    std::shared_ptr<dori::KivHrdwDevice> openPedal (const juce::String& pedalModel)
    {
        auto made = openIdentified<Model> (pedalModel, "1.30");

        if (made == nullptr)
            return nullptr;

        // The device holds each cell's factory patch; the backup holds another cell's, so every cell differs.
        for (int cell = 0; cell < made->getCellCount(); ++cell)
            storeCell (*made, cell, dataOf (dori::VirtualPedal::makeFixedPatch (pedal->getModel(), cell)));

        return made;
    }

    static std::shared_ptr<dori::KivRawPresetData> dataOf (const juce::MemoryBlock& bytes)
    {
        return std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (bytes.getData()),
                                                         (int)bytes.getSize());
    }

    /** Record k, for cell k, holds the factory patch of cell k + 7 and its own description. */
    dori::KivRestoreBackupThread::PresetList makeBackup() const
    {
        dori::KivRestoreBackupThread::PresetList records;
        const auto& model = pedal->getModel();

        for (int cell = 0; cell < model.cellCount; ++cell)
        {
            auto record = std::make_shared<dori::KivPresetInfo>();
            record->assign (device.get(), cell, "Patch " + juce::String (cell), "Restored text " + juce::String (cell),
                            dataOf (dori::VirtualPedal::makeFixedPatch (model, (cell + 7) % model.cellCount)));
            records.push_back (record);
        }

        return records;
    }

    void startRestore (const dori::KivRestoreBackupThread::PresetList& records)
    {
        context = std::make_unique<ContextComponent> (contextDeletions);
        auto* thread = new dori::KivRestoreBackupThread (
            device.get(), records, cmn::FileURL (juce::String ("/tmp/pedal backup.R1ad_Backup")), context);
        EXPECT_TRUE (device->isRestoring());
        thread->launch();
    }

    bool waitForMessage (int timeoutMs)
    {
        return test::pumpMessagesUntil ([this] { return ! messages.empty(); }, timeoutMs);
    }

    juce::Component* findRestoreWindow() { return findAlert ("Restoring \"Vora "); }

    static juce::TextButton* findButton (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                return button;

        return nullptr;
    }

    /** Holds the account a restore ended with against the pedal's own memory, cell by cell, and the program's copy of
        each cell, while the device is open, against it too: a cell the account has in doubt may show its record while
        the pedal cannot be asked, no cell a patch the pedal does not hold.
    */
    void expectAccountTrueOfThePedal (const juce::String& text, const dori::KivRestoreBackupThread::PresetList& records,
                                      const std::vector<juce::MemoryBlock>& pedalBefore, bool pedalAnswers)
    {
        using Claim = test::RestoreAccount::Claim;
        const auto cellCount = (int)pedalBefore.size();
        const test::RestoreAccount account (text, cellCount, (int)records.size(),
                                            [this] (int cell) { return device->getCellNumberText (cell); });
        EXPECT_TRUE (account.getContradictions().isEmpty())
            << account.getContradictions().joinIntoString ("\n") << "\nin: " << text;

        for (int cell = 0; cell < cellCount; ++cell)
        {
            const auto held = pedal->getCellPatch (cell);
            const auto record =
                cell < (int)records.size() ? bytesOf (records[(size_t)cell]->getRawData()) : juce::MemoryBlock();
            const auto isRecord = ! record.isEmpty() && held == record;
            const auto isFormer = held == pedalBefore[(size_t)cell];
            const auto claim = account.of (cell);

            // A cell the pedal went to while another cell's record was on its way: that record, or what the count
            // says of the cell.
            const auto from = account.crossedFrom (cell);
            const auto crossingRecord = juce::isPositiveAndBelow (from, (int)records.size())
                                            ? bytesOf (records[(size_t)from]->getRawData())
                                            : juce::MemoryBlock();
            const auto heldBefore = account.heldBefore (cell) == Claim::record ? record : pedalBefore[(size_t)cell];

            const auto told = claim == Claim::shown     ? true
                              : claim == Claim::either  ? isRecord || isFormer
                              : claim == Claim::crossed ? held == crossingRecord || held == heldBefore
                              : claim == Claim::record  ? isRecord
                                                        : claim == Claim::former && isFormer;

            EXPECT_TRUE (told) << "the pedal's cell " << cell << " holds "
                               << (isRecord                                               ? "its record"
                                   : isFormer                                             ? "its former patch"
                                   : ! crossingRecord.isEmpty() && held == crossingRecord ? "another cell's record"
                                                                                          : "another patch")
                               << "; the account says " << test::RestoreAccount::nameOf (claim) << ": " << text;

            if (device->isDeviceOpen())
            {
                const auto copy = cellBytes (*device, cell);
                EXPECT_TRUE (
                    copy == held || (! pedalAnswers && claim == Claim::either && copy == record) ||
                    (! pedalAnswers && claim == Claim::crossed && (copy == crossingRecord || copy == heldBefore)))
                    << "the program's copy of cell " << cell << " is not what the pedal holds";
            }
        }
    }

    std::vector<Message> messages;
    std::unique_ptr<juce::Component> context;
    int contextDeletions = 0;
};

struct RoundTripCase
{
    const char* pedalModel;
    std::shared_ptr<dori::KivHrdwDevice> (BackupRestore::*open) (const juce::String&);
};

class BackupRestoreRoundTrip
    : public BackupRestore
    , public ::testing::WithParamInterface<RoundTripCase>
{
};

TEST_P (BackupRestoreRoundTrip, MakesEveryCellEqualToItsRecordAndBringsTheDescriptionsBack)
{
    const auto& param = GetParam();
    ASSERT_NE ((this->*param.open) (param.pedalModel), nullptr);
    const auto records = makeBackup();
    const auto cellCount = (int)records.size();

    startRestore (records);
    ASSERT_NE (findRestoreWindow(), nullptr);
    EXPECT_EQ (findRestoreWindow()->getName(), "Restoring \"Vora " + juce::String (param.pedalModel) + "\" backup...");
    ASSERT_TRUE (waitForMessage (60000));

    ASSERT_EQ (messages.size(), 1u);
    EXPECT_FALSE (messages[0].isError);
    EXPECT_EQ (messages[0].text, "The backup \"pedal backup\" is successfully restored.");

    std::vector<juce::MemoryBlock> patchWrites;

    for (auto& message : pedal->getReceivedMessages())
        if (message.isSysEx() && message.getRawDataSize() == pedal->getModel().patchLength)
            patchWrites.emplace_back (message.getRawData(), (size_t)message.getRawDataSize());

    ASSERT_EQ ((int)patchWrites.size(), cellCount);

    for (int cell = 0; cell < cellCount; ++cell)
    {
        const auto expected = bytesOf (records[(size_t)cell]->getRawData());
        EXPECT_EQ (cellBytes (*device, cell), expected) << "cell " << cell;
        EXPECT_EQ (device->getCellDescription (cell), "Restored text " + juce::String (cell));
        EXPECT_EQ (patchWrites[(size_t)cell], expected) << "edit buffer write " << cell;

        // The pedal's own memory, which is what the user keeps when the program is gone.
        EXPECT_EQ (pedal->getCellPatch (cell), expected) << "pedal cell " << cell;
    }

    EXPECT_FALSE (device->isRestoring());
    EXPECT_EQ (context, nullptr);
    EXPECT_EQ (contextDeletions, 1);
}

INSTANTIATE_TEST_SUITE_P (ClassicFamilies, BackupRestoreRoundTrip,
                          ::testing::Values (RoundTripCase{ "R1ad", &BackupRestore::openPedal<dori::DoriR1ad> },
                                             RoundTripCase{ "RA-60Z", &BackupRestore::openPedal<dori::DoriRa60z> }),
                          [] (const auto& param) { return param.index == 0 ? "OneOnR1ad" : "ZivuvOzoruRa60z"; });

//==============================================================================
struct BetweenPedalsCase
{
    const char* pedalModel;
    const char* firmware;
    std::function<std::shared_ptr<dori::KivHrdwDevice> (dori::KivDeviceManager*, const juce::String&)> make;
};

// Test names carry the model; the function inside would be noise in a failure message.
void PrintTo (const BetweenPedalsCase& c, std::ostream* out)
{
    *out << c.pedalModel;
}

template<class Model>
std::shared_ptr<dori::KivHrdwDevice> makeModel (dori::KivDeviceManager* manager, const juce::String& name)
{
    return std::make_shared<test::ClassicTestDevice<Model>> (manager, name);
}

/** Two pedals of one model, each opened as the program opens a pedal (identity, then every cell read), with
    the embedded catalogues: the backup file goes through the program's own reading and checks.
*/
class BackupRestoreBetweenPedals
    : public BackupRestore
    , public ::testing::WithParamInterface<BetweenPedalsCase>
{
protected:
    void SetUp() override
    {
        BackupRestore::SetUp();
        stopServing();

        dori::KivFileManager::setMessageSeam (
            [this] (bool isError, const juce::String& text) {
                fileMessages.push_back ({ isError, text });
            });
        dori::KivFileManager::setQuestionSeam ([] (const juce::String&) { return 1; });
    }

    void TearDown() override
    {
        dori::KivFileManager::setMessageSeam ({});
        dori::KivFileManager::setQuestionSeam ({});
        dori::KivFileManager::setChooserSeam ({});
        backupFile.deleteFile();
        BackupRestore::TearDown();
    }

    std::shared_ptr<dori::KivHrdwDevice> openFully (dori::VirtualPedal& onPedal)
    {
        const auto index = layer->getInputNames().indexOf (onPedal.getPortName());
        auto made = GetParam().make (manager.get(), "Vora " + juce::String (GetParam().pedalModel));
        device = made;
        manager->openResults.clear();

        const auto opened = made->openDevice (index, index, false);
        EXPECT_TRUE (opened.wasOk()) << opened.getErrorMessage();

        if (! test::pumpMessagesUntil ([this] { return ! manager->openResults.empty(); }, 60000))
        {
            ADD_FAILURE() << "the reading did not end";
            return nullptr;
        }

        EXPECT_TRUE (manager->openResults.front().wasOk()) << manager->openResults.front().getErrorMessage();
        manager->makeCurrent (made);
        return made;
    }

    std::vector<Message> fileMessages;
    juce::File backupFile;
};

TEST_P (BackupRestoreBetweenPedals, LeavesTheSecondPedalsOwnMemoryEqualToTheBackupWithNoTwoSendsOverlapping)
{
    const auto& param = GetParam();
    auto* first = layer->addPedal (param.pedalModel, param.firmware);
    auto* second = layer->addPedal (param.pedalModel, param.firmware);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    const auto& model = first->getModel();

    // The second pedal's cells all differ from the first one's.
    for (int cell = 0; cell < model.cellCount; ++cell)
    {
        ASSERT_TRUE (
            second->setCellPatch (cell, dori::VirtualPedal::makeFixedPatch (model, (cell + 7) % model.cellCount)));
        ASSERT_NE (second->getCellPatch (cell), first->getCellPatch (cell)) << "cell " << cell;
    }

    // A backup of the first pedal, made by the program's backup command.
    auto source = openFully (*first);
    ASSERT_NE (source, nullptr);
    backupFile =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getNonexistentChildFile ("pedal backup", "." + source->getFileManager()->getBackupFileExtension());
    dori::KivFileManager::setChooserSeam ([this] (const dori::KivFileManager::ChooserRequest&)
                                          { return juce::Array<juce::URL>{ juce::URL (backupFile) }; });

    source->getFileManager()->createDeviceBackup();
    ASSERT_EQ (fileMessages.size(), 1u);
    ASSERT_FALSE (fileMessages[0].isError) << fileMessages[0].text;
    ASSERT_TRUE (backupFile.existsAsFile());

    manager->makeCurrent (nullptr);
    source->closeDevice();
    source.reset();
    device.reset();

    // Restored into the second pedal. Its cable takes its time for every byte, and it answers slowly: the restore's
    // questions and writes go out from its worker while the device's timer sends from the message thread. The poll
    // stands still while the restore holds the device.
    auto target = openFully (*second);
    ASSERT_NE (target, nullptr);
    second->setWireTime (31250);
    second->setReplyLatency (220);
    ASSERT_TRUE (second->waitUntilIdle (2000));
    second->clearLog();

    fileMessages.clear();
    target->getFileManager()->restoreDeviceBackup (new juce::Component(), cmn::FileURL (backupFile.getFullPathName()));
    EXPECT_TRUE (fileMessages.empty()) << fileMessages.front().text;
    ASSERT_TRUE (waitForMessage (180000));

    ASSERT_EQ (messages.size(), 1u);
    EXPECT_FALSE (messages[0].isError);
    EXPECT_EQ (messages[0].text,
               "The backup \"" + backupFile.getFileNameWithoutExtension() + "\" is successfully restored.");

    for (int cell = 0; cell < model.cellCount; ++cell)
        EXPECT_EQ (second->getCellPatch (cell), first->getCellPatch (cell)) << "cell " << cell;

    // The program's copy agrees with the pedal once the slow pedal's last answers are in: a read-back asked
    // before the restore moved on holds a cell's former patch and must not land in it (a later backup would
    // carry it). No poll asks anew; every answer the pedal owes is sent, and every one sent has been handled.
    target->stopDeviceTimer();
    ASSERT_TRUE (second->waitUntilIdle (30000));
    auto handled = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([handled] { *handled = true; });
    ASSERT_TRUE (test::pumpMessagesUntil ([handled] { return handled->load(); }, 30000));

    for (int cell = 0; cell < model.cellCount; ++cell)
    {
        const auto& copy = target->getCellRawData (cell);
        ASSERT_NE (copy, nullptr) << "cell " << cell;
        EXPECT_EQ (juce::MemoryBlock (copy->getRawDataPointer(), (size_t)copy->size()), second->getCellPatch (cell))
            << "cell " << cell;
    }

    // The restore asked the pedal for its cell again and again; yet no send started while another was on the wire.
    int questions = 0;

    for (const auto& message : second->getReceivedMessages())
        questions += message.getRawDataSize() == 6 && message.getRawData()[4] == 0x33 ? 1 : 0;

    EXPECT_GT (questions, 0);
    EXPECT_EQ (second->getPorts()->getOverlappingSends(), 0);
}

INSTANTIATE_TEST_SUITE_P (ClassicFamilies, BackupRestoreBetweenPedals,
                          ::testing::Values (BetweenPedalsCase{ "R1ad", "1.30", &makeModel<dori::DoriR1ad> },
                                             BetweenPedalsCase{ "RA-60Z", "2.10", &makeModel<dori::DoriRa60z> }),
                          [] (const auto& param) { return param.index == 0 ? "OneOnR1ad" : "ZivuvOzoruRa60z"; });

TEST_F (BackupRestore, APedalThatGoesSilentEndsTheRestoreWithAnErrorAndLeavesTheCellsNotYetWrittenAsTheyWere)
{
    ASSERT_NE (openPedal<dori::DoriR1ad> ("R1ad"), nullptr);
    const auto records = makeBackup();
    const auto cellCount = (int)records.size();

    std::vector<juce::MemoryBlock> before, pedalBefore;

    for (int cell = 0; cell < cellCount; ++cell)
    {
        before.push_back (cellBytes (*device, cell));
        pedalBefore.push_back (pedal->getCellPatch (cell));
    }

    // The pedal falls silent as it takes the third record, on its own thread: a message thread that a loaded machine
    // keeps waiting would see the write too late, once the restore had gone further or ended.
    pedal->setPatchWriteFault (dori::VirtualPedal::WriteFault::takenThenRepliesLost, 2, 1000000);
    startRestore (records);

    ASSERT_TRUE (waitForMessage (60000));
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_TRUE (messages[0].isError);

    int firstUnwritten = 0;

    while (firstUnwritten < cellCount &&
           cellBytes (*device, firstUnwritten) == bytesOf (records[(size_t)firstUnwritten]->getRawData()))
        ++firstUnwritten;

    // The error counts the cells the pedal confirmed. A record sent just before the pedal fell silent was not
    // confirmed: its cell shows the record, and the guitarist learns that the pedal may hold either patch.
    const auto unconfirmed = messages[0].text.contains ("did not confirm");
    const auto written = unconfirmed ? firstUnwritten - 1 : firstUnwritten;
    EXPECT_EQ (messages[0].text,
               dori::KivRestoreBackupThread::getSilenceText ("Vora R1ad") + "\n" +
                   dori::KivRestoreBackupThread::getWrittenText (written, cellCount, unconfirmed ? 1 : 0) +
                   (unconfirmed
                        ? "\n" + dori::KivRestoreBackupThread::getUnconfirmedText (device->getCellNumberText (written))
                        : juce::String()));

    // It stopped at the third record, which the pedal took without a word more.
    EXPECT_EQ (firstUnwritten, 3);
    EXPECT_TRUE (unconfirmed);

    // The pedal agrees with the program about every cell: restored up to there, untouched from there on.
    for (int cell = 0; cell < written; ++cell)
        EXPECT_EQ (pedal->getCellPatch (cell), bytesOf (records[(size_t)cell]->getRawData())) << "pedal cell " << cell;

    if (unconfirmed)
    {
        EXPECT_TRUE (pedal->getCellPatch (written) == bytesOf (records[(size_t)written]->getRawData()) ||
                     pedal->getCellPatch (written) == pedalBefore[(size_t)written]);
    }

    for (int cell = firstUnwritten; cell < cellCount; ++cell)
    {
        EXPECT_EQ (cellBytes (*device, cell), before[(size_t)cell]) << "cell " << cell;
        EXPECT_NE (device->getCellDescription (cell), "Restored text " + juce::String (cell));
        EXPECT_EQ (pedal->getCellPatch (cell), pedalBefore[(size_t)cell]) << "pedal cell " << cell;
    }

    EXPECT_FALSE (device->isRestoring());
    EXPECT_EQ (contextDeletions, 1);
}

//==============================================================================
// A classic pedal saves every write into the cell it is on, and the guitarist may switch it while a restore runs.
// The backup's first three records: the rule is held on the pedal's own memory, cell by cell.
TEST_F (BackupRestore, AFootSwitchDuringARestoreNeverLeavesARecordInAnotherCellUntold)
{
    struct Case
    {
        const char* what;
        bool pressBeforeRestore; // pressed before the program has taken any report: the restore starts on it
        int writesFirst;         // else: pressed while this write (0 the first) is on its way
        bool stops;              // the restore must end with an error naming the cells in doubt
    };

    const Case cases[] = {
        { "a press whose report the program has not taken when the restore begins", true, 0, false },
        { "a press while the first record is on its way", false, 0, true },
        { "a press while the second record is on its way", false, 1, true },
    };

    constexpr int pressedTo = 5;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_NE (openPedal<dori::DoriR1ad> ("R1ad"), nullptr);
        auto records = makeBackup();
        records.resize (3);

        // Program and pedal on cell 0, each cell of the program as the pedal holds it.
        std::vector<juce::MemoryBlock> pedalBefore;

        for (int cell = 0; cell < device->getCellCount(); ++cell)
        {
            pedalBefore.push_back (pedal->getCellPatch (cell));
            storeCell (*device, cell, dataOf (pedalBefore.back()));
        }

        device->setCurrentCell (0);

        if (c.pressBeforeRestore)
        {
            ASSERT_TRUE (pedal->sendFootswitchProgramChange (pressedTo));
            ASSERT_TRUE (pedal->waitUntilIdle (2000));
        }
        else
        {
            pedal->pressBeforePatchWrite (pressedTo, c.writesFirst);
        }

        messages.clear();
        startRestore (records);

        // The program takes nothing for a while: the report of the press waits, as on a busy desktop, while the
        // restore begins.
        if (c.pressBeforeRestore)
        {
            const auto start = juce::Time::getMillisecondCounter();

            while (juce::Time::getMillisecondCounter() - start < 1500 &&
                   pedal->getCellPatch (pressedTo) == pedalBefore[pressedTo])
                juce::Thread::sleep (5);
        }

        ASSERT_TRUE (waitForMessage (30000));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        test::pumpMessages (300);

        ASSERT_EQ (messages.size(), 1u);
        EXPECT_EQ (messages[0].isError, c.stops) << messages[0].text;

        // Every cell holds its record or its own patch; one that holds another cell's record has been named.
        int restored = 0;

        for (int cell = 0; cell < device->getCellCount(); ++cell)
        {
            const auto held = pedal->getCellPatch (cell);
            const auto own = cell < 3 && held == bytesOf (records[(size_t)cell]->getRawData());
            restored += own ? 1 : 0;

            if (! own && held != pedalBefore[(size_t)cell])
            {
                EXPECT_TRUE (messages[0].isError &&
                             messages[0].text.contains ("cell " + device->getCellNumberText (cell)))
                    << "the pedal's cell " << cell << " holds another cell's record, untold: " << messages[0].text;
            }

            EXPECT_EQ (cellBytes (*device, cell), held) << "the program's copy of cell " << cell;
        }

        // Success is said only when the pedal holds every record; an error counts only the cells it holds, and of
        // the others, says that they keep their former patches only of those it names nowhere.
        if (! messages[0].isError)
        {
            EXPECT_EQ (restored, 3);
        }
        else
        {
            int named = 0;
            const auto list = messages[0]
                                  .text.fromFirstOccurrenceOf ("Cells ", false, false)
                                  .upToFirstOccurrenceOf (" show what", false, false);

            for (const auto& number : juce::StringArray::fromTokens (list, ", ", {}))
                for (int cell = restored; cell < device->getCellCount(); ++cell)
                    named += number.isNotEmpty() && number == device->getCellNumberText (cell) ? 1 : 0;

            EXPECT_TRUE (
                messages[0].text.endsWith ("\n" + dori::KivRestoreBackupThread::getWrittenText (restored, 100, named)))
                << messages[0].text;
        }

        EXPECT_FALSE (device->isRestoring());
        takeFreshPedal();
    }
}

//==============================================================================
// A short backup, the pedal cut at each of its writes in turn, in each way a write can fail, with a manager that closes
// a device reporting a lost connection as the program's manager does; a foot switch pressed as a write arrives that is
// then cut, or whose answers are lost while the pedal stays there; and the device closed under the running restore by
// the manager or a scan. The account comes before the device is closed as lost, and it is true of the pedal's own
// memory; the program's copy claims no patch the pedal may not hold.
TEST_F (BackupRestore, WhereverThePedalIsCutTheAccountIsTrueOfItsOwnMemoryAndComesBeforeTheDeviceIsClosed)
{
    using Fault = dori::VirtualPedal::WriteFault;

    enum class Close
    {
        never,
        onceUnplugged, // as the port scan or the manager would once the cable is out
        onceTaken      // while the pedal still answers, as a scan finding another pedal beside it would
    };

    struct Case
    {
        Fault fault;
        int write;
        Close close;
        int pressTo = -1;    // the guitarist switches the pedal to this cell just before the write arrives
        int repliesLost = 0; // for takenThenRepliesLost: the pedal's answers to the questions after the write
    };

    // A question of the pedal's word is three requests, asked three times before the pedal counts as silent.
    constexpr int wordAnswers = 3 * dori::KivDevice::pedalsWordAsks;
    constexpr int recordCount = 3;
    std::vector<Case> cases;

    for (int write = 0; write < recordCount; ++write)
        for (auto fault : { Fault::refused, Fault::takenThenUnplugged, Fault::unpluggedBefore })
            cases.push_back ({ fault, write, Close::never });

    cases.push_back ({ Fault::takenThenUnplugged, 1, Close::onceUnplugged });
    cases.push_back ({ Fault::unpluggedBefore, 2, Close::onceUnplugged });
    cases.push_back ({ Fault::none, 1, Close::onceTaken });

    // The pedal saves the write into the cell the press took it to, and says no more.
    cases.push_back ({ Fault::takenThenUnplugged, 0, Close::never, 5 });
    cases.push_back ({ Fault::takenThenUnplugged, 1, Close::never, 0 });
    cases.push_back ({ Fault::takenThenRepliesLost, 0, Close::never, 5, wordAnswers });
    cases.push_back ({ Fault::takenThenRepliesLost, 1, Close::never, 0, wordAnswers });

    for (const auto& c : cases)
    {
        static const char* const faultNames[] = { "none", "refused", "taken, then unplugged", "unplugged before",
                                                  "taken, then its answers lost" };
        static const char* const closeNames[] = { "", ", closed once unplugged", ", closed once taken" };
        SCOPED_TRACE (juce::String (faultNames[(int)c.fault]) + " at write " + juce::String (c.write) +
                      closeNames[(int)c.close] +
                      (c.pressTo >= 0 ? ", a press to cell " + juce::String (c.pressTo) + " as it arrives" : ""));
        ASSERT_NE (openPedal<dori::DoriR1ad> ("R1ad"), nullptr);
        manager->closesLostDevice = true;
        auto records = makeBackup();
        records.resize (recordCount);

        std::vector<juce::MemoryBlock> pedalBefore;

        for (int cell = 0; cell < device->getCellCount(); ++cell)
        {
            pedalBefore.push_back (pedal->getCellPatch (cell));
            storeCell (*device, cell, dataOf (pedalBefore.back()));
        }

        // The silence check and the poll run, as once the program has read every cell.
        device->setCurrentCell (0);
        device->startDeviceTimer();
        pedal->setPatchWriteFault (c.fault, c.write, c.repliesLost);

        if (c.pressTo >= 0)
            pedal->pressBeforePatchWrite (c.pressTo, c.write);

        const auto cutRecord = bytesOf (records[(size_t)c.write]->getRawData());

        messages.clear();
        startRestore (records);

        const auto ended = test::pumpMessagesUntil (
            [&]
            {
                const auto cut = c.close == Close::onceUnplugged
                                     ? ! pedal->getPorts()->isConnected()
                                     : c.close == Close::onceTaken && pedal->getCellPatch (c.write) == cutRecord;

                if (cut && device->isDeviceOpen())
                    manager->closeDevice();

                return ! messages.empty();
            },
            30000);

        ASSERT_TRUE (ended) << "the restore did not end";
        const auto pedalAnswers = pedal->getPorts()->isConnected();

        if (pedalAnswers)
        {
            EXPECT_TRUE (pedal->waitUntilIdle (2000));
        }

        test::pumpMessages (200);

        ASSERT_EQ (messages.size(), 1u);
        // Where the test closes the device, the restore may have ended first: whichever came first, the account is
        // true of the pedal.
        if (c.close == Close::never)
        {
            EXPECT_TRUE (messages[0].isError) << messages[0].text;
            EXPECT_TRUE (messages[0].deviceOpen)
                << "the device was closed before the restore's account came: " << messages[0].text;
        }
        expectAccountTrueOfThePedal (messages[0].text, records, pedalBefore, pedalAnswers);

        if (pedalAnswers && ! messages[0].deviceOpen)
        {
            EXPECT_FALSE (messages[0].text.contains ("not answer"))
                << "the device was closed with the pedal still there: " << messages[0].text;
        }

        EXPECT_FALSE (device->isRestoring());
        takeFreshPedal();
    }
}

TEST_F (BackupRestore, CancellingDuringAWaitEndsTheRestoreQuicklyAndTellsTheUser)
{
    test::measureUpToThreeTimes (
        [&] (test::TimingTry& timing)
        {
            ASSERT_NE (openPedal<dori::DoriR1ad> ("R1ad"), nullptr);
            const auto deletionsBefore = contextDeletions;
            const auto records = makeBackup();
            const auto firstBefore = cellBytes (*device, 1);
            std::vector<juce::MemoryBlock> pedalBefore;

            for (int cell = 0; cell < (int)records.size(); ++cell)
                pedalBefore.push_back (pedal->getCellPatch (cell));

            pedal->setSilent (true);
            startRestore (records);

            // The worker has asked for the first cell and waits for the silent pedal: a wait of more than a second.
            ASSERT_TRUE (test::pumpMessagesUntil (
                [this]
                {
                    for (const auto& message : pedal->getReceivedMessages())
                        if (message.isProgramChange())
                            return true;

                    return false;
                },
                10000));

            auto* window = findRestoreWindow();
            ASSERT_NE (window, nullptr);
            auto* cancel = findButton (*window);
            ASSERT_NE (cancel, nullptr);

            const auto clicked = juce::Time::getMillisecondCounterHiRes();
            cancel->triggerClick();
            ASSERT_TRUE (waitForMessage (3000));

            timing.measured ("the restore took to end once cancelled (a wait waited out would be more)",
                             juce::Time::getMillisecondCounterHiRes() - clicked, 900.0);
            ASSERT_EQ (messages.size(), 1u);
            EXPECT_FALSE (messages[0].isError);
            EXPECT_EQ (messages[0].text, "Reading \"Vora R1ad\": canceled by user\n"
                                         "0 of 100 cells were written; the other 100 keep their former patches.");
            EXPECT_EQ (cellBytes (*device, 1), firstBefore);

            // A silent pedal was never asked to take a patch: its memory is as it was.
            for (int cell = 0; cell < (int)records.size(); ++cell)
                EXPECT_EQ (pedal->getCellPatch (cell), pedalBefore[(size_t)cell]) << "pedal cell " << cell;
            EXPECT_FALSE (device->isRestoring());
            EXPECT_EQ (context, nullptr);
            EXPECT_EQ (contextDeletions - deletionsBefore, 1);
            messages.clear();
            takeFreshPedal();
        });
}

TEST_P (BackupRestoreRoundTrip, ACancelMidwayCountsTheCellsThePedalTookAndLeavesTheOthersAsTheyWere)
{
    const auto& param = GetParam();
    ASSERT_NE ((this->*param.open) (param.pedalModel), nullptr);
    const auto records = makeBackup();
    const auto cellCount = (int)records.size();
    std::vector<juce::MemoryBlock> before, pedalBefore;

    for (int cell = 0; cell < cellCount; ++cell)
    {
        before.push_back (cellBytes (*device, cell));
        pedalBefore.push_back (pedal->getCellPatch (cell));
        ASSERT_NE (pedalBefore.back(), bytesOf (records[(size_t)cell]->getRawData())) << "cell " << cell;
    }

    // Where in its round of select, send and wait the worker is when the cancel reaches it depends on the
    // progress window's timer: a few rounds meet it at different steps.
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));

        for (int cell = 0; cell < cellCount; ++cell)
        {
            ASSERT_TRUE (pedal->setCellPatch (cell, pedalBefore[(size_t)cell]));
            storeCell (*device, cell, dataOf (before[(size_t)cell]));
        }

        messages.clear();
        startRestore (records);

        // Some cells in, the user clicks Cancel on the progress window.
        const auto lastSeen = 2 + round;
        ASSERT_TRUE (test::pumpMessagesUntil (
            [&] { return pedal->getCellPatch (lastSeen) == bytesOf (records[(size_t)lastSeen]->getRawData()); },
            60000));
        auto* window = findRestoreWindow();
        ASSERT_NE (window, nullptr);
        auto* cancel = findButton (*window);
        ASSERT_NE (cancel, nullptr);
        ASSERT_TRUE (test::PeerInput::click (*cancel));
        ASSERT_TRUE (waitForMessage (10000));
        test::pumpMessages (200);

        // The pedal's own memory: each cell holds its record or the patch it had, and the program agrees.
        int changed = 0;

        for (int cell = 0; cell < cellCount; ++cell)
        {
            const auto now = pedal->getCellPatch (cell);
            const auto record = bytesOf (records[(size_t)cell]->getRawData());

            if (now != pedalBefore[(size_t)cell])
            {
                ++changed;
                EXPECT_EQ (now, record) << "pedal cell " << cell;
                EXPECT_EQ (cellBytes (*device, cell), record) << "cell " << cell;
            }
            else
            {
                EXPECT_EQ (cellBytes (*device, cell), before[(size_t)cell])
                    << "the program shows cell " << cell << " restored, the pedal does not hold it";
            }
        }

        EXPECT_GT (changed, lastSeen);
        EXPECT_LT (changed, cellCount) << "the cancel came too late to test anything";
        ASSERT_EQ (messages.size(), 1u);
        EXPECT_FALSE (messages[0].isError);
        EXPECT_EQ (messages[0].text, "Reading \"" + device->getDeviceName() + "\": canceled by user\n" +
                                         juce::String (changed) + " of " + juce::String (cellCount) +
                                         " cells were written; the other " + juce::String (cellCount - changed) +
                                         " keep their former patches.");
        EXPECT_FALSE (device->isRestoring());
    }
}

// The restore of a classic pedal asked to stop by a quit, by the closing of its device and by its cancel button while
// it waits on a pedal that fell silent, answers late or was unplugged, at each of its first waits: it ends at once
// without holding the message thread, no thread is killed, and its account is true of the pedal's own memory.
TEST_F (BackupRestore, ARestoreAskedToStopAtAnyOfItsWaitsEndsWithoutHoldingTheWindowAndItsAccountIsTrue)
{
    const auto rows =
        test::everyStopRow ({ 0, 2, 4, 7 }, { test::JobStop::quit, test::JobStop::close, test::JobStop::cancel });

    test::JobStopWatch::Tally tally;

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("a " + test::describe (row.turn) + " pedal from message " + std::to_string (row.atMessage) +
                      ", stopped by a " + test::describe (row.stop));
        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                ASSERT_NE (openPedal<dori::DoriR1ad> ("R1ad"), nullptr);
                auto records = makeBackup();
                records.resize (4);
                std::vector<juce::MemoryBlock> pedalBefore;

                for (int cell = 0; cell < device->getCellCount(); ++cell)
                {
                    pedalBefore.push_back (pedal->getCellPatch (cell));
                    storeCell (*device, cell, dataOf (pedalBefore.back()));
                }

                device->setCurrentCell (0);
                device->startDeviceTimer();
                messages.clear();

                test::JobStopWatch watch;
                test::turnPedalAtMessage (*pedal, row.turn, row.atMessage, 700);
                startRestore (records);
                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->hasTurned(); }, 10000))
                    << "the restore ended before its message " << row.atMessage;

                test::pumpMessages (150);
                const auto ended = watch.stopAndWait (
                    row.stop, "Restoring ", [this] { manager->closeDevice(); },
                    [this] { return ! messages.empty() && findRestoreWindow() == nullptr; });

                watch.finish (tally, timing);
                timing.measured ("the restore took to stop", watch.getStopTime(), 1000);
                ASSERT_TRUE (ended) << "the restore ends";

                const auto pedalAnswers = pedal->getPorts()->isConnected() && row.turn != test::PedalTurn::silent;

                if (pedalAnswers)
                {
                    EXPECT_TRUE (pedal->waitUntilIdle (3000));
                }

                test::pumpMessages (200);
                ASSERT_EQ (messages.size(), 1u);
                expectAccountTrueOfThePedal (messages[0].text, records, pedalBefore, pedalAnswers);
                EXPECT_FALSE (device->isRestoring());
                takeFreshPedal();
            });
    }

    std::cout << tally.text() << "\n";
}

} // namespace
