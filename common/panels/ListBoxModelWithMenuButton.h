#pragma once

#include "common/controls/ContextMenuButton.h"

namespace cmn
{

/** A list-box model whose selected row carries a small menu button at its right end; a click on it tells the
    model which row's menu was asked for.
*/
class ListBoxModelWithMenuButton : public juce::ListBoxModel
{
public:
    class ListBoxRowComponent;

    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existing) override;
    virtual juce::Rectangle<int> getMenuButtonBounds (juce::Rectangle<int> rowArea);
    virtual void rowMenuButtonClicked (int row, const juce::MouseEvent& event) = 0;
};

/** The row's component: transparent to clicks itself, holding the menu button. */
class ListBoxModelWithMenuButton::ListBoxRowComponent
    : public juce::Component
    , public juce::Button::Listener
{
public:
    ListBoxRowComponent (ListBoxModelWithMenuButton& model, int row);

    void resized() override;
    void buttonClicked (juce::Button*) override;

    ListBoxModelWithMenuButton& model;
    int row;
    ContextMenuButton menuButton{ false };

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ListBoxRowComponent)
};

} // namespace cmn
