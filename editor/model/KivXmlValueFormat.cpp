/*
 * Converts attribute text to values and back. Each attribute reader checks that the attribute is
 * present and passes its text to the matching parser, so an absent one yields the caller's
 * fallback. Unusable text ends as a value too, such as 0 or false, instead of an error. The
 * writers produce text from plain values, and no state is kept between calls.
 */
#include "editor/model/KivXmlValueFormat.h"

#include "editor/app/KivHashUtils.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace dori
{

int KivXmlValueFormat::parseHex (const juce::String& text)
{
    // The cast keeps the bit pattern, so "ffffffff" becomes -1.
    return (int)text.getHexValue32();
}

int KivXmlValueFormat::parseInt (const juce::String& text)
{
    // 2147483648, the magnitude of the lowest int and one more than the highest; it needs the
    // 64-bit type.
    constexpr juce::int64 limit = (juce::int64)std::numeric_limits<int>::max() + 1;

    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *p == '-';

    if (negative)
        ++p;

    juce::int64 magnitude = 0;

    // Clamping after each digit keeps the product by ten far inside 64 bits, however long the text
    // is.
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = juce::jmin (limit, magnitude * 10 + (c - '0'));

    // "-2147483648" keeps its whole magnitude, while "2147483648" is cut to 2147483647.
    return (int)(negative ? -magnitude : juce::jmin (magnitude, limit - 1));
}

double KivXmlValueFormat::parseNumber (const juce::String& text, double fallback)
{
    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? value : fallback;
}

bool KivXmlValueFormat::parseBool (const juce::String& text)
{
    // Empty or blank text stops at the terminating null, which matches none of the letters and
    // reads as false.
    const auto c = *text.getCharPointer().findEndOfWhitespace();
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

//==============================================================================
int KivXmlValueFormat::getHexAttribute (const juce::XmlElement& element, juce::StringRef name, int fallback)
{
    return element.hasAttribute (name) ? parseHex (element.getStringAttribute (name)) : fallback;
}

int KivXmlValueFormat::getIntAttribute (const juce::XmlElement& element, juce::StringRef name, int fallback)
{
    return element.hasAttribute (name) ? parseInt (element.getStringAttribute (name)) : fallback;
}

double KivXmlValueFormat::getNumberAttribute (const juce::XmlElement& element, juce::StringRef name, double fallback)
{
    return element.hasAttribute (name) ? parseNumber (element.getStringAttribute (name), fallback) : fallback;
}

bool KivXmlValueFormat::getBoolAttribute (const juce::XmlElement& element, juce::StringRef name, bool fallback)
{
    return element.hasAttribute (name) ? parseBool (element.getStringAttribute (name)) : fallback;
}

juce::Array<const juce::XmlElement*> KivXmlValueFormat::getChildren (const juce::XmlElement& element,
                                                                     juce::StringRef tag)
{
    juce::Array<const juce::XmlElement*> children;

    // The array points at the element's own children, so it must not be used after the element is
    // gone.
    for (auto* child : element.getChildIterator())
        if (child->getTagName() == tag)
            children.add (child);

    return children;
}

//==============================================================================
juce::String KivXmlValueFormat::toHexText (int value)
{
    return KivHashUtils::toHexString ((juce::uint32)value, 8);
}

juce::String KivXmlValueFormat::toPlainHexText (int value)
{
    return juce::String::toHexString ((juce::uint32)value);
}

juce::String KivXmlValueFormat::toDecimalText (double value, int fractionDigits)
{
    if (! std::isfinite (value))
        value = 0.0;

    fractionDigits = juce::jlimit (1, 9, fractionDigits);

    // Split the rounded magnitude rather than rounding the fraction alone, so that 1.999 carries into 2.00.
    const auto scale = std::pow (10.0, fractionDigits);
    // For 13.53 and 4 digits: scaled 135300, whole part 13, fraction 5300.
    const auto scaled = std::round (std::abs (value) * scale);
    const auto integerPart = std::floor (scaled / scale);
    const auto fraction = (juce::int64)juce::jlimit (0.0, scale - 1.0, scaled - integerPart * scale);

    char integerText[400];
    std::snprintf (integerText, sizeof (integerText), "%.0f", integerPart);

    // Padding keeps the place value: 0.05 with 2 digits has the fraction 5, written "05".
    const auto fractionText =
        fraction == 0 ? juce::String ("0") : juce::String (fraction).paddedLeft ('0', fractionDigits);

    // The sign comes from the unrounded value, so -0.001 with 2 digits gives "-0.0".
    return (value < 0.0 ? "-" : "") + juce::String (integerText) + "." + fractionText;
}

} // namespace dori
