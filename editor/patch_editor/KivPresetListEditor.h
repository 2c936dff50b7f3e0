#pragma once

#include "common/controls/AppListBox.h"
#include "common/panels/ListBoxModelWithMenuButton.h"
#include "editor/param_controls/KivBaseEditor.h"

#include <memory>

namespace cmn
{
class AppToolbar;
}

namespace dori
{

class KivEditorManager;

/** "Device patches": one row per cell of the pedal under a strip of patch commands. The panel never changes
    the pedal: a selected row reaches the editor view as a change message, and the toolbar's buttons and the
    row menu post the application's patch commands, which act on the pedal's current patch. A name typed over
    a row, a row dragged onto another and a patch file dropped onto a row are handed to the editor view too.
*/
class KivPresetListEditor
    : public KivBaseEditor
    , public juce::DragAndDropContainer
    , public juce::DragAndDropTarget
    , public juce::FileDragAndDropTarget
    , public cmn::ListBoxModelWithMenuButton
    , public juce::Button::Listener
{
public:
    class PatchListBox;

    KivPresetListEditor (KivEditorManager* editorView, KivDeviceManager* deviceManager, KivDevice* device);
    ~KivPresetListEditor() override;

    juce::String getTitle() override { return "Device patches"; }
    void initialize() override;
    void updateContent() override;

    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&, juce::StringArray& files,
                                               bool& canMoveFiles) override;
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    /** Rows never show a hover highlight: the mouse-over flag is not used. */
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected, bool mouseOver) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::String getTooltipForRow (int row) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    juce::Rectangle<int> getMenuButtonBounds (juce::Rectangle<int> rowArea) override;
    void rowMenuButtonClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
    void buttonClicked (juce::Button*) override;

    /** The cell of the row last selected; -1 before any. */
    virtual int getSelectedCell() const { return selectedCell; }

    /** Selects the cell's row for the editor view; without notify the editor view is not told. Selecting the
        recorded cell again does nothing; a cell outside the list deselects every row.
    */
    virtual void setSelectedCell (int cell, bool notify);

    /** Scrolls so that the cell's row and up to three rows after it are visible. */
    void scrollToCell (int cell);

    /** Opens the name editor over the row; nothing for a row that is no cell. */
    void renameRow (int row);

    /** Hands a changed name to the editor view, later on the message thread; an unchanged one is not sent. */
    void renamePreset (int row, const juce::String& newName);

    /** The row marked as where a drag would land; -1 when none. */
    int getDropTargetRow() const { return dropTargetRow; }
    /** The row whose drag is under way; -1 when none. */
    int getDragSourceRow() const { return dragSourceRow; }
    /** The patch file written for the last row drag. */
    const juce::File& getDragFile() const { return dragFile; }

    /** Sets the buttons for the selected row again: the editor view calls it once Paste has something. */
    void refreshButtonStates();

    void paint (juce::Graphics&) override;
    void resized() override;

    PatchListBox* getListBox() const { return listBox.get(); }
    cmn::AppToolbar* getToolbar() const { return toolbar.get(); }
    const juce::Font& getListFont() const { return listFont; }

    juce::Button* getImportButton() const { return importButton; }
    juce::Button* getExportButton() const { return exportButton; }
    juce::Button* getShareButton() const { return shareButton; }
    juce::Button* getCutButton() const { return cutButton; }
    juce::Button* getCopyButton() const { return copyButton; }
    juce::Button* getPasteButton() const { return pasteButton; }
    juce::Button* getClearButton() const { return clearButton; }

    class RenameItemCallback;

private:
    bool isCellRow (int row) const;
    /** The drag is over the panel at the position (panel coordinates); files is empty for a row drag. */
    void updateDropTarget (const juce::StringArray& files, const SourceDetails& details);
    void handleDrop (const juce::StringArray& files, const SourceDetails& details);
    void setDropTargetRow (int row);
    int rowAt (juce::Point<int> panelPosition) const;
    void setButtonStates (int row);
    juce::Button* addCommandButton (int commandId, int imageId);

    KivEditorManager* editorView;
    juce::Font listFont;
    int dragSourceRow = -1;
    int dropTargetRow = -1;
    juce::File dragFile;
    // The row whose patch the drag file holds: the file comes back as a move only while that row is selected.
    int dragFileRow = -1;
    std::unique_ptr<cmn::AppToolbar> toolbar;
    std::unique_ptr<PatchListBox> listBox;
    int selectedCell = -1;

    juce::Button* exportButton = nullptr;
    juce::Button* importButton = nullptr;
    juce::Button* shareButton = nullptr;
    juce::Button* cutButton = nullptr;
    juce::Button* copyButton = nullptr;
    juce::Button* pasteButton = nullptr;
    juce::Button* clearButton = nullptr;

    // The toolbar's own thickness, kept so that a panel once too low for it gives it back when it grows.
    int toolbarThickness = 0;
    juce::Array<std::pair<juce::Button*, int>> commandButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivPresetListEditor)
};

/** The list: banks alternate behind the rows, and the Delete key is left to the application's keys. */
class KivPresetListEditor::PatchListBox : public cmn::AppListBox
{
public:
    explicit PatchListBox (KivDevice* device);

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void colourChanged() override;

private:
    KivDevice* device;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchListBox)
};

/** Carries an in-place rename through its modal state: it holds the name editor, and the modal-component
    manager deletes it, and the editor with it, once the state has ended.
*/
class KivPresetListEditor::RenameItemCallback : public juce::ModalComponentManager::Callback
{
public:
    /** Return ends the modal state with 1; Escape, the focus going elsewhere or a click outside with 0. */
    class RenameEditor : public juce::TextEditor
    {
    public:
        RenameEditor() = default;

        void inputAttemptWhenModal() override;
        void focusLost (FocusChangeType) override;

    protected:
        void returnPressed() override;
        void escapePressed() override;

    private:
        void finish (int result);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenameEditor)
    };

    RenameItemCallback (KivPresetListEditor& owner, int row, juce::Component& listBox, juce::Rectangle<int> area);

    void modalStateFinished (int result) override;

    RenameEditor& getEditor() { return editor; }

private:
    RenameEditor editor;
    // The panel may go while the editor is open; a confirmed name then has nowhere to go.
    juce::Component::SafePointer<KivPresetListEditor> owner;
    int row;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenameItemCallback)
};

} // namespace dori
