#include "common/app/BinResManager.h"
#include "common/controls/SvgDrawableButton.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/online/KivOnlineToolbar.h"
#include "editor/toolbars/KivHrdwDeviceSelector.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/CommandRecorder.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Snapshot.h"
#include "tests/support/StandInDeviceManager.h"

#include <gtest/gtest.h>

namespace
{

// The commands the toolbar posts or names, with the short names of the program's command table.
const std::initializer_list<test::CommandRecorder::Command> commands = {
    { 10000, "Editor" },  { 10001, "Online" },     { 10006, "Back" },        { 10007, "Forward" },
    { 10008, "Refresh" }, { 10009, "Patch list" }, { 10010, "Eject Device" }
};

/** A stand-in manager that can tell how many listeners it has. */
class CountingManager : public test::StandInDeviceManager
{
public:
    // Reads the base's own list. A test should compare the number before and after a step, since
    // it need not start at nought.
    int listenerCount() const { return listeners.size(); }
};

/** The application object with the recorder as its command table, and a stand-in manager with an open pedal. */
class OnlineToolbar : public ::testing::Test
{
protected:
    // The application object comes first, because the recorder is installed in its command
    // manager. The device that makeCurrent() returns is kept, so that a test can flip its open
    // flag without going through the manager.
    void SetUp() override
    {
        app = dori::KivMain::getInstance();
        ASSERT_NE (app, nullptr);
        recorder.install (*app->getCommandManager());

        manager = std::make_shared<CountingManager>();
        manager->addFound ("Vora V3i", "2.20");
        device = manager->makeCurrent ("Vora V3i");
    }

    // The tests' toolbars are locals and have gone by now. Menus are dismissed and messages pumped
    // while the application still exists, and the recorder is taken out before deleteInstance(),
    // because both that and the return to the light theme go through app. The last pump lets
    // messages still in the queue run out before the next test.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        test::pumpMessages (20);
        test::CommandRecorder::uninstall (*app->getCommandManager());
        app->applyTheme (false);
        device.reset();
        manager.reset();
        dori::KivMain::deleteInstance();
        test::pumpMessages (20);
    }

    juce::Array<int> commandsOfClick (juce::Button& button) { return recorder.commandsOfClick (button); }

    dori::KivMain* app = nullptr;
    test::CommandRecorder recorder{ commands };
    // Toolbars get the bare pointer from get(), so this owner has to outlive them.
    std::shared_ptr<CountingManager> manager;
    std::shared_ptr<test::StandInDevice> device;
};

// What an expected item can be. A placeholder is the disabled image button with image 9 and no
// tooltip; it has a kind of its own because, unlike the other image buttons, it must not be
// enabled.
enum class Kind
{
    space,
    flexible,
    text,
    image,
    placeholder,
    selector
};

// One row of the expected table. The image counts for Kind::image alone, and the tooltip for text,
// image and selector; the other kinds ignore them, so { Kind::space } is a full row.
struct Item
{
    Kind kind;
    int image = 0;
    const char* tooltip = "";
};

// Puts an actual item into words, so that a mismatch prints as two readable texts. A null pointer
// fails every cast and ends, like an item of another class, as "something else", which no expected
// row produces.
juce::String describe (juce::Component* item)
{
    // A factor of nought or less marks a flexible space, whose limit is then a minimum; with a
    // positive factor the limit is a maximum.
    if (auto* spacer = dynamic_cast<cmn::AppToolbar::Spacer*> (item))
        return spacer->factor <= 0.0f ? "flexible space of at least " + juce::String (spacer->limit)
                                      : "space of at most " + juce::String (spacer->limit);

    // The disabled state is part of the text, so an image 9 button that became enabled would no
    // longer match a placeholder row.
    if (auto* button = dynamic_cast<cmn::SvgDrawableButton*> (item))
        return "image button " + juce::String (button->getImageId()) + (button->isEnabled() ? "" : ", disabled") +
               " \"" + button->getTooltip() + "\"";

    if (auto* text = dynamic_cast<juce::TextButton*> (item))
        return "text button \"" + text->getButtonText() + "\" \"" + text->getTooltip() + "\"";

    if (auto* selector = dynamic_cast<dori::KivHrdwDeviceSelector*> (item))
        return "device selector \"" + selector->getTooltip() + "\"";

    return "something else";
}

// The expected side of the comparison. It has to match the wording of the overload above to the
// letter: { Kind::image, 5, "Back" } gives image button 5 "Back", just as an enabled button with
// that image and tooltip does. Change the two together.
juce::String describe (const Item& item, int flexibleMinimum)
{
    switch (item.kind)
    {
        case Kind::space:
            return "space of at most 4";
        case Kind::flexible:
            return "flexible space of at least " + juce::String (flexibleMinimum);
        case Kind::text:
            return "text button \"Return to Editor\" \"" + juce::String (item.tooltip) + "\"";
        case Kind::image:
            return "image button " + juce::String (item.image) + " \"" + item.tooltip + "\"";
        case Kind::placeholder:
            return "image button 9, disabled \"\"";
        case Kind::selector:
            return "device selector \"" + juce::String (item.tooltip) + "\"";
    }

    return {};
}

/** Where a 24-unit icon's ink lies lowest in its middle columns, less where it lies lowest at its sides: above
    nought the middle hangs below the sides, as in a downward chevron.
*/
float middleDropOf (int imageId)
{
    // Takes ownership of the drawable that the resource manager hands out.
    std::unique_ptr<juce::Drawable> drawable (cmn::BinResManager::getDrawable (imageId));

    // Nought lies between the limits of 4 and -4 in the chevron test, so a missing icon fails both
    // checks there.
    if (drawable == nullptr)
        return 0.0f;

    // Two pixels for each of the icon's 24 units. The image starts out transparent, so alpha alone
    // tells ink from background. The inner block ends the Graphics object before any pixel is
    // read.
    juce::Image image (juce::Image::ARGB, 48, 48, true);
    {
        juce::Graphics g (image);
        drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

    // Looks through columns x0 up to but not including x1. Since y grows downwards, the largest y
    // is the lowest ink. Pixels at half alpha or less are passed over, which leaves out the faint
    // rims of smoothed edges. Columns without ink give -1.
    const auto lowestInk = [&image] (int x0, int x1)
    {
        int lowest = -1;

        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                    lowest = juce::jmax (lowest, y);

        return lowest;
    };

    // Columns 22 to 25 are the centre of the 48; 6 to 11 and 36 to 41 mirror each other at the
    // sides, and the lower of the two counts. With ink down to 30 in the middle and 20 at the
    // sides the result is 10; the same shape turned over gives -10.
    const auto middle = lowestInk (22, 26);
    const auto sides = juce::jmax (lowestInk (6, 12), lowestInk (36, 42));
    return (float)(middle - sides);
}

} // namespace

//==============================================================================
TEST_F (OnlineToolbar, HoldsItsItemsInOrderWithTheirKindsTooltipsAndImages)
{
    dori::KivOnlineToolbar toolbar (manager.get());
    toolbar.setSize (1400, toolbar.getHeight());

    const Item expected[] = {
        { Kind::space },       { Kind::text, 0, "Close online browser and return to the editor" },
        { Kind::placeholder }, { Kind::image, 5, "Back" },
        { Kind::space },       { Kind::image, 6, "Forward" },
        { Kind::space },       { Kind::image, 15, "Patch list" },
        { Kind::flexible },    { Kind::selector, 0, "The connected device" },
        { Kind::space },       { Kind::image, 117, "Eject Device" },
        { Kind::space },       { Kind::placeholder },
        { Kind::flexible },    { Kind::placeholder },
        { Kind::placeholder }, { Kind::space },
        { Kind::placeholder }, { Kind::space },
        { Kind::placeholder }, { Kind::placeholder },
        { Kind::space },
    };

    // The minimum follows the toolbar height instead of being written into the table: a height of
    // 50 gives 12, the fraction being dropped.
    const auto flexibleMinimum = app->getToolbarHeight() / 4;
    const auto count = (int)std::size (expected);
    // Stops the test on a wrong count, so that the loop below never asks for an item or a row that
    // is not there.
    ASSERT_EQ (toolbar.getNumItems(), count);

    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (describe (toolbar.getItem (i)), describe (expected[i], flexibleMinimum));
    }

    // The text button's own label, and the image buttons drawn fitted, with no button face behind them.
    auto* returnButton = dynamic_cast<juce::TextButton*> (toolbar.getItem (1));
    ASSERT_NE (returnButton, nullptr);
    EXPECT_EQ (returnButton->getButtonText(), "Return to Editor");
    EXPECT_EQ (toolbar.getReturnButton(), returnButton);

    // The recorder also knows 10008, Refresh, but the expected list has no such button, so it is
    // left out here.
    for (const int command : { 10006, 10007, 10009, 10010 })
    {
        SCOPED_TRACE (command);
        auto* button = dynamic_cast<juce::DrawableButton*> (toolbar.getCommandButton (command));
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getStyle(), juce::DrawableButton::ImageFitted);
        // Image buttons are one unit narrower than the bar is thick.
        EXPECT_EQ (button->getWidth(), toolbar.getThickness() - 1);
    }

    auto* selector = toolbar.getSelector();
    // Index 9 counts from nought in the table above, as index 1 does for the return button.
    // Inserting an item before either one shifts these numbers, and also the index 8 that the
    // painting test uses for the flexible space.
    ASSERT_EQ (selector, toolbar.getItem (9));
    EXPECT_EQ (selector->getWidth(), juce::roundToInt (6.0f * (float)toolbar.getThickness()));
    EXPECT_TRUE (toolbar.windowBackground);
    EXPECT_FALSE (toolbar.gradientBackground);
}

TEST_F (OnlineToolbar, EachButtonPostsOnlyItsCommandAndReturnToEditorPostsTheEditorMode)
{
    dori::KivOnlineToolbar toolbar (manager.get());
    toolbar.setSize (1400, toolbar.getHeight());

    const std::pair<juce::Button*, int> cases[] = {
        { toolbar.getReturnButton(), 10000 },        { toolbar.getCommandButton (10006), 10006 },
        { toolbar.getCommandButton (10007), 10007 }, { toolbar.getCommandButton (10009), 10009 },
        { toolbar.getCommandButton (10010), 10010 },
    };

    for (const auto& [button, command] : cases)
    {
        SCOPED_TRACE (command);
        ASSERT_NE (button, nullptr);
        // The whole list is compared, so an extra command fails as well as a missing one.
        // Array<int> (command) is a list with that one number in it, not a list of that length.
        EXPECT_EQ (commandsOfClick (*button), juce::Array<int> (command));
    }

    // Nothing is done at the click itself: the command arrives later, from the message loop.
    recorder.performed.clear();
    // Calls the handler directly, so the empty list straight afterwards shows that the handler
    // itself only posts.
    toolbar.buttonClicked (toolbar.getReturnButton());
    EXPECT_TRUE (recorder.performed.isEmpty());
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! recorder.performed.isEmpty(); }, 2000));
    EXPECT_EQ (recorder.performed, juce::Array<int> (10000));

    // The mode group's editor and online entries are the only ones that post.
    recorder.performed.clear();

    // Seven indices, from -1 to 5, go in and two commands must come out, the editor's before the
    // online one. The values outside the group must be passed over quietly.
    for (int index = -1; index < 6; ++index)
        toolbar.groupButtonClicked (index);

    // This wait ends as soon as two commands are there; the 30 ms after it give a surplus third
    // one time to show up. A timeout needs no check of its own, since the comparison then fails.
    test::pumpMessagesUntil ([this] { return recorder.performed.size() >= 2; }, 2000);
    test::pumpMessages (30);
    EXPECT_EQ (recorder.performed, juce::Array<int> (10000, 10001));

    // Neither do the placeholders, which cannot be clicked, nor the pedal's reports post anything.
    recorder.performed.clear();

    // Placeholders are recognised by image 9; items of other classes come out of the cast as null
    // and are skipped.
    for (int i = 0; i < toolbar.getNumItems(); ++i)
    {
        auto* button = dynamic_cast<cmn::SvgDrawableButton*> (toolbar.getItem (i));

        if (button != nullptr && button->getImageId() == 9)
        {
            EXPECT_FALSE (button->isEnabled());
        }
    }

    // Sent while the toolbar is listening. The pump afterwards matters, because a command posted
    // in answer would not be in the list yet.
    manager->notifyCurrentCellChanged();
    manager->notifyTunerStateChanged();
    manager->notifyRhythmStateChanged();
    manager->notifyTapTempoStateChanged();
    test::pumpMessages (50);
    EXPECT_TRUE (recorder.performed.isEmpty());
}

TEST_F (OnlineToolbar, ListensToTheManagerOnlyWhileItLives)
{
    const auto before = manager->listenerCount();

    {
        dori::KivOnlineToolbar toolbar (manager.get());
        EXPECT_EQ (manager->listenerCount(), before + 2) << "the toolbar and its selector";
    }

    // The count must be back where it was before the two notifications go out: a listener left
    // behind would be called here after its destruction.
    EXPECT_EQ (manager->listenerCount(), before);
    manager->notifyCurrentCellChanged();
    manager->notifyDeviceOpened();
}

TEST_F (OnlineToolbar, WithoutAManagerHasTheSameItemsAndAWaitingSelector)
{
    dori::KivOnlineToolbar withManager (manager.get());
    dori::KivOnlineToolbar without (nullptr);
    without.setSize (1400, without.getHeight());
    withManager.setSize (1400, withManager.getHeight());

    ASSERT_EQ (without.getNumItems(), withManager.getNumItems());
    ASSERT_NE (without.getSelector(), nullptr);
    EXPECT_FALSE (without.getSelector()->isEnabled());
    // Both toolbars were given the same width, so equal bounds show that a missing manager does
    // not move the layout.
    EXPECT_EQ (without.getSelector()->getBounds(), withManager.getSelector()->getBounds());
    EXPECT_EQ (commandsOfClick (*without.getReturnButton()), juce::Array<int> (10000));
}

TEST_F (OnlineToolbar, ShowsTheOpenPedalAtOnceAndWaitsWhileThereIsNone)
{
    dori::KivOnlineToolbar onOpen (manager.get());
    EXPECT_TRUE (onOpen.getSelector()->isEnabled());
    EXPECT_EQ (onOpen.getSelector()->getText(), "Vora V3i");

    // No messages are pumped between closing and checking, so the selector must have been told by
    // the time closeDevice() returns.
    manager->closeDevice();
    EXPECT_FALSE (onOpen.getSelector()->isEnabled());

    // A current pedal whose ports have closed is no open pedal.
    device = manager->makeCurrent ("Vora V3i");
    // Changes the flag behind the manager's back: no listener hears of it, so a new toolbar is
    // built to read the state afresh.
    device->open = false;
    dori::KivOnlineToolbar onClosed (manager.get());
    EXPECT_FALSE (onClosed.getSelector()->isEnabled());
}

TEST_F (OnlineToolbar, TooNarrowPutsTheRestBehindMoreWhoseClickOpensTheBasesPopup)
{
    dori::KivOnlineToolbar toolbar (manager.get());
    const auto selector = toolbar.getSelector();
    // Leaves four thicknesses beside the return button, while the selector alone takes six: at a
    // thickness of 40 that is 160 against 240, so the selector and what follows it cannot fit.
    toolbar.setSize (toolbar.getReturnButton()->getWidth() + 4 * toolbar.getThickness(), toolbar.getHeight());

    // In a window that has the focus, as in the program: a menu of a process that has none closes itself at its
    // first look, which a busy machine could let come before the test's.
    juce::Component window;
    // The window does not own the toolbar. Being declared later, it is destroyed first and lets go
    // of its child while that still exists.
    window.setSize (toolbar.getWidth(), toolbar.getHeight());
    window.addAndMakeVisible (toolbar);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return juce::Process::isForegroundProcess(); }, 20000));

    ASSERT_TRUE (toolbar.getMoreButton().isVisible());
    EXPECT_TRUE (toolbar.getReturnButton()->isVisible());
    EXPECT_FALSE (selector->isVisible());
    EXPECT_FALSE (toolbar.getCommandButton (10010)->isVisible());

    recorder.performed.clear();
    // triggerClick() only queues the click, so the popup is waited for.
    toolbar.getMoreButton().triggerClick();
    // The process's first popup menu loads its fonts: under the sanitizers on a busy machine that took over 2 s.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return toolbar.getMissingItemsComponent() != nullptr; }, 20000));

    auto* popup = toolbar.getMissingItemsComponent();
    // The items themselves move into the popup, so the pointers taken earlier stay valid and just
    // have a new parent.
    EXPECT_EQ (selector->getParentComponent(), popup);
    EXPECT_EQ (toolbar.getCommandButton (10010)->getParentComponent(), popup);
    test::pumpMessages (30);
    EXPECT_TRUE (recorder.performed.isEmpty()) << "More... posts no command";

    juce::PopupMenu::dismissAllActiveMenus();
    // The items come back when the popup's component goes, so the parent is checked only after
    // that.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return toolbar.getMissingItemsComponent() == nullptr; }, 20000));
    EXPECT_EQ (selector->getParentComponent(), &toolbar);
}

TEST_F (OnlineToolbar, PaintsInTheWindowBackgroundInBothThemesWithAPedalOpenAndWithNone)
{
    // Goes up on each pass whose two colours differ, so one such theme adds two. Only nought
    // matters: the pixel check would then pass with the wrong background too.
    int themesWhereTheBarDiffers = 0;

    for (const bool dark : { false, true })
    {
        for (const bool open : { true, false })
        {
            const auto name = juce::String (dark ? "dark" : "light") + (open ? "-pedal-open" : "-no-pedal");
            SCOPED_TRACE (name);
            // Theme and pedal state are set before the toolbar is built, since it takes its first
            // look at the pedal on construction.
            app->applyTheme (dark);
            device->open = open;

            dori::KivOnlineToolbar toolbar (manager.get());
            toolbar.setSize (1300, toolbar.getHeight());
            EXPECT_EQ (toolbar.getSelector()->isEnabled(), open);

            const auto image = test::snapshotOf (toolbar);
            const auto& lf = cmn::AppBase::getLookAndFeel();

            if (lf.windowBackgroundColour != lf.barBackgroundColour)
                ++themesWhereTheBarDiffers;

            // The middle of the first flexible space, where nothing but the background is drawn.
            const auto gap = toolbar.getItem (8)->getBounds().getCentre();
            // With no width the sampled point would lie on the edge of a neighbouring item.
            ASSERT_GT (toolbar.getItem (8)->getWidth(), 0);
            EXPECT_EQ (image.getPixelAt (gap.x, gap.y).getARGB(), lf.windowBackgroundColour.getARGB());

            test::writeSnapshot (image, "online-toolbar-" + name);
        }
    }

    EXPECT_GT (themesWhereTheBarDiffers, 0) << "otherwise the check above cannot tell the two colours apart";
}

//==============================================================================
namespace
{

/** The virtual pedals R1ad and V3i, found by a real scan. */
class OnlineToolbarOnPedals : public ::testing::Test
{
protected:
    // The virtual ports must be in place before the manager is made, so that it works on them and
    // not on the machine's own. The text lists name:version pairs parted by commas, here R1ad at
    // 1.30 and V3i at 2.20. setInstance() takes over the layer.
    void SetUp() override
    {
        app = dori::KivMain::getInstance();
        ASSERT_NE (app, nullptr);

        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        juce::StringArray problems;
        owned->addPedalsFromText ("R1ad:1.30,V3i:2.20", problems);
        ASSERT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
        dori::MidiPortLayer::setInstance (std::move (owned));

        manager = std::make_shared<dori::KivHrdwDeviceManager>();
    }

    // Loading is given up to 15 s to end, and tear-down goes on either way. Then things go in the
    // reverse order of their use: the toolbar before the manager it points to, the manager before
    // the port layer, and the default look and feel back to JUCE's own before the application
    // object is deleted.
    void TearDown() override
    {
        test::pumpMessagesUntil ([] { return ! isLoading(); }, 15000);
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (30);
        toolbar.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        dori::KivMain::deleteInstance();
        test::pumpMessages (20);
    }

    static bool isLoading() { return test::isLoading(); }

    // Runs one scan by hand by calling the timer's callback, then stops scanning, so the test need
    // not wait for the timer.
    void scan()
    {
        manager->timerCallback();
        manager->stopScanning();
    }

    // The name alone is not enough: the pedal must also be open and its loading finished. Returns
    // false if that has not come about within 15 s.
    bool waitUntilOpen (const juce::String& name)
    {
        return test::pumpMessagesUntil (
            [this, name]
            { return manager->getCurrentDeviceName() == name && manager->isDeviceOpen() && ! isLoading(); },
            15000);
    }

    dori::KivMain* app = nullptr;
    std::shared_ptr<dori::KivHrdwDeviceManager> manager;
    // A member and not a local, so that TearDown() can let loading finish before it goes and still
    // drop it ahead of the manager.
    std::unique_ptr<dori::KivOnlineToolbar> toolbar;
};

} // namespace

TEST_F (OnlineToolbarOnPedals, SelectorWaitsDisabledUntilAPedalOpensAndThenShowsIt)
{
    toolbar = std::make_unique<dori::KivOnlineToolbar> (manager.get());
    toolbar->setSize (1100, toolbar->getHeight());
    auto* selector = toolbar->getSelector();
    EXPECT_FALSE (selector->isEnabled());

    // The scan finds the pedals and the first one is opened; the toolbar is told only through the manager.
    scan();
    ASSERT_TRUE (waitUntilOpen ("Vora R1ad"));
    // A wait of its own, because the manager can report the pedal open before the selector has
    // caught up.
    ASSERT_TRUE (test::pumpMessagesUntil ([selector] { return selector->isEnabled(); }, 5000));
    EXPECT_EQ (selector->getText(), "Vora R1ad");
    // The text is the full device name, while the display text has the short name with the version
    // given in SetUp().
    EXPECT_EQ (selector->getDisplayText(), "R1ad v. 1.30");

    // A toolbar made while the pedal is open shows it at once.
    dori::KivOnlineToolbar later (manager.get());
    EXPECT_TRUE (later.getSelector()->isEnabled());
    EXPECT_EQ (later.getSelector()->getText(), "Vora R1ad");
    test::writeSnapshot (test::snapshotOf (*toolbar), "online-toolbar-r1ad-open");

    manager->closeDevice();
    // Both toolbars listen to the same manager, so one close has to disable both selectors, again
    // without pumping.
    EXPECT_FALSE (selector->isEnabled());
    EXPECT_FALSE (later.getSelector()->isEnabled());
}

//==============================================================================
TEST (OfflinePage, HoldsItsHeadingTextButtonAndTheAddressPlaceholder)
{
    const auto page = cmn::BinResManager::getString (157);

    // Stored compressed: the table keeps fewer bytes than the page has.
    EXPECT_LT (cmn::BinResManager::getStoredResourceSize (157), cmn::BinResManager::getResourceSize (157));
    // One side counts characters and the other bytes, so this holds only while the page keeps to
    // characters of one byte.
    EXPECT_EQ (page.length(), cmn::BinResManager::getResourceSize (157));

    // The parts are compared as plain text, so even a changed space in the page fails. The link's
    // entry also makes sure that the placeholder is there: the position check at the end would
    // pass without one, as both searches would give -1.
    for (const char* part :
         { "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=11\">", "<h1>No internet connection</h1>",
           "<p>You appear to be offline. An internet connection is required to connect to the Corvane Online "
           "Service.</p>",
           "<a class=\"button\" href=\"__URL_PLACEHOLDER__\">Try again</a>", "background: #f1f1f1;", "color: #101010;",
           "font-family: Helvetica, Arial, sans-serif;", "display: flex;", "width: 200px;", "padding: 15px 20px 16px;",
           "border: 1px solid #c8c9cb;", "border-radius: 6px;", "font-size: 20px;", "cursor: pointer;",
           "color: inherit;", "text-decoration: none;", "margin: 30px auto 0 auto;" })
    {
        SCOPED_TRACE (part);
        EXPECT_TRUE (page.contains (part));
    }

    // The browser puts the address in the one placeholder.
    EXPECT_EQ (page.indexOf ("__URL_PLACEHOLDER__"), page.lastIndexOf ("__URL_PLACEHOLDER__"));
}

TEST (ChevronIcons, TheCollapseOnePointsDownAndTheExpandOneUp)
{
    // Four pixels are two of the icon's units, so a nearly flat shape passes neither check.
    EXPECT_GT (middleDropOf (22), 4.0f) << "22: downward";
    EXPECT_LT (middleDropOf (23), -4.0f) << "23: upward";
}
