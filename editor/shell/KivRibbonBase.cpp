/*
 * Lays out one strip of command buttons and keeps it in step with the client window and the
 * current pedal. The constructor records each command button, with its disabled twin where it has
 * one, in commandButtons; clicks, lookups and state updates all work from that table. A click only
 * posts a command. What the strip shows changes later, when the client window's change message or
 * a device manager notification leads to updateState(), or to updateToggleStates() where only the
 * tuner or tap tempo has switched.
 */
#include "editor/shell/KivRibbonBase.h"

#include "common/app/AppBase.h"
#include "editor/document/KivDevice.h"
#include "editor/shell/KivClientWnd.h"
#include "editor/toolbars/KivHrdwDeviceSelector.h"

namespace dori
{

namespace
{
constexpr float imageMargin = 0.15f;
constexpr int spaceLimit = 4;
constexpr int disabledImage = 1;
constexpr int placeholderCount = 6;
constexpr int selectorThicknesses = 8;
} // namespace

KivRibbonBase::KivRibbonBase (KivClientWnd& clientWindow)
    : cmn::AppToolbar (1.0f)
    , client (&clientWindow)
    , deviceManager (clientWindow.getDeviceManager())
{
    gradientBackground = true;
    const auto flexible = cmn::AppToolbar::flexibleSpaceMinimum();

    addSpace (spaceLimit);
    addCommandButton (editorModeCommand, 111, true);
    addSpace (spaceLimit);
    addCommandButton (onlineModeCommand, 113, true);
    addSpace (spaceLimit);
    addSeparator (spaceLimit);
    addSpace (spaceLimit);
    addCommandButton (createBackupCommand, 106, true);
    addCommandButton (browserBackCommand, 125, false);
    addSpace (spaceLimit);
    addCommandButton (restoreBackupCommand, 142, true);
    addCommandButton (browserForwardCommand, 129, false);
    addSpace (spaceLimit);
    addCommandButton (tunerCommand, 39, true);
    addCommandButton (browserRefreshCommand, 131, false);
    addSpace (spaceLimit);
    addCommandButton (tapTempoCommand, 151, true);
    addFlexibleSpace (flexible);

    addLabel ("Device : ", 0);
    selector = new KivHrdwDeviceSelector (deviceManager);
    selector->setEnabled (false);
    addComponent (selector, selectorThicknesses * getThickness(), "Choose a device");
    addSpace (spaceLimit);
    addCommandButton (rescanDevicesCommand, 141, false);
    addCommandButton (ejectDeviceCommand, 117, false);
    addFlexibleSpace (flexible);

    for (int i = 0; i < placeholderCount; ++i)
        addDisabledImage();

    addSpace (spaceLimit);
    addCommandButton (optionsCommand, 25, false);
    addSpace (spaceLimit);
    addCommandButton (helpCommand, 13, false);
    addSpace (spaceLimit);

    // Registration and the first updateState() come after the last button is added: updateState()
    // uses what getCommandButton() returns without a null check, so a command it names must
    // already be in the table.
    if (deviceManager != nullptr)
        deviceManager->addListener (this);

    clientWindow.addChangeListener (this);
    updateState();
    selector->deviceOpened();
}

// The client window may be destroyed first, so it is reached through its safe pointer. The manager
// is a raw pointer and must still be alive here.
KivRibbonBase::~KivRibbonBase()
{
    if (auto* c = client.getComponent())
        c->removeChangeListener (this);

    if (deviceManager != nullptr)
        deviceManager->removeListener (this);
}

juce::Button* KivRibbonBase::addCommandButton (int commandId, int imageId, bool withTwin)
{
    auto* button = addCommandImageButton (commandId, imageId);

    // The toggles show the pedal's state, which only the pedal's notifications change.
    button->setClickingTogglesState (false);

    // The twin is added straight after its button, which puts the two side by side in the strip;
    // with one of them hidden, the other takes the same place.
    commandButtons.add ({ button, withTwin ? addDisabledImage() : nullptr, commandId });
    return button;
}

juce::Button* KivRibbonBase::addDisabledImage()
{
    auto* image = addImageButton ({}, disabledImage, false, imageMargin);
    image->setEnabled (false);
    return image;
}

KivClientWnd* KivRibbonBase::getClientWindow() const
{
    return client.getComponent();
}

juce::Button* KivRibbonBase::getCommandButton (int commandId) const
{
    for (const auto& entry : commandButtons)
        if (entry.commandId == commandId)
            return entry.button;

    return nullptr;
}

juce::Button* KivRibbonBase::getTwinOf (int commandId) const
{
    for (const auto& entry : commandButtons)
        if (entry.commandId == commandId)
            return entry.twin;

    return nullptr;
}

std::shared_ptr<KivDevice> KivRibbonBase::currentDevice() const
{
    return deviceManager != nullptr ? deviceManager->getCurrentDevice() : nullptr;
}

//==============================================================================
void KivRibbonBase::showButtonOrTwin (int commandId, bool usable)
{
    // The two calls take opposite values, so exactly one of the pair is visible. Use this only for
    // commands added with a twin, since getTwinOf() returns null for the rest.
    setItemHidden (getCommandButton (commandId), ! usable);
    setItemHidden (getTwinOf (commandId), usable);
}

void KivRibbonBase::updateState()
{
    auto* c = client.getComponent();
    // With the client window gone, editing is false and the two tests below stop before they touch
    // the null pointer. The strip then falls back to its state without a pedal.
    const bool editing = c != nullptr && c->isEditingDevice();
    const bool editorShown = editing && c->isEditorModeShown();
    const bool onlineShown = editing && c->isOnlineModeShown();

    // The pedal counts only while its editor is shown; otherwise the tuner and tap tempo get their
    // twins even if the manager has a current device.
    const auto device = editing ? currentDevice() : nullptr;
    const bool hasTuner = device != nullptr && device->hasTuner();
    const bool hasTapTempo = device != nullptr && device->hasTapTempo();

    // Crossed on purpose, as each mode button leads to the other mode. In editor mode editorShown
    // is true and onlineShown false, so Online is a live button and Editor shows its twin.
    showButtonOrTwin (editorModeCommand, onlineShown);
    showButtonOrTwin (onlineModeCommand, editorShown);
    showButtonOrTwin (createBackupCommand, editing);
    showButtonOrTwin (restoreBackupCommand, editing);
    showButtonOrTwin (tunerCommand, hasTuner);
    showButtonOrTwin (tapTempoCommand, editorShown && hasTapTempo);

    // These three have no twin, so they are greyed in place rather than hidden.
    for (const int command : { browserBackCommand, browserForwardCommand, browserRefreshCommand })
        getCommandButton (command)->setEnabled (onlineShown);

    setItemHidden (getCommandButton (rescanDevicesCommand), editing);
    setItemHidden (getCommandButton (ejectDeviceCommand), ! editing);

    updateToggleStates();
}

void KivRibbonBase::updateToggleStates()
{
    // Unlike updateState(), this asks the manager directly, whatever page is shown. Without a
    // device both toggles go off. dontSendNotification matters: a toggle change that notified
    // would count as a click, reach buttonClicked() and post the command back to the pedal.
    const auto device = currentDevice();
    getCommandButton (tunerCommand)
        ->setToggleState (device != nullptr && device->isTunerOn(), juce::dontSendNotification);
    getCommandButton (tapTempoCommand)
        ->setToggleState (device != nullptr && device->isTapTempoOn(), juce::dontSendNotification);
}

void KivRibbonBase::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateState();
}

void KivRibbonBase::buttonClicked (juce::Button* button)
{
    // Only the live buttons are matched. A button that isn't in the table, such as a placeholder,
    // is left to the base toolbar.
    for (const auto& entry : commandButtons)
        if (entry.button == button)
        {
            cmn::AppBase::postCommand (entry.commandId, true);
            return;
        }

    cmn::AppToolbar::buttonClicked (button);
}

//==============================================================================
void KivRibbonBase::deviceOpened()
{
    updateState();
}

void KivRibbonBase::deviceClosed()
{
    updateState();
}

void KivRibbonBase::tunerStateChanged()
{
    updateToggleStates();
}

void KivRibbonBase::rhythmStateChanged()
{
    // The pedal shows one popup at a time: the rhythm's opening ends tap tempo.
    updateToggleStates();
}

void KivRibbonBase::tapTempoStateChanged()
{
    updateToggleStates();
}

} // namespace dori
