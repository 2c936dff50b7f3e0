// The pedal's file system as the device reaches it, against the virtual n/FOUR pedal: the messages of each
// operation, the files the pedal then holds, and every status and fault the pedal can answer with.

#include "NFourPedalFixture.h"

#include "editor/devices/nfour/ZxNFileSystem.h"
#include "editor/devices/nfour/ZxNUtils.h"

#include <random>
#include <thread>

using dori::VirtualZxNPedal;
using dori::ZxNUtils;
using test::NFourPedal;

namespace
{
juce::MemoryBlock randomBlock (int size, unsigned seed)
{
    std::mt19937 random (seed);
    juce::MemoryBlock block ((size_t)size);

    for (int i = 0; i < size; ++i)
        static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8)random();

    return block;
}

/** The chunk of a 60 23 request: its stated length, its bytes, and whether its CRC is that of its bytes. */
struct WrittenChunk
{
    juce::uint32 length;
    juce::MemoryBlock bytes;
    bool crcMatches;
};

std::vector<WrittenChunk> writtenChunks (const std::vector<juce::MidiMessage>& received)
{
    std::vector<WrittenChunk> chunks;

    for (auto& m : received)
    {
        const auto* data = m.getRawData();
        const auto size = m.getRawDataSize();

        if (size < 22 || data[4] != 0x60 || data[5] != 0x23)
            continue;

        const auto bytes = ZxNUtils::decode7in8 (data + 16, size - 22);
        chunks.push_back ({ ZxNUtils::decodeBitStream32 (data + 11, 5),
                            juce::MemoryBlock (bytes.getRawDataPointer(), (size_t)bytes.size()),
                            ZxNUtils::decodeBitStream32 (data + size - 6, 5) ==
                                ZxNUtils::crc32 (bytes.getRawDataPointer(), (juce::uint32)bytes.size()) });
    }

    return chunks;
}

juce::StringArray repeat (const juce::StringArray& heads, int times)
{
    juce::StringArray result;

    for (int i = 0; i < times; ++i)
        result.addArray (heads);

    return result;
}
} // namespace

//==============================================================================
TEST_F (NFourPedal, WritesAFileInChunksOfItsOwnChecksumAndReadsItBack)
{
    openAndReadInfo();
    pedal->setFile ("TEST.BIN", randomBlock (300, 1));
    const auto data = randomBlock (1200, 2);

    ASSERT_TRUE (device->writeFile ("TEST.BIN", data).wasOk());

    // The file there goes first: find (status, find close), delete; then open (status), three chunks (each
    // with its status), close.
    juce::StringArray expected ({ "60 25", "60 05", "60 27", "60 24", "60 20", "60 05" });
    expected.addArray (repeat ({ "60 23", "60 05" }, 3));
    expected.add ("60 21");
    EXPECT_EQ (requestHeads(), expected);

    const auto chunks = writtenChunks (pedal->getReceivedMessages());
    ASSERT_EQ (chunks.size(), 3u);
    const juce::uint32 lengths[] = { 512, 512, 176 };

    for (size_t i = 0; i < chunks.size(); ++i)
    {
        EXPECT_EQ (chunks[i].length, lengths[i]);
        EXPECT_EQ (chunks[i].bytes,
                   juce::MemoryBlock (static_cast<const char*> (data.getData()) + 512 * i, lengths[i]));
        EXPECT_TRUE (chunks[i].crcMatches) << i;
    }

    EXPECT_EQ (pedal->getFile ("TEST.BIN"), data);
    EXPECT_EQ (pedal->getOpenFileCount(), 0);

    pedal->clearLog();
    juce::MemoryBlock back;
    ASSERT_TRUE (device->readWholeFile ("TEST.BIN", back).wasOk());
    EXPECT_EQ (back, data);

    expected = { "60 25", "60 05", "60 27", "60 20", "60 05" };
    expected.addArray (repeat ({ "60 22", "60 05", "60 05" }, 3));
    expected.add ("60 21");
    EXPECT_EQ (requestHeads(), expected);
    EXPECT_EQ (pedal->getOpenFileCount(), 0);
}

TEST_F (NFourPedal, ReadsThePedalsOwnFilesAsItHoldsThem)
{
    openAndReadInfo();

    for (const auto& name : pedal->getFileNames())
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock content;
        ASSERT_TRUE (device->readWholeFile (name, content).wasOk());
        EXPECT_EQ (content, pedal->getFile (name));
    }

    juce::uint32 size = 0;
    EXPECT_TRUE (device->fileExists ("FLST_SEQ.VT2", &size));
    EXPECT_EQ (size, 8502u);
    EXPECT_FALSE (device->fileExists ("NOPE.VD2", &size));

    // A file of no bytes is opened and closed; nothing is read.
    pedal->setFile ("EMPTY.BIN", {});
    pedal->clearLog();
    juce::MemoryBlock content ("x", 1);
    ASSERT_TRUE (device->readWholeFile ("EMPTY.BIN", content).wasOk());
    EXPECT_TRUE (content.isEmpty());
    EXPECT_FALSE (requestHeads().contains ("60 22"));
}

TEST_F (NFourPedal, DeletingAFileThePedalDoesNotHaveSendsNoDelete)
{
    openAndReadInfo();

    ASSERT_TRUE (device->deleteFile ("NOPE.VD2").wasOk());
    EXPECT_EQ (requestHeads(), juce::StringArray ({ "60 25", "60 05" }));

    pedal->clearLog();
    ASSERT_TRUE (device->deleteFile ("HALL.VD2").wasOk());
    EXPECT_EQ (requestHeads(), juce::StringArray ({ "60 25", "60 05", "60 27", "60 24" }));
    EXPECT_FALSE (pedal->hasFile ("HALL.VD2"));

    // A pedal that does not answer the search has not deleted anything.
    device->setReplyWait (300);
    pedal->setSilent (true);
    EXPECT_EQ (device->deleteFile ("DELAY.VD2").getErrorMessage(), "Device response timeout");
    EXPECT_TRUE (pedal->hasFile ("DELAY.VD2"));
}

TEST_F (NFourPedal, AFailedChunkLeavesNoPartOfTheFile)
{
    // Room for the pedal's own files and one chunk more.
    open ("V3i", "2.20",
          [] (VirtualZxNPedal::Config& config) { config.totalMemory = 8502 + 9216 + 14336 + 20480 + 30720 + 700; });

    const auto before = pedal->getAvailableMemory();
    EXPECT_EQ (device->writeFile ("BIG.BIN", randomBlock (1200, 3)).getErrorMessage(),
               "Device File System: Disk: out of space");

    // After the second chunk: close, then delete (find, status, find close, delete).
    const auto heads = requestHeads();
    juce::StringArray tail;

    for (int i = heads.size() - 5; i < heads.size(); ++i)
        tail.add (heads[i]);

    EXPECT_EQ (tail, juce::StringArray ({ "60 21", "60 25", "60 05", "60 27", "60 24" }));
    EXPECT_FALSE (pedal->hasFile ("BIG.BIN"));
    EXPECT_EQ (pedal->getAvailableMemory(), before);
    EXPECT_EQ (pedal->getOpenFileCount(), 0);
}

TEST_F (NFourPedal, ReportsEveryStatusOfThePedalWithItsText)
{
    openAndReadInfo();

    const std::pair<int, const char*> statuses[] = {
        { -1, "Error status" },       { -2, "Invalid parameter" },    { -3, "Disk: access error" },
        { -4, "Disk: out of space" }, { -5, "Disk: invalid format" }, { -6, "File not found" },
        { -7, "Already has error" },  { -8, "End of file" },          { -100, "CRC error" },
        { -101, "Too large size" },   { -9, "Unknown error!" },
    };

    const auto data = randomBlock (1500, 4);

    for (const auto& [status, text] : statuses)
    {
        SCOPED_TRACE (status);
        const auto expected = juce::String ("Device File System: ") + text;
        juce::MemoryBlock content;
        juce::uint32 total = 0, available = 0;

        // Writing: the chunk, the opening, the deletion of the file there before.
        for (int sub : { 0x23, 0x20 })
        {
            pedal->setFileSystemFault (sub, status);
            EXPECT_EQ (device->writeFile ("NEW.BIN", data).getErrorMessage(), expected) << sub;
            EXPECT_FALSE (pedal->hasFile ("NEW.BIN")) << sub;
        }

        pedal->setFileSystemFault (0x24, status);
        EXPECT_EQ (device->writeFile ("COMPRESS.VD2", data).getErrorMessage(), expected);
        EXPECT_NE (pedal->getFile ("COMPRESS.VD2"), data);

        // Reading: the search, the opening, a chunk.
        for (int sub : { 0x25, 0x20, 0x22 })
        {
            pedal->setFileSystemFault (sub, status);
            EXPECT_EQ (device->readWholeFile ("DELAY.VD2", content).getErrorMessage(), expected) << sub;
        }

        pedal->setFileSystemFault (0x29, status);
        EXPECT_EQ (device->getMemoryUsage (total, available).getErrorMessage(), expected);
        EXPECT_EQ (total, 0u);

        pedal->setFileSystemFault (0x11, status);
        EXPECT_EQ (device->getFileSystemInfo().getErrorMessage(), expected);

        EXPECT_EQ (pedal->getOpenFileCount(), 0);
    }

    EXPECT_FALSE (device->isConnectionLost());
}

TEST_F (NFourPedal, AReadThatGoesWrongEndsWithItsOwnText)
{
    openAndReadInfo();
    juce::MemoryBlock content;

    EXPECT_EQ (device->readWholeFile ("NOPE.VD2", content).getErrorMessage(), "Device File System: File not found");

    pedal->corruptNextChunkCrcs (1);
    EXPECT_EQ (device->readWholeFile ("HALL.VD2", content).getErrorMessage(), "Invalid Read File CRC");

    // A chunk of no bytes before the end: asking again would never end.
    pedal->clearLog();
    pedal->sendZeroByteChunks (1);
    EXPECT_EQ (device->readWholeFile ("HALL.VD2", content).getErrorMessage(), "Invalid Read File response");
    EXPECT_EQ (requestHeads().size(), 9); // find (3), open (2), one chunk (3), close
    EXPECT_EQ (pedal->getOpenFileCount(), 0);

    device->setReplyWait (300);
    pedal->dropNextReplies (1);
    EXPECT_EQ (device->readWholeFile ("HALL.VD2", content).getErrorMessage(), "Device response timeout");
}

TEST_F (NFourPedal, RefusesAFileLargerThanThePedalsMemory)
{
    openAndReadInfo ("Z1u", "1.00",
                     [] (VirtualZxNPedal::Config& config)
                     { config.totalMemory = 8502 + 9216 + 14336 + 20480 + 30720 + 4096; });

    pedal->setFile ("HUGE.BIN", randomBlock (200000, 5));
    device->refreshMemoryUsage();
    ASSERT_EQ (device->getTotalMemory(), pedal->getConfig().totalMemory);
    pedal->clearLog();

    juce::MemoryBlock content;
    EXPECT_EQ (device->readWholeFile ("HUGE.BIN", content).getErrorMessage(), "Device File System: Too large size");
    EXPECT_EQ (requestHeads(), juce::StringArray ({ "60 25", "60 05", "60 27" }));
    EXPECT_TRUE (content.isEmpty());
}

TEST_F (NFourPedal, KnowsThePedalsMemoryAndTellsTheManager)
{
    openAndReadInfo();
    EXPECT_EQ (device->getTotalMemory(), 0xFFFFFFFFu);
    EXPECT_EQ (device->getFreeMemory(), 0u);

    juce::uint32 total = 0, available = 0;
    ASSERT_TRUE (device->getMemoryUsage (total, available).wasOk());
    EXPECT_EQ (total, 0x400000u);
    EXPECT_EQ (available, pedal->getAvailableMemory());
    EXPECT_EQ (available, 0x400000u - 8502 - 9216 - 14336 - 20480 - 30720);

    ASSERT_TRUE (device->writeFile ("MORE.BIN", randomBlock (5000, 6)).wasOk());
    device->refreshMemoryUsage();
    EXPECT_EQ (device->getFreeMemory(), available - 5000);
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return manager->memoryNotices == 1; }, 2000));

    ASSERT_TRUE (device->fileListFlush().wasOk());
    EXPECT_EQ (pedal->getFlushCount(), 1);
}

TEST_F (NFourPedal, NamesGoOutInTheirThirteenByteField)
{
    openAndReadInfo();
    juce::uint32 size = 0;
    juce::String found;

    device->findFile ("ABCDEFGHIJKLMNO", size, found);
    device->findFile ("ABCD", size, found);

    const auto received = pedal->getReceivedMessages();
    juce::StringArray names;

    for (auto& m : received)
        if (m.getRawDataSize() == 22 && m.getRawData()[5] == 0x25)
            names.add (test::toHex (m.getRawData() + 8, 13));

    EXPECT_EQ (names, juce::StringArray (
                          { "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D", "41 42 43 44 00 00 00 00 00 00 00 00 00" }));

    EXPECT_EQ (test::toHex (dori::ZxNFileSystem::makeNameField ("FLST_SEQ.VT2")),
               "46 4C 53 54 5F 53 45 51 2E 56 54 32 00");
}

TEST_F (NFourPedal, AStrictPedalNotesWritesOutsideAMemoryHold)
{
    openAndReadInfo();
    pedal->setStrictMemoryHold (true);

    {
        const dori::KivDevice::ScopedMemoryLock hold (device.get());
        ASSERT_TRUE (device->writeFile ("HELD.BIN", randomBlock (700, 7)).wasOk());
        ASSERT_TRUE (device
                         ->writeCellPatchData (3, dori::KivRawPresetData (static_cast<const juce::uint8*> (
                                                                              pedal->getCellPatch (4).getData()),
                                                                          (int)pedal->getCellPatch (4).getSize()))
                         .wasOk());
    }

    EXPECT_TRUE (pedal->getMemoryHoldViolations().isEmpty()) << pedal->getMemoryHoldViolations().joinIntoString ("\n");

    ASSERT_TRUE (device->writeFile ("LOOSE.BIN", randomBlock (700, 8)).wasOk());
    ASSERT_TRUE (device->deleteFile ("HELD.BIN").wasOk());

    EXPECT_EQ (pedal->getMemoryHoldViolations(),
               juce::StringArray ({ "File \"LOOSE.BIN\" opened for writing outside a memory hold",
                                    "File \"LOOSE.BIN\" written outside a memory hold",
                                    "File \"LOOSE.BIN\" written outside a memory hold",
                                    "File \"HELD.BIN\" deleted outside a memory hold" }));
}

TEST_F (NFourPedal, AFileGoesOverTheWireWhileOtherSendsWaitTheirTurn)
{
    openAndReadInfo();
    pedal->setWireTime (31250);
    ASSERT_TRUE (device->setPedalTuner (true).wasOk());

    const auto data = randomBlock (3000, 9);
    auto written = juce::Result::fail ("not run");
    std::thread writer ([&] { written = device->writeFile ("WIRE.BIN", data); });

    // Meanwhile, from this thread: selections and knob turns that wait for nothing, and tempo changes that do.
    for (int i = 0; i < 20; ++i)
    {
        device->sendCellProgramChange (i);
        device->setParameter (1, 0, i, false);
        EXPECT_TRUE (device->setTempo (100 + i).wasOk()) << i;
    }

    writer.join();
    EXPECT_TRUE (written.wasOk()) << written.getErrorMessage();
    EXPECT_EQ (pedal->getFile ("WIRE.BIN"), data);
    EXPECT_EQ (pedal->getTempo(), 119);
    EXPECT_EQ (pedal->getPorts()->getOverlappingSends(), 0);
    EXPECT_TRUE (device->setPedalTuner (false).wasOk());
}
