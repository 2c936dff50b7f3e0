/*
 * Draws both the popup entries and the face of a combo box through one virtual painter,
 * drawComboItem. showPopup asks createPopupMenu to rebuild the combo box's own menu with a
 * ComboMenuItem per choice, then shows it asynchronously and turns the result into a selection.
 * ComboLabel takes the place of the usual text box and paints the selected id the same way.
 */
#include "common/panels/OwnerDrawComboBox.h"

namespace cmn
{

// Passing true makes a click on the component trigger its item and close the menu, so no mouse
// handling is needed here.
OwnerDrawComboBox::ComboMenuItem::ComboMenuItem (OwnerDrawComboBox& b, int id, bool e, bool s)
    : juce::PopupMenu::CustomComponent (true)
    , box (b)
    , itemId (id)
    , enabled (e)
    , selected (s)
{
}

void OwnerDrawComboBox::ComboMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = box.getWidth();
    idealHeight = box.getHeight();
}

void OwnerDrawComboBox::ComboMenuItem::paint (juce::Graphics& g)
{
    box.drawComboItem (g, itemId, getLocalBounds(), isItemHighlighted(), box.isEnabled(), selected);
}

//==============================================================================
OwnerDrawComboBox::ComboLabel::ComboLabel (OwnerDrawComboBox& b)
    : box (&b)
{
}

void OwnerDrawComboBox::ComboLabel::paint (juce::Graphics& g)
{
    // With nothing selected the id is 0, so drawComboItem must accept an id that belongs to no
    // item.
    box->drawComboItem (g, box->getSelectedId(), getLocalBounds(), false, box->isEnabled(), false);
}

//==============================================================================
OwnerDrawComboBox::OwnerDrawComboBox()
    : AppComboBox (juce::String())
    , ComboTextBoxSource (static_cast<juce::ComboBox&> (*this))
{
    // The framework gave the plain label while only the combo box existed; now the look-and-feel finds this.
    lookAndFeelChanged();
}

juce::Label* OwnerDrawComboBox::createComboTextBox()
{
    return new ComboLabel (*this);
}

juce::PopupMenu OwnerDrawComboBox::createPopupMenu()
{
    juce::PopupMenu menu;
    const auto selectedId = getSelectedId();

    std::function<void (const juce::PopupMenu&)> walk = [&] (const juce::PopupMenu& source)
    {
        // The iterator descends into submenus, so nested choices end up in one flat list. An entry
        // with id 0, such as a submenu's parent, matches no branch below and is dropped.
        for (juce::PopupMenu::MenuItemIterator it (source, true); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                menu.addSeparator();
            else if (item.isSectionHeader)
                menu.addSectionHeader (item.text);
            else if (item.itemID != 0)
            {
                // Built as a whole item: the framework's custom-item shortcut makes every item pickable, and a
                // choice the combo box disabled must stay out of reach.
                juce::PopupMenu::Item entry (item.text);
                entry.itemID = item.itemID;
                entry.isEnabled = item.isEnabled;
                entry.customComponent =
                    new ComboMenuItem (*this, item.itemID, item.isEnabled, item.itemID == selectedId);
                menu.addItem (std::move (entry));
            }
        }
    };

    walk (*getRootMenu());

    // An empty menu would show nothing, so a disabled line explains why; being disabled, its id 1
    // can't come back as a result.
    if (menu.getNumItems() == 0)
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false);

    return menu;
}

void OwnerDrawComboBox::showPopup()
{
    setMouseOver (false);
    auto menu = createPopupMenu();
    menu.setLookAndFeel (&getLookAndFeel());

    // The combo box can be deleted while the menu is open, and the callback must then do nothing.
    juce::WeakReference<OwnerDrawComboBox> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withItemThatMustBeVisible (getSelectedId())
                            .withMinimumWidth (getWidth())
                            .withMaximumNumColumns (1)
                            .withStandardItemHeight (getHeight()),
                        [self] (int result)
                        {
                            if (auto* box = self.get())
                            {
                                // Needed even when the menu is dismissed without a choice: it ends
                                // the combo box's popup-open state, so that the next click can
                                // open the menu again. A dismissal yields 0, which leaves the
                                // selection as it was.
                                box->hidePopup();

                                if (result != 0)
                                    box->setSelectedId (result, juce::sendNotificationAsync);
                            }
                        });
}

} // namespace cmn
