/*
 * Two readers are tested here on documents given as text: the framework's own, and the bounded one
 * that checks a document against limits before giving its elements. The first tests pin down how
 * the framework's reader ends, fails and takes names. The later ones hold the bounded reader
 * against it: equal trees for accepted documents, a refusal with a message for the rest. Two
 * helpers serve them, a set of small limits that one-line documents can reach and a generated
 * large document. The last test goes through real files, where size and encoding also decide.
 */
#include "common/base/BoundedXml.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <future>

// The framework's XML reader is patched: a processing instruction before text inside an element made it loop
// for ever, and every file the program reads from outside goes through it.
TEST (XmlReading, EndsOnAProcessingInstructionBeforeText)
{
    // The parse runs on a thread of its own so that the test can stop waiting for it after ten
    // seconds and say why.
    auto parsing = std::async (std::launch::async, [] { return juce::parseXML ("<Patches><?c?>x</Patches>"); });
    // This has to come before get(), which waits without a limit.
    ASSERT_EQ (parsing.wait_for (std::chrono::seconds (10)), std::future_status::ready) << "the reader hangs";

    const auto doc = parsing.get();
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getAllSubText(), "x");
}

TEST (XmlReading, RefusesAnUnterminatedProcessingInstructionInText)
{
    // The document object is kept, unlike in the test above, because the parse error is read from
    // it after the parse.
    juce::XmlDocument document ("<Patches>a<?c x</Patches>");
    EXPECT_EQ (document.getDocumentElement(), nullptr);
    EXPECT_TRUE (document.getLastParseError().isNotEmpty());
}

// The reader's name tokens take digits, dashes and dots at their start, which XML names do not: such an element
// or attribute stopped at the framework's assertion and came back as one that no reader would take again.
TEST (XmlReading, RefusesElementAndAttributeNamesThatXmlDoesNotAllow)
{
    // Digit, dash and dot each stand first in a name once for an element and once for an
    // attribute, at the root and below it, with both kinds of quotes and with spaces around the
    // equals sign.
    const char* const cases[] = {
        "<1Patches/>",
        "<Patches><patch/><-x/></Patches>",
        "<Patches>< .x/></Patches>",
        "<Patches ver=\"1\" 2ver=\"1\"/>",
        "<Patches><patch .name='x'/></Patches>",
        "<Patches><patch name=\"a\" -n = \"b\"></patch></Patches>",
    };

    for (const auto* text : cases)
    {
        // A failed framework assertion shows itself only as text on stderr. GoogleTest allows one
        // capture of it at a time, so each round has to end its own before the next begins.
        testing::internal::CaptureStderr();
        juce::XmlDocument document (text);
        const auto root = document.getDocumentElement();
        const auto reported = testing::internal::GetCapturedStderr();

        // GoogleTest evaluates the streamed message only when the expectation fails, which here
        // means that root is not null, so calling toString() on it holds.
        EXPECT_EQ (root, nullptr) << text << " read as " << root->toString();
        EXPECT_TRUE (document.getLastParseError().isNotEmpty()) << text;
        EXPECT_EQ (reported.find ("Assertion"), std::string::npos) << text << ": " << reported;
    }
}

TEST (XmlReading, ReadsNamesWithDigitsDashesDotsAndColonsAfterTheirStart)
{
    const auto root = juce::parseXML ("<Patches x-1.a=\"1\" _b:c=\"2\"><p.2-x/><:t/></Patches>");

    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getIntAttribute ("x-1.a"), 1);
    EXPECT_EQ (root->getIntAttribute ("_b:c"), 2);
    // Fatal on a wrong count, since the two lines below use the children without a null check.
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "p.2-x");
    EXPECT_EQ (root->getChildElement (1)->getTagName(), ":t");
}

namespace
{

cmn::BoundedXml::Limits smallLimits()
{
    // Limits not set below keep their default values. The ones set are so low that a document of
    // one line can stand exactly at each of them or one step beyond it.
    auto limits = cmn::BoundedXml::defaultLimits();
    limits.maxDepth = 3;
    limits.maxNodes = 6;
    limits.maxAttributesPerElement = 2;
    limits.maxAttributes = 4;
    limits.maxDistinctAttributeNames = 3;
    limits.maxNameLength = 8;
    return limits;
}

/** A document of the shape of a backup of 150 cells: each patch with its bytes as text and a long description. */
juce::String backupOf150Cells()
{
    // The result has 301 elements (the root, 150 patches, 150 data), 901 attributes (1 + 150 * 6)
    // and 7 different attribute names, so the default limits have to leave room for at least that.
    juce::XmlElement root ("Patches");
    root.setAttribute ("ver", 130);

    for (int cell = 0; cell < 150; ++cell)
    {
        auto* patch = root.createNewChildElement ("patch");
        patch->setAttribute ("devId", 0x6e);
        patch->setAttribute ("idx", cell);
        patch->setAttribute ("name", "Cell <" + juce::String (cell) + "> & \"more\"");
        // Each repeat is 6 characters, two of them outside ASCII, so the description has 144. The
        // tab, quote and line breaks come back from a reader only if the writer escapes them
        // properly.
        patch->setAttribute ("desc",
                             juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9\t'\n"), 24));
        auto* data = patch->createNewChildElement ("data");
        data->setAttribute ("size", 736);
        // 735 times "a3," and a last "f7" make 736 values, which agrees with the size attribute,
        // in 2207 characters.
        data->setAttribute ("dump", juce::String::repeatedString ("a3,", 735) + "f7");
    }

    return root.toString();
}

} // namespace

// Every document the framework's writer makes, and the forms of XML around them, read through the bounded reader as
// the framework's reader reads them.
TEST (BoundedXml, ReadsWhatTheFrameworksWriterWritesAndTheFormsOfXmlAroundItAsTheFrameworksReaderDoes)
{
    // This tree puts markup and a control character where the writer must escape them: in
    // attribute values and in a run of text.
    juce::XmlElement settings ("PROPERTIES");
    auto* value = settings.createNewChildElement ("VALUE");
    value->setAttribute ("name", "sortcuts");
    auto* mappings = value->createNewChildElement ("KEYMAPPINGS");
    mappings->setAttribute ("basedOnDefaults", 1);
    mappings->createNewChildElement ("MAPPING")->setAttribute ("key", "ctrl + <");
    mappings->addTextElement ("text with \x01 control & <marks>");
    settings.createNewChildElement ("VALUE")->setAttribute ("val", "<KEYMAPPINGS/>");

    juce::XmlElement::TextFormat oneLine;
    oneLine = oneLine.singleLine().withoutHeader();

    // The first three texts come from the writer. The others are written by hand for forms it does
    // not produce here: comments, one of them inside a tag, processing instructions, entities in
    // capitals and by number, CDATA, and text after the outer element.
    const juce::String texts[] = {
        backupOf150Cells(),
        settings.toString(),
        settings.toString (oneLine),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a comment --><?pi x?>\n<desc_list><desc cell='1' name='a'/>"
        "<desc cell = \"2\" <!-- inside --> name=\"b &AMP; &#x41;&#66;&lt;\"/></desc_list>",
        "<a>text <!-- c --> more<?p?> &amp; &#233;<![CDATA[<not> an element]]><b/>  <c x=\"1\">t</c ></a>",
        "<a><b><c/></b></a><trailing>anything after the outer element is not read<",
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.substring (0, 200).toStdString());
        // Starts as a failure, so that wasOk() below shows that parse has set it.
        auto outcome = juce::Result::fail ("not read");
        const auto bounded = cmn::BoundedXml::parse (text, cmn::BoundedXml::defaultLimits(), outcome);
        const auto framework = juce::parseXML (text);

        ASSERT_TRUE (outcome.wasOk()) << outcome.getErrorMessage();
        ASSERT_NE (bounded, nullptr);
        ASSERT_NE (framework, nullptr);
        // Both trees are written out again by the same writer, so names, attributes, text and
        // their order are compared, while the layout of the source text plays no part.
        EXPECT_EQ (bounded->toString(), framework->toString());
    }
}

TEST (BoundedXml, RefusesADocumentBeyondEachOfItsLimitsAndTakesOneAtThem)
{
    struct Case
    {
        const char* text;
        const char* refusal; // nothing: taken
    };

    // Most limits have a document at the limit beside one just past it. For nodes, a, x, b, y, b,
    // z make 6 and are taken; one more b makes 7. Blank runs, an empty CDATA section and a comment
    // leave the 5 elements around them within 6, but six filled CDATA sections count singly and
    // make 7 with their element. The attributes x, y, z, w are 4 in all, which is allowed, but
    // also 4 different names, which is not. A second outer element is not counted, however deep.
    const Case cases[] = {
        { "<a><b><c/></b></a>", nullptr },
        { "<a><b><c><d/></c></b></a>", "deeper than 3 levels" },
        { "<a><b/><b/></a>", nullptr },
        { "<a><b></b></a><a><b><c><d/></c></b></a>", nullptr },
        { "<a>x<b/>y<b/>z</a>", nullptr },
        { "<a>x<b/>y<b/>z<b/></a>", "more than 6 elements and runs of text" },
        { "<a>  <b/>  <b/> <![CDATA[]]> <b/> <!--x--> <b/> \n</a>", nullptr },
        { "<a><![CDATA[1]]><![CDATA[2]]><![CDATA[3]]><![CDATA[4]]><![CDATA[5]]><![CDATA[6]]></a>", "more than 6" },
        { "<a x='1' y='2'/>", nullptr },
        { "<a x='1' y='2' z='3'/>", "an element of more than 2 attributes" },
        { "<a x='1' y='2'><b x='1' y='2'/></a>", nullptr },
        { "<a x='1' y='2'><b x='1' y='2'/><b x='1'/></a>", "more than 4 attributes" },
        { "<a x='1' y='2'><b z='1' w='2'/></a>", "more than 3 different attributes" },
        { "<abcdefgh abcdefgh='1'/>", nullptr },
        { "<abcdefghi/>", "a name longer than 8 characters" },
        { "<a abcdefghi='1'/>", "a name longer than 8 characters" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto checked = cmn::BoundedXml::check (c.text, smallLimits());

        if (c.refusal == nullptr)
        {
            EXPECT_TRUE (checked.wasOk()) << checked.getErrorMessage();
        }
        else
        {
            // An accepted document has an empty message, which contains none of the refusals, so
            // this also fails when a document is wrongly taken.
            EXPECT_TRUE (checked.getErrorMessage().contains (c.refusal)) << checked.getErrorMessage();
            // Starts as ok, so the comparison below also shows that parse has replaced it, with
            // the same words as check.
            auto outcome = juce::Result::ok();
            EXPECT_EQ (cmn::BoundedXml::parse (c.text, smallLimits(), outcome), nullptr);
            EXPECT_EQ (outcome.getErrorMessage(), checked.getErrorMessage());
        }
    }
}

// The walk counts what the framework's reader builds only where both read a document alike: where the reader
// would take a form otherwise (or carry on past its own error, reading what follows as text and elements), the
// document is refused.
TEST (BoundedXml, RefusesFormsThatTheFrameworksReaderWouldReadOtherwiseThanItsWalk)
{
    // Among the character references, &#x110000; is one past the last Unicode code point, &#1a;
    // has a hex digit in a decimal number and the long one does not fit 32 bits. The last case
    // declares an encoding other than UTF-8; a declared UTF-8 is accepted in the test above.
    const char* const cases[] = {
        "",
        "just text",
        "<!DOCTYPE a [<!ENTITY e \"<b><b><b>\">]><a>&e;</a>",
        "<a>&e;</a>",
        "<a>&#x;</a>",
        "<a>&#x110000;</a>",
        "<a>&#1a;</a>",
        "<a>&#123456789012345;</a>",
        "<a>&amp</a>",
        "<a x=1/>",
        "<a x/>",
        "<a x='1' \"><b><b><b></b></b></b></a>",
        "<a x='1",
        "<a",
        "<a><b></a>",
        "<a><!x></a>",
        "<a>< b/></a>",
        "<a><!-- never closed</a>",
        "<a><? never closed</a>",
        "<a><![CDATA[ never closed</a>",
        "<a></a",
        "<a>text",
        "<1a/>",
        "<a -x='1'/>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
    };

    for (const auto* text : cases)
    {
        SCOPED_TRACE (text);
        // The default limits take the backup of 150 cells, so it is the form of these short texts
        // that gets them refused, not their size.
        const auto checked = cmn::BoundedXml::check (text, cmn::BoundedXml::defaultLimits());
        EXPECT_TRUE (checked.failed());
        EXPECT_TRUE (checked.getErrorMessage().startsWith ("The document ")) << checked.getErrorMessage();
    }
}

TEST (BoundedXml, ReadsAFileOfUtf8OrMarkedUtf16WithinItsSizeAndRefusesAnyOtherWithoutReadingIt)
{
    // createTempFile only picks an unused name; the folder itself is made by the next call.
    const auto folder = juce::File::createTempFile ("boundedxml");
    folder.createDirectory();
    const auto file = folder.getChildFile ("doc.xml");
    const juce::String document (
        juce::CharPointer_UTF8 ("<desc_list><desc cell=\"1\" name=\"\xc3\xa9\"/></desc_list>"));
    const auto limits = cmn::BoundedXml::defaultLimits();

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::int64 maxBytes;
        bool read;
    };

    juce::MemoryOutputStream utf16;
    // The two flags ask for UTF-16 and for its byte order mark; the null line ending leaves line
    // breaks as they are.
    utf16.writeText (document, true, true, nullptr);
    juce::MemoryBlock withMark ("\xef\xbb\xbf", 3);
    withMark.append (document.toRawUTF8(), document.getNumBytesAsUTF8());
    juce::MemoryBlock broken (document.toRawUTF8(), document.getNumBytesAsUTF8());
    // Bytes 32 and 33 are the two bytes of the accented letter in the name. A lead byte followed
    // by '(' is no valid sequence, while the markup around it stays whole.
    static_cast<char*> (broken.getData())[32] = '\xc3';
    static_cast<char*> (broken.getData())[33] = '(';

    // The document is 49 bytes in UTF-8, so the fourth case allows 48. The cases with 1000 are
    // well within the size, which leaves the encoding to decide.
    const Case cases[] = {
        { "UTF-8", { document.toRawUTF8(), document.getNumBytesAsUTF8() }, 1000, true },
        { "UTF-8 with its mark", withMark, 1000, true },
        { "UTF-16 with its mark", utf16.getMemoryBlock(), 1000, true },
        { "one byte beyond the size",
          { document.toRawUTF8(), document.getNumBytesAsUTF8() },
          (juce::int64)document.getNumBytesAsUTF8() - 1,
          false },
        { "a broken UTF-8 sequence", broken, 1000, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        auto outcome = juce::Result::ok();
        const auto root = cmn::BoundedXml::parseFile (file, c.maxBytes, limits, outcome);

        EXPECT_EQ (root != nullptr, c.read) << outcome.getErrorMessage();

        if (root != nullptr)
        {
            // The letter has to come out the same from all three encodings, which shows that the
            // bytes were decoded and the marks dropped.
            EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("name"), juce::CharPointer_UTF8 ("\xc3\xa9"));
        }
    }

    auto outcome = juce::Result::ok();
    // A file that does not exist gives null and a failed outcome, like a refused one.
    EXPECT_EQ (cmn::BoundedXml::parseFile (folder.getChildFile ("none.xml"), 1000, limits, outcome), nullptr);
    EXPECT_TRUE (outcome.failed());
    folder.deleteRecursively();
}
