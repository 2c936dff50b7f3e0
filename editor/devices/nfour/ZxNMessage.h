#pragma once

#include "editor/devices/nfour/ZxNUtils.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace dori
{

/** The family's SysEx messages, F0 52 00 6E <command> ... F7: their command codes, the lengths the device
    checks, and the few builders every part of the device writes its requests with.
*/
class ZxNMessage
{
public:
    static constexpr int makerId = 0x52;
    static constexpr int channelByte = 0x00;
    static constexpr int deviceId = 0x6E;

    // Commands of the family, at [4].
    static constexpr int ackCommand = 0x00;
    static constexpr int loadEditMemoryCommand = 0x28;
    static constexpr int infoAdvPatchRequest = 0x44;
    static constexpr int infoAdvPatchReply = 0x43;
    static constexpr int patchDataCommand = 0x45;
    static constexpr int getPatchDataCommand = 0x46;
    static constexpr int infoPatchReply = 0x47;
    static constexpr int infoPatchRequest = 0x48;
    static constexpr int editorModeOn = 0x50;
    static constexpr int editorModeOff = 0x51;
    static constexpr int holdBegin = 0x52;
    static constexpr int holdEnd = 0x53;
    static constexpr int infoVdlReply = 0x54;
    static constexpr int infoVdlRequest = 0x55;
    static constexpr int memoryHold = 0x56;
    static constexpr int memoryRelease = 0x57;
    static constexpr int systemCommand = 0x64;

    // Sub-commands of 64.
    static constexpr int valueChange = 0x03;
    static constexpr int systemStateReply = 0x09;
    static constexpr int systemStateRequest = 0x0A;
    static constexpr int tunerOn = 0x0B;
    static constexpr int tunerOff = 0x0C;
    static constexpr int currentPatchRequest = 0x13;
    static constexpr int currentPatchReport = 0x12;

    // The unit that addresses the pedal's own values, and its tempo position.
    static constexpr int systemUnit = 0x0A;
    static constexpr int tempoPosition = 0x02;

    // The unit that addresses the current patch's name, one character per position.
    static constexpr int nameUnit = 0x09;

    static constexpr int vdlReplyLength = 94;
    static constexpr int patchInfoReplyLength = 20;
    static constexpr int advPatchInfoReplyLength = 14;
    static constexpr int systemStateReplyLength = 15;
    static constexpr int valueChangeLength = 15;

    // F0 52 00 6E 45, three addresses and a length (g2 each), CRC (5), F7: the smallest patch data message that
    // carries a byte of patch.
    static constexpr int patchDataHeaderLength = 13;
    static constexpr int patchDataMinLength = 20;

    /** A channel message of two bytes, or of three when data2 is given. */
    static juce::MidiMessage makeChannelMessage (int status, int data1, int data2 = -1);

    static void appendBytes (juce::MemoryBlock& block, const ZxNUtils::Bytes& bytes);
    static void appendByte (juce::MemoryBlock& block, int value);

    /** F0 52 00 6E <command>: the wire bytes follow, then finishMessage. */
    static juce::MemoryBlock startMessage (int command);
    static juce::MidiMessage finishMessage (juce::MemoryBlock block);

    /** The message F0 52 00 6E <bytes> F7. */
    static juce::MidiMessage makeRequest (std::initializer_list<int> bytes);

    /** Whether the message is F0 52 00 6E <command> (any length from 5 bytes on). */
    static bool isMessageOf (const juce::MidiMessage& message, int command);

    /** Assigned by copy to clear a message: the framework's move assignment loses a long message's bytes
        without freeing them.
    */
    static const juce::MidiMessage& noMessage();
};

} // namespace dori
