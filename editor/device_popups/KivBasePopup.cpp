/*
 * Gives the n/FOUR popups one way to open and one way to close. Opening runs through the maker
 * that install hands to ZxNPopup: it builds the popup for the requested kind and launches it in a
 * call-out. Closing starts at the popup and acts on the dialog around it, at once or, after a
 * command key, through the message loop. The device is held weakly, so getDevice has to be asked
 * again, and its result checked, at each use.
 */
#include "editor/device_popups/KivBasePopup.h"

#include "common/app/AppBase.h"
#include "common/controls/CallOutDialog.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/device_popups/ZxNRhythmPopup.h"
#include "editor/device_popups/ZxNTapTempoPopup.h"
#include "editor/device_popups/ZxNTunerPopup.h"
#include "editor/devices/nfour/ZxNDevice.h"

namespace dori
{

KivBasePopup::KivBasePopup (KivDevice* d, int commandId)
    : device (d)
{
    // If a link of this chain is null, commandKeys stays empty and keyPressed lets every key pass.
    if (commandId > 0)
        if (auto* adapter = KivMain::getAppAdapter())
            if (auto* commands = adapter->getCommandManager())
                if (auto* mappings = commands->getKeyMappings())
                    commandKeys = mappings->getKeyPressesAssignedToCommand (commandId);

    setOpaque (true);
}

ZxNDevice* KivBasePopup::getDevice() const
{
    // Null has two causes: the device has gone, or it is not a ZxNDevice.
    return dynamic_cast<ZxNDevice*> (device.get());
}

void KivBasePopup::closePopup (juce::Component* popup)
{
    if (popup == nullptr)
        return;

    if (auto* callOut = popup->findParentComponentOfClass<cmn::CallOutDialog>())
        cmn::CallOutDialog::dismiss (callOut);
    else if (auto* window = popup->findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

void KivBasePopup::closePopupAsync()
{
    // The popup may be deleted before the message runs, so the lambda holds a SafePointer, which
    // turns null then, rather than a plain this.
    juce::MessageManager::callAsync (
        [weak = juce::Component::SafePointer<KivBasePopup> (this)]
        {
            if (auto* popup = weak.getComponent())
                popup->closePopup();
        });
}

void KivBasePopup::paint (juce::Graphics& g)
{
    g.fillAll (cmn::AppBase::getLookAndFeel().windowBackgroundColour);
}

bool KivBasePopup::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key unconsumed, so JUCE offers it to the parent components.
    if (! commandKeys.contains (key))
        return false;

    // The dialog is in the middle of handling this key: it closes once that is over.
    closePopupAsync();
    return true;
}

void KivBasePopup::install()
{
    ZxNPopup::setMaker (
        [] (Kind kind, ZxNDevice& device, const std::shared_ptr<KivEffectInfo>& rhythm, int rhythmUnit, bool sendState,
            const juce::Rectangle<int>& area) -> ZxNPopup*
        {
            ZxNPopup* popup = nullptr;
            const char* title = "";

            switch (kind)
            {
                case Kind::tuner:
                    popup = new ZxNTunerPopup (device);
                    title = "Tuner";
                    break;
                case Kind::tapTempo:
                    popup = new ZxNTapTempoPopup (&device);
                    title = "Tempo";
                    break;
                case Kind::rhythm:
                    popup = new ZxNRhythmPopup (device, rhythm, rhythmUnit, sendState);
                    title = "Rhythm";
                    break;
            }

            cmn::CallOutDialog::launch (title, *popup, area);
            return popup;
        });
}

} // namespace dori
