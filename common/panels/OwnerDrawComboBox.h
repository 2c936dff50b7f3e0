#pragma once

#include "common/controls/AppComboBox.h"

namespace cmn
{

/** A combo box whose popup items its subclass draws. */
class OwnerDrawComboBox : public AppComboBox
{
public:
    class ComboMenuItem;

    OwnerDrawComboBox();

    void showPopup() override;

    /** Builds the popup menu as showPopup shows it: one drawn item per entry, separators and headers kept. */
    juce::PopupMenu createPopupMenu();

    virtual void drawComboItem (juce::Graphics&, int itemId, juce::Rectangle<int> area, bool isHighlighted,
                                bool isEnabled, bool isTicked) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (OwnerDrawComboBox)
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
