#include "editor/patch_editor/KivPresetListEditor.h"

#include "common/app/AppBase.h"
#include "common/controls/AppToolbar.h"
#include "editor/document/KivDevice.h"
#include "editor/patch_editor/KivEditorManager.h"

namespace dori
{

namespace
{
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
} // namespace

//==============================================================================
KivPresetListEditor::PatchListBox::PatchListBox (KivDevice* shownDevice)
    : device (shownDevice)
{
    setOutlineThickness (1);
    // A finger that scrolls the list must not carry a patch away with it.
    allowTouchDrag = false;
    colourChanged();
}

void KivPresetListEditor::PatchListBox::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    auto& lf = cmn::AppBase::getLookAndFeel();
    g.setColour (lf.controlColour);
    g.fillRect (getLocalBounds());

    const auto perBank = device != nullptr ? device->getCellsPerBank() : 1;
    auto* listViewport = getViewport();

    if (perBank <= 1 || listViewport == nullptr)
        return;

    const auto band = getRowHeight() * perBank;

    if (band <= 0)
        return;

    // Every other bank is striped, so a bank's rows read as one group while the list scrolls.
    g.setColour (lf.controlColour.darker (0.2f).withAlpha (lf.isDarkTheme() ? 1.0f : 0.15f));

    const auto visible = listViewport->getViewArea();
    const auto scroll = listViewport->getViewPositionY();
    const auto top = listViewport->getY();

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

void KivPresetListEditor::PatchListBox::colourChanged()
{
    // The framework would make the viewport as opaque as the list, hiding the bank stripes behind the rows.
    if (auto* listViewport = getViewport())
        listViewport->setOpaque (false);

    repaint();
}

//==============================================================================
KivPresetListEditor::KivPresetListEditor (KivEditorManager* view, KivDeviceManager* manager, KivDevice* shownDevice)
    : KivBaseEditor (manager, shownDevice)
    , editorView (view)
{
    setOpaque (true);

    const auto& lf = cmn::AppBase::getLookAndFeel();
    listFont = lf.defaultFont.withHeight (lf.defaultFont.getHeight() * 1.1f);
    listBox = std::make_unique<PatchListBox> (shownDevice);
}

KivPresetListEditor::~KivPresetListEditor()
{
    if (dragFile.existsAsFile())
        dragFile.deleteFile();

    listBox.reset();
    toolbar.reset();
}

juce::Button* KivPresetListEditor::addCommandButton (int commandId, int imageId)
{
    auto* app = cmn::AppBase::getInstanceWithoutCreating();
    const auto tooltip = app != nullptr ? app->getCommandName (commandId) : juce::String();
    auto* button = toolbar->addImageButton (tooltip, imageId, false, imageMargin);
    button->addListener (this);
    commandButtons.add ({ button, commandId });
    return button;
}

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
    listBox->setRowHeight (juce::roundToInt (listFont.getHeight() * 1.8f));
    listBox->setMultipleSelectionEnabled (false);
    listBox->updateContent();
    addAndMakeVisible (*listBox);

    setButtonStates (listBox->getSelectedRow());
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

    if (! device->isCellLoaded (row))
        colour = colour.withAlpha (0.65f);

    g.setColour (colour);
    g.setFont (listFont);
    g.drawText (text, juce::Rectangle<int> (4, 0, juce::jmax (0, width - 8), juce::jmax (0, height)),
                juce::Justification::centredLeft, true);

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
void KivPresetListEditor::selectedRowsChanged (int row)
{
    setButtonStates (row);

    // A deselection is no choice of patch: the editor view keeps the cell it shows.
    if (! isCellRow (row))
        return;

    selectedCell = row;
    markModified();
}

void KivPresetListEditor::setSelectedCell (int cell, bool notify)
{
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

        selectedCell = cell;
    }

    changeMessagesHeld = held;
}

void KivPresetListEditor::scrollToCell (int cell)
{
    const auto rows = getNumRows();

    if (rows > 0)
        listBox->scrollToEnsureRowIsOnscreen (juce::jmin (cell + 3, rows - 1));
}

void KivPresetListEditor::refreshButtonStates()
{
    setButtonStates (listBox->getSelectedRow());
}

void KivPresetListEditor::setButtonStates (int row)
{
    if (toolbar == nullptr)
        return;

    const auto valid = isCellRow (row);
    const auto copied = editorView != nullptr && editorView->hasCopiedPatch();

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

    if (toolbar != nullptr)
        toolbar->setBounds (area.removeFromTop (juce::jmin (toolbarThickness, area.getHeight())));

    area.removeFromTop (juce::jmin (gapBelowToolbar, area.getHeight()));
    listBox->setBounds (area);
}

} // namespace dori
