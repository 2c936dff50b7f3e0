#pragma once

#include "common/controls/AppToolbar.h"
#include "common/panels/TextButtonsGroup.h"
#include "editor/document/KivDeviceManager.h"

namespace dori
{

class KivHrdwDeviceSelector;

/** The strip along the top of a pedal's editor view: options, next and previous patch, revert and apply,
    the device selector, rescan or eject, the pedal's tuner and tap tempo, and help.

    Its buttons only post their commands (cmn::AppBase::postCommand); the command table decides what
    happens. What the buttons show follows the device manager's current device: the patch cell (previous
    and next), whether it is open (rescan or eject), its tuner and tap-tempo states. The pedal's features
    are read once, when the toolbar is made, as the editor view lives only as long as its pedal; a pedal
    without a tuner or tap tempo gets placeholders in their places, so the other buttons keep theirs.

    Message thread only.
*/
class KivEditorToolbar
    : public cmn::AppToolbar
    , public cmn::TextButtonsGroup::Listener
    , public KivDeviceManager::Listener
{
public:
    enum CommandIDs
    {
        showOnlinePatchesCommand = 10000,
        showPatchEditorCommand = 10001,
        toggleTunerCommand = 10004,
        tapTempoCommand = 10005,
        ejectDeviceCommand = 10010,
        rescanDevicesCommand = 10011,
        optionsCommand = 10012,
        helpCommand = 10014,
        revertChangesCommand = 10027,
        applyChangesCommand = 10028,
        nextPatchCommand = 10029,
        prevPatchCommand = 10030
    };

    /** The manager must outlive the toolbar; the number is kept for the caller and not otherwise used. */
    KivEditorToolbar (KivDeviceManager* deviceManager, int contextId);
    ~KivEditorToolbar() override;

    /** True while the shown patch is modified: Revert and Apply then take their placeholders' places. */
    void hideApplyRevertButtons (bool patchModified);

    void buttonClicked (juce::Button*) override;
    void groupButtonClicked (int index) override;

    void currentCellChanged() override;
    void deviceOpened() override;
    void deviceClosed() override;
    void tunerStateChanged() override;
    void tapTempoStateChanged() override;

    int getContextId() const { return contextId; }
    KivHrdwDeviceSelector* getSelector() const { return selector; }

    /** The button that posts the command; null when the toolbar has none (a pedal without a tuner has no
        tuner button, only its placeholder).
    */
    juce::Button* getCommandButton (int commandId) const;
    juce::Button* getRevertPlaceholder() const { return revertPlaceholder; }
    juce::Button* getApplyPlaceholder() const { return applyPlaceholder; }

private:
    juce::Button* addCommandButton (int commandId, int imageId);
    int commandOf (juce::Button* button) const;
    void showDeviceOpen (bool open);

    KivDeviceManager* deviceManager;
    KivHrdwDeviceSelector* selector = nullptr;

    juce::Button* optionsButton = nullptr;
    juce::Button* nextButton = nullptr;
    juce::Button* prevButton = nullptr;
    juce::Button* revertButton = nullptr;
    juce::Button* revertPlaceholder = nullptr;
    juce::Button* applyButton = nullptr;
    juce::Button* applyPlaceholder = nullptr;
    juce::Button* rescanButton = nullptr;
    juce::Button* ejectButton = nullptr;
    juce::Button* tunerButton = nullptr;
    juce::Button* tapTempoButton = nullptr;
    juce::Button* helpButton = nullptr;

    const int contextId;
    juce::Array<std::pair<juce::Button*, int>> commandButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivEditorToolbar)
};

} // namespace dori
