/*
 * Installs the built program into a temporary prefix with cmake --install, then checks what
 * arrived there. The suite set-up runs the command once and keeps the prefix and the result in
 * static members, and each test first asserts that this result was a success. The tests then look
 * at files below the prefix: the program, the icons, and the launcher and metadata, which must
 * agree with each other on names. A parameterised fixture built on the same installation hands the
 * launcher and the metadata to external validators, found on PATH and run through the same helper
 * as cmake.
 */
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using test::TempHome;

// Names the launcher, the metadata file and every icon. The validator parameters at the end spell
// the same id out in their paths, so a change here has to be made there too.
const juce::String desktopId = "org.corvane.Vora";
const juce::String programName = "corvane-vora";

// The sizes a desktop looks for first; more may be installed.
const int requiredIconSizes[] = { 16, 32, 48, 64, 128, 256 };

constexpr int commandTimeoutMs = 120000;

/** The executable of that name on PATH, or a missing file. */
juce::File findOnPath (const juce::String& name)
{
    // An unset PATH counts as an empty one and leads to the missing file at the end. Empty or
    // relative entries are skipped, because juce::File expects an absolute path.
    juce::StringArray folders;
    folders.addTokens (juce::String (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : ""), ":", "");

    for (const auto& folder : folders)
        if (juce::File::isAbsolutePath (folder))
            if (const auto file = juce::File (folder).getChildFile (name); file.existsAsFile())
                return file;

    return {};
}

// The defaults describe a program that could not be started, so describe() says "did not finish"
// for that case as well as for a timeout. The exit code means something only when finished is
// true.
struct CommandResult
{
    bool finished = false;
    int exitCode = -1;
    juce::String output;

    juce::String describe() const
    {
        return (finished ? "exit code " + juce::String (exitCode) : juce::String ("did not finish")) + ", output:\n" +
               output;
    }
};

/** Runs a program with an argument list (no shell) and collects its output. */
CommandResult run (const juce::StringArray& arguments)
{
    CommandResult result;
    juce::ChildProcess process;

    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    // Output is drained before the wait: a program that writes more than the pipe holds would
    // otherwise block on writing and never exit.
    result.output = process.readAllProcessOutput();
    result.finished = process.waitForProcessToFinish (commandTimeoutMs);

    if (result.finished)
        result.exitCode = (int)process.getExitCode();
    else
        process.kill();

    return result;
}

/** The key-value lines of the launcher's [Desktop Entry] group. */
std::map<juce::String, juce::String> readDesktopEntry (const juce::File& file)
{
    // Only lines inside the [Desktop Entry] group count, since other groups may use the same keys.
    // A line is split at its first equals sign, so "Exec=a --b=c" gives the key "Exec" and the
    // value "a --b=c". A repeated key keeps its last value, and an unreadable file gives an empty
    // map.
    std::map<juce::String, juce::String> entries;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    bool inEntry = false;

    for (const auto& line : lines)
    {
        if (line.startsWithChar ('['))
            inEntry = (line.trim() == "[Desktop Entry]");
        else if (inEntry && line.containsChar ('=') && ! line.startsWithChar ('#'))
            entries[line.upToFirstOccurrenceOf ("=", false, false).trim()] =
                line.fromFirstOccurrenceOf ("=", false, false).trim();
    }

    return entries;
}

// Looks at direct children only and takes the first match. The "(absent)" marker lets a failed
// comparison tell a missing element from an empty one.
juce::String getChildText (const juce::XmlElement& parent, const juce::String& tag)
{
    if (const auto* child = parent.getChildByName (tag))
        return child->getAllSubText().trim();

    return "(absent)";
}

//==============================================================================
/** One installation into a throw-away prefix for all tests. */
class Installation : public ::testing::Test
{
protected:
    // GoogleTest calls this once per test suite, and InstalledFile inherits it, so that suite
    // makes an installation of its own in the same static members. The prefix must exist before
    // the command line is built from it.
    static void SetUpTestSuite()
    {
        prefix = std::make_unique<TempHome>();
        installResult = run ({ CORVANE_CMAKE_COMMAND, "--install", CORVANE_BUILD_DIR, "--prefix",
                               prefix->getFolder().getFullPathName() });
    }

    static void TearDownTestSuite() { prefix.reset(); }

    // A fatal failure here keeps the test body from running, so a failed installation is reported
    // with cmake's output instead of as a string of missing files.
    void SetUp() override
    {
        ASSERT_TRUE (installResult.finished && installResult.exitCode == 0)
            << "cmake --install: " << installResult.describe();
    }

    // Dereferences the prefix, so this and the getters built on it work only between the suite's
    // set-up and tear-down.
    static juce::File installed (const juce::String& relativePath) { return prefix->getChildFile (relativePath); }
    static juce::File getLauncher() { return installed ("share/applications/" + desktopId + ".desktop"); }
    static juce::File getMetadata() { return installed ("share/metainfo/" + desktopId + ".metainfo.xml"); }
    static juce::File getIconsFolder() { return installed ("share/icons/hicolor"); }

    // Size 48, for example, gives 48x48/apps/org.corvane.Vora.png below the icons folder.
    static juce::File getIcon (int size)
    {
        return getIconsFolder().getChildFile (juce::String (size) + "x" + juce::String (size) + "/apps/" + desktopId +
                                              ".png");
    }

    static inline std::unique_ptr<TempHome> prefix;
    static inline CommandResult installResult;
};

TEST_F (Installation, PlacesTheProgramTheLauncherTheMetadataAndAnIconForEachUsualSize)
{
    const auto program = installed ("bin/" + programName);
    ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();
    EXPECT_EQ (access (program.getFullPathName().toRawUTF8(), X_OK), 0) << "the program is not executable";
    EXPECT_EQ (program.getSize(), juce::File (CORVANE_BUILD_DIR).getChildFile (programName).getSize())
        << "the installed program is not the one built";

    EXPECT_TRUE (getLauncher().existsAsFile()) << getLauncher().getFullPathName();
    EXPECT_TRUE (getMetadata().existsAsFile()) << getMetadata().getFullPathName();

    for (const auto size : requiredIconSizes)
        EXPECT_TRUE (getIcon (size).existsAsFile()) << getIcon (size).getFullPathName();
}

TEST_F (Installation, IconsArePicturesOfTheirFoldersSizeAndTheApplicationPictureItself)
{
    // Goes through the folders actually installed, so sizes beyond the required list are checked
    // too.
    const auto folders = getIconsFolder().findChildFiles (juce::File::findDirectories, false);
    ASSERT_FALSE (folders.isEmpty());

    for (const auto& folder : folders)
    {
        // "48x48" yields 48 and is rebuilt as the same name. "48x32" also yields 48 but fails the
        // comparison, and a name without a number yields 0 and fails against "0x0".
        const auto size = folder.getFileName().upToFirstOccurrenceOf ("x", false, false).getIntValue();
        ASSERT_EQ (folder.getFileName(), juce::String (size) + "x" + juce::String (size)) << "an odd icon folder";

        const auto icon = getIcon (size);
        juce::FileInputStream stream (icon);
        ASSERT_TRUE (stream.openedOk()) << icon.getFullPathName();

        juce::PNGImageFormat png;
        ASSERT_TRUE (png.canUnderstand (stream)) << icon.getFullPathName() << " is no PNG file";
        // The format check has already read from the stream, and decoding needs the file from its
        // first byte.
        stream.setPosition (0);
        const auto picture = png.decodeImage (stream);
        EXPECT_EQ (picture.getWidth(), size) << icon.getFullPathName();
        EXPECT_EQ (picture.getHeight(), size) << icon.getFullPathName();
        EXPECT_TRUE (picture.hasAlphaChannel()) << icon.getFullPathName();
    }

    // The same drawing code writes the embedded picture at 128 pixels: an icon set left behind after the
    // picture changed differs here.
    juce::MemoryBlock iconBytes, pictureBytes;
    ASSERT_TRUE (getIcon (128).loadFileAsData (iconBytes));
    ASSERT_TRUE (juce::File (CORVANE_RESOURCE_SOURCES)
                     .getChildFile ("files/png/068-application.png")
                     .loadFileAsData (pictureBytes));
    EXPECT_TRUE (iconBytes == pictureBytes)
        << "the 128-pixel icon is not the application picture: run resources/make_resources.py";
}

TEST_F (Installation, TheLauncherStartsTheInstalledProgramWithItsIconAndTheMetadataNamesTheLauncher)
{
    const auto entry = readDesktopEntry (getLauncher());
    // Looks keys up with find, so a missing one shows as "(absent)" in the failure message.
    auto valueOf = [&entry] (const char* key)
    {
        const auto found = entry.find (key);
        return found != entry.end() ? found->second : juce::String ("(absent)");
    };

    // Started by name from PATH, as a desktop does once the prefix's bin is on it.
    const auto command = valueOf ("Exec").upToFirstOccurrenceOf (" ", false, false);
    // Only the text before the first space is compared, so "corvane-vora %U" would pass as
    // "corvane-vora".
    EXPECT_EQ (command, programName);
    EXPECT_TRUE (installed ("bin/" + command).existsAsFile());
    EXPECT_EQ (valueOf ("Icon"), desktopId);
    EXPECT_EQ (valueOf ("Type"), "Application");
    // The framework names the window's class after the application.
    EXPECT_EQ (valueOf ("StartupWMClass"), "Corvane Vora");

    const auto metadata = juce::parseXML (getMetadata());
    // Parsing gives null for a missing or malformed file, and the checks below dereference the
    // result.
    ASSERT_NE (metadata, nullptr);
    EXPECT_EQ (getChildText (*metadata, "id"), desktopId);
    // The metadata refers to the launcher by file name, org.corvane.Vora.desktop, without its
    // folder.
    EXPECT_EQ (getChildText (*metadata, "launchable"), getLauncher().getFileName());
    EXPECT_EQ (getChildText (*metadata, "project_license"), "GPL-3.0-or-later");

    const auto* provides = metadata->getChildByName ("provides");
    ASSERT_NE (provides, nullptr);
    EXPECT_EQ (getChildText (*provides, "binary"), programName);
}

//==============================================================================
struct Validation
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    const char* tool;
    const char* package;
    std::vector<std::string> options;
    // Relative to the prefix, because the parameter values are created before any installation
    // exists.
    const char* installedFile;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Validation; failures then show the name instead of raw bytes.
void PrintTo (const Validation& validation, std::ostream* out)
{
    *out << validation.name;
}

class InstalledFile
    : public Installation
    , public ::testing::WithParamInterface<Validation>
{
};

TEST_P (InstalledFile, PassesTheDesktopsValidator)
{
    const auto& validation = GetParam();
    const auto tool = findOnPath (validation.tool);
    ASSERT_TRUE (tool.existsAsFile()) << validation.tool << " is not installed (Debian package " << validation.package
                                      << "; scripts/install-deps.sh installs it)";

    // The program comes first, then its options in order and the file last, as in "appstreamcli
    // validate --no-net" followed by the path.
    juce::StringArray arguments{ tool.getFullPathName() };

    for (const auto& option : validation.options)
        arguments.add (option);

    arguments.add (installed (validation.installedFile).getFullPathName());

    const auto result = run (arguments);
    EXPECT_TRUE (result.finished && result.exitCode == 0)
        << arguments.joinIntoString (" ") << ": " << result.describe();
}

INSTANTIATE_TEST_SUITE_P (
    Files, InstalledFile,
    ::testing::Values (Validation{ "Launcher",
                                   "desktop-file-validate",
                                   "desktop-file-utils",
                                   {},
                                   "share/applications/org.corvane.Vora.desktop" },
                       // Without the network: the validator would otherwise try to reach addresses it finds.
                       Validation{ "Metadata",
                                   "appstreamcli",
                                   "appstream",
                                   { "validate", "--no-net" },
                                   "share/metainfo/org.corvane.Vora.metainfo.xml" }),
    [] (const ::testing::TestParamInfo<Validation>& p) { return std::string (p.param.name); });

} // namespace
