#pragma once

#include "common/controls/AppListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace dori
{

class KivDeviceManager;

/** Lists every cell of the current pedal and lets the user pick one with "OK" or give up with "Cancel".

    It does not know what the cell is for: the opener passes a context id, listens, and hears the chosen cell
    (-1 for Cancel, or OK without a row) together with that id. The opener shows it in a call-out that owns it
    and keeps only a weak reference. A closing of the call-out in any other way tells nobody.
*/
class KivCellSelector
    : public juce::Component
    , public juce::Button::Listener
    , public juce::ListBoxModel
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The chosen cell, or -1; contextId is the selector's. */
        virtual void userChooseByCellSelector (int cell, int contextId) = 0;
    };

    /** Reads the cells of the manager's current device (none without one) and preselects its current cell. */
    KivCellSelector (KivDeviceManager* deviceManager, int contextId);
    ~KivCellSelector() override;

    /** A null listener and one already registered are ignored. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    int getContextId() const { return contextId; }
    const juce::StringArray& getRows() const { return rows; }
    bool isRowDimmed (int row) const { return row >= 0 && row < (int)dimmedRows.size() && dimmedRows[(size_t)row]; }
    cmn::AppListBox& getListBox() { return *listBox; }
    juce::TextButton& getOkButton() { return *okButton; }
    juce::TextButton& getCancelButton() { return *cancelButton; }

private:
    /** Tells the listeners through a posted message, then closes the enclosing dialog. */
    void choose (int cell);
    void notifyListeners (int cell);

    juce::StringArray rows;
    std::vector<bool> dimmedRows;
    std::unique_ptr<cmn::AppListBox> listBox;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::TextButton> okButton;
    int contextId = 0;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivCellSelector)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivCellSelector)
};

} // namespace dori
