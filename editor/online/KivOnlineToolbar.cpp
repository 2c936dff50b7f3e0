#include "editor/online/KivOnlineToolbar.h"

#include "common/app/AppBase.h"
#include "editor/toolbars/KivHrdwDeviceSelector.h"

namespace dori
{

namespace
{
constexpr int spaceLimit = 4;
} // namespace

KivOnlineToolbar::KivOnlineToolbar (KivDeviceManager* manager)
    : cmn::AppToolbar (1.0f)
    , deviceManager (manager)
{
    windowBackground = true;

    // A quarter of the application's toolbar height.
    const auto flexible = cmn::AppToolbar::flexibleSpaceMinimum();

    addSpace (spaceLimit);
    returnButton = addTextButton ("Close online browser and return to the editor", "Return to Editor");
    returnButton->addListener (this);
    addPlaceholderButton();
    backButton = addCommandButton (browserBackCommand, 5);
    addSpace (spaceLimit);
    forwardButton = addCommandButton (browserForwardCommand, 6);
    addSpace (spaceLimit);
    patchListButton = addCommandButton (patchListCommand, 15);
    addFlexibleSpace (flexible);

    selector = new KivHrdwDeviceSelector (deviceManager);
    selector->setEnabled (false);
    addComponent (selector, juce::roundToInt (6.0f * (float)getThickness()), "The connected device");

    addSpace (spaceLimit);
    ejectButton = addCommandButton (ejectDeviceCommand, 117);

    // Empty slots where the editor's toolbar has its buttons, so that the two strips look alike.
    addSpace (spaceLimit);
    addPlaceholderButton();
    addFlexibleSpace (flexible);
    addPlaceholderButton();
    addPlaceholderButton();
    addSpace (spaceLimit);
    addPlaceholderButton();
    addSpace (spaceLimit);
    addPlaceholderButton();
    addPlaceholderButton();
    addSpace (spaceLimit);

    if (deviceManager != nullptr)
        deviceManager->addListener (this);

    currentCellChanged();

    // Made while a pedal is open (the browser opens on top of a pedal's editor), the selector shows it at once
    // rather than waiting for the next opening.
    selector->deviceOpened();
}

KivOnlineToolbar::~KivOnlineToolbar()
{
    if (deviceManager != nullptr)
        deviceManager->removeListener (this);
}

juce::Button* KivOnlineToolbar::addCommandButton (int commandId, int imageId)
{
    return addCommandImageButton (commandId, imageId);
}

juce::Button* KivOnlineToolbar::getCommandButton (int commandId) const
{
    switch (commandId)
    {
        case browserBackCommand:
            return backButton;
        case browserForwardCommand:
            return forwardButton;
        case patchListCommand:
            return patchListButton;
        case ejectDeviceCommand:
            return ejectButton;
        default:
            return nullptr;
    }
}

void KivOnlineToolbar::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == returnButton)
        cmn::AppBase::postCommand (editorModeCommand, true);
    else if (button == backButton)
        cmn::AppBase::postCommand (browserBackCommand, true);
    else if (button == forwardButton)
        cmn::AppBase::postCommand (browserForwardCommand, true);
    else if (button == patchListButton)
        cmn::AppBase::postCommand (patchListCommand, true);
    else if (button == ejectButton)
        cmn::AppBase::postCommand (ejectDeviceCommand, true);
    else
        cmn::AppToolbar::buttonClicked (button);
}

void KivOnlineToolbar::groupButtonClicked (int index)
{
    if (index == 1)
        cmn::AppBase::postCommand (editorModeCommand, true);
    else if (index == 3)
        cmn::AppBase::postCommand (onlineModeCommand, true);
}

//==============================================================================
// Nothing the browser's strip shows follows the pedal's cell or its tuner, rhythm and tap-tempo states.
void KivOnlineToolbar::currentCellChanged() {}

void KivOnlineToolbar::tunerStateChanged() {}

void KivOnlineToolbar::rhythmStateChanged() {}

void KivOnlineToolbar::tapTempoStateChanged() {}

} // namespace dori
