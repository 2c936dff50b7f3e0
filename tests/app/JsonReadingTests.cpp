#include "common/base/BoundedJson.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <string>

namespace
{

/** Parses through the bounded reader and keeps what the framework wrote on the error stream meanwhile: a debug
    build of the framework reports a failed assertion there and goes on.
*/
struct Parsed
{
    explicit Parsed (const juce::String& text)
    {
        testing::internal::CaptureStderr();
        result = cmn::BoundedJson::parse (text, value, 64);
        reported = testing::internal::GetCapturedStderr();
    }

    juce::var value;
    juce::Result result = juce::Result::ok();
    std::string reported;
};

} // namespace

TEST (JsonReading, RefusesNumbersThatTheReaderCannotHoldOrStopsOnBeforeReadingThem)
{
    const char* const cases[] = {
        "[-x]",
        "[- ]",
        "{\"a\": -}",
        "[1, --5]",
        "[99999999999999999999]",
        "[-99999999999999999999]",
        "[9223372036854775808]",
        "{\"cells\": [1, 2, 18446744073709551617]}",
        "[12345678901234567890123.5]",
        "[1e5, 99999999999999999999e2]",
        "['\"', -x, '\"']",
        "[0e00000800000000000000]",
        "[[1.5E-0012345678901]]",
    };

    for (const auto* text : cases)
    {
        const Parsed parsed (text);

        EXPECT_TRUE (parsed.result.failed()) << text << " read as " << juce::JSON::toString (parsed.value, true);
        EXPECT_EQ (parsed.result.getErrorMessage(), juce::String ("JSON holds a number that cannot be read")) << text;
        EXPECT_TRUE (parsed.value.isVoid()) << text;
        EXPECT_EQ (parsed.reported.find ("Assertion"), std::string::npos) << text << ": " << parsed.reported;
    }
}

TEST (JsonReading, ReadsNumbersAtTheEdgesOfTheIntegerRangeAndLongFractionsAsBefore)
{
    const Parsed parsed ("[9223372036854775807, -9223372036854775807, 000000000000000000000042, - 7, "
                         "0.12345678901234567890123, 1e-300, 2.5E+3, \"-x 99999999999999999999\", "
                         "'99999999999999999999', {\"n\": -0}]");

    ASSERT_TRUE (parsed.result.wasOk()) << parsed.result.getErrorMessage();
    ASSERT_EQ (parsed.value.size(), 10);
    EXPECT_EQ ((juce::int64)parsed.value[0], std::numeric_limits<juce::int64>::max());
    EXPECT_EQ ((juce::int64)parsed.value[1], -std::numeric_limits<juce::int64>::max());
    EXPECT_EQ ((int)parsed.value[2], 42);
    EXPECT_EQ ((int)parsed.value[3], -7);
    EXPECT_DOUBLE_EQ ((double)parsed.value[4], 0.12345678901234567890123);
    EXPECT_DOUBLE_EQ ((double)parsed.value[6], 2500.0);
    EXPECT_EQ (parsed.value[7].toString(), "-x 99999999999999999999");
    EXPECT_EQ (parsed.value[8].toString(), "99999999999999999999");
    EXPECT_EQ ((int)parsed.value[9]["n"], 0);
    EXPECT_EQ (parsed.reported.find ("Assertion"), std::string::npos) << parsed.reported;
}

// The reader takes single quotes for a string as well: a double quote inside one must not hide brackets from
// the depth limit.
TEST (JsonReading, CountsTheNestingBehindADoubleQuoteInsideASingleQuotedString)
{
    const auto deep = juce::String::repeatedString ("[", 100) + juce::String::repeatedString ("]", 100);

    EXPECT_TRUE (cmn::BoundedJson::nestsDeeperThan ("['\"', " + deep + ", '\"']", 64));
    EXPECT_FALSE (cmn::BoundedJson::nestsDeeperThan ("['[[[[', \"'\", '\\'[[[']", 2));
}

namespace
{

/** An object of count properties, each named by the prefix and its number (or all by the prefix alone). */
juce::String objectOf (int count, const juce::String& prefix, bool numbered = true)
{
    juce::MemoryOutputStream out;
    out << "{";

    for (int i = 0; i < count; ++i)
        out << (i > 0 ? ", " : "") << "\"" << prefix << (numbered ? juce::String (i) : juce::String()) << "\": " << i;

    out << "}";
    return out.toUTF8();
}

/** An array of count copies of the value. */
juce::String arrayOf (int count, const juce::String& value)
{
    juce::MemoryOutputStream out;
    out << "[";

    for (int i = 0; i < count; ++i)
        out << (i > 0 ? "," : "") << value;

    out << "]";
    return out.toUTF8();
}

} // namespace

// The reader's time grows with the square of an object's properties and of the different names of the whole text,
// and every value it makes is an object of its own: beyond the bounds, text is refused before it is read.
TEST (JsonReading, RefusesMoreValuesPropertiesOfAnObjectOrDifferentNamesThanItsBoundsAndReadsTextAtThem)
{
    const auto maxValues = cmn::BoundedJson::maxValues;
    const auto maxProperties = cmn::BoundedJson::maxPropertiesPerObject;
    const auto maxNames = cmn::BoundedJson::maxDistinctNames;
    const auto half = maxNames / 2;

    struct Case
    {
        std::string what;
        juce::String text;
        const char* refusal; // nothing: read
    };

    const Case cases[] = {
        { "an array at the values' bound", arrayOf (maxValues - 1, "0"), nullptr },
        { "an array beyond it", arrayOf (maxValues, "0"), "JSON holds more than 100000 values" },
        { "empty objects beyond it", arrayOf (maxValues, "{}"), "JSON holds more than 100000 values" },
        { "an object at the properties' bound", objectOf (maxProperties, "n"), nullptr },
        { "an object beyond it", objectOf (maxProperties + 1, "n"),
          "JSON holds an object of more than 10000 properties" },
        { "one name repeated beyond it", objectOf (maxProperties + 1, "n", false), "more than 10000 properties" },
        { "the same names in many objects", arrayOf (9000, objectOf (10, "n")), nullptr },
        { "different names at the bound in two objects",
          "[" + objectOf (half, "a") + "," + objectOf (maxNames - half, "b") + "]", nullptr },
        { "different names beyond it in two objects",
          "[" + objectOf (half, "a") + "," + objectOf (maxNames - half + 1, "b") + "]",
          "JSON names more than 10000 different properties" },
        { "names inside strings are none", "[\"{\\\"a\\\":1,\\\"b\\\":2}\", '{\"c\":3}']", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Parsed parsed (c.text);

        if (c.refusal == nullptr)
        {
            EXPECT_TRUE (parsed.result.wasOk()) << parsed.result.getErrorMessage();
        }
        else
        {
            EXPECT_TRUE (parsed.result.getErrorMessage().contains (c.refusal)) << parsed.result.getErrorMessage();
            EXPECT_TRUE (parsed.value.isVoid());
        }
    }
}

// The framework's strings trust their UTF-8: a lead byte without its continuation reads as the low bits it carries
// (0xC9, 0xE9 and 0xF9 as a tab), which a reader then skips as white space by the sequence's whole length, past the
// end of the text. Such text is refused before anything steps through it.
TEST (JsonReading, RefusesTextThatIsNotUtf8BeforeAnyReaderStepsThroughIt)
{
    const char* const broken[] = {
        "[-\xC9", "[-\xE9", "[-\xF9", "{\"a\": -\xE9}", "[1, \xC9", "[\"caf\xE9\"]", "[\"\x80\"]", "{\"\xF9\": 1}",
    };

    for (const auto* raw : broken)
    {
        SCOPED_TRACE (testing::PrintToString (std::string (raw)));
        // Made without the check that fromUTF8 asserts, as a string from a pedal or a file may have been.
        const Parsed parsed{ juce::String (juce::CharPointer_UTF8 (raw)) };

        EXPECT_EQ (parsed.result.getErrorMessage(), juce::String ("JSON text is not UTF-8"));
        EXPECT_TRUE (parsed.value.isVoid());
        EXPECT_EQ (parsed.reported.find ("Assertion"), std::string::npos) << parsed.reported;
    }

    const Parsed accented (juce::String::fromUTF8 ("[\"caf\xC3\xA9\", -\t5]"));
    ASSERT_TRUE (accented.result.wasOk()) << accented.result.getErrorMessage();
    EXPECT_EQ (accented.value[0].toString(), juce::String::fromUTF8 ("caf\xC3\xA9"));
    EXPECT_EQ ((int)accented.value[1], -5);
}
