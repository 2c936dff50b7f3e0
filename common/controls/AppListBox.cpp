/*
 * Repaints a list box on focus changes, gates drags by their input source and narrows a selection
 * to one row.
 */
#include "common/controls/AppListBox.h"

namespace cmn
{

AppListBox::AppListBox()
    : juce::ListBox ({}, nullptr)
{
    setOpaque (true);
}

void AppListBox::focusGained (FocusChangeType)
{
    repaint();
}

void AppListBox::focusLost (FocusChangeType)
{
    repaint();
}

void AppListBox::startDragAndDrop (const juce::MouseEvent& e, const juce::SparseSet<int>& rowsToDrag,
                                   const juce::var& dragDescription, bool allowDraggingToOtherWindows)
{
    if (e.source.isMouse() || allowTouchDrag)
        juce::ListBox::startDragAndDrop (e, rowsToDrag, dragDescription, allowDraggingToOtherWindows);
}

void AppListBox::selectSingleRow (int row, juce::NotificationType notification)
{
    juce::SparseSet<int> rows;
    auto* listModel = getModel();

    // Row 3 becomes the half-open range from 3 to 4. Without a model there is no row count to
    // check against, so any row from 0 up is accepted.
    if (row >= 0 && (listModel == nullptr || row < listModel->getNumRows()))
        rows.addRange ({ row, row + 1 });

    setSelectedRows (rows, notification);
}

} // namespace cmn
