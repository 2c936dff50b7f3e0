// Feeds arbitrary bytes to the reader of effect-module files (".VD2"): the header, the chunk walk, the parameter
// text and the icon. A file the reader accepts must have every chunk inside it.

#include "editor/devices/nfour_modules/ZxNEffectFile.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivParamInfo.h"
#include "editor/wiring/KivWiring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    dori::KivWiring::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    const dori::ZxNEffectFile file (bytes);

    if (! file.isValid())
    {
        if (file.getEffectId() != 0 || ! file.getData().isEmpty() || file.getTags().size() != 0)
            std::abort();

        return 0;
    }

    if (file.getData().getSize() > size || file.getIconData().getSize() > size)
        std::abort();

    dori::KivEffectInfo owner;
    dori::Vector<std::shared_ptr<dori::KivParamInfo>> params;
    file.readParameters (&owner, params);

    for (const auto& param : params)
        if (param == nullptr || param->getName().isEmpty() || param->getParent() != &owner)
            std::abort();

    // The icon is small in the modules; a file may claim any size, so only modest ones are drawn.
    if (file.getIconData().getSize() < 8192)
        file.getIcon (48, juce::Graphics::lowResamplingQuality);

    return 0;
}
