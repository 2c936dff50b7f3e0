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
    row menu post the application's patch commands, which act on the pedal's current patch.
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

    // Moving a patch by dragging its row, dragging it out as a file, dropping a file onto a row and renaming
    // a row in place come with the patch commands that carry them out; until then the list offers and
    // accepts no drag and starts no rename.
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&, juce::StringArray&,
                                               bool&) override
    {
        return false;
    }
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override {}
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override {}
    bool isInterestedInDragSource (const SourceDetails&) override { return false; }
    void itemDragEnter (const SourceDetails&) override {}
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override {}
    void itemDropped (const SourceDetails&) override {}
    bool isInterestedInFileDrag (const juce::StringArray&) override { return false; }
    void fileDragEnter (const juce::StringArray&, int, int) override {}
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override {}
    void filesDropped (const juce::StringArray&, int, int) override {}

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    /** Rows never show a hover highlight: the mouse-over flag is not used. */
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected, bool mouseOver) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::String getTooltipForRow (int row) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    juce::Rectangle<int> getMenuButtonBounds (juce::Rectangle<int> rowArea) override;
    void rowMenuButtonClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int, const juce::MouseEvent&) override {}
    void backgroundClicked (const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override { return {}; }
    void buttonClicked (juce::Button*) override;

    /** The cell of the row last selected; -1 before any. */
    virtual int getSelectedCell() const { return selectedCell; }

    /** Selects the cell's row for the editor view; without notify the editor view is not told. Selecting the
        recorded cell again does nothing; a cell outside the list deselects every row.
    */
    virtual void setSelectedCell (int cell, bool notify);

    /** Scrolls so that the cell's row and up to three rows after it are visible. */
    void scrollToCell (int cell);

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

private:
    bool isCellRow (int row) const;
    void setButtonStates (int row);
    juce::Button* addCommandButton (int commandId, int imageId);

    KivEditorManager* editorView;
    juce::Font listFont;
    int dragSourceRow = -1;
    int dropTargetRow = -1;
    juce::File dragFile;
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

} // namespace dori
