#include "common/base/OnlineUtils.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/TempHome.h"
#include "tools/forum_standin/ForumStandIn.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace
{
using test::ProgramRunner;

// The stand-in starts within milliseconds here; the shared build machine can be many times slower.
constexpr int startTimeoutMs = 20000;
constexpr int exitTimeoutMs = 20000;

juce::File getProgram()
{
    return juce::File (CORVANE_FORUM_STANDIN_PATH);
}

/** The whole lines of the output, without the line a Debug build of the framework prints at start. */
juce::StringArray linesOf (const ProgramRunner& runner)
{
    const auto output = runner.getOutput();
    auto lines = juce::StringArray::fromLines (output.upToLastOccurrenceOf ("\n", false, false));

    if (! output.containsChar ('\n'))
        lines.clear();

    lines.strings.removeIf ([] (const juce::String& line) { return line.startsWith ("JUCE v"); });
    return lines;
}

/** Waits until the output holds the given number of lines, and answers them. */
juce::StringArray waitForLines (ProgramRunner& runner, int count)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)startTimeoutMs;

    while (juce::Time::getMillisecondCounter() < end && runner.isRunning() && linesOf (runner).size() < count)
        juce::Thread::sleep (20);

    auto lines = linesOf (runner);

    while (lines.size() < count)
        lines.add ({});

    return lines;
}

juce::var post (const juce::String& address, const std::vector<std::pair<juce::String, juce::String>>& params)
{
    juce::URL url (address);

    for (const auto& [name, value] : params)
        url = url.withParameter (name, value);

    auto stream = url.createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData).withConnectionTimeoutMs (10000));
    return stream != nullptr ? juce::JSON::parse (stream->readEntireStreamAsString()) : juce::var();
}
} // namespace

TEST (ForumStandInProgram, PrintsItsAddressFirstServesItsAccountLogsWithoutSecretsAndEndsOnSigterm)
{
    ASSERT_TRUE (cmn::OnlineUtils::isCurlAvailable());
    test::TempHome home;
    ProgramRunner runner (getProgram(), home);
    ASSERT_TRUE (runner.start ({ "--user", "ann", "--password", "p&ss word" })) << runner.getOutput();

    const auto firstLine = waitForLines (runner, 1)[0];
    ASSERT_TRUE (firstLine.startsWith ("http://127.0.0.1:")) << runner.getOutput();
    const auto port = firstLine.fromLastOccurrenceOf (":", false, false);
    EXPECT_TRUE (port.containsOnly ("0123456789") && port.getIntValue() > 0) << firstLine;

    const auto api = firstLine + "/forums/api.php";
    const juce::String key (test::ForumStandIn::clientKey);
    const auto session =
        post (api, { { "key", key }, { "action", "auth" }, { "username", "ann" }, { "password", "p&ss word" } });
    const auto token = session["access_token"].toString();
    EXPECT_TRUE (token.isNotEmpty()) << runner.getOutput();
    const auto refused =
        post (api, { { "key", key }, { "action", "auth" }, { "username", "demo" }, { "password", "demo" } });
    EXPECT_TRUE (refused["errors"].isObject()) << "only the account it was given";
    const auto user = post (
        api,
        { { "key", key }, { "action", "user_info" }, { "token", token }, { "uid", session["user_id"].toString() } });
    EXPECT_EQ (user["user"]["username"].toString(), "ann");

    const auto lines = waitForLines (runner, 4);
    EXPECT_EQ (lines.size(), 4) << runner.getOutput();
    EXPECT_EQ (lines[1], "POST /forums/api.php key=" + key + " action=auth username=ann password -> 200");
    EXPECT_EQ (lines[2], "POST /forums/api.php key=" + key + " action=auth username=demo password -> 400");
    EXPECT_EQ (lines[3], "POST /forums/api.php key=" + key +
                             " action=user_info token uid=" + session["user_id"].toString() + " -> 200");
    EXPECT_FALSE (runner.getOutput().contains ("p&ss")) << "no password in the log";
    EXPECT_FALSE (runner.getOutput().contains (token)) << "no token in the log";

    ASSERT_EQ (::kill (runner.getProcessId(), SIGTERM), 0);
    EXPECT_EQ (runner.waitForExit (exitTimeoutMs), 0) << runner.getOutput();
}

TEST (ForumStandInProgram, ListensOnTheGivenPortAndRefusesATakenPortAndBadArguments)
{
    test::TempHome home;
    const auto port = juce::String (test::LocalHttpServer::findClosedPort());
    ProgramRunner first (getProgram(), home);
    ASSERT_TRUE (first.start ({ "--port", port }));
    EXPECT_EQ (waitForLines (first, 1)[0], "http://127.0.0.1:" + port);

    ProgramRunner second (getProgram(), home);
    ASSERT_TRUE (second.start ({ "--port", port }));
    EXPECT_EQ (second.waitForExit (exitTimeoutMs), 1) << second.getOutput();
    EXPECT_TRUE (second.getOutput().contains ("cannot listen")) << second.getOutput();

    const std::vector<juce::StringArray> badArguments{
        { "--port", "65536" }, { "--port", "-1" }, { "--port" }, { "--user", "" }, { "--colour", "red" }, { "8080" },
    };

    for (const auto& arguments : badArguments)
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        ProgramRunner runner (getProgram(), home);
        ASSERT_TRUE (runner.start (arguments));
        EXPECT_EQ (runner.waitForExit (exitTimeoutMs), 2);
        EXPECT_TRUE (runner.getOutput().contains ("usage: corvane-forum-standin")) << runner.getOutput();
    }

    ::kill (first.getProcessId(), SIGINT);
    EXPECT_EQ (first.waitForExit (exitTimeoutMs), 0) << "SIGINT ends it as SIGTERM does";
}
