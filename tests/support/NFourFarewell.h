#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace test
{

/** What an n/FOUR pedal received, from the given count of messages on, that a device's close may not send: the close
    sends only its farewell (the releases of the memory hold and of the editor hold, the end of the editor mode and
    the reselection of the program's cell by its bank and program change). Anything else came from a job that went
    on talking to a pedal whose device was closed.
*/
inline std::vector<juce::MidiMessage> sentAfterTheCloseBesidesTheFarewell (const std::vector<juce::MidiMessage>& got,
                                                                           int from)
{
    constexpr int memoryRelease = 0x57, holdEnd = 0x53, editorModeOff = 0x51;
    std::vector<juce::MidiMessage> others;

    for (size_t i = (size_t)juce::jmax (0, from); i < got.size(); ++i)
    {
        const auto& m = got[i];
        const auto* bytes = m.getRawData();
        const auto size = m.getRawDataSize();
        const bool farewell =
            (size > 5 && bytes[0] == 0xF0 &&
             (bytes[4] == memoryRelease || bytes[4] == holdEnd || bytes[4] == editorModeOff)) ||
            (m.isController() && (m.getControllerNumber() == 0x00 || m.getControllerNumber() == 0x20)) ||
            m.isProgramChange();

        if (! farewell)
            others.push_back (m);
    }

    return others;
}

/** The messages as hexadecimal text, one a line, for a failure's message. */
inline juce::String describeMessages (const std::vector<juce::MidiMessage>& messages)
{
    juce::StringArray lines;

    for (const auto& m : messages)
        lines.add (juce::String::toHexString (m.getRawData(), juce::jmin (m.getRawDataSize(), 12)));

    return lines.joinIntoString ("\n");
}

} // namespace test
