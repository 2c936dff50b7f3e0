/*
 * Builds in memory what a virtual pedal starts with: its patches, its module files and the effect
 * list that names them. Patches come from the configuration and cell number alone. The modules are
 * picked from the bundled catalogue by sub-type and firmware, read from the bundled archive and
 * cached, and the list, the size total and the left-out name all draw on that one cached
 * selection, so they agree with each other.
 */
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"

#include "common/app/BinResManager.h"

#include <map>
#include <mutex>

namespace dori
{

namespace
{
// Lowest byte first whatever the machine's own order: 0x0102 is stored as 02 01 00 00.
void putLittleEndian32 (juce::uint32 value, juce::uint8* at)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (juce::uint8) (value >> (8 * i));
}

// Exactly four characters go out, without the terminating NUL, so a tag must have at least four.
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
    // Integer division rounds up to the next multiple of 4: a text of 21 characters takes 22 bytes
    // with its NUL and is padded to 24.
    const auto padded = (bytes + 3) / 4 * 4;

    out.writeInt (padded);
    out.write (utf8.getAddress(), (size_t)bytes);

    for (int i = bytes; i < padded; ++i)
        out.writeByte (0);
}
} // namespace

juce::MemoryBlock VirtualZxNContent::makePatch (const VirtualZxNPedal::Config& config, int cell)
{
    // At least one unit, so that the id table and the EDTB chunk are never empty.
    const auto units = juce::jmax (1, config.maxUnits);
    juce::MemoryOutputStream out;

    // Header: tag, length (written below), family, unit count, model mask, two zero bytes, the name, unit ids.
    writeTag (out, "PTCF");
    // A placeholder at offset 4, since the length is known only once all chunks are written.
    out.writeInt (0);
    out.writeInt (config.familyType);
    out.writeInt (units);
    out.writeInt64 ((juce::int64)config.modelMask);
    out.writeShort (0);

    // Cells count from 0 but names from 1: cell 0 becomes "Cell 001", eight characters that the
    // loop below fills up with blanks.
    auto name = ("Cell " + juce::String (cell + 1).paddedLeft ('0', 3)).substring (0, 10);
    out.write (name.toRawUTF8(), (size_t)name.getNumBytesAsUTF8());

    // The name field is always 10 bytes wide, which puts the unit ids at offset 36.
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
    // 100 is binary 1100100: bit 0 is 0, so byte 7 stays 0, and the remaining bits give 50 (0x32)
    // in byte 8.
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
    // Taken before the filling below: one unit and cell 0 give 124 bytes, and the header says 124
    // however large patchSize is.
    putLittleEndian32 ((juce::uint32)patch.getSize(), static_cast<juce::uint8*> (patch.getData()) + 4);

    // Only ever grows the patch; one already longer than patchSize keeps its full length.
    if ((int)patch.getSize() < config.patchSize)
        patch.setSize ((size_t)config.patchSize, true);

    return patch;
}

//==============================================================================
namespace
{
constexpr int catalogueResourceId = 53;
constexpr int modulesResourceId = 52;
// Offset in a module file of its four version characters.
constexpr int moduleVersionAt = 89;

/** What a pedal of one model and firmware starts with in its list. */
struct Selection
{
    std::vector<VirtualZxNContent::ModuleFile> modules;
    // Name of a module that suits the model but is absent from its list; empty when no selection
    // could be made.
    juce::String leftOut;
};

// Finds the entry ignoring letter case; the block stays empty when the archive has no such entry
// or it cannot be opened.
juce::MemoryBlock readModule (juce::ZipFile& archive, const juce::String& name)
{
    juce::MemoryBlock bytes;
    const auto index = archive.getIndexOfFileName (name, true);

    if (index < 0)
        return bytes;

    std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (index));

    if (stream != nullptr)
        stream->readIntoMemoryBlock (bytes);

    return bytes;
}

// Never returns null: an unknown sub-type, unreadable resources or too few modules give an empty
// selection. Otherwise the modules differ on purpose: one left out, one listed but not installed,
// and one, if any qualifies, at an older version.
std::shared_ptr<const Selection> makeSelection (int subType, const juce::String& firmware)
{
    auto selection = std::make_shared<Selection>();
    juce::uint32 mask = 0;
    const auto highest = VirtualZxNContent::getHighestVersion (subType, firmware, mask);
    const auto catalogue = juce::parseXML (cmn::BinResManager::getString (catalogueResourceId));
    std::unique_ptr<juce::ZipFile> archive (cmn::BinResManager::getZipFile (modulesResourceId));

    if (mask == 0 || catalogue == nullptr || archive == nullptr)
        return selection;

    std::vector<VirtualZxNContent::ModuleFile> runs;

    for (auto* group : catalogue->getChildWithTagNameIterator ("group"))
    {
        const auto category = group->getIntAttribute ("id");

        for (auto* effect : group->getChildWithTagNameIterator ("effect"))
        {
            // Keeps only this model's bits. For sub-type 2 with firmware "2.1" the mask is 0xF00
            // and the highest 0x200: 0x110 becomes 0x100 and is taken, 0x300 is too new, and 0x020
            // becomes 0, not meant for this model.
            const auto version = (juce::uint32)effect->getStringAttribute ("ver").getHexValue32() & mask;
            const auto fileName = effect->getStringAttribute ("file_name");

            if (version == 0 || version > highest || fileName.isEmpty())
                continue;

            VirtualZxNContent::ModuleFile module;
            module.name = fileName;
            module.effectId = effect->getStringAttribute ("id").getHexValue32();
            module.category = category;
            module.version = effect->getStringAttribute ("file_ver");
            module.installed = true;
            runs.push_back (std::move (module));
        }
    }

    // Three are needed so that at least one is still installed after one is left out and one is
    // marked as not installed.
    if (runs.size() < 3)
        return selection;

    selection->leftOut = runs.back().name;
    runs.pop_back();
    // It keeps its record in the list, but its bytes are not read below.
    runs.back().installed = false;

    for (auto& module : runs)
    {
        // Versions are compared as text, and only the first match is lowered.
        if (module.category != 1 && module.version > juce::String ("1.00"))
        {
            module.version = "1.00";
            break;
        }
    }

    for (auto& module : runs)
    {
        if (! module.installed)
            continue;

        // A module missing from the archive has no bytes, and the size check then skips the
        // version stamp.
        module.bytes = readModule (*archive, module.name);

        // The older file names its own version.
        if (module.bytes.getSize() > (size_t)moduleVersionAt + 4)
            memcpy (static_cast<char*> (module.bytes.getData()) + moduleVersionAt, module.version.toRawUTF8(), 4);
    }

    // The list keeps its modules category by category; the catalogue's groups already come in that order.
    selection->modules = std::move (runs);
    return selection;
}

/** Every pedal of one model and firmware starts alike: the catalogue is read once for each. */
std::shared_ptr<const Selection> selectionFor (const VirtualZxNPedal::Config& config)
{
    static std::mutex mutex;
    static std::map<std::pair<int, juce::String>, std::shared_ptr<const Selection>> cache;

    // Held while the selection is built too, so a second caller waits for the first result instead
    // of reading the resources again.
    const std::lock_guard<std::mutex> guard (mutex);
    auto& entry = cache[{ config.subType, config.firmware }];

    // The map creates a null entry on first use. An empty selection is not null, so a failed one
    // is kept and not tried again.
    if (entry == nullptr)
        entry = makeSelection (config.subType, config.firmware);

    return entry;
}
} // namespace

// The reference stays valid after the temporary pointer is gone, because the static cache keeps
// the selection and never drops it.
const std::vector<VirtualZxNContent::ModuleFile>&
VirtualZxNContent::getModuleFiles (const VirtualZxNPedal::Config& config)
{
    return selectionFor (config)->modules;
}

juce::String VirtualZxNContent::getLeftOutModule (const VirtualZxNPedal::Config& config)
{
    return selectionFor (config)->leftOut;
}

// The list file counts as well as the installed modules.
juce::uint32 VirtualZxNContent::getStartingFilesSize (const VirtualZxNPedal::Config& config)
{
    auto size = (juce::uint32)effectListSize;

    for (const auto& module : selectionFor (config)->modules)
        if (module.installed)
            size += (juce::uint32)module.bytes.getSize();

    return size;
}

// Each model owns four bits of a catalogue version word: mask receives those bits and the result
// is the highest generation within them that the firmware runs. Firmware is compared as text.
juce::uint32 VirtualZxNContent::getHighestVersion (int subType, const juce::String& firmware, juce::uint32& mask)
{
    // The n pedals run a later generation from a firmware threshold on; the FOUR pedals have one generation.
    const auto below = [&firmware] (const char* threshold) { return firmware.compare (threshold) < 0; };

    switch (subType)
    {
        case 0:
            mask = 0xF;
            return below ("3.0") ? 0x2 : 0x3;
        case 2:
            mask = 0xF00;
            return below ("2.0") ? 0x100 : 0x200;
        case 3:
            mask = 0xF0;
            return below ("2.0") ? 0x10 : 0x20;
        case 4:
            mask = 0xF000;
            return below ("2.0") ? 0x1000 : 0x2000;
        case 12:
        case 13:
        case 14:
        case 15:
            // Sub-type 12 shifts by 16, giving mask 0xF0000 and generation 0x10000.
            mask = 0xFu << (4 * (subType - 8));
            return 0x1u << (4 * (subType - 8));
        default:
            // A zero mask tells makeSelection that there is nothing to choose from.
            mask = 0;
            return 0;
    }
}

// The list is a zero-filled block of fixed size, cut into 26-byte records. Each run of modules of
// one category stands between a '>' record and a '<' record.
juce::MemoryBlock VirtualZxNContent::makeEffectList (const VirtualZxNPedal::Config& config)
{
    juce::MemoryBlock list ((size_t)effectListSize, true);
    auto* data = static_cast<juce::uint8*> (list.getData());
    const auto& modules = getModuleFiles (config);
    const int records = effectListSize / 26;
    int at = 0;
    int open = -1;

    // Three marks, then the category at byte 4; the other bytes stay zero.
    const auto categoryRecord = [&] (char mark, int category)
    {
        memset (data + at, mark, 3);
        data[at + 4] = (juce::uint8)category;
        at += 26;
    };

    for (const auto& module : modules)
    {
        // A list longer than the file would not fit the pedal: the modules beyond are left out.
        if (at / 26 + (module.category != open ? 3 : 2) > records)
            break;

        if (module.category != open)
        {
            if (open >= 0)
                categoryRecord ('<', open);

            categoryRecord ('>', module.category);
            open = module.category;
        }

        auto* entry = data + at;
        // A record holds the name in bytes 0 to 12, the version in 13 to 16, the installed flag at
        // 18 and the effect id in 19 to 22. A name of 13 bytes or more fills its field with no NUL
        // after it.
        memcpy (entry, module.name.toRawUTF8(), juce::jmin ((size_t)13, (size_t)module.name.getNumBytesAsUTF8()));
        memcpy (entry + 13, module.version.toRawUTF8(),
                juce::jmin ((size_t)4, (size_t)module.version.getNumBytesAsUTF8()));
        entry[17] = 0;
        entry[18] = module.installed ? 1 : 0;
        putLittleEndian32 ((juce::uint32)module.effectId, entry + 19);
        at += 26;
    }

    if (open >= 0)
        categoryRecord ('<', open);

    return list;
}

} // namespace dori
