#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
/** Runs the include check on a tree and answers its exit code and output. */
struct CheckRun
{
    int exitCode = -1;
    juce::String output;
};

CheckRun runCheck (const juce::File& root)
{
    juce::ChildProcess process;
    const juce::StringArray arguments{ "python3", CORVANE_SOURCE_DIR "/scripts/check-layers.py", "--root",
                                       root.getFullPathName() };
    CheckRun run;

    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int)process.getExitCode();
    return run;
}

/** A small tree with a layer order of three folders, where every include goes down. */
class LayerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile ("layers");
        write ("docs/architecture.md", "# Map\n\n```layers\nlow\nmiddle sibling\nhigh\n```\n");
        write ("low/Low.h", "#pragma once\n");
        write ("middle/Middle.h", "#pragma once\n#include \"low/Low.h\"\n#include <vector>\n");
        write ("sibling/Sibling.h", "#pragma once\n");
        write ("high/High.cpp", "#include \"middle/Middle.h\"\n#include \"high/High.h\"\n");
        write ("high/High.h", "#pragma once\n");
        write ("tests/SomeTest.cpp", "#include \"high/High.h\"\n");
    }

    void TearDown() override { root.deleteRecursively(); }

    void write (const juce::String& path, const juce::String& text)
    {
        const auto file = root.getChildFile (path);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }

    juce::File root;
};
} // namespace

TEST (LayerOrder, HoldsForEveryIncludeOfTheProduct)
{
    const auto run = runCheck (juce::File (CORVANE_SOURCE_DIR));
    EXPECT_EQ (run.exitCode, 0) << run.output;
}

TEST_F (LayerFixture, PassesWhenEveryIncludeGoesDown)
{
    const auto run = runCheck (root);
    EXPECT_EQ (run.exitCode, 0) << run.output;
}

TEST_F (LayerFixture, FailsOnAnIncludeThatGoesUpAndNamesIt)
{
    write ("low/Low.cpp", "#include \"low/Low.h\"\n#include \"high/High.h\"\n");

    const auto run = runCheck (root);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("low/Low.cpp:2: includes high/High.h from a higher layer")) << run.output;
}

TEST_F (LayerFixture, RefusesPeersProductIncludesOfTestsAndUnnamedFolders)
{
    const struct
    {
        const char* path;
        const char* text;
        const char* fault;
    } cases[] = {
        { "middle/Peer.cpp", "#include \"sibling/Sibling.h\"\n",
          "middle/Peer.cpp:1: includes sibling/Sibling.h from a peer" },
        { "high/UsesTests.cpp", "#include \"tests/SomeTest.cpp\"\n", "which is not product code" },
        { "stray/Stray.cpp", "#include \"low/Low.h\"\n", "stray/Stray.cpp: its folder is not in the layer order" },
    };

    for (const auto& c : cases)
    {
        write (c.path, c.text);
        const auto run = runCheck (root);
        EXPECT_EQ (run.exitCode, 1) << c.path;
        EXPECT_TRUE (run.output.contains (c.fault)) << run.output;
        root.getChildFile (c.path).deleteFile();
    }
}
