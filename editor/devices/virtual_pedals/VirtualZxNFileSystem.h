#pragma once

#include "editor/devices/virtual_pedals/VirtualZxNFaults.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <map>

namespace dori
{

/** The file system of a virtual n/FOUR pedal: its files, the files open on it, and the outcomes its data replies
    leave pending for the fetch (60 05 00), with the fault switches that act on them.

    It answers a request as the hardware does: find, open, read and write in chunks of at most 512 bytes with a
    CRC each, close, delete, flush, the file-system information and the memory figures. A write that would pass
    the pedal's memory is refused with "out of space", a chunk whose length or CRC does not hold with "CRC
    error", and a request of a size the pedal does not know with "invalid parameter".

    It holds no lock: the pedal calls it under its own state lock.
*/
class VirtualZxNFileSystem
{
public:
    /** Told of every change a request makes to the files, for the pedal's memory-hold check. */
    using WriteNote = std::function<void (const juce::String& what)>;

    VirtualZxNFileSystem (juce::uint32 totalMemory, WriteNote noteWrite);

    /** Works on a file-system request (F0 52 00 6E 60 ... F7) and returns the reply that goes out at once. */
    juce::MemoryBlock handleRequest (const juce::uint8* data, int size);

    //==============================================================================
    juce::StringArray getFileNames() const;
    bool hasFile (const juce::String& name) const;
    juce::MemoryBlock getFile (const juce::String& name) const;
    void setFile (const juce::String& name, const juce::MemoryBlock& content);
    bool removeFile (const juce::String& name);

    /** Total memory minus the sizes of the files. */
    juce::uint32 getAvailableMemory() const;
    int getFlushCount() const { return flushCount; }
    int getOpenFileCount() const { return (int)openFiles.size(); }

    //==============================================================================
    /** After the first `after` requests of this sub-command, the next count end with the status and change nothing. */
    void setFault (int subCommand, int status, int count, int after = 0)
    {
        faults.add (subCommand, status, count, after);
    }
    /** The next opening of this file for writing ends with the status and changes nothing. */
    void setWriteFault (const juce::String& fileName, int status) { writeFaults[fileName] = status; }
    /** The next request of this sub-command naming this file (open 20, delete 24, find 25) ends with the status
        and changes nothing.
    */
    void setFileFault (int subCommand, const juce::String& fileName, int status)
    {
        fileFaults[{ subCommand, fileName }] = status;
    }
    /** The next count file chunks read carry a wrong CRC. */
    void corruptNextChunkCrcs (int count) { chunkCrcsToCorrupt = juce::jmax (0, count); }
    /** The next count read chunks report 0 bytes, with a success status, without moving on in the file. */
    void sendZeroByteChunks (int count) { zeroByteChunks = juce::jmax (0, count); }

private:
    struct OpenFile
    {
        juce::String name;
        bool forWriting = false;
        size_t position = 0;
    };

    juce::MemoryBlock fetch (int size);
    juce::MemoryBlock answer (const juce::MemoryBlock& dataReply, int status);
    juce::MemoryBlock memoryFigures (int subCommand, int fault);
    juce::MemoryBlock open (const juce::uint8* data, int fault);
    juce::MemoryBlock close (const juce::uint8* data, int fault);
    juce::MemoryBlock read (const juce::uint8* data, int fault);
    juce::MemoryBlock write (const juce::uint8* data, int size, int fault);
    juce::MemoryBlock remove (const juce::uint8* data, int fault);
    juce::MemoryBlock find (const juce::uint8* data, int fault);

    /** The status of a fault set for this sub-command and file, taken; 0 when there is none. */
    int takeFileFault (int subCommand, const juce::String& fileName);
    juce::uint32 usedMemory() const;

    const juce::uint32 totalMemory;
    const WriteNote noteWrite;

    std::map<juce::String, juce::MemoryBlock> files;
    std::map<juce::uint32, OpenFile> openFiles;
    juce::uint32 nextHandle = 1;
    std::deque<juce::MemoryBlock> pending;
    int flushCount = 0;

    VirtualZxNFaults faults;
    std::map<juce::String, int> writeFaults;
    std::map<std::pair<int, juce::String>, int> fileFaults;
    int chunkCrcsToCorrupt = 0;
    int zeroByteChunks = 0;

    JUCE_DECLARE_NON_COPYABLE (VirtualZxNFileSystem)
};

} // namespace dori
