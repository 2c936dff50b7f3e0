#include "common/base/BoundedJson.h"

#include <vector>

namespace cmn
{

namespace
{
/** Whether an object of the text has a property named "" (a "" where an object expects a name): the framework's
    reader refuses it too, but only after its name class has stopped at an assertion.
*/
bool namesAnEmptyProperty (const juce::String& text)
{
    std::vector<juce::juce_wchar> open; // the containers around the current place, innermost last
    juce::juce_wchar before = 0;        // the last character outside a string, or '"' after one
    bool inString = false;
    bool emptyString = false;
    bool atName = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (inString)
        {
            if (c == '"' && emptyString && atName)
                return true;

            if (c == '\\' && ! p.isEmpty())
                p.getAndAdvance();
            else if (c == '"')
                inString = false;

            emptyString = false;
        }
        else if (c == '"')
        {
            inString = emptyString = true;
            atName = ! open.empty() && open.back() == '{' && (before == '{' || before == ',');
            before = '"';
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
} // namespace

bool BoundedJson::nestsDeeperThan (const juce::String& text, int maxDepth)
{
    int depth = 0;
    bool inString = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (inString)
        {
            if (c == '\\' && ! p.isEmpty())
                p.getAndAdvance();
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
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

    return juce::JSON::parse (text, result);
}

} // namespace cmn
