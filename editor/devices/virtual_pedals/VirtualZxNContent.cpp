#include "editor/devices/virtual_pedals/VirtualZxNContent.h"

namespace dori
{

namespace
{
void putLittleEndian32 (juce::uint32 value, juce::uint8* at)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (juce::uint8) (value >> (8 * i));
}

void writeTag (juce::MemoryOutputStream& out, const char* tag)
{
    out.write (tag, 4);
}

/** A text chunk: the UTF-8 bytes, one NUL, zeros up to a multiple of 4; no bytes at all for no text. */
void writeTextChunk (juce::MemoryOutputStream& out, const char* tag, const juce::String& text)
{
    writeTag (out, tag);

    if (text.isEmpty())
    {
        out.writeInt (0);
        return;
    }

    const auto utf8 = text.toUTF8();
    const auto bytes = (int)utf8.sizeInBytes(); // with its NUL
    const auto padded = (bytes + 3) / 4 * 4;

    out.writeInt (padded);
    out.write (utf8.getAddress(), (size_t)bytes);

    for (int i = bytes; i < padded; ++i)
        out.writeByte (0);
}
} // namespace

const std::vector<VirtualZxNContent::ModuleFile>& VirtualZxNContent::getModuleFiles()
{
    static const std::vector<ModuleFile> modules = {
        { "COMPRESS.VD2", 0x01000010, 1, 9216 },
        { "OVERDRIV.VD2", 0x03000010, 3, 14336 },
        { "DELAY.VD2", 0x08000010, 8, 20480 },
        { "HALL.VD2", 0x09000010, 9, 30720 },
    };

    return modules;
}

juce::MemoryBlock VirtualZxNContent::makePatch (const VirtualZxNPedal::Config& config, int cell)
{
    const auto units = juce::jmax (1, config.maxUnits);
    juce::MemoryOutputStream out;

    // Header: tag, length (written below), family, unit count, model mask, two zero bytes, the name, unit ids.
    writeTag (out, "PTCF");
    out.writeInt (0);
    out.writeInt (config.familyType);
    out.writeInt (units);
    out.writeInt64 ((juce::int64)config.modelMask);
    out.writeShort (0);

    auto name = ("Cell " + juce::String (cell + 1).paddedLeft ('0', 3)).substring (0, 10);
    out.write (name.toRawUTF8(), (size_t)name.getNumBytesAsUTF8());

    for (int i = name.getNumBytesAsUTF8(); i < 10; ++i)
        out.writeByte (' ');

    for (int i = 0; i < units; ++i)
        out.writeInt (0);

    writeTextChunk (out, "TXJ1", {});
    writeTextChunk (out, "TXE1", "Virtual pedal, cell " + juce::String (cell + 1));

    writeTag (out, "EDTB");
    out.writeInt (24 * units);

    for (int i = 0; i < 24 * units; ++i)
        out.writeByte (0);

    // Patch-level values: volume 100 (bit 0 in byte 7's top bit, bits 1-6 in byte 8), and for the n pedals the
    // two fixed bytes 9 and 10.
    juce::uint8 values[12] = {};
    const int volume = 100;
    values[7] = (juce::uint8) ((volume & 1) << 7);
    values[8] = (juce::uint8) ((volume >> 1) & 0x3F);

    if (config.familyType == 1)
    {
        values[9] = 0x84;
        values[10] = 0x0C;
    }

    writeTag (out, "PPRM");
    out.writeInt ((int)sizeof (values));
    out.write (values, sizeof (values));

    // The header's length is that of the five chunks, where the zero filling starts.
    juce::MemoryBlock patch (out.getData(), out.getDataSize());
    putLittleEndian32 ((juce::uint32)patch.getSize(), static_cast<juce::uint8*> (patch.getData()) + 4);

    if ((int)patch.getSize() < config.patchSize)
        patch.setSize ((size_t)config.patchSize, true);

    return patch;
}

juce::MemoryBlock VirtualZxNContent::makeModuleFile (const ModuleFile& module)
{
    juce::MemoryBlock bytes ((size_t)juce::jmax (8, module.size), true);
    auto* data = static_cast<juce::uint8*> (bytes.getData());

    memcpy (data, "VDLF", 4);
    putLittleEndian32 ((juce::uint32)module.size, data + 4);

    // A pattern that differs between modules and covers every byte value.
    auto seed = (juce::uint32)module.effectId;

    for (int i = 8; i < module.size; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        data[i] = (juce::uint8) (seed >> 24);
    }

    return bytes;
}

juce::MemoryBlock VirtualZxNContent::makeEffectList()
{
    juce::MemoryBlock list ((size_t)effectListSize, true);
    auto* data = static_cast<juce::uint8*> (list.getData());
    int at = 0;

    const auto categoryRecord = [&] (char mark, int category)
    {
        memset (data + at, mark, 3);
        data[at + 4] = (juce::uint8)category;
        at += 26;
    };

    for (const auto& module : getModuleFiles())
    {
        categoryRecord ('>', module.category);

        auto* entry = data + at;
        memcpy (entry, module.name, juce::jmin ((size_t)13, strlen (module.name)));
        memcpy (entry + 13, "1.00", 4);
        entry[17] = 0;
        entry[18] = 1;
        putLittleEndian32 ((juce::uint32)module.effectId, entry + 19);
        at += 26;

        categoryRecord ('<', module.category);
    }

    return list;
}

} // namespace dori
