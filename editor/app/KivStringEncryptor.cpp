/*
 * Turns text into lower-case hexadecimal Blowfish output and back, with the key fixed at
 * construction. Encrypting pads the UTF-8 bytes with zeros to whole 8-byte blocks, enciphers each
 * block on its own and writes two digits a byte. Decrypting reverses these steps, cuts the text at
 * the first zero byte and checks that the rest is UTF-8. Failures come back as an empty string,
 * just as an empty input does.
 */
#include "editor/app/KivStringEncryptor.h"

namespace dori
{

namespace
{
constexpr size_t blockBytes = 8;

juce::BlowFish makeCipher (const juce::String& key)
{
    const auto bytes = key.getNumBytesAsUTF8();

    // The framework's cipher asserts on an empty key and then cycles over the terminating zero; say so
    // directly. Blowfish reads at most 72 key bytes, so a longer key needs no care.
    if (bytes == 0)
    {
        const juce::uint8 zero = 0;
        return juce::BlowFish (&zero, 1);
    }

    return juce::BlowFish (key.toRawUTF8(), (int)bytes);
}

void writeLittleEndian (juce::uint8* p, juce::uint32 value)
{
    // Lowest byte first whatever the machine's own order, matching littleEndianInt on the reading
    // side: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        p[i] = (juce::uint8) (value >> (8 * i));
}

// The cipher's halves are the block's two little-endian 32-bit words.
template<typename Operation>
void applyToBlocks (juce::uint8* data, size_t size, Operation&& op)
{
    // Bytes after the last whole block would stay as they are; both callers pass a multiple of 8,
    // so none are left over.
    for (size_t i = 0; i + blockBytes <= size; i += blockBytes)
    {
        auto left = juce::ByteOrder::littleEndianInt (data + i);
        auto right = juce::ByteOrder::littleEndianInt (data + i + 4);
        op (left, right);
        writeLittleEndian (data + i, left);
        writeLittleEndian (data + i + 4, right);
    }
}

// Strict: continuation bytes, shortest forms, no surrogates, nothing past U+10FFFF. The framework's own
// check lets malformed sequences through, and a wrong key must come back as a failure, not as noise.
bool isValidUtf8 (const juce::uint8* p, size_t size)
{
    size_t i = 0;

    while (i < size)
    {
        const auto lead = p[i];
        size_t extra = 0;
        juce::uint32 cp = 0;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // 0xC0 and 0xC1 are left out because they could only begin overlong forms of values below
        // 0x80, so two-byte sequences need no shortest-form check later.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            extra = 1;
            cp = lead & 0x1Fu;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            cp = lead & 0x0Fu;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            cp = lead & 0x07u;
        }
        else
        {
            return false;
        }

        // The lead byte and its continuation bytes must all lie inside the buffer, or the loop
        // below would read past the end.
        if (size - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto c = p[i + k];

            if ((c & 0xC0) != 0x80)
                return false;

            cp = (cp << 6) | (c & 0x3Fu);
        }

        // Examples of what is refused here: E0 80 80 decodes to 0, which is below 0x800; ED A0 80
        // gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;

        i += extra + 1;
    }

    return true;
}
} // namespace

KivStringEncryptor::KivStringEncryptor (const juce::String& key)
    : juce::BlowFish (makeCipher (key))
{
}

juce::String KivStringEncryptor::encrypt (const juce::String& text) const
{
    if (text.isEmpty())
        return {};

    const auto textBytes = text.getNumBytesAsUTF8();
    // Rounds up to whole blocks: 5 bytes take one block, 8 still take one with no padding, and 9
    // take two.
    const auto blocks = (textBytes + blockBytes - 1) / blockBytes;
    juce::MemoryBlock buffer (blocks * blockBytes, true);
    buffer.copyFrom (text.toRawUTF8(), 0, textBytes);

    auto* data = static_cast<juce::uint8*> (buffer.getData());
    // The qualified name is needed because this class's own encrypt hides the base class's version
    // for word pairs.
    applyToBlocks (data, buffer.getSize(), [this] (juce::uint32& l, juce::uint32& r) { BlowFish::encrypt (l, r); });

    juce::String result;
    result.preallocateBytes (buffer.getSize() * 2 + 1);
    static const char digits[] = "0123456789abcdef";

    for (size_t i = 0; i < buffer.getSize(); ++i)
    {
        result += digits[data[i] >> 4];
        result += digits[data[i] & 0x0F];
    }

    return result;
}

juce::String KivStringEncryptor::decrypt (const juce::String& hexText) const
{
    const auto length = hexText.length();

    // One block is 16 digits, so any other length cannot have come from encrypt.
    if (length == 0 || length % 16 != 0)
        return {};

    juce::MemoryBlock buffer ((size_t)length / 2, true);
    auto* data = static_cast<juce::uint8*> (buffer.getData());

    for (int i = 0; i < length / 2; ++i)
        data[i] = (juce::uint8)hexText.substring (i * 2, i * 2 + 2).getHexValue32();

    applyToBlocks (data, buffer.getSize(), [this] (juce::uint32& l, juce::uint32& r) { BlowFish::decrypt (l, r); });

    size_t textBytes = 0;

    // The size test matters for text that fills its last block exactly, as no zero byte follows
    // it.
    while (textBytes < buffer.getSize() && data[textBytes] != 0)
        ++textBytes;

    if (! isValidUtf8 (data, textBytes))
        return {};

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int)textBytes);
}

} // namespace dori
