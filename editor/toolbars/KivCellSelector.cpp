/*
 * Reads the current pedal's cells once, at construction, into a list in which the row index is
 * also the cell index, so a picked row is reported with no translation. OK, Cancel and a double
 * click all end in choose(), which posts the result to the message queue and then has the
 * enclosing dialog closed. notifyListeners() runs from that queue, after the click's own callback
 * has returned. Later changes to the pedal's cells don't reach the rows. Listeners are held as raw
 * pointers, so each must remove itself before it dies, unless the selector goes first.
 */
#include "editor/toolbars/KivCellSelector.h"

#include "common/app/AppBase.h"
#include "common/controls/CallOutDialog.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/document/KivDevice.h"
#include "editor/document/KivDeviceManager.h"

namespace dori
{

KivCellSelector::KivCellSelector (KivDeviceManager* deviceManager, int id)
    : contextId (id)
{
    // Stays -1, for no preselection, when there is no device or the current cell is an extra one,
    // which has no row of its own here.
    int rowToSelect = -1;

    if (deviceManager != nullptr)
        if (const auto device = deviceManager->getCurrentDevice())
        {
            for (int i = 0; i < device->getCellCount(); ++i)
            {
                // Both containers grow by one entry per cell, so the same index serves the text
                // and its dimming.
                rows.add ("[ " + device->getCellNumberText (i) + " ]  " + device->getCellName (i));
                dimmedRows.push_back (! device->isCellLoaded (i));
            }

            const auto current = device->getCurrentCell();

            if (! device->isExtraCell (current))
                rowToSelect = current;
        }

    setOpaque (true);

    auto& lf = cmn::AppBase::getLookAndFeel();

    listBox = std::make_unique<cmn::AppListBox>();
    // The list asks this object for its rows, so they are filled before the model is set.
    listBox->setModel (this);
    listBox->setOutlineThickness (1);
    listBox->setRowHeight (juce::roundToInt (lf.getDefaultFont().getHeight() * 1.8f));
    listBox->setMultipleSelectionEnabled (false);
    listBox->updateContent();

    addAndMakeVisible (*listBox);

    const auto buttonHeight = juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 1.8);

    okButton = std::make_unique<juce::TextButton> ("OK Button");
    okButton->setButtonText ("OK");
    okButton->setSize (3 * buttonHeight, buttonHeight);
    okButton->addListener (this);
    addAndMakeVisible (*okButton);

    cancelButton = std::make_unique<juce::TextButton> ("Cancel Button");
    cancelButton->setButtonText ("Cancel");
    cancelButton->setSize (3 * buttonHeight, buttonHeight);
    cancelButton->addListener (this);
    addAndMakeVisible (*cancelButton);

    // setSize() calls resized(), which uses the list and both buttons without null checks; all
    // three must exist by now.
    setSize (juce::roundToInt (24 * cmn::AppBase::getCharWidthUnit()),
             juce::roundToInt (24 * cmn::AppBase::getFontHeightUnit()));

    // Selected once the list has its height: a list of no height scrolls each row it is asked for past its top.
    if (rowToSelect >= 0 && rowToSelect < rows.size())
    {
        listBox->selectRow (rowToSelect);
        // The row above stays in sight, so the user sees where the current cell sits among its neighbours.
        listBox->scrollToEnsureRowIsOnscreen (juce::jmax (rowToSelect - 1, 0));
    }
}

KivCellSelector::~KivCellSelector()
{
    // Weak references read null from here on, so a result still in the queue is dropped.
    masterReference.clear();
    listeners.clear();
    okButton.reset();
    cancelButton.reset();
    listBox.reset();
}

//==============================================================================
void KivCellSelector::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void KivCellSelector::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

//==============================================================================
void KivCellSelector::paint (juce::Graphics& g)
{
    g.fillAll (cmn::AppBase::getLookAndFeel().windowBackgroundColour);
}

void KivCellSelector::resized()
{
    const auto u = cmn::AppBase::getFontHeightUnit();
    const auto margin = juce::roundToInt (u * 0.6);
    const auto buttonHeight = juce::roundToInt (u * 1.8);
    // Half of the rounded value, in whole pixels: with u = 10 the margin is 6, the button height
    // 18 and the gap 17 / 2 = 8.
    const auto gap = juce::roundToInt (u * 1.7) / 2;

    auto area = getLocalBounds().reduced (margin);
    area.removeFromBottom (margin);

    auto buttonRow = area.removeFromBottom (juce::jmin (buttonHeight, area.getHeight()));
    const auto width = buttonRow.getWidth();
    // The width left over by the buttons is split into three equal gaps: before OK, between the
    // two and after Cancel. With a row of 300 and buttons of 54 each, a gap is (300 - 108) / 3 =
    // 64, so OK starts at 64 and Cancel at 182.
    const auto third = juce::jmin (width, (width - okButton->getWidth() - cancelButton->getWidth()) / 3);

    buttonRow.removeFromLeft (third);
    okButton->setBounds (buttonRow.removeFromLeft (okButton->getWidth()));
    buttonRow.removeFromLeft (third);
    cancelButton->setBounds (buttonRow.removeFromLeft (cancelButton->getWidth()));

    area.removeFromBottom (juce::jmin (gap, area.getHeight()));
    listBox->setBounds (area);
}

//==============================================================================
void KivCellSelector::buttonClicked (juce::Button* button)
{
    // With no row selected getSelectedRow() gives -1, so OK then reports the same as Cancel.
    if (button == okButton.get())
        choose (listBox->getSelectedRow());
    else if (button == cancelButton.get())
        choose (-1);
}

int KivCellSelector::getNumRows()
{
    return rows.size();
}

void KivCellSelector::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (row < 0 || row >= rows.size())
        return;

    // The row's component is looked up only to learn whether the mouse is over it or one of its
    // children; a row without a component is drawn as not hovered.
    auto* rowComponent = listBox != nullptr ? listBox->getComponentForRowNumber (row) : nullptr;
    const auto mouseOver = rowComponent != nullptr && rowComponent->isMouseOver (true);

    auto& lf = cmn::AppBase::getLookAndFeel();
    lf.fillListRowBackground (g, 0, 0, width, height, rowIsSelected, mouseOver, true);

    g.setFont (lf.getDefaultFont());
    // A cell that isn't loaded is drawn at half opacity but can still be chosen.
    g.setColour (lf.textColour.withAlpha (isRowDimmed (row) ? 0.5f : 1.0f));
    g.drawText (rows[row], 4, 0, juce::jmax (0, width - 8), juce::jmax (0, height), juce::Justification::centredLeft,
                true);
}

void KivCellSelector::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // The first click of the pair selected the row: this is a click on OK with it.
    choose (row);
}

//==============================================================================
void KivCellSelector::choose (int cell)
{
    // The message may run after the selector is gone, so it holds a weak reference and does
    // nothing once that reads null.
    juce::WeakReference<KivCellSelector> self (this);

    juce::MessageManager::callAsync (
        [self, cell]
        {
            if (auto* selector = self.get())
                selector->notifyListeners (cell);
        });

    // Posted after the result, so the listeners hear it before the dialog and this selector are deleted.
    if (auto* callOut = findParentComponentOfClass<cmn::CallOutDialog>())
    {
        cmn::CallOutDialog::dismiss (callOut);
    }
    else if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
    {
        // A listener told by the message before this one may already have deleted the dialog,
        // hence the safe pointer.
        juce::Component::SafePointer<juce::DialogWindow> safeDialog (dialog);
        juce::MessageManager::callAsync (
            [safeDialog]
            {
                if (safeDialog != nullptr)
                    safeDialog->exitModalState (0);
            });
    }
}

void KivCellSelector::notifyListeners (int cell)
{
    // The newest first; a listener removed by an earlier one is no longer called, and a listener that
    // deletes the selector ends the round.
    const auto registered = listeners;
    juce::WeakReference<KivCellSelector> self (this);

    for (int i = registered.size(); --i >= 0;)
    {
        // Checked before each call, because the next test reads the listeners member, which is
        // gone if the previous listener deleted the selector.
        if (self.get() == nullptr)
            return;

        if (listeners.contains (registered.getUnchecked (i)))
            registered.getUnchecked (i)->userChooseByCellSelector (cell, contextId);
    }
}

} // namespace dori
