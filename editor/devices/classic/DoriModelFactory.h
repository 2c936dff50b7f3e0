#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace dori
{

class KivDevice;
class KivDeviceManager;

/** Makes the model object of a 1on or ZivuvOzoru pedal for the hardware device manager, which lives in the
    library below and reaches these classes only through the maker that install() registers.
*/
class DoriModelFactory
{
public:
    /** Registers the maker with KivHrdwDeviceManager; part of the program's one installation call. */
    static void install();

    /** The model with this SysEx device id, unopened, owned by a shared pointer; empty for any other id. */
    static std::shared_ptr<KivDevice> createDevice (KivDeviceManager* manager, int deviceId, const juce::String& name);
};

} // namespace dori
