// The pedal's file system as the device reaches it, against the virtual n/FOUR pedal: the messages of each
// operation, the files the pedal then holds, and every status and fault the pedal can answer with.

#include "NFourPedalFixture.h"

#include "editor/devices/nfour/ZxNFileSystem.h"
#include "editor/devices/nfour/ZxNUtils.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"

#include <random>
#include <thread>

using dori::VirtualZxNContent;
using dori::VirtualZxNPedal;
using dori::ZxNUtils;
using test::NFourPedal;

namespace
{
// Fills a block with the low eight bits of successive mt19937 values. The standard fixes that
// generator's output, so a seed and size give the same bytes on each run and platform, and a
// failure can be repeated.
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

// Filters a message log down to its 60 23 requests and decodes each. By the offsets used here, the
// stated length sits in bytes 11 to 15, the packed data starts at 16, and five CRC bytes stand
// before the closing F7.
std::vector<WrittenChunk> writtenChunks (const std::vector<juce::MidiMessage>& received)
{
    std::vector<WrittenChunk> chunks;

    for (auto& m : received)
    {
        const auto* data = m.getRawData();
        const auto size = m.getRawDataSize();

        // 22 is the size of a request with no data: 16 bytes ahead of it, five of CRC and the F7.
        // Testing the size first keeps the reads of bytes 4 and 5 inside the message and stops
        // size - 22 from going negative.
        if (size < 22 || data[4] != 0x60 || data[5] != 0x23)
            continue;

        const auto bytes = ZxNUtils::decode7in8 (data + 16, size - 22);
        // The CRC is taken over the decoded bytes, not over their 7-bit form on the wire. The
        // stated length is kept apart from the decoded bytes so that a test can check the two
        // separately.
        chunks.push_back ({ ZxNUtils::decodeBitStream32 (data + 11, 5),
                            juce::MemoryBlock (bytes.getRawDataPointer(), (size_t)bytes.size()),
                            ZxNUtils::decodeBitStream32 (data + size - 6, 5) ==
                                ZxNUtils::crc32 (bytes.getRawDataPointer(), (juce::uint32)bytes.size()) });
    }

    return chunks;
}

// Appends the whole list the given number of times, keeping its order: two heads repeated three
// times give six entries. Zero times gives an empty list.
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
    // A file of the same name and another size has to be there already, or the write would have
    // nothing to delete and the 60 24 expected below would not be sent.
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
    // 1200 bytes go out as two full chunks of 512 and a last one of 1200 - 1024 = 176.
    const juce::uint32 lengths[] = { 512, 512, 176 };

    for (size_t i = 0; i < chunks.size(); ++i)
    {
        EXPECT_EQ (chunks[i].length, lengths[i]);
        // Chunk i must be the slice starting at 512 * i, so the third covers bytes 1024 to 1199.
        // This catches chunks that are whole but sent in the wrong order.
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
    // Each chunk read takes three requests: the 60 22 itself, a 60 05 that brings the data, and a
    // 60 05 for the closing status. 1200 bytes need three such rounds.
    expected.addArray (repeat ({ "60 22", "60 05", "60 05" }, 3));
    expected.add ("60 21");
    EXPECT_EQ (requestHeads(), expected);
    EXPECT_EQ (pedal->getOpenFileCount(), 0);
}

TEST_F (NFourPedal, ReadsThePedalsOwnFilesAsItHoldsThem)
{
    openAndReadInfo();

    // The names come from the pedal itself, so each file it starts with is read through the device
    // and compared with the pedal's own copy.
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
    // The block starts with one byte in it, so finding it empty afterwards shows that the read
    // cleared it rather than left it alone.
    juce::MemoryBlock content ("x", 1);
    ASSERT_TRUE (device->readWholeFile ("EMPTY.BIN", content).wasOk());
    EXPECT_TRUE (content.isEmpty());
    EXPECT_FALSE (requestHeads().contains ("60 22"));
}

TEST_F (NFourPedal, DeletingAFileThePedalDoesNotHaveSendsNoDelete)
{
    openAndReadInfo();

    // Deleting a missing file counts as success. The search ends with its status, and neither a
    // find close nor a delete follows.
    ASSERT_TRUE (device->deleteFile ("NOPE.VD2").wasOk());
    EXPECT_EQ (requestHeads(), juce::StringArray ({ "60 25", "60 05" }));

    pedal->clearLog();
    ASSERT_TRUE (device->deleteFile ("HALL.VD2").wasOk());
    // No 60 05 follows the 60 24, because the delete is answered by its status directly.
    EXPECT_EQ (requestHeads(), juce::StringArray ({ "60 25", "60 05", "60 27", "60 24" }));
    EXPECT_FALSE (pedal->hasFile ("HALL.VD2"));

    // A pedal that does not answer the search has not deleted anything.
    device->setReplyWait (300);
    // From here the search itself goes unanswered. The device must then report the time-out, and
    // not treat silence like the "File not found" of the first deletion.
    pedal->setSilent (true);
    EXPECT_EQ (device->deleteFile ("DELAY.VD2").getErrorMessage(), "Device response timeout");
    EXPECT_TRUE (pedal->hasFile ("DELAY.VD2"));
}

TEST_F (NFourPedal, ADeletionWhoseSearchFailsLeavesTheFileAndSaysSo)
{
    openAndReadInfo();
    const auto held = pedal->getFile ("HALL.VD2");
    // The loop below compares the file with this copy after each failure, and an empty copy would
    // make that comparison prove nothing.
    ASSERT_FALSE (held.isEmpty());

    // Only "File not found" means there is nothing to delete: a search that fails otherwise found nothing out.
    const std::pair<int, const char*> statuses[] = {
        { -3, "Disk: access error" },
        { -5, "Disk: invalid format" },
        { -1, "Error status" },
    };

    for (const auto& [status, text] : statuses)
    {
        SCOPED_TRACE (status);
        pedal->clearLog();
        // The fault is set on the search, 0x25, so the deletion has to stop before its 60 24. It
        // is set anew for each status because each pass needs its own failing search.
        pedal->setFileSystemFault (0x25, status);

        EXPECT_EQ (device->deleteFile ("HALL.VD2").getErrorMessage(), juce::String ("Device File System: ") + text);
        EXPECT_FALSE (requestHeads().contains ("60 24"));
        EXPECT_EQ (pedal->getFile ("HALL.VD2"), held);
    }
}

TEST_F (NFourPedal, AFailedChunkLeavesNoPartOfTheFile)
{
    // Room for the pedal's own files and one chunk more.
    open ("V3i", "2.20",
          [] (VirtualZxNPedal::Config& config)
          { config.totalMemory = VirtualZxNContent::getStartingFilesSize (config) + 700; });

    // 700 bytes are free here. The first chunk of 512 leaves 188, so the second chunk of 512 is
    // the one refused with "out of space".
    const auto before = pedal->getAvailableMemory();
    EXPECT_EQ (device->writeFile ("BIG.BIN", randomBlock (1200, 3)).getErrorMessage(),
               "Device File System: Disk: out of space");

    // After the second chunk: close, then delete (find, status, find close, delete).
    const auto heads = requestHeads();
    juce::StringArray tail;

    // Only the last five requests are compared, since those are the clean-up. What came before
    // them is the ordinary course of a write.
    for (int i = heads.size() - 5; i < heads.size(); ++i)
        tail.add (heads[i]);

    EXPECT_EQ (tail, juce::StringArray ({ "60 21", "60 25", "60 05", "60 27", "60 24" }));
    EXPECT_FALSE (pedal->hasFile ("BIG.BIN"));
    EXPECT_EQ (pedal->getAvailableMemory(), before);
    EXPECT_EQ (pedal->getOpenFileCount(), 0);
}

// A chunk's answer lost, alone or with the answers to the clean-up's close and to its delete's search, the pedal
// answering again after: each exchange after a time-out first asks for the AdvPatch information to bring the pedal
// back in step, and the half-written file is on the pedal no more, nor open, once the next exchange has gone through.
TEST_F (NFourPedal, AWriteThatTimedOutLeavesNoPartOfTheFileOnAPedalThatAnswersAgain)
{
    struct Case
    {
        const char* what;
        int answersLost;
    };

    for (const auto& c : { Case{ "the second chunk's answer lost", 1 },
                           Case{ "the answers to the second chunk, the close and the delete's search lost", 3 } })
    {
        SCOPED_TRACE (c.what);
        // Each case opens and closes its own session, so the time-outs of the first case and the
        // memory it used cannot colour the second.
        openAndReadInfo();
        device->setReplyWait (300);
        const auto before = pedal->getAvailableMemory();

        // The file-system requests of the write: find, status, find close, open, status, then a chunk and its status
        // each; the eighth is the second chunk.
        constexpr int secondChunk = 7;
        pedal->loseAcknowledgements (0x60, c.answersLost, secondChunk);
        // The write must fail although the pedal may well have stored the chunk: with the answer
        // gone, the device cannot tell whether it arrived.
        EXPECT_TRUE (device->writeFile ("HALF.BIN", randomBlock (1200, 9)).failed());

        juce::uint32 total = 0, available = 0;
        // This is the next exchange that the clean-up depends on, so it has to come before the
        // checks on the pedal. Its figures are not looked at, only that it succeeds.
        EXPECT_TRUE (device->getMemoryUsage (total, available).wasOk());
        // The pedal's files are inspected only once it has worked through what it was sent;
        // looking earlier could catch it halfway.
        ASSERT_TRUE (pedal->waitUntilIdle (2000));

        EXPECT_FALSE (pedal->hasFile ("HALF.BIN"))
            << "half a file stays on the pedal, " << pedal->getFile ("HALF.BIN").getSize() << " bytes";
        EXPECT_EQ (pedal->getOpenFileCount(), 0);
        EXPECT_EQ (pedal->getAvailableMemory(), before);
        close();
    }
}

TEST_F (NFourPedal, ReportsEveryStatusOfThePedalWithItsText)
{
    openAndReadInfo();

    // The last entry, -9, has no text of its own and shows the fallback for a status the device
    // does not know.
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
            // A failing chunk comes after the file was opened, so the device has a partial file to
            // remove. A failing open comes before any data. In both cases no file of that name may
            // remain.
            pedal->setFileSystemFault (sub, status);
            EXPECT_EQ (device->writeFile ("NEW.BIN", data).getErrorMessage(), expected) << sub;
            EXPECT_FALSE (pedal->hasFile ("NEW.BIN")) << sub;
        }

        pedal->setFileSystemFault (0x24, status);
        EXPECT_EQ (device->writeFile ("COMPRESS.VD2", data).getErrorMessage(), expected);
        // The write stops when the old file cannot be deleted, so the new bytes must not have
        // landed under that name.
        EXPECT_NE (pedal->getFile ("COMPRESS.VD2"), data);

        // Reading: the search, the opening, a chunk.
        for (int sub : { 0x25, 0x20, 0x22 })
        {
            pedal->setFileSystemFault (sub, status);
            EXPECT_EQ (device->readWholeFile ("DELAY.VD2", content).getErrorMessage(), expected) << sub;
        }

        pedal->setFileSystemFault (0x29, status);
        EXPECT_EQ (device->getMemoryUsage (total, available).getErrorMessage(), expected);
        // The total is reset to zero at the top of each pass, so this shows that a failed request
        // does not put a figure into it.
        EXPECT_EQ (total, 0u);

        pedal->setFileSystemFault (0x11, status);
        EXPECT_EQ (device->getFileSystemInfo().getErrorMessage(), expected);

        // Checked once per status, after all the operations, so a handle leaked on one of the
        // failing paths shows up under the status that caused it.
        EXPECT_EQ (pedal->getOpenFileCount(), 0);
    }

    // An error status is still an answer. However many arrive in a row, they must not be taken for
    // a lost connection.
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
    // The time-out is tried last because the exchange after one starts with an extra request,
    // which would upset the count of nine above.
    pedal->dropNextReplies (1);
    EXPECT_EQ (device->readWholeFile ("HALL.VD2", content).getErrorMessage(), "Device response timeout");
}

TEST_F (NFourPedal, RefusesAFileLargerThanThePedalsMemory)
{
    openAndReadInfo ("Z1u", "1.00",
                     [] (VirtualZxNPedal::Config& config)
                     { config.totalMemory = VirtualZxNContent::getStartingFilesSize (config) + 4096; });

    // The pedal's total is its starting files plus 4096, and this file is 4096 bytes larger than
    // that total, so it could not fit even on an empty pedal.
    pedal->setFile ("HUGE.BIN", randomBlock ((int)pedal->getConfig().totalMemory + 4096, 5));
    // The size check needs the real total. Until memory has been asked for, the device holds
    // 0xFFFFFFFF, which no 32-bit file size exceeds, and the file would be let through.
    device->refreshMemoryUsage();
    ASSERT_EQ (device->getTotalMemory(), pedal->getConfig().totalMemory);
    pedal->clearLog();

    juce::MemoryBlock content;
    EXPECT_EQ (device->readWholeFile ("HUGE.BIN", content).getErrorMessage(), "Device File System: Too large size");
    // The size is known from the search, so the refusal comes after the find close and before any
    // open. There is no handle to give back.
    EXPECT_EQ (requestHeads(), juce::StringArray ({ "60 25", "60 05", "60 27" }));
    EXPECT_TRUE (content.isEmpty());
}

TEST_F (NFourPedal, KnowsThePedalsMemoryAndTellsTheManager)
{
    openAndReadInfo();
    // Before the first refresh the total is the largest value possible and the free memory zero.
    // Callers must not read these as the pedal's real figures.
    EXPECT_EQ (device->getTotalMemory(), 0xFFFFFFFFu);
    EXPECT_EQ (device->getFreeMemory(), 0u);

    juce::uint32 total = 0, available = 0;
    ASSERT_TRUE (device->getMemoryUsage (total, available).wasOk());
    EXPECT_EQ (total, 0x400000u);
    EXPECT_EQ (available, pedal->getAvailableMemory());
    EXPECT_EQ (available, 0x400000u - VirtualZxNContent::getStartingFilesSize (pedal->getConfig()));

    ASSERT_TRUE (device->writeFile ("MORE.BIN", randomBlock (5000, 6)).wasOk());
    device->refreshMemoryUsage();
    // The free memory falls by exactly the 5000 bytes written, with no rounding up to a block
    // size.
    EXPECT_EQ (device->getFreeMemory(), available - 5000);
    // The count is polled while the message loop runs, because the test itself occupies the
    // message thread. The wait ends as soon as one notice has been counted.
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return manager->memoryNotices == 1; }, 5000));

    ASSERT_TRUE (device->fileListFlush().wasOk());
    EXPECT_EQ (pedal->getFlushCount(), 1);
}

TEST_F (NFourPedal, NamesGoOutInTheirThirteenByteField)
{
    openAndReadInfo();
    juce::uint32 size = 0;
    juce::String found;

    // The results of both searches are ignored, as only the requests matter. Fifteen characters
    // are cut to thirteen with no terminating zero, and four characters are padded with nine
    // zeros.
    device->findFile ("ABCDEFGHIJKLMNO", size, found);
    device->findFile ("ABCD", size, found);

    const auto received = pedal->getReceivedMessages();
    juce::StringArray names;

    // A search request is 22 bytes: eight ahead of the name, thirteen of name and the F7. The size
    // is tested first, so byte 5 is read only from messages long enough to have it.
    for (auto& m : received)
        if (m.getRawDataSize() == 22 && m.getRawData()[5] == 0x25)
            names.add (test::toHex (m.getRawData() + 8, 13));

    EXPECT_EQ (names, juce::StringArray (
                          { "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D", "41 42 43 44 00 00 00 00 00 00 00 00 00" }));

    // Twelve characters leave room for a single zero, the longest name that still ends with one.
    EXPECT_EQ (test::toHex (dori::ZxNFileSystem::makeNameField ("FLST_SEQ.VT2")),
               "46 4C 53 54 5F 53 45 51 2E 56 54 32 00");
}

TEST_F (NFourPedal, AStrictPedalNotesWritesOutsideAMemoryHold)
{
    openAndReadInfo();
    pedal->setStrictMemoryHold (true);

    {
        // The hold lasts until the closing brace. Both writes have to finish inside this scope,
        // and the loose write further down has to stay outside it.
        const dori::KivDevice::ScopedMemoryLock hold (device.get());
        ASSERT_TRUE (device->writeFile ("HELD.BIN", randomBlock (700, 7)).wasOk());
        // The data written to cell 3 is the pedal's own patch from cell 4, so the pedal is given a
        // patch of a form it already holds.
        ASSERT_TRUE (device
                         ->writeCellPatchData (3, dori::KivRawPresetData (static_cast<const juce::uint8*> (
                                                                              pedal->getCellPatch (4).getData()),
                                                                          (int)pedal->getCellPatch (4).getSize()))
                         .wasOk());
    }

    EXPECT_TRUE (pedal->getMemoryHoldViolations().isEmpty()) << pedal->getMemoryHoldViolations().joinIntoString ("\n");

    ASSERT_TRUE (device->writeFile ("LOOSE.BIN", randomBlock (700, 8)).wasOk());
    ASSERT_TRUE (device->deleteFile ("HELD.BIN").wasOk());

    // 700 bytes make two chunks, 512 and 188, hence two lines for writing between the opening and
    // the deletion. The searches before them are not noted, as they change nothing.
    EXPECT_EQ (pedal->getMemoryHoldViolations(),
               juce::StringArray ({ "File \"LOOSE.BIN\" opened for writing outside a memory hold",
                                    "File \"LOOSE.BIN\" written outside a memory hold",
                                    "File \"LOOSE.BIN\" written outside a memory hold",
                                    "File \"HELD.BIN\" deleted outside a memory hold" }));
}

TEST_F (NFourPedal, AFileGoesOverTheWireWhileOtherSendsWaitTheirTurn)
{
    withoutPopupWindows();
    openAndReadInfo();
    // With a wire time set, sends last long enough for those of the two threads to meet. Without
    // it the test for overlaps could pass by luck.
    pedal->setWireTime (31250);
    ASSERT_TRUE (device->setPedalTuner (true).wasOk());

    const auto data = randomBlock (3000, 9);
    // It starts as a failure so that only the thread's own result can turn it into a success. The
    // thread writes to it by reference, so it may be read only after the join.
    auto written = juce::Result::fail ("not run");
    std::thread writer ([&] { written = device->writeFile ("WIRE.BIN", data); });

    // Meanwhile, from this thread: selections and knob turns that wait for nothing, and tempo changes that do.
    for (int i = 0; i < 20; ++i)
    {
        device->sendCellProgramChange (i);
        device->setParameter (1, 0, i, false);
        // A fatal assertion here would return from the test with the thread still joinable, and
        // destroying such a std::thread ends the program. The check therefore has to be one that
        // carries on.
        EXPECT_TRUE (device->setTempo (100 + i).wasOk()) << i;
    }

    writer.join();
    EXPECT_TRUE (written.wasOk()) << written.getErrorMessage();
    EXPECT_EQ (pedal->getFile ("WIRE.BIN"), data);
    // The last of the twenty changes is 100 + 19, so 119 shows that the final one took effect.
    EXPECT_EQ (pedal->getTempo(), 119);
    // No message may begin while another is still on the wire, whichever thread sent it.
    EXPECT_EQ (pedal->getPorts()->getOverlappingSends(), 0);
    EXPECT_TRUE (device->setPedalTuner (false).wasOk());
}

//==============================================================================
namespace
{
/** A far end that answers the identity as a V3i and every other SysEx request with the next reply of its
    script, on the sending thread; with the script done it answers nothing.
*/
class ScriptedPedal : public dori::VirtualMidiPortPair::Device
{
public:
    explicit ScriptedPedal (dori::VirtualMidiPortPair& p)
        : pair (p)
    {
    }

    void handleMessageFromProgram (const juce::MidiMessage& message) override
    {
        // Messages that are not SysEx are dropped before the script is touched, so a program
        // change or the like cannot use up a reply.
        if (message.getRawData()[0] != 0xF0)
            return;

        // The identity request is answered here and returns at once. It is neither recorded nor
        // charged to the script, so opening the device works with an empty script.
        if (message.getRawData()[1] == 0x7E)
        {
            // The bytes 32 2E 32 30 before the F7 are the ASCII text 2.20.
            pair.sendToProgram (test::fromHex ("F0 7E 00 06 02 52 6E 00 04 00 32 2E 32 30 F7"));
            return;
        }

        requests.add (test::toHex (message));

        if (! script.isEmpty())
        {
            // The reply is copied and taken off the script before it is sent. The copy must
            // outlive the removal, and a request made in response to the reply would then meet the
            // next line, not the same one again.
            const auto reply = script[0];
            script.remove (0);
            pair.sendToProgram (test::fromHex (reply));
        }
    }

    // Held by reference, so the port pair has to outlive this object.
    dori::VirtualMidiPortPair& pair;
    juce::StringArray script;
    juce::StringArray requests;
};

juce::String bs32 (juce::uint32 value)
{
    const auto bytes = ZxNUtils::encodeBitStream32 (value);
    return test::toHex (bytes.getRawDataPointer(), (size_t)bytes.size());
}

// A negative status goes out as its two's complement bits: -6 becomes 0xFFFFFFFA before it is
// split into 7-bit bytes.
juce::String status (int value)
{
    return "F0 52 00 6E 60 03 " + bs32 ((juce::uint32)value) + " F7";
}

juce::String zeros (int count)
{
    juce::StringArray bytes;

    for (int i = 0; i < count; ++i)
        bytes.add ("00");

    return bytes.joinIntoString (" ");
}

/** F0 52 00 6E 60 04 <sub> 00 00 00 00 <fields> F7. */
juce::String data (const char* sub, const juce::String& fields = {})
{
    // The separating space is added only when there are fields, so a reply without any ends with
    // its four zero bytes and the F7.
    return juce::String ("F0 52 00 6E 60 04 ") + sub + " 00 00 00 00" + (fields.isEmpty() ? "" : " " + fields) + " F7";
}

// Builds the data reply for one chunk: the bytes in 7-bit form, then the CRC of the raw bytes. Any
// crcChange other than zero flips bits of that CRC, which makes it certain to be wrong; zero
// leaves it right.
juce::String chunk (const juce::MemoryBlock& bytes, juce::uint32 crcChange = 0)
{
    const auto* raw = static_cast<const juce::uint8*> (bytes.getData());
    const auto encoded = ZxNUtils::encode7in8 (raw, (int)bytes.getSize());
    auto fields = test::toHex (encoded.getRawDataPointer(), (size_t)encoded.size());
    fields << (fields.isEmpty() ? "" : " ") << bs32 (ZxNUtils::crc32 (raw, (juce::uint32)bytes.getSize()) ^ crcChange);
    return data ("22", fields);
}

class ScriptedFileSystem : public ::testing::Test
{
protected:
    // The pedal has to be attached and the port layer installed before the device opens, since
    // opening asks for the identity and needs the answer. The port pair is added before the layer
    // is moved away, because owned is null afterwards.
    void SetUp() override
    {
        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        pair = owned->addPortPair ("dori Scripted 1");
        pedal = std::make_unique<ScriptedPedal> (*pair);
        pair->setDevice (pedal.get());
        dori::MidiPortLayer::setInstance (std::move (owned));

        device = std::make_shared<dori::ZxNDevice> (nullptr, "Scripted V3i");
        ASSERT_TRUE (device->openDevice (0, 0, true).wasOk());
        device->setReplyWait (300);
    }

    // The device goes first, while the ports it uses still exist. The pedal is then detached from
    // the pair before its own destruction, so the pair is not left pointing at a dead object.
    void TearDown() override
    {
        device.reset();
        pair->setDevice (nullptr);
        dori::MidiPortLayer::setInstance (nullptr);
    }

    std::shared_ptr<dori::VirtualMidiPortPair> pair;
    std::unique_ptr<ScriptedPedal> pedal;
    std::shared_ptr<dori::ZxNDevice> device;
};
} // namespace

TEST_F (ScriptedFileSystem, ReadsNoFieldOfAReplyTooShortToHoldIt)
{
    const auto name = "A.BIN";
    // A complete search reply: four bytes, the name A.BIN filled up with eight zeros to its
    // thirteen-byte field, two bytes more, then the size, 5. The cut-off search below stops
    // straight after the name.
    const auto found = data ("25", zeros (4) + " 41 2E 42 49 4E " + zeros (8) + " 00 00 " + bs32 (5));
    const auto five = juce::MemoryBlock ("hello", 5);

    struct Case
    {
        const char* what;
        std::function<juce::Result (dori::ZxNDevice&)> operation;
        juce::StringArray script;
        const char* failure;
    };

    const Case cases[] = {
        { "a deletion answered with a data reply",
          [&] (dori::ZxNDevice& d) { return d.deleteFile (name); },
          { found, status (0), status (0), data ("24") },
          "Invalid File System response" },
        { "a search whose reply stops before the size",
          [&] (dori::ZxNDevice& d)
          {
              juce::uint32 size = 0;
              juce::String foundName;
              return d.findFile (name, size, foundName);
          },
          { data ("25", zeros (4) + " 41 2E 42 49 4E"), status (0) },
          "Unable to find the file A.BIN" },
        { "an opening whose reply stops before the handle",
          [&] (dori::ZxNDevice& d)
          {
              juce::uint32 handle = 0;
              return d.openFile (name, true, handle);
          },
          { data ("20", "01 00"), status (0) },
          "Unable to open the file A.BIN" },
        { "memory figures cut short",
          [] (dori::ZxNDevice& d)
          {
              // The reply carries one number where two are needed, the total and the available
              // memory.
              juce::uint32 total = 0, available = 0;
              return d.getMemoryUsage (total, available);
          },
          { data ("29", bs32 (1000)) },
          "Unexpected response for Memory Usage request" },
        { "a chunk reply too short for its checksum",
          [&] (dori::ZxNDevice& d)
          {
              // Two bytes cannot hold even the five of the checksum, so subtracting its length
              // without a test would give a negative data size.
              juce::MemoryBlock out;
              return d.readFile (1, 5, out);
          },
          { data ("22", bs32 (5)), data ("22", "01 02") },
          "Invalid Read File response" },
        { "a chunk that carries fewer bytes than its count",
          [&] (dori::ZxNDevice& d)
          {
              // The CRC is right for the four bytes sent, so only the comparison with the promised
              // count of five can catch this one.
              juce::MemoryBlock out;
              return d.readFile (1, 5, out);
          },
          { data ("22", bs32 (5)), chunk (juce::MemoryBlock ("hell", 4)) },
          "Invalid Read File response" },
        { "a chunk of more bytes than the file has left",
          [&] (dori::ZxNDevice& d)
          {
              // Count, bytes and CRC all agree here. The reply is refused because it brings five
              // bytes when only three were asked for, and accepting it would run past the end of
              // the file.
              juce::MemoryBlock out;
              return d.readFile (1, 3, out);
          },
          { data ("22", bs32 (5)), chunk (five) },
          "Invalid Read File response" },
        { "a chunk whose checksum is wrong",
          [&] (dori::ZxNDevice& d)
          {
              // Everything but one bit of the checksum is right, so this case has to reach the CRC
              // comparison and get its separate text.
              juce::MemoryBlock out;
              return d.readFile (1, 5, out);
          },
          { data ("22", bs32 (5)), chunk (five, 0x100) },
          "Invalid Read File CRC" },
        { "a status cut before its value",
          [] (dori::ZxNDevice& d) { return d.getFileSystemInfo(); },
          { data ("11"), "F0 52 00 6E 60 03 00 00 F7" },
          "Invalid File System response" },
        { "a flush answered with a status",
          [] (dori::ZxNDevice& d) { return d.fileListFlush(); },
          { status (0) },
          "Unexpected response for File List Flush request" },
        { "a close answered with a data reply",
          [] (dori::ZxNDevice& d) { return d.closeFile (1); },
          { data ("21") },
          "Unexpected response for File Close request" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        pedal->script = c.script;
        pedal->requests.clear();

        EXPECT_EQ (c.operation (*device).getErrorMessage(), c.failure);
        // A reply left over would mean the operation gave up earlier than intended, before it had
        // seen the damaged reply the case is about.
        EXPECT_TRUE (pedal->script.isEmpty()) << pedal->script.joinIntoString (" | ");
    }

    // The whole file, the same way, comes back.
    pedal->script = { data ("22", bs32 (5)), chunk (five), status (0) };
    // The same device is used after all the failures above, so this read also shows that none of
    // them left it out of step with the far end.
    juce::MemoryBlock out;
    ASSERT_TRUE (device->readFile (1, 5, out).wasOk());
    EXPECT_EQ (out, five);
    // Malformed replies are still replies, so a run of them must not count as a lost connection
    // either.
    EXPECT_FALSE (device->isConnectionLost());
}
