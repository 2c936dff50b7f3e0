#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace dori
{

class KivDevice;
class KivDeviceManager;

/** Makes the model object of an n or FOUR pedal for the hardware device manager, which lives in the
    library below and reaches these classes only through the maker that install() registers.
*/
class ZxNModelFactory
{
public:
    /** Registers the maker with KivHrdwDeviceManager; part of the program's one installation call. */
    static void install();

    /** The model with this identity sub-type (0, 2, 3, 4, 12 to 15), unopened, owned by a shared pointer;
        empty for any other sub-type.
    */
    static std::shared_ptr<KivDevice> createDevice (KivDeviceManager* manager, int subType, const juce::String& name);
};

} // namespace dori
