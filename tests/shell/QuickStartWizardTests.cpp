/*
 * Tests the quick-start wizard on an application object that is built afresh for each test over an
 * emptied settings folder. Tests of pages, timer, settings and text wrapping build a bare wizard
 * and call its methods directly, so they need few or no messages pumped. Tests of showing and
 * closing go through the static show functions instead, where the wizard sits in a call-out and is
 * found through getCurrent(). Clicks, closing and the close callback arrive through the message
 * queue, so these tests pump messages before they check the result.
 */
#include "common/controls/CallOutDialog.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/quick_start/KivQuickStartPage.h"
#include "editor/quick_start/KivQuickStartWizard.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

namespace
{

/** The program's application object on an empty settings folder. */
class QuickStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder goes before the application object is made, since a run that ended before
        // TearDown could have left settings behind.
        settingsFolder().deleteRecursively();
        app = dori::KivMain::getInstance();
        app->getSettings();
        app->applyTheme (true);
        // Large enough for the wizard in both directions; a parent one pixel too small in either
        // gets no wizard at all.
        parent.setSize (1400, 1000);
    }

    void TearDown() override
    {
        // The wizard and its call-out go first, while the application object still exists. Closing
        // takes messages, hence the wait. The folder is deleted after the instance, so that
        // settings written up to that point go too.
        cmn::QuickStartWizard::closeCurrent();
        test::pumpMessagesUntil ([] { return ! cmn::CallOutDialog::isAnyOpen(); }, 3000);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        dori::KivMain::deleteInstance();
        settingsFolder().deleteRecursively();
        test::pumpMessages (20);
    }

    static juce::File settingsFolder() { return juce::File ("~/.config/Corvane Vora"); }

    /** The value as the settings file on disk holds it, or empty when the key is not there. */
    static juce::String storedValue (const juce::String& key)
    {
        // Parsed from disk on each call, so a check sees what was really written and not a value
        // held in memory.
        auto doc = juce::parseXML (settingsFolder().getChildFile ("Corvane Vora.cfg"));

        // A missing or malformed file gives null and counts as a key that is not there.
        if (doc == nullptr)
            return {};

        if (auto* value = doc->getChildByAttribute ("name", key))
            return value->getStringAttribute ("val");

        return {};
    }

    // Builds a wizard outside any call-out, so the pages and the layout are asked for by hand. The
    // pages come first, so that resized() finds them. The caller owns the result.
    static std::unique_ptr<dori::KivQuickStartWizard> makeWizard (int kind)
    {
        auto wizard = std::make_unique<dori::KivQuickStartWizard> (kind, nullptr);
        wizard->createPages();
        wizard->resized();
        return wizard;
    }

    // Gives null when the page is of another type, so callers assert on it before use.
    static dori::KivQuickStartPage* pageAt (dori::KivQuickStartWizard& wizard, int index)
    {
        return dynamic_cast<dori::KivQuickStartPage*> (wizard.getPages().getPage (index));
    }

    dori::KivMain* app = nullptr;
    juce::Component parent;
};

struct PageCase
{
    int imageId;
    const char* text;
};

// Row i is compared with page i, so the order matters. The number of rows is repeated in the
// test's table of kinds and must change with it.
const PageCase editorPages[] = {
    { 93, "Click the patch that you want to edit." },
    { 88, "Edit the patch name and description on the 'Patch' panel." },
    { 87, "Drag and drop the effect that you want from the 'Available effects' panel to the 'Effects chain' panel." },
    { 91, "Specify the placement of the effects on the 'Effects chain' panel by dragging and dropping existing "
          "effects." },
    { 92, "Remove effects by dragging them outside 'Effects chain' panel." },
    { 90, "Click the ON / OFF button to toggle the effect activity." },
    { 89, "Edit the selected effect settings." },
};

const PageCase onlinePages[] = {
    { 94, "Choose a topic you are interested in." },
    { 96, "If the selected topic contains a compatible patch the 'Patch Panel' will appear." },
    { 98, "Click 'Sound Check' button to load a patch into the device's memory to check the sound through the "
          "connected device." },
    { 95, "Click 'Load to Device' button to install the patch to your device." },
    { 97, "Press 'Device Patch Editor' toolbar button to return to the patch editor mode." },
};

} // namespace

TEST_F (QuickStart, EachKindShowsItsPagesInOrderWithTheirPicturesAndSentences)
{
    struct KindCase
    {
        int kind;
        const PageCase* pages;
        int count;
    };

    // Kind 2 has no pages: its count of 0 keeps the loop from touching the null table.
    const KindCase kinds[] = { { 0, editorPages, 7 }, { 1, onlinePages, 5 }, { 2, nullptr, 0 } };

    for (const auto& k : kinds)
    {
        auto wizard = makeWizard (k.kind);
        // Checked before the loop, which would not notice surplus pages.
        ASSERT_EQ (wizard->getPages().getNumPages(), k.count) << "kind " << k.kind;

        for (int i = 0; i < k.count; ++i)
        {
            auto* page = pageAt (*wizard, i);
            ASSERT_NE (page, nullptr);
            EXPECT_EQ (page->getText(), k.pages[i].text) << "kind " << k.kind << " page " << i + 1;
            EXPECT_EQ (page->getImageId(), k.pages[i].imageId) << "kind " << k.kind << " page " << i + 1;
            EXPECT_TRUE (page->getImage().isValid()) << "kind " << k.kind << " page " << i + 1;
        }
    }
}

TEST_F (QuickStart, TurnsToTheNextPageEveryFiveSecondsAndBackToTheFirstAfterTheLast)
{
    // Kind 1 has five pages, so from index 0 the ticks give 1, 2, 3, 4, then 0 and 1. No messages
    // are pumped here, so the real timer cannot add a turn of its own.
    auto wizard = makeWizard (1);
    auto& pages = wizard->getPages();

    EXPECT_TRUE (wizard->isTimerRunning());
    EXPECT_EQ (wizard->getTimerInterval(), 5000);
    EXPECT_EQ (pages.getCurrentPageIndex(), 0);

    // The timer is driven by hand: a tick is what five seconds would bring.
    for (const auto expected : { 1, 2, 3, 4, 0, 1 })
    {
        wizard->timerCallback();
        EXPECT_EQ (pages.getCurrentPageIndex(), expected);
    }

    EXPECT_TRUE (wizard->isTimerRunning());
}

TEST_F (QuickStart, StopsTurningForGoodOnceTheUserPicksAPageByItsDot)
{
    auto wizard = makeWizard (0);
    auto& pages = wizard->getPages();
    // One automatic turn first shows that turning works before the pick stops it.
    wizard->timerCallback();
    ASSERT_EQ (pages.getCurrentPageIndex(), 1);

    auto* dot = pages.getDot (4);
    ASSERT_NE (dot, nullptr);
    // triggerClick() posts the click, so the pick is not seen until messages are pumped.
    dot->triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pages.wasPageUserPicked(); }, 2000));
    EXPECT_EQ (pages.getCurrentPageIndex(), 4);

    // Without the pick, three ticks over seven pages would go from 4 to 5, 6 and 0. Whether the
    // timer stops at the pick or at a later tick is not told apart.
    for (int tick = 0; tick < 3; ++tick)
        wizard->timerCallback();

    EXPECT_EQ (pages.getCurrentPageIndex(), 4) << "the picked page stays";
    EXPECT_FALSE (wizard->isTimerRunning());
}

TEST_F (QuickStart, DontShowAgainIsStoredAtOnceUnderTheKeyOfItsKind)
{
    struct SettingCase
    {
        int kind;
        const char* key;
        const char* otherKey;
    };

    const SettingCase cases[] = {
        { 0, "kiv.dont.show.quick.start", "kiv.dont.show.online.guide" },
        { 1, "kiv.dont.show.online.guide", "kiv.dont.show.quick.start" },
    };

    for (const auto& c : cases)
    {
        auto wizard = makeWizard (c.kind);
        // Compared with its earlier value rather than with empty, because the first pass leaves
        // "0" under the key that is the other one in the second pass.
        const auto otherBefore = storedValue (c.otherKey);
        auto& toggle = wizard->getDontShowToggle();
        EXPECT_EQ (toggle.getButtonText(), "Don't show this window again");

        // The synchronous notification runs the listeners before returning, so the next line can
        // expect the value on disk without pumping.
        toggle.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (storedValue (c.key), "1") << c.key;
        EXPECT_EQ (storedValue (c.otherKey), otherBefore) << "ticking " << c.key << " leaves " << c.otherKey;

        toggle.setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (storedValue (c.key), "0") << c.key;
    }

    auto* adapter = dori::KivMain::getAppAdapter();
    // Sets the choice without the toggle. The temporary wizard is gone by the next line, so the
    // adapter's answer does not depend on it. Quick start stays false because the loop unticked it
    // last.
    makeWizard (1)->setDontShowAgain (true);
    EXPECT_TRUE (adapter->getDontShowOnlineGuide());
    EXPECT_FALSE (adapter->getDontShowQuickStart());
}

TEST_F (QuickStart, TitlesCarryTheProductName)
{
    EXPECT_EQ (dori::KivQuickStartWizard::getTitle (0), "How to use \"Corvane Vora\" editor");
    EXPECT_EQ (dori::KivQuickStartWizard::getTitle (1), "How to use \"Corvane Vora Patch Sharing Service\"");
    // A kind without a title gives an empty string.
    EXPECT_EQ (dori::KivQuickStartWizard::getTitle (7), "");
}

TEST_F (QuickStart, ShowsInACallOutAndRunsItsCallbackAfterItCloses)
{
    int closed = 0;
    dori::KivQuickStartWizard::showEditorWizard (&parent, [&closed] { ++closed; });

    // The wizard is current as soon as the show call returns, before any message is pumped.
    auto* wizard = cmn::QuickStartWizard::getCurrent();
    ASSERT_NE (wizard, nullptr);
    EXPECT_EQ (cmn::CallOutDialog::getOpenCount(), 1);
    EXPECT_EQ (wizard->getPages().getNumPages(), 7);
    test::pumpMessages (100);

    auto* dialog = dynamic_cast<cmn::CallOutDialog*> (wizard->getParentComponent());
    ASSERT_NE (dialog, nullptr);
    test::writeSnapshot (test::snapshotOf (*dialog), "quick-start-call-out");
    EXPECT_EQ (closed, 0);

    // The wizard pointer is not used after this click, as closing may destroy it.
    wizard->getCloseButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return ! cmn::CallOutDialog::isAnyOpen(); }, 3000));
    ASSERT_TRUE (test::pumpMessagesUntil ([&closed] { return closed > 0; }, 2000));
    // The wait above ends at the first callback; the extra pumping gives a second one time to show
    // up.
    test::pumpMessages (50);
    EXPECT_EQ (closed, 1);
    EXPECT_EQ (cmn::QuickStartWizard::getCurrent(), nullptr);
}

TEST_F (QuickStart, AParentSmallerThanTheWizardShowsNoneButStillCallsBack)
{
    // Made just for its size. Each parent below is one pixel short in one direction and ample in
    // the other, so each limit is tested alone.
    const auto probe = makeWizard (0);

    for (const auto size :
         { juce::Point<int> (probe->getWidth() - 1, 1000), juce::Point<int> (1400, probe->getHeight() - 1) })
    {
        parent.setSize (size.x, size.y);
        int closed = 0;
        dori::KivQuickStartWizard::showEditorWizard (&parent, [&closed] { ++closed; });

        EXPECT_EQ (cmn::QuickStartWizard::getCurrent(), nullptr);
        EXPECT_EQ (cmn::CallOutDialog::getOpenCount(), 0);
        EXPECT_EQ (closed, 0) << "the callback is posted, not run inside show";
        // The callback must arrive within this pass, since it refers to the counter declared
        // inside the loop.
        EXPECT_TRUE (test::pumpMessagesUntil ([&closed] { return closed == 1; }, 2000));
    }
}

TEST_F (QuickStart, ASecondWizardClosesTheFirstWithoutItsCallback)
{
    int firstClosed = 0, secondClosed = 0;
    dori::KivQuickStartWizard::showEditorWizard (&parent, [&firstClosed] { ++firstClosed; });
    auto* first = cmn::QuickStartWizard::getCurrent();
    ASSERT_NE (first, nullptr);

    dori::KivQuickStartWizard::showWizard (1, &parent, [&secondClosed] { ++secondClosed; });
    auto* second = cmn::QuickStartWizard::getCurrent();
    ASSERT_NE (second, nullptr);
    // The first pointer is compared but not followed, as its wizard may be gone by now.
    EXPECT_NE (second, first);

    // The replaced call-out may stay open for a while, so the count is awaited.
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getOpenCount() == 1; }, 3000));
    test::pumpMessages (100);
    EXPECT_EQ (firstClosed, 0);
    EXPECT_EQ (secondClosed, 0);

    second->getCloseButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&secondClosed] { return secondClosed == 1; }, 3000));
    test::pumpMessages (50);
    // Checked again after the second closes: the first callback was dropped, not put off.
    EXPECT_EQ (firstClosed, 0);
}

TEST_F (QuickStart, PageSentencesWrapAtBlanksAndNeverInsideAWord)
{
    auto wizard = makeWizard (1);
    auto* page = pageAt (*wizard, 2);
    ASSERT_NE (page, nullptr);

    for (const auto width : { 700, 400, 220 })
    {
        page->setSize (width, 300);
        const auto font = page->getTextFont();
        const auto lines = page->wrapText (font);

        // Each line keeps its closing blank, the last one too: "a b" broken in two would give "a "
        // and "b ". Joined, they must give the text plus one blank, so nothing is lost or doubled.
        EXPECT_EQ (lines.joinIntoString (""), page->getText() + " ") << width;

        for (const auto& line : lines)
        {
            EXPECT_TRUE (line.endsWith (" ")) << "'" << line << "' at " << width;
            // The measured width includes the closing blank.
            EXPECT_LE (font.getStringWidthFloat (line), (float)page->getTextArea().getWidth()) << line;
        }
    }

    EXPECT_EQ (page->getTextArea().getY(), juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 0.6))
        << "the sentence sits at the top of the page";
}

TEST_F (QuickStart, ShowsBothPageSetsInBothThemes)
{
    for (const auto dark : { false, true })
    {
        app->applyTheme (dark);

        for (const auto kind : { 0, 1 })
        {
            auto wizard = makeWizard (kind);
            // Makes the wizard and its children take up the current look before they are drawn.
            wizard->sendLookAndFeelChange();
            const auto count = wizard->getPages().getNumPages();

            for (int index = 0; index < count; ++index)
            {
                wizard->getPages().setCurrentPageIndex (index, false);
                // Kind, page and theme all go into the name, so no snapshot overwrites another:
                // kind 0, index 2, dark gives "quick-start-editor-3-dark".
                const auto name = juce::String ("quick-start-") + (kind == 0 ? "editor" : "online") + "-" +
                                  juce::String (index + 1) + (dark ? "-dark" : "-standard");
                const auto image = test::snapshotOf (*wizard);
                EXPECT_EQ (image.getWidth(), wizard->getWidth());
                test::writeSnapshot (image, name);
            }
        }
    }
}
