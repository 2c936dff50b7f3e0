#pragma once

#include "editor/devices/nfour/ZxNPopup.h"
#include "editor/document/KivDevice.h"

namespace dori
{

/** Base of the popups that the n/FOUR pedals show in a call-out (tuner, tap tempo, rhythm): it knows its device
    only weakly (the pedal may go while a popup is open) and closes by closing the dialog that holds it. When it
    belongs to a command, that command's keys close it too.
*/
class KivBasePopup : public ZxNPopup
{
public:
    /** Installs the maker through which the n/FOUR device shows its popups (the program's one installation). */
    static void install();

    /** Closes the dialog that holds the popup: a call-out is dismissed, another dialog window leaves its modal
        state with 0; the dialog deletes the popup. A popup in no dialog stays as it is.
    */
    static void closePopup (juce::Component* popup);
    void closePopup() override { closePopup (this); }

    /** Closes the popup from the message loop, if it still exists by then: safe from the popup's own handlers. */
    void closePopupAsync();

    /** The key presses that close the popup: those of its command, none without one. */
    const juce::Array<juce::KeyPress>& getCommandKeys() const { return commandKeys; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override {}

protected:
    /** The command's keys are looked up when commandId > 0; the n/FOUR popups have none (-1). */
    KivBasePopup (KivDevice* device, int commandId);

    /** The device, or null once it has gone. */
    ZxNDevice* getDevice() const;

private:
    juce::Array<juce::KeyPress> commandKeys;
    juce::WeakReference<KivDevice> device;
};

} // namespace dori
