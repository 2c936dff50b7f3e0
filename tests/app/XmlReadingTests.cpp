#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <future>

// The framework's XML reader is patched: a processing instruction before text inside an element made it loop
// for ever, and every file the program reads from outside goes through it.
TEST (XmlReading, EndsOnAProcessingInstructionBeforeText)
{
    auto parsing = std::async (std::launch::async, [] { return juce::parseXML ("<Patches><?c?>x</Patches>"); });
    ASSERT_EQ (parsing.wait_for (std::chrono::seconds (10)), std::future_status::ready) << "the reader hangs";

    const auto doc = parsing.get();
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getAllSubText(), "x");
}

TEST (XmlReading, RefusesAnUnterminatedProcessingInstructionInText)
{
    juce::XmlDocument document ("<Patches>a<?c x</Patches>");
    EXPECT_EQ (document.getDocumentElement(), nullptr);
    EXPECT_TRUE (document.getLastParseError().isNotEmpty());
}

// The reader's name tokens take digits, dashes and dots at their start, which XML names do not: such an element
// or attribute stopped at the framework's assertion and came back as one that no reader would take again.
TEST (XmlReading, RefusesElementAndAttributeNamesThatXmlDoesNotAllow)
{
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
        testing::internal::CaptureStderr();
        juce::XmlDocument document (text);
        const auto root = document.getDocumentElement();
        const auto reported = testing::internal::GetCapturedStderr();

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
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "p.2-x");
    EXPECT_EQ (root->getChildElement (1)->getTagName(), ":t");
}
