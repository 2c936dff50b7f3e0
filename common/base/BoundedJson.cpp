#include "common/base/BoundedJson.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace cmn
{

namespace
{
/** The framework's reader takes a value in single quotes as a string too: a bracket, a double quote or a
    number inside one is text, and a double quote must not be taken for the start of a string there.
*/
bool isQuote (juce::juce_wchar c)
{
    return c == '"' || c == '\'';
}

/** One step inside a string: an escape takes the character after it along, and the string's own quote ends it. */
void stepInsideString (juce::String::CharPointerType& p, juce::juce_wchar c, juce::juce_wchar& quote)
{
    if (c == '\\' && ! p.isEmpty())
        p.getAndAdvance();
    else if (c == quote)
        quote = 0;
}

/** Whether an object of the text has a property named "" (a "" where an object expects a name): the framework's
    reader refuses it too, but only after its name class has stopped at an assertion.
*/
bool namesAnEmptyProperty (const juce::String& text)
{
    std::vector<juce::juce_wchar> open; // the containers around the current place, innermost last
    juce::juce_wchar before = 0;        // the last character outside a string, or the quote after one
    juce::juce_wchar quote = 0;         // the quote that closes the current string, 0 outside one
    bool emptyString = false;
    bool atName = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            if (c == '"' && quote == '"' && emptyString && atName)
                return true;

            stepInsideString (p, c, quote);

            emptyString = false;
        }
        else if (isQuote (c))
        {
            quote = c;
            emptyString = true;
            atName = ! open.empty() && open.back() == '{' && (before == '{' || before == ',');
            before = c;
        }
        else if (! juce::CharacterFunctions::isWhitespace (c))
        {
            if (c == '{' || c == '[')
                open.push_back (c);
            else if ((c == '}' || c == ']') && ! open.empty())
                open.pop_back();

            before = c;
        }
    }

    return false;
}

/** The reader's digits: only those of ASCII. */
bool isAsciiDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

/** The digits without their leading zeros. Gathered as plain characters: a string of the framework's for each
    number made a reply of a few hundred thousand numbers take seconds.
*/
std::string significantDigits (const std::string& digits)
{
    const auto first = digits.find_first_not_of ('0');
    return first == std::string::npos ? std::string() : digits.substr (first);
}

/** Whether digits make a number beyond the range of a 64-bit integer (leading zeros aside). */
bool exceedsInt64 (const std::string& digits)
{
    const auto significant = significantDigits (digits);
    const std::string largest ("9223372036854775807");

    return significant.size() > largest.size() || (significant.size() == largest.size() && significant > largest);
}

/** Whether an exponent's digits overflow the reader's int while it gathers them (leading zeros aside); an
    exponent of nine digits is already far beyond any a double holds.
*/
bool exceedsInt32Exponent (const std::string& digits)
{
    return significantDigits (digits).size() > 9;
}

/** Whether a value may begin after this character (the last one outside a string): the reader looks for one
    only at the start of an array, after a comma and after a property's colon.
*/
bool beginsAValue (juce::juce_wchar before)
{
    return before == '[' || before == ',' || before == ':';
}

/** Whether a number of the text would meet the framework's integer reader at its limits. That reader takes a
    minus sign for the start of a number and stops at an assertion when no digit follows it, and it gathers the
    digits of a number into a 64-bit integer before it looks for a fraction or an exponent, so that more of them
    than such an integer holds overflow it; an exponent's digits it gathers into an int.
*/
bool holdsAnUnreadableNumber (const juce::String& text)
{
    juce::juce_wchar before = 0;      // the last character outside a string, or the quote after one
    juce::juce_wchar beforeMinus = 0; // the one before that, when before is a minus sign
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            stepInsideString (p, c, quote);

            continue;
        }

        if (juce::CharacterFunctions::isWhitespace (c))
            continue;

        if (isQuote (c))
        {
            quote = before = c;
            continue;
        }

        if (c == '-')
        {
            auto next = p;

            // Stepped by what it reads, never by what a lead byte announces: the text's end is where it stops.
            while (! next.isEmpty() && juce::CharacterFunctions::isWhitespace (*next))
                next.getAndAdvance();

            if (! isAsciiDigit (*next))
                return true;
        }
        else if (isAsciiDigit (c) && (beginsAValue (before) || (before == '-' && beginsAValue (beforeMinus))))
        {
            std::string digits (1, (char)c);

            while (isAsciiDigit (*p))
                digits += (char)p.getAndAdvance();

            if (exceedsInt64 (digits))
                return true;

            if (*p == '.')
                for (++p; isAsciiDigit (*p); ++p)
                {
                }

            if (*p == 'e' || *p == 'E')
            {
                ++p;

                if (*p == '+' || *p == '-')
                    ++p;

                std::string exponent;

                while (isAsciiDigit (*p))
                    exponent += (char)p.getAndAdvance();

                if (exceedsInt32Exponent (exponent))
                    return true;
            }

            before = '0';
            continue;
        }

        beforeMinus = before;
        before = c;
    }

    return false;
}
/** What the text holds beyond the counts that the framework's reader builds in time and memory near its size, or
    nothing. That reader keeps every property name in the framework's pool of names, a sorted list that each new
    name is inserted into, and looks each property of an object up among those before it one by one: both take
    time that grows with the square of their number (one object of 360,000 names, 3.5 MB, took half a minute).
    Every value is counted as the commas and brackets that a value needs around it, which are never fewer.
*/
juce::String describeExcessiveCounts (const juce::String& text)
{
    std::vector<int> properties; // per container around the current place: its properties, -1 for an array
    std::unordered_set<std::string> names;
    juce::juce_wchar before = 0;
    juce::juce_wchar quote = 0;
    int values = 1;
    std::string name;
    bool inName = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto start = p;
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            stepInsideString (p, c, quote);

            if (quote == 0 && inName)
            {
                names.insert (name);
                inName = false;

                if ((int)names.size() > BoundedJson::maxDistinctNames)
                    return "JSON names more than " + juce::String (BoundedJson::maxDistinctNames) +
                           " different properties";
            }
            else if (inName)
            {
                name.append (start.getAddress(), (size_t)(p.getAddress() - start.getAddress()));
            }

            continue;
        }

        if (isQuote (c))
        {
            quote = c;
            inName = ! properties.empty() && properties.back() >= 0 && (before == '{' || before == ',');
            name.clear();

            if (inName && ++properties.back() > BoundedJson::maxPropertiesPerObject)
                return "JSON holds an object of more than " + juce::String (BoundedJson::maxPropertiesPerObject) +
                       " properties";

            before = c;
            continue;
        }

        if (juce::CharacterFunctions::isWhitespace (c))
            continue;

        if (c == '{' || c == '[' || c == ',')
        {
            if (++values > BoundedJson::maxValues)
                return "JSON holds more than " + juce::String (BoundedJson::maxValues) + " values";

            if (c != ',')
                properties.push_back (c == '{' ? 0 : -1);
        }
        else if ((c == '}' || c == ']') && ! properties.empty())
        {
            properties.pop_back();
        }

        before = c;
    }

    return {};
}
} // namespace

bool BoundedJson::nestsDeeperThan (const juce::String& text, int maxDepth)
{
    int depth = 0;
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            stepInsideString (p, c, quote);
        }
        else if (isQuote (c))
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return true;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return false;
}

juce::Result BoundedJson::parse (const juce::String& text, juce::var& result, int maxDepth)
{
    result = juce::var();

    // The framework's strings trust their UTF-8, and so does its reader: a lead byte whose continuation is missing
    // makes them step past the end of the text. Taken by its bytes, the text ends at its first zero byte, as every
    // reader of it does.
    const auto* bytes = text.toRawUTF8();

    if (! juce::CharPointer_UTF8::isValidString (bytes, (int)std::strlen (bytes)))
        return juce::Result::fail ("JSON text is not UTF-8");

    if (nestsDeeperThan (text, maxDepth))
        return juce::Result::fail ("JSON nested too deeply");

    if (namesAnEmptyProperty (text))
        return juce::Result::fail ("JSON names a property \"\"");

    if (holdsAnUnreadableNumber (text))
        return juce::Result::fail ("JSON holds a number that cannot be read");

    if (const auto excess = describeExcessiveCounts (text); excess.isNotEmpty())
        return juce::Result::fail (excess);

    return juce::JSON::parse (text, result);
}

} // namespace cmn
