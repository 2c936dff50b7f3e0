/*
 * Keeps named files in memory and answers open, read, write, delete, find and memory requests on
 * them. Many answers come in parts: the first goes back at once and the rest wait in pending until
 * the program fetches them one at a time, in order. Any request other than a fetch empties that
 * queue, so the program must fetch everything before it asks for something else. Inside an
 * operation the status starts as the fault due, if any, and each later check runs only while it is
 * still 0, so the first problem found is the one reported and a failed request does not alter the
 * stored content.
 */
#include "editor/devices/virtual_pedals/VirtualZxNFileSystem.h"

#include "editor/devices/virtual_pedals/VirtualZxNMessage.h"

namespace dori
{

namespace
{
using Message = VirtualZxNMessage;

// Sub-commands, at [5] of a request.
constexpr int subFetch = 0x05;
constexpr int subFlush = 0x09;
constexpr int subInfo = 0x11;
constexpr int subOpen = 0x20;
constexpr int subClose = 0x21;
constexpr int subRead = 0x22;
constexpr int subWrite = 0x23;
constexpr int subDelete = 0x24;
constexpr int subFind = 0x25;
constexpr int subFindClose = 0x27;
constexpr int subMemory = 0x29;

// Statuses.
constexpr int nothingPending = -1;
// Also the answer to an unknown sub-command, a wrong message size and a handle that is not open in
// the needed direction.
constexpr int invalidParameter = -2;
constexpr int outOfSpace = -4;
constexpr int fileNotFound = -6;
constexpr int endOfFile = -8;
constexpr int crcError = -100;
constexpr int tooLarge = -101;

// Counts file bytes, not the longer packed form in which they travel.
constexpr int chunkLimit = 512;
} // namespace

//==============================================================================
VirtualZxNFileSystem::VirtualZxNFileSystem (juce::uint32 total, WriteNote note)
    : totalMemory (total)
    , noteWrite (std::move (note))
{
}

juce::StringArray VirtualZxNFileSystem::getFileNames() const
{
    juce::StringArray names;

    for (auto& [name, content] : files)
        names.add (name);

    return names;
}

bool VirtualZxNFileSystem::hasFile (const juce::String& name) const
{
    return files.count (name) != 0;
}

// Returns an empty block for a missing file as well as for an empty one; hasFile tells them apart.
juce::MemoryBlock VirtualZxNFileSystem::getFile (const juce::String& name) const
{
    const auto it = files.find (name);
    return it != files.end() ? it->second : juce::MemoryBlock();
}

// Replaces the content directly, without the space check and the write note that a write request
// goes through.
void VirtualZxNFileSystem::setFile (const juce::String& name, const juce::MemoryBlock& content)
{
    files[name] = content;
}

bool VirtualZxNFileSystem::removeFile (const juce::String& name)
{
    return files.erase (name) != 0;
}

// Works once: the entry for this sub-command and file name is erased as its status is handed out.
// 0 means there was none.
int VirtualZxNFileSystem::takeFileFault (int subCommand, const juce::String& fileName)
{
    const auto it = fileFaults.find ({ subCommand, fileName });

    if (it == fileFaults.end())
        return 0;

    const auto status = it->second;
    fileFaults.erase (it);
    return status;
}

juce::uint32 VirtualZxNFileSystem::usedMemory() const
{
    // Summed in 64 bits and capped at the largest 32-bit value, so that a large total cannot wrap
    // round to a small one.
    juce::uint64 used = 0;

    for (auto& [name, content] : files)
        used += content.getSize();

    return (juce::uint32)juce::jmin ((juce::uint64)0xFFFFFFFFu, used);
}

juce::uint32 VirtualZxNFileSystem::getAvailableMemory() const
{
    const auto used = usedMemory();
    // setFile can store more than the total allows. With a total of 1000 and 1200 used this gives
    // 0, where a plain unsigned subtraction would wrap to a huge number.
    return used < totalMemory ? totalMemory - used : 0;
}

//==============================================================================
juce::MemoryBlock VirtualZxNFileSystem::handleRequest (const juce::uint8* data, int size)
{
    // A message of 6 bytes has its F7 at [5], so it counts as having no sub-command and ends in
    // the invalid parameter reply.
    const int sub = size > 6 ? data[5] : -1;

    // The fetch pops what the last request left; any other request starts afresh.
    if (sub == subFetch)
        return fetch (size);

    pending.clear();

    // Taken before the size is checked: a request the pedal refuses still uses up a fault meant for it.
    const auto fault = faults.take (sub, 0);

    // The exact sizes keep the fixed offsets used by the handlers inside the message. A case whose
    // size is wrong breaks out to the common reply at the end.
    switch (sub)
    {
        case subFlush:
            if (size != 7)
                break;

            // A flush that fails leaves the list as it was kept before, and says so in a status reply.
            if (fault != 0)
                return Message::statusMessage (fault);

            ++flushCount;
            return Message::finished (Message::ownMessage ({ 0x60, 0x05, 0x00 }));

        // Both sub-commands return the same two figures, total and available; only the sub-command
        // in the reply differs.
        case subInfo:
        case subMemory:
            if (size != 7)
                break;

            return memoryFigures (sub, fault);

        case subOpen:
            if (size != 30)
                break;

            return open (data, fault);

        case subClose:
            if (size != 12)
                break;

            return close (data, fault);

        case subRead:
            if (size != 17)
                break;

            return read (data, fault);

        // The shortest write has 16 bytes before the chunk, then five CRC bytes and F7, which
        // makes 22 with an empty chunk.
        case subWrite:
            if (size < 22)
                break;

            return write (data, size, fault);

        case subDelete:
            if (size != 20)
                break;

            return remove (data, fault);

        case subFind:
            if (size != 22)
                break;

            return find (data, fault);

        // A find keeps nothing open, so there is nothing to close and the status is 0 unless a
        // fault is due.
        case subFindClose:
            if (size != 7)
                break;

            return Message::statusMessage (fault);

        default:
            break;
    }

    return Message::statusMessage (invalidParameter);
}

juce::MemoryBlock VirtualZxNFileSystem::fetch (int size)
{
    if (size != 8)
        return Message::statusMessage (invalidParameter);

    // Fetching more often than there are parts is answered with a status of its own. After a read,
    // the first fetch gives the chunk, the second the status and a third nothingPending.
    if (pending.empty())
        return Message::statusMessage (nothingPending);

    auto next = pending.front();
    pending.pop_front();
    return next;
}

// Hands back the data part for sending now and queues the status for the next fetch.
juce::MemoryBlock VirtualZxNFileSystem::answer (const juce::MemoryBlock& dataReply, int status)
{
    pending.push_back (Message::statusMessage (status));
    return dataReply;
}

juce::MemoryBlock VirtualZxNFileSystem::memoryFigures (int subCommand, int fault)
{
    auto fields = Message::number32Field (totalMemory);
    Message::appendNumber32 (fields, getAvailableMemory());
    return answer (Message::dataMessage (subCommand, fields), fault);
}

juce::MemoryBlock VirtualZxNFileSystem::open (const juce::uint8* data, int fault)
{
    const auto forWriting = data[6] == 1;
    const auto name = Message::nameFromField (data + 16);
    // A fault set for the sub-command wins over one set for this file, which then stays in place
    // for a later open.
    auto status = fault != 0 ? fault : takeFileFault (subOpen, name);

    if (status == 0 && data[6] != 1 && data[6] != 2)
        status = invalidParameter;

    if (status == 0 && ! forWriting && files.count (name) == 0)
        status = fileNotFound;

    // A write fault of the file is used up only by an open for writing that would otherwise
    // succeed.
    if (const auto writeFault = writeFaults.find (name); status == 0 && forWriting && writeFault != writeFaults.end())
    {
        status = writeFault->second;
        writeFaults.erase (writeFault);
    }

    // Stays 0 in the reply when the open fails.
    juce::uint32 handle = 0;

    if (status == 0)
    {
        if (forWriting)
        {
            noteWrite ("File \"" + name + "\" opened for writing");
            // Opening for writing empties an existing file or creates a new one at once, before
            // any chunk arrives.
            files[name] = {};
        }

        handle = nextHandle++;
        openFiles[handle] = { name, forWriting, 0 };
    }

    return answer (Message::dataMessage (subOpen, Message::number32Field (handle)), status);
}

juce::MemoryBlock VirtualZxNFileSystem::close (const juce::uint8* data, int fault)
{
    auto status = fault;

    // The handle is erased only when no fault is due, so a close that fails by a fault leaves the
    // file open and can be repeated.
    if (status == 0 && openFiles.erase (Message::number32 (data + 6)) == 0)
        status = invalidParameter;

    return Message::statusMessage (status);
}

juce::MemoryBlock VirtualZxNFileSystem::read (const juce::uint8* data, int fault)
{
    const auto it = openFiles.find (Message::number32 (data + 6));
    const auto wanted = Message::number32 (data + 11);
    auto status = fault;
    juce::MemoryBlock chunk;

    if (status == 0 && (it == openFiles.end() || it->second.forWriting))
        status = invalidParameter;

    if (status == 0 && wanted > (juce::uint32)chunkLimit)
        status = tooLarge;

    // A spent zeroByteChunks count skips the reading: the reply then has an empty chunk with
    // status 0, and the position does not move.
    if (status == 0 && ! VirtualZxNFaults::takeCount (zeroByteChunks))
    {
        const auto& content = files[it->second.name];
        const auto position = it->second.position;

        // The end is reported only by a read that starts there. A file of 1200 bytes read in steps
        // of 512 gives 512, 512 and 176 bytes with status 0, and the fourth read gives endOfFile.
        if (position >= content.getSize())
        {
            status = endOfFile;
        }
        else
        {
            const auto count = juce::jmin ((size_t)wanted, content.getSize() - position);
            chunk = juce::MemoryBlock (static_cast<const char*> (content.getData()) + position, count);
            it->second.position += count;
        }
    }

    // The count goes out at once; the chunk and then the status wait for their fetches.
    juce::MemoryBlock fields;
    Message::appendBytes (
        fields, ZxNUtils::encode7in8 (static_cast<const juce::uint8*> (chunk.getData()), (int)chunk.getSize()));
    // The fault flips the lowest bit of the checksum and leaves the chunk itself intact.
    Message::appendNumber32 (fields,
                             Message::crcOf (chunk) ^ (VirtualZxNFaults::takeCount (chunkCrcsToCorrupt) ? 1u : 0u));

    pending.push_back (Message::dataMessage (subRead, fields));
    pending.push_back (Message::statusMessage (status));
    return Message::dataMessage (subRead, Message::number32Field ((juce::uint32)chunk.getSize()));
}

juce::MemoryBlock VirtualZxNFileSystem::write (const juce::uint8* data, int size, int fault)
{
    const auto it = openFiles.find (Message::number32 (data + 6));
    const auto length = Message::number32 (data + 11);
    // Takes off the 16 bytes before the chunk and the six after it, the CRC and F7.
    const auto chunk = Message::decode7in8 (data + 16, size - 22);
    auto status = fault;

    if (status == 0 && (it == openFiles.end() || ! it->second.forWriting))
        status = invalidParameter;

    if (status == 0 && length > (juce::uint32)chunkLimit)
        status = tooLarge;

    // The declared length counts unpacked bytes and must match the decoded chunk exactly.
    if (status == 0 && (chunk.getSize() != length || Message::crcOf (chunk) != Message::number32 (data + size - 6)))
        status = crcError;

    // The sum is made in 64 bits so that it cannot wrap. A chunk that fills the memory exactly is
    // accepted: with 600 of 1000 bytes used, 400 fit and 401 do not.
    if (status == 0 && usedMemory() + (juce::uint64)chunk.getSize() > totalMemory)
        status = outOfSpace;

    if (status == 0)
    {
        noteWrite ("File \"" + it->second.name + "\" written");
        // Chunks are appended in the order they arrive; the handle's position serves reading only.
        files[it->second.name].append (chunk.getData(), chunk.getSize());
    }

    // Reports 0 bytes written on failure, since a chunk is stored whole or not at all.
    return answer (Message::dataMessage (subWrite, Message::number32Field (status == 0 ? length : 0)), status);
}

juce::MemoryBlock VirtualZxNFileSystem::remove (const juce::uint8* data, int fault)
{
    const auto name = Message::nameFromField (data + 6);
    auto status = fault != 0 ? fault : takeFileFault (subDelete, name);

    if (status == 0)
    {
        noteWrite ("File \"" + name + "\" deleted");

        if (files.erase (name) == 0)
            status = fileNotFound;
    }

    // A delete has no data part, so its status goes out directly and nothing is left to fetch.
    return Message::statusMessage (status);
}

juce::MemoryBlock VirtualZxNFileSystem::find (const juce::uint8* data, int fault)
{
    const auto name = Message::nameFromField (data + 8);
    const auto it = files.find (name);
    auto status = fault != 0 ? fault : takeFileFault (subFind, name);

    if (status == 0 && it == files.end())
        status = fileNotFound;

    juce::MemoryBlock fields;
    Message::appendZeros (fields, 4);
    Message::appendNameField (fields, status == 0 ? name : juce::String());
    Message::appendZeros (fields, 2);
    // The iterator is used only with status 0, which the check above grants only when the file was
    // found. Otherwise the reply keeps its layout with an empty name and size 0, even if a fault
    // hides a file that exists.
    Message::appendNumber32 (fields, status == 0 ? (juce::uint32)it->second.getSize() : 0);
    return answer (Message::dataMessage (subFind, fields), status);
}

} // namespace dori
