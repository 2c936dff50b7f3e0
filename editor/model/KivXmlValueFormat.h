#pragma once

#include <juce_core/juce_core.h>

namespace dori
{

/** The value forms of the attributes in the effect catalogues and the rank file: how hexadecimal ids,
    decimal integers and numbers, and booleans are read from attribute text and written back.

    Reading never fails: every text gives a value, so a damaged attribute changes one field and nothing
    else. Each reader that takes an element returns the given fallback only when the attribute is absent;
    a present attribute is always read, even when it is empty.
*/
class KivXmlValueFormat
{
public:
    KivXmlValueFormat() = delete;

    //==============================================================================
    /** Every hexadecimal digit of the text in order, anything else skipped, so "0x00100002", "00100002"
        and "100002" read alike. Earlier digits shift out beyond eight, as in a 32-bit register.
    */
    static int parseHex (const juce::String& text);

    /** Leading blanks, an optional "-", then the digits up to the first other character; no digits give
        0. Numbers beyond the int range stop at its ends.
    */
    static int parseInt (const juce::String& text);

    /** A decimal number with optional sign, fraction and exponent; no number gives 0.0. Texts that give no
        finite value ("nan", "inf", "1e999") give the fallback.
    */
    static double parseNumber (const juce::String& text, double fallback);

    /** True when the first non-blank character is "1", "t", "T", "y" or "Y". */
    static bool parseBool (const juce::String& text);

    //==============================================================================
    static int getHexAttribute (const juce::XmlElement& element, juce::StringRef name, int fallback);
    static int getIntAttribute (const juce::XmlElement& element, juce::StringRef name, int fallback);
    static double getNumberAttribute (const juce::XmlElement& element, juce::StringRef name, double fallback);
    static bool getBoolAttribute (const juce::XmlElement& element, juce::StringRef name, bool fallback);

    /** The children with exactly this tag name, in document order. XML names are case-sensitive; the
        framework's own lookup is not.
    */
    static juce::Array<const juce::XmlElement*> getChildren (const juce::XmlElement& element, juce::StringRef tag);

    //==============================================================================
    /** "0x" and the 8 lower-case hexadecimal digits of the 32-bit pattern: 0x01000040. */
    static juce::String toHexText (int value);

    /** Lower-case hexadecimal digits without prefix or leading zeros: 5, 1f, 0. */
    static juce::String toPlainHexText (int value);

    /** The whole number toward zero (with "-" for every negative value), ".", and the fraction rounded to
        fractionDigits digits; a fraction that rounds to zero is written as a single 0: -12.0, 0.50, 13.5300.
    */
    static juce::String toDecimalText (double value, int fractionDigits);
};

} // namespace dori
