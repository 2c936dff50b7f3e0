#include "common/base/BoundedJson.h"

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

/** Whether digits make a number beyond the range of a 64-bit integer (leading zeros aside). */
bool exceedsInt64 (const juce::String& digits)
{
    const auto significant = digits.trimCharactersAtStart ("0");
    const juce::String largest ("9223372036854775807");

    return significant.length() > largest.length() ||
           (significant.length() == largest.length() && significant.compare (largest) > 0);
}

/** Whether an exponent's digits overflow the reader's int while it gathers them (leading zeros aside); an
    exponent of nine digits is already far beyond any a double holds.
*/
bool exceedsInt32Exponent (const juce::String& digits)
{
    return digits.trimCharactersAtStart ("0").length() > 9;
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

            while (! next.isEmpty() && juce::CharacterFunctions::isWhitespace (*next))
                ++next;

            if (! isAsciiDigit (*next))
                return true;
        }
        else if (isAsciiDigit (c) && (beginsAValue (before) || (before == '-' && beginsAValue (beforeMinus))))
        {
            juce::String digits;
            digits << juce::String::charToString (c);

            while (isAsciiDigit (*p))
                digits << juce::String::charToString (p.getAndAdvance());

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

                juce::String exponent;

                while (isAsciiDigit (*p))
                    exponent << juce::String::charToString (p.getAndAdvance());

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

    if (nestsDeeperThan (text, maxDepth))
        return juce::Result::fail ("JSON nested too deeply");

    if (namesAnEmptyProperty (text))
        return juce::Result::fail ("JSON names a property \"\"");

    if (holdsAnUnreadableNumber (text))
        return juce::Result::fail ("JSON holds a number that cannot be read");

    return juce::JSON::parse (text, result);
}

} // namespace cmn
