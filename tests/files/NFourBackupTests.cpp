#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/model/KivRestoreBackupThread.h"
#include "tests/nfour/NFourPedalFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace test
{
namespace
{

/** Makes an opened device current, as the program's manager does. */
class BackupManager : public NFourTestManager
{
public:
    void handleDeviceOpened (const std::shared_ptr<dori::KivDevice>&, const juce::Result& result) override
    {
        results.push_back (result);
    }

    std::vector<juce::Result> results;
};

class NFourBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        layer = owned.get();
        dori::MidiPortLayer::setInstance (std::move (owned));
        manager = std::make_shared<BackupManager>();

        dori::KivRestoreBackupThread::setMessageSeam ([this] (bool isError, const juce::String& text)
                                                      { restoreMessages.add ((isError ? "error: " : "") + text); });
        dori::KivFileManager::setMessageSeam ([this] (bool isError, const juce::String& text)
                                              { fileMessages.add ((isError ? "error: " : "") + text); });
        dori::KivFileManager::setQuestionSeam ([] (const juce::String&) { return 1; });
    }

    void TearDown() override
    {
        dori::KivRestoreBackupThread::setMessageSeam ({});
        dori::KivFileManager::setMessageSeam ({});
        dori::KivFileManager::setQuestionSeam ({});
        dori::KivFileManager::setChooserSeam ({});
        backupFile.deleteFile();

        if (device != nullptr)
            device->closeDevice();

        test::pumpMessages (50);
        device.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
    }

    std::shared_ptr<dori::ZxNDevice> openFully (dori::VirtualZxNPedal& pedal)
    {
        const auto index = layer->getInputNames().indexOf (pedal.getPortName());
        auto made = std::dynamic_pointer_cast<dori::ZxNDevice> (
            dori::ZxNModelFactory::createDevice (manager.get(), pedal.getConfig().subType, "Vora V3i"));
        manager->results.clear();

        const auto opened = made->openDevice (index, index, false);
        EXPECT_TRUE (opened.wasOk()) << opened.getErrorMessage();

        if (! test::pumpMessagesUntil ([this] { return ! manager->results.empty(); }, 60000))
            return nullptr;

        EXPECT_TRUE (manager->results.front().wasOk()) << manager->results.front().getErrorMessage();
        manager->makeCurrent (made);
        made->handleDeviceDataLoaded();
        test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 100);
        return made;
    }

    dori::VirtualMidiPortLayer* layer = nullptr;
    std::shared_ptr<BackupManager> manager;
    std::shared_ptr<dori::ZxNDevice> device;
    juce::StringArray restoreMessages, fileMessages;
    juce::File backupFile;
};

TEST_F (NFourBackup, ABackupOfAV3iRestoresIntoAnotherV3iWhoseOwnMemoryThenEqualsItByteForByte)
{
    auto* first = layer->addZxNPedal ("V3i", "2.20");
    auto* second = layer->addZxNPedal ("V3i", "2.20");
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    const auto& config = first->getConfig();

    for (int cell = 0; cell < config.cellCount; ++cell)
        ASSERT_TRUE (
            second->setCellPatch (cell, dori::VirtualZxNContent::makePatch (config, (cell + 7) % config.cellCount)));

    device = openFully (*first);
    ASSERT_NE (device, nullptr);
    backupFile =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getNonexistentChildFile ("nfour backup", "." + device->getFileManager()->getBackupFileExtension());
    dori::KivFileManager::setChooserSeam ([this] (const dori::KivFileManager::ChooserRequest&)
                                          { return juce::Array<juce::URL>{ juce::URL (backupFile) }; });

    device->getFileManager()->createDeviceBackup();
    ASSERT_EQ (fileMessages.size(), 1) << fileMessages.joinIntoString ("\n");
    ASSERT_FALSE (fileMessages[0].startsWith ("error")) << fileMessages[0];
    ASSERT_TRUE (backupFile.existsAsFile());

    manager->makeCurrent (nullptr);
    device->closeDevice();
    device.reset();

    device = openFully (*second);
    ASSERT_NE (device, nullptr);
    fileMessages.clear();
    device->getFileManager()->restoreDeviceBackup (new juce::Component(), cmn::FileURL (backupFile.getFullPathName()));
    EXPECT_TRUE (fileMessages.isEmpty()) << fileMessages.joinIntoString ("\n");
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! restoreMessages.isEmpty(); }, 180000));
    EXPECT_EQ (restoreMessages, juce::StringArray ("The backup \"" + backupFile.getFileNameWithoutExtension() +
                                                   "\" is successfully restored."));

    // The pedal's own memory, which is what the user keeps.
    for (int cell = 0; cell < config.cellCount; ++cell)
        EXPECT_EQ (second->getCellPatch (cell), first->getCellPatch (cell)) << "cell " << cell;
}

} // namespace
} // namespace test
