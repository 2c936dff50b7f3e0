#pragma once

#include "editor/devices/nfour/ZxNPopup.h"
#include "editor/document/KivDevice.h"

namespace dori
{

/** Base of the popups that the n/FOUR pedals show in a call-out (tuner, tap tempo, rhythm): it knows its device
    only weakly (the pedal may go while a popup is open) and closes by closing the call-out that holds it.
*/
class KivBasePopup : public ZxNPopup
{
public:
    /** Installs the maker through which the n/FOUR device shows its popups (the program's one installation). */
    static void install();

    /** Closes the call-out that holds the popup; the popup is deleted with it. */
    static void closePopup (juce::Component* popup);
    void closePopup() override { closePopup (this); }

protected:
    explicit KivBasePopup (ZxNDevice& device);

    /** The device, or null once it has gone. */
    ZxNDevice* getDevice() const;

private:
    juce::WeakReference<KivDevice> device;
};

} // namespace dori
