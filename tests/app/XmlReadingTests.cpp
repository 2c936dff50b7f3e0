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
