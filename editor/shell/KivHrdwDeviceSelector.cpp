/*
 * Keeps a combo box in step with a device manager, in both directions. A changed list refills the
 * box and posts a request to open a pedal; the manager's deviceOpened callback then selects that
 * pedal and enables the box. A user's choice goes straight to the manager instead. Selections made
 * by the code send no notification, so they don't come back as user choices.
 */
#include "editor/shell/KivHrdwDeviceSelector.h"

namespace dori
{

KivHrdwDeviceSelector::KivHrdwDeviceSelector (KivDeviceManager* manager)
    : deviceManager (manager)
{
    setTextWhenNothingSelected ("Waiting for device to connect...");
    setTextWhenNoChoicesAvailable ("No device chosen");
    setEnabled (false);
    addListener (this);

    if (deviceManager != nullptr)
        deviceManager->addListener (this);
}

KivHrdwDeviceSelector::~KivHrdwDeviceSelector()
{
    removeListener (this);

    if (deviceManager != nullptr)
        deviceManager->removeListener (this);
}

void KivHrdwDeviceSelector::tryOpenDeviceAsync (int index)
{
    if (deviceManager == nullptr)
        return;

    // Weak: a request still on its way when the program shuts down finds no manager and does nothing.
    std::weak_ptr<KivDeviceManager> manager = deviceManager->weak_from_this();

    juce::MessageManager::callAsync (
        [manager, index]
        {
            if (auto m = manager.lock())
                m->openDevice (index);
        });
}

void KivHrdwDeviceSelector::fillItems()
{
    const auto names = deviceManager->getDeviceNames();

    // Item ids are index plus one, because JUCE keeps id 0 for "nothing selected"; index 2 gets id
    // 3, and comboBoxChanged subtracts the one again.
    for (int i = 0; i < names.size(); ++i)
        addItem (names[i], i + 1);
}

void KivHrdwDeviceSelector::deviceListChanged()
{
    // Read before clear(), which loses the selected text.
    const auto previous = getSelectedId() > 0 ? getItemText (getSelectedItemIndex()) : juce::String();

    clear (juce::dontSendNotification);
    setEnabled (false);

    if (deviceManager == nullptr)
        return;

    fillItems();

    if (getNumItems() == 0)
        return;

    // indexOf gives -1 for a name no longer listed, which jmax turns into 0, the first pedal.
    tryOpenDeviceAsync (juce::jmax (0, deviceManager->getDeviceNames().indexOf (previous)));
}

void KivHrdwDeviceSelector::deviceOpened()
{
    if (deviceManager == nullptr || ! deviceManager->isDeviceOpen())
    {
        setEnabled (false);
        return;
    }

    const auto name = deviceManager->getCurrentDeviceName();

    // The box can still be empty here if no list change has filled it.
    if (getNumItems() == 0)
        fillItems();

    for (int i = 0; i < getNumItems(); ++i)
    {
        if (getItemText (i) == name)
        {
            setSelectedItemIndex (i, juce::dontSendNotification);
            setEnabled (true);
            return;
        }
    }

    setEnabled (false);
}

void KivHrdwDeviceSelector::deviceClosed()
{
    setEnabled (false);
}

void KivHrdwDeviceSelector::comboBoxChanged (juce::ComboBox* box)
{
    if (box != this || deviceManager == nullptr)
        return;

    // Must be read before the selection is reset to 0 below.
    const auto id = getSelectedId();

    if (id <= 0)
        return;

    // The choice shows only once the pedal is open (deviceOpened). Meanwhile, and when the opening failed,
    // the pedal that is still current is shown again.
    setSelectedId (0, juce::dontSendNotification);
    setEnabled (false);
    deviceManager->openDevice (id - 1);
    deviceOpened();
}

} // namespace dori
