#include "fuzz/AssertionAbort.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
std::atomic<bool> inInput{ false };
} // namespace

// The fuzz targets link with --wrap=LLVMFuzzerTestOneInput: libFuzzer calls this, which calls the target's own.
extern "C" int __real_LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
extern "C" int __wrap_LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int __wrap_LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    inInput = true;
    const auto result = __real_LLVMFuzzerTestOneInput (data, size);
    inInput = false;
    return result;
}

namespace fuzz
{

void AssertionAbort::logMessage (const juce::String& message)
{
    std::fprintf (stderr, "%s\n", message.toRawUTF8());

    // The framework's wording of a failed jassert, with the file and line after it. Only an input's: at exit the
    // framework's leak detector and singletons report the objects a target keeps for the whole process on purpose
    // (LeakSanitizer follows the memory itself).
    if (inInput && message.startsWith ("JUCE Assertion failure"))
        std::abort();
}

AssertionAbort& AssertionAbort::getInstance()
{
    // Never destroyed: the framework's logger asserts at its destruction that it is no longer the current one, and
    // objects destroyed at exit may still report through it.
    static auto* instance = new AssertionAbort();
    return *instance;
}

namespace
{
// Linked into each target as a source of its own, so the linker cannot leave it out as it may an unused archive
// member.
[[maybe_unused]] const bool installed = []
{
    juce::Logger::setCurrentLogger (&AssertionAbort::getInstance());
    return true;
}();
} // namespace

} // namespace fuzz
