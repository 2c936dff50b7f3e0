#include "common/app/Version.h"
#include "editor/devices/classic/DoriModelFactory.h"
#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "tests/online/SharedV3iPatch.h"
#include "tests/support/MainWindowFixture.h"

namespace
{

/** The main window on a virtual pedal of the test's choice. */
class PatchTextCopy : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
    }

    /** A V3i whose cell 5 holds the patch the sharing tests share, open in the window. */
    bool openSharedV3iPatch()
    {
        zxnPedal = layer->addZxNPedal (test::SharedV3iPatch::model, test::SharedV3iPatch::firmware);
        return zxnPedal != nullptr && test::SharedV3iPatch::putOnPedal (*zxnPedal) &&
               openEditorOn (true, "Vora V3i", device, view) && showCell (test::SharedV3iPatch::cell);
    }

    void TearDown() override
    {
        view.reset();
        device.reset();
        MainWindowFixture::TearDown();
    }

    bool showCell (int cell)
    {
        return zxnPedal->sendFootswitchSelection (cell) &&
               test::pumpMessagesUntil (
                   [this, cell] { return device->getCurrentCell() == cell && view->getShownCell() == cell; }, 10000);
    }

    bool perform (int command)
    {
        return client->invoke (juce::ApplicationCommandTarget::InvocationInfo (command), false);
    }

    /** The listing the fixture holds, with the running program's version where the fixture says @VERSION@. */
    static juce::String expectedListing (const juce::String& fixtureName)
    {
        const auto file = juce::File (CORVANE_PATCH_EDITOR_FIXTURES).getChildFile (fixtureName);
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        return bytes.toString().replace ("@VERSION@", cmn::Version::current().getVersionText());
    }

    dori::VirtualZxNPedal* zxnPedal = nullptr;
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
};

} // namespace

TEST_F (PatchTextCopy, CopyPutsTheShownPatchsListingOnTheSystemClipboardByteForByteAsItsFixture)
{
    ASSERT_TRUE (openSharedV3iPatch());
    juce::SystemClipboard::copyTextToClipboard ("left by another program");

    EXPECT_TRUE (perform (10020));
    test::pumpMessages (50);

    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    const auto expected = expectedListing ("shared-one-v3i-listing.txt");
    EXPECT_EQ (copied, expected);

    // Every line ends with CR LF: no bare LF and no CR without its LF anywhere in the text.
    EXPECT_TRUE (copied.endsWith ("\r\n"));
    EXPECT_EQ (copied.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1);
}

TEST_F (PatchTextCopy, AnEmptySlotOfAClassicChainIsListedByItsNameLineOnly)
{
    auto* pedal = layer->addPedal ("R1ad", "1.30");
    ASSERT_NE (pedal, nullptr);

    // Cell 0's factory chain with an empty slot put between its first two effects, packed by the family's own
    // patch code into cell 1 before the program reads the pedal.
    auto writer = dori::DoriModelFactory::createDevice (nullptr, pedal->getModel().deviceId, "slot writer");
    ASSERT_NE (writer, nullptr);
    const auto& catalogue = writer->getEffectFactory();
    ASSERT_NE (catalogue, nullptr);
    const auto& emptyEntry = catalogue->getEffectInfo (dori::KivEffectInfo::emptyId);
    ASSERT_NE (emptyEntry, nullptr);

    const auto start = pedal->getCellPatch (0);
    dori::DoriPatchData patch (writer.get());
    patch.setRawData (std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (start.getData()),
                                                                (int)start.getSize()));
    dori::KivEffectInfoSet chain;
    int editSlot = 0;
    patch.getEffects (chain, editSlot);
    ASSERT_GE (chain.effects.size(), 2u);
    chain.effects.insert (chain.effects.begin() + 1, emptyEntry->clone());
    ASSERT_TRUE (patch.setEffects (chain, editSlot));
    const auto& raw = patch.getRawData();
    ASSERT_TRUE (pedal->setCellPatch (1, juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size())));

    ASSERT_TRUE (openEditorOn (true, "Vora R1ad", device, view));
    ASSERT_TRUE (pedal->sendFootswitchProgramChange (1));
    ASSERT_TRUE (
        test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 1 && view->getShownCell() == 1; }, 10000));
    EXPECT_TRUE (perform (10020));
    const auto lines = juce::StringArray::fromTokens (juce::SystemClipboard::getTextFromClipboard(), "\n", "");

    // The slot's line sits between the first effect's block and the second's, with nothing after its name.
    const auto nameLine = "  Effect: \"" + emptyEntry->getName() + "\"";
    const auto at = lines.indexOf (nameLine + "\r");
    ASSERT_GT (at, 0) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[at - 1], "\r");
    EXPECT_TRUE (lines[at - 2].startsWith ("      \"")) << lines[at - 2];
    EXPECT_TRUE (lines[at + 1] == "\r" || lines[at + 1].startsWith ("      \"")) << lines[at + 1];

    for (const auto& line : lines)
        if (line.startsWith (nameLine))
            EXPECT_EQ (line, nameLine + "\r");
}
