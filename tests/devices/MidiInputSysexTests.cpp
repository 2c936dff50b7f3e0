#include <juce_audio_basics/juce_audio_basics.h>
// The framework reads every MIDI input through this, but keeps it out of its module header.
#include <juce_audio_basics/midi/juce_MidiDataConcatenator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
/** The most the framework's input keeps of a system-exclusive message still coming in (its patch). */
constexpr int pendingBound = 1024 * 1024;

/** Keeps what a concatenator hands on: whole messages, and the largest unfinished one it offered. */
struct Arrivals
{
    std::vector<juce::MidiMessage> messages;
    int largestPartial = 0;

    void handleIncomingMidiMessage (void*, const juce::MidiMessage& m) { messages.push_back (m); }

    void handlePartialSysexMessage (void*, const juce::uint8*, int size, double)
    {
        largestPartial = std::max (largestPartial, size);
    }
};

void push (juce::MidiDataConcatenator& concatenator, Arrivals& arrivals, const std::vector<juce::uint8>& bytes)
{
    concatenator.pushMidiData (bytes.data(), (int)bytes.size(), 0.0, (void*)nullptr, arrivals);
}

std::vector<juce::uint8> sysexOf (int size)
{
    std::vector<juce::uint8> bytes ((size_t)size, 0x2a);
    bytes.front() = 0xf0;
    bytes.back() = 0xf7;
    return bytes;
}

std::vector<juce::uint8> bytesOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}
} // namespace

TEST (MidiInputSysex, AMessageThatNeverEndsIsDroppedPastTheBoundAndTheNextArrivesWhole)
{
    juce::MidiDataConcatenator concatenator (256);
    Arrivals arrivals;

    // 64 MB of data bytes after an F0, in the chunks an input thread reads, a clock tick half way.
    constexpr int chunkSize = 16 * 1024;
    constexpr int endlessSize = 64 * 1024 * 1024;
    push (concatenator, arrivals, { 0xf0, 0x7f, 0x01 });
    const std::vector<juce::uint8> chunk ((size_t)chunkSize, 0x55);

    for (int sent = 0; sent < endlessSize; sent += chunkSize)
    {
        push (concatenator, arrivals, chunk);

        if (sent == endlessSize / 2)
            push (concatenator, arrivals, { 0xf8 });
    }

    // A late end byte does not bring the dropped message back; a new one arrives whole.
    push (concatenator, arrivals, { 0xf7 });
    const auto reply = sysexOf (600);
    push (concatenator, arrivals, reply);
    push (concatenator, arrivals, { 0xfe });

    EXPECT_LE (arrivals.largestPartial, pendingBound);
    ASSERT_EQ (arrivals.messages.size(), 3u);
    EXPECT_EQ (bytesOf (arrivals.messages[0]), std::vector<juce::uint8> ({ 0xf8 }));
    EXPECT_EQ (bytesOf (arrivals.messages[1]), reply);
    EXPECT_EQ (bytesOf (arrivals.messages[2]), std::vector<juce::uint8> ({ 0xfe }));
}

TEST (MidiInputSysex, AMessageUpToTheBoundArrivesWholeAndOneByteMoreIsDroppedUntilTheNextStatusByte)
{
    struct Row
    {
        int size;
        int chunkSize;
        bool arrives;
    };

    const Row rows[] = {
        { pendingBound, pendingBound, true },
        { pendingBound, 4096, true },
        { pendingBound + 1, pendingBound + 1, false },
        { pendingBound + 1, 4096, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.size) + " bytes in chunks of " + juce::String (row.chunkSize));
        juce::MidiDataConcatenator concatenator (256);
        Arrivals arrivals;

        const auto message = sysexOf (row.size);

        for (size_t at = 0; at < message.size(); at += (size_t)row.chunkSize)
        {
            const auto end = std::min (message.size(), at + (size_t)row.chunkSize);
            push (concatenator, arrivals,
                  { message.begin() + (std::ptrdiff_t)at, message.begin() + (std::ptrdiff_t)end });
        }

        // Data bytes after the message belong to nothing; a note-on after them arrives.
        push (concatenator, arrivals, { 0x11, 0x22, 0x90, 0x40, 0x7f });

        EXPECT_LE (arrivals.largestPartial, pendingBound);
        EXPECT_EQ (arrivals.messages.size(), row.arrives ? 2u : 1u);

        if (row.arrives && arrivals.messages.size() == 2)
            EXPECT_EQ (bytesOf (arrivals.messages.front()), message);

        if (! arrivals.messages.empty())
            EXPECT_EQ (bytesOf (arrivals.messages.back()), std::vector<juce::uint8> ({ 0x90, 0x40, 0x7f }));
    }
}
