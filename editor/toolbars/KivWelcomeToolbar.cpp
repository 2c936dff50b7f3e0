/*
 * Lays out the welcome strip once, in the constructor, and afterwards changes nothing but whether
 * the rescan button shows. Clicks come in through buttonClicked, which recognises its buttons by
 * pointer and posts their commands. The device manager's opened and closed calls arrive separately
 * and hide or show rescan, so a click on rescan never alters the strip directly.
 */
#include "editor/toolbars/KivWelcomeToolbar.h"
#include "common/app/AppBase.h"
#include "editor/document/KivDevice.h"
#include "editor/toolbars/KivHrdwDeviceSelector.h"

namespace dori
{

namespace
{
constexpr float imageMargin = 0.15f;
constexpr int spaceLimit = 4;
} // namespace

KivWelcomeToolbar::KivWelcomeToolbar (KivDeviceManager* manager)
    : cmn::AppToolbar (1.0f)
    , deviceManager (manager)
{
    gradientBackground = true;
    const auto flexible = cmn::AppToolbar::flexibleSpaceMinimum();

    addSpace (spaceLimit);
    optionsButton = addCommandButton (optionsCommand, 20);
    addFlexibleSpace (flexible);
    addPlaceholderButton();
    addSpace (spaceLimit);

    selector = new KivHrdwDeviceSelector (deviceManager);
    selector->setEnabled (false);
    // The width follows the strip's thickness: 30 pixels thick gives a selector 300 wide.
    addComponent (selector, juce::roundToInt (10.0f * (float)getThickness()), "Device indicator");

    addSpace (spaceLimit);
    rescanButton = addCommandButton (rescanDevicesCommand, 141);
    addFlexibleSpace (flexible);
    helpButton = addCommandButton (helpCommand, 13);
    addSpace (spaceLimit);

    if (deviceManager != nullptr)
    {
        // Listens only now that the rescan button exists, because both callbacks hand it to
        // setItemHidden.
        deviceManager->addListener (this);

        const auto device = deviceManager->getCurrentDevice();

        // A pedal opened before this toolbar began listening is not announced to it again here, so
        // the starting state is read from the device itself.
        if (device != nullptr && device->isDeviceOpen())
            setItemHidden (rescanButton, true);
    }

    // Made while a pedal is open, the selector shows it at once rather than waiting for the next opening.
    selector->deviceOpened();
}

KivWelcomeToolbar::~KivWelcomeToolbar()
{
    // The manager outlives the toolbar and would otherwise keep calling a deleted listener.
    if (deviceManager != nullptr)
        deviceManager->removeListener (this);
}

juce::Button* KivWelcomeToolbar::addCommandButton (int commandId, int imageId)
{
    // Straight from the command manager: a command that is not registered yet gets no tooltip.
    auto* app = cmn::AppBase::getInstanceWithoutCreating();
    // Without an application object the button is still made, with an empty tooltip.
    const auto tooltip = app != nullptr ? app->getCommandManager()->getNameOfCommand (commandId) : juce::String();

    auto* button = addImageButton (tooltip, imageId, false, imageMargin);
    button->addListener (this);
    return button;
}

juce::Button* KivWelcomeToolbar::getCommandButton (int commandId) const
{
    switch (commandId)
    {
        case optionsCommand:
            return optionsButton;
        case rescanDevicesCommand:
            return rescanButton;
        case helpCommand:
            return helpButton;
        default:
            return nullptr;
    }
}

void KivWelcomeToolbar::buttonClicked (juce::Button* button)
{
    if (button == optionsButton)
        cmn::AppBase::postCommand (optionsCommand, true);
    else if (button == helpButton)
        cmn::AppBase::postCommand (helpCommand, true);
    else if (button == rescanButton)
        cmn::AppBase::postCommand (rescanDevicesCommand, true);
    else
        cmn::AppToolbar::buttonClicked (button);
}

void KivWelcomeToolbar::deviceOpened()
{
    setItemHidden (rescanButton, true);
}

void KivWelcomeToolbar::deviceClosed()
{
    setItemHidden (rescanButton, false);
}

} // namespace dori
