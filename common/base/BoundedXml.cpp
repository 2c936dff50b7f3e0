#include "common/base/BoundedXml.h"

#include <cstring>
#include <string>
#include <unordered_set>

namespace cmn
{

namespace
{
using Pointer = juce::String::CharPointerType;

/** The characters the framework's reader takes into a name: its own table below 160, letters and digits above. */
bool isNameCharacter (juce::juce_wchar c)
{
    if (c < 160)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == ':' || c == '.';

    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

bool isHexDigit (juce::juce_wchar c)
{
    return juce::CharacterFunctions::getHexDigitValue (c) >= 0;
}

/** One walk through a document, as the framework's reader walks it (XmlDocument: skipNextWhiteSpace,
    readNextElement, readChildElements, readQuotedString, readEntity), counting what that reader would build. It
    keeps no stack of its own: the depth is a number, so the walk itself cannot overflow.
*/
class Walk
{
public:
    Walk (const juce::String& text, const BoundedXml::Limits& l)
        : p (text.getCharPointer())
        , limits (l)
    {
    }

    juce::Result run()
    {
        if (! encodingIsUtf())
            return failure();

        if (! skipBetweenTags())
            return failure();

        if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            return juce::Result::fail ("The document declares a document type, which no document of the program has");

        if (*p != '<')
            return juce::Result::fail ("The document holds no element");

        if (! openTag())
            return failure();

        // The reader reads the outer element and nothing after it.
        while (depth > 0)
            if (! content())
                return failure();

        return juce::Result::ok();
    }

private:
    juce::Result failure() const { return juce::Result::fail (error); }

    /** The reader takes every document as Unicode text, whatever its declaration says, and its debug build stops at
        a declaration naming another encoding: such a document is none of the program's and is refused here.
    */
    bool encodingIsUtf()
    {
        auto start = p;
        start.incrementToEndOfWhitespace();

        if (juce::CharacterFunctions::compareUpTo (start, juce::CharPointer_ASCII ("<?xml"), 5) != 0)
            return true;

        const auto end = start.indexOf (juce::CharPointer_ASCII ("?>"));

        if (end < 0)
            return true;

        const auto encoding = juce::String (start, (size_t)end)
                                  .fromFirstOccurrenceOf ("encoding", false, true)
                                  .fromFirstOccurrenceOf ("=", false, false)
                                  .fromFirstOccurrenceOf ("\"", false, false)
                                  .upToFirstOccurrenceOf ("\"", false, false)
                                  .trim();

        if (encoding.isEmpty() || encoding.startsWithIgnoreCase ("utf-"))
            return true;

        return fail ("The document names the encoding \"" + encoding.substring (0, 40) +
                     "\", and the program reads only Unicode documents");
    }

    bool fail (const juce::String& why)
    {
        error = why;
        return false;
    }

    /** Skips from just after an opening mark to just after its closing one, or fails naming what was left open. */
    bool skipPast (const char* close, int openLength, const char* what)
    {
        p += openLength;
        const auto end = p.indexOf (juce::CharPointer_ASCII (close));

        if (end < 0)
            return fail (juce::String ("The document holds ") + what + " that is not closed");

        p += end + (int)std::strlen (close);
        return true;
    }

    bool atComment() const { return *p == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-'; }
    bool atInstruction() const { return *p == '<' && p[1] == '?'; }

    /** White space, comments and processing instructions, as the reader skips them between tags and attributes. */
    bool skipBetweenTags()
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();

            if (atComment())
            {
                if (! skipPast ("-->", 4, "a comment"))
                    return false;
            }
            else if (atInstruction())
            {
                if (! skipPast ("?>", 2, "a processing instruction"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    /** A name of the reader's characters from here, within the length limit; the pointer moves past it. */
    bool readName (juce::String& name)
    {
        const auto start = p;
        int length = 0;

        while (isNameCharacter (*p))
        {
            if (++length > limits.maxNameLength)
                return fail ("The document holds a name longer than " + juce::String (limits.maxNameLength) +
                             " characters");

            ++p;
        }

        name = juce::String (start, p);

        if (! juce::XmlElement::isValidXmlName (name))
            return fail ("The document holds a name that XML does not allow: \"" + name + "\"");

        return true;
    }

    bool countNode()
    {
        if (++nodes > limits.maxNodes)
            return fail ("The document holds more than " + juce::String (limits.maxNodes) +
                         " elements and runs of text");

        return true;
    }

    /** XML's own five entities (the reader takes them in any case) and a character's number, as the reader ends
        them; the pointer is on the ampersand and moves past the semicolon.
    */
    bool entity()
    {
        ++p;

        for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = (int)std::strlen (name);

            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
            {
                p += length;
                return true;
            }
        }

        if (*p == '#')
        {
            ++p;
            const auto hex = *p == 'x' || *p == 'X';

            if (hex)
                ++p;

            juce::int64 code = 0;
            int digits = 0;

            for (; hex ? isHexDigit (*p) : (*p >= '0' && *p <= '9'); ++p)
            {
                // The reader takes at most eight hexadecimal or twelve decimal digits.
                if (++digits > (hex ? 8 : 12))
                    break;

                code = code * (hex ? 16 : 10) + juce::CharacterFunctions::getHexDigitValue (*p);
            }

            if (digits > 0 && digits <= (hex ? 8 : 12) && *p == ';' && code <= 0x10ffff)
            {
                ++p;
                return true;
            }
        }

        return fail ("The document holds a reference to an entity that is not one of XML's own");
    }

    /** An attribute's value in its quotes; the pointer is on the opening quote. */
    bool quotedValue()
    {
        const auto quote = p.getAndAdvance();

        for (;;)
        {
            const auto c = *p;

            if (c == quote)
            {
                ++p;
                return true;
            }

            if (c == 0)
                return fail ("The document holds an attribute whose value is not closed");

            if (c == '&')
            {
                if (! entity())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    /** An element's tag with its attributes; the pointer is on its '<'. An element left open counts one level. */
    bool openTag()
    {
        ++p;
        juce::String name;

        if (! isNameCharacter (*p))
            return fail ("The document holds a tag without a name");

        if (! readName (name) || ! countNode())
            return false;

        if (++depth > limits.maxDepth)
            return fail ("The document nests its elements deeper than " + juce::String (limits.maxDepth) + " levels");

        int attributesHere = 0;

        for (;;)
        {
            if (! skipBetweenTags())
                return false;

            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                --depth;
                return true;
            }

            if (*p == '>')
            {
                ++p;
                return true;
            }

            if (! isNameCharacter (*p))
                return fail ("The document holds the tag \"" + name + "\", which does not end as XML ends a tag");

            juce::String attribute;

            if (! readName (attribute) || ! skipBetweenTags())
                return false;

            if (*p != '=')
                return fail ("The document holds the attribute \"" + attribute + "\" without a value");

            ++p;

            if (! skipBetweenTags())
                return false;

            if (*p != '"' && *p != '\'')
                return fail ("The document holds the attribute \"" + attribute + "\" without quotes around its value");

            if (++attributesHere > limits.maxAttributesPerElement)
                return fail ("The document holds an element of more than " +
                             juce::String (limits.maxAttributesPerElement) + " attributes");

            if (++attributes > limits.maxAttributes)
                return fail ("The document holds more than " + juce::String (limits.maxAttributes) + " attributes");

            attributeNames.insert (attribute.toStdString());

            if ((int)attributeNames.size() > limits.maxDistinctAttributeNames)
                return fail ("The document names more than " + juce::String (limits.maxDistinctAttributeNames) +
                             " different attributes");

            if (! quotedValue())
                return false;
        }
    }

    /** A run of text up to the next tag, comments and processing instructions inside it skipped, as the reader
        reads it; the pointer is at its start. The reader keeps a run only when it holds more than white space.
    */
    bool text()
    {
        bool kept = false;

        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return fail ("The document ends inside an element");

            if (atComment())
            {
                if (! skipPast ("-->", 4, "a comment"))
                    return false;
            }
            else if (atInstruction())
            {
                if (! skipPast ("?>", 2, "a processing instruction"))
                    return false;
            }
            else if (c == '<')
            {
                break;
            }
            else if (c == '&')
            {
                if (! entity())
                    return false;

                kept = true;
            }
            else
            {
                kept = kept || ! juce::CharacterFunctions::isWhitespace (c);
                ++p;
            }
        }

        return ! kept || countNode();
    }

    /** The next thing inside the innermost open element: a closing tag, a CDATA section, an element or text. */
    bool content()
    {
        const auto beforeSpace = p;

        if (! skipBetweenTags())
            return false;

        if (*p == 0)
            return fail ("The document ends inside an element");

        if (*p != '<')
        {
            p = beforeSpace;
            return text();
        }

        if (p[1] == '/')
        {
            // The reader takes any closing tag for the open element's.
            const auto end = p.indexOf ((juce::juce_wchar)'>');

            if (end < 0)
                return fail ("The document holds a closing tag that is not closed");

            p += end + 1;
            --depth;
            return true;
        }

        if (p[1] == '!')
        {
            if (juce::CharacterFunctions::compareUpTo (p + 2, juce::CharPointer_ASCII ("[CDATA["), 7) != 0)
                return fail ("The document holds a declaration inside an element");

            return skipPast ("]]>", 9, "a CDATA section") && countNode();
        }

        return openTag();
    }

    Pointer p;
    const BoundedXml::Limits& limits;
    juce::String error;
    int depth = 0;
    int nodes = 0;
    int attributes = 0;
    std::unordered_set<std::string> attributeNames;
};
} // namespace

BoundedXml::Limits BoundedXml::defaultLimits()
{
    Limits limits{};
    limits.maxDepth = 64;
    limits.maxNodes = 20000;
    limits.maxAttributesPerElement = 256;
    limits.maxAttributes = 100000;
    limits.maxDistinctAttributeNames = 1000;
    limits.maxNameLength = 1000;
    return limits;
}

juce::Result BoundedXml::check (const juce::String& text, const Limits& limits)
{
    return Walk (text, limits).run();
}

std::unique_ptr<juce::XmlElement> BoundedXml::parse (const juce::String& text, const Limits& limits,
                                                     juce::Result& outcome)
{
    outcome = check (text, limits);

    if (outcome.failed())
        return {};

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();

    if (root == nullptr)
        outcome = juce::Result::fail ("The document is not XML the program reads: " + document.getLastParseError());

    return root;
}

bool BoundedXml::readFileText (const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    text = {};

    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t)maxBytes + 1);

    if ((juce::int64)bytes.getSize() > maxBytes)
        return false;

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    // The framework's strings trust their UTF-8: a broken sequence would be read past the text's end.
    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data) ||
                      juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
    {
        text = juce::String::createStringFromData (data, (int)size);
        return true;
    }

    const auto skip = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data) ? 3u : 0u;

    if (! juce::CharPointer_UTF8::isValidString (data + skip, (int)(size - skip)))
        return false;

    text = juce::String::fromUTF8 (data + skip, (int)(size - skip));
    return true;
}

std::unique_ptr<juce::XmlElement> BoundedXml::parseFile (const juce::File& file, juce::int64 maxBytes,
                                                         const Limits& limits, juce::Result& outcome)
{
    juce::String text;

    if (! readFileText (file, maxBytes, text))
    {
        outcome = juce::Result::fail ("The file is larger than " + juce::String (maxBytes) +
                                      " bytes, cannot be read or holds no text");
        return {};
    }

    return parse (text, limits, outcome);
}

} // namespace cmn
