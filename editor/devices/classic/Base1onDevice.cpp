/*
 * Gives the 1on models their effect catalogue, cell labels and an editor mode message that
 * refreshes the pedal, leaving the rest to BaseDoriDevice.
 */
#include "editor/devices/classic/Base1onDevice.h"

#include "editor/devices/classic/Dori1onEffectFactory.h"

namespace dori
{

Base1onDevice::Base1onDevice (KivDeviceManager* manager, int id, const juce::String& name)
    : BaseDoriDevice (manager, id, name)
{
}

Base1onDevice::~Base1onDevice() = default;

std::shared_ptr<KivEffectFactory> Base1onDevice::createEffectFactory()
{
    return std::make_shared<Dori1onEffectFactory> (this);
}

juce::String Base1onDevice::getCellNumberText (int cell) const
{
    // Cell 37 gives 'A' + 3 and 7, so D7.
    return juce::String::charToString ((juce::juce_wchar) ('A' + cell / 10)) + juce::String (cell % 10);
}

void Base1onDevice::sendEditorModeMessage (bool on, bool immediate)
{
    sendEditorModeMessageWithRefresh (on, immediate);
}

} // namespace dori
