// Text made from a fuzzer's bytes, shared by the targets that feed text to the program.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace fuzz
{

/** The bytes as UTF-8 when they are, else one character per byte: any text a keyboard, a file or a server could
    hand over.
*/
inline juce::String textOf (const std::string& bytes)
{
    if (juce::CharPointer_UTF8::isValidString (bytes.data(), (int)bytes.size()))
        return juce::String::fromUTF8 (bytes.data(), (int)bytes.size());

    // Each byte as the character of its value, written as UTF-8 at once: a string appended to character by character
    // is measured and copied whole at each one, which took an input of 80 kB past libFuzzer's time limit. A zero
    // byte would end the text, and is left out.
    std::string utf8;
    utf8.reserve (bytes.size() * 2);

    for (const auto c : bytes)
    {
        const auto byte = (unsigned char)c;

        if (byte == 0)
            continue;

        if (byte < 0x80)
        {
            utf8 += (char)byte;
        }
        else
        {
            utf8 += (char)(0xc0 | (byte >> 6));
            utf8 += (char)(0x80 | (byte & 0x3f));
        }
    }

    return juce::String::fromUTF8 (utf8.data(), (int)utf8.size());
}

} // namespace fuzz
