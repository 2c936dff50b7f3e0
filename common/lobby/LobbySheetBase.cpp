/*
 * Builds a lobby page that shows one of several sheets beside a list of their names. Adding a
 * sheet hands its ownership to the page, widens the list if needed and selects the first one. Each
 * selection, by click or by code, goes through the list box and comes back as selectedRowsChanged,
 * the one place that swaps the visible sheet. The names and the sheets are parallel arrays indexed
 * by list row, so they must grow together. The browse button reports to onBrowse when that is set,
 * otherwise to the lobby.
 */
#include "common/lobby/LobbySheetBase.h"
#include "common/app/AppBase.h"
#include "common/lobby/LobbyBrowseButton.h"
#include "common/lobby/LobbyViewBase.h"

namespace cmn
{

namespace
{
juce::Font sheetFont()
{
    const auto& font = AppBase::getLookAndFeel().defaultFont;
    // Measuring in updateSheetListWidth and painting in paintListBoxItem both use this font; if
    // they differed, names could be cut off.
    return font.withHeight (font.getHeight() * LobbySheetBase::scale);
}

// The lobby's row marker is wider than suits the smaller sheet rows.
constexpr int markerLimit = 8;
} // namespace

//==============================================================================
LobbySheetBase::SheetListBox::SheetListBox (LobbySheetBase& owner)
    : juce::ListBox ({}, &owner)
{
    setRowHeight (rowHeightNow());
}

int LobbySheetBase::SheetListBox::rowHeightNow()
{
    // A default font 16 high gives 16 * 2.65 * 1.1 = 46.64, so rows of 47 pixels.
    return juce::roundToInt (AppBase::getLookAndFeel().defaultFont.getHeight() * 2.65 * LobbySheetBase::scale);
}

void LobbySheetBase::SheetListBox::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ListBox::backgroundColourId));
}

void LobbySheetBase::SheetListBox::lookAndFeelChanged()
{
    juce::ListBox::lookAndFeelChanged();
    // The row height comes from the default font, so it must be worked out again when the look
    // changes.
    setRowHeight (rowHeightNow());
}

//==============================================================================
LobbySheetBase::LobbySheetBase (int pageId, LobbyViewBase* view, const juce::String& pageName, int browseMode)
    : LobbyPageBase (pageId, view, pageName)
    , sheetList (std::make_unique<SheetListBox> (*this))
{
    sheetList->setWantsKeyboardFocus (false);
    addAndMakeVisible (*sheetList);

    if (browseMode != 0)
    {
        browseButton =
            std::make_unique<LobbyBrowseButton> (browseMode == 1 || browseMode == 2, juce::String(), browseMode == 2);
        browseButton->setWantsKeyboardFocus (false);
        addAndMakeVisible (*browseButton);
        browseButton->addListener (this);
    }
}

LobbySheetBase::~LobbySheetBase() = default;

void LobbySheetBase::addSheet (const juce::String& name, std::unique_ptr<juce::Component> sheet)
{
    if (sheet == nullptr)
        return;

    // Appended for null-checked sheets only, which keeps name n and sheet n on the same row.
    sheetNames.add (name.isEmpty() ? sheet->getName() : name);
    // Added hidden; selectedRowsChanged makes a sheet visible when its row is chosen.
    addChildComponent (*sheet);
    sheets.add (sheet.release());

    updateSheetListWidth();
    // The list must know the new row before selectSheet can select it.
    sheetList->updateContent();

    // The first selection lays the page out itself; for later sheets the list still has to grow by
    // a row.
    if (currentSheet == nullptr)
        selectSheet (0);
    else
        resized();
}

int LobbySheetBase::getSheetRow (int sheetId) const
{
    // Id 1 is row 0; with three sheets, ids 0 and 4 both give -1.
    return sheetId >= 1 && sheetId <= sheets.size() ? sheetId - 1 : -1;
}

void LobbySheetBase::selectSheet (int row)
{
    if (row >= 0 && row < sheets.size())
        sheetList->selectRow (row);
}

void LobbySheetBase::updateSheetListWidth()
{
    const auto font = sheetFont();
    float widest = 0.0f;

    for (const auto& name : sheetNames)
        widest = juce::jmax (widest, font.getStringWidthFloat (name));

    // Under the list the browse button needs room for its text.
    if (browseButton != nullptr)
        widest = juce::jmax (widest, (float)(4 * juce::roundToInt (1.8 * AppBase::getFontHeightUnit())));

    // Replaces a width set from outside, so the lobby evens out the widths only after its pages
    // have their sheets.
    setSheetListWidth (juce::roundToInt (widest + 6.0f * (float)AppBase::getCharWidthUnit()));
}

void LobbySheetBase::setSheetListWidth (int width)
{
    sheetListWidth = width;
    resized();
}

juce::ListBox& LobbySheetBase::getSheetList() const
{
    return *sheetList;
}

//==============================================================================
void LobbySheetBase::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto left = 8;
    const auto top = h > 23 ? 20 : 4;
    const auto rowsHeight = sheets.size() * sheetList->getRowHeight();

    // The list is as tall as its rows, so the button can sit right below them, but it never
    // reaches past the page's bottom edge.
    sheetList->setBounds (left, top, sheetListWidth, juce::jlimit (0, juce::jmax (0, h - top), rowsHeight));

    if (browseButton != nullptr)
        browseButton->setTopLeftPosition (left, sheetList->getBottom() + browseGap);

    if (currentSheet != nullptr)
    {
        const auto sheetX = sheetList->getRight() + left;
        currentSheet->setBounds (sheetX, top, juce::jmax (0, w - sheetX), juce::jmax (0, h - top));
    }
}

void LobbySheetBase::buttonClicked (juce::Button* button)
{
    if (button == nullptr || button != browseButton.get())
        return;

    if (onBrowse)
        onBrowse (sheetList->getSelectedRow());
    else if (auto* lobby = getView())
        lobby->browseButtonClicked (browseButton->getFirstFlag(), browseButton->getSecondFlag(), button);
}

int LobbySheetBase::getNumRows()
{
    return sheets.size();
}

void LobbySheetBase::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    paintListBoxItem (row, g, width, height, selected, false);
}

void LobbySheetBase::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver)
{
    if (row < 0 || row >= sheetNames.size())
        return;

    LobbyViewBase::paintRow (g, sheetNames[row], sheetFont(), width, height, selected, mouseOver, markerLimit);
}

void LobbySheetBase::selectedRowsChanged (int row)
{
    // The array returns null for a row out of range, so clearing the selection (row -1) keeps the
    // current sheet on show.
    auto* sheet = sheets[row];

    if (sheet == nullptr || sheet == currentSheet)
        return;

    if (currentSheet != nullptr)
        currentSheet->setVisible (false);

    currentSheet = sheet;
    currentSheetRow = row;
    currentSheet->setVisible (true);
    // Only the current sheet gets bounds in resized, so a sheet shown for the first time has none
    // until this call.
    resized();
    repaint();
}

} // namespace cmn
