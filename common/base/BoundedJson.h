#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{

/** The framework's JSON reader behind a depth limit. That reader descends once per level of nested arrays and
    objects, so text from a file or a server that nests a few hundred thousand levels deep would overflow the
    stack and end the program; such text is refused before it is read.
*/
class BoundedJson
{
public:
    virtual ~BoundedJson() = default;

    /** Parses the text into result (void first); fails without reading it when arrays and objects nest deeper
        than maxDepth (brackets inside strings do not count).
    */
    static juce::Result parse (const juce::String& text, juce::var& result, int maxDepth);

    /** Whether arrays and objects nest deeper than maxDepth anywhere in the text. */
    static bool nestsDeeperThan (const juce::String& text, int maxDepth);
};

} // namespace cmn
