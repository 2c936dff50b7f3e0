// The virtual n/FOUR pedal on its own ports: its replies byte for byte, what it starts with, and what it
// refuses, as a program would see them on the wire.

#include "common/app/BinResManager.h"
#include "editor/devices/nfour/ZxNUtils.h"
#include "editor/devices/nfour/ZxNVdl.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivGroupInfo.h"
#include "tests/devices/MidiRecorder.h"

#include <gtest/gtest.h>

#include <map>

using dori::VirtualMidiPortPair;
using dori::VirtualZxNContent;
using dori::VirtualZxNPedal;
using dori::ZxNUtils;
using test::fromHex;
using test::MidiRecorder;
using test::toHex;

namespace
{
/** A pedal on its own port pair, with the program's input open and started and its output open. */
class PedalOnPorts
{
public:
    // Members are initialised in the order of their declaration, so pair exists before the pedal
    // that is built on it. The input is opened in the body because it needs the recorder, which is
    // declared after the pedal.
    explicit PedalOnPorts (const char* modelName, const char* firmware = "2.20")
        : pair (std::make_shared<VirtualMidiPortPair> (juce::String ("dori ") + modelName + " 1"))
        , pedal (std::make_unique<VirtualZxNPedal> (
              pair, VirtualZxNPedal::makeConfig (*VirtualZxNPedal::findModel (modelName), firmware)))
    {
        input = pair->openInput (&recorder);
        output = pair->openOutput();
        input->start();
    }

    void send (const juce::String& hex) { output->sendMessageNow (fromHex (hex)); }
    void send (const juce::MemoryBlock& bytes)
    {
        output->sendMessageNow (juce::MidiMessage (bytes.getData(), (int)bytes.getSize()));
    }

    /** Sends a request and returns the replies it brings (as many as asked for), or "none". */
    template<typename Request>
    juce::String ask (const Request& request, size_t replies = 1)
    {
        // The count is taken before sending, so a reply that arrives at once is still counted as
        // an answer to this request.
        const auto before = recorder.size();
        send (request);

        // All the replies must arrive within two seconds. If only some do, the result is still
        // "none", so a partial answer is never returned as if it were whole.
        if (! recorder.waitFor (before + replies, 2000))
            return "none";

        juce::StringArray hex;

        for (auto i = before; i < before + replies; ++i)
            hex.add (toHex (recorder.getMessage (i)));

        return hex.joinIntoString (" | ");
    }

    std::shared_ptr<VirtualMidiPortPair> pair;
    std::unique_ptr<VirtualZxNPedal> pedal;
    // Declared before input, so it is destroyed after it: the input holds a pointer to the
    // recorder.
    MidiRecorder recorder;
    std::unique_ptr<dori::MidiInputPort> input;
    std::unique_ptr<dori::MidiOutputPort> output;
};

juce::MemoryBlock patchOf (const juce::String& replyHex)
{
    const auto reply = fromHex (replyHex);
    // The encoded patch starts after 13 bytes: five of command, six of address and two of length.
    // Behind it come five checksum bytes and F7, which makes 13 + 6 = 19 bytes that are not patch.
    const auto bytes = ZxNUtils::decode7in8 (reply.getRawData() + 13, reply.getRawDataSize() - 19);
    return juce::MemoryBlock (bytes.getRawDataPointer(), (size_t)bytes.size());
}

/** F0 52 00 6E 45 <address> <length> <7-in-8 patch> <crc> F7, the CRC changed by crcChange. */
juce::MemoryBlock writeRequest (int midiBank, int bank, int index, const juce::MemoryBlock& patch,
                                juce::uint32 crcChange = 0)
{
    juce::MemoryBlock m;

    for (int b : { 0xF0, 0x52, 0x00, 0x6E, 0x45 })
    {
        const auto byte = (juce::uint8)b;
        m.append (&byte, 1);
    }

    // Each number becomes two groups of seven bits, the low one first. A length of 736 is 5 * 128
    // + 96 and travels as 60 05. The length is that of the decoded patch, not of the encoded bytes
    // that follow.
    for (auto value : { midiBank, bank, index, (int)patch.getSize() })
    {
        const auto g = ZxNUtils::encode7bitGroups ((juce::uint32)value, 2);
        m.append (g.getRawDataPointer(), 2);
    }

    const auto* data = static_cast<const juce::uint8*> (patch.getData());
    const auto encoded = ZxNUtils::encode7in8 (data, (int)patch.getSize());
    m.append (encoded.getRawDataPointer(), (size_t)encoded.size());

    // The checksum covers the plain patch, before encoding. XOR with 0 leaves it right and with 1
    // flips its lowest bit. Thirty-two bits need five groups of seven, hence the five bytes
    // appended next.
    const auto crc = ZxNUtils::encodeBitStream32 (ZxNUtils::crc32 (data, (juce::uint32)patch.getSize()) ^ crcChange);
    m.append (crc.getRawDataPointer(), 5);

    const juce::uint8 end = 0xF7;
    m.append (&end, 1);
    return m;
}

// Puts the real clock back even when an ASSERT ends the test early, since the installed source
// refers to a local variable of that test.
struct ClockRestorer
{
    ~ClockRestorer() { dori::KivClock::setSource ({}); }
};
} // namespace

//==============================================================================
TEST (VirtualZxNPedal, AnswersTheIdentityAndInformationRequestsByteForByte)
{
    PedalOnPorts p ("V3i", "2.20");

    // The last four bytes before F7 are the firmware version as ASCII text: 32 2E 32 30 reads
    // "2.20".
    EXPECT_EQ (p.ask ("F0 7E 00 06 01 F7"), "F0 7E 00 06 02 52 6E 00 04 00 32 2E 32 30 F7");
    // The device id 7F addresses every device, so the reply must be the same as for the pedal's
    // own id 00.
    EXPECT_EQ (p.ask ("F0 7E 7F 06 01 F7"), "F0 7E 00 06 02 52 6E 00 04 00 32 2E 32 30 F7");

    // 150 cells, 736 bytes, 100 to a MIDI bank, 3 to a bank; 7 units; the model's mask 8.
    EXPECT_EQ (p.ask ("F0 52 00 6E 44 F7"), "F0 52 00 6E 43 16 01 60 05 64 00 03 00 00 00 F7");
    EXPECT_EQ (p.ask ("F0 52 00 6E 48 F7"), "F0 52 00 6E 47 01 00 00 00 00 08 00 00 00 00 00 00 00 00 00 07 F7");

    // The replies here carry the code just below that of their request: 44 brings 43, 48 brings 47
    // and 55 brings 54.
    const auto vdl = fromHex (p.ask ("F0 52 00 6E 55 F7"));
    EXPECT_EQ (vdl.getRawDataSize(), 96);
    EXPECT_EQ (toHex (vdl.getRawData(), 5), "F0 52 00 6E 54");

    EXPECT_EQ (p.ask ("F0 52 00 6E 64 0A F7"), "F0 52 00 6E 64 09 78 00 00 00 00 00 00 00 00 F7");

    // Each pair is a command and the status expected in its acknowledgement. The last one is a
    // known command with a byte too many; it gets 07, the same status as a patch of the wrong
    // length.
    for (const auto& [request, ack] : { std::pair ("50", "00"),
                                        { "51", "00" },
                                        { "52", "00" },
                                        { "53", "00" },
                                        { "56", "00" },
                                        { "57", "00" },
                                        { "7A", "0D" },
                                        { "50 00", "07" } })
        EXPECT_EQ (p.ask (juce::String ("F0 52 00 6E ") + request + " F7"),
                   juce::String ("F0 52 00 6E 00 ") + ack + " F7")
            << request;

    // Other makers and device ids are not its business.
    p.send ("F0 52 00 65 55 F7");
    p.send ("F0 43 00 6E 55 F7");
    // The ignored messages bring nothing that could be waited for, so an ordinary request follows
    // to show that the pedal still answers normally.
    EXPECT_EQ (p.ask ("F0 52 00 6E 50 F7"), "F0 52 00 6E 00 00 F7");
}

TEST (VirtualZxNPedal, ShortensTheInformationRepliesItIsToldTo)
{
    PedalOnPorts p ("V5i", "3.00");
    // The number is a count of replies: the next two are cut short and the third is complete
    // again, as the expectations below follow in order.
    p.pedal->setShortInfoReplies (2);

    EXPECT_EQ (p.ask ("F0 52 00 6E 44 F7"), "F0 52 00 6E 43 48 01 60 F7");
    EXPECT_EQ (p.ask ("F0 52 00 6E 48 F7"), "F0 52 00 6E 47 01 00 00 F7");
    // This model has 200 cells, sent as 48 01 (72 + 128), with four cells to a bank where the V3i
    // has three.
    EXPECT_EQ (p.ask ("F0 52 00 6E 44 F7"), "F0 52 00 6E 43 48 01 60 05 64 00 04 00 00 00 F7");
}

TEST (VirtualZxNPedal, StartsWithAWholePatchInEveryCellAndItsFiles)
{
    for (const char* model : { "V5i", "Z1u" })
    {
        SCOPED_TRACE (model);
        PedalOnPorts p (model, "1.00");
        const auto& config = p.pedal->getConfig();

        // Every cell is examined, not a sample, because a single malformed patch would upset any
        // test that happens to use its cell.
        for (int cell = 0; cell < config.cellCount; ++cell)
        {
            const auto patch = p.pedal->getCellPatch (cell);
            const auto* data = static_cast<const juce::uint8*> (patch.getData());
            ASSERT_EQ ((int)patch.getSize(), config.patchSize);

            EXPECT_EQ (juce::String ((const char*)data, 4), "PTCF");
            EXPECT_EQ ((int)juce::ByteOrder::littleEndianInt (data + 8), config.familyType);
            EXPECT_EQ ((int)juce::ByteOrder::littleEndianInt (data + 12), config.maxUnits);
            EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (data + 16), config.modelMask);
            // The name field is ten characters wide and padded with spaces: "Cell 001" has eight,
            // so two spaces follow.
            EXPECT_EQ (juce::String ((const char*)data + 26, 10),
                       "Cell " + juce::String (cell + 1).paddedLeft ('0', 3) + "  ");

            // The chunks follow the header without gaps, and zeros follow the last one.
            auto at = 36 + 4 * config.maxUnits;
            // The fixed header ends at 36, right behind the name at 26 to 35, and then come four
            // bytes for each unit. The chunks start there.
            juce::StringArray tags;

            // The walk ends at a zero where a tag would begin, or when fewer than eight bytes are
            // left, so a chunk's head is never read beyond the patch.
            while (at + 8 <= (int)patch.getSize() && data[at] != 0)
            {
                tags.add (juce::String ((const char*)data + at, 4));
                // A chunk is a four-letter tag, a little-endian length and then that many bytes.
                // The length leaves out the eight bytes of the head, so they are added here.
                at += 8 + (int)juce::ByteOrder::littleEndianInt (data + at + 4);
            }

            ASSERT_EQ (tags, juce::StringArray ({ "TXJ1", "TXE1", "EDTB", "PPRM" }));
            // The length stored in the header runs to the end of the last chunk and excludes the
            // zeros that fill the patch up to its full size.
            EXPECT_EQ ((int)juce::ByteOrder::littleEndianInt (data + 4), at);

            // Here at is the first byte behind PPRM. The check that follows counts back from it:
            // 12 bytes for a head of 8 and data of 4, then 9 forward to the second data byte.
            for (int i = at; i < (int)patch.getSize(); ++i)
                ASSERT_EQ (data[i], 0) << i;

            // The PPRM chunk's two fixed bytes are the n pedals' only.
            EXPECT_EQ (data[at - 12 + 9], config.familyType == 1 ? 0x84 : 0x00);
        }

        EXPECT_EQ (p.pedal->getFile ("FLST_SEQ.VT2").getSize(), 8502u);
        // Adds up the installed modules only. The effect list's own 8502 bytes are subtracted
        // separately when the free memory is checked.
        juce::uint32 used = 0;
        int installed = 0;

        for (const auto& module : VirtualZxNContent::getModuleFiles (config))
        {
            if (! module.installed)
                continue;

            const auto file = p.pedal->getFile (module.name);
            EXPECT_EQ (file, module.bytes);
            EXPECT_EQ (juce::String (static_cast<const char*> (file.getData()), 4), "VDLF");
            used += (juce::uint32)file.getSize();
            ++installed;
        }

        // The one extra file is the effect list; modules that are not installed must leave no file
        // behind.
        EXPECT_EQ (p.pedal->getFileNames().size(), 1 + installed);
        EXPECT_EQ (p.pedal->getAvailableMemory(), config.totalMemory - used - 8502);
    }
}

TEST (VirtualZxNPedal, ListsTheCatalogueModulesItsFirmwareRunsOneOlderOneRemovedAndOneLeftOut)
{
    // The generation each model reads, as the catalogue's reader chooses it: the digit mask and the highest digit.
    const struct
    {
        const char* model;
        const char* firmware;
        // The mask selects one hexadecimal digit: 0xF000 with 0x2000 reads the fourth digit, up to
        // the value 2. For the last model the mask exceeds the range of int, so it is written with
        // a cast; a braced initialiser would reject it otherwise.
        int mask;
        int highest;
    } pedals[] = {
        { "V5i", "1.00", 0xF, 0x2 },         { "V5i", "3.00", 0xF, 0x3 },
        { "V3e", "1.10", 0xF00, 0x100 },     { "V3e", "2.20", 0xF00, 0x200 },
        { "V3i", "2.20", 0xF000, 0x2000 },   { "V3Az", "2.00", 0xF0, 0x20 },
        { "Z1u", "1.00", 0xF0000, 0x10000 }, { "R1Ov", "2.00", (int)0xF0000000, 0x10000000 },
    };

    for (const auto& [model, firmware, mask, highest] : pedals)
    {
        SCOPED_TRACE (juce::String (model) + " " + firmware);
        PedalOnPorts p (model, firmware);

        dori::Vector<std::shared_ptr<dori::KivGroupInfo>> groups;
        ASSERT_TRUE (
            dori::KivGroupInfo::readCatalogue (cmn::BinResManager::getString (53), mask, highest, groups).wasOk());
        std::vector<std::shared_ptr<dori::KivEffectInfo>> runs;

        for (const auto& group : groups)
            for (const auto& effect : group->effects.effects)
                if (effect->getFileName().isNotEmpty())
                    runs.push_back (effect);

        // Guards the loops below, which would prove little if the catalogue gave few effects or
        // none.
        ASSERT_GE (runs.size(), 20u);

        const auto list = p.pedal->getFile ("FLST_SEQ.VT2");
        dori::ZxNVdl::Categories categories;
        ASSERT_TRUE (dori::ZxNVdl::parse (list.getData(), list.getSize(), categories).wasOk());
        std::unique_ptr<juce::ZipFile> modules (cmn::BinResManager::getZipFile (52));
        ASSERT_NE (modules, nullptr);

        // The map holds plain pointers into categories, which therefore has to outlive it.
        std::map<int, const dori::ZxNVdl::VDLEffect*> listed;

        for (const auto& category : categories)
            for (const auto& entry : category->effects)
            {
                listed[entry->effectId] = entry.get();
                // The top byte of an effect id is its category, so an entry filed under the wrong
                // category is found here.
                EXPECT_EQ (category->id, entry->effectId >> 24) << entry->fileName;
            }

        // Every module of the catalogue falls into one of three exceptions or is present and up to
        // date; exactly one of each exception is expected per pedal.
        int older = 0, removed = 0, leftOut = 0;

        for (const auto& effect : runs)
        {
            const auto found = listed.find (effect->getId());

            // Absent from the list altogether, unlike a removed module, which is listed but has no
            // file.
            if (found == listed.end())
            {
                ++leftOut;
                EXPECT_EQ (effect->getFileName(), VirtualZxNContent::getLeftOutModule (p.pedal->getConfig()));
                EXPECT_FALSE (p.pedal->hasFile (effect->getFileName()));
                continue;
            }

            const auto& entry = *found->second;
            EXPECT_EQ (entry.fileName, effect->getFileName());
            // Entries are crossed off as they are matched, so whatever remains at the end is a
            // module the firmware does not run. The reference entry stays valid because it refers
            // to the category's object, not to the map.
            listed.erase (found);

            // A zero flag means that the list knows the module but the pedal does not hold it.
            if (entry.installedFlag == 0)
            {
                ++removed;
                EXPECT_FALSE (p.pedal->hasFile (entry.fileName));
                continue;
            }

            // The file on the pedal is the program's module, its header naming the version the list names.
            auto expected = p.pedal->getFile (entry.fileName);
            std::unique_ptr<juce::InputStream> stream (
                modules->createStreamForEntry (modules->getIndexOfFileName (entry.fileName)));
            ASSERT_NE (stream, nullptr) << entry.fileName;
            juce::MemoryBlock shipped;
            stream->readIntoMemoryBlock (shipped);
            // The four version characters at offset 89 are set to the listed version before the
            // comparison. An older module may therefore differ from the shipped file in those
            // bytes and nowhere else.
            memcpy (static_cast<char*> (shipped.getData()) + 89, entry.version.toRawUTF8(), 4);
            EXPECT_EQ (expected, shipped) << entry.fileName;

            if (entry.version != effect->getFileVersion())
            {
                ++older;
                EXPECT_LT (entry.version, effect->getFileVersion());
            }
        }

        EXPECT_TRUE (listed.empty()) << "listed modules the firmware does not run";
        EXPECT_EQ (older, 1);
        EXPECT_EQ (removed, 1);
        EXPECT_EQ (leftOut, 1);

        // The modules that fill the tests' own files are there on every pedal.
        for (const char* name : { "COMPRESS.VD2", "OVERDRIV.VD2", "DELAY.VD2", "HALL.VD2" })
            EXPECT_TRUE (p.pedal->hasFile (name)) << name;
    }
}

TEST (VirtualZxNPedal, SendsACellWithItsAddressLengthAndChecksum)
{
    // With four cells to a bank and 100 to a MIDI bank, the address 1, 5, 3 means 100 + 5 * 4 + 3
    // = 123. Valid banks are 0 to 24, so the 19 (25) used further down is the first one too high.
    PedalOnPorts p ("V5i", "3.00");

    // Cell 123: MIDI bank 1, bank 5, index 3.
    const auto reply = p.ask ("F0 52 00 6E 46 01 00 05 00 03 00 F7");
    EXPECT_TRUE (reply.startsWith ("F0 52 00 6E 45 01 00 05 00 03 00 60 05 ")) << reply.substring (0, 60);
    // Encoding adds one byte for each seven or part of seven: 736 / 7 rounds up to 106. With the
    // header, checksum and end byte the message has 861 bytes.
    EXPECT_EQ (fromHex (reply).getRawDataSize(), 13 + 736 + 106 + 5 + 1);
    EXPECT_EQ (patchOf (reply), p.pedal->getCellPatch (123));

    const auto message = fromHex (reply);
    const auto patch = p.pedal->getCellPatch (123);
    // Six from the end is the first of the five checksum bytes, with F7 as the last byte of the
    // message.
    EXPECT_EQ (ZxNUtils::decodeBitStream32 (message.getRawData() + message.getRawDataSize() - 6, 5),
               ZxNUtils::crc32 (patch.getData(), (juce::uint32)patch.getSize()));

    // An index past its bank, a bank past its MIDI bank, a cell past the last: no such patch.
    for (const char* address : { "00 00 00 00 04 00", "00 00 19 00 00 00", "02 00 00 00 00 00" })
        EXPECT_EQ (p.ask (juce::String ("F0 52 00 6E 46 ") + address + " F7"), "F0 52 00 6E 00 0A F7") << address;

    // Affects one patch reply only. The request that follows still gets a complete message, with a
    // checksum that does not fit its patch.
    p.pedal->corruptNextPatchCrcs (1);
    const auto corrupt = fromHex (p.ask ("F0 52 00 6E 46 00 00 00 00 00 00 F7"));
    EXPECT_NE (ZxNUtils::decodeBitStream32 (corrupt.getRawData() + corrupt.getRawDataSize() - 6, 5),
               ZxNUtils::crc32 (p.pedal->getCellPatch (0).getData(), 736));
}

TEST (VirtualZxNPedal, StoresAWrittenPatchOnlyWhenItsLengthAndChecksumHold)
{
    PedalOnPorts p ("V3i");
    const auto original = p.pedal->getCellPatch (40);
    // Taken from another cell, whose name differs, so a stored write and a refused one can be told
    // apart in cell 40. With three cells to a bank that cell is bank 13, index 1.
    auto patch = p.pedal->getCellPatch (2);

    // The last argument flips one bit of the checksum; the address and length are right, so 08
    // answers the checksum alone.
    EXPECT_EQ (p.ask (writeRequest (0, 13, 1, patch, 1)), "F0 52 00 6E 00 08 F7");
    // Bank 40 would begin at cell 120, past the 100 cells of a MIDI bank, so the address is
    // refused although the patch is sound.
    EXPECT_EQ (p.ask (writeRequest (0, 40, 0, patch)), "F0 52 00 6E 00 0A F7");

    auto shorter = patch;
    // The request is built after the cut, so its length field and checksum both fit 735 bytes. It
    // is refused for its size alone.
    shorter.setSize (735);
    EXPECT_EQ (p.ask (writeRequest (0, 13, 1, shorter)), "F0 52 00 6E 00 07 F7");
    EXPECT_EQ (p.pedal->getCellPatch (40), original);

    // The fault replaces the acknowledgement of a write with status 3 and leaves the cell as it
    // was. The identical write after it succeeds, so the fault holds for one message only.
    p.pedal->setAcknowledgementFault (0x45, 3);
    EXPECT_EQ (p.ask (writeRequest (0, 13, 1, patch)), "F0 52 00 6E 00 03 F7");
    EXPECT_EQ (p.pedal->getCellPatch (40), original);

    EXPECT_EQ (p.ask (writeRequest (0, 13, 1, patch)), "F0 52 00 6E 00 00 F7");
    EXPECT_EQ (p.pedal->getCellPatch (40), patch);
}

TEST (VirtualZxNPedal, AWriteThatMeetsAPulledCableIsStoredOnlyWhenItArrivedBeforeThePullAndNothingPassesAfterIt)
{
    for (const bool takenFirst : { false, true })
    {
        SCOPED_TRACE (takenFirst ? "pulled once the write is stored" : "pulled as the write arrives");
        PedalOnPorts p ("V3i");
        const auto original = p.pedal->getCellPatch (40);
        const auto patch = p.pedal->getCellPatch (2);

        // The first write of cell 040 (bank 13, index 1) is answered as ever; the second meets the pull.
        if (takenFirst)
            p.pedal->setUnpluggedAfter (0x45, 1);
        else
            p.pedal->setSilentFrom (0x45, 1);

        // This write puts back what the cell already holds, so it uses up the one permitted write
        // without changing what is compared later.
        EXPECT_EQ (p.ask (writeRequest (0, 13, 1, original)), "F0 52 00 6E 00 00 F7");
        EXPECT_EQ (p.ask (writeRequest (0, 13, 1, patch)), "none");
        // The program gets no reply in either case, so it cannot tell the two apart; only the cell
        // shows whether the write was taken.
        EXPECT_EQ (p.pedal->getCellPatch (40), takenFirst ? patch : original);
        EXPECT_FALSE (p.pair->isConnected());

        // Nothing arrives any more: a later write is not stored.
        p.send (writeRequest (0, 13, 1, p.pedal->getCellPatch (3)));
        ASSERT_TRUE (p.pedal->waitUntilIdle (2000));
        EXPECT_EQ (p.pedal->getCellPatch (40), takenFirst ? patch : original);
    }
}

TEST (VirtualZxNPedal, SelectsACellFromChannelMessagesAndTellsItBack)
{
    PedalOnPorts p ("V5i", "3.00");

    p.send ("B0 00 01");
    p.send ("B0 20 05");
    // The program change completes the selection: 1 * 100 + 5 * 4 + 3 = 123. Two messages come
    // back, the bank and the program; the MIDI bank is not among them.
    EXPECT_EQ (p.ask ("C0 03", 2), "B0 20 05 | C0 03");
    EXPECT_EQ (p.pedal->getCurrentCell(), 123);
    EXPECT_EQ (p.pedal->getEditBuffer(), p.pedal->getCellPatch (123));

    // Past the last cell: nothing changes and nothing is told.
    p.send ("B0 20 19");
    // Bank 0x19 is 25, so this asks for 100 + 25 * 4 + 3 = 203, beyond the last cell, 199.
    p.send ("C0 03");
    // The MIDI bank 1 sent at the start still applies, so bank 0 and program 1 lead to cell 101,
    // not to cell 1.
    p.send ("B0 20 00");
    EXPECT_EQ (p.ask ("C0 01", 2), "B0 20 00 | C0 01");
    EXPECT_EQ (p.pedal->getCurrentCell(), 101);

    // Its own foot switches tell the MIDI bank too, so that a cell of the second hundred is not taken for one
    // of the first.
    const struct
    {
        // Cells 6 and 106 share bank 1 and index 2 (1 * 4 + 2) and differ only in the MIDI bank
        // that is told first.
        int cell;
        const char* told;
    } switches[] = { { 6, "B0 00 00 | B0 20 01 | C0 02" }, { 106, "B0 00 01 | B0 20 01 | C0 02" } };

    for (const auto& s : switches)
    {
        // The messages are read by position from 0, so those of the earlier selection must be
        // gone.
        p.recorder.clear();
        EXPECT_TRUE (p.pedal->sendFootswitchSelection (s.cell));
        ASSERT_TRUE (p.recorder.waitFor (3));
        EXPECT_EQ (toHex (p.recorder.getMessage (0)) + " | " + toHex (p.recorder.getMessage (1)) + " | " +
                       toHex (p.recorder.getMessage (2)),
                   s.told);
    }

    EXPECT_FALSE (p.pedal->sendFootswitchSelection (200));
}

TEST (VirtualZxNPedal, LoadsAndReportsItsEditBufferAndEchoesValues)
{
    PedalOnPorts p ("V3i");
    const auto patch = p.pedal->getCellPatch (9);
    const auto encoded = ZxNUtils::encode7in8 (static_cast<const juce::uint8*> (patch.getData()), 736);

    juce::MemoryBlock load;
    // The length is passed explicitly because the bytes contain a zero, at which a plain C string
    // would end.
    load.append ("\xF0\x52\x00\x6E\x28", 5);
    load.append (encoded.getRawDataPointer(), (size_t)encoded.size());
    load.append ("\xF7", 1);
    EXPECT_EQ (p.ask (load), "F0 52 00 6E 00 00 F7");
    EXPECT_EQ (p.pedal->getEditBuffer(), patch);

    const auto report = fromHex (p.ask ("F0 52 00 6E 64 13 F7"));
    EXPECT_EQ (toHex (report.getRawData(), 9), "F0 52 00 6E 64 12 00 60 05");
    // Nine bytes come before the encoded patch and six after it, together the 15 taken off the
    // message's size.
    const auto decoded = ZxNUtils::decode7in8 (report.getRawData() + 9, report.getRawDataSize() - 15);
    EXPECT_EQ (juce::MemoryBlock (decoded.getRawDataPointer(), (size_t)decoded.size()), patch);

    // The echo repeats the whole message and changes only the seventh byte, from 00 to 01. The
    // value 48 01 is 72 + 128 = 200.
    EXPECT_EQ (p.ask ("F0 52 00 6E 64 03 00 0A 02 48 01 00 00 00 F7"), "F0 52 00 6E 64 03 01 0A 02 48 01 00 00 00 F7");
    EXPECT_EQ (p.pedal->getTempo(), 200);
    // 7F 7F is the largest value two groups of seven bits can hold: 127 + 127 * 128 = 16383.
    EXPECT_EQ (p.ask ("F0 52 00 6E 64 03 00 05 03 7F 7F 00 00 00 F7"), "F0 52 00 6E 64 03 01 05 03 7F 7F 00 00 00 F7");
    EXPECT_EQ (p.pedal->getParameterValue (5, 3), 16383);
}

TEST (VirtualZxNPedal, StreamsTunerReportsWhileItsTunerIsOn)
{
    PedalOnPorts p ("Z1u", "1.00");

    EXPECT_EQ (p.ask ("F0 52 00 6E 64 0B F7"), "F0 52 00 6E 64 0B F7");
    EXPECT_TRUE (p.pedal->isTunerOn());
    // Seven messages are the acknowledgement and six tuner reports, so the loop below begins at
    // index 1.
    ASSERT_TRUE (p.recorder.waitFor (7, 3000));

    for (size_t i = 1; i < 7; ++i)
    {
        const auto m = p.recorder.getMessage (i);
        EXPECT_TRUE (m.isController() && (m.getControllerNumber() == 0x62 || m.getControllerNumber() == 0x63))
            << toHex (m);
    }

    p.send ("F0 52 00 6E 64 0C F7");
    ASSERT_TRUE (p.pedal->waitUntilIdle (2000));
    // Reports already on their way get time to arrive before the count is taken. After that, 300
    // ms without a new one shows that the stream has ended.
    juce::Thread::sleep (150);
    const auto count = p.recorder.size();
    juce::Thread::sleep (300);
    EXPECT_EQ (p.recorder.size(), count);
    EXPECT_FALSE (p.pedal->isTunerOn());
}

TEST (VirtualZxNPedal, AnswersTheFileSystemThroughItsQueueOfPendingReplies)
{
    PedalOnPorts p ("V3i");
    // Five bytes fit in a single chunk, so the first read returns the whole file and the second
    // one meets its end.
    p.pedal->setFile ("A.BIN", juce::MemoryBlock ("hello", 5));

    // Nothing pending yet.
    EXPECT_EQ (p.ask ("F0 52 00 6E 60 05 00 F7"), "F0 52 00 6E 60 03 7F 7F 7F 7F 0F F7");

    // Find: the name at [15..27], the size at [30..34]; its status is pending.
    EXPECT_EQ (p.ask ("F0 52 00 6E 60 25 00 00 41 2E 42 49 4E 00 00 00 00 00 00 00 00 F7"),
               "F0 52 00 6E 60 04 25 00 00 00 00 00 00 00 00 41 2E 42 49 4E 00 00 00 00 00 00 00 00 00 00 05 00 00 00 "
               "00 F7");
    // Find leaves a status waiting behind its reply, and it must be fetched before the next
    // operation, or it would be taken for that operation's result. Zero means success.
    EXPECT_EQ (p.ask ("F0 52 00 6E 60 05 00 F7"), "F0 52 00 6E 60 03 00 00 00 00 00 F7");
    EXPECT_EQ (p.ask ("F0 52 00 6E 60 27 F7"), "F0 52 00 6E 60 03 00 00 00 00 00 F7");

    // Open for reading: handle 1.
    EXPECT_EQ (p.ask ("F0 52 00 6E 60 20 02 00 00 00 00 00 00 00 00 00 41 2E 42 49 4E 00 00 00 00 00 00 00 00 F7"),
               "F0 52 00 6E 60 04 20 00 00 00 00 01 00 00 00 00 F7");
    EXPECT_EQ (p.ask ("F0 52 00 6E 60 05 00 F7"), "F0 52 00 6E 60 03 00 00 00 00 00 F7");

    // Read: the count, then the chunk with its CRC, then the status; then the end of the file.
    EXPECT_EQ (p.ask ("F0 52 00 6E 60 22 01 00 00 00 00 00 04 00 00 00 F7"),
               "F0 52 00 6E 60 04 22 00 00 00 00 05 00 00 00 00 F7");

    // Eleven bytes of head, one byte with the top bits and the five of "hello" make 17; the
    // checksum and F7 add six.
    const auto chunk = fromHex (p.ask ("F0 52 00 6E 60 05 00 F7"));
    EXPECT_EQ (chunk.getRawDataSize(), 17 + 6);
    // The leading 00 holds the top bits of the five characters, which are zero for ASCII.
    EXPECT_EQ (toHex (chunk.getRawData() + 11, 6), "00 68 65 6C 6C 6F");
    EXPECT_EQ (ZxNUtils::decodeBitStream32 (chunk.getRawData() + 17, 5), ZxNUtils::crc32 ("hello", 5));
    EXPECT_EQ (p.ask ("F0 52 00 6E 60 05 00 F7"), "F0 52 00 6E 60 03 00 00 00 00 00 F7");

    // The file is used up, so the count is 0 although 512 bytes (00 04, that is 4 * 128) were
    // asked for.
    EXPECT_EQ (p.ask ("F0 52 00 6E 60 22 01 00 00 00 00 00 04 00 00 00 F7"),
               "F0 52 00 6E 60 04 22 00 00 00 00 00 00 00 00 00 F7");
    // Even an empty read queues a chunk ahead of its status. It is fetched and dropped here so
    // that the next reply is the status.
    p.ask ("F0 52 00 6E 60 05 00 F7");
    // A status is a 32-bit number in five groups of seven bits, the low one first: 78 7F 7F 7F 0F
    // is FFFFFFF8, which is -8.
    EXPECT_EQ (p.ask ("F0 52 00 6E 60 05 00 F7"), "F0 52 00 6E 60 03 78 7F 7F 7F 0F F7"); // -8, end of file

    EXPECT_EQ (p.ask ("F0 52 00 6E 60 21 01 00 00 00 00 F7"), "F0 52 00 6E 60 03 00 00 00 00 00 F7");
    // The first close released handle 1, so closing it again is an error and not a second success.
    EXPECT_EQ (p.ask ("F0 52 00 6E 60 21 01 00 00 00 00 F7"), "F0 52 00 6E 60 03 7E 7F 7F 7F 0F F7"); // -2

    EXPECT_EQ (p.ask ("F0 52 00 6E 60 09 F7"), "F0 52 00 6E 60 05 00 F7");
    EXPECT_EQ (p.pedal->getFlushCount(), 1);
    EXPECT_EQ (p.ask ("F0 52 00 6E 60 24 41 2E 42 49 4E 00 00 00 00 00 00 00 00 F7"),
               "F0 52 00 6E 60 03 00 00 00 00 00 F7");
    EXPECT_FALSE (p.pedal->hasFile ("A.BIN"));
    // The file went with the first delete, so the same request now reports that it is missing.
    EXPECT_EQ (p.ask ("F0 52 00 6E 60 24 41 2E 42 49 4E 00 00 00 00 00 00 00 00 F7"),
               "F0 52 00 6E 60 03 7A 7F 7F 7F 0F F7"); // -6
}

//==============================================================================
TEST (VirtualZxNPedal, LogsEveryMessageBothWaysAndWaitsItsLatency)
{
    std::atomic<juce::uint32> now{ 1000 };
    // Declared after now and before the pedal. At the end the pedal goes first, then the clock
    // source is removed, and the variable it reads goes last.
    ClockRestorer restorer;
    dori::KivClock::setSource ([&] { return now.load(); });

    PedalOnPorts p ("V3i");
    p.pedal->setReplyLatency (40);

    const auto sentAt = juce::Time::getMillisecondCounterHiRes();
    EXPECT_NE (p.ask ("F0 52 00 6E 50 F7"), "none");
    // Changed between the two exchanges, so the first request and reply carry 1000 and the second
    // pair 2500.
    now = 2500;
    EXPECT_NE (p.ask ("F0 7E 00 06 01 F7"), "none");
    // Both replies have reached the recorder; this lets the pedal finish its own work before its
    // log is read.
    ASSERT_TRUE (p.pedal->waitUntilIdle (2000));

    const auto log = p.pedal->getLog();
    // Two requests and their two replies, in the order request, reply, request, reply. The indexes
    // below rely on it.
    ASSERT_EQ (log.size(), 4u);
    EXPECT_EQ (log[0].direction, VirtualZxNPedal::Direction::received);
    EXPECT_EQ (log[0].time, 1000u);
    EXPECT_EQ (toHex (log[1].message), "F0 52 00 6E 00 00 F7");
    EXPECT_EQ (log[1].direction, VirtualZxNPedal::Direction::sent);
    EXPECT_EQ (log[3].time, 2500u);

    // Each reply leaves no sooner than the latency after its request arrived.
    EXPECT_GE (log[1].realTime - log[0].realTime, 40.0);
    EXPECT_GE (log[3].realTime - log[2].realTime, 40.0);
    EXPECT_GE (log[0].realTime, sentAt);

    p.pedal->setSilent (true);
    EXPECT_EQ (p.ask ("F0 52 00 6E 50 F7"), "none");
    p.pedal->setSilent (false);
    // Only the reply to the next request is lost; the one after it is answered again.
    p.pedal->dropNextReplies (1);
    p.send ("F0 52 00 6E 51 F7");
    EXPECT_EQ (p.ask ("F0 52 00 6E 50 F7"), "F0 52 00 6E 00 00 F7");
}
