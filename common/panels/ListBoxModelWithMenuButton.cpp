/*
 * Gives list rows a component with a menu button and reports clicks on that button to the model.
 * As the list box refreshes a row, the component is made or reused and its button shown only while
 * the row is selected. A click is then posted as a message and reaches rowMenuButtonClicked with
 * the row number stored at the last refresh.
 */
#include "common/panels/ListBoxModelWithMenuButton.h"
#include "common/controls/MainMouseEvent.h"

namespace cmn
{

juce::Component* ListBoxModelWithMenuButton::refreshComponentForRow (int rowNumber, bool isRowSelected,
                                                                     juce::Component* existing)
{
    if (existing == nullptr)
        existing = new ListBoxRowComponent (*this, rowNumber);

    if (auto* row = dynamic_cast<ListBoxRowComponent*> (existing))
    {
        // A reused component may now stand for another row; with the old number a click would open
        // the wrong row's menu.
        row->row = rowNumber;
        row->menuButton.setVisible (isRowSelected);
    }

    return existing;
}

juce::Rectangle<int> ListBoxModelWithMenuButton::getMenuButtonBounds (juce::Rectangle<int> r)
{
    // A square at the right end, inset by 2: a 200 by 24 row gives s = 24 and a button at x 178, y
    // 2, sized 20 by 20. The clamps keep tiny rows from giving negative sizes.
    const auto s = juce::jmin (r.getWidth(), r.getHeight());
    return { r.getX() + r.getWidth() - s + 2, r.getY() + 2, juce::jmax (0, s - 4), juce::jmax (0, r.getHeight() - 4) };
}

ListBoxModelWithMenuButton::ListBoxRowComponent::ListBoxRowComponent (ListBoxModelWithMenuButton& m, int r)
    : model (m)
    , row (r)
{
    setOpaque (false);
    // Clicks beside the button fall through to the list box, so rows can still be selected.
    setInterceptsMouseClicks (false, true);
    menuButton.addListener (this);
    addChildComponent (menuButton);
}

void ListBoxModelWithMenuButton::ListBoxRowComponent::resized()
{
    menuButton.setBounds (model.getMenuButtonBounds (getLocalBounds()));
}

void ListBoxModelWithMenuButton::ListBoxRowComponent::buttonClicked (juce::Button*)
{
    // The list may delete this row before the posted message runs, hence the weak reference.
    juce::WeakReference<ListBoxRowComponent> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (auto* rowComponent = self.get())
            {
                const auto event = MainMouseEvent::make (rowComponent->menuButton);
                static_cast<juce::Component&> (rowComponent->menuButton).mouseExit (event);
                rowComponent->model.rowMenuButtonClicked (rowComponent->row, event);
            }
        });
}

} // namespace cmn
