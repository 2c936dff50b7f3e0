#include "common/app/Version.h"
#include "tests/online/SharedV3iPatch.h"
#include "tests/support/MainWindowFixture.h"

namespace
{

/** The main window on a virtual V3i whose cell 5 holds the patch the sharing tests share. */
class PatchTextCopy : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);

        pedal = layer->addZxNPedal (test::SharedV3iPatch::model, test::SharedV3iPatch::firmware);
        ASSERT_NE (pedal, nullptr);
        ASSERT_TRUE (test::SharedV3iPatch::putOnPedal (*pedal));
        ASSERT_TRUE (openEditorOn (true, "Vora V3i", device, view));
    }

    void TearDown() override
    {
        view.reset();
        device.reset();
        MainWindowFixture::TearDown();
    }

    bool showCell (int cell)
    {
        return pedal->sendFootswitchSelection (cell) &&
               test::pumpMessagesUntil (
                   [this, cell] { return device->getCurrentCell() == cell && view->getShownCell() == cell; }, 10000);
    }

    bool perform (int command)
    {
        return client->invoke (juce::ApplicationCommandTarget::InvocationInfo (command), false);
    }

    /** The listing the fixture holds, with the running program's version where the fixture says VERSION. */
    static juce::String expectedListing (const juce::String& fixtureName)
    {
        const auto file = juce::File (CORVANE_PATCH_EDITOR_FIXTURES).getChildFile (fixtureName);
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        return bytes.toString().replace ("@VERSION@", cmn::Version::current().getVersionText());
    }

    dori::VirtualZxNPedal* pedal = nullptr;
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
};

} // namespace

TEST_F (PatchTextCopy, CopyPutsTheShownPatchsListingOnTheSystemClipboardByteForByteAsItsFixture)
{
    ASSERT_TRUE (showCell (test::SharedV3iPatch::cell));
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
