/*
 * Checks the welcome view's texts, links, layout and pictures, partly through static functions of
 * its panels and partly on a complete view. The fixture builds the application object, the device
 * manager and the view in that order and releases the view before the manager it was built on. A
 * test calls show() when it needs the view in a window on the screen. Link clicks travel through
 * the message queue, so the tests that click pump messages until a recorder has noted the address
 * or command.
 */
#include "common/base/UrlOpener.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/shell/KivHrdwWelcomeView.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

namespace
{

/** Records the addresses handed to the URL opener instead of starting a browser. */
class RecordingOpener
{
public:
    RecordingOpener()
    {
        // setFunction() hands back the function it replaces, which is kept for the destructor. The
        // lambda captures this, so the recorder must not move or end while it is installed.
        previous = cmn::UrlOpener::setFunction (
            [this] (const juce::URL& url)
            {
                // The true keeps the query parameters, so addresses that differ only there stay
                // distinct.
                opened.add (url.toString (true));
                return true;
            });
    }

    ~RecordingOpener() { cmn::UrlOpener::setFunction (previous); }

    juce::StringArray opened;

private:
    // Putting this back at the end of the scope keeps one test's recorder from receiving the
    // addresses of the next.
    cmn::UrlOpener::Function previous;
};

/** A command target that counts what reaches it, standing in for the client window. */
class CommandRecorder
    : public juce::Component
    , public juce::ApplicationCommandTarget
{
public:
    // Null ends the chain of targets here, so a command is not passed on to another one.
    ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (10039); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Check for updates", {}, "General", 0);
        // The manager does not invoke an inactive command, so the flag has to be set for the click
        // to reach perform().
        info.setActive (id == 10039);
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.add (info.commandID);
        // True tells the command manager that the command was handled.
        return true;
    }

    juce::Array<juce::CommandID> performed;
};

/** The program's application object and the welcome view on its device manager, in a window on the screen. */
class WelcomeView : public ::testing::Test
{
protected:
    // The order matters: the port layer is replaced before the device manager is created, so the
    // manager never starts on another layer, and the theme is applied before the view is built.
    void SetUp() override
    {
        app = dori::KivMain::getInstance();
        app->applyTheme (true);
        dori::MidiPortLayer::setInstance (std::make_unique<dori::VirtualMidiPortLayer>());
        manager = std::make_shared<dori::KivHrdwDeviceManager>();
        view = std::make_unique<dori::KivHrdwWelcomeView> (manager);
        view->setSize (1000, 720);
    }

    void TearDown() override
    {
        // The window holds the view without owning it, so it must let go before the view is
        // deleted.
        window.clearContentComponent();
        view.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        dori::KivMain::deleteInstance();
        // Delivers messages still queued from this test, so that they do not run during the next
        // one.
        test::pumpMessages (20);
    }

    // Puts the current view on the screen, with the window sized to fit it. The window keeps a
    // plain pointer, so a test that replaces the view has to do so before this call.
    void show()
    {
        window.setContentNonOwned (view.get(), true);
        window.addToDesktop();
        window.setVisible (true);
        test::pumpMessages (200);
    }

    dori::KivMain* app = nullptr;
    std::shared_ptr<dori::KivHrdwDeviceManager> manager;
    std::unique_ptr<dori::KivHrdwWelcomeView> view;
    // The final false keeps the window off the desktop when the fixture is constructed; show()
    // adds it.
    juce::DocumentWindow window{ "welcome", juce::Colours::black, 0, false };
};

// One expected row of the supported devices list. The array below is in list order, because the
// test compares it with the rows index by index.
struct SupportedRow
{
    const char* productName;
    const char* versions;
};

// What the rows show with the model records the program ships: the list is the records', so a record that
// gains or loses a version shows here.
const SupportedRow supportedRows[] = {
    { "Vora R1Uv Multi-Effects Pedal", "1.00, 1.10, 2.00" },
    { "Vora Z1u Multi-Effects Pedal", "1.00, 1.10, 2.00" },
    { "Vora R1Ov Bass Multi-Effects Pedal", "1.00, 1.10, 2.00" },
    { "Vora V1a Bass Multi-Effects Pedal", "1.00, 1.10, 2.00" },
    { "Vora V5i Multi Effects Processor", "1.00, 2.00, 3.00" },
    { "Vora V3Az Multi Effects Processor", "1.10, 2.00, 2.10, 2.20" },
    { "Vora V3e Multi Effects Processor", "1.10, 2.00, 2.10, 2.20" },
    { "Vora V3i Multi Effects Processor", "1.00, 2.00, 2.10, 2.20" },
    { "Vora Z1Are Guitar Effects Pedal with Expression Pedal", "1.21" },
    { "Vora Z1ed Guitar Effects Pedal", "1.21" },
    { "Vora D1Uva Bass Effects Pedal with Expression Pedal", "1.21, 1.30" },
    { "Vora R1ad Bass Effects Pedal", "1.21, 1.30" },
    { "Vora DU-50V ZivuvOzoru Guitar Pedal", "3.00, 3.10" },
    { "Vora RA-60Z ZivuvOzoru Bass Pedal", "2.00, 2.10" },
    { "Vora RU-70ROZ ZivuvOzoru Chorus/Delay/Reverb Pedal", "1.00, 2.00, 2.10" },
};

} // namespace

TEST_F (WelcomeView, StepsReadAsTheyAreShownWithTheirPlaceholdersFilledIn)
{
    const char* const expected[] = {
        "Power on your Vora pedal and check the firmware version on the boot screen (see a sample for Vora DU-50V "
        "below ).",
        "Use a USB cable to connect the supported Vora pedal ( see list on right ) to your computer.",
        "The editor for the connected device will appear.",
        "Ready to go!",
    };

    // Steps are numbered from 1, while the array starts at 0.
    for (int step = 1; step <= 4; ++step)
        EXPECT_EQ (dori::KivHrdwHowToUsePanel::getStepText (step), expected[step - 1]) << "step " << step;

    // The numbers just outside 1 to 4 give an empty text.
    EXPECT_EQ (dori::KivHrdwHowToUsePanel::getStepText (0), "");
    EXPECT_EQ (dori::KivHrdwHowToUsePanel::getStepText (5), "");
    EXPECT_EQ (view->getHowToUsePanel().getName(), "How to start using");
}

TEST_F (WelcomeView, StepTextWrapsAtBlanksAndGivesAnOverlongWordARowOfItsOwn)
{
    const auto text = dori::KivHrdwHowToUsePanel::getStepText (2);

    for (const auto width : { 120, 200, 320, 2000 })
    {
        const auto lines = dori::KivHrdwHowToUsePanel::wrapStepText (text, width);
        ASSERT_FALSE (lines.isEmpty()) << width;
        // Each word carries a blank after it, the last one too, so the joined rows equal the text
        // plus one blank. A word cut in two would still join correctly; the check on row ends
        // below catches that.
        EXPECT_EQ (lines.joinIntoString (""), text + " ") << "no word is cut or lost at width " << width;

        for (const auto& line : lines)
            EXPECT_TRUE (line.endsWith (" ")) << "a row ends after a whole word: '" << line << "' at " << width;
    }

    // The two extremes show that the width is really used: one row when everything fits, at least
    // three at 200 pixels.
    EXPECT_EQ (dori::KivHrdwHowToUsePanel::wrapStepText (text, 2000).size(), 1);
    EXPECT_GT (dori::KivHrdwHowToUsePanel::wrapStepText (text, 200).size(), 2);

    // The first word is wider than 60 pixels. The row begun before it is closed while still empty,
    // the word gets the second row, and "here" is left for the third.
    const auto overlong = dori::KivHrdwHowToUsePanel::wrapStepText ("Unbreakablewordthatneverfits here", 60);
    ASSERT_EQ (overlong.size(), 3);
    EXPECT_EQ (overlong[0], "") << "an empty row comes before an overlong first word";
    EXPECT_EQ (overlong[1], "Unbreakablewordthatneverfits ");
}

TEST_F (WelcomeView, HowToContentFollowsThePanelWidthAndNeverScrollsSideways)
{
    auto& panel = view->getHowToUsePanel();
    // Starting at 0 makes the first pass check that the content has a height at all.
    int previousHeight = 0;

    // The widths run from wide to narrow, since each pass expects a greater height than the one
    // before.
    for (const auto width : { 1400, 700, 440 })
    {
        panel.setSize (width, 400);
        auto& content = panel.getContent();
        EXPECT_GT (content.getHeight(), previousHeight) << "a narrower panel wraps into more rows at " << width;
        // The maximum visible width leaves out the space a vertical scroll bar takes, so the
        // content must fit beside the bar.
        EXPECT_LE (content.getWidth(), panel.getViewport().getMaximumVisibleWidth()) << width;
        EXPECT_FALSE (panel.getViewport().canScrollHorizontally()) << width;
        previousHeight = content.getHeight();
    }

    EXPECT_TRUE (panel.getViewport().canScrollVertically()) << "the four steps do not fit 400 pixels";
}

TEST_F (WelcomeView, ListsFifteenModelsWithTheFirmwareOfTheirRecords)
{
    auto& panel = view->getSupportedDevicesPanel();
    // Stops the test on a wrong count, since the loop below reads rows 0 to 14.
    ASSERT_EQ (panel.getNumRows(), 15);
    EXPECT_EQ (panel.getName(), "Supported devices");

    for (int row = 0; row < 15; ++row)
    {
        const auto* device = panel.getRow (row);
        ASSERT_NE (device, nullptr);
        // The first row, for example, reads "Vora R1Uv Multi-Effects Pedal", then on a second line
        // "Firmware, ver.: 1.00, 1.10, 2.00".
        EXPECT_EQ (device->text,
                   juce::String (supportedRows[row].productName) + "\nFirmware, ver.: " + supportedRows[row].versions)
            << "row " << row + 1;
        EXPECT_TRUE (device->image.get().isValid()) << "row " << row + 1;
        EXPECT_TRUE (cmn::UrlOpener::isWebAddress (device->url)) << "row " << row + 1;
    }
}

TEST_F (WelcomeView, DecodesARowsPictureOnlyWhenAPaintShowsTheRow)
{
    // The view is built before the main window shows; decoding there delays the window.
    auto& panel = view->getSupportedDevicesPanel();

    for (int row = 0; row < panel.getNumRows(); ++row)
        EXPECT_FALSE (panel.getRow (row)->image.isDecoded()) << "row " << row + 1 << " before any paint";

    // Taking the snapshot paints the view, which is what triggers the decoding of the rows in
    // sight.
    test::snapshotOf (*view);

    EXPECT_TRUE (panel.getRow (0)->image.isDecoded());
    // The check on the last row means something only if the rows together are taller than the
    // panel.
    ASSERT_LT (panel.getHeight(), panel.getNumRows() * dori::KivHrdwSupportedDevicesPanel::rowHeight);
    EXPECT_FALSE (panel.getRow (panel.getNumRows() - 1)->image.isDecoded()) << "the last row is below the fold";
}

TEST_F (WelcomeView, RowTextTakesTheVersionsOfTheRecordItIsGiven)
{
    // A record without versions keeps the label with nothing after it; two versions are joined by
    // a comma and a blank.
    const dori::KivModelDescriptor none ({}, "X1", "X1");
    const dori::KivModelDescriptor two ({ "0.90", "1.00" }, "X2", "X2");

    EXPECT_EQ (dori::KivHrdwSupportedDevicesPanel::makeRowText ("Vora X1", none), "Vora X1\nFirmware, ver.: ");
    EXPECT_EQ (dori::KivHrdwSupportedDevicesPanel::makeRowText ("Vora X2", two), "Vora X2\nFirmware, ver.: 0.90, 1.00");
}

TEST_F (WelcomeView, ChoosingADeviceRowOpensItsProductPageOnce)
{
    RecordingOpener opener;
    auto& panel = view->getSupportedDevicesPanel();
    auto& list = panel.getListBox();

    list.selectRow (0);
    // The test ends here if nothing was recorded, because the next line reads the first address.
    ASSERT_EQ (opener.opened.size(), 1);
    EXPECT_EQ (opener.opened[0], panel.getRow (0)->url.toString (true));

    list.selectRow (0);
    EXPECT_EQ (opener.opened.size(), 1) << "the selection did not change";

    // Arrow keys move the selection, and every row that becomes selected opens its page.
    list.setWantsKeyboardFocus (true);
    // The two key presses move the selection from row 0 to 1 and then to 2, adding two addresses
    // to the one already recorded. Row 1 shares its page with row 0 and is still opened again.
    list.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    list.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (opener.opened.size(), 3);
    EXPECT_EQ (list.getSelectedRow(), 2);

    // Clearing the selection is also a selection change, but it leaves no row whose page could be
    // opened.
    list.deselectAllRows();
    EXPECT_EQ (opener.opened.size(), 3) << "no row selected opens nothing";
}

TEST_F (WelcomeView, PairedModelsShareAProductPageAndEveryOtherHasItsOwn)
{
    auto& panel = view->getSupportedDevicesPanel();
    const auto urlOf = [&panel] (int row) { return panel.getRow (row)->url.toString (true); };

    EXPECT_EQ (urlOf (0), urlOf (1));
    EXPECT_EQ (urlOf (2), urlOf (3));
    // Without this, both pairs could share a single page and the two checks above would still
    // pass.
    EXPECT_NE (urlOf (1), urlOf (2));

    juce::StringArray distinct;
    for (int row = 0; row < panel.getNumRows(); ++row)
        distinct.addIfNotAlreadyThere (urlOf (row));

    // Fifteen rows less one repeat in each of the two pairs leave 13 addresses.
    EXPECT_EQ (distinct.size(), 13);
}

TEST_F (WelcomeView, ProductLinksOpenTheirPagesThroughTheUrlOpener)
{
    RecordingOpener opener;
    // The links must be on the screen for the isShowing() check below.
    show();
    auto& promotion = view->getPromotionPanel();

    struct LinkCase
    {
        juce::HyperlinkButton& link;
        const char* text;
        const char* path;
    };

    const LinkCase cases[] = {
        { promotion.getOstraLink(), "The ostra and practice software for electric guitar and bass.",
          "ostra-overview/" },
        { promotion.getKivLink(), "The amp and effects modeling software for electric guitar and bass.",
          "kiv-overview/" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.link.getButtonText(), c.text);
        EXPECT_EQ (c.link.getTooltip(), c.text);
        EXPECT_TRUE (c.link.isShowing());

        // Emptied for each link, so the wait below cannot end on the address of the previous one.
        opener.opened.clear();
        // triggerClick() only posts the click; the address arrives once messages are pumped.
        c.link.triggerClick();
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! opener.opened.isEmpty(); }, 2000)) << c.text;
        EXPECT_EQ (opener.opened.size(), 1);
        // Only the end of the address is compared, so the test does not depend on the host.
        EXPECT_TRUE (opener.opened[0].endsWith (c.path)) << opener.opened[0];
        EXPECT_TRUE (cmn::UrlOpener::isWebAddress (juce::URL (opener.opened[0])));
    }
}

TEST_F (WelcomeView, UpdateLinkSitsUnderTheNameAndPostsTheUpdateCheck)
{
    // The link takes its text from the command table, so the command is known before the view is made.
    CommandRecorder client;
    // Registering asks the recorder for its command and that command's text, which the link shows
    // later.
    app->getCommandManager()->registerAllCommandsForTarget (&client);
    app->setClientComponent (&client);
    // Replaces the fixture's view before show(), while the window does not hold the old one yet.
    view = std::make_unique<dori::KivHrdwWelcomeView> (manager);
    view->setSize (1000, 720);
    show();

    auto* link = dynamic_cast<juce::HyperlinkButton*> (view->getAppInfoPanel().getUpdateLink());
    ASSERT_NE (link, nullptr);
    EXPECT_TRUE (link->isShowing());
    EXPECT_EQ (link->getButtonText(), "Check for updates");
    EXPECT_TRUE (link->getTooltip().isEmpty());

    // The view makes the link unmeasured, so that its glyphs load after the window shows; the panel sizes it
    // when it places it.
    EXPECT_GE (link->getWidth(), cmn::AppBase::getLookAndFeel().defaultFont.getStringWidth (link->getButtonText()))
        << "sized to its text";
    const auto panelWidth = view->getAppInfoPanel().getWidth();
    // Two pixels of tolerance cover the rounding when odd widths are halved.
    EXPECT_NEAR (link->getBounds().getCentreX(), panelWidth / 2, 2) << "centred in the panel";
    EXPECT_TRUE (view->getAppInfoPanel().getLocalBounds().contains (link->getBounds()));

    link->triggerClick();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return client.performed.contains (10039); }, 2000));
    // The recorder is local to this test and ends before TearDown(), so the application must drop
    // its pointer to it here. The command goes too, so that it does not stay registered.
    app->setClientComponent (nullptr);
    app->getCommandManager()->removeCommand (10039);
}

TEST_F (WelcomeView, LaysOutToolbarInfoAndPromotionBandsAndSplitsTheRestInTwoColumns)
{
    const auto toolbar = app->getToolbarHeight();
    const auto info = dori::KivHrdwAppInfoPanel::getPreferredHeight();

    struct LayoutCase
    {
        int height;
        int infoHeight, promotionHeight, middleHeight;
    };

    // Height is handed out in order: toolbar, information, promotion, then the two columns. At 720
    // all bands are full and the columns take the rest; with 40 pixels left after the information
    // panel the promotion shrinks to 40; with 10 left after the toolbar the information panel gets
    // those and the others nothing.
    const LayoutCase cases[] = {
        { 720, info, 96, 720 - toolbar - info - 96 },
        { toolbar + info + 40, info, 40, 0 },
        { toolbar + 10, 10, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // The odd width shows where the spare pixel goes: 1001 splits into 500 on the left and 501
        // on the right.
        view->setSize (1001, c.height);
        EXPECT_EQ (view->getToolbar().getBounds(), juce::Rectangle<int> (0, 0, 1001, toolbar)) << c.height;
        EXPECT_EQ (view->getAppInfoPanel().getBounds(), juce::Rectangle<int> (0, toolbar, 1001, c.infoHeight))
            << c.height;
        EXPECT_EQ (view->getPromotionPanel().getBounds(),
                   juce::Rectangle<int> (0, c.height - c.promotionHeight, 1001, c.promotionHeight))
            << c.height;
        EXPECT_EQ (view->getHowToUsePanel().getBounds(),
                   juce::Rectangle<int> (0, toolbar + c.infoHeight, 500, c.middleHeight))
            << c.height;
        EXPECT_EQ (view->getSupportedDevicesPanel().getBounds(),
                   juce::Rectangle<int> (500, toolbar + c.infoHeight, 501, c.middleHeight))
            << c.height;
    }
}

TEST_F (WelcomeView, ShowsInBothThemes)
{
    show();

    for (const auto dark : { false, true })
    {
        app->applyTheme (dark);
        // Tells the view and its children that the look changed, so that they can take up the new
        // colours before the snapshot.
        view->sendLookAndFeelChange();
        test::pumpMessages (100);
        test::writeSnapshot (test::snapshotOf (*view), dark ? "welcome-view-dark" : "welcome-view-standard");

        // With standard fonts the information panel is sixteen ascents high; the promotion panel 96 pixels.
        EXPECT_EQ (view->getAppInfoPanel().getHeight(), dori::KivHrdwAppInfoPanel::getPreferredHeight());
        EXPECT_EQ (view->getPromotionPanel().getHeight(), 96);
    }
}

TEST_F (WelcomeView, StepPicturesAreCappedScaledToTheTextWidthAndSkippedWhenMissing)
{
    // Only supplies a graphics context; the test measures the space used and does not look at
    // these pixels.
    juce::Image scratch (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (scratch);
    const auto spacing = dori::KivHrdwWelcomePanelBase::getSpacing();

    // Returns the height one step takes. drawStep() moves the top of the area down past what it
    // drew, so the new top, starting from 0, is the height used. At 20000 pixels the area is tall
    // enough not to limit the result.
    const auto heightUsed = [&g] (int width, const juce::Image& picture)
    {
        juce::Rectangle<int> area (0, 0, width, 20000);
        dori::KivHrdwHowToUsePanel::drawStep (g, area, 1, "Ready to go!", picture);
        return area.getY();
    };

    const juce::Image small (juce::Image::ARGB, 200, 80, true);
    // At 240 pixels this is twice the cap, so it is drawn at half size, 150 x 120.
    const juce::Image tall (juce::Image::ARGB, 300, 240, true);
    // Scaled by its width: a text column of 720 pixels, for instance, would give a height of 100 *
    // 720 / 4000 = 18.
    const juce::Image wide (juce::Image::ARGB, 4000, 100, true);

    struct PictureCase
    {
        const juce::Image& picture;
        int width;
        int pictureHeight;
    };

    // The text column is the width less the step number ("WW" in bold) and a spacing.
    const auto numberWidth = juce::roundToInt (cmn::AppBase::getLookAndFeel().boldFont.getStringWidthFloat ("WW"));
    const auto textWidth = 800 - numberWidth - spacing;

    const PictureCase cases[] = {
        { small, 800, 80 },                                                    // its own size
        { tall, 800, 120 },                                                    // never taller than 120
        { wide, 800, juce::roundToInt (100.0f * (float)textWidth / 4000.0f) }, // as wide as the text column
        { small, numberWidth / 2, 0 }, // a panel narrower than the number takes nothing for the picture
    };

    // Measuring the same step at the same width without a picture cancels out the height of the
    // text. What remains is the picture and three spacings, which are added even when the
    // picture's height is 0. A null image adds neither.
    for (const auto& c : cases)
        EXPECT_EQ (heightUsed (c.width, c.picture), heightUsed (c.width, {}) + c.pictureHeight + 3 * spacing)
            << c.picture.getWidth() << " x " << c.picture.getHeight();
}
