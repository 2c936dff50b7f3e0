/*
 * Runs the layer check script as a child process and compares its exit code and printed text with
 * what a given tree should produce. One test points it at the product's own sources. The others
 * build a small valid tree in a temporary folder, break it in one place at a time, and expect exit
 * code 1 with a message that names the offending file or folder. Since the cases of a test share
 * one tree, each case undoes its change before the next run.
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
/** Runs the include check on a tree and answers its exit code and output. */
struct CheckRun
{
    // Stays -1 when the process cannot be started, so it matches neither an expected 0 nor an
    // expected 1.
    int exitCode = -1;
    juce::String output;
};

CheckRun runCheck (const juce::File& root)
{
    juce::ChildProcess process;
    // The source folder is joined to the script path as adjacent literals, so the macro must
    // expand to a string literal. The root is its own array item and needs no quoting for spaces.
    const juce::StringArray arguments{ "python3", CORVANE_SOURCE_DIR "/scripts/check-layers.py", "--root",
                                       root.getFullPathName() };
    CheckRun run;

    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    // Reading to the end comes before waiting: a child that fills the pipe would block on its
    // writes while the parent waited for its exit.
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
        // This only picks an unused name; the folder itself appears with the first write.
        root = juce::File::createTempFile ("layers");
        // The block lists the lowest layer first. Two names on one line are peers, and neither may
        // include the other.
        write ("docs/architecture.md", "# Map\n\n```layers\nlow\nmiddle sibling\nhigh\n```\n");
        write ("low/Low.h", "#pragma once\n");
        write ("middle/Middle.h", "#pragma once\n#include \"low/Low.h\"\n#include <vector>\n");
        write ("sibling/Sibling.h", "#pragma once\n");
        write ("high/High.cpp", "#include \"middle/Middle.h\"\n#include \"high/High.h\"\n");
        write ("high/High.h", "#pragma once\n");
        // Three ways to write an include: a name beside the file, a relative path and angle
        // brackets. They lead to the same folder or a lower one, so all must pass.
        write ("high/Beside.cpp", "#include \"High.h\"\n#include \"../middle/Middle.h\"\n#include <low/Low.h>\n");
        write ("tests/SomeTest.cpp", "#include \"high/High.h\"\n");

        // Link lines that go down, with names no CMakeLists.txt of the tree makes (the framework, a system
        // library) beside them.
        write ("low/CMakeLists.txt", "corvane_add_library(corvane_low\n    SOURCES\n        Low.cpp\n)\n");
        write ("middle/CMakeLists.txt",
               "# The middle layer\n"
               "corvane_add_library(corvane_middle SOURCES Middle.cpp DEPENDS corvane_low corvane_juce)\n");
        write ("sibling/CMakeLists.txt", "add_library(corvane_sibling STATIC Sibling.cpp)\n"
                                         "target_link_libraries(corvane_sibling PUBLIC corvane_low)\n");
        write ("high/CMakeLists.txt", "corvane_add_library(corvane_high\n    SOURCES High.cpp\n    DEPENDS\n"
                                      "        corvane_middle\n        corvane_sibling\n)\n"
                                      "target_link_libraries(corvane_high PRIVATE ZLIB::ZLIB)\n");
        // A target made under tests, which a later case links from product code.
        write ("tests/CMakeLists.txt", "add_library(corvane_test_support STATIC SomeTest.cpp)\n"
                                       "target_link_libraries(corvane_test_support PUBLIC corvane_high)\n");
    }

    void TearDown() override { root.deleteRecursively(); }

    // Creates missing parent folders and replaces the whole file. A failed ASSERT_TRUE leaves this
    // function only, not the test that called it.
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
        // Without this, the fault of an earlier case would still give exit code 1 and hide a later
        // case that passes by mistake.
        root.getChildFile (c.path).deleteFile();
    }
}

TEST_F (LayerFixture, ResolvesEveryIncludeFormToItsFileAndRefusesThoseThatDoNotGoDown)
{
    // The "(that is ...)" part is expected only where the path as written differs from the path
    // below the root.
    const struct
    {
        const char* path;
        const char* text;
        const char* fault;
    } cases[] = {
        { "low/Up.cpp", "#include \"../high/High.h\"\n",
          "low/Up.cpp:1: includes ../high/High.h (that is high/High.h) from a higher layer (high is not below low)" },
        { "middle/Peer.cpp", "#include <vector>\n#include \"../sibling/Sibling.h\"\n",
          "middle/Peer.cpp:2: includes ../sibling/Sibling.h (that is sibling/Sibling.h) from a peer" },
        { "low/Angled.cpp", "#include <high/High.h>\n", "low/Angled.cpp:1: includes high/High.h from a higher layer" },
        { "high/Back.cpp", "#include \"../tests/SomeTest.cpp\"\n",
          "high/Back.cpp:1: includes ../tests/SomeTest.cpp (that is tests/SomeTest.cpp), which is not product code" },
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

TEST_F (LayerFixture, RefusesALinkLineToAHigherLayerAPeerOrTestCode)
{
    const struct
    {
        const char* path;
        const char* text;
        const char* fault;
    } cases[] = {
        { "low/CMakeLists.txt",
          "corvane_add_library(corvane_low\n    SOURCES\n        Low.cpp\n    DEPENDS\n        corvane_high\n)\n",
          "low/CMakeLists.txt:5: corvane_low links corvane_high from a higher layer (high is not below low)" },
        { "middle/CMakeLists.txt",
          "corvane_add_library(corvane_middle SOURCES Middle.cpp DEPENDS corvane_low)\n"
          "target_link_libraries(corvane_middle PUBLIC corvane_low corvane_sibling)\n",
          "middle/CMakeLists.txt:2: corvane_middle links corvane_sibling from a peer" },
        { "high/CMakeLists.txt",
          "corvane_add_library(corvane_high SOURCES High.cpp DEPENDS corvane_middle)\n"
          "target_link_libraries(corvane_high\n    PRIVATE\n        corvane_test_support)\n",
          "high/CMakeLists.txt:4: corvane_high links corvane_test_support, which is not product code" },
    };

    for (const auto& c : cases)
    {
        const auto file = root.getChildFile (c.path);
        // These files belong to the valid tree, so their text is put back afterwards instead of
        // the file being deleted.
        const auto kept = file.loadFileAsString();
        write (c.path, c.text);
        const auto run = runCheck (root);
        EXPECT_EQ (run.exitCode, 1) << c.path;
        EXPECT_TRUE (run.output.contains (c.fault)) << run.output;
        write (c.path, kept);
    }
}

// The loop adds 39 headers, which with Low.h make 40, the most allowed. The .cpp file added next
// is the forty-first, so headers and sources count together.
TEST_F (LayerFixture, AllowsFortySourcesInAFolderAndRefusesTheFortyFirst)
{
    // low holds Low.h already; its CMakeLists.txt is no source.
    for (int i = 1; i < 40; ++i)
        write ("low/Extra" + juce::String (i) + ".h", "#pragma once\n");

    auto run = runCheck (root);
    EXPECT_EQ (run.exitCode, 0) << run.output;

    write ("low/Extra40.cpp", "#include \"low/Low.h\"\n");
    run = runCheck (root);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("low: 41 source files, more than 40")) << run.output;
}
