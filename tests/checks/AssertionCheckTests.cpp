/*
 * These tests run the Python script that looks for framework assertions in a test log, as a
 * separate process, and judge it by its exit code and printed text. Exit code 0 stands for nothing
 * to report, 1 for assertions that no entry allows, and 2 for input the script will not work with.
 * The fixture writes the log and the allow-list into a temporary folder, starts the script on them
 * and returns what it gave back. Most tests share one log with two tests' output in it.
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
/** Two tests' output as ctest keeps it: the first test asserts once at one site, the second twice at the same site
    and once at another, in the middle of a line of its own output.
*/
const char* const twoTestsLog = "Start testing: Dec 14 23:39 UTC\n"
                                "----------------------------------------------------------\n"
                                "3/9 Testing: FirstTests\n"
                                "3/9 Test: FirstTests\n"
                                "Output:\n"
                                "----------------------------------------------------------\n"
                                "[ RUN      ] First.Case\n"
                                "JUCE Assertion failure in juce_XmlElement.cpp:476\n"
                                "<end of output>\n"
                                "Test Passed.\n"
                                "----------------------------------------------------------\n"
                                "\n"
                                "8/9 Testing: SecondTests\n"
                                "8/9 Test: SecondTests\n"
                                "Output:\n"
                                "----------------------------------------------------------\n"
                                "JUCE Assertion failure in juce_XmlElement.cpp:476\n"
                                "JUCE Assertion failure in juce_XmlElement.cpp:476\n"
                                "[ RUN      ] Second.CaseJUCE Assertion failure in KivEffectComp.cpp:93\n"
                                "<end of output>\n"
                                "Test Passed.\n";

// Each test gets a folder of its own. GoogleTest calls TearDown even after a fatal failure in the
// test's body, so the folder goes then too.
class AssertionCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("assertions");
        folder.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    struct Run
    {
        // Stays at -1 when the process cannot be started, a value that none of the tests expects,
        // so a machine without python3 fails them.
        int exitCode = -1;
        juce::String output;
    };

    /** Runs the check on the log and allow-list given as text; a null text leaves that file absent. */
    Run check (const char* log, const char* allowList)
    {
        const auto logFile = folder.getChildFile ("LastTest.log");
        const auto allowFile = folder.getChildFile ("allow.txt");

        if (log != nullptr)
            EXPECT_TRUE (logFile.replaceWithText (log));

        if (allowList != nullptr)
            EXPECT_TRUE (allowFile.replaceWithText (allowList));

        juce::ChildProcess process;
        // Arguments go as a list, not as one command line, so a path with spaces in it stays one
        // argument. Both paths are passed even when the file is absent.
        const juce::StringArray arguments{ "python3",      CORVANE_SOURCE_DIR "/scripts/check-assertions.py",
                                           "--log",        logFile.getFullPathName(),
                                           "--allow-list", allowFile.getFullPathName() };
        Run run;

        // Both streams are asked for, because the tests look for the script's messages without
        // regard to which one carries them.
        if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;

        // Reading comes before waiting: a script that fills the pipe would stop until someone
        // reads it, and waiting first would then run into the time limit. The exit code is
        // meaningful only once the process has ended.
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        run.exitCode = (int)process.getExitCode();
        return run;
    }

    juce::File folder;
};
} // namespace

TEST_F (AssertionCheck, NamesEachTestAndSiteThatNoEntryAllowsWithItsCount)
{
    // With an empty allow-list all four assertions in the log are reported, grouped by test and
    // site into three lines: 1, 2 and 1 times.
    const auto run = check (twoTestsLog, "");

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("FirstTests: juce_XmlElement.cpp:476 (1x)")) << run.output;
    EXPECT_TRUE (run.output.contains ("SecondTests: juce_XmlElement.cpp:476 (2x)")) << run.output;
    // This assertion follows "Second.Case" without a line break, so the script has to find it in
    // the middle of a line.
    EXPECT_TRUE (run.output.contains ("SecondTests: KivEffectComp.cpp:93 (1x)")) << run.output;
}

TEST_F (AssertionCheck, AnEntryAllowsItsSiteOnlyInItsOwnTest)
{
    // The comment line and the blank line must be skipped. The first entry names the same site
    // that the second test also hits, which is why exactly that one is left to report.
    const auto run = check (twoTestsLog, "# Provoked on purpose:\n"
                                         "\n"
                                         "FirstTests juce_XmlElement.cpp:476  # reads a document cut short\n"
                                         "SecondTests KivEffectComp.cpp:93  # gives a tile an effect of no slot\n");

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("SecondTests: juce_XmlElement.cpp:476 (2x)")) << run.output;
    EXPECT_FALSE (run.output.contains ("FirstTests")) << run.output;
    EXPECT_FALSE (run.output.contains ("KivEffectComp")) << run.output;
}

TEST_F (AssertionCheck, PassesWhenEveryAssertionIsAllowedOrThereIsNone)
{
    // One entry covers a site however often its test hits it: the second entry allows both
    // assertions of SecondTests in juce_XmlElement.cpp.
    EXPECT_EQ (check (twoTestsLog, "FirstTests juce_XmlElement.cpp:476  # one\n"
                                   "SecondTests juce_XmlElement.cpp:476  # two\n"
                                   "SecondTests KivEffectComp.cpp:93  # three\n")
                   .exitCode,
               0);
    EXPECT_EQ (check ("1/1 Testing: QuietTests\nOutput:\n[  PASSED  ] 3 tests.\nTest Passed.\n", "").exitCode, 0);
}

TEST_F (AssertionCheck, RefusesAnEntryWithoutItsReasonAndAMissingLog)
{
    // The entry would match an assertion in the log, but without a reason it counts as an error of
    // the list, reported by file name and line number, and not as an unallowed assertion, which
    // would give 1.
    const auto noReason = check (twoTestsLog, "FirstTests juce_XmlElement.cpp:476\n");
    EXPECT_EQ (noReason.exitCode, 2);
    EXPECT_TRUE (noReason.output.contains ("allow.txt:1")) << noReason.output;

    EXPECT_EQ (check ("", "FirstTests juce_XmlElement.cpp:476  #\n").exitCode, 2);

    // The calls above have written the log, and a null text does not remove an existing file, so
    // it is deleted here to be really missing.
    folder.getChildFile ("LastTest.log").deleteFile();
    EXPECT_EQ (check (nullptr, "").exitCode, 2);
}
