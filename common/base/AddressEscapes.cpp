/*
 * Turns percent escapes into raw bytes in one pass, then tests those bytes as UTF-8: "%C3%A9"
 * passes, a lone "%E9" fails.
 */
#include "common/base/AddressEscapes.h"

namespace cmn
{

bool AddressEscapes::decodeToText (const juce::String& address)
{
    if (! address.containsChar ('%'))
        return true;

    const auto* text = address.toRawUTF8();
    const auto size = address.getNumBytesAsUTF8();
    juce::MemoryOutputStream decoded;

    for (size_t i = 0; i < size; ++i)
    {
        // Stays -1 for a non-digit or past the text's end, so a closing "%4" is copied unchanged.
        const auto high = i + 2 < size ? juce::CharacterFunctions::getHexDigitValue ((unsigned char)text[i + 1]) : -1;
        const auto low = i + 2 < size ? juce::CharacterFunctions::getHexDigitValue ((unsigned char)text[i + 2]) : -1;

        if (text[i] == '%' && high >= 0 && low >= 0)
        {
            decoded.writeByte ((char)((high << 4) + low));
            // Decoded bytes are not scanned again: "%2541" gives "%41", not "A".
            i += 2;
        }
        else
        {
            decoded.writeByte (text[i]);
        }
    }

    return juce::CharPointer_UTF8::isValidString (static_cast<const char*> (decoded.getData()),
                                                  (int)decoded.getDataSize());
}

} // namespace cmn
