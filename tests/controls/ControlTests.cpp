/*
 * The program's own controls are driven here directly, by calls and by key presses handed to them,
 * and then asked for their state. Some are placed on the desktop because they need focus, and some
 * are drawn into images so that a change of colours can be measured. Work that a control posts to
 * the message loop happens only when a test pumps messages, so such tests pump before they check.
 * The theme tests switch the default look and feel and then send the change to the control
 * themselves.
 */
#include "common/controls/AppComboBox.h"
#include "common/controls/AppLabel.h"
#include "common/controls/AppListBox.h"
#include "common/controls/AppTextEditor.h"
#include "common/controls/SplashMessageComponent.h"
#include "common/controls/SvgDrawableButton.h"
#include "common/panels/ListBoxModelWithMenuButton.h"
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ThemesFixture.h"

#include <gtest/gtest.h>

namespace
{

class Themes : public test::ThemesFixture
{
};

juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false);
}

// Goes by the size of the first image, so both should be of the same size.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    auto n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

// Has rows 0 to 4; painting is left empty because only the selection is tested.
struct Rows : public juce::ListBoxModel
{
    int getNumRows() override { return 5; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
};

struct MenuRows : public cmn::ListBoxModelWithMenuButton
{
    int getNumRows() override { return 4; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    void rowMenuButtonClicked (int row, const juce::MouseEvent&) override { asked.add (row); }

    // The rows asked for, in order, so that a call too many shows as well as a missing one.
    juce::Array<int> asked;
};

} // namespace

TEST (AppComboBox, DropsItsHoverLookWhenItsPopupOpens)
{
    cmn::AppComboBox box;
    box.addItemList ({ "A", "B" }, 1);
    box.setMouseOver (true);
    box.showPopup();
    EXPECT_FALSE (box.getMouseOver());
    juce::PopupMenu::dismissAllActiveMenus();
    // The messages run while the box still exists, so that what the closing menu has posted is
    // dealt with before the box goes.
    test::pumpMessages (30);
}

TEST (AppTextEditor, PassesEscapeAndReturnOnUnlessItEditsALabel)
{
    cmn::AppTextEditor free;
    // False means that the key was not used and goes on to the parent component, for example to a
    // dialog that closes on it.
    EXPECT_FALSE (free.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (free.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    // The editor takes the keyboard focus as it opens, which only a label on screen can hand it.
    cmn::AppLabel label ("name", "Warm");
    label.setBounds (50, 50, 200, 24);
    label.addToDesktop (0);
    label.setVisible (true);
    label.setEditable (true);
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    // The cast gives null both for no editor and for one of another class, so this covers both.
    ASSERT_NE (dynamic_cast<cmn::AppTextEditor*> (editor), nullptr);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
}

TEST_F (Themes, ALabelsEditorKeepsTheLabelsFontAcrossAThemeChange)
{
    cmn::AppLabel label ("name", "Warm");
    label.setBounds (50, 50, 200, 30);
    label.addToDesktop (0);
    label.setVisible (true);
    label.setFont (juce::Font (23.0f));
    label.setEditable (true);
    label.showEditor();
    auto* editor = dynamic_cast<cmn::AppTextEditor*> (label.getCurrentTextEditor());
    ASSERT_NE (editor, nullptr);

    // The new default has to be in place before the change is sent, since the label looks it up
    // while handling it.
    juce::LookAndFeel::setDefaultLookAndFeel (&dark);
    label.sendLookAndFeelChange();
    // An editor that took its font from the new theme would lose the 23 set on the label.
    EXPECT_FLOAT_EQ (editor->getFont().getHeight(), 23.0f);
}

TEST (AppListBox, SelectsOnlyRowsTheModelHas)
{
    Rows rows;
    cmn::AppListBox list;
    list.setModel (&rows);

    struct Case
    {
        int row;
        int selected;
    };

    // The order matters: row 4 is selected when -1 comes, so a count of 0 shows that the selection
    // was cleared and not merely kept from growing. Row 5 is the first one past the end.
    for (auto c : { Case{ 2, 1 }, Case{ 4, 1 }, Case{ -1, 0 }, Case{ 5, 0 }, Case{ 0, 1 } })
    {
        list.selectSingleRow (c.row, juce::dontSendNotification);
        EXPECT_EQ (list.getNumSelectedRows(), c.selected) << "row " << c.row;
        if (c.selected == 1)
        {
            EXPECT_EQ (list.getSelectedRow(), c.row);
        }
    }
}

TEST_F (Themes, IconButtonsFollowAThemeChangeAndRebuildOnlyOnAChange)
{
    cmn::SvgDrawableButton button (24, juce::DrawableButton::ImageFitted, false, 0.15f, 0.9f);
    button.setSize (40, 40);
    const auto light = render (button);

    juce::LookAndFeel::setDefaultLookAndFeel (&dark);
    button.sendLookAndFeelChange();
    // Out of 1600 pixels more than 20 must differ, so a few stray pixels do not pass for a new
    // colour.
    EXPECT_GT (differingPixels (light, render (button)), 20) << "the icon is recoloured without its owner";

    // Counted from here, since building the button and changing the theme have already made
    // images. Setting 1.5 is held to 1.0 and builds once; setting 1.0 after that changes nothing,
    // and neither does the background call, so the count stays at one more.
    const auto builds = button.getImageBuildCount();
    button.setIconAlpha (1.5f);
    EXPECT_FLOAT_EQ (button.getIconAlpha(), 1.0f);
    EXPECT_EQ (button.getImageBuildCount(), builds + 1);
    button.setIconAlpha (1.0f);
    button.setOnButtonBackground (false, false);
    EXPECT_EQ (button.getImageBuildCount(), builds + 1) << "nothing changed, nothing rebuilt";
}

TEST (MenuRows, ShowTheButtonOnTheSelectedRowOnlyAndAskForItsRow)
{
    MenuRows model;
    // Held by pointer so that the list can be destroyed in the middle of the test while its model
    // lives on. The reference below must not be used after that.
    auto owned = std::make_unique<juce::ListBox> ("patches", &model);
    auto& list = *owned;
    list.setBounds (0, 0, 300, 200);
    list.setRowHeight (24);
    list.updateContent();

    // Looks the row up anew on each call, as a list box may replace or reuse its row components.
    // Null means no such component.
    const auto buttonOf = [&] (int row) -> juce::Button*
    {
        auto* rowComponent =
            dynamic_cast<cmn::ListBoxModelWithMenuButton::ListBoxRowComponent*> (list.getComponentForRowNumber (row));
        return rowComponent != nullptr ? &rowComponent->menuButton : nullptr;
    };

    list.selectRow (1);
    ASSERT_NE (buttonOf (1), nullptr);
    EXPECT_TRUE (buttonOf (1)->isVisible());
    EXPECT_FALSE (buttonOf (2)->isVisible());

    list.selectRow (2);
    EXPECT_FALSE (buttonOf (1)->isVisible());
    EXPECT_TRUE (buttonOf (2)->isVisible());
    // Four rows of 24 fit into 200, so no scroll bar narrows the 300. The button is a square of
    // the row's height at the right end, drawn in by 2 on each side: x is 300 - 24 + 2 = 278 and
    // its size 24 - 4 = 20.
    EXPECT_EQ (buttonOf (2)->getBounds(), juce::Rectangle<int> (300 - 24 + 2, 2, 20, 20));

    // triggerClick only posts the click, so messages have to run before the model hears of it.
    buttonOf (2)->triggerClick();
    test::pumpMessages (30);
    EXPECT_EQ (model.asked, juce::Array<int> ({ 2 }));

    // A row that goes before the posted call arrives is asked nothing.
    auto* row = dynamic_cast<cmn::ListBoxModelWithMenuButton::ListBoxRowComponent*> (list.getComponentForRowNumber (2));
    // Called directly, so that the row's request is still waiting in the message queue when the
    // list is destroyed on the next line. Had it reached the model, the array would hold 2 twice.
    row->buttonClicked (&row->menuButton);
    owned.reset();
    test::pumpMessages (30);
    EXPECT_EQ (model.asked, juce::Array<int> ({ 2 }));

    // A square of 60 would start left of the row, so the button keeps to the row's width: 20 - 4 =
    // 16 by 60 - 4 = 56.
    EXPECT_EQ (model.getMenuButtonBounds ({ 0, 0, 20, 60 }), juce::Rectangle<int> (2, 2, 16, 56))
        << "a row higher than wide";
}

TEST (SplashMessage, WithoutATimeStaysUntilItsOwnerRemovesItAndWithOneHides)
{
    cmn::SplashMessageComponent splash (0);
    juce::AttributedString text;
    text.append ("No supported devices found!");

    splash.setMessage (text, 0, false, false);
    // Twice as long as the time given below, so a message that hid itself after that time would be
    // noticed.
    test::pumpMessages (300);
    EXPECT_TRUE (splash.isVisible());

    splash.setMessage (text, 150, false, false);
    // The 3000 is only the longest wait; pumping ends as soon as the message is hidden.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! splash.isVisible(); }, 3000));
}
