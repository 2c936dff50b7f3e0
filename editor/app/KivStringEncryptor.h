#pragma once

#include <juce_cryptography/juce_cryptography.h>

namespace dori
{

/** Keeps short texts (the forum user name and password) unreadable in the settings file: Blowfish over
    the text's UTF-8 bytes, zero-padded to whole 8-byte blocks, written as lower-case hexadecimal.

    This hides a text from a casual reader; it is not protection against anyone who has the program.
*/
class KivStringEncryptor : public juce::BlowFish
{
public:
    /** The key is every UTF-8 byte of the text. */
    explicit KivStringEncryptor (const juce::String& key);

    /** 16 hexadecimal digits for every started 8 bytes of the text's UTF-8 form; empty for empty text. */
    juce::String encrypt (const juce::String& text) const;

    /** The text back from encrypt's digits; empty when the length is not a multiple of 16 or the
        deciphered bytes are not UTF-8 text (a wrong key or damaged digits, as a rule).
    */
    juce::String decrypt (const juce::String& hexText) const;
};

} // namespace dori
