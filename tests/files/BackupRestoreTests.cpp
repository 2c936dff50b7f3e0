#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/classic/DoriRa60z.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRestoreBackupThread.h"
#include "tests/devices/ClassicPedalFixture.h"

#include <gtest/gtest.h>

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
};

class BackupRestore : public test::ClassicPedalFixture
{
public:
    void SetUp() override
    {
        ClassicPedalFixture::SetUp();
        dori::KivRestoreBackupThread::setMessageSeam (
            [this] (bool isError, const juce::String& text) {
                messages.push_back ({ isError, text });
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
    }

    EXPECT_FALSE (device->isRestoring());
    EXPECT_EQ (context, nullptr);
    EXPECT_EQ (contextDeletions, 1);
}

INSTANTIATE_TEST_SUITE_P (ClassicFamilies, BackupRestoreRoundTrip,
                          ::testing::Values (RoundTripCase{ "R1ad", &BackupRestore::openPedal<dori::DoriR1ad> },
                                             RoundTripCase{ "RA-60Z", &BackupRestore::openPedal<dori::DoriRa60z> }),
                          [] (const auto& param) { return param.index == 0 ? "OneOnR1ad" : "ZivuvOzoruRa60z"; });

TEST_F (BackupRestore, APedalThatGoesSilentEndsTheRestoreWithAnErrorAndLeavesTheCellsNotYetWrittenAsTheyWere)
{
    ASSERT_NE (openPedal<dori::DoriR1ad> ("R1ad"), nullptr);
    const auto records = makeBackup();
    const auto cellCount = (int)records.size();

    std::vector<juce::MemoryBlock> before;

    for (int cell = 0; cell < cellCount; ++cell)
        before.push_back (cellBytes (*device, cell));

    const auto thirdRecord = bytesOf (records[2]->getRawData());
    startRestore (records);

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return cellBytes (*device, 2) == thirdRecord; }, 10000));
    pedal->setSilent (true);

    ASSERT_TRUE (waitForMessage (20000));
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_TRUE (messages[0].isError);
    EXPECT_EQ (messages[0].text, dori::KivRestoreBackupThread::getSilenceText ("Vora R1ad"));

    int firstUnwritten = 0;

    while (firstUnwritten < cellCount &&
           cellBytes (*device, firstUnwritten) == bytesOf (records[(size_t)firstUnwritten]->getRawData()))
        ++firstUnwritten;

    // How many cells the worker wrote before this thread made the pedal silent depends on the machine's speed;
    // it did stop with cells left.
    EXPECT_GE (firstUnwritten, 3);
    EXPECT_LT (firstUnwritten, cellCount);

    for (int cell = firstUnwritten; cell < cellCount; ++cell)
    {
        EXPECT_EQ (cellBytes (*device, cell), before[(size_t)cell]) << "cell " << cell;
        EXPECT_NE (device->getCellDescription (cell), "Restored text " + juce::String (cell));
    }

    EXPECT_FALSE (device->isRestoring());
    EXPECT_EQ (contextDeletions, 1);
}

TEST_F (BackupRestore, CancellingDuringAWaitEndsTheRestoreQuicklyAndTellsTheUser)
{
    ASSERT_NE (openPedal<dori::DoriR1ad> ("R1ad"), nullptr);
    const auto records = makeBackup();
    const auto firstBefore = cellBytes (*device, 1);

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

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - clicked, 900.0) << "the wait was not waited out";
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_FALSE (messages[0].isError);
    EXPECT_EQ (messages[0].text, "Reading \"Vora R1ad\": canceled by user");
    EXPECT_EQ (cellBytes (*device, 1), firstBefore);
    EXPECT_FALSE (device->isRestoring());
    EXPECT_EQ (context, nullptr);
    EXPECT_EQ (contextDeletions, 1);
}

} // namespace
