// Feeds arbitrary text to the effect-library reader and the firmware checker, and compares what the reader
// accepts with the library the program carries (resource 50).

#include "editor/devices/nfour_modules/ZxNEffectLibrary.h"
#include "editor/devices/nfour_modules/ZxNFirmwareChecker.h"
#include "editor/wiring/KivWiring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
std::unique_ptr<dori::ZxNEffectLibrary> carried;
}

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    dori::KivWiring::install();
    carried = std::make_unique<dori::ZxNEffectLibrary>();

    if (carried->getResult().failed())
        std::abort();

    std::atexit ([] { carried.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The definitions are UTF-8 text; other bytes are no definition (and the framework's text reader asserts).
    if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int)size))
        return 0;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int)size);

    if (text.isEmpty())
        return 0;

    dori::ZxNEffectLibrary library (text);

    if (library.getResult().failed())
    {
        if (! library.getModels().empty() || ! library.getEffects().empty())
            std::abort();
    }
    else
    {
        for (const auto& effect : library.getEffects())
            if (effect == nullptr || effect->modelMask == 0 || (effect->modelMask & ~0x11111111u) != 0)
                std::abort();

        dori::ZxNEffectLibrary::Effects differences;
        carried->getAddedEffects (library, differences);
        carried->getChangedEffects (library, differences);
        library.getAddedEffects (*carried, differences);
        carried->isSameAs (library);

        if (! library.isSameAs (library))
            std::abort();
    }

    // Every report line ends in CR LF.
    const dori::ZxNFirmwareChecker checker (text);

    if (checker.getReport().isNotEmpty() && ! checker.getReport().endsWith ("\r\n"))
        std::abort();

    return 0;
}
