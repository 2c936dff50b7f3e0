#include "editor/devices/midi/MidiPortSendLock.h"

#include <map>

namespace dori
{

std::shared_ptr<MidiPortSendLock> MidiPortSendLock::forOutput (const juce::String& outputName)
{
    static std::mutex registryMutex;
    static std::map<juce::String, std::weak_ptr<MidiPortSendLock>> registry;

    const std::lock_guard<std::mutex> registryLock (registryMutex);

    // Locks nobody holds any more are dropped, so the registry stays as small as the set of open outputs.
    for (auto it = registry.begin(); it != registry.end();)
        it = it->second.expired() ? registry.erase (it) : std::next (it);

    auto& slot = registry[outputName];
    auto lock = slot.lock();

    if (lock == nullptr)
    {
        lock = std::make_shared<MidiPortSendLock>();
        slot = lock;
    }

    return lock;
}

void MidiPortSendLock::send (MidiOutputPort& port, const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> sending (mutex);
    port.sendMessageNow (message);
}

} // namespace dori
