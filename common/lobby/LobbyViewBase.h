#pragma once

#include "common/app/ILobbyView.h"

#include <limits>
#include <memory>

namespace cmn
{

class ClientWndBase;
class LobbyBackButton;

/** The lobby: the list of its pages at the left, the selected page with its title at the right, and a
    back button above the list. The client window makes a new one each time it slides the lobby in, so
    the pages are built afresh and read their state when the lobby opens.

    Rows whose page id is negative are actions, not pages: selecting the "Quit" row leaves the lobby and
    asks the client window to quit once the slide has ended.
*/
class LobbyViewBase
    : public ILobbyView
    , public juce::Button::Listener
    , public juce::ListBoxModel
{
public:
    /** The page ids of the action rows "New", "Save" and "Quit". */
    static constexpr int newPageId = -1;
    static constexpr int savePageId = -2;
    static constexpr int exitPageId = -3;

    LobbyViewBase();
    ~LobbyViewBase() override;

    //==============================================================================
    /** Called once on a new lobby before it is added to the client window: hides the floating windows,
        makes the back button and the pages, and selects the page asked for.
    */
    void setupLobby (int pageId, int sheetId, ClientWndBase* owner) override;

    /** Selects the first page with the id, or the first row when no page has it. A sheet id of 1 or more
        also selects that sheet when the page is a sheet page that has it.
    */
    void selectPage (int pageId, int sheetId) override;

    //==============================================================================
    void buttonClicked (juce::Button*) override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected, bool mouseOver) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::MouseCursor getMouseCursorForRow (int row) override;

    /** The subclass appends its pages to the page array. */
    virtual void createPages (int pageId, ClientWndBase* owner) = 0;

    /** The subclass's way out of the lobby (back button, Escape, Backspace, the "Quit" row). */
    virtual void backButtonPressed() {}

    /** A click of a sheet page's browse button that has no handler of its own, with the button's two flags. */
    virtual bool browseButtonClicked (bool, bool, juce::Button*) { return false; }

    virtual void paintPageListBackground (juce::Graphics&, juce::Rectangle<int> area);

    /** A colour with alpha 0 asks the back button for its default colour. */
    virtual juce::Colour getBackButtonColour() { return juce::Colours::white.withAlpha ((juce::uint8)0); }

    //==============================================================================
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    //==============================================================================
    /** Append the action rows "New", "Save" and "Quit". */
    void addNewPage();
    void addSavePage();
    void addExitPage();

    /** Paints a list row the lobby's way: the hover fill, the selection's marker bar (never wider than
        markerLimit) and the text. The page list and the sheet lists of sheet pages share it, so the two
        kinds of list look alike.
    */
    static void paintRow (juce::Graphics&, const juce::String& text, const juce::Font& font, int width, int height,
                          bool selected, bool mouseOver, int markerLimit = std::numeric_limits<int>::max());

    juce::Component* getCurrentPage() const { return currentPage; }
    int getCurrentPageId() const;
    int getNumPages() const { return pages.size(); }
    juce::Component* getPage (int index) const { return pages[index]; }
    juce::ListBox& getPageList() const;
    LobbyBackButton* getBackButton() const { return backButton.get(); }
    int getPageListWidth() const { return pageListWidth; }
    int getHeaderSize() const { return headerSize; }

    /** The ids of the last page request, as the client window passed them. */
    int getSelectedPageId() const { return requestedPageId; }
    int getSelectedSheetId() const { return requestedSheetId; }

    class SheetListBox;

protected:
    /** Every page in list order; row n of the list is page n. */
    juce::OwnedArray<juce::Component> pages;

private:
    class HiddenFloatingWindows;

    void showRowPage (int row);
    void runActionRow (int pageId);
    void giveSheetPagesOneListWidth();

    std::unique_ptr<SheetListBox> pageList;
    juce::Component* currentPage = nullptr;
    int pageListWidth = 240;
    const int headerSize = 60;
    std::unique_ptr<LobbyBackButton> backButton;
    std::unique_ptr<HiddenFloatingWindows> floatingWindowsHidden;
    int requestedPageId = 0;
    int requestedSheetId = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LobbyViewBase)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyViewBase)
};

/** The page list: its rows are tall, and it brings its content up to date when it is first painted. */
class LobbyViewBase::SheetListBox : public juce::ListBox
{
public:
    explicit SheetListBox (LobbyViewBase& owner);

    void paint (juce::Graphics&) override;
    void lookAndFeelChanged() override;

private:
    bool contentUpdated = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SheetListBox)
};

} // namespace cmn
