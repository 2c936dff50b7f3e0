/*
 * Holds the process-wide port layer in one slot guarded by a mutex. The first getInstance builds
 * the default, real ports first and virtual ones after, unless setInstance has put another layer
 * there. Whichever layer is in the slot is released at the framework's shutdown.
 */
#include "editor/devices/midi/MidiPortLayer.h"

#include "editor/devices/midi/CombinedMidiPortLayer.h"
#include "editor/devices/midi/FrameworkMidiPortLayer.h"

#include "common/base/Seam.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <mutex>

namespace dori
{

namespace
{
struct InstanceSlot
{
    std::mutex mutex;
    std::unique_ptr<MidiPortLayer> layer;
    // True while a ShutdownRelease is registered, so that a second one is not made. Guarded by the
    // mutex, like the layer.
    bool releasedAtShutdown = false;
};

cmn::Seam<MidiPortLayer::VirtualLayerMaker>& virtualLayerMaker()
{
    static cmn::Seam<MidiPortLayer::VirtualLayerMaker> seam (
        "The maker of the virtual pedals' port layer (VirtualMidiPortLayer::install)");
    return seam;
}

InstanceSlot& getSlot()
{
    static InstanceSlot slot;
    return slot;
}

/** Lets the layer go while the framework still runs: pedal threads and open framework ports must not
    outlive it into the static destructors.
*/
class ShutdownRelease : public juce::DeletedAtShutdown
{
public:
    ~ShutdownRelease() override
    {
        // Declared outside the block so that the layer is destroyed after the lock is released.
        std::unique_ptr<MidiPortLayer> old;

        {
            auto& slot = getSlot();
            const std::lock_guard<std::mutex> lock (slot.mutex);
            old = std::move (slot.layer);
            slot.releasedAtShutdown = false;
        }
    }
};

std::unique_ptr<MidiPortLayer> makeDefaultLayer()
{
    auto layer = std::make_unique<CombinedMidiPortLayer>();
    layer->addLayer (std::make_unique<FrameworkMidiPortLayer>());

    juce::StringArray problems;
    auto virtualPorts =
        virtualLayerMaker().get() (juce::SystemStats::getEnvironmentVariable ("CORVANE_VIRTUAL_PEDALS", {}), problems);

    for (auto& problem : problems)
        std::cerr << "CORVANE_VIRTUAL_PEDALS: " << problem << std::endl;

    // The maker may return null: addLayer ignores it and only the framework's ports remain.
    layer->addLayer (std::move (virtualPorts));
    return layer;
}

void watchShutdown (InstanceSlot& slot)
{
    if (! slot.releasedAtShutdown)
    {
        // DeletedAtShutdown registers the object on construction and JUCE deletes it at shutdown,
        // so no pointer is kept here. The caller must hold the slot's mutex.
        new ShutdownRelease();
        slot.releasedAtShutdown = true;
    }
}
} // namespace

MidiPortLayer& MidiPortLayer::getInstance()
{
    auto& slot = getSlot();
    const std::lock_guard<std::mutex> lock (slot.mutex);

    // Built with the mutex held, so two first callers get one layer. The mutex is not recursive: a
    // maker must not call getInstance.
    if (slot.layer == nullptr)
        slot.layer = makeDefaultLayer();

    watchShutdown (slot);
    // The reference holds only until setInstance or the shutdown replaces the layer.
    return *slot.layer;
}

void MidiPortLayer::setVirtualLayerMaker (VirtualLayerMaker maker)
{
    virtualLayerMaker().install (std::move (maker));
}

void MidiPortLayer::setInstance (std::unique_ptr<MidiPortLayer> layer)
{
    auto& slot = getSlot();

    {
        const std::lock_guard<std::mutex> lock (slot.mutex);
        // After the swap the parameter owns the old layer. A null argument leaves the slot empty,
        // and the next getInstance builds the default again.
        std::swap (slot.layer, layer);

        if (slot.layer != nullptr)
            watchShutdown (slot);
    }

    // The replaced layer goes outside the lock: its pedals' threads may be asking for the instance.
    layer.reset();
}

} // namespace dori
