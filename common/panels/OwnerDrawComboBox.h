#pragma once

#include "common/controls/AppComboBox.h"
#include "common/controls/AppLabel.h"
#include "common/ui/ComboTextBoxSource.h"

namespace cmn
{

/** A combo box whose popup items its subclass draws, and whose face shows the selected item drawn the same way. */
class OwnerDrawComboBox
    : public AppComboBox
    , private ComboTextBoxSource
{
public:
    class ComboMenuItem;
    class ComboLabel;

    OwnerDrawComboBox();

    void showPopup() override;

    /** Builds the popup menu as showPopup shows it: one drawn item per entry, separators and headers kept. */
    juce::PopupMenu createPopupMenu();

    virtual void drawComboItem (juce::Graphics&, int itemId, juce::Rectangle<int> area, bool isHighlighted,
                                bool isEnabled, bool isTicked) = 0;

private:
    juce::Label* createComboTextBox() override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OwnerDrawComboBox)
};

/** The text box of an owner-drawn combo box: it draws the selected item with the combo box's item painter
    instead of writing the item's text.
*/
class OwnerDrawComboBox::ComboLabel : public AppLabel
{
public:
    explicit ComboLabel (OwnerDrawComboBox& box);

    void paint (juce::Graphics&) override;

private:
    OwnerDrawComboBox* box;
};

/** One drawn item of the popup, as large as the combo box. */
class OwnerDrawComboBox::ComboMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    ComboMenuItem (OwnerDrawComboBox& box, int itemId, bool enabled, bool selected);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;

private:
    OwnerDrawComboBox& box;
    int itemId;
    bool enabled, selected;
};

} // namespace cmn
