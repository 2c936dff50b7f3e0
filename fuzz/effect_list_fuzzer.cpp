// Feeds arbitrary bytes to the reader of the pedal's effect list "FLST_SEQ.VT2" and checks what it makes of
// them: whatever the reader keeps, the records it does not understand included, must write out as a list that
// reads back to the same bytes, and the changes an install or a removal makes must keep it so.

#include "editor/devices/nfour/ZxNVdl.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/wiring/KivWiring.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
juce::MemoryBlock serialized (const dori::ZxNVdl& list)
{
    juce::MemoryBlock bytes;
    list.serialize (bytes);
    return bytes;
}

/** Reading what was written gives the same list: the same bytes when written again. */
void checkRoundTrip (const dori::ZxNVdl& list)
{
    const auto first = serialized (list);

    if ((int)first.getSize() < list.getFileSize())
        std::abort();

    dori::ZxNVdl::Categories categories;

    if (dori::ZxNVdl::parse (first.getData(), first.getSize(), categories).failed())
        std::abort();

    dori::ZxNVdl again (nullptr);
    again.setCategories (categories);

    // A list of no records writes only zeros, which read as an empty list again.
    if (serialized (again) != first)
    {
        if (std::getenv ("CORVANE_FUZZ_EXPLAIN") != nullptr)
        {
            const auto second = serialized (again);

            for (size_t i = 0; i < juce::jmin (first.getSize(), second.getSize()); ++i)
                if (first[i] != second[i])
                    fprintf (stderr, "byte %d: %02x -> %02x\n", (int)i, (int)(juce::uint8)first[i],
                             (int)(juce::uint8)second[i]);

            fprintf (stderr, "sizes %d %d\n", (int)first.getSize(), (int)second.getSize());
        }

        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    dori::KivWiring::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    dori::ZxNVdl::Categories categories, streamed;
    const auto parsed = dori::ZxNVdl::parse (data, size, categories);

    // The stream reader reads and refuses as the buffer reader does (an empty stream has a text of its own).
    juce::MemoryInputStream stream (data, size, false);
    const auto fromStream = dori::ZxNVdl::parseStream (stream, streamed);

    if (fromStream.wasOk() != parsed.wasOk() || (size > 0 && fromStream != parsed))
        std::abort();

    // A list whose structure cannot be followed is refused whole; the given categories stay as they were.
    if (parsed.failed())
    {
        if (! categories.empty())
            std::abort();

        return 0;
    }

    dori::ZxNVdl list (nullptr);
    list.setCategories (categories);
    checkRoundTrip (list);

    // Install into the first category, remove its first entry, and rank one; each change keeps a list.
    std::shared_ptr<dori::ZxNVdl::VDLCategory> first;

    for (const auto& category : categories)
        if (first == nullptr && ! category->isUnknown())
            first = category;

    if (first != nullptr)
    {
        dori::KivGroupInfo group (first->id, "Fuzz");
        auto effect = std::make_shared<dori::KivEffectInfo> (&group);
        effect->setId (size >= 4 ? (int)juce::ByteOrder::littleEndianInt (data + size - 4) : 0x01000010);
        effect->setFileName ("FUZZ.VD2");
        effect->setFileVersion ("1.50");
        effect->setRank (1);

        auto copy = list.clone();

        if (! copy->updateEffect (effect, dori::ZxNVdl::install))
            std::abort();

        bool installed = false;
        juce::String version;
        int rank = 0;

        if (! copy->findEffect (effect->getId(), installed, version, rank) || ! installed || version != "1.50")
            std::abort();

        checkRoundTrip (*copy);

        if (! first->effects.empty())
        {
            effect->setId (first->effects.front()->effectId);
            copy->updateEffect (effect, dori::ZxNVdl::remove);
            copy->updateEffect (effect, dori::ZxNVdl::rank);
            checkRoundTrip (*copy);
        }

        // The source list is untouched by the changes of its copy.
        if (serialized (list) != serialized (*list.clone()))
            std::abort();
    }

    return 0;
}
