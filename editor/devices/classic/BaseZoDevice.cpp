/*
 * Adds to the shared pedal base an effect catalogue, cell labels counted from 1 and the editor
 * mode switch, and leaves the model code to derived classes.
 */
#include "editor/devices/classic/BaseZoDevice.h"

#include "editor/devices/classic/DoriZoEffectFactory.h"

namespace dori
{

BaseZoDevice::BaseZoDevice (KivDeviceManager* manager, int id, const juce::String& name)
    : BaseDoriDevice (manager, id, name)
{
}

BaseZoDevice::~BaseZoDevice() = default;

std::shared_ptr<KivEffectFactory> BaseZoDevice::createEffectFactory()
{
    return std::make_shared<DoriZoEffectFactory> (this);
}

juce::String BaseZoDevice::getCellNumberText (int cell) const
{
    // Cell 8 gives "09" and cell 9 gives "10".
    return (cell <= 8 ? "0" : "") + juce::String (cell + 1);
}

void BaseZoDevice::sendEditorModeMessage (bool on, bool immediate)
{
    sendEditorModeMessageWithRefresh (on, immediate);
}

} // namespace dori
