/*
 * Checks the editor's checksum, hex formatter and text cipher against exact outputs, so that a
 * change in byte order, padding or digit case shows up as a failure. The cipher tests run text to
 * hex digits and back through one object, then feed it digits that no encryption of text would
 * give. Malformed input has to come back as an empty string, with no partial or garbled text. The
 * constant key is shared by most cipher tests, and each test builds its own cipher, so they can
 * run in any order.
 */
#include "editor/app/KivHashUtils.h"
#include "editor/app/KivStringEncryptor.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{

// The length comes from strlen, so the terminating zero is not part of the checksum and "" passes
// a valid pointer with length 0. A null pointer cannot go through here, which is why that case
// calls the function directly.
juce::uint32 crcOf (const char* text)
{
    return dori::KivHashUtils::calculateCrc32 (reinterpret_cast<const juce::uint8*> (text),
                                               (juce::uint32)strlen (text));
}

const juce::String programKey ("Vqm2Rzx");

} // namespace

TEST (Crc32, MatchesTheCheckValuesOfCrc32Mpeg2)
{
    EXPECT_EQ (crcOf ("123456789"), 0x0376E6E7u);
    EXPECT_EQ (crcOf ("abc"), 0x9B73448Cu);
    // This CRC variant starts at 0xFFFFFFFF and has no final inversion, so input without bytes
    // returns the start value unchanged.
    EXPECT_EQ (crcOf (""), 0xFFFFFFFFu);
    EXPECT_EQ (dori::KivHashUtils::calculateCrc32 (nullptr, 0), 0xFFFFFFFFu);
}

TEST (Crc32, SeesEveryBitOfEveryByte)
{
    // A table built or indexed wrongly loses high bits or late bytes; flip each bit of a patch-sized
    // block in turn and every checksum must differ from the untouched one and from each other.
    std::vector<juce::uint8> block (64);
    // 37 is odd, so all 64 bytes differ: 11, 48, 85 and so on, wrapping at i = 7, where 270
    // becomes 14. Equal bytes could hide an error in their order.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (juce::uint8) (i * 37 + 11);

    const auto base = dori::KivHashUtils::calculateCrc32 (block.data(), (juce::uint32)block.size());
    // The untouched checksum goes in first, so a flip that changes nothing fails to enlarge the
    // set.
    std::set<juce::uint32> seen{ base };

    for (size_t i = 0; i < block.size(); ++i)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            auto changed = block;
            changed[i] ^= (juce::uint8) (1 << bit);
            seen.insert (dori::KivHashUtils::calculateCrc32 (changed.data(), (juce::uint32)changed.size()));
        }
    }

    // One untouched checksum plus 64 * 8 flips makes 513. Any two equal checksums leave the set
    // smaller, so this single count covers every pair.
    EXPECT_EQ (seen.size(), 1 + block.size() * 8);
}

TEST (HexText, WritesLowerCaseDigitsAfterZeroXPaddedToTheMinimum)
{
    struct Case
    {
        juce::uint64 value;
        int minDigits;
        const char* expected;
    };

    // The second number is a minimum only: 0xABCDEF keeps its six digits at a minimum of 2, and a
    // minimum of 20 pads beyond the 16 digits a 64-bit value can fill. Zero still gives one digit
    // at a minimum of 0, and a negative minimum pads nothing.
    for (const auto& c : std::vector<Case>{
             { 31, 8, "0x0000001f" },
             { 0, 2, "0x00" },
             { 0, 1, "0x0" },
             { 0, 0, "0x0" },
             { 255, 1, "0xff" },
             { 0xABCDEF, 2, "0xabcdef" },
             { 0x12345678, 8, "0x12345678" },
             { 0xFFFFFFFFFFFFFFFFull, 8, "0xffffffffffffffff" },
             { 0x8000000000000000ull, 20, "0x00008000000000000000" },
             { 1, -5, "0x1" },
         })
        EXPECT_EQ (dori::KivHashUtils::toHexString (c.value, c.minDigits), juce::String (c.expected))
            << c.value << " with " << c.minDigits;
}

TEST (TextCipher, WritesSixteenLowerCaseDigitsForEveryStartedEightBytes)
{
    const dori::KivStringEncryptor cipher (programKey);

    struct Case
    {
        juce::String text;
        int digits;
    };

    // Length is counted in UTF-8 bytes, not characters, and rounded up to whole blocks: 9 bytes
    // take two blocks, so 32 digits, and 100 bytes take 13, so 208. Exactly 8 bytes stay at 16
    // digits, which shows that no extra padding block is added.
    for (const auto& c : std::vector<Case>{
             { "a", 16 },
             { "abcdefgh", 16 },
             { "abcdefghi", 32 },
             { juce::String::fromUTF8 ("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f"), 16 },      // four two-byte characters
             { juce::String::fromUTF8 ("p\xc3\xa4ssw\xc3\xb6rd \xe2\x82\xac 1"), 32 }, // 16 bytes
             { juce::String::fromUTF8 ("p\xc3\xa4ssw\xc3\xb6rd \xe2\x82\xac 12"), 48 },
             { juce::String::repeatedString ("x", 100), 208 },
         })
    {
        const auto hex = cipher.encrypt (c.text);
        EXPECT_EQ (hex.length(), c.digits) << c.text;
        EXPECT_TRUE (hex.containsOnly ("0123456789abcdef")) << hex;
        EXPECT_EQ (cipher.decrypt (hex), c.text);
        EXPECT_EQ (cipher.decrypt (hex.toUpperCase()), c.text);
    }
}

TEST (TextCipher, GivesEmptyTextForEmptyText)
{
    const dori::KivStringEncryptor cipher (programKey);
    EXPECT_EQ (cipher.encrypt ({}), juce::String());
    EXPECT_EQ (cipher.decrypt ({}), juce::String());
}

TEST (TextCipher, TakesTheBlockHalvesAsLittleEndianWords)
{
    // The published Blowfish vector for key and plain text 11 11 11 11 11 11 11 11 is the word pair
    // 2466DD87 8B963C9D; written little-endian, that is the digits below. Settings files written by
    // earlier versions depend on this byte order.
    const juce::String elevens = juce::String::repeatedString (juce::String::charToString (0x11), 8);
    // Code point 0x11 is a single byte in UTF-8, so this string is eight bytes of 0x11 and can
    // serve as both key and plain text.
    const dori::KivStringEncryptor cipher (elevens);

    EXPECT_EQ (cipher.encrypt (elevens), "87dd66249d3c968b");
    EXPECT_EQ (cipher.decrypt ("87dd66249d3c968b"), elevens);
}

TEST (TextCipher, DependsOnTheKey)
{
    const dori::KivStringEncryptor cipher (programKey);
    const dori::KivStringEncryptor other ("Vqm2Rzy");

    EXPECT_NE (cipher.encrypt ("secret"), other.encrypt ("secret"));
    // A wrong key may give an empty string or other text; either one passes.
    EXPECT_NE (other.decrypt (cipher.encrypt ("secret")), "secret");
}

TEST (TextCipher, WorksWithAnEmptyKey)
{
    const dori::KivStringEncryptor cipher ({});
    const auto hex = cipher.encrypt ("user name");
    EXPECT_EQ (hex.length(), 32);
    EXPECT_EQ (cipher.decrypt (hex), "user name");
}

TEST (TextCipher, GivesEmptyTextForDigitsOfTheWrongLength)
{
    const dori::KivStringEncryptor cipher (programKey);
    const auto hex = cipher.encrypt ("abcdefghi");
    ASSERT_EQ (hex.length(), 32);

    // None of these is a multiple of 16. Lengths 17 and 31 still hold an intact first block, yet
    // its text must not be returned on its own.
    for (int length : { 1, 8, 15, 17, 31 })
        EXPECT_EQ (cipher.decrypt (hex.substring (0, length)), juce::String()) << length;

    EXPECT_EQ (cipher.decrypt (hex + "0"), juce::String());
}

TEST (TextCipher, GivesEmptyTextWhenTheDecipheredBytesAreNotText)
{
    // Bytes that are no UTF-8 text, enciphered with the same key: what a wrong key or damaged digits
    // produce. They must come back as a failure, not as a string of replacement noise.
    const juce::String key (programKey);
    // Uses the same key bytes as the cipher under test, without the terminating zero, so blocks
    // enciphered here decipher there to exactly the bytes listed below.
    const juce::BlowFish raw (key.toRawUTF8(), (int)key.getNumBytesAsUTF8());
    const dori::KivStringEncryptor cipher (programKey);

    const std::vector<std::vector<juce::uint8>> blocks = {
        { 0xFF, 0xFE, 0, 0, 0, 0, 0, 0 },            // bytes never used in UTF-8
        { 'a', 0xC3, 'b', 0, 0, 0, 0, 0 },           // a lead byte without its continuation
        { 0xC0, 0x80, 0, 0, 0, 0, 0, 0 },            // an overlong zero
        { 0xED, 0xA0, 0x80, 0, 0, 0, 0, 0 },         // a surrogate
        { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0xE2 }, // cut off at the end
    };

    for (const auto& block : blocks)
    {
        // The words are loaded low byte first and written back the same way below, matching the
        // cipher's own order. The first block gives left = 0x0000FEFF.
        auto left = juce::ByteOrder::littleEndianInt (block.data());
        auto right = juce::ByteOrder::littleEndianInt (block.data() + 4);
        raw.encrypt (left, right);

        juce::uint8 enciphered[8];
        for (int i = 0; i < 4; ++i)
        {
            enciphered[i] = (juce::uint8) (left >> (8 * i));
            enciphered[4 + i] = (juce::uint8) (right >> (8 * i));
        }
        // Group size 0 leaves out the blanks between bytes. The result is 16 digits, a valid
        // length, so the refusal has to come from the text check.
        const auto digits = juce::String::toHexString (enciphered, 8, 0);

        EXPECT_EQ (cipher.decrypt (digits), juce::String()) << digits;
    }
}

TEST (TextCipher, SurvivesArbitraryDigits)
{
    const dori::KivStringEncryptor cipher (programKey);
    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    juce::Random random (1234);

    for (int i = 0; i < 200; ++i)
    {
        juce::String digits;
        // Lengths are 16, 32, 48 or 64, so no input is turned away merely for its length.
        const auto length = 16 * (1 + random.nextInt (4));
        // The upper end of the range is excluded, so characters run from 32 to 126 and many of
        // them are no hex digits.
        for (int k = 0; k < length; ++k)
            digits += juce::String::charToString ((juce::juce_wchar)random.nextInt ({ 32, 127 }));

        const auto text = cipher.decrypt (digits);
        EXPECT_TRUE (text.isEmpty() || juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), 1 << 20));
    }
}
