#include "editor/app/KivStringEncryptor.h"
#include "tests/support/ProcessTree.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"
#include "tests/support/XDisplayDriver.h"
#include "tools/forum_standin/ForumStandIn.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{

using test::ProcessTree;
using test::ProgramRunner;
using test::TempHome;
using test::XDisplayDriver;

const juce::String productName = "Corvane Vora";

// A start shows its window within a second here; the shared build machine can be many times slower.
constexpr int windowTimeoutMs = 20000;
constexpr int exitTimeoutMs = 20000;
constexpr int settingsFileTimeoutMs = 20000;

// A program that has not ended this long after the close request gets a wake-up event, and again after as long.
constexpr int wakeUpIntervalMs = 1000;

// The main window must stay the same window this long before a test acts on it.
constexpr int windowSettleMs = 500;

// How long a copy that is on its way out (a killed one's) may still show a window.
constexpr int leftoverTimeoutMs = 30000;

// The user and group id of nobody on Debian.
constexpr uid_t nobodyId = 65534;

juce::File getProgram()
{
    return juce::File (CORVANE_PROGRAM_PATH);
}

/** Where the framework keeps the program's single-instance lock: in the user's runtime folder, named after the
    application. */
juce::File getInstanceLockIn (const juce::File& runtimeFolder)
{
    return runtimeFolder.getChildFile ("juceAppLock_" + productName);
}

//==============================================================================
/** The settings file as the framework's XML property list: root PROPERTIES, one VALUE per key. */
class StoredSettings
{
public:
    explicit StoredSettings (const juce::File& file)
    {
        if (! file.existsAsFile())
        {
            problem = "there is no file " + file.getFullPathName();
            return;
        }

        juce::XmlDocument document (file);
        root = document.getDocumentElement();

        if (root == nullptr)
            problem = "not well-formed XML: " + document.getLastParseError();
        else if (! root->hasTagName ("PROPERTIES"))
            problem = "the root element is " + root->getTagName() + ", not PROPERTIES";
    }

    bool isPropertyList() const { return problem.isEmpty(); }
    const juce::String& getProblem() const { return problem; }

    const juce::XmlElement* findValue (const juce::String& key) const
    {
        if (root != nullptr)
            for (auto* value : root->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == key)
                    return value;

        return nullptr;
    }

    /** The "val" text of a key, or "(absent)". */
    juce::String getText (const juce::String& key) const
    {
        if (auto* value = findValue (key))
            return value->getStringAttribute ("val");

        return "(absent)";
    }

private:
    std::unique_ptr<juce::XmlElement> root;
    juce::String problem;
};

/** The program's keys and the values that a first start writes. */
const std::map<juce::String, juce::String> initialValues{
    { "check.updates.on.startup", "0" }, { "kiv.dont.show.quick.start", "0" },
    { "warm.indicators.color", "1" },    { "backup.name.template", "'%dev' %d-%b-%Y %I-%M %p" },
    { "auto.save.changes", "0" },        { "flat.effect.controls", "0" },
    { "change.param.on.release", "1" },
};

juce::MemoryBlock readBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

bool waitForFile (const juce::File& file, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! file.existsAsFile())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;

        juce::Thread::sleep (20);
    }

    return true;
}

//==============================================================================
/** A fresh HOME per test and a display connection made before any start, so the close request exists. */
class ProgramStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (display.isOpen()) << "no X display: these tests run under xvfb-run";
        ASSERT_TRUE (getProgram().existsAsFile()) << getProgram().getFullPathName() << " is missing";
        ASSERT_TRUE (display.waitUntilNoWindowTitled (productName, leftoverTimeoutMs))
            << "a window titled \"" << productName << "\" is already on the display";
    }

    std::unique_ptr<ProgramRunner> makeRunner() { return std::make_unique<ProgramRunner> (getProgram(), home); }

    /** Starts the program and answers its main window, or 0 after a failed assertion. */
    XDisplayDriver::WindowId startAndWaitForWindow (ProgramRunner& runner)
    {
        EXPECT_TRUE (runner.start()) << runner.getOutputTail();
        const auto window = display.waitForShownWindowTitled (productName, windowTimeoutMs, windowSettleMs);
        EXPECT_NE (window, 0u) << "no window titled \"" << productName << "\" within " << windowTimeoutMs
                               << " ms; the program " << (runner.isRunning() ? "still runs" : "has ended") << "\n"
                               << runner.getOutputTail();
        return window;
    }

    /** Waits, as startAndWaitForWindow does, for a shown window with the product's title other than the given
        one, and answers it, or 0 after a failed assertion. */
    XDisplayDriver::WindowId waitForAnotherWindow (ProgramRunner& runner, XDisplayDriver::WindowId known)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        XDisplayDriver::WindowId candidate = 0;
        auto shownSince = start;

        for (;;)
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            XDisplayDriver::WindowId shown = 0;

            for (auto window : display.findWindowsTitled (productName))
                if (window != known && display.isShown (window))
                    shown = window;

            if (shown != candidate)
            {
                candidate = shown;
                shownSince = now;
            }

            if (candidate != 0 && now - shownSince >= windowSettleMs)
                return candidate;

            if (now - start >= windowTimeoutMs)
            {
                ADD_FAILURE() << "no further window titled \"" << productName << "\" within " << windowTimeoutMs
                              << " ms; the program " << (runner.isRunning() ? "still runs" : "has ended") << "\n"
                              << runner.getOutputTail();
                return 0;
            }

            juce::Thread::sleep (20);
        }
    }

    /** Closes the window as a desktop's close button does and answers the program's exit status. */
    int closeAndWaitForExit (ProgramRunner& runner, XDisplayDriver::WindowId window)
    {
        EXPECT_TRUE (display.sendCloseRequest (window));

        // Now and then the framework leaves the close request unread in its client-side X queue until more
        // X traffic arrives (see XDisplayDriver::sendWakeUp). A desktop always has more (pointer motion, focus);
        // this display has none, so the test supplies it, and says so.
        auto nextWakeUp = juce::Time::getMillisecondCounterHiRes() + wakeUpIntervalMs;
        int wakeUps = 0;

        const auto status = runner.waitForExit (exitTimeoutMs,
                                                [&]
                                                {
                                                    if (juce::Time::getMillisecondCounterHiRes() < nextWakeUp)
                                                        return;

                                                    display.sendWakeUp (window);
                                                    ++wakeUps;
                                                    nextWakeUp += wakeUpIntervalMs;
                                                });

        if (wakeUps > 0)
        {
            std::cerr << "Note: the program acted on the close request only after " << wakeUps
                      << " wake-up event(s) had followed it." << std::endl;
            RecordProperty ("closeRequestWakeUps", wakeUps);
        }

        return status;
    }

    /** Starts a copy, waits for its window, closes it and checks that it ended well. */
    void runOnce()
    {
        auto runner = makeRunner();
        const auto window = startAndWaitForWindow (*runner);
        ASSERT_NE (window, 0u);

        const auto status = closeAndWaitForExit (*runner, window);
        EXPECT_EQ (status, 0) << "the program " << ProgramRunner::describeStatus (status) << "\n"
                              << runner->getOutputTail();
    }

    XDisplayDriver display;
    TempHome home;
};

//==============================================================================
TEST_F (ProgramStart, ShowsOneWindowTitledWithTheProductNameCentredAtTheDefaultSize)
{
    auto runner = makeRunner();
    const auto window = startAndWaitForWindow (*runner);
    ASSERT_NE (window, 0u);

    EXPECT_EQ (display.countShownWindowsTitled (productName), 1);

    // Without panels the user area is the whole screen: the window is at most 1366 x 800, centred on it.
    const auto screen = display.getScreenBounds();
    const auto width = juce::jmin (screen.width, 1366), height = juce::jmin (screen.height, 800);
    const XDisplayDriver::Geometry centred{ (screen.width - width) / 2, (screen.height - height) / 2, width, height };

    EXPECT_EQ (display.getGeometry (window).toString(), centred.toString());

    closeAndWaitForExit (*runner, window);
}

TEST_F (ProgramStart, EndsWithStatusZeroAndRemovesItsWindowWhenTheWindowIsClosed)
{
    auto runner = makeRunner();
    const auto window = startAndWaitForWindow (*runner);
    ASSERT_NE (window, 0u);

    const auto status = closeAndWaitForExit (*runner, window);
    EXPECT_EQ (status, 0) << "the program " << ProgramRunner::describeStatus (status) << "\n"
                          << runner->getOutputTail();
    EXPECT_TRUE (display.waitUntilNoWindowTitled (productName, 2000));
}

TEST_F (ProgramStart, LeavesItsInitialValuesAndTheWindowPositionInAFreshSettingsFile)
{
    ASSERT_FALSE (home.getSettingsFile().exists());

    auto runner = makeRunner();
    const auto window = startAndWaitForWindow (*runner);
    ASSERT_NE (window, 0u);

    const auto geometry = display.getGeometry (window);
    const auto status = closeAndWaitForExit (*runner, window);
    ASSERT_EQ (status, 0) << "the program " << ProgramRunner::describeStatus (status) << "\n"
                          << runner->getOutputTail();

    const StoredSettings settings (home.getSettingsFile());
    ASSERT_TRUE (settings.isPropertyList()) << settings.getProblem();

    for (const auto& [key, value] : initialValues)
        EXPECT_EQ (settings.getText (key), value) << key;

    // Written at quit from the window itself: where it was and how big.
    EXPECT_EQ (settings.getText ("wnd.pos"), geometry.toString());
}

TEST_F (ProgramStart, CopiesWithRuntimeFoldersAndHomesOfTheirOwnRunSideBySide)
{
    // As two users of one machine do, or two sessions of one user.
    auto first = makeRunner();
    const auto firstWindow = startAndWaitForWindow (*first);
    ASSERT_NE (firstWindow, 0u);
    ASSERT_TRUE (getInstanceLockIn (first->getRuntimeFolder()).existsAsFile())
        << "the lock is not in the runtime folder";

    TempHome otherHome;
    ProgramRunner second (getProgram(), otherHome);
    ASSERT_TRUE (second.start()) << second.getOutputTail();
    const auto secondWindow = waitForAnotherWindow (second, firstWindow);
    ASSERT_NE (secondWindow, 0u);

    EXPECT_TRUE (first->isRunning());
    EXPECT_TRUE (second.isRunning());
    EXPECT_EQ (display.countShownWindowsTitled (productName), 2);

    for (auto [runner, window] : { std::pair (&second, secondWindow), std::pair (first.get(), firstWindow) })
    {
        const auto status = closeAndWaitForExit (*runner, window);
        EXPECT_EQ (status, 0) << "process " << runner->getProcessId() << " " << ProgramRunner::describeStatus (status)
                              << "\n"
                              << runner->getOutputTail();
    }
}

//==============================================================================
/** A second copy shares the first one's runtime folder, and its HOME too or not: the lock goes with the runtime
    folder alone. */
class ProgramStartOfASecondCopy
    : public ProgramStart
    , public ::testing::WithParamInterface<bool>
{
};

TEST_P (ProgramStartOfASecondCopy, EndsWithStatusZeroWithoutAWindowAndLeavesTheSettingsFileAlone)
{
    const auto sameHome = GetParam();
    TempHome otherHome;

    auto first = makeRunner();
    const auto window = startAndWaitForWindow (*first);
    ASSERT_NE (window, 0u);

    // The first copy writes its initial values a few seconds after its start; the comparison below is only
    // worth something once they are there.
    ASSERT_TRUE (waitForFile (home.getSettingsFile(), settingsFileTimeoutMs)) << first->getOutputTail();
    juce::Thread::sleep (500);
    const auto before = readBytes (home.getSettingsFile());
    ASSERT_GT (before.getSize(), 0u);

    display.startRecordingMappedWindows();
    ProgramRunner second (getProgram(), sameHome ? home : otherHome, first->getRuntimeFolder());
    ASSERT_TRUE (second.start());
    const auto secondStatus = second.waitForExit (exitTimeoutMs, [this] { display.processEvents(); });
    const auto mapped = display.takeMappedWindows();

    EXPECT_EQ (secondStatus, 0) << "the second copy " << ProgramRunner::describeStatus (secondStatus) << "\n"
                                << second.getOutputTail();

    for (const auto& m : mapped)
        EXPECT_EQ (m.processId, (int)first->getProcessId())
            << "a window \"" << m.title << "\" of process " << m.processId
            << (m.processId == 0 ? " (it was gone before it could be asked)" : "")
            << " appeared while the second copy ran (second copy: process " << second.getProcessId() << ")";

    EXPECT_TRUE (readBytes (home.getSettingsFile()) == before) << "the settings file changed";

    if (! sameHome)
    {
        EXPECT_FALSE (otherHome.getSettingsFile().exists()) << "the second copy wrote settings in its own HOME";
    }

    // The running copy goes on as before.
    EXPECT_TRUE (first->isRunning());
    EXPECT_EQ (display.countShownWindowsTitled (productName), 1);
    EXPECT_TRUE (display.isShown (window));

    const auto firstStatus = closeAndWaitForExit (*first, window);
    EXPECT_EQ (firstStatus, 0) << "the first copy " << ProgramRunner::describeStatus (firstStatus) << "\n"
                               << first->getOutputTail();
}

INSTANTIATE_TEST_SUITE_P (Homes, ProgramStartOfASecondCopy, ::testing::Values (true, false),
                          [] (const ::testing::TestParamInfo<bool>& p)
                          { return std::string (p.param ? "SameHome" : "AnotherHome"); });

//==============================================================================
/** Makes a lock file what another user's file is to the current user: as root, who may write any file, one
    owned by the user nobody; otherwise one that is read-only. */
void makeAnotherUsersFile (const juce::File& file)
{
    const auto path = file.getFullPathName().toRawUTF8();
    ASSERT_EQ (chmod (path, 0444), 0) << std::strerror (errno);

    if (geteuid() == 0)
    {
        ASSERT_EQ (chown (path, nobodyId, nobodyId), 0) << std::strerror (errno);
    }
}

/** Whether another user's copy still holds the lock file, or only left it behind. */
class ProgramStartBesideAnotherUsersLock
    : public ProgramStart
    , public ::testing::WithParamInterface<bool>
{
};

TEST_P (ProgramStartBesideAnotherUsersLock, ShowsItsWindowAndEndsWell)
{
    const auto held = GetParam();
    auto runner = makeRunner();
    const auto lock = getInstanceLockIn (runner->getRuntimeFolder());

    // The other user's copy runs with the same runtime folder, so that its lock lies where this start looks.
    TempHome otherUsersHome;
    ProgramRunner other (getProgram(), otherUsersHome, runner->getRuntimeFolder());
    XDisplayDriver::WindowId otherWindow = 0;

    if (held)
    {
        otherWindow = startAndWaitForWindow (other);
        ASSERT_NE (otherWindow, 0u);
    }
    else
    {
        ASSERT_TRUE (runner->getRuntimeFolder().createDirectory());
        ASSERT_TRUE (lock.replaceWithText ({}));
    }

    ASSERT_TRUE (lock.existsAsFile());
    makeAnotherUsersFile (lock);

    ASSERT_TRUE (runner->start()) << runner->getOutputTail();
    const auto window = waitForAnotherWindow (*runner, otherWindow);
    ASSERT_NE (window, 0u);

    const auto status = closeAndWaitForExit (*runner, window);
    EXPECT_EQ (status, 0) << "the program " << ProgramRunner::describeStatus (status) << "\n"
                          << runner->getOutputTail();

    if (held)
    {
        EXPECT_TRUE (other.isRunning()) << "the other user's copy ended";
        const auto otherStatus = closeAndWaitForExit (other, otherWindow);
        EXPECT_EQ (otherStatus, 0) << "the other user's copy " << ProgramRunner::describeStatus (otherStatus) << "\n"
                                   << other.getOutputTail();
    }
}

INSTANTIATE_TEST_SUITE_P (Locks, ProgramStartBesideAnotherUsersLock, ::testing::Values (true, false),
                          [] (const ::testing::TestParamInfo<bool>& p)
                          { return std::string (p.param ? "HeldByItsRunningCopy" : "LeftBehind"); });

TEST_F (ProgramStart, KeepsTheValuesOfAnExistingSettingsFileAndAddsInitialValuesOnlyForMissingKeys)
{
    // Three of the program's keys away from their initial values, four missing, and two keys the program
    // does not know: one plain, one holding an element as other parts of the system store them.
    const juce::String prepared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<PROPERTIES>\n"
                                  "  <VALUE name=\"auto.save.changes\" val=\"1\"/>\n"
                                  "  <VALUE name=\"warm.indicators.color\" val=\"0\"/>\n"
                                  "  <VALUE name=\"backup.name.template\" val=\"mine %d &amp; %b\"/>\n"
                                  "  <VALUE name=\"some.later.key\" val=\"kept as it is\"/>\n"
                                  "  <VALUE name=\"some.later.layout\">\n"
                                  "    <LAYOUT version=\"3\"><PANEL id=\"a\" width=\"120\"/></LAYOUT>\n"
                                  "  </VALUE>\n"
                                  "</PROPERTIES>\n";
    ASSERT_TRUE (home.getSettingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (home.getSettingsFile().replaceWithText (prepared));

    runOnce();

    const StoredSettings settings (home.getSettingsFile());
    ASSERT_TRUE (settings.isPropertyList()) << settings.getProblem();

    // The program rewrote the file (it adds the window position at quit), so what survived went through it.
    EXPECT_NE (settings.getText ("wnd.pos"), "(absent)");

    auto expected = initialValues;
    expected["auto.save.changes"] = "1";
    expected["warm.indicators.color"] = "0";
    expected["backup.name.template"] = "mine %d & %b";
    expected["some.later.key"] = "kept as it is";

    for (const auto& [key, value] : expected)
        EXPECT_EQ (settings.getText (key), value) << key;

    const auto* layout = settings.findValue ("some.later.layout");
    ASSERT_NE (layout, nullptr) << "the key holding an element was dropped";
    const auto original = juce::parseXML ("<LAYOUT version=\"3\"><PANEL id=\"a\" width=\"120\"/></LAYOUT>");
    ASSERT_NE (layout->getFirstChildElement(), nullptr) << "the element under some.later.layout was dropped";
    EXPECT_TRUE (layout->getFirstChildElement()->isEquivalentTo (original.get(), false))
        << layout->toString().toStdString();
}

//==============================================================================
struct UnreadableSettings
{
    const char* name;
    std::string bytes;
};

// Test names carry the case; the bytes would be noise in a failure message.
void PrintTo (const UnreadableSettings& settings, std::ostream* out)
{
    *out << settings.name;
}

const std::string binaryBytes{ '\0', '\x01', '\xff', '\xfe', 'P', 'R', 'O', 'P', '\0', '\x80', '\x7f', '\n' };

class ProgramStartWithUnreadableSettings
    : public ProgramStart
    , public ::testing::WithParamInterface<UnreadableSettings>
{
};

TEST_P (ProgramStartWithUnreadableSettings, KeepsTheFileBesideAndStartsWithItsInitialValues)
{
    const auto& original = GetParam().bytes;
    const auto file = home.getSettingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (original.data(), original.size()));

    runOnce();

    const auto kept = file.getSiblingFile (file.getFileName() + ".unreadable");
    ASSERT_TRUE (kept.existsAsFile()) << "no " << kept.getFileName();
    EXPECT_TRUE (readBytes (kept) == juce::MemoryBlock (original.data(), original.size()))
        << "the kept file differs from the original";

    // Nothing was half-read from the broken file: the new one holds the initial values only.
    const StoredSettings settings (file);
    ASSERT_TRUE (settings.isPropertyList()) << settings.getProblem();

    for (const auto& [key, value] : initialValues)
        EXPECT_EQ (settings.getText (key), value) << key;

    EXPECT_EQ (settings.getText ("some.key"), "(absent)");
}

INSTANTIATE_TEST_SUITE_P (
    Files, ProgramStartWithUnreadableSettings,
    ::testing::Values (
        // Cut off in the middle, as after a crash while writing with a naive writer.
        UnreadableSettings{ "TruncatedXml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                            "  <VALUE name=\"auto.save.changes\" val=\"1\"/>\n"
                                            "  <VALUE name=\"some.key\" val=\"x" },
        // Well-formed XML, but not a property list.
        UnreadableSettings{ "OtherRootElement", "<?xml version=\"1.0\"?>\n<SETTINGS>\n"
                                                "  <VALUE name=\"auto.save.changes\" val=\"1\"/>\n"
                                                "  <VALUE name=\"some.key\" val=\"x\"/>\n</SETTINGS>\n" },
        UnreadableSettings{ "BinaryBytes", binaryBytes }),
    [] (const ::testing::TestParamInfo<UnreadableSettings>& p) { return std::string (p.param.name); });

//==============================================================================
/** How the program is asked to end: its window's close button (signal 0), or a signal as a session that ends,
    a closed terminal or Ctrl+C sends it. */
struct Ending
{
    const char* name;
    int signalNumber;
};

void PrintTo (const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

class ProgramEnding
    : public ProgramStart
    , public ::testing::WithParamInterface<Ending>
{
};

TEST_P (ProgramEnding, WritesTheDescriptionsAndTheSettingsBeforeItEnds)
{
    const auto& ending = GetParam();
    const test::ScopedEnvironment pedals ("CORVANE_VIRTUAL_PEDALS", juce::String ("R1ad:1.30"));
    const auto descriptions = home.getSettingsFile().getSiblingFile ("Vora R1ad.descr");

    // A user past the first start, whom neither the quick-start wizard nor the first-backup question meets
    // (ProgramFirstStart tries a first start).
    ASSERT_TRUE (home.getSettingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (home.getSettingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                         "<PROPERTIES>\n"
                                                         "  <VALUE name=\"kiv.dont.show.quick.start\" val=\"1\"/>\n"
                                                         "  <VALUE name=\"have.any.backup\" val=\"1\"/>\n"
                                                         "</PROPERTIES>\n"));

    display.startRecordingMappedWindows();
    auto runner = makeRunner();
    const auto window = startAndWaitForWindow (*runner);
    ASSERT_NE (window, 0u);

    // The pedal is read behind a progress window: once that has come and gone, the program holds its cells,
    // and their descriptions are written when the program ends, not before.
    ASSERT_TRUE (display.waitForWindowToComeAndGo ("Loading \"Vora R1ad\" data...", 60000)) << runner->getOutputTail();
    display.takeMappedWindows();
    ASSERT_FALSE (descriptions.exists());
    const auto geometry = display.getGeometry (window);

    int status = 0;

    if (ending.signalNumber == 0)
    {
        status = closeAndWaitForExit (*runner, window);
    }
    else
    {
        ASSERT_EQ (::kill (runner->getProcessId(), ending.signalNumber), 0) << std::strerror (errno);
        status = runner->waitForExit (exitTimeoutMs);
    }

    ASSERT_EQ (status, 0) << "the program " << ProgramRunner::describeStatus (status) << "\n"
                          << runner->getOutputTail();

    // Written at quit: the window's position, and the descriptions of the pedal's cells.
    const StoredSettings settings (home.getSettingsFile());
    ASSERT_TRUE (settings.isPropertyList()) << settings.getProblem();
    EXPECT_EQ (settings.getText ("wnd.pos"), geometry.toString());

    ASSERT_TRUE (descriptions.existsAsFile()) << "no " << descriptions.getFullPathName();
    const auto list = juce::parseXMLIfTagMatches (descriptions, "desc_list");
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getNumChildElements(), 100);
}

INSTANTIATE_TEST_SUITE_P (Requests, ProgramEnding,
                          ::testing::Values (Ending{ "ClosingTheWindow", 0 }, Ending{ "Sigterm", SIGTERM },
                                             Ending{ "Sigint", SIGINT }, Ending{ "Sighup", SIGHUP }),
                          [] (const ::testing::TestParamInfo<Ending>& p) { return std::string (p.param.name); });

//==============================================================================
/** A pedal attached at a first start, the file of its descriptions, how many it holds, the key under which the
    program remembers the pedal's cell (if it does for the model), and the title of what its page offers. */
struct FirstStartPedal
{
    const char* name;
    const char* pedals;
    const char* deviceName;
    int descriptions;
    const char* cellKey;
    const char* offerTitle;
};

void PrintTo (const FirstStartPedal& pedal, std::ostream* out)
{
    *out << pedal.name;
}

class ProgramFirstStart
    : public ProgramStart
    , public ::testing::WithParamInterface<FirstStartPedal>
{
};

TEST_P (ProgramFirstStart, ReadsThePedalWhileTheQuickStartWizardStaysOnTopUntilTheUserClosesIt)
{
    const auto& pedal = GetParam();
    const test::ScopedEnvironment pedals ("CORVANE_VIRTUAL_PEDALS", juce::String (pedal.pedals));
    const auto deviceName = juce::String (pedal.deviceName);
    const auto descriptions = home.getSettingsFile().getSiblingFile (deviceName + ".descr");
    const juce::String wizardTitle = "Quick Start: How to use \"" + productName + "\" editor";
    ASSERT_FALSE (home.getSettingsFile().exists()) << "not a first start";

    display.startRecordingMappedWindows();
    auto runner = makeRunner();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto window = startAndWaitForWindow (*runner);
    ASSERT_NE (window, 0u);
    const auto wizard = display.waitForShownWindowTitled (wizardTitle, windowTimeoutMs, windowSettleMs);
    ASSERT_NE (wizard, 0u) << runner->getOutputTail();

    // The pedal is found and read while the wizard is up.
    ASSERT_TRUE (display.waitForWindowToComeAndGo ("Loading \"" + deviceName + "\" data...", 60000))
        << "the pedal was not read while the wizard was shown\n"
        << runner->getOutputTail();
    display.takeMappedWindows();
    EXPECT_TRUE (display.isShown (wizard)) << "the wizard went while the pedal was read";

    // The user reads on for a while; the wizard stays where it was, above the main window.
    const auto readFor = 20000.0 - (juce::Time::getMillisecondCounterHiRes() - started);

    if (readFor > 0)
        juce::Thread::sleep ((int)readFor);

    ASSERT_TRUE (display.isShown (wizard)) << "the wizard went before the user closed it";
    EXPECT_TRUE (display.isAbove (wizard, window)) << "the main window came over the wizard";
    EXPECT_EQ (display.getTopShownWindow(), wizard) << "another window came over the wizard";

    ASSERT_TRUE (display.sendKey (wizard, 0xff1b)); // Escape
    ASSERT_TRUE (display.waitUntilNoWindowTitled (wizardTitle, windowTimeoutMs)) << runner->getOutputTail();

    // What the pedal's page offers came once the wizard had gone.
    EXPECT_NE (display.waitForShownWindowTitled (pedal.offerTitle, windowTimeoutMs), 0u)
        << "no \"" << pedal.offerTitle << "\" after the wizard";

    const auto status = closeAndWaitForExit (*runner, window);
    ASSERT_EQ (status, 0) << "the program " << ProgramRunner::describeStatus (status) << "\n"
                          << runner->getOutputTail();

    ASSERT_TRUE (descriptions.existsAsFile()) << "no " << descriptions.getFullPathName();
    const auto list = juce::parseXMLIfTagMatches (descriptions, "desc_list");
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getNumChildElements(), pedal.descriptions);

    if (pedal.cellKey != nullptr)
    {
        const StoredSettings settings (home.getSettingsFile());
        ASSERT_TRUE (settings.isPropertyList()) << settings.getProblem();
        EXPECT_NE (settings.findValue (pedal.cellKey), nullptr) << "no " << pedal.cellKey << " in the settings";
    }
}

INSTANTIATE_TEST_SUITE_P (Pedals, ProgramFirstStart,
                          ::testing::Values (FirstStartPedal{ "V3i", "V3i:2.20", "Vora V3i", 150, "vv3i",
                                                              "Corvane Vora has found updates for \"Vora V3i\"" },
                                             FirstStartPedal{ "R1ad", "R1ad:1.30", "Vora R1ad", 100, nullptr,
                                                              "Pedal backup" }),
                          [] (const ::testing::TestParamInfo<FirstStartPedal>& p)
                          { return std::string (p.param.name); });

} // namespace

//==============================================================================
/** A process's descendants, from the process table. */
bool isWebViewProcess (const ProcessTree::Process& process)
{
    return ProcessTree::commandLine (process.pid).contains ("--juce-gtkwebkitfork-child");
}

/** Clicks with the X server's own pointer, as a hand would, at a point of the screen. */
bool clickOnScreen (int x, int y)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
    XCloseDisplay (display);
    return true;
}

TEST_F (ProgramStart, ASecondStartIsStillRefusedWhileTheOnlineBrowserShowsAPageAndNoProcessOutlivesTheProgram)
{
    test::ForumStandIn forum;
    ASSERT_TRUE (forum.isListening());
    forum.addUser ("demo", "demo");
    const test::ScopedEnvironment pedals ("CORVANE_VIRTUAL_PEDALS", juce::String ("R1ad:1.30"));
    const test::ScopedEnvironment forumAddress ("CORVANE_FORUM_URL", forum.getBaseUrl());
    const test::ScopedEnvironment probeSites ("CORVANE_PROBE_URLS", forum.getBaseUrl() + "/");

    // A returning user whose sign-in is remembered: the form comes filled in.
    const dori::KivStringEncryptor credentials ("Vqm2Rzx");
    ASSERT_TRUE (home.getSettingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (home.getSettingsFile().replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
        "  <VALUE name=\"kiv.dont.show.quick.start\" val=\"1\"/>\n  <VALUE name=\"have.any.backup\" val=\"1\"/>\n"
        "  <VALUE name=\"kiv.dont.show.online.guide\" val=\"1\"/>\n  <VALUE name=\"forum.remember.me\" val=\"1\"/>\n"
        "  <VALUE name=\"forum.token1\" val=\"" +
        credentials.encrypt ("demo") + "\"/>\n  <VALUE name=\"forum.token2\" val=\"" + credentials.encrypt ("demo") +
        "\"/>\n</PROPERTIES>\n"));

    display.startRecordingMappedWindows();
    auto runner = makeRunner();
    const auto window = startAndWaitForWindow (*runner);
    ASSERT_NE (window, 0u);
    ASSERT_TRUE (display.waitForWindowToComeAndGo ("Loading \"Vora R1ad\" data...", 60000)) << runner->getOutputTail();
    juce::Thread::sleep (1000);
    const auto frame = display.getGeometry (window);

    // The "Online patches" tab of the patch list, then "Login" in the filled-in form (both where the window of
    // the default size has them), until the browser asks the forum for its first page.
    const auto browserPageAsked = [&forum]
    {
        for (const auto& request : forum.getLog())
            if (request.path == "/forums/browser.php")
                return true;

        return false;
    };

    for (int attempt = 0; attempt < 20 && ! browserPageAsked(); ++attempt)
    {
        ASSERT_TRUE (clickOnScreen (frame.x + 237, frame.y + 55));
        juce::Thread::sleep (2000);
        ASSERT_TRUE (clickOnScreen (frame.x + 617, frame.y + 545));
        juce::Thread::sleep (2000);
    }

    ASSERT_TRUE (browserPageAsked()) << runner->getOutputTail();
    std::vector<ProcessTree::Process> webViews;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 30000;

    while (webViews.empty() && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        for (const auto& process : ProcessTree::descendantsOf (runner->getProcessId()))
            if (isWebViewProcess (process))
                webViews.push_back (process);

        juce::Thread::sleep (100);
    }

    // The web view is a second start of the program's own executable, let through before the lock is looked at.
    ASSERT_EQ (webViews.size(), 1u) << "descendants: "
                                    << ProcessTree::describe (ProcessTree::descendantsOf (runner->getProcessId()))
                                    << "\n"
                                    << runner->getOutputTail();
    juce::Thread::sleep (2000);
    ASSERT_EQ (::kill (webViews[0].pid, 0), 0) << "the web view's process ended";

    // A second start by the user still meets the lock: no window, and the page stays.
    display.takeMappedWindows();
    ProgramRunner second (getProgram(), home, runner->getRuntimeFolder());
    ASSERT_TRUE (second.start());
    const auto secondStatus = second.waitForExit (exitTimeoutMs, [this] { display.processEvents(); });
    EXPECT_EQ (secondStatus, 0) << ProgramRunner::describeStatus (secondStatus) << "\n" << second.getOutputTail();

    for (const auto& m : display.takeMappedWindows())
        EXPECT_EQ (m.processId, (int)runner->getProcessId()) << "a window \"" << m.title << "\" of the second start";

    EXPECT_TRUE (runner->isRunning());
    EXPECT_EQ (::kill (webViews[0].pid, 0), 0) << "the web view's process ended";

    // Killed, the program takes its web view and WebKit's processes with it.
    const auto left = ProcessTree::descendantsOf (runner->getProcessId());
    EXPECT_GE (left.size(), 1u);
    ASSERT_EQ (::kill (runner->getProcessId(), SIGKILL), 0);
    runner->waitForExit (exitTimeoutMs);

    const auto gone = [&left]
    {
        for (const auto& process : left)
            if (! ProcessTree::hasEnded (process))
                return false;

        return true;
    };

    const auto until = juce::Time::getMillisecondCounterHiRes() + 20000;

    while (! gone() && juce::Time::getMillisecondCounterHiRes() < until)
        juce::Thread::sleep (100);

    EXPECT_TRUE (gone()) << "a process of the killed program's web view is still running";
}
