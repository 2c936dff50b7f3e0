#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace cmn
{

/** The framework's XML reader behind bounds on what a document may make it build. That reader descends once per
    level of nested elements, so a file of a few kilobytes nesting a hundred thousand levels overflows the stack
    and ends the program, and it makes an object of a few hundred bytes for each element and attribute, so a
    document of many small elements (a zip entry packs sixteen million of them into 62 KB) takes gigabytes. The
    text is walked once, as that reader would walk it, and a document that nests deeper or holds more than the
    limits allow is refused before anything of it is built.

    The walk takes only documents as the framework writes them and XML allows: a tag that does not end as XML ends
    one, a reference to an entity other than XML's own five and a character's number, and a document type
    declaration (the reader would expand what it declares) are refused too.
*/
class BoundedXml
{
public:
    virtual ~BoundedXml() = default;

    struct Limits
    {
        int maxDepth;                  ///< levels of elements inside one another, the outer one the first
        int maxNodes;                  ///< elements and the runs of text between them
        int maxAttributesPerElement;   ///< attributes of one element
        int maxAttributes;             ///< attributes of the whole document
        int maxDistinctAttributeNames; ///< the reader keeps each in the framework's pool of names, a sorted list
        int maxNameLength;             ///< characters of a tag's or an attribute's name
    };

    /** Far beyond any document the program writes (a patch file or a backup of 150 cells, the settings, the
        descriptions and ranks files: a few levels, a few hundred elements), and still small enough to be built
        within tens of megabytes and a fraction of a second.
    */
    static Limits defaultLimits();

    /** Whether the text is a document within the limits; the failure says what is beyond them. */
    static juce::Result check (const juce::String& text, const Limits& limits);

    /** The text's outer element as the framework's reader makes it, or nothing with outcome failed: when check()
        refuses the text, or when the reader does.
    */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits,
                                                    juce::Result& outcome);

    /** The same for a file's bytes: none are read from a file larger than maxBytes, and bytes that are not text
        (UTF-8, or UTF-16 marked as such) are refused.
    */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::int64 maxBytes,
                                                        const Limits& limits, juce::Result& outcome);

    /** The text of a file's bytes as parseFile() reads them, or false when they are not text or too many. */
    static bool readFileText (const juce::File& file, juce::int64 maxBytes, juce::String& text);
};

} // namespace cmn
