#include "editor/patch_panels/KivPresetInfoEditor.h"
#include "editor/patch_panels/KivPresetVolumeEditor.h"
#include "tests/shell/LobbyPagesFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"
#include "tests/support/StandInDeviceManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// These ids are both registered in SetUp and compared with commands->performed, so the two uses
// stay in step through the constants.
constexpr int saveEffectsSetCommand = 10045;
constexpr int clearPatchCommand = 10022;
constexpr int pedalAssignmentCommand = 10025;

/** A pedal whose patch names and cell numbers a test sets. */
class NamingPedal : public test::StandInDevice
{
public:
    using test::StandInDevice::StandInDevice;

    // Each answer is read from its field at the time of the call, so a test can change the pedal
    // under a panel that already exists.
    int getPatchNameLength() const override { return nameLength; }
    bool hasExpressionPedal() const override { return expressionPedal; }
    bool hasPatchVolume() const override { return true; }
    // Joins letter and cell number without any offset or range check: "A" and cell 3 give "A3".
    juce::String getCellNumberText (int cell) const override { return bankLetter + juce::String (cell); }

    int nameLength = 10;
    bool expressionPedal = true;
    // Changing this notifies nobody; a panel shows the new letter once something else makes it ask
    // for the cell number again.
    juce::String bankLetter = "A";
};

/** The window the panels lie in, as the editor view would be. */
class Host : public juce::Component
{
public:
    // An opaque component promises JUCE to cover its whole area, which the fillAll in paint does.
    Host() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// Counts deliveries, not edits: JUCE merges change messages that are still pending into one
// callback. A test that expects a second count has to wait for the first before it makes the next
// edit.
class ChangeCounter : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

// Finds an open popup by the name JUCE gives its menu windows, searching from the front of the
// desktop's order backwards. Returns null when no menu is open, which the tests also use to wait
// for one to close.
juce::Component* openMenu()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu")
            return c;

    return nullptr;
}

/** Types the text key by key, as a keyboard would, into the label's open editor. */
void typeInto (juce::Label& label, const juce::String& text)
{
    // Null unless the label is being edited. The ASSERT leaves this helper only; the calling test
    // runs on with a recorded failure.
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    // The character goes in both as key code and as text, without modifiers, so the editor's own
    // length and character filters apply to each one in turn.
    for (auto c : text)
        editor->keyPressed (juce::KeyPress ((int)c, {}, c));
}

// Ends an edit the way a user does and returns once the label has closed its editor, so the caller
// can read the final text. The wait is bounded at 5 seconds.
void pressReturnIn (juce::Label& label)
{
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (test::pumpMessagesUntil ([&label] { return ! label.isBeingEdited(); }, 5000));
}

// True as soon as one pixel is darker than 0.4 in brightness; an empty area gives false. Keep the
// area inside the image: JUCE reports pixels outside it as transparent black, whose brightness of
// 0 would count as dark.
bool hasDarkPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.4f)
                return true;

    return false;
}

//==============================================================================
class PatchPanels : public test::ProgramObjectTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the rest of the set-up builds on it.
        ProgramObjectTest::SetUp();
        // The texts matter as well as the ids: the save button's tooltip is expected to be the
        // first of them, word for word.
        useCommands ({ { saveEffectsSetCommand, "Save a current effects set as a preset" },
                       { 10015, "Import the patch data from a file" },
                       { 10016, "Export the patch data to a file" },
                       { 10017, "Share the patch online" },
                       { 10019, "Cut the patch data and put it on the Clipboard" },
                       { 10020, "Copy the patch data and put it on the Clipboard" },
                       { 10021, "Paste the contents of the Clipboard" },
                       { clearPatchCommand, "Clear current patch" },
                       { pedalAssignmentCommand, "Expression pedal assignment" } });

        // The manager precedes the pedal, which is constructed with a raw pointer to it.
        manager = std::make_shared<test::StandInDeviceManager>();
        device = std::make_shared<NamingPedal> (manager.get(), "Vora Test");
        // With the bank letter "A" this cell reads "A3", the number the later tests set by hand
        // and then see refreshed to "B3" and "C3".
        device->setCurrentCell (3);

        // Large enough for both panels at once: the information panel takes 800 by 80 at the top,
        // the volume panel reaches down to y 400 of 420.
        host = std::make_unique<Host>();
        host->setBounds (40, 40, 820, 420);
        host->addToDesktop (0);
        host->setVisible (true);
    }

    void TearDown() override
    {
        // An open menu outlives the test body, for instance after a failed check. It is dismissed,
        // and the messages pumped, while the panel and the pedal behind it still exist.
        juce::PopupMenu::dismissAllActiveMenus();
        test::pumpMessages (50);
        // Users go before what they use: panels, then the window they lie in, then the pedal, then
        // the manager.
        info.reset();
        volume.reset();
        host.reset();
        device.reset();
        manager.reset();
        ProgramObjectTest::TearDown();
    }

    /** The information panel as the editor view makes it: made, initialized, given its preferred height. */
    dori::KivPresetInfoEditor& makeInfoPanel (int width = 800)
    {
        // A second call in the same test replaces the panel and destroys the earlier one, so
        // references and listeners from the first call must not be used afterwards.
        info = std::make_shared<dori::KivPresetInfoEditor> (manager.get(), device.get());
        info->initialize();
        info->setBounds (0, 0, width, info->getPreferredHeight());
        host->addAndMakeVisible (*info);
        return *info;
    }

    // The fixed size of 120 by 300 is what the slider's expected bounds are worked out from; y 100
    // keeps it clear of the information panel above.
    dori::KivPresetVolumeEditor& makeVolumePanel()
    {
        volume = std::make_shared<dori::KivPresetVolumeEditor> (manager.get(), device.get());
        volume->initialize();
        volume->setBounds (0, 100, 120, 300);
        host->addAndMakeVisible (*volume);
        return *volume;
    }

    /** Clicks the label open, types, and presses Return. */
    void typeAndEnter (juce::Label& label, const juce::String& text)
    {
        // Opening the label leaves its old text selected, so what is typed replaces it rather than
        // being added.
        ASSERT_TRUE (test::PeerInput::click (label));
        ASSERT_TRUE (label.isBeingEdited()) << "a single click opens the editor";
        typeInto (label, text);
        pressReturnIn (label);
    }

    std::shared_ptr<test::StandInDeviceManager> manager;
    std::shared_ptr<NamingPedal> device;
    std::unique_ptr<Host> host;
    std::shared_ptr<dori::KivPresetInfoEditor> info;
    std::shared_ptr<dori::KivPresetVolumeEditor> volume;
};

//==============================================================================
TEST_F (PatchPanels, InformationPanelLaysOutTwoRowsBesideItsNumberBox)
{
    auto& panel = makeInfoPanel();

    EXPECT_EQ (panel.getTitle(), "Patch");
    // 5 above, rows of 27 and 43, and 5 below.
    EXPECT_EQ (panel.getPreferredHeight(), 80);
    EXPECT_EQ (panel.getTitleLabel().getText(), "Patch:");

    // Spacing 5 and rows of 27 and 43 at the standard unit; the number box is three rows and two gaps wide.
    EXPECT_EQ (panel.getNumberBox(), juce::Rectangle<int> (10, 5, 91, 70));
    // The box inset by 11 on every side: 10 + 11 = 21, 5 + 11 = 16, 91 - 22 = 69 and 70 - 22 = 48.
    EXPECT_EQ (panel.getSaveEffectsButton().getBounds(), juce::Rectangle<int> (21, 16, 69, 48));
    // The title spans the full inner width, 800 - 2 * 10, and so overlaps the box's top row.
    EXPECT_EQ (panel.getTitleLabel().getBounds(), juce::Rectangle<int> (10, 5, 780, 27));
    EXPECT_EQ (panel.getMenuButton().getBounds(), juce::Rectangle<int> (763, 5, 27, 27));

    const auto& name = panel.getNameLabel();
    const auto& description = panel.getDescriptionLabel();
    // Measured rather than written as a number, so that the expected bounds follow whatever font
    // the machine supplies.
    const auto captionWidth = cmn::AppBase::getLookAndFeel().getDefaultFont().getStringWidth ("Description:  ");
    // The box ends at 101, leaving 689 up to the right margin at 790. From that go the caption, a
    // gap of 5, the menu button of 27 and another gap of 5.
    EXPECT_EQ (name.getBounds(), juce::Rectangle<int> (101 + captionWidth + 5, 5, 689 - captionWidth - 5 - 27 - 5, 27));
    // The second row starts at 5 + 27 = 32. It has no menu button, so the description runs 32
    // pixels further right than the name.
    EXPECT_EQ (description.getBounds(), juce::Rectangle<int> (name.getX(), 32, 689 - captionWidth - 5, 43));

    // Too narrow for the rows: everything beside the box shrinks to nothing rather than below it.
    for (const int width : { 120, 60, 0 })
    {
        // Even at 120 only 120 - 20 - 91 = 9 pixels remain beside the box, less than the menu
        // button alone needs.
        panel.setSize (width, 20);

        for (auto* child : panel.getChildren())
            EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << width;

        EXPECT_EQ (panel.getNameLabel().getWidth(), 0) << width;
        EXPECT_EQ (panel.getMenuButton().getWidth(), 0) << width;
    }
}

TEST_F (PatchPanels, InformationPanelShowsTheTitleAndNumberOnlyWhileACellIsShown)
{
    auto& panel = makeInfoPanel();

    // Until the view gives it a number, the panel shows its title and not the button.
    EXPECT_TRUE (panel.getTitleLabel().isVisible());
    EXPECT_FALSE (panel.getSaveEffectsButton().isVisible());

    // An empty text is a state of its own, unlike a panel that has been given no text yet: it
    // swaps the title for the save button.
    panel.setNumberText ("");
    EXPECT_FALSE (panel.getTitleLabel().isVisible());
    EXPECT_TRUE (panel.getSaveEffectsButton().isVisible());
    EXPECT_EQ (panel.getSaveEffectsButton().getTooltip(), "Save a current effects set as a preset");

    // Cuts off the title's row, leaving y 32 to 75, so the letters of "Patch:" cannot be taken for
    // a drawn number.
    const auto numberArea = panel.getNumberBox().withTrimmedTop (27);
    panel.setNumberText ("");
    // The button lies in the examined area and would add dark pixels of its own.
    panel.getSaveEffectsButton().setVisible (false);
    EXPECT_FALSE (hasDarkPixels (test::snapshotOf (panel), numberArea)) << "no number is drawn without a cell";

    panel.setNumberText ("A3");
    EXPECT_TRUE (panel.getTitleLabel().isVisible());
    EXPECT_FALSE (panel.getSaveEffectsButton().isVisible());
    EXPECT_EQ (panel.getNumberText(), "A3");
    EXPECT_TRUE (hasDarkPixels (test::snapshotOf (panel), numberArea)) << "the number is drawn large in its box";
}

TEST_F (PatchPanels, SaveEffectsButtonPostsItsCommand)
{
    auto& panel = makeInfoPanel();
    // Brings up the button, which is hidden until the panel gets an empty number.
    panel.setNumberText ("");

    ASSERT_TRUE (test::PeerInput::click (panel.getSaveEffectsButton()));
    EXPECT_TRUE (commands->performed.empty()) << "the command is posted, not run inside the click";
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! commands->performed.empty(); }, 5000));
    EXPECT_EQ (commands->performed, std::vector<int>{ saveEffectsSetCommand });
    EXPECT_FALSE (panel.isModified());
}

//==============================================================================
struct NameCase
{
    // The limit the pedal reports for this case.
    int length;
    // UTF-8 bytes, to be read with fromUTF8; a plain conversion would break the accented letter.
    const char* typed;
    const char* kept;
};

TEST_F (PatchPanels, NameIsTypedWithinTheDevicesLengthAndCharacters)
{
    // In the first case "*" and "|" drop out, leaving the 14 characters "CrunchLeadMore", of which
    // 10 stay. In the second the closing brace is already the tenth character, so nothing after it
    // gets in.
    const NameCase cases[] = {
        { 10, "Crunch*Lead|More", "CrunchLead" }, // refused characters are skipped, the rest stops at 10
        { 10, "Big {Hall} ~1", "Big {Hall}" },    // braces, blanks and tildes are the pedal's own
        { 10, "Caf\xc3\xa9 Bar", "Caf Bar" },     // nor are letters outside the pedal's set
        { 4, "Clean", "Clea" },                   // the device's length, not a fixed one
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Set before the panel is made, so the limit holds whenever the panel asks for it. The
        // fresh panel also starts each case unmodified and with no name.
        device->nameLength = c.length;
        auto& panel = makeInfoPanel();

        ChangeCounter listener;
        panel.addChangeListener (&listener);
        typeAndEnter (panel.getNameLabel(), juce::String::fromUTF8 (c.typed));

        EXPECT_EQ (panel.getNameLabel().getText(), juce::String::fromUTF8 (c.kept));
        EXPECT_TRUE (panel.isModified());
        EXPECT_TRUE (test::pumpMessagesUntil ([&listener] { return listener.changes == 1; }, 5000));
        // The listener dies at the end of this pass, while the panel lives on until the next one
        // replaces it.
        panel.removeChangeListener (&listener);
    }
}

TEST_F (PatchPanels, DescriptionHoldsAHundredAndTwentyCharactersOnSeveralLines)
{
    auto& panel = makeInfoPanel();
    auto& label = panel.getDescriptionLabel();

    ASSERT_TRUE (test::PeerInput::click (label));
    ASSERT_TRUE (label.isBeingEdited());
    auto* editor = label.getCurrentTextEditor();
    EXPECT_TRUE (editor->isMultiLine());
    EXPECT_EQ (editor->getFont().getHeight(), label.getFont().getHeight());

    // Any character goes; the 121st and later do not.
    const auto sentence = juce::String::repeatedString ("Warm *drive* | bright <top> & a slow chorus; ", 3);
    // Three times 45 characters make 135, so 15 have to be refused.
    ASSERT_GT (sentence.length(), 120);
    typeInto (label, sentence);
    pressReturnIn (label);

    // The 120th character is a blank. The label keeps it, whereas getDescription would trim it, so
    // the comparison uses the label's own text.
    EXPECT_EQ (label.getText(), sentence.substring (0, 120));
    EXPECT_TRUE (panel.isModified());
}

TEST_F (PatchPanels, LeavingANameByClickingElsewhereKeepsWhatWasTyped)
{
    auto& panel = makeInfoPanel();
    // Set without notification, so the modified flag checked at the end can come only from the
    // typing.
    panel.setName ("Old", false);

    ASSERT_TRUE (test::PeerInput::click (panel.getNameLabel()));
    ASSERT_TRUE (panel.getNameLabel().isBeingEdited());
    panel.getNameLabel().getCurrentTextEditor()->selectAll();
    typeInto (panel.getNameLabel(), "New");

    // No Return is pressed: moving to the other label has to close the editor and keep its text.
    ASSERT_TRUE (test::PeerInput::click (panel.getDescriptionLabel()));
    ASSERT_TRUE (test::pumpMessagesUntil ([&panel] { return ! panel.getNameLabel().isBeingEdited(); }, 5000));
    EXPECT_EQ (panel.getName(), "New");
    EXPECT_TRUE (panel.isModified());
}

TEST_F (PatchPanels, NameAndDescriptionAreReadWithoutBlanksAtTheirEnds)
{
    auto& panel = makeInfoPanel();

    panel.setName ("  Lead ", false);
    // Line breaks and tabs at the ends count as blanks too; those inside the text stay.
    panel.setDescription ("\n Solo voice, with delay \t", false);
    EXPECT_EQ (panel.getName(), "Lead");
    EXPECT_EQ (panel.getDescription(), "Solo voice, with delay");

    // Typed blanks stay in the field (the name may still grow) but not in what the view reads.
    typeAndEnter (panel.getNameLabel(), " Rhythm ");
    EXPECT_EQ (panel.getNameLabel().getText(), " Rhythm ");
    EXPECT_EQ (panel.getName(), "Rhythm");
}

TEST_F (PatchPanels, SettingTextsCountsAsAnEditOnlyWithNotification)
{
    auto& panel = makeInfoPanel();
    ChangeCounter listener;
    panel.addChangeListener (&listener);

    // A reload from the pedal: no edit, nothing for the view to write back.
    panel.setName ("Loaded", false);
    panel.setDescription ("From the pedal", false);
    // Change messages are delivered later, so a count of 0 means something only after the loop has
    // had time to run.
    test::pumpMessages (200);
    EXPECT_FALSE (panel.isModified());
    EXPECT_EQ (listener.changes, 0);
    EXPECT_EQ (panel.getName(), "Loaded");
    EXPECT_EQ (panel.getDescription(), "From the pedal");

    // A rename from the patch list takes the edit road.
    panel.setName ("Renamed", true);
    EXPECT_TRUE (panel.isModified());
    EXPECT_TRUE (test::pumpMessagesUntil ([&listener] { return listener.changes == 1; }, 5000));

    // Cleared by hand, so that the next check shows the description setting the flag itself.
    panel.setModified (false);
    panel.setDescription ("New words", true);
    EXPECT_TRUE (panel.isModified());
    EXPECT_TRUE (test::pumpMessagesUntil ([&listener] { return listener.changes == 2; }, 5000));

    panel.removeChangeListener (&listener);
}

//==============================================================================
TEST_F (PatchPanels, MenuButtonAndRightClickOpenThePatchMenu)
{
    auto& panel = makeInfoPanel();
    panel.setNumberText ("A3");

    // The last entry tells which menu it is: the pedal assignment, or without a pedal the clear command.
    const auto chooseLastEntry = [this]
    {
        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr);
        // With nothing highlighted yet, the up key wraps round to the last entry, whatever the
        // menu's length.
        menu->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! commands->performed.empty(); }, 5000));
        // Waits for the window to go, or the next openMenu would find this menu again.
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return openMenu() == nullptr; }, 5000));
    };

    ASSERT_TRUE (test::PeerInput::click (panel.getMenuButton()));
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return openMenu() != nullptr; }, 5000));
    chooseLastEntry();
    EXPECT_EQ (commands->performed, std::vector<int>{ pedalAssignmentCommand });

    // A free spot of the panel, in the number box below the title.
    const juce::Point<int> freeSpot (panel.getNumberBox().getCentreX(), panel.getNumberBox().getBottom() - 4);
    // The spot is x 55, y 71, below the save button's area, which ends at 64. The check makes sure
    // no child takes the click instead of the panel.
    ASSERT_EQ (panel.getComponentAt (freeSpot), &panel);

    ASSERT_TRUE (test::PeerInput::clickAt (panel, freeSpot, juce::ModifierKeys::leftButtonModifier));
    test::pumpMessages (200);
    EXPECT_EQ (openMenu(), nullptr) << "the left button opens nothing";

    // Without this the wait in chooseLastEntry would end at once on the entry left from the first
    // menu.
    commands->performed.clear();
    // Changed after the panel was made: the menu has to follow what the pedal says when it opens.
    device->expressionPedal = false;
    ASSERT_TRUE (test::PeerInput::clickAt (panel, freeSpot, juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return openMenu() != nullptr; }, 5000));
    chooseLastEntry();
    EXPECT_EQ (commands->performed, std::vector<int>{ clearPatchCommand });
}

TEST_F (PatchPanels, ASettingChangeRefreshesTheNumberExceptWhileRestoring)
{
    auto& panel = makeInfoPanel();
    panel.setNumberText ("A3");
    auto* settings = adapter->getSettings();

    // The new letter alone changes nothing on the panel; the write to the settings below triggers
    // the refresh, which reads letter and cell again.
    device->bankLetter = "B";
    settings->setValue ("test.setting", 1);
    EXPECT_TRUE (test::pumpMessagesUntil ([&panel] { return panel.getNumberText() == "B3"; }, 5000));

    device->bankLetter = "C";
    device->setRestoring (true);
    settings->setValue ("test.setting", 2);
    test::pumpMessages (300);
    EXPECT_EQ (panel.getNumberText(), "B3") << "a restore in progress keeps the number";

    // Only the settings file counts.
    device->setRestoring (false);
    juce::ChangeBroadcaster other;
    // The letter is "C" by now and the restore is over, so a refresh wrongly accepted from this
    // broadcaster would show as "C3".
    panel.changeListenerCallback (&other);
    test::pumpMessages (300);
    EXPECT_EQ (panel.getNumberText(), "B3");

    settings->setValue ("test.setting", 3);
    EXPECT_TRUE (test::pumpMessagesUntil ([&panel] { return panel.getNumberText() == "C3"; }, 5000));
    EXPECT_FALSE (panel.isModified());

    // The refresh is posted: a panel gone by then is left alone.
    panel.changeListenerCallback (settings);
    // Destroyed between the posting and its delivery; the pumping that follows would run the
    // refresh on the dead panel if it still held on to it. The panel reference is invalid from
    // here on.
    info.reset();
    test::pumpMessages (200);
}

//==============================================================================
TEST_F (PatchPanels, VolumePanelIsAVerticalSliderOfWholeValuesUpTo120)
{
    auto& panel = makeVolumePanel();
    auto& slider = panel.getSlider();

    EXPECT_EQ (panel.getTitle(), "Patch volume");
    EXPECT_EQ (panel.getCaption().getText(), "Patch volume:");
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (slider.isTextBoxEditable());
    EXPECT_EQ (slider.getTextBoxWidth(), 40);
    EXPECT_EQ (slider.getTextBoxHeight(), 27);
    EXPECT_DOUBLE_EQ (slider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 120.0);
    EXPECT_DOUBLE_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getTooltip(), "Patch volume");

    // 5 above, 10 below, a row for the caption, the middle third of the inner width for the slider.
    EXPECT_EQ (panel.getCaption().getBounds(), juce::Rectangle<int> (10, 5, 100, 27));
    // A third of the inner 100 is 33, so the slider starts at 10 + 33 and is 100 - 66 = 34 wide.
    // Its height is 300 less the 32 above and the 10 below.
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (43, 32, 34, 258));

    // Smaller than the margins in both directions: the sizes stop at 0 instead of turning
    // negative.
    panel.setSize (8, 12);
    EXPECT_EQ (panel.getCaption().getBounds(), juce::Rectangle<int> (10, 5, 0, 0));
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (10, 5, 0, 0));
}

TEST_F (PatchPanels, TypedVolumesBecomeWholeValuesInRange)
{
    auto& panel = makeVolumePanel();
    panel.setValue (60);

    juce::Label* textBox = nullptr;
    // The slider does not hand out its text box, so it is picked from the children by type.
    for (auto* child : panel.getSlider().getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            textBox = label;
    ASSERT_NE (textBox, nullptr);

    // Values go from 60 to 120, 13, 12 and 0. Neighbouring results must differ, because a slider
    // whose value stays the same sends no change and the wait for one message would fail.
    const std::pair<const char*, int> cases[] = { { "130", 120 }, { "12.6", 13 }, { "12.4", 12 }, { "-5", 0 } };

    for (const auto& [typed, expected] : cases)
    {
        SCOPED_TRACE (typed);
        ChangeCounter listener;
        panel.addChangeListener (&listener);

        textBox->showEditor();
        ASSERT_NE (textBox->getCurrentTextEditor(), nullptr);
        textBox->getCurrentTextEditor()->selectAll();
        typeInto (*textBox, typed);
        pressReturnIn (*textBox);

        EXPECT_EQ (panel.getValue(), expected);
        EXPECT_TRUE (test::pumpMessagesUntil ([&listener] { return listener.changes == 1; }, 5000));
        panel.removeChangeListener (&listener);
    }
}

TEST_F (PatchPanels, LoadingAVolumeIsSilentWhileMovingTheSliderIsAnEdit)
{
    auto& panel = makeVolumePanel();
    ChangeCounter listener;
    panel.addChangeListener (&listener);

    panel.setValue (77);
    test::pumpMessages (200);
    EXPECT_EQ (panel.getValue(), 77);
    EXPECT_EQ (listener.changes, 0) << "loading a patch must not write it back";

    // A press near the top of the track takes the slider up there.
    auto& slider = panel.getSlider();
    // The slider is 258 high with a text box of 27 below, so y 12 lies close to the top of the
    // track. The exact value depends on the thumb's size, hence the loose check for more than 100.
    ASSERT_TRUE (
        test::PeerInput::clickAt (slider, { slider.getWidth() / 2, 12 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_GT (panel.getValue(), 100);
    // At least one, as a single press may report more than one change.
    EXPECT_TRUE (test::pumpMessagesUntil ([&listener] { return listener.changes >= 1; }, 5000));
    EXPECT_FALSE (panel.isModified()) << "the message goes out directly, without the flag";

    panel.removeChangeListener (&listener);
}

//==============================================================================
TEST_F (PatchPanels, PanelsPaintForPeopleToLookAt)
{
    auto& panel = makeInfoPanel();
    panel.setNumberText ("A3");
    panel.setName ("Lead Tone", false);
    panel.setDescription ("Warm drive into a long hall, for solos over the chorus.", false);

    auto& volumePanel = makeVolumePanel();
    volumePanel.setValue (90);

    const auto infoImage = test::snapshotOf (panel);
    const auto volumeImage = test::snapshotOf (volumePanel);
    EXPECT_EQ (infoImage.getHeight(), 80);
    // Dark pixels within a label's bounds show that its text was really drawn, without tying the
    // test to a font.
    EXPECT_TRUE (hasDarkPixels (infoImage, panel.getNameLabel().getBounds()));
    EXPECT_TRUE (hasDarkPixels (volumeImage, volumePanel.getCaption().getBounds()));

    test::writeSnapshot (infoImage, "patch-information-panel");
    test::writeSnapshot (volumeImage, "patch-volume-panel");

    // Adds a picture of the other state, with the save button in place of title and number.
    panel.setNumberText ("");
    test::writeSnapshot (test::snapshotOf (panel), "patch-information-panel-without-cell");
}

} // namespace
