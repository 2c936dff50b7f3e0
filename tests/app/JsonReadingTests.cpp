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
