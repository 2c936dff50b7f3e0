#pragma once

#include "common/base/RecentFileURLList.h"
#include "common/lobby/LobbyPageBase.h"

#include <functional>
#include <memory>

namespace cmn
{
class AppGroupComp;
class AppLabel;
class AppListBox;
class AppTextButton;
} // namespace cmn

namespace dori
{

/** The lobby's "Backup/Restore" page, shown over the editor of a connected pedal: it starts a backup of all
    patches, a restore from a chosen file, or a restore from one of the recent backup files.

    The restore itself belongs to the client window above this library, which hands the page the function
    that does it.
*/
class KivLobbyPageBackup
    : public cmn::LobbyPageBase
    , public juce::Button::Listener
    , public juce::ListBoxModel
    , public juce::ChangeListener
{
public:
    using RestoreFunction = std::function<void (const cmn::FileURL&)>;

    static constexpr const char* pageName = "Backup/Restore";
    static constexpr int createBackupCommand = 10002;
    static constexpr int restoreBackupCommand = 10003;

    /** restoreFromFile runs later on the message thread, outside the click, with the chosen backup file. */
    KivLobbyPageBackup (int pageId, cmn::LobbyViewBase* view, RestoreFunction restoreFromFile);
    ~KivLobbyPageBackup() override;

    /** Takes a gap of 2 pixels and then one row of rowHeight from the top of the area and lays a labelled
        field out in it: after the indent, the label takes 280 pixels, the field the rest, and the extra
        component, when given, a square at the row's right end.
    */
    static void layoutRow (juce::Component& label, juce::Component& field, juce::Component* extra,
                           juce::Rectangle<int>& area, int width, int rowHeight, int indent);

    void resized() override;
    void buttonClicked (juce::Button*) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected, bool mouseOver) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;
    juce::String getTooltipForRow (int row) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    const cmn::RecentFileURLList& getRecentImports() const { return recentImports; }
    juce::Button& getExportButton() const;
    juce::Button& getImportButton() const;
    juce::Button& getRestoreButton() const;
    cmn::AppListBox& getRecentList() const { return *recentList; }

private:
    void refresh (bool selectNewest);
    void restoreSelected();

    std::unique_ptr<cmn::AppGroupComp> exportGroup;
    std::unique_ptr<cmn::AppTextButton> exportButton;
    std::unique_ptr<cmn::AppGroupComp> importGroup;
    std::unique_ptr<cmn::AppTextButton> importButton;
    std::unique_ptr<cmn::AppLabel> recentLabel;
    std::unique_ptr<cmn::AppListBox> recentList;
    std::unique_ptr<cmn::AppTextButton> restoreButton;
    cmn::RecentFileURLList recentImports;
    RestoreFunction restoreFromFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivLobbyPageBackup)
};

} // namespace dori
