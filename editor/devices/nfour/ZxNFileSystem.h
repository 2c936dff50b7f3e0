#pragma once

#include <functional>

#include <juce_audio_basics/juce_audio_basics.h>

namespace dori
{

class ZxNDevice;

/** The pedal's file system, reached through the device's exchange (command 60): find, open, read and write in
    chunks of at most 512 bytes with a CRC each, close, delete, flush the file list, and the file-system and
    memory figures.

    The pedal answers a request either with a status message (60 03), with a data message (60 04, echoing the
    sub-command) whose outcome it keeps pending, or with the flush reply (60 05). Each pending reply is fetched
    with 60 05 00. A request and the fetches that belong to it form one step, which holds the device's exchange
    lock so that no other exchange comes between them.

    Every offset of a reply is read only after its length was checked; a read accepts no chunk whose byte count
    differs from what it carries, no empty chunk before the file's end, and no file larger than the pedal's
    memory. A write that fails leaves no partial file.
*/
class ZxNFileSystem
{
public:
    static constexpr int chunkSize = 512;
    static constexpr int nameFieldSize = 13;

    /** Kinds of reply, at [5]. */
    enum ReplyKind
    {
        statusReply = 0x03,
        dataReply = 0x04,
        flushReply = 0x05
    };

    /** Sub-commands, at [5] of a request. */
    enum SubCommand
    {
        subFlush = 0x09,
        subInfo = 0x11,
        subOpen = 0x20,
        subClose = 0x21,
        subRead = 0x22,
        subWrite = 0x23,
        subDelete = 0x24,
        subFind = 0x25,
        subFindClose = 0x27,
        subMemory = 0x29
    };

    explicit ZxNFileSystem (ZxNDevice& device);

    juce::Result findFile (const juce::String& name, juce::uint32& size, juce::String& foundName);
    bool fileExists (const juce::String& name, juce::uint32* size);
    juce::Result openFile (const juce::String& name, bool forReading, juce::uint32& handle);
    juce::Result closeFile (juce::uint32 handle);
    juce::Result readFile (juce::uint32 handle, juce::int64 size, juce::MemoryBlock& out);
    juce::Result readWholeFile (const juce::String& name, juce::MemoryBlock& out);
    /** Writes the file whole or leaves none. A stop check that answers true ends the write between two chunks, and
        a job asked to stop does not wait out a slow pedal's answers to the clean-up: the partial file's close and
        delete then go without waiting for their answers (stoppedText), and the next exchange first brings the pedal
        back in step.
    */
    juce::Result writeFile (const juce::String& name, const juce::MemoryBlock& data,
                            const std::function<bool()>& shouldStop = {});

    /** The failure of a write ended by its stop check. */
    static constexpr const char* stoppedText = "The file was not written: the job was asked to stop";
    /** A file the pedal reports as not found counts as deleted; any other failure is the result. */
    juce::Result deleteFile (const juce::String& name);
    juce::Result fileListFlush();
    juce::Result getFileSystemInfo();
    juce::Result getMemoryUsage (juce::uint32& total, juce::uint32& available);

    /** Ends a search (60 27); a status message is success. */
    juce::Result findClose();

    /** Fetches the pending status (60 05 00) and decodes it. */
    juce::Result fetchFileSystemStatus();

    //==============================================================================
    /** A status message decoded: success, "Device File System: " with the status's text, or "Invalid File System
        response" for anything that is not a status message.
    */
    static juce::Result checkFileSystemStatus (const juce::MidiMessage& reply);

    /** F0 52 00 6E 60 <kind>, at least 7 bytes. */
    static bool isFileSystemReply (const juce::MidiMessage& reply, int kind);

    /** A data reply echoing the sub-command, at least minLength bytes long. */
    static bool isDataReply (const juce::MidiMessage& reply, int subCommand, int minLength);

    /** The text of a status (0 has none). */
    static juce::String getStatusText (int status);

    /** F0 52 00 6E 60 <sub-command> <payload> F7. */
    static juce::MidiMessage makeRequest (int subCommand, const juce::MemoryBlock& payload);

    /** The name in the pedal's fixed 13-byte field: cut after 13 bytes, filled with zeros. */
    static juce::MemoryBlock makeNameField (const juce::String& name);

private:
    juce::Result exchange (int subCommand, const juce::MemoryBlock& payload, juce::MidiMessage& reply);

    ZxNDevice& device;

    JUCE_DECLARE_NON_COPYABLE (ZxNFileSystem)
};

} // namespace dori
