/*
 * Carries out file operations on the pedal's storage as request and reply messages over the
 * device's connection. A command goes out through exchange, its reply is checked by kind and
 * length, and for find, open, read, write, info and memory a separate fetch then asks for the
 * status of that command. Such a pair runs under the device's exchange lock, so that no other
 * exchange comes between command and status. The whole-file calls build on these steps: reading
 * finds, opens, reads in chunks and closes, while writing deletes the old file first and then
 * opens, writes and closes.
 */
#include "editor/devices/nfour/ZxNFileSystem.h"

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNExchange.h"
#include "editor/devices/nfour/ZxNUtils.h"

namespace dori
{

namespace
{
constexpr int fileSystemCommand = 0x60;
// Stands where a sub-command would, with one zero byte behind it. The reply depends on what went
// before: usually the status of the last command, but right after a read request the chunk itself.
constexpr int fetchKind = 0x05;

// Shortest replies that hold every field read from them (the F7 included).
constexpr int statusLength = 12;        // status bs32 at [6..10]
constexpr int handleReplyLength = 17;   // handle or byte count bs32 at [11..15]
constexpr int findReplyLength = 36;     // name at [15..27], size bs32 at [30..34]
constexpr int memoryReplyLength = 22;   // total at [11..15], available at [16..20]
// The minimum is the reply of an empty chunk: 11 bytes of head, 5 of crc and the F7. Seven data
// bytes pack into 8, which makes n = 25: the chunk at [11..18], the crc at [19..23] and the F7 at
// [24].
constexpr int chunkReplyMinLength = 17; // 7-in-8 chunk from [11], crc at [n-6 .. n-2]

juce::String withName (const char* text, const juce::String& name)
{
    return juce::String (text).replace ("_FN_", name);
}

void append (juce::MemoryBlock& block, const ZxNUtils::Bytes& bytes)
{
    block.append (bytes.getRawDataPointer(), (size_t)bytes.size());
}

void appendZeros (juce::MemoryBlock& block, int count)
{
    const juce::uint8 zero = 0;

    for (int i = 0; i < count; ++i)
        block.append (&zero, 1);
}

// Reads the five bytes from the given index without a look at the length, so the caller must have
// checked the reply first: for index 30 it has to be at least 36 long, the F7 included.
juce::uint32 readNumber (const juce::MidiMessage& reply, int at)
{
    return ZxNUtils::decodeBitStream32 (reply.getRawData() + at, 5);
}

juce::MemoryBlock handlePayload (juce::uint32 handle)
{
    juce::MemoryBlock payload;
    append (payload, ZxNUtils::encodeBitStream32 (handle));
    return payload;
}
} // namespace

//==============================================================================
ZxNFileSystem::ZxNFileSystem (ZxNDevice& d)
    : device (d)
{
}

// Frames a request as F0 52 00, the device id, 60, the sub-command, the payload and F7. The
// payload goes in as it is, so it must already be 7-bit: numbers through encodeBitStream32, file
// data through encode7in8, names through makeNameField.
juce::MidiMessage ZxNFileSystem::makeRequest (int subCommand, const juce::MemoryBlock& payload)
{
    juce::MemoryBlock block;
    const juce::uint8 head[] = { 0xF0,
                                 0x52,
                                 0x00,
                                 (juce::uint8)ZxNDevice::familyDeviceId,
                                 (juce::uint8)fileSystemCommand,
                                 (juce::uint8)subCommand };
    block.append (head, sizeof (head));
    block.append (payload.getData(), payload.getSize());

    const juce::uint8 end = 0xF7;
    block.append (&end, 1);
    return juce::MidiMessage (block.getData(), (int)block.getSize());
}

// Gives a field of the same size for a name of any length, since the fields of a request are found
// by position. A byte such as 0xE9 goes out as 0x69, so a name outside ASCII reaches the pedal
// changed.
juce::MemoryBlock ZxNFileSystem::makeNameField (const juce::String& name)
{
    juce::uint8 field[nameFieldSize] = {};
    ZxNUtils::copyStringToBuffer (name, field, nameFieldSize);

    // Names are 7-bit text on the wire; a byte above would end the message early.
    for (auto& byte : field)
        byte &= 0x7F;

    return juce::MemoryBlock (field, sizeof (field));
}

// The length is tested first, so that the bytes up to [5] exist before they are compared. What
// follows the kind is left to the caller.
bool ZxNFileSystem::isFileSystemReply (const juce::MidiMessage& reply, int kind)
{
    const auto* data = reply.getRawData();
    return reply.getRawDataSize() >= 7 && data[0] == 0xF0 && data[1] == 0x52 && data[2] == 0x00 &&
           data[3] == ZxNDevice::familyDeviceId && data[4] == fileSystemCommand && data[5] == kind;
}

// A data reply repeats the sub-command it answers at [6], which tells it from the answer to
// another command. The floor of 8 covers the head, that byte and the F7, whatever shorter minimum
// is passed.
bool ZxNFileSystem::isDataReply (const juce::MidiMessage& reply, int subCommand, int minLength)
{
    return isFileSystemReply (reply, dataReply) && reply.getRawDataSize() >= juce::jmax (8, minLength) &&
           reply.getRawData()[6] == subCommand;
}

// Zero gives an empty text, and an unlisted code a general one. The text for -6 is more than
// display: deleteFile recognises a missing file by it. The text for -101 also serves readWholeFile
// when it refuses a size itself.
juce::String ZxNFileSystem::getStatusText (int status)
{
    switch (status)
    {
        case 0:
            return {};
        case -1:
            return "Error status";
        case -2:
            return "Invalid parameter";
        case -3:
            return "Disk: access error";
        case -4:
            return "Disk: out of space";
        case -5:
            return "Disk: invalid format";
        case -6:
            return "File not found";
        case -7:
            return "Already has error";
        case -8:
            return "End of file";
        case -100:
            return "CRC error";
        case -101:
            return "Too large size";
        default:
            return "Unknown error!";
    }
}

// Turns a status reply into a result; a reply of another kind or a shorter one fails as well.
juce::Result ZxNFileSystem::checkFileSystemStatus (const juce::MidiMessage& reply)
{
    if (! isFileSystemReply (reply, statusReply) || reply.getRawDataSize() < statusLength)
        return juce::Result::fail ("Invalid File System response");

    // The status is signed but travels as an unsigned number: 4294967290 becomes -6 here, which is
    // "File not found".
    const auto status = (juce::int32)readNumber (reply, 6);

    if (status == 0)
        return juce::Result::ok();

    // deleteFile compares the whole message, so this prefix and the one it builds must stay the
    // same.
    return juce::Result::fail ("Device File System: " + getStatusText (status));
}

//==============================================================================
juce::Result ZxNFileSystem::exchange (int subCommand, const juce::MemoryBlock& payload, juce::MidiMessage& reply)
{
    return device.sendAndWaitResponse (makeRequest (subCommand, payload), reply);
}

// Asks how the previous command ended. It must come straight after that command, under the same
// hold of the exchange lock, or it could report on somebody else's.
juce::Result ZxNFileSystem::fetchFileSystemStatus()
{
    juce::MidiMessage reply;
    const auto result = device.sendAndWaitResponse (makeRequest (fetchKind, juce::MemoryBlock ("\0", 1)), reply);
    return result.failed() ? result : checkFileSystemStatus (reply);
}

// Ends a search on the pedal. A status reply of any value counts as done; only no answer or a
// reply of another kind fails.
juce::Result ZxNFileSystem::findClose()
{
    juce::MidiMessage reply;
    const auto result = exchange (subFindClose, {}, reply);

    if (result.failed())
        return result;

    return isFileSystemReply (reply, statusReply) ? result
                                                  : juce::Result::fail ("Unexpected response for Find Close request");
}

//==============================================================================
juce::Result ZxNFileSystem::findFile (const juce::String& name, juce::uint32& size, juce::String& foundName)
{
    // Kept over find, status and close, so that the whole search is one unbroken step.
    const juce::ScopedLock step (device.getExchangeLock());

    juce::MemoryBlock payload;
    appendZeros (payload, 2);
    payload.append (makeNameField (name).getData(), nameFieldSize);

    juce::MidiMessage reply;
    const auto result = exchange (subFind, payload, reply);

    if (result.failed())
        return result;

    if (! isDataReply (reply, subFind, findReplyLength))
    {
        // The result of this close is dropped: the caller is told about the search that failed.
        findClose();
        return juce::Result::fail (withName ("Unable to find the file _FN_", name));
    }

    const auto status = fetchFileSystemStatus();

    if (status.failed())
        return status;

    // The outputs are written only once the status is good, so a failed search leaves the caller's
    // values as they were. The reply object still holds the find's answer, as the status was read
    // into one of its own.
    size = readNumber (reply, 30);
    foundName = ZxNUtils::stringFromBytes (reply.getRawData() + 15, nameFieldSize);
    return findClose();
}

// False means that the search failed for whatever reason, a missing answer included, and not only
// that the file is absent. The size is then left untouched, and may be null when the caller has no
// use for it.
bool ZxNFileSystem::fileExists (const juce::String& name, juce::uint32* size)
{
    juce::uint32 found = 0;
    juce::String foundName;

    if (findFile (name, found, foundName).failed())
        return false;

    if (size != nullptr)
        *size = found;

    return true;
}

// Sends the mode, nine zero bytes and the name field. The handle is set only on success and must
// then be given back through closeFile.
juce::Result ZxNFileSystem::openFile (const juce::String& name, bool forReading, juce::uint32& handle)
{
    const juce::ScopedLock step (device.getExchangeLock());

    juce::MemoryBlock payload;
    const juce::uint8 mode = forReading ? 2 : 1;
    payload.append (&mode, 1);
    appendZeros (payload, 9);
    payload.append (makeNameField (name).getData(), nameFieldSize);

    juce::MidiMessage reply;
    const auto result = exchange (subOpen, payload, reply);

    if (result.failed())
        return result;

    if (! isDataReply (reply, subOpen, handleReplyLength))
    {
        findClose();
        return juce::Result::fail (withName ("Unable to open the file _FN_", name));
    }

    const auto status = fetchFileSystemStatus();

    if (status.failed())
        return status;

    handle = readNumber (reply, 11);
    return status;
}

// As with findClose, a status reply of any value counts as closed.
juce::Result ZxNFileSystem::closeFile (juce::uint32 handle)
{
    juce::MidiMessage reply;
    const auto result = exchange (subClose, handlePayload (handle), reply);

    if (result.failed())
        return result;

    return isFileSystemReply (reply, statusReply) ? result
                                                  : juce::Result::fail ("Unexpected response for File Close request");
}

// Appends to the block without clearing it, and asks for a full chunk each round, the last one
// included, so the pedal's count tells how much came. A size of 0 sends nothing and succeeds.
// After a failure the block may hold the chunks read so far, so only the result tells whether it
// is complete.
juce::Result ZxNFileSystem::readFile (juce::uint32 handle, juce::int64 size, juce::MemoryBlock& out)
{
    juce::int64 reported = 0;

    while (reported < size)
    {
        // Each chunk is two exchanges with the pedal: a job asked to stop reads no further.
        if (juce::Thread::currentThreadShouldExit())
            return juce::Result::fail ("The file was not read: the job was asked to stop");

        // One round is three exchanges: the read request brings the byte count, the first fetch
        // the chunk, the second the status. The lock covers all three and is let go between
        // rounds, so other exchanges can run during a long read.
        const juce::ScopedLock step (device.getExchangeLock());

        auto payload = handlePayload (handle);
        append (payload, ZxNUtils::encodeBitStream32 ((juce::uint32)chunkSize));

        juce::MidiMessage reply;
        auto result = exchange (subRead, payload, reply);

        if (result.failed())
            return result;

        if (! isDataReply (reply, subRead, handleReplyLength))
            return juce::Result::fail ("Invalid Read File response");

        // Taken out now, because the next exchange reuses the reply object for the chunk.
        const auto count = (juce::int64)readNumber (reply, 11);

        result = device.sendAndWaitResponse (makeRequest (fetchKind, juce::MemoryBlock ("\0", 1)), reply);

        if (result.failed())
            return result;

        if (! isDataReply (reply, subRead, chunkReplyMinLength))
            return juce::Result::fail ("Invalid Read File response");

        const auto* data = reply.getRawData();
        const auto length = reply.getRawDataSize();
        const auto chunk = ZxNUtils::decode7in8 (data + 11, length - chunkReplyMinLength);

        // The checksum covers the unpacked bytes, just as writeFile computes it before packing.
        if (readNumber (reply, length - 6) != ZxNUtils::crc32 (chunk.getRawDataPointer(), (juce::uint32)chunk.size()))
            return juce::Result::fail ("Invalid Read File CRC");

        // The count must be what the chunk carries, and no more than the file has left: anything else would
        // give a file of another size than the pedal's, without a word.
        if (count != chunk.size() || count > size - reported)
            return juce::Result::fail ("Invalid Read File response");

        out.append (chunk.getRawDataPointer(), (size_t)chunk.size());

        // Asked before the test for an empty chunk, so that the pedal's own reason, such as "End
        // of file", is reported rather than the general text.
        result = fetchFileSystemStatus();

        if (result.failed())
            return result;

        // The pedal ends a file with the status "End of file"; an empty chunk before that would be asked for
        // again without end.
        if (count == 0)
            return juce::Result::fail ("Invalid Read File response");

        reported += count;
    }

    return juce::Result::ok();
}

juce::Result ZxNFileSystem::readWholeFile (const juce::String& name, juce::MemoryBlock& out)
{
    out.reset();

    juce::uint32 size = 0;
    juce::String foundName;
    auto result = findFile (name, size, foundName);

    if (result.failed())
        return result;

    // A size beyond the pedal's memory is no file's: it would only make the read run long.
    if (size > device.getTotalMemory() || size > (juce::uint32)std::numeric_limits<int>::max())
        return juce::Result::fail ("Device File System: " + getStatusText (-101));

    juce::uint32 handle = 0;
    // Opens by the name the pedal returned from the search, not the one asked for.
    result = openFile (foundName, true, handle);

    if (result.failed())
        return result;

    result = readFile (handle, size, out);

    if (result.failed())
    {
        // Gives the handle back after a failed read; its own result is dropped so that the first
        // failure reaches the caller.
        closeFile (handle);
        return result;
    }

    return closeFile (handle);
}

juce::Result ZxNFileSystem::writeFile (const juce::String& name, const juce::MemoryBlock& data,
                                       const std::function<bool()>& shouldStop)
{
    // Refused before the delete below, so that an empty block does not cost the pedal its existing
    // file.
    if (data.isEmpty())
        return juce::Result::fail ("Invalid file data");

    // The old file goes first, and if that fails nothing is written. From here on a failure leaves
    // the pedal without the earlier content.
    auto result = deleteFile (name);

    if (result.failed())
        return result;

    juce::uint32 handle = 0;
    result = openFile (name, false, handle);

    if (result.failed())
        return result;

    // A missing callback means that the caller does not ask to stop.
    const auto stopped = [&shouldStop] { return shouldStop != nullptr && shouldStop(); };

    // No partial file stays behind a failure. Asked to stop (its thread too, for a file written to the end such as the
    // effect list), the job has only a moment: the close and the delete go as messages that get no reply, which the
    // pedal takes in order, by the name the file was opened with. So do a close and a delete that got no answer (the
    // pedal fell silent, and the question that first brings it back in step went unanswered, so that neither was
    // sent): a pedal that still listens, and answers again later, kept the half-written file, open.
    const auto abandon = [&] (const juce::Result& failure)
    {
        if (! stopped() && ! juce::Thread::currentThreadShouldExit())
        {
            // The delete is tried only after an answered close. When both succeed, or the device
            // is no longer open, there is nothing left to send.
            if ((closeFile (handle).wasOk() && deleteFile (name).wasOk()) || ! device.isDeviceOpen())
                return failure;
        }

        // Both messages go out under one hold of the lock, the close first. No answer is awaited,
        // so the exchange is marked out of step afterwards. A stop asked for by the callback
        // replaces the original failure in the result.
        const juce::ScopedLock step (device.getExchangeLock());
        device.sendToPedal (makeRequest (subClose, handlePayload (handle)), true);
        device.sendToPedal (makeRequest (subDelete, makeNameField (name)), true);
        device.exchange->markOutOfStep();
        return stopped() ? juce::Result::fail (stoppedText) : failure;
    };

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto total = (int)data.getSize();

    // A file one byte longer than chunkSize takes two rounds, the second with a length of 1.
    for (int offset = 0; offset < total; offset += chunkSize)
    {
        if (stopped())
            return abandon (juce::Result::fail (stoppedText));

        const auto length = juce::jmin (chunkSize, total - offset);

        // The payload is the handle, the unpacked length, the packed data and the checksum of the
        // unpacked data, in this order.
        auto payload = handlePayload (handle);
        append (payload, ZxNUtils::encodeBitStream32 ((juce::uint32)length));
        append (payload, ZxNUtils::encode7in8 (bytes + offset, length));
        append (payload, ZxNUtils::encodeBitStream32 (ZxNUtils::crc32 (bytes + offset, (juce::uint32)length)));

        juce::MidiMessage reply;
        juce::Result status = juce::Result::ok();

        {
            // Covers the write and its status only. The results are judged after the block, so
            // abandon starts its clean-up with this hold already released.
            const juce::ScopedLock step (device.getExchangeLock());
            result = exchange (subWrite, payload, reply);

            if (result.wasOk() && isDataReply (reply, subWrite, 8))
                status = fetchFileSystemStatus();
        }

        if (result.failed())
            return abandon (result);

        if (! isDataReply (reply, subWrite, 8))
            return abandon (juce::Result::fail (withName ("Unable to write a data to the file _FN_", name)));

        if (status.failed())
            return abandon (status);
    }

    return closeFile (handle);
}

// Searches first, since a file that is not there counts as success, which lets writeFile call this
// for a new name. The size and the found name are only there because findFile needs them.
juce::Result ZxNFileSystem::deleteFile (const juce::String& name)
{
    juce::uint32 size = 0;
    juce::String foundName;
    const auto found = findFile (name, size, foundName);

    // Only a file the pedal reports as not there counts as deleted: after any other failure of the search (a
    // disk error, no answer) the file may well still be on the pedal.
    if (found.failed())
        return found.getErrorMessage() == "Device File System: " + getStatusText (-6) ? juce::Result::ok() : found;

    const juce::ScopedLock step (device.getExchangeLock());

    juce::MidiMessage reply;
    const auto result = exchange (subDelete, makeNameField (name), reply);

    // The delete is answered by its status directly, so no fetch follows.
    return result.failed() ? result : checkFileSystemStatus (reply);
}

// Success has a reply kind of its own here. A status reply is therefore a failure even when its
// value is 0.
juce::Result ZxNFileSystem::fileListFlush()
{
    juce::MidiMessage reply;
    const auto result = exchange (subFlush, {}, reply);

    if (result.failed())
        return result;

    // A pedal that cannot flush answers with the status of its failure instead.
    if (isFileSystemReply (reply, statusReply))
    {
        const auto status = checkFileSystemStatus (reply);
        return status.failed() ? status : juce::Result::fail ("Unexpected response for File List Flush request");
    }

    return isFileSystemReply (reply, flushReply)
               ? result
               : juce::Result::fail ("Unexpected response for File List Flush request");
}

// Only tells whether the request succeeded: the information in the reply is not read.
juce::Result ZxNFileSystem::getFileSystemInfo()
{
    const juce::ScopedLock step (device.getExchangeLock());

    juce::MidiMessage reply;
    const auto result = exchange (subInfo, {}, reply);

    if (result.failed())
        return result;

    if (! isDataReply (reply, subInfo, 8))
        return juce::Result::fail ("Unexpected response for File System Info request");

    return fetchFileSystemStatus();
}

// Both numbers are set to zero first and filled in only after a good status, so a failure leaves 0
// rather than an old value.
juce::Result ZxNFileSystem::getMemoryUsage (juce::uint32& total, juce::uint32& available)
{
    total = 0;
    available = 0;

    const juce::ScopedLock step (device.getExchangeLock());

    juce::MidiMessage reply;
    auto result = exchange (subMemory, {}, reply);

    if (result.failed())
        return result;

    if (! isDataReply (reply, subMemory, memoryReplyLength))
        return juce::Result::fail ("Unexpected response for Memory Usage request");

    result = fetchFileSystemStatus();

    if (result.failed())
        return result;

    total = readNumber (reply, 11);
    available = readNumber (reply, 16);
    return result;
}

} // namespace dori
