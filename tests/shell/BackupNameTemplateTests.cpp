/*
 * Drives the lobby's small controls by keys and clicks: the field for the backup file name
 * template, four link buttons, and the filter for mail addresses. The field sits on a window of
 * its own; keys go straight to its editor, and the tests compare the editor's text with the
 * template the adapter has stored. The link test clicks each button and reads two recorders, one
 * for commands and one for opened addresses, so that a click taking the wrong route shows up in
 * the other one. Keys and clicks are followed by pumping the message loop, since part of their
 * effect is posted rather than done at once.
 */
#include "common/controls/CallOutDialog.h"
#include "common/controls/HelpCalloutComp.h"
#include "editor/lobby/KivBackupNameTemplate.h"
#include "editor/lobby/KivCheckForUpdatesButton.h"
#include "editor/lobby/KivFeedbackButton.h"
#include "editor/lobby/KivShowForumButton.h"
#include "editor/lobby/KivShowQuickStartButton.h"
#include "tests/shell/LobbyPagesFixture.h"
#include "tests/support/Snapshot.h"

#include <functional>

namespace
{

/** The template field on a window of its own, so that it can take the keyboard focus. */
class BackupNameTemplate : public test::ProgramObjectTest
{
public:
    void SetUp() override
    {
        ProgramObjectTest::SetUp();
        window.setSize (700, 40);
        // A JUCE component takes the focus only if it asks for it. The tests need a place outside
        // the template field for the focus to go to, and one pixel is enough for that.
        elsewhere.setWantsKeyboardFocus (true);
        window.addAndMakeVisible (elsewhere);
        elsewhere.setBounds (0, 0, 1, 1);
        // Grabbing the focus works only on a component that is showing, so the window is on the
        // desktop and visible before a field is added to it.
        window.addToDesktop (0);
        window.setVisible (true);

        // The display's own focus events settle first: one arriving in the middle of a test would end an
        // edit as a real loss of focus does.
        window.toFront (true);
        test::pumpMessages (200);
    }

    void TearDown() override
    {
        // Members are destroyed after TearDown, so without this the field would outlive what the
        // base class takes down.
        field.reset();
        ProgramObjectTest::TearDown();
    }

    dori::KivBackupNameTemplate& makeField()
    {
        // The assignment destroys the field of an earlier call, so a reference returned by that
        // call must not be used any more.
        field = std::make_unique<dori::KivBackupNameTemplate>();
        field->setBounds (window.getLocalBounds());
        window.addAndMakeVisible (*field);
        return *field;
    }

    void press (const juce::KeyPress& key)
    {
        // The editor's key handler is called directly, so the key arrives whether or not the
        // editor has the focus. The pump then handles what the key has posted.
        field->getEditor().keyPressed (key);
        test::pumpMessages (20);
    }

    // Sends each character as a key press of its own, with key code 0 and the character as its
    // text: "xyz" makes three separate changes to the field.
    void type (const juce::String& text)
    {
        for (auto character : text)
            press (juce::KeyPress (0, juce::ModifierKeys(), character));
    }

    juce::String stored() { return adapter->getBackupNameTemplate(); }

    juce::Component window, elsewhere;
    std::unique_ptr<dori::KivBackupNameTemplate> field;
};

} // namespace

TEST_F (BackupNameTemplate, StoresTheTemplateAtEveryKeystrokeAndKeepsItWhenTheFocusLeaves)
{
    // Stored before the field is made, because a new field takes its text from the stored
    // template.
    adapter->setBackupNameTemplate ("%dev");
    auto& templateField = makeField();
    EXPECT_EQ (templateField.getEditor().getText(), "%dev");

    templateField.getEditor().grabKeyboardFocus();
    templateField.getEditor().moveCaretToEnd();

    juce::String expected ("%dev");
    // The stored text grows from "%dev" to "%dev ", "%dev %" and "%dev %Y". The half-typed code in
    // the middle is stored like any other text.
    for (auto character : juce::String (" %Y"))
    {
        type (juce::String::charToString (character));
        expected << juce::String::charToString (character);
        EXPECT_EQ (stored(), expected) << "the stored template follows each keystroke";
        // Asked for by its key as well, so that a renamed settings entry is noticed even while the
        // adapter's setter and getter still agree with each other.
        EXPECT_EQ (app->getSettings()->getValue ("backup.name.template"), expected);
    }

    // Leaving the field without Return (as closing the lobby does) keeps what was typed, and the next
    // Escape has nothing to undo.
    elsewhere.grabKeyboardFocus();
    test::pumpMessages (50);
    EXPECT_FALSE (templateField.isEditing());
    templateField.getEditor().grabKeyboardFocus();
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (stored(), "%dev %Y");
    EXPECT_EQ (templateField.getEditor().getText(), "%dev %Y");

    // The settings file on disk holds it too: the setter saves at once.
    dori::KivMain::deleteInstance();
    // Both fixture pointers are fetched anew after the deletion. The new instance has to get the
    // template from the saved settings.
    adapter = dori::KivMain::getAppAdapter();
    app = dori::KivMain::getInstance();
    EXPECT_EQ (stored(), "%dev %Y");
}

TEST_F (BackupNameTemplate, EscapePutsBackTheTemplateFromBeforeTheEditAndMovesTheFocusToTheHelpButton)
{
    struct Case
    {
        const char* what;
        juce::String before;
        // The fixture is passed in, so the lambdas in the table need no capture.
        std::function<void (BackupNameTemplate&)> edit;
        juce::String afterEscape;
    };

    const std::vector<Case> cases{
        { "typed text is undone", "'%dev' %d-%b-%Y", [] (BackupNameTemplate& t) { t.type ("xyz"); },
          "'%dev' %d-%b-%Y" },
        { "nothing typed changes nothing", "%dev", [] (BackupNameTemplate&) {}, "%dev" },
        { "a field emptied by the user gets its template back", "%dev",
          [] (BackupNameTemplate& t)
          {
              // The caret is at the end of four characters, so four backspaces leave an empty
              // text. Escape must bring "%dev" back although the field was emptied on the way.
              for (int i = 0; i < 4; ++i)
                  t.press (juce::KeyPress (juce::KeyPress::backspaceKey));
          },
          "%dev" },
        { "an edit ended by Return is kept; Escape undoes only the next one", "A",
          [] (BackupNameTemplate& t)
          {
              // "A" becomes "AB", and Return makes that the text to go back to. The focus is taken
              // again for a second edit, "C" makes "ABC", and Escape returns to "AB", not to "A".
              t.type ("B");
              t.press (juce::KeyPress (juce::KeyPress::returnKey));
              t.field->getEditor().grabKeyboardFocus();
              t.field->getEditor().moveCaretToEnd();
              t.type ("C");
          },
          "AB" },
        { "a template that is a lone asterisk is an ordinary value", "*", [] (BackupNameTemplate& t) { t.type ("x"); },
          "*" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The order counts: the template is stored, the new field reads it, and taking the focus
        // begins the edit that Escape will undo.
        adapter->setBackupNameTemplate (c.before);
        auto& templateField = makeField();
        templateField.getEditor().grabKeyboardFocus();
        templateField.getEditor().moveCaretToEnd();

        c.edit (*this);
        press (juce::KeyPress (juce::KeyPress::escapeKey));

        EXPECT_EQ (stored(), c.afterEscape);
        EXPECT_EQ (templateField.getEditor().getText(), c.afterEscape);
        EXPECT_TRUE (templateField.getHelpButton().hasKeyboardFocus (false));
        EXPECT_FALSE (templateField.isEditing());
    }
}

TEST_F (BackupNameTemplate, ItsHelpCallOutHoldsTheTwentyOneLinesOfTheFormattingCodes)
{
    auto& templateField = makeField();
    templateField.getHelpButton().triggerClick();
    // triggerClick only posts the click, so the call-out opens later, from the message loop.
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getOpenCount() == 1; }, 2000));

    auto* dialog = dynamic_cast<cmn::CallOutDialog*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Back-up presets file name template");
    auto* help = dynamic_cast<cmn::HelpCalloutComp*> (dialog->getContent());
    ASSERT_NE (help, nullptr);

    const juce::StringArray expected{
        "The 'Back-up presets file name template' may consist of one or more formatting codes.",
        "The formatting codes are preceded by a percent sign (%).",
        "Characters that do not begin with % are copied unchanged to the file name.",
        " ",
        "- %dev is replaced by the device name.",
        "- %a   is replaced by the abbreviated weekday name.",
        "- %A   is replaced by the full weekday name.",
        "- %b   is replaced by the abbreviated month name.",
        "- %B   is replaced by the full month name.",
        "- %c   is replaced by the date and time representation.",
        "- %x   is replaced by the date representation.",
        "- %X   is replaced by the time representation.",
        "- %d   is replaced by the day of the month as a decimal number.",
        "- %H   is replaced by the hour (24-hour clock) as a decimal number.",
        "- %I   is replaced by the hour (12-hour clock) as a decimal number.",
        "- %m   is replaced by the month as a decimal number [01,12].",
        "- %M   is replaced by the minute as a decimal number.",
        "- %p   is replaced by the either AM or PM",
        "- %S   is replaced by the second as a decimal number.",
        "- %y   is replaced by the year without century as a decimal number [00,99].",
        "- %Y   is replaced by the year with century as a decimal number.",
    };

    // The loop below runs over the expected lines, so a surplus line in the call-out would be
    // caught only by this count.
    ASSERT_EQ (help->getLines().size(), 21);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (help->getLines()[i], expected[i]) << "line " << (i + 1);

    // It points at the field's editor.
    const auto target = templateField.getEditor().getScreenBounds();
    // The bounds are widened by 2 pixels because the target may lie on the editor's edge, and a
    // rectangle does not contain its right and bottom edges.
    EXPECT_TRUE (target.expanded (2).contains (dialog->getTargetPoint())) << dialog->getTargetPoint().toString();

    test::writeSnapshot (dialog->createComponentSnapshot (dialog->getLocalBounds()), "backup-template-help");
}

TEST_F (BackupNameTemplate, LaysOutLabelFieldAndASquareHelpButton)
{
    auto& templateField = makeField();
    templateField.setBounds (0, 0, 600, 28);

    // The button is as wide as the row is high, so it starts at 600 - 28 = 572. The editor begins
    // at half the width and ends at 300 + 265 = 565, which leaves a gap of 7.
    EXPECT_EQ (templateField.getHelpButton().getBounds(), juce::Rectangle<int> (572, 0, 28, 28));
    EXPECT_EQ (templateField.getEditor().getBounds(), juce::Rectangle<int> (300, 0, 265, 28));
    EXPECT_EQ (templateField.getHelpButton().getTooltip(), "Template help");

    templateField.setBounds (0, 0, 40, 28); // narrower than two buttons: nothing gets a negative size
    // Here the button gets half of the 40 pixels instead of its square 28, and nothing remains for
    // the editor.
    EXPECT_EQ (templateField.getHelpButton().getBounds(), juce::Rectangle<int> (20, 0, 20, 28));
    EXPECT_EQ (templateField.getEditor().getWidth(), 0);
}

//==============================================================================
namespace
{
using LinkButtons = test::ProgramObjectTest;
}

TEST_F (LinkButtons, PostTheirCommandsOrOpenTheirAddressesThroughTheProgramsOpener)
{
    // Names that differ from the usual ones show that the links take them from the command manager.
    useCommands ({ { 10039, "Look for a newer version" }, { 10040, "Visit the forum" } });
    // Nothing hands this object to the buttons. It has to exist before the first click, so that
    // the addresses they open end up in its list.
    test::RecordingUrlOpener opener;

    struct Case
    {
        std::function<std::unique_ptr<juce::HyperlinkButton>()> make;
        juce::String text;
        int command; // 0: opens the address instead
        juce::String opened;
    };

    const std::vector<Case> cases{
        { [] { return std::make_unique<dori::KivCheckForUpdatesButton>(); }, "Look for a newer version", 10039, {} },
        { [] { return std::make_unique<dori::KivShowForumButton>(); }, "Visit the forum", 10040, {} },
        { [] { return std::make_unique<dori::KivFeedbackButton>(); },
          "Send us your feedback to help make Corvane Vora better", 0,
          "mailto:feedback@corvane.example?subject=Corvane%20Vora%20feedback" },
        { [] { return std::make_unique<dori::KivShowQuickStartButton>(); }, "Quick Start Manual", 0,
          "https://corvane.example/vora/quick-start" },
    };

    // Derived from the program's font unit, so that the test holds for other font sizes: a unit of
    // 16 would give 27.2, rounded to 27.
    const auto height = juce::roundToInt (1.7f * (float)cmn::AppBase::getFontHeightUnit());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Both recorders live longer than one round, so the previous button's entries are removed
        // first.
        commands->performed.clear();
        opener.opened.clear();

        auto link = c.make();
        EXPECT_EQ (link->getButtonText(), c.text);
        EXPECT_EQ (link->getTooltip(), "");
        EXPECT_EQ (link->getHeight(), height);
        EXPECT_GE (link->getWidth(), cmn::AppBase::getLookAndFeel().defaultFont.getStringWidth (c.text));

        link->triggerClick();
        test::pumpMessages (100);

        if (c.command != 0)
        {
            EXPECT_EQ (commands->performed, std::vector<int>{ c.command });
            EXPECT_TRUE (opener.opened.isEmpty());
        }
        else
        {
            EXPECT_TRUE (commands->performed.empty());
            EXPECT_EQ (opener.opened, juce::StringArray (c.opened));
        }
    }
}

TEST_F (LinkButtons, FallBackToTheUsualNamesWhileTheirCommandsAreNotRegistered)
{
    // This test registers no commands, so the command manager has no names to give and the buttons
    // use their own.
    EXPECT_EQ (dori::KivCheckForUpdatesButton().getButtonText(), "Check for updates");
    EXPECT_EQ (dori::KivShowForumButton().getButtonText(), "Corvane Community Forum");
}

TEST (UrlOpenerMail, PassesOnlyMailAddressesToTheMailProgram)
{
    test::RecordingUrlOpener opener;

    for (const auto* accepted : { "mailto:feedback@corvane.example", "mailto:a@b.example?subject=x%20y" })
    {
        SCOPED_TRACE (accepted);
        // The address is taken as it stands; the parsing constructor would split off the part
        // after the question mark as parameters.
        EXPECT_TRUE (cmn::UrlOpener::openMail (juce::URL::createWithoutParsing (accepted)));
    }

    // Covers other schemes, a mailto without an address, with and without a subject, an address
    // that begins with a dash as a command-line option does, and an empty text.
    for (const auto* refused : { "https://corvane.example/", "mailto:", "mailto:?subject=x", "mailto:-x@b.example",
                                 "file:///etc/passwd", "" })
    {
        SCOPED_TRACE (refused);
        EXPECT_FALSE (cmn::UrlOpener::openMail (juce::URL::createWithoutParsing (refused)));
    }

    // The two accepted addresses are the whole list: the six refused ones must not reach the
    // opener at all.
    EXPECT_EQ (opener.opened.size(), 2);
}
