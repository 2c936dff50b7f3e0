/*
 * Starts backups and restores from the lobby. Two buttons post the program's commands, while the
 * list restores a recent backup file directly through the function handed in. The page keeps its
 * own copy of the application's recent files; refresh rebuilds it, and the rows, their tooltips
 * and the restore all look files up in it by row index. The selected row decides whether the
 * restore button is enabled, and double-click and Return obey that same state.
 */
#include "editor/lobby/KivLobbyPageBackup.h"
#include "common/app/AppBase.h"
#include "common/controls/AppGroupComp.h"
#include "common/controls/AppLabel.h"
#include "common/controls/AppListBox.h"
#include "common/controls/AppTextButton.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"

namespace dori
{

namespace
{
juce::String withRecords (const juce::String& text)
{
    return text.replace ("_R_", "patches");
}

const juce::String browseText = juce::String ("Browse for file") + "...";
const juce::String restoreText = "Import from the selected file";
} // namespace

KivLobbyPageBackup::KivLobbyPageBackup (int id, cmn::LobbyViewBase* lobby, RestoreFunction restore)
    : cmn::LobbyPageBase (id, lobby, pageName)
    , restoreFromFile (std::move (restore))
{
    exportGroup = std::make_unique<cmn::AppGroupComp> (withRecords ("Export all _R_ to a file:"));
    exportButton = std::make_unique<cmn::AppTextButton> (browseText);
    importGroup = std::make_unique<cmn::AppGroupComp> (withRecords ("Import _R_ from a file:"));
    importButton = std::make_unique<cmn::AppTextButton> (browseText);
    recentLabel = std::make_unique<cmn::AppLabel> (juce::String(), "Recent Imports:");
    recentLabel->setJustificationType (juce::Justification::centredLeft);
    recentList = std::make_unique<cmn::AppListBox>();
    recentList->setModel (this);
    recentList->setRowHeight (juce::roundToInt (1.7f * (float)cmn::AppBase::getFontHeightUnit()));
    recentList->setOpaque (false);
    restoreButton = std::make_unique<cmn::AppTextButton> (restoreText);
    // Stays off until selectedRowsChanged reports a row that has a file.
    restoreButton->setEnabled (false);

    for (auto* button : { exportButton.get(), importButton.get(), restoreButton.get() })
        button->addListener (this);

    // The frames go first so that the controls inside them lie above them.
    for (auto* child : std::initializer_list<juce::Component*>{
             exportGroup.get(), importGroup.get(), exportButton.get(), importButton.get(), recentLabel.get(),
             recentList.get(), restoreButton.get() })
        addAndMakeVisible (child);

    if (auto* settings = KivMain::getAppAdapter()->getSettings())
        settings->addChangeListener (this);

    // The first fill selects nothing; only a later change of the settings selects the newest file.
    refresh (false);
}

KivLobbyPageBackup::~KivLobbyPageBackup()
{
    if (auto* settings = KivMain::getAppAdapter()->getSettings())
        settings->removeChangeListener (this);

    // Members are destroyed in reverse order of declaration, so recentImports and restoreButton go
    // before recentList. Detaching the model keeps the list from asking this page about rows in
    // between.
    recentList->setModel (nullptr);
}

juce::Button& KivLobbyPageBackup::getExportButton() const
{
    return *exportButton;
}

juce::Button& KivLobbyPageBackup::getImportButton() const
{
    return *importButton;
}

juce::Button& KivLobbyPageBackup::getRestoreButton() const
{
    return *restoreButton;
}

void KivLobbyPageBackup::refresh (bool selectNewest)
{
    auto* app = cmn::AppBase::getInstanceWithoutCreating();

    if (app == nullptr)
        return;

    auto& files = app->getRecentFiles ("backup");
    // The reference reaches the application's own list, so entries dropped here are dropped there
    // too.
    files.removeNonExistentFiles();

    // The limit is taken over before the refill, so that the copy can hold as many files as its
    // source.
    recentImports.setMaxNumberOfItems (files.getMaxNumberOfItems());
    recentImports.clear();

    // The application's list is newest first; adding from the oldest keeps that order here.
    for (int i = files.getNumFiles(); --i >= 0;)
        recentImports.addFile (files.getFile (i));

    // Follows the refill, because the list box asks getNumRows for the new count, and precedes the
    // selection, which needs the rows to exist.
    recentList->updateContent();

    // Both branches notify, since selectedRowsChanged is what switches the restore button. Row 0
    // is the newest file and -1 stands for no row.
    if (selectNewest && recentImports.getNumFiles() > 0)
        recentList->selectSingleRow (0, juce::sendNotification);
    else
        recentList->selectSingleRow (-1, juce::sendNotification);

    // The rows may show other files although their number and the selection are unchanged, so the
    // repaint is asked for explicitly.
    recentList->repaint();
}

void KivLobbyPageBackup::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The sender is not examined: each change message from the settings rebuilds the list and
    // moves the selection to the newest file.
    refresh (true);
}

void KivLobbyPageBackup::buttonClicked (juce::Button* button)
{
    if (button == exportButton.get())
        cmn::AppBase::postCommand (createBackupCommand, true);
    else if (button == importButton.get())
        cmn::AppBase::postCommand (restoreBackupCommand, true);
    else if (button == restoreButton.get())
        restoreSelected();
}

void KivLobbyPageBackup::restoreSelected()
{
    const auto row = recentList->getSelectedRow();

    // Rejects -1, which means no selection, as well as an index past the end of the list.
    if (! juce::isPositiveAndBelow (row, recentImports.getNumFiles()))
        return;

    // Both are copies, and the lambda captures them by value and not this page, so the later call
    // needs neither the page nor its list.
    const auto location = recentImports.getFile (row);
    const auto restore = restoreFromFile;

    // Runs after the click: the restore asks a question and may outlive the lobby.
    juce::MessageManager::callAsync (
        [location, restore]
        {
            // Calling an empty std::function would throw, so a page made without a restore
            // function does nothing here.
            if (restore)
                restore (location);
        });
}

int KivLobbyPageBackup::getNumRows()
{
    return recentImports.getNumFiles();
}

void KivLobbyPageBackup::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    paintListBoxItem (row, g, width, height, selected, false);
}

void KivLobbyPageBackup::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected,
                                           bool mouseOver)
{
    // A list box may ask for rows beyond the last entry to fill its visible height; those stay
    // unpainted.
    if (! juce::isPositiveAndBelow (row, recentImports.getNumFiles()))
        return;

    auto& lf = cmn::AppBase::getLookAndFeel();
    lf.fillListRowBackground (g, 0, 0, width, height, selected, mouseOver, true);
    g.setFont (lf.defaultFont);
    g.setColour (lf.textColour);
    g.drawText (recentImports.getFile (row).getFileNameWithoutExtension(), 4, 0, width - 8, height,
                juce::Justification::centredLeft, true);
}

void KivLobbyPageBackup::selectedRowsChanged (int lastRowSelected)
{
    // With nothing selected the row is -1, which fails the range check and disables the button.
    restoreButton->setEnabled (juce::isPositiveAndBelow (lastRowSelected, recentImports.getNumFiles()));
}

void KivLobbyPageBackup::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    // The row passed in is ignored; restoreSelected takes the list's selected row.
    if (restoreButton->isEnabled())
        restoreSelected();
}

void KivLobbyPageBackup::returnKeyPressed (int)
{
    if (restoreButton->isEnabled())
        restoreSelected();
}

juce::String KivLobbyPageBackup::getTooltipForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, recentImports.getNumFiles()))
        return {};

    // The row shows only the bare file name, so the folder here tells apart backups of the same
    // name.
    return recentImports.getFile (row).getParentDirectory().getFullPathName();
}

// With U 20, W 8, a widest text of 140 and a height of 400, r is 34, the column 320, and the
// buttons 210 by 36. The export frame spans 12 to 114 and the import frame 148 to 400. Inside the
// latter the import button starts at 183, the label at 237, the list at 273 and the restore button
// at 346.
void KivLobbyPageBackup::resized()
{
    const auto U = (float)cmn::AppBase::getFontHeightUnit();
    const auto W = (float)cmn::AppBase::getCharWidthUnit();
    const auto a = juce::roundToInt (0.6f * U);
    const auto r = juce::roundToInt (1.7f * U);
    const auto columnWidth = juce::roundToInt (40.0f * W);
    const auto bh = juce::roundToInt (1.8f * U);

    const auto& font = cmn::AppBase::getLookAndFeel().defaultFont;
    const auto widestText = juce::jmax (font.getStringWidth (browseText), font.getStringWidth (restoreText));
    const auto bw = widestText * 3 / 2;

    const auto x = r;
    auto y = a;
    const auto h = getHeight();
    // Captures y by reference, so it gives the height still free at each call, and 0 once y has
    // passed the bottom.
    const auto room = [&] { return juce::jmax (0, h - y); };

    const auto exportHeight = juce::jmin (room(), 3 * r);
    exportGroup->setBounds (x, y, columnWidth, exportHeight);
    {
        // Half a row at the top of the frame is kept free, and the button is centred in what
        // remains below it.
        const auto band = r / 2;
        const auto inner = juce::jmax (0, exportHeight - band);
        exportButton->setBounds (x + (columnWidth - bw) / 2, y + band + (inner - bh) / 2, bw, bh);
    }
    y += exportHeight;
    y += juce::jmin (room(), r);

    const auto importTop = y;
    const auto importHeight = room();
    importGroup->setBounds (x, importTop, columnWidth, importHeight);

    const auto indent = juce::roundToInt (0.8f * W);
    const auto innerX = x + indent;
    const auto innerW = columnWidth - 2 * indent;
    const auto importBottom = importTop + importHeight;

    auto inside = importTop + r / 2;
    importButton->setBounds (innerX + (innerW - bw) / 2, inside + (2 * bh - bh) / 2, bw, bh);
    inside += 2 * bh;
    recentLabel->setBounds (innerX, inside, innerW, bh);
    inside += bh;

    // The bottom two button heights belong to the restore button; the list gets what lies between
    // the label and this band, down to 0.
    const auto restoreBand = importBottom - 2 * bh;
    recentList->setBounds (innerX, inside, innerW, juce::jmax (0, restoreBand - inside));
    restoreButton->setBounds (x + (columnWidth - bw) / 2, restoreBand + bh / 2, bw, bh);
}

// The area is the caller's and loses rowHeight + 2 from its top, so repeated calls stack rows. For
// width 600, height 24 and indent 10 with an extra component, 590 remain after the indent, 566
// after the extra, and the field gets 286 after the label. The extra is cut off first, so it
// shortens the field and not the label.
void KivLobbyPageBackup::layoutRow (juce::Component& label, juce::Component& field, juce::Component* extra,
                                    juce::Rectangle<int>& area, int width, int rowHeight, int indent)
{
    area.removeFromTop (2);
    auto row = area.removeFromTop (rowHeight).withWidth (width);
    row.removeFromLeft (indent);

    if (extra != nullptr)
        extra->setBounds (row.removeFromRight (rowHeight));

    label.setBounds (row.removeFromLeft (280));
    field.setBounds (row);
}

} // namespace dori
