#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{

/** The framework's JSON reader behind a depth limit. That reader descends once per level of nested arrays and
    objects, so text from a file or a server that nests a few hundred thousand levels deep would overflow the
    stack and end the program; such text is refused before it is read, as is text the reader would stop on at
    an assertion or read past the range of its integers, and text of more values or names than the reader builds
    in time near its size.
*/
class BoundedJson
{
public:
    virtual ~BoundedJson() = default;

    /** Parses the text into result (void first); fails without reading it when it is not UTF-8, when arrays and
        objects nest deeper than maxDepth (brackets inside strings do not count), when an object names a property
        "", and when a minus sign has no digits or an integer is beyond the range of 64 bits (the reader meets an
        assertion or overflows on those), and when it holds more values, properties of one object or different
        property names than the bounds below allow.
    */
    static juce::Result parse (const juce::String& text, juce::var& result, int maxDepth);

    /** Beyond these the text is refused too: far more than any document the program reads holds (the largest, the
        n/FOUR effect library, has 178 property names of a few dozen kinds), and few enough to be read within tens
        of megabytes and a fraction of a second, since the reader's time grows with the square of the names of one
        object and of the different names of the whole text.
    */
    static constexpr int maxValues = 100000;
    static constexpr int maxPropertiesPerObject = 10000;
    static constexpr int maxDistinctNames = 10000;

    /** Whether arrays and objects nest deeper than maxDepth anywhere in the text. */
    static bool nestsDeeperThan (const juce::String& text, int maxDepth);
};

} // namespace cmn
