// The owner-drawn combo box: its face and every popup item are drawn by the subclass's item painter, which the
// combo box must call with the right item, area and states; a plain combo box of the toolkit is not affected.

#include "common/controls/AppComboBox.h"
#include "common/panels/OwnerDrawComboBox.h"
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ThemesFixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <vector>

namespace
{
// The arguments of one call to the item painter, kept for comparison.
struct ItemDrawing
{
    int itemId;
    juce::Rectangle<int> area;
    bool highlighted, enabled, ticked;
};

// Records and paints nothing, so the tests judge the arguments of the calls and never the pixels.
// The list grows with each paint until a test clears it.
class RecordingComboBox : public cmn::OwnerDrawComboBox
{
public:
    void drawComboItem (juce::Graphics&, int itemId, juce::Rectangle<int> area, bool isHighlighted, bool isEnabled,
                        bool isTicked) override
    {
        drawings.push_back ({ itemId, area, isHighlighted, isEnabled, isTicked });
    }

    std::vector<ItemDrawing> drawings;
};

// Searches the direct children and returns the last label, or null if there is none. The pointer
// is borrowed and must be fetched again after a look-and-feel change, because the toolkit's combo
// box then builds a new label.
juce::Label* textBoxOf (juce::ComboBox& box)
{
    juce::Label* found = nullptr;

    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            found = label;

    return found;
}

// Paints at once into a throwaway image, with no window or message loop. The minimum of 1 is
// needed because an image cannot have a width or height of zero.
void paintInto (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
}

class OwnerDrawComboBoxTest : public test::ThemesFixture
{
};
} // namespace

TEST_F (OwnerDrawComboBoxTest, ItsTextBoxDrawsTheSelectedItemWithTheItemPainter)
{
    RecordingComboBox box;
    box.addItemList ({ "One", "Two", "Three" }, 1);
    box.setBounds (0, 0, 180, 26);

    struct Case
    {
        int selectedId;
        bool enabled;
    };

    // An id of 0 means that nothing is selected; the painter is still called then, with 0. The
    // disabled cases check that the state of the box reaches the painter.
    const Case cases[] = { { 2, true }, { 3, false }, { 0, true }, { 1, false } };

    for (const auto& c : cases)
    {
        box.setSelectedId (c.selectedId, juce::dontSendNotification);
        box.setEnabled (c.enabled);

        auto* textBox = textBoxOf (box);
        ASSERT_NE (dynamic_cast<cmn::OwnerDrawComboBox::ComboLabel*> (textBox), nullptr);
        ASSERT_FALSE (textBox->getLocalBounds().isEmpty());

        // Drops whatever was recorded before, so that exactly one call can be expected from the
        // one paint below.
        box.drawings.clear();
        paintInto (*textBox);

        ASSERT_EQ (box.drawings.size(), 1u) << c.selectedId;
        EXPECT_EQ (box.drawings[0].itemId, c.selectedId);
        EXPECT_EQ (box.drawings[0].area, textBox->getLocalBounds());
        EXPECT_EQ (box.drawings[0].enabled, c.enabled) << c.selectedId;
        EXPECT_FALSE (box.drawings[0].highlighted);
    }
}

TEST_F (OwnerDrawComboBoxTest, KeepsItsOwnTextBoxAcrossAThemeChange)
{
    RecordingComboBox box;
    box.addItemList ({ "One", "Two" }, 1);
    box.setSelectedId (2, juce::dontSendNotification);
    box.setBounds (0, 0, 120, 22);

    juce::LookAndFeel::setDefaultLookAndFeel (&dark);
    // The box is on no window, so changing the default does not reach it; it has to be told by
    // hand, and that is what makes it rebuild its label.
    box.sendLookAndFeelChange();

    auto* after = textBoxOf (box);
    ASSERT_NE (dynamic_cast<cmn::OwnerDrawComboBox::ComboLabel*> (after), nullptr);

    box.drawings.clear();
    // The new label must still be tied to this box: the recorded call shows that it asks the same
    // painter for the same selected item.
    paintInto (*after);
    ASSERT_EQ (box.drawings.size(), 1u);
    EXPECT_EQ (box.drawings[0].itemId, 2);
}

TEST_F (OwnerDrawComboBoxTest, APlainComboBoxKeepsTheOrdinaryLabelEvenWhereAnOwnerDrawnOneLived)
{
    // The same storage for both, so a combo box that forgot its owner-drawn predecessor shows.
    alignas (std::max_align_t) static unsigned char
        storage[juce::jmax (sizeof (RecordingComboBox), sizeof (cmn::AppComboBox))];

    // Built in the static storage, so each object is ended by calling its destructor; delete would
    // try to free memory that never came from the heap. The first has to be destroyed before the
    // second is built.
    auto* ownerDrawn = new (storage) RecordingComboBox();
    EXPECT_NE (dynamic_cast<cmn::OwnerDrawComboBox::ComboLabel*> (textBoxOf (*ownerDrawn)), nullptr);
    ownerDrawn->~RecordingComboBox();

    auto* plain = new (storage) cmn::AppComboBox();
    ASSERT_EQ (static_cast<void*> (plain), static_cast<void*> (ownerDrawn));
    // Makes the plain box build its label a second time, since the wrong kind could come from the
    // constructor or from a later theme change.
    plain->sendLookAndFeelChange();
    EXPECT_NE (textBoxOf (*plain), nullptr);
    EXPECT_EQ (dynamic_cast<cmn::OwnerDrawComboBox::ComboLabel*> (textBoxOf (*plain)), nullptr);
    plain->~AppComboBox();

    cmn::AppComboBox another;
    EXPECT_EQ (dynamic_cast<cmn::OwnerDrawComboBox::ComboLabel*> (textBoxOf (another)), nullptr);
}

TEST_F (OwnerDrawComboBoxTest, ItsPopupDrawsEveryItemAndTicksOnlyTheSelectedOne)
{
    RecordingComboBox box;
    box.setBounds (0, 0, 150, 24);
    box.addSectionHeading ("Warm");
    box.addItem ("One", 1);
    box.addItem ("Two", 2);
    box.addSeparator();
    box.addItem ("Three", 3);
    // Disables one item, while the whole box is disabled further down, so that the two kinds of
    // enablement can be told apart: the menu item follows its own, the painter is given that of
    // the box.
    box.setItemEnabled (3, false);
    box.getRootMenu()->addSubMenu ("More",
                                   []
                                   {
                                       juce::PopupMenu more;
                                       more.addItem (7, "Seven");
                                       return more;
                                   }());
    box.setSelectedId (2, juce::dontSendNotification);
    box.setEnabled (false);

    // Builds the menu without showing it. It has to stay alive during the loop, since the iterator
    // and the row components belong to it.
    const auto menu = box.createPopupMenu();

    juce::StringArray shape;
    std::vector<ItemDrawing> drawn;

    // The iterator does not descend into sub-menus by default, so item 7 can turn up here only if
    // the combo box has moved it to the top level.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();

        if (item.isSeparator)
        {
            shape.add ("-");
            continue;
        }

        if (item.isSectionHeader)
        {
            shape.add ("[" + item.text + "]");
            continue;
        }

        auto* drawnItem = dynamic_cast<cmn::OwnerDrawComboBox::ComboMenuItem*> (item.customComponent.get());
        ASSERT_NE (drawnItem, nullptr) << item.text;
        shape.add (juce::String (item.itemID));

        // A disabled choice of the combo box cannot be picked from its popup either.
        EXPECT_EQ (item.isEnabled, item.itemID != 3) << item.itemID;

        int width = 0, height = 0;
        drawnItem->getIdealSize (width, height);
        // A row asks for the size of the box itself, 150 by 24, so an item looks the same in the
        // popup as on the face.
        EXPECT_EQ (juce::Rectangle<int> (width, height), box.getLocalBounds());

        drawnItem->setSize (width, height);
        box.drawings.clear();
        paintInto (*drawnItem);
        ASSERT_EQ (box.drawings.size(), 1u);
        // Copied out because the list of the box is cleared again for the next row.
        drawn.push_back (box.drawings[0]);
    }

    // The sub-menu's item joins the one column; headers and separators stay where they were.
    EXPECT_EQ (shape, juce::StringArray ({ "[Warm]", "1", "2", "-", "3", "7" }));

    // Four items are painted, 1, 2, 3 and 7; the heading and the separator have left the loop
    // before reaching the painter.
    ASSERT_EQ (drawn.size(), 4u);

    for (const auto& d : drawn)
    {
        EXPECT_EQ (d.ticked, d.itemId == 2) << d.itemId;
        EXPECT_FALSE (d.enabled) << "the combo box's own enablement, " << d.itemId;
        EXPECT_EQ (d.area, box.getLocalBounds()) << d.itemId;
    }
}

TEST_F (OwnerDrawComboBoxTest, AnEmptyComboBoxOffersOnlyItsNoChoicesMessage)
{
    RecordingComboBox box;
    box.setTextWhenNoChoicesAvailable ("Nothing to pick");

    // With no items the menu holds one disabled entry with the message. It has no custom
    // component, so the toolkit draws it and the item painter is never asked for an item that does
    // not exist.
    const auto menu = box.createPopupMenu();

    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().itemID, 1);
    EXPECT_EQ (it.getItem().text, "Nothing to pick");
    EXPECT_FALSE (it.getItem().isEnabled);
    EXPECT_EQ (it.getItem().customComponent.get(), nullptr);
    EXPECT_FALSE (it.next());
}

TEST (OwnerDrawComboBox, DropsItsHoverLookWhenItsPopupOpens)
{
    RecordingComboBox box;
    box.addItemList ({ "A", "B" }, 1);
    // Set by hand because no mouse is involved. The check follows showPopup directly, so the hover
    // state has to be dropped within that call.
    box.setMouseOver (true);
    box.showPopup();
    EXPECT_FALSE (box.getMouseOver());
    // The menu closes through the message loop; pumping lets it finish while the box it belongs to
    // still exists.
    juce::PopupMenu::dismissAllActiveMenus();
    test::pumpMessages (30);
}
