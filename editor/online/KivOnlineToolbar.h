#pragma once

#include "common/controls/AppToolbar.h"
#include "common/panels/TextButtonsGroup.h"
#include "editor/document/KivDeviceManager.h"

namespace dori
{

class KivHrdwDeviceSelector;

/** The strip along the top of the online browser: back to the editor, the browser's back, forward and patch
    list, the device selector and eject.

    Its buttons only post their commands (cmn::AppBase::postCommand), so the toolbar keeps no state of its
    own; the rest of the strip is empty slots. It paints in the window's background colour rather than in
    the bar colour of the editor's toolbar.

    Message thread only.
*/
class KivOnlineToolbar
    : public cmn::AppToolbar
    , public cmn::TextButtonsGroup::Listener
    , public KivDeviceManager::Listener
{
public:
    enum CommandIDs
    {
        editorModeCommand = 10000,
        onlineModeCommand = 10001,
        browserBackCommand = 10006,
        browserForwardCommand = 10007,
        patchListCommand = 10009,
        ejectDeviceCommand = 10010
    };

    /** The manager must outlive the toolbar; with none (a browser without a pedal) the selector only waits. */
    explicit KivOnlineToolbar (KivDeviceManager* deviceManager);
    ~KivOnlineToolbar() override;

    void buttonClicked (juce::Button*) override;
    void groupButtonClicked (int index) override;

    void currentCellChanged() override;
    void tunerStateChanged() override;
    void rhythmStateChanged() override;
    void tapTempoStateChanged() override;

    KivHrdwDeviceSelector* getSelector() const { return selector; }
    juce::Button* getReturnButton() const { return returnButton; }

    /** The image button that posts the command (back, forward, patch list or eject); null for any other. */
    juce::Button* getCommandButton (int commandId) const;

private:
    juce::Button* addCommandButton (int commandId, int imageId);

    KivDeviceManager* deviceManager;
    juce::Button* returnButton = nullptr;
    juce::Button* backButton = nullptr;
    juce::Button* forwardButton = nullptr;
    juce::Button* patchListButton = nullptr;
    KivHrdwDeviceSelector* selector = nullptr;
    juce::Button* ejectButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivOnlineToolbar)
};

} // namespace dori
