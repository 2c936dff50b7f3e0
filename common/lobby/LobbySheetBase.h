#pragma once

#include "common/lobby/LobbyPageBase.h"

#include <functional>
#include <memory>

namespace cmn
{

class LobbyBrowseButton;

/** A lobby page made of sheets: its own list of sheet names at the left, the selected sheet at the right,
    and, when the page asks for one, a browse button under the list.

    Sheet ids count from 1 in list order; the lobby's page requests use them to open a page on a sheet.
    The lobby gives all its sheet pages the width of the widest sheet list, so their sheets line up.
*/
class LobbySheetBase
    : public LobbyPageBase
    , public juce::Button::Listener
    , public juce::ListBoxModel
{
public:
    /** The space between the last sheet row and the browse button. */
    static constexpr int browseGap = 48;
    /** The sheet rows' text is this much larger than the default font. */
    static constexpr float scale = 1.1f;

    /** A browse mode other than 0 adds the browse button: 1 or 2 sets its first flag, 2 also its second. */
    LobbySheetBase (int pageId, LobbyViewBase* view, const juce::String& pageName, int browseMode);
    ~LobbySheetBase() override;

    /** Appends a sheet that the page owns; an empty name takes the sheet's component name. The first sheet
        is shown at once.
    */
    void addSheet (const juce::String& name, std::unique_ptr<juce::Component> sheet);

    int getNumSheets() const { return sheets.size(); }
    juce::Component* getSheet (int row) const { return sheets[row]; }
    juce::String getSheetName (int row) const { return sheetNames[row]; }
    juce::Component* getCurrentSheet() const { return currentSheet; }
    int getCurrentSheetRow() const { return currentSheetRow; }

    /** The row of the sheet with the id, -1 when the page has none. */
    int getSheetRow (int sheetId) const;

    /** Selects the row in the sheet list, which shows its sheet. */
    void selectSheet (int row);

    int getSheetListWidth() const { return sheetListWidth; }
    void setSheetListWidth (int width);

    LobbyBrowseButton* getBrowseButton() const { return browseButton.get(); }
    juce::ListBox& getSheetList() const;

    /** When set, takes the browse button's clicks with the selected row instead of the lobby. */
    std::function<void (int)> onBrowse;

    //==============================================================================
    void resized() override;
    void buttonClicked (juce::Button*) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected, bool mouseOver) override;
    void selectedRowsChanged (int lastRowSelected) override;

    class SheetListBox;

private:
    void updateSheetListWidth();

    std::unique_ptr<LobbyBrowseButton> browseButton;
    juce::OwnedArray<juce::Component> sheets;
    juce::StringArray sheetNames;
    juce::Component* currentSheet = nullptr;
    int currentSheetRow = -1;
    // 0 until a sheet is added: the lobby then leaves this page's width alone.
    int sheetListWidth = 0;
    // Last: the list asks this page for its rows while it is built, so what it counts must exist by then.
    std::unique_ptr<SheetListBox> sheetList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbySheetBase)
};

/** The sheet list: its rows are a little taller than the text they hold, which is itself scaled up. */
class LobbySheetBase::SheetListBox : public juce::ListBox
{
public:
    explicit SheetListBox (LobbySheetBase& owner);

    static int rowHeightNow();

    void paint (juce::Graphics&) override;
    void lookAndFeelChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SheetListBox)
};

} // namespace cmn
