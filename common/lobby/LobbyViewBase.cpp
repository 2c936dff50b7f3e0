/*
 * Runs the lobby: a list of pages at the left and the chosen page, with its title, at the right.
 * setupLobby has the subclass create the pages, evens out their sheet lists and then selects the
 * requested page. Selections come back through selectedRowsChanged, which either shows the row's
 * page or, for an action row, leaves the lobby and sends a command to the client window. The page
 * array owns the pages, while only the page on show is a child component. Actions run later from
 * the message queue, because leaving may delete the lobby.
 */
#include "common/lobby/LobbyViewBase.h"
#include "common/app/AppBase.h"
#include "common/app/ClientWndBase.h"
#include "common/app/FloatingWindow.h"
#include "common/lobby/LobbyBackButton.h"
#include "common/lobby/LobbyPageBase.h"
#include "common/lobby/LobbySheetBase.h"

namespace cmn
{

namespace
{
// The action rows are pages without content: only their rows count.
class NewDocPage : public LobbyPageBase
{
public:
    explicit NewDocPage (LobbyViewBase* owner)
        : LobbyPageBase (LobbyViewBase::newPageId, owner, "New")
    {
    }
};

class SavePage : public LobbyPageBase
{
public:
    explicit SavePage (LobbyViewBase* owner)
        : LobbyPageBase (LobbyViewBase::savePageId, owner, "Save")
    {
    }
};

class ExitPage : public LobbyPageBase
{
public:
    explicit ExitPage (LobbyViewBase* owner)
        : LobbyPageBase (LobbyViewBase::exitPageId, owner, "Quit")
    {
    }
};

juce::Font rowFont (const BaseLookAndFeel& lf)
{
    // Used both to measure names in resized and to paint them, so the list column fits its text.
    return lf.defaultFont.withHeight (lf.defaultFont.getHeight() * 1.25f);
}
} // namespace

/** While it lives, the floating windows stay hidden. */
class LobbyViewBase::HiddenFloatingWindows
{
public:
    // Hiding and showing are paired by this object's lifetime, so the windows return even when the
    // lobby is deleted without a formal exit.
    HiddenFloatingWindows() { FloatingWindow::hideAll(); }
    ~HiddenFloatingWindows() { FloatingWindow::showAll(); }

private:
    JUCE_DECLARE_NON_COPYABLE (HiddenFloatingWindows)
};

//==============================================================================
LobbyViewBase::SheetListBox::SheetListBox (LobbyViewBase& owner)
    : juce::ListBox ({}, &owner)
{
    // A font unit of 20 gives rows of 56 pixels.
    setRowHeight (juce::roundToInt (AppBase::getFontHeightUnit() * 2.8));
}

void LobbyViewBase::SheetListBox::paint (juce::Graphics& g)
{
    // The rows are added before the list has its size; the first paint shows them all at once.
    if (! contentUpdated)
    {
        // Done for the first paint only; pages added after that need their own updateContent call
        // on the list.
        contentUpdated = true;
        updateContent();
    }

    g.fillAll (findColour (juce::ListBox::backgroundColourId));
}

void LobbyViewBase::SheetListBox::lookAndFeelChanged()
{
    juce::ListBox::lookAndFeelChanged();
    setRowHeight (juce::roundToInt (AppBase::getFontHeightUnit() * 2.8));
}

//==============================================================================
LobbyViewBase::LobbyViewBase()
    : pageList (std::make_unique<SheetListBox> (*this))
{
    setWantsKeyboardFocus (true);
    pageList->setWantsKeyboardFocus (false);
    addAndMakeVisible (*pageList);
}

LobbyViewBase::~LobbyViewBase()
{
    // Clears the weak references first, so queued action callbacks and anything run during the
    // teardown see the lobby as gone.
    masterReference.clear();

    // The floating windows come back first; the pages go before the list that names them.
    floatingWindowsHidden.reset();
    backButton.reset();
    // This pointer does not own the page, so it is cleared before the array deletes what it points
    // to.
    currentPage = nullptr;
    pages.clear();
    pageList.reset();
}

void LobbyViewBase::setupLobby (int pageId, int sheetId, ClientWndBase* owner)
{
    // Dropping an older marker first shows the windows again, so hides and shows stay balanced.
    floatingWindowsHidden.reset();
    floatingWindowsHidden = std::make_unique<HiddenFloatingWindows>();

    if (backButton == nullptr)
    {
        // Made here and not in the constructor because the colour comes from a virtual function,
        // which a subclass can override only once it is fully built.
        backButton = std::make_unique<LobbyBackButton> (getBackButtonColour());
        backButton->setTooltip ("Back");
        backButton->setWantsKeyboardFocus (false);
        addAndMakeVisible (*backButton);
        backButton->addListener (this);
    }

    // The order matters: the widths can be compared only when the pages exist, and the list can
    // select a row only after it has counted them.
    createPages (pageId, owner);
    giveSheetPagesOneListWidth();

    pageList->updateContent();
    selectPage (pageId, sheetId);
}

void LobbyViewBase::selectPage (int pageId, int sheetId)
{
    // The request is recorded as it was passed, even when no page matches and the first row is
    // taken instead.
    requestedPageId = pageId;
    requestedSheetId = sheetId;

    // Stays 0 when no page has the id, which makes the first row the fallback.
    int row = 0;

    for (int i = 0; i < pages.size(); ++i)
        if (auto* page = dynamic_cast<LobbyPageBase*> (pages[i]); page != nullptr && page->getPageId() == pageId)
        {
            row = i;
            break;
        }

    // With row starting at 0, this is true only when there are no pages at all.
    if (row >= pages.size())
        return;

    auto* sheetPage = dynamic_cast<LobbySheetBase*> (pages[row]);
    // Stays -1 for an ordinary page, for a sheet id below 1 and for an id the page does not have;
    // the page then keeps the sheet it shows.
    const auto sheetRow = sheetPage != nullptr && sheetId >= 1 ? sheetPage->getSheetRow (sheetId) : -1;

    pageList->selectRow (row);

    // The first sheet is already the one a sheet page shows.
    if (sheetRow > 0)
        sheetPage->selectSheet (sheetRow);
}

void LobbyViewBase::giveSheetPagesOneListWidth()
{
    // Moving from one sheet page to another then leaves the sheets where they were.
    int widest = 0;

    // Sheet lists of 120 and 160 pixels both end up 160 wide.
    for (auto* page : pages)
        if (auto* sheetPage = dynamic_cast<LobbySheetBase*> (page))
            widest = juce::jmax (widest, sheetPage->getSheetListWidth());

    if (widest == 0)
        return;

    for (auto* page : pages)
        if (auto* sheetPage = dynamic_cast<LobbySheetBase*> (page))
            sheetPage->setSheetListWidth (widest);
}

juce::ListBox& LobbyViewBase::getPageList() const
{
    return *pageList;
}

int LobbyViewBase::getCurrentPageId() const
{
    // The array holds plain components, so a page of another type has no id and counts as 0.
    if (auto* page = dynamic_cast<LobbyPageBase*> (currentPage))
        return page->getPageId();

    return 0;
}

void LobbyViewBase::addNewPage()
{
    pages.add (new NewDocPage (this));
}

void LobbyViewBase::addSavePage()
{
    pages.add (new SavePage (this));
}

void LobbyViewBase::addExitPage()
{
    pages.add (new ExitPage (this));
}

//==============================================================================
void LobbyViewBase::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button == backButton.get())
        backButtonPressed();
}

int LobbyViewBase::getNumRows()
{
    return pages.size();
}

void LobbyViewBase::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    paintListBoxItem (row, g, width, height, selected, false);
}

void LobbyViewBase::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver)
{
    // The array gives null for a row out of range, which the list may ask for while its row count
    // is out of date.
    auto* page = pages[row];

    if (page == nullptr)
        return;

    paintRow (g, page->getName(), rowFont (AppBase::getLookAndFeel()), width, height, selected, mouseOver);
}

void LobbyViewBase::paintRow (juce::Graphics& g, const juce::String& text, const juce::Font& font, int width,
                              int height, bool selected, bool mouseOver, int markerLimit)
{
    auto& lf = AppBase::getLookAndFeel();
    // With a font unit of 20 this is 12: the text starts at 24 and leaves 24 free at the right.
    // The marker is 12 wide, or 8 in a sheet list whose limit is 8.
    const auto b = juce::roundToInt (0.6 * AppBase::getFontHeightUnit());

    lf.fillListRowBackground (g, 0, 0, width, height, false, mouseOver, true);

    if (selected)
    {
        g.setColour (lf.accentColour.withAlpha (0.75f));
        g.fillRect (0, 0, juce::jmin (b, markerLimit), height);
    }

    g.setColour (lf.textColour);
    g.setFont (font);
    g.drawText (text, 2 * b, 0, width - 4 * b, height, juce::Justification::centredLeft, true);
}

void LobbyViewBase::selectedRowsChanged (int row)
{
    // Row -1, meaning nothing is selected, gives null here, so the page on show stays.
    auto* component = pages[row];

    if (component == nullptr)
        return;

    auto* page = dynamic_cast<LobbyPageBase*> (component);

    // Action rows are caught before showRowPage, so they never become the current page and have no
    // title or content to draw.
    if (page != nullptr &&
        (page->getPageId() == exitPageId || page->getPageId() == newPageId || page->getPageId() == savePageId))
    {
        runActionRow (page->getPageId());
        return;
    }

    showRowPage (row);
}

// Leaves the lobby and passes the row's command to the client window. Quit takes one step through
// the message queue. New and Save take two: the first leaves the lobby, the second sends the
// command.
void LobbyViewBase::runActionRow (int pageId)
{
    // Leaving destroys the lobby, so it never happens inside the list's own callback.
    juce::WeakReference<LobbyViewBase> self (this);

    if (pageId == exitPageId)
    {
        juce::MessageManager::callAsync (
            [self]
            {
                if (self == nullptr)
                    return;

                // Looked up before leaving, because afterwards the lobby may be gone or no longer
                // have the window as its parent. From backButtonPressed on, self is not touched
                // again.
                auto* client = self->findParentComponentOfClass<ClientWndBase>();
                self->backButtonPressed();

                if (client != nullptr)
                    client->handleLobbyExitCmd();
            });
        return;
    }

    juce::MessageManager::callAsync (
        [self, pageId]
        {
            if (self == nullptr)
                return;

            auto* client = self->findParentComponentOfClass<ClientWndBase>();

            // New and Save need a window to carry them out, so without one the lobby stays open.
            // Quit leaves in any case.
            if (client == nullptr)
                return;

            self->backButtonPressed();

            // The command comes after the lobby has begun to leave, from the client window, which may
            // itself be gone by then.
            juce::Component::SafePointer<ClientWndBase> safeClient (client);

            juce::MessageManager::callAsync (
                [safeClient, pageId]
                {
                    if (safeClient == nullptr)
                        return;

                    // Quit returned earlier, so the only other id here is the save row's.
                    if (pageId == newPageId)
                        safeClient->handleLobbyNewCmd();
                    else
                        safeClient->handleLobbySaveCmd();
                });
        });
}

void LobbyViewBase::showRowPage (int row)
{
    auto* page = pages[row];

    // Selecting the current page again does nothing, which avoids a needless removal and layout.
    if (page == nullptr || page == currentPage)
        return;

    if (currentPage != nullptr)
    {
        currentPage->setVisible (false);
        // This only detaches the page; the array still owns it, so it keeps its state for when its
        // row is selected again.
        removeChildComponent (currentPage);
    }

    // Set before the layout, because resized and paint work on the current page only.
    currentPage = page;
    addAndMakeVisible (*currentPage);
    resized();
    repaint();
}

juce::MouseCursor LobbyViewBase::getMouseCursorForRow (int)
{
    return juce::MouseCursor::PointingHandCursor;
}

void LobbyViewBase::paintPageListBackground (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (AppBase::getLookAndFeel().barBackgroundColour);
    g.fillRect (area);
}

//==============================================================================
void LobbyViewBase::lookAndFeelChanged()
{
    // Pages that are not shown are no children, so the framework would not tell them.
    for (auto* page : pages)
        if (page != nullptr && page != currentPage)
            page->sendLookAndFeelChange();

    // The lobby paints the list background and the title itself in look-and-feel colours.
    repaint();
}

void LobbyViewBase::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // In a lobby narrower than the list column, the column takes the full width and the page part
    // shrinks to 0, never below.
    const auto listWidth = juce::jmin (pageListWidth, w);

    paintPageListBackground (g, { 0, 0, listWidth, h });
    g.setColour (AppBase::getListBackgroundColour());
    g.fillRect (listWidth, 0, w - listWidth, h);

    if (currentPage == nullptr)
        return;

    auto& lf = AppBase::getLookAndFeel();
    // With the header size of 60, the title strip is 90 high, its text 36 high and its indent 15.
    const auto titleHeight = juce::jmin (h, 6 * headerSize / 4);
    const auto indent = juce::jmin (w - listWidth, headerSize / 4);

    g.setFont (lf.boldFont.withHeight (0.4f * (float)titleHeight));
    g.setColour (lf.textColour.withAlpha (0.75f));
    g.drawText (currentPage->getName(), listWidth + indent, 0, w - listWidth - indent, titleHeight,
                juce::Justification::centredLeft, true);
}

bool LobbyViewBase::keyPressed (const juce::KeyPress& key)
{
    // Backspace and Escape belong to a text field while the user types in it, so they must not
    // close the lobby.
    if (dynamic_cast<juce::TextEditor*> (getCurrentlyFocusedComponent()) != nullptr)
        return false;

    if (key == juce::KeyPress::escapeKey || key == juce::KeyPress::backspaceKey)
        backButtonPressed();

    // Not consumed: the parents see the key too.
    return false;
}

void LobbyViewBase::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto unit = AppBase::getFontHeightUnit();

    if (! pages.isEmpty())
    {
        // The column follows the longest page name. With a font unit of 15 and a name 100 wide, it
        // is 100 + 30 for margins + 2 * 14 for scroll bar room = 158. Without pages it keeps its
        // former width.
        const auto font = rowFont (AppBase::getLookAndFeel());
        float widest = 0.0f;

        for (auto* page : pages)
            if (page != nullptr)
                widest = juce::jmax (widest, font.getStringWidthFloat (page->getName()) + 2.0f * (float)unit);

        if (widest > 0.0f)
        {
            const auto scrollBar = juce::roundToInt (0.9 * unit + 0.5);
            pageListWidth = juce::jmax (headerSize, juce::roundToInt (widest + 2.0f * (float)scrollBar));
        }
    }

    // Capped at the height, so the list height worked out below cannot become negative.
    const auto top = juce::jmin (h, headerSize / 4);

    if (backButton != nullptr)
        backButton->setBounds ((pageListWidth - headerSize) / 3, top, headerSize, headerSize);

    // In a tall enough lobby this is 15 + 75 = 90, the same as the title strip's height, so the
    // list and the page content start level. Change both together.
    const auto listTop = top + juce::jmin (h - top, 5 * headerSize / 4);
    pageList->setBounds (0, listTop, pageListWidth, h - listTop);

    if (currentPage != nullptr)
    {
        const auto listWidth = juce::jmin (pageListWidth, w);
        const auto titleHeight = juce::jmin (h, 6 * headerSize / 4);
        // The gap gives way first: when the list fills the width it is 0 and so is the page's
        // width.
        const auto gap = juce::jmin (w - listWidth, juce::roundToInt (0.75 * AppBase::getCharWidthUnit()));
        currentPage->setBounds (listWidth + gap, titleHeight, w - listWidth - gap, h - titleHeight);
    }
}

} // namespace cmn
