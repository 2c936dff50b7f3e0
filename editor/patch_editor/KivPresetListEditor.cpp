/*
 * Shows a device's patches as a list under a toolbar and turns selection, renaming, dragging and
 * button clicks into requests. Toolbar clicks are posted as application commands, while renames,
 * file imports and moves go to the editor view; the list itself changes no patch. Row numbers are
 * the device's cell numbers throughout, and isCellRow guards them before the device is asked about
 * a cell. The constructor makes the list, but the toolbar and its buttons exist only after
 * initialize. A drag leaves its state in dragSourceRow, dragFileRow and dragFile, from which
 * handleDrop decides between a move and an import.
 */
#include "editor/patch_editor/KivPresetListEditor.h"

#include "common/app/AppBase.h"
#include "common/controls/AppToolbar.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivFileManager.h"
#include "editor/patch_editor/KivEditorManager.h"

namespace dori
{

namespace
{
// Each id serves twice: addCommandButton looks up the tooltip by it, and buttonClicked posts it to
// the application. A changed value therefore changes both.
enum PatchCommands
{
    importCommand = 10015,
    exportCommand = 10016,
    shareCommand = 10017,
    cutCommand = 10019,
    copyCommand = 10020,
    pasteCommand = 10021,
    clearCommand = 10022
};

constexpr int spaceLimit = 4;
constexpr float imageMargin = 0.15f;
constexpr int gapBelowToolbar = 4;
constexpr int dragRepeatMilliseconds = 100;
// Distance in pixels from the viewport's edge within which a drag starts to scroll the list.
constexpr int autoScrollBorder = 20;
} // namespace

//==============================================================================
KivPresetListEditor::PatchListBox::PatchListBox (KivDevice* shownDevice)
    : device (shownDevice)
{
    setOutlineThickness (1);
    // A finger that scrolls the list must not carry a patch away with it.
    allowTouchDrag = false;
    // Called directly so that the viewport is see-through from the start, without waiting for a
    // first colour change.
    colourChanged();
}

void KivPresetListEditor::PatchListBox::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    auto& lf = cmn::AppBase::getLookAndFeel();
    g.setColour (lf.controlColour);
    g.fillRect (getLocalBounds());

    // Without a device a bank counts as one cell, which the test below treats as having no banks
    // to stripe.
    const auto perBank = device != nullptr ? device->getCellsPerBank() : 1;
    auto* listViewport = getViewport();

    if (perBank <= 1 || listViewport == nullptr)
        return;

    // The height of one whole bank in pixels.
    const auto band = getRowHeight() * perBank;

    if (band <= 0)
        return;

    // Every other bank is striped, so a bank's rows read as one group while the list scrolls.
    g.setColour (lf.controlColour.darker (0.2f).withAlpha (lf.isDarkTheme() ? 1.0f : 0.15f));

    const auto visible = listViewport->getViewArea();
    const auto scroll = listViewport->getViewPositionY();
    const auto top = listViewport->getY();

    // Here start runs in the coordinates of the scrolled content and steps over two banks at a
    // time. With 20 px rows and 4 cells per bank, band is 80; scrolled to 200 in a view 100 high,
    // start 0 is skipped as it ends above the view, 160 is drawn from 40 px above the top edge,
    // and 320 ends the loop.
    for (auto start = 0; start - scroll < visible.getHeight(); start += 2 * band)
        if (start + band - scroll > 0)
            g.fillRect (listViewport->getX() + visible.getX(), top + start - scroll, visible.getWidth(), band);
}

bool KivPresetListEditor::PatchListBox::keyPressed (const juce::KeyPress& key)
{
    // Delete belongs to the application's keys ("Clear current patch" by default), with any modifier.
    if (key.getKeyCode() == juce::KeyPress::deleteKey)
        return false;

    return cmn::AppListBox::keyPressed (key);
}

// The base class is deliberately not called here, since its handling would set the viewport's
// opacity again.
void KivPresetListEditor::PatchListBox::colourChanged()
{
    // The framework would make the viewport as opaque as the list, hiding the bank stripes behind the rows.
    if (auto* listViewport = getViewport())
        listViewport->setOpaque (false);

    repaint();
}

//==============================================================================
KivPresetListEditor::RenameItemCallback::RenameItemCallback (KivPresetListEditor& panel, int renamedRow,
                                                             juce::Component& listBox, juce::Rectangle<int> area)
    : owner (&panel)
    , row (renamedRow)
{
    editor.setMultiLine (false, false);
    editor.setPopupMenuEnabled (true);
    // The old name is selected as soon as the editor gets the focus, so typing replaces it.
    editor.setSelectAllWhenFocused (true);
    editor.setFont (panel.getListFont());
    // The device is used without a null check: renameRow, which creates this object, has already
    // passed the row through isCellRow. The false keeps setText from sending a text change
    // message.
    editor.setText (panel.getDevice()->getCellName (renamedRow), false);
    editor.setBounds (area);
    // The editor becomes a child of the list box because area is given in the list box's
    // coordinates, as getRowPosition returns them.
    listBox.addAndMakeVisible (editor);
}

// Runs once the name editor's modal state has ended. Return gives 1 and hands the text on; Escape,
// a click elsewhere and loss of focus give 0 and drop it.
void KivPresetListEditor::RenameItemCallback::modalStateFinished (int result)
{
    if (result != 0 && owner != nullptr)
        owner->renamePreset (row, editor.getText());
}

// The first result counts. Ending the modal state can itself cost the editor its focus, and
// without this test the resulting finish (0) would follow the 1 from Return. The false accepts the
// editor even when another modal component lies above it.
void KivPresetListEditor::RenameItemCallback::RenameEditor::finish (int result)
{
    if (isCurrentlyModal (false))
        exitModalState (result);
}

void KivPresetListEditor::RenameItemCallback::RenameEditor::returnPressed()
{
    finish (1);
}

void KivPresetListEditor::RenameItemCallback::RenameEditor::escapePressed()
{
    finish (0);
}

// JUCE calls this when the user clicks something the modal editor blocks; the click cancels the
// rename.
void KivPresetListEditor::RenameItemCallback::RenameEditor::inputAttemptWhenModal()
{
    finish (0);
}

void KivPresetListEditor::RenameItemCallback::RenameEditor::focusLost (FocusChangeType cause)
{
    // The text editor does its own focus handling first, while it is still modal.
    juce::TextEditor::focusLost (cause);
    finish (0);
}

//==============================================================================
KivPresetListEditor::KivPresetListEditor (KivEditorManager* view, KivDeviceManager* manager, KivDevice* shownDevice)
    : KivBaseEditor (manager, shownDevice)
    , editorView (view)
{
    // JUCE does not draw what lies behind an opaque component, so paint has to cover the whole
    // area.
    setOpaque (true);

    const auto& lf = cmn::AppBase::getLookAndFeel();
    // This font also sets the row height, the size of the menu button and the look of the name
    // editor.
    listFont = lf.defaultFont.withHeight (lf.defaultFont.getHeight() * 1.1f);
    // Made here and not in initialize, so resized and updateContent can use the list without a
    // null check.
    listBox = std::make_unique<PatchListBox> (shownDevice);
}

KivPresetListEditor::~KivPresetListEditor()
{
    // Removes the temporary file of the last drag, which is kept after the drag ends because it
    // may still be dropped back here.
    if (dragFile.existsAsFile())
        dragFile.deleteFile();

    // Both controls refer back to this panel, the list as its model and the buttons as their
    // listener, so they go while the panel is still whole.
    listBox.reset();
    toolbar.reset();
}

// Needs the toolbar to exist already. Without an application instance the button is still made,
// with an empty tooltip.
juce::Button* KivPresetListEditor::addCommandButton (int commandId, int imageId)
{
    auto* app = cmn::AppBase::getInstanceWithoutCreating();
    const auto tooltip = app != nullptr ? app->getCommandName (commandId) : juce::String();
    auto* button = toolbar->addImageButton (tooltip, imageId, false, imageMargin);
    button->addListener (this);
    // buttonClicked searches these pairs to find the command of a clicked button.
    commandButtons.add ({ button, commandId });
    return button;
}

// The order matters: the toolbar comes before its buttons, the model before updateContent, and all
// the buttons before setButtonStates, which uses them without null checks.
void KivPresetListEditor::initialize()
{
    toolbar = std::make_unique<cmn::AppToolbar> (1.0f);
    toolbar->gradientBackground = true;
    toolbarThickness = toolbar->getThickness();

    toolbar->addSpace (spaceLimit);
    importButton = addCommandButton (importCommand, 119);
    toolbar->addSpace (spaceLimit);
    exportButton = addCommandButton (exportCommand, 118);
    shareButton = addCommandButton (shareCommand, 155);
    toolbar->addSpace (spaceLimit);
    toolbar->addSpace (spaceLimit);
    cutButton = addCommandButton (cutCommand, 107);
    toolbar->addSpace (spaceLimit);
    copyButton = addCommandButton (copyCommand, 105);
    toolbar->addSpace (spaceLimit);
    pasteButton = addCommandButton (pasteCommand, 136);
    toolbar->addSpace (spaceLimit);
    toolbar->addSpace (spaceLimit);
    clearButton = addCommandButton (clearCommand, 104);

    pasteButton->setEnabled (false);

    addAndMakeVisible (*toolbar);

    listBox->setModel (this);
    // A font height of 15 gives rows of 27 px.
    listBox->setRowHeight (juce::roundToInt (listFont.getHeight() * 1.8f));
    listBox->setMultipleSelectionEnabled (false);
    listBox->updateContent();
    addAndMakeVisible (*listBox);

    setButtonStates (listBox->getSelectedRow());
    // Lays out again because a resized call made before now found no toolbar to place.
    resized();
}

void KivPresetListEditor::updateContent()
{
    listBox->updateContent();
}

//==============================================================================
bool KivPresetListEditor::isCellRow (int row) const
{
    // Compared as unsigned, so -1 and every other negative number are no row.
    return device != nullptr && (unsigned)row < (unsigned)device->getCellCount();
}

// Without a device the list is empty; a negative cell count is treated as 0.
int KivPresetListEditor::getNumRows()
{
    return device != nullptr ? juce::jmax (0, device->getCellCount()) : 0;
}

void KivPresetListEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    paintListBoxItem (row, g, width, height, selected, false);
}

void KivPresetListEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool)
{
    if (! isCellRow (row))
        return;

    auto& lf = cmn::AppBase::getLookAndFeel();
    lf.fillListRowBackground (g, 0, 0, width, height, selected, false, true);

    const auto text = "[ " + device->getCellNumberText (row) + " ]    " + device->getCellName (row);
    auto colour = lf.textColour;

    // Cells that are not loaded yet are drawn paler but keep their number and name.
    if (! device->isCellLoaded (row))
        colour = colour.withAlpha (0.65f);

    g.setColour (colour);
    g.setFont (listFont);
    // Leaves 4 px free on either side; jmax keeps the width from going negative in a very narrow
    // list.
    g.drawText (text, juce::Rectangle<int> (4, 0, juce::jmax (0, width - 8), juce::jmax (0, height)),
                juce::Justification::centredLeft, true);

    // Frames the row that would receive the drop; updateDropTarget chooses it while the drag
    // moves.
    if (row == dropTargetRow)
    {
        g.setColour (juce::Colours::red.withAlpha (0.75f));
        g.drawRect (juce::Rectangle<int> (2, 2, juce::jmax (0, width - 4), juce::jmax (0, height - 4)), 2);
    }
}

juce::String KivPresetListEditor::getTooltipForRow (int row)
{
    return isCellRow (row) ? device->getCellDescription (row) : juce::String();
}

// Gives a square at the row's right end, centred vertically and inset by 2 px. For a row of 200 by
// 27 px at the origin and a font height of 15, the limit s is 30, so side and square are 27 and
// the result is x 175, y 2, 23 by 23. In a row narrower than side, only the width shrinks.
juce::Rectangle<int> KivPresetListEditor::getMenuButtonBounds (juce::Rectangle<int> r)
{
    const auto s = juce::roundToInt (listFont.getHeight() * 2.0f);
    const auto side = juce::jmin (r.getHeight(), s);
    const auto square = juce::jmin (r.getWidth(), side);
    return { r.getRight() - square + 2, r.getY() + (r.getHeight() - side) / 2 + 2, juce::jmax (square - 4, 0),
             juce::jmax (side - 4, 0) };
}

//==============================================================================
void KivPresetListEditor::rowMenuButtonClicked (int, const juce::MouseEvent&)
{
    showPatchMenu();
}

void KivPresetListEditor::listBoxItemClicked (int, const juce::MouseEvent& event)
{
    // The framework has selected a right-clicked row before it tells of the click.
    if (event.mods.isRightButtonDown())
        showPatchMenu();
}

// A right click below the last row opens the same menu, so it can be reached in an empty list too.
void KivPresetListEditor::backgroundClicked (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        showPatchMenu();
}

void KivPresetListEditor::buttonClicked (juce::Button* button)
{
    for (const auto& [commandButton, commandId] : commandButtons)
        if (commandButton == button)
            cmn::AppBase::postCommand (commandId, true);
}

//==============================================================================
void KivPresetListEditor::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    renameRow (row);
}

void KivPresetListEditor::renameRow (int row)
{
    // One name editor at a time: while one is open, every other input only ends it.
    if (! isCellRow (row) ||
        dynamic_cast<RenameItemCallback::RenameEditor*> (juce::Component::getCurrentlyModalComponent()) != nullptr)
        return;

    // The true asks for the position relative to the list box, including the current scroll
    // offset.
    const auto r = listBox->getRowPosition (row, true);
    const juce::Rectangle<int> area (r.getX() + 1, r.getY() + 1, juce::jmax (0, r.getWidth() - 2),
                                     juce::jmax (0, r.getHeight() - 2));

    // Created with new because JUCE's modal manager takes over the callback and deletes it after
    // modalStateFinished.
    auto* callback = new RenameItemCallback (*this, row, *listBox, area);
    // The true gives the editor the keyboard focus, which in turn selects the old name.
    callback->getEditor().enterModalState (true, callback);
}

// Closing the editor with the name unchanged sends no request.
void KivPresetListEditor::renamePreset (int row, const juce::String& newName)
{
    if (! isCellRow (row) || device->getCellName (row) == newName)
        return;

    // The view may be gone by the time the message arrives (its pedal unplugged, the window closed).
    juce::WeakReference<KivEditorManager> view (findParentComponentOfClass<KivEditorManager>());

    // Without an editor view above the panel nobody can carry out the rename, so the new name is
    // dropped.
    if (view == nullptr)
        return;

    // A rename the view refuses (the row is not the pedal's current cell) changes nothing and tells nobody: the row
    // is painted anew here, with the name the cell still has.
    juce::Component::SafePointer<KivPresetListEditor> panel (this);

    // The rename waits for a later message, when the name editor's modal callback has returned.
    // View and panel are checked separately because either may be gone by then.
    juce::MessageManager::callAsync (
        [view, panel, newName, row]
        {
            if (auto* target = view.get())
                target->renamePatch (newName, row);

            if (panel != nullptr)
                panel->listBox->repaintRow (row);
        });
}

//==============================================================================
juce::var KivPresetListEditor::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // The dragged file and the move both carry the pedal's current patch: until the pedal has switched to the
    // selected row's cell, that is still the patch of the row left, so no drag starts.
    const auto selected = listBox->getSelectedRow();

    // An empty var tells JUCE to start no drag.
    if (rows.isEmpty() || ! isCellRow (selected) || selected != device->getCurrentCell())
        return {};

    juce::StringArray numbers;

    for (int i = 0; i < rows.size(); ++i)
        numbers.add (juce::String (rows[i]));

    // The text makes the drag valid but is not read on a drop; handleDrop works from
    // dragSourceRow.
    return numbers.joinIntoString (", ");
}

void KivPresetListEditor::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&)
{
    if (auto* files = device != nullptr ? device->getFileManager() : nullptr)
        dragFile = files->exportCurrentPatchToTempFile();

    // Two copies with different lifetimes: dragSourceRow marks a drag in progress and is cleared
    // at its end, while dragFileRow stays so that handleDrop can recognise the exported file when
    // it comes back.
    dragSourceRow = listBox->getSelectedRow();
    dragFileRow = dragSourceRow;
}

void KivPresetListEditor::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    // Wherever the drag ended, it is over: a file dropped later from outside is an import, not this move.
    dragSourceRow = -1;
}

bool KivPresetListEditor::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&,
                                                                juce::StringArray& files, bool& canMoveFiles)
{
    // Without a written file (the pedal's patch could not be exported) there is nothing to hand over.
    if (! dragFile.existsAsFile())
        return false;

    files.add (dragFile.getFullPathName());
    // Allows the receiving program to move the file away, which is why dragFile is tested with
    // existsAsFile before later use.
    canMoveFiles = true;
    return true;
}

// Accepts drags that began inside this panel, such as from a list row. The source is held weakly
// and may have been deleted during the drag.
bool KivPresetListEditor::isInterestedInDragSource (const SourceDetails& details)
{
    auto* source = details.sourceComponent.get();
    return source != nullptr && isParentOf (source);
}

void KivPresetListEditor::itemDragEnter (const SourceDetails& details)
{
    // The empty file list marks this as a drag within the application.
    updateDropTarget ({}, details);
}

void KivPresetListEditor::itemDragMove (const SourceDetails& details)
{
    updateDropTarget ({}, details);
}

void KivPresetListEditor::itemDragExit (const SourceDetails&)
{
    setDropTargetRow (-1);
}

void KivPresetListEditor::itemDropped (const SourceDetails& details)
{
    handleDrop ({}, details);
}

bool KivPresetListEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    auto* fileManager = device != nullptr ? device->getFileManager() : nullptr;
    // The first file decides; handleDrop likewise imports just that one.
    return ! files.isEmpty() && fileManager != nullptr && fileManager->isPresetFile (files[0]);
}

void KivPresetListEditor::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    // Wraps the position in details without a source component, so file drags and internal drags
    // share the same code.
    updateDropTarget (files, SourceDetails ({}, nullptr, { x, y }));
}

void KivPresetListEditor::fileDragMove (const juce::StringArray& files, int x, int y)
{
    updateDropTarget (files, SourceDetails ({}, nullptr, { x, y }));
}

void KivPresetListEditor::fileDragExit (const juce::StringArray&)
{
    setDropTargetRow (-1);
}

void KivPresetListEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    handleDrop (files, SourceDetails ({}, nullptr, { x, y }));
}

// Takes a position in the panel's coordinates and gives -1 for the toolbar, the margins and the
// space below the last row.
int KivPresetListEditor::rowAt (juce::Point<int> panelPosition) const
{
    const auto inList = listBox->getLocalPoint (this, panelPosition);

    // Without this test a point above or below the list could hit a row that is scrolled out of
    // view.
    if (! listBox->getLocalBounds().contains (inList))
        return -1;

    const auto row = listBox->getRowContainingPosition (inList.x, inList.y);
    return isCellRow (row) ? row : -1;
}

void KivPresetListEditor::updateDropTarget (const juce::StringArray& files, const SourceDetails& details)
{
    // Repeated drag events keep the list scrolling while the mouse rests near an edge.
    beginDragAutoRepeat (dragRepeatMilliseconds);

    if (auto* listViewport = listBox->getViewport())
    {
        const auto inViewport = listViewport->getLocalPoint (this, details.localPosition);
        // Scrolls by at most one row height per event.
        listViewport->autoScroll (inViewport.x, inViewport.y, autoScrollBorder, listBox->getRowHeight());
    }

    // Found after the scrolling, so the frame marks the row now under the mouse.
    const auto row = rowAt (details.localPosition);
    const auto acceptable = files.isEmpty() ? isInterestedInDragSource (details) : isInterestedInFileDrag (files);
    setDropTargetRow (acceptable ? row : -1);
}

void KivPresetListEditor::setDropTargetRow (int row)
{
    // Drag events arrive many times a second; the list is repainted only when the marked row
    // changes.
    if (row != dropTargetRow)
    {
        dropTargetRow = row;
        listBox->repaint();
    }
}

void KivPresetListEditor::handleDrop (const juce::StringArray& files, const SourceDetails& details)
{
    setDropTargetRow (-1);

    const auto target = rowAt (details.localPosition);
    const auto source = dragSourceRow;
    // Cleared on every drop, even one that is then refused, so that no later drop is taken for
    // this move.
    dragSourceRow = -1;

    if (target < 0 || editorView == nullptr)
        return;

    // The own drag file is recognised by its path: the drag that wrote it has ended before it comes back. Once
    // another row is selected the file is a patch like any other, and dropping it imports what it holds.
    const auto ownFileBack = ! files.isEmpty() && dragFile != juce::File() && juce::File::isAbsolutePath (files[0]) &&
                             juce::File (files[0]) == dragFile && dragFileRow == listBox->getSelectedRow();

    // Files from outside are imported; an internal drag and the panel's own file coming back fall
    // through to the move. If row 3 is dragged out and its file returns on row 7 while row 3 is
    // still selected, the patch moves from 3 to 7. With row 5 selected by then, the file is
    // imported into 7.
    if (! files.isEmpty() && ! ownFileBack && source < 0)
    {
        editorView->importFileToCell (files[0], target);
        return;
    }

    // The move carries the pedal's current patch, which is the selected row's only once the pedal is there.
    const auto selected = listBox->getSelectedRow();

    if (isCellRow (selected) && target != selected && selected == device->getCurrentCell())
        editorView->movePatch (selected, target);
}

//==============================================================================
void KivPresetListEditor::selectedRowsChanged (int row)
{
    // Comes before the row test, so a deselection also updates the buttons.
    setButtonStates (row);

    // A deselection is no choice of patch: the editor view keeps the cell it shows.
    if (! isCellRow (row))
        return;

    // Stored before markModified, so that whoever reacts to the change already reads the new cell.
    selectedCell = row;
    markModified();
}

void KivPresetListEditor::setSelectedCell (int cell, bool notify)
{
    // The previous value is put back at the end, so a call made while messages are already held
    // does not release them early.
    const auto held = changeMessagesHeld;
    changeMessagesHeld = ! notify;

    if (cell != getSelectedCell())
    {
        if (isCellRow (cell))
        {
            listBox->selectRow (cell);
            scrollToCell (cell);
        }
        else
        {
            listBox->deselectAllRows();
        }

        // Needed for a deselection, where selectedRowsChanged returns before it stores anything;
        // otherwise the old cell would remain and the next call with it would do nothing.
        selectedCell = cell;
    }

    changeMessagesHeld = held;
}

void KivPresetListEditor::scrollToCell (int cell)
{
    const auto rows = getNumRows();

    // Aims three rows past the cell so that its successors show as well, limited to the last row:
    // of 128 cells, cell 10 brings row 13 into view and cell 126 brings row 127. In
    // setSelectedCell, selectRow has already brought the cell itself into view.
    if (rows > 0)
        listBox->scrollToEnsureRowIsOnscreen (juce::jmin (cell + 3, rows - 1));
}

// Whether a patch has been copied can change without a new selection, so the paste button needs
// this separate way to be updated.
void KivPresetListEditor::refreshButtonStates()
{
    setButtonStates (listBox->getSelectedRow());
}

void KivPresetListEditor::setButtonStates (int row)
{
    // Before initialize there are no buttons to set.
    if (toolbar == nullptr)
        return;

    const auto valid = isCellRow (row);
    const auto copied = editorView != nullptr && editorView->hasCopiedPatch();

    // Import and export stay enabled without a selection; the others need a valid row, and paste
    // also needs a copied patch.
    importButton->setEnabled (true);
    exportButton->setEnabled (true);
    shareButton->setEnabled (valid);
    cutButton->setEnabled (valid);
    copyButton->setEnabled (valid);
    pasteButton->setEnabled (valid && copied);
    clearButton->setEnabled (valid);
}

//==============================================================================
void KivPresetListEditor::paint (juce::Graphics& g)
{
    paintBackground (g, this, false);
}

void KivPresetListEditor::resized()
{
    const auto s = getSpacing();
    auto area = getLocalBounds().reduced (s);

    // The list takes what remains: at a height of 100 with a spacing of 4 and a toolbar of 30, the
    // area is 92 high and the list gets 58 after the gap.
    if (toolbar != nullptr)
        toolbar->setBounds (area.removeFromTop (juce::jmin (toolbarThickness, area.getHeight())));

    area.removeFromTop (juce::jmin (gapBelowToolbar, area.getHeight()));
    listBox->setBounds (area);
}

} // namespace dori
