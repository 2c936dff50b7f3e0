#include "editor/device_popups/KivBasePopup.h"

#include "common/controls/CallOutDialog.h"
#include "editor/device_popups/ZxNRhythmPopup.h"
#include "editor/device_popups/ZxNTapTempoPopup.h"
#include "editor/device_popups/ZxNTunerPopup.h"
#include "editor/devices/nfour/ZxNDevice.h"

namespace dori
{

KivBasePopup::KivBasePopup (ZxNDevice& d)
    : device (&d)
{
}

ZxNDevice* KivBasePopup::getDevice() const
{
    return dynamic_cast<ZxNDevice*> (device.get());
}

void KivBasePopup::closePopup (juce::Component* popup)
{
    if (popup == nullptr)
        return;

    if (auto* dialog = popup->findParentComponentOfClass<cmn::CallOutDialog>())
        cmn::CallOutDialog::dismiss (dialog);
    else
        delete popup;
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
                    popup = new ZxNTapTempoPopup (device);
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
