/*
 * Builds the pedal editor's toolbar and keeps its buttons matched to the device. Which buttons
 * exist is settled in the constructor from the device current at that moment; afterwards the
 * manager's notifications only enable, hide or toggle them. Clicks go the other way:
 * commandButtons maps a button to its command, which is posted for others to carry out. Apply and
 * Revert follow hideApplyRevertButtons(), which the constructor calls for an unmodified patch and
 * which has to be called again when that changes.
 */
#include "editor/toolbars/KivEditorToolbar.h"
#include "common/app/AppBase.h"
#include "editor/document/KivDevice.h"
#include "editor/toolbars/KivHrdwDeviceSelector.h"

namespace dori
{

namespace
{
constexpr int spaceLimit = 4;
} // namespace

KivEditorToolbar::KivEditorToolbar (KivDeviceManager* manager, int context)
    : cmn::AppToolbar (1.0f)
    , deviceManager (manager)
    , contextId (context)
{
    gradientBackground = true;

    // May be null; the toolbar is then built without tuner and tap tempo buttons.
    const auto device = deviceManager != nullptr ? deviceManager->getCurrentDevice() : nullptr;
    const auto flexible = cmn::AppToolbar::flexibleSpaceMinimum();

    addSpace (spaceLimit);
    optionsButton = addCommandButton (optionsCommand, 20);
    addSpace (spaceLimit);
    nextButton = addCommandButton (nextPatchCommand, 2);
    addSpace (spaceLimit);
    prevButton = addCommandButton (prevPatchCommand, 3);
    addFlexibleSpace (flexible);
    revertButton = addCommandButton (revertChangesCommand, 143);
    // Placeholders stand in for Revert and Apply while the patch is unmodified, so the items
    // beside them keep their positions.
    revertPlaceholder = addPlaceholderButton();
    addSpace (spaceLimit);
    applyButton = addCommandButton (applyChangesCommand, 145);
    applyPlaceholder = addPlaceholderButton();
    addFlexibleSpace (flexible);

    selector = new KivHrdwDeviceSelector (deviceManager);
    selector->setEnabled (false);
    addComponent (selector, juce::roundToInt (6.0f * (float)getThickness()), "The connected device");

    addSpace (spaceLimit);
    rescanButton = addCommandButton (rescanDevicesCommand, 141);
    ejectButton = addCommandButton (ejectDeviceCommand, 117);
    addPlaceholderButton();
    addFlexibleSpace (flexible);

    // Decided once for the life of the toolbar: a pedal that lacks the feature gets a placeholder
    // and the button pointer stays null, which the state callbacks below test for. The same goes
    // for tap tempo.
    if (device != nullptr && device->hasTuner())
        tunerButton = addCommandButton (toggleTunerCommand, 39);
    else
        addPlaceholderButton();

    addSpace (spaceLimit);

    if (device != nullptr && device->hasTapTempo())
        tapTempoButton = addCommandButton (tapTempoCommand, 35);
    else
        addPlaceholderButton();

    addFlexibleSpace (flexible);
    addPlaceholderButton();
    addSpace (spaceLimit);
    helpButton = addCommandButton (helpCommand, 13);
    addSpace (spaceLimit);

    if (deviceManager != nullptr)
        deviceManager->addListener (this);

    // Notifications report only later changes, so the starting state is set by hand. These calls
    // use the buttons unchecked and must follow their creation.
    currentCellChanged();
    hideApplyRevertButtons (false);
    showDeviceOpen (device != nullptr && device->isDeviceOpen());
    selector->deviceOpened();
}

KivEditorToolbar::~KivEditorToolbar()
{
    if (deviceManager != nullptr)
        deviceManager->removeListener (this);
}

juce::Button* KivEditorToolbar::addCommandButton (int commandId, int imageId)
{
    auto* button = addCommandImageButton (commandId, imageId);
    commandButtons.add ({ button, commandId });
    return button;
}

int KivEditorToolbar::commandOf (juce::Button* button) const
{
    for (const auto& entry : commandButtons)
        if (entry.first == button)
            return entry.second;

    // Zero stands for no command, so a real command id must not be zero; buttonClicked() passes
    // such buttons to the base toolbar.
    return 0;
}

juce::Button* KivEditorToolbar::getCommandButton (int commandId) const
{
    for (const auto& entry : commandButtons)
        if (entry.second == commandId)
            return entry.first;

    return nullptr;
}

//==============================================================================
void KivEditorToolbar::hideApplyRevertButtons (bool patchModified)
{
    // Each button and its placeholder get opposite values, so one of the two is always in view.
    setItemHidden (revertButton, ! patchModified);
    setItemHidden (applyButton, ! patchModified);
    setItemHidden (revertPlaceholder, patchModified);
    setItemHidden (applyPlaceholder, patchModified);
}

void KivEditorToolbar::showDeviceOpen (bool open)
{
    // Eject and Rescan are exclusive: an open device can be ejected, and without one the user can
    // look again.
    setItemHidden (ejectButton, ! open);
    setItemHidden (rescanButton, open);
}

void KivEditorToolbar::buttonClicked (juce::Button* button)
{
    if (const auto commandId = commandOf (button); commandId != 0)
        cmn::AppBase::postCommand (commandId, true);
    else
        cmn::AppToolbar::buttonClicked (button);
}

void KivEditorToolbar::groupButtonClicked (int index)
{
    if (index == 1)
        cmn::AppBase::postCommand (showOnlinePatchesCommand, true);
    else if (index == 3)
        cmn::AppBase::postCommand (showPatchEditorCommand, true);
}

//==============================================================================
void KivEditorToolbar::currentCellChanged()
{
    const auto device = deviceManager != nullptr ? deviceManager->getCurrentDevice() : nullptr;

    if (device == nullptr)
    {
        nextButton->setEnabled (false);
        prevButton->setEnabled (false);
        return;
    }

    // No current cell (-1) leaves both enabled: either way leads to a cell.
    const auto cell = device->getCurrentCell();
    // The ends don't wrap round. With 100 cells, cell 99 disables Next and cell 0 disables
    // Previous; a pedal with a single cell disables both.
    nextButton->setEnabled (cell != device->getCellCount() - 1);
    prevButton->setEnabled (cell != 0);
}

void KivEditorToolbar::deviceOpened()
{
    showDeviceOpen (true);
}

void KivEditorToolbar::deviceClosed()
{
    showDeviceOpen (false);
}

void KivEditorToolbar::tunerStateChanged()
{
    if (tunerButton == nullptr)
        return;

    // Asked anew each time, as the current device may have changed or gone since construction;
    // with none the toggle goes off.
    const auto device = deviceManager != nullptr ? deviceManager->getCurrentDevice() : nullptr;
    // Set without a notification, which would otherwise arrive as a click and post the tuner
    // command again.
    tunerButton->setToggleState (device != nullptr && device->isTunerOn(), juce::dontSendNotification);
}

void KivEditorToolbar::tapTempoStateChanged()
{
    if (tapTempoButton == nullptr)
        return;

    const auto device = deviceManager != nullptr ? deviceManager->getCurrentDevice() : nullptr;
    tapTempoButton->setToggleState (device != nullptr && device->isTapTempoOn(), juce::dontSendNotification);
}

} // namespace dori
