#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** The toolkit's list box. Rows may be dragged with the mouse; from touch or pen input only while
    allowTouchDrag holds, since a finger that scrolls a list would otherwise start a drag.
*/
class AppListBox : public juce::ListBox
{
public:
    AppListBox();

    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    /** The framework's drag start is not virtual: rows of the framework call it directly, so this gate holds
        for drags that the program starts through the toolkit's list box.
    */
    void startDragAndDrop (const juce::MouseEvent&, const juce::SparseSet<int>& rowsToDrag,
                           const juce::var& dragDescription, bool allowDraggingToOtherWindows);

    /** Makes the row the whole selection; a row outside the model's rows clears the selection. */
    void selectSingleRow (int row, juce::NotificationType notification);

    bool allowTouchDrag = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppListBox)
};

} // namespace cmn
