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

    juce::String text;

    for (const auto c : bytes)
        text += (juce::juce_wchar) (unsigned char)c;

    return text;
}

} // namespace fuzz
