// Feeds arbitrary pedal replies to the n/FOUR exchange and file-system parsers: a stand-in at the far end of a
// port pair answers each request of the device with the replies the input describes, on the sending thread,
// so every operation runs its whole course against them. The same bytes also go straight to the parsers of
// patch messages, acknowledgements, file-system statuses and the codecs.
//
// Input: two bytes choosing the operations (a bit each), then one record per request: a byte whose low two
// bits count the replies (0: the default acknowledgement), each reply a length (two bytes, least significant
// first) and that many bytes. A
// reply whose first byte is below 0x80 is sent as F0 <bytes> F7; one from 0x80 to 0xEF as a channel message;
// one from 0xF0 as F0 <the rest> F7. When the input runs out every request gets F0 52 00 6E 00 00 F7.
//
// Run with CORVANE_FUZZ_WRITE_SEEDS=<folder> to write the seed corpus instead: the replies of the virtual
// n/FOUR pedal to every operation, and to each operation alone.

#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNFileSystem.h"
#include "editor/devices/nfour/ZxNUtils.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/wiring/KivWiring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

constexpr int numOperations = 15;

/** A V3i whose figures go back to the model's before each input. */
class FuzzDevice : public dori::ZxNDevice
{
public:
    FuzzDevice()
        : ZxNDevice (nullptr, "Fuzz V3i")
    {
        deviceSubType = 4;
    }

    void reset()
    {
        lostCount = 0;
        setInitialLayout (150, 3, 7);
        cellsPerMidiBank = 100;
        patchDataSize = 736;

        const juce::ScopedLock sl (getLock());
        cells.clear();
    }
};

/** Answers the identity request as a V3i and every other request from the input. */
class Responder : public dori::VirtualMidiPortPair::Device
{
public:
    explicit Responder (dori::VirtualMidiPortPair& p)
        : pair (p)
    {
    }

    void start (const uint8_t* d, size_t s)
    {
        data = d;
        size = s;
    }

    void handleMessageFromProgram (const juce::MidiMessage& message) override
    {
        const auto* bytes = message.getRawData();

        if (message.getRawDataSize() == 6 && bytes[0] == 0xF0 && bytes[1] == 0x7E)
        {
            const uint8_t identity[] = { 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x6E, 0x00,
                                         0x04, 0x00, '2',  '.',  '2',  '0',  0xF7 };
            pair.sendToProgram (juce::MidiMessage (identity, (int)sizeof (identity)));
            return;
        }

        // Channel messages get no reply, as from the pedal.
        if (bytes[0] < 0xF0)
            return;

        const auto count = size > 0 ? (*data & 3) : 0;
        take (1);

        if (count == 0)
        {
            const uint8_t ack[] = { 0xF0, 0x52, 0x00, 0x6E, 0x00, 0x00, 0xF7 };
            pair.sendToProgram (juce::MidiMessage (ack, (int)sizeof (ack)));
            return;
        }

        for (int i = 0; i < count; ++i)
        {
            const auto length = (size > 0 ? (size_t)data[0] : 0) | (size > 1 ? (size_t)data[1] << 8 : 0);
            take (2);
            const auto bodyLength = juce::jmin (length, size);
            pair.sendToProgram (makeMessage (data, bodyLength));
            take (bodyLength);
        }
    }

private:
    void take (size_t count)
    {
        count = juce::jmin (count, size);
        data += count;
        size -= count;
    }

    static juce::MidiMessage makeMessage (const uint8_t* body, size_t length)
    {
        if (length > 0 && body[0] >= 0x80 && body[0] < 0xF0)
        {
            const auto status = body[0];
            const auto wanted = juce::MidiMessage::getMessageLengthFromFirstByte (status);
            uint8_t bytes[3] = { status, (uint8_t)(length > 1 ? body[1] & 0x7F : 0),
                                 (uint8_t)(length > 2 ? body[2] & 0x7F : 0) };
            return juce::MidiMessage (bytes, wanted);
        }

        std::vector<uint8_t> bytes{ 0xF0 };
        const auto skip = length > 0 && body[0] >= 0xF0 ? 1u : 0u;
        bytes.insert (bytes.end(), body + skip, body + length);
        bytes.push_back (0xF7);
        return juce::MidiMessage (bytes.data(), (int)bytes.size());
    }

    dori::VirtualMidiPortPair& pair;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

std::shared_ptr<dori::VirtualMidiPortPair> pair;
std::unique_ptr<Responder> responder;
std::shared_ptr<FuzzDevice> device;

juce::MemoryBlock pattern (int size, int seed)
{
    juce::MemoryBlock block ((size_t)size);

    for (int i = 0; i < size; ++i)
        static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8) (i * 31 + seed);

    return block;
}

/** The operations, in the order of their bits. */
void runOperations (dori::ZxNDevice& d, unsigned mask)
{
    const auto patch = pattern (736, 3);
    const dori::KivRawPresetData raw (static_cast<const juce::uint8*> (patch.getData()), (int)patch.getSize());
    juce::uint32 size = 0, total = 0, available = 0;
    juce::String found;
    juce::MemoryBlock content;

    for (int op = 0; op < numOperations; ++op)
    {
        if ((mask & (1u << op)) == 0)
            continue;

        switch (op)
        {
            case 0:
                d.readDeviceInfo();
                break;
            case 1:
                d.switchEditorModeAndWait (! d.isPcMode());
                break;
            case 2:
                d.switchEditorMode (true, false);
                d.switchEditorMode (false, false);
                break;
            case 3:
                d.lockDeviceMemory (false);
                d.lockDeviceMemory (true);
                break;
            case 4:
                d.setTempo (d.getTempo() == 200 ? 120 : 200);
                break;
            case 5:
                d.setParameter (1, 2, 300, true);
                break;
            case 6:
                d.readCellPatchData (5);
                break;
            case 7:
                d.writeCellPatchData (7, raw);
                break;
            case 8:
                d.loadPatchToDeviceMemory (5);
                break;
            case 9:
                d.findFile ("FLST_SEQ.VT2", size, found);
                break;
            case 10:
                d.readWholeFile ("HALL.VD2", content);
                break;
            case 11:
                d.writeFile ("FUZZ.BIN", pattern (1200, 5));
                break;
            case 12:
                d.deleteFile ("DELAY.VD2");
                break;
            case 13:
                d.getMemoryUsage (total, available);
                d.fileListFlush();
                d.getFileSystemInfo();
                break;
            case 14:
                d.setPedalTuner (true);
                d.setPedalTuner (false);
                break;
            default:
                break;
        }
    }
}

/** The replies of a virtual V3i to the operations, in this fuzzer's input form. */
juce::MemoryBlock recordSeed (unsigned mask)
{
    auto layer = std::make_unique<dori::VirtualMidiPortLayer>();
    auto* pedal = layer->addZxNPedal ("V3i", "2.20");
    pedal->setFile ("FUZZ.BIN", pattern (300, 7));
    dori::MidiPortLayer::setInstance (std::move (layer));

    juce::MemoryBlock seed;
    seed.append (&mask, 1);
    const auto high = (uint8_t)(mask >> 8);
    seed.append (&high, 1);

    {
        auto recorded = std::make_shared<dori::ZxNDevice> (nullptr, "Seed V3i");
        recorded->openDevice (0, 0, true);
        pedal->waitUntilIdle (2000);
        pedal->clearLog();

        runOperations (*recorded, mask);
        pedal->waitUntilIdle (2000);

        std::vector<std::vector<juce::MidiMessage>> replies;

        for (const auto& entry : pedal->getLog())
        {
            if (entry.direction == dori::VirtualZxNPedal::Direction::received)
            {
                if (entry.message.getRawData()[0] == 0xF0)
                    replies.emplace_back();
            }
            else if (! replies.empty() && replies.back().size() < 3)
            {
                replies.back().push_back (entry.message);
            }
        }

        for (const auto& messages : replies)
        {
            const auto count = (uint8_t)messages.size();
            seed.append (&count, 1);

            for (const auto& m : messages)
            {
                // The body between F0 and F7; a channel message whole.
                const auto isSysEx = m.getRawData()[0] == 0xF0;
                const auto length = juce::jlimit (0, 0xFFFF, m.getRawDataSize() - (isSysEx ? 2 : 0));
                const uint8_t lengthBytes[] = { (uint8_t)length, (uint8_t)(length >> 8) };
                seed.append (lengthBytes, 2);
                seed.append (m.getRawData() + (isSysEx ? 1 : 0), (size_t)length);
            }
        }
    }

    dori::MidiPortLayer::setInstance (nullptr);
    return seed;
}

int writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    const auto all = recordSeed ((1u << numOperations) - 1);
    folder.getChildFile ("all").replaceWithData (all.getData(), all.getSize());

    for (int op = 0; op < numOperations; ++op)
    {
        const auto seed = recordSeed (1u << op);
        folder.getChildFile ("op" + juce::String (op)).replaceWithData (seed.getData(), seed.getSize());
    }

    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    dori::KivWiring::install();

    if (const auto* seeds = std::getenv ("CORVANE_FUZZ_WRITE_SEEDS"))
        std::exit (writeSeeds (juce::File (juce::String (seeds))));

    auto layer = std::make_unique<dori::VirtualMidiPortLayer>();
    pair = layer->addPortPair ("dori Fuzz 1");
    responder = std::make_unique<Responder> (*pair);
    pair->setDevice (responder.get());
    dori::MidiPortLayer::setInstance (std::move (layer));

    device = std::make_shared<FuzzDevice>();

    if (device->openDevice (0, 0, true).failed())
        std::abort();

    // Every reply comes on the sending thread before the wait begins; a request whose replies are all
    // passed over waits this long.
    device->setReplyWait (1);

    // Gone in order when the run ends, so that the leak check at exit sees only what an input left.
    std::atexit (
        []
        {
            device.reset();
            pair->setDevice (nullptr);
            responder.reset();
            pair.reset();
            dori::MidiPortLayer::setInstance (nullptr);
            juce::DeletedAtShutdown::deleteAll();
        });

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The parsers on their own.
    int midiBank = 0, bank = 0, index = 0;
    dori::ZxNDevice::parsePatchDataMessage (data, (int)size, midiBank, bank, index);
    dori::ZxNUtils::decode7in8 (data, (int)size);
    dori::ZxNUtils::decodeBitStream (data, (int)size);
    dori::ZxNUtils::decodeBitStream64 (data, (int)juce::jmin<size_t> (size, 10));
    dori::ZxNUtils::stringFromBytes (data, (int)juce::jmin<size_t> (size, 13));

    if (size > 0 && size < 4096)
    {
        std::vector<uint8_t> sysEx{ 0xF0 };
        sysEx.insert (sysEx.end(), data, data + size);
        sysEx.push_back (0xF7);
        const juce::MidiMessage message (sysEx.data(), (int)sysEx.size());
        dori::ZxNDevice::checkDeviceResponse (message);
        dori::ZxNFileSystem::checkFileSystemStatus (message);
    }

    // The operations against the replies.
    if (size < 2)
        return 0;

    const auto mask = (unsigned)data[0] | ((unsigned)data[1] << 8);
    device->reset();
    responder->start (data + 2, size - 2);
    runOperations (*device, mask);
    responder->start (nullptr, 0);
    return 0;
}
