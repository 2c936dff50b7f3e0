#include "common/base/BoundedJson.h"

namespace cmn
{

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

    return juce::JSON::parse (text, result);
}

} // namespace cmn
