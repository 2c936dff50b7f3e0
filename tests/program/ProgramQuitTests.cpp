#include "tests/support/ProgramRunner.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"
#include "tests/support/XDisplayDriver.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{

using test::ProgramRunner;
using test::TempHome;
using test::XDisplayDriver;

const juce::String productName = "Corvane Vora";

// The box that asks about an unsaved edit has a title of one space, as every box of the program.
const juce::String questionTitle = " ";

constexpr int windowTimeoutMs = 20000;
constexpr int loadTimeoutMs = 60000;
constexpr int questionTimeoutMs = 20000;

// After the answer the program has nothing left to wait for: it ends within this bound or not at all.
constexpr int exitAfterAnswerMs = 10000;

juce::File getProgram()
{
    return juce::File (CORVANE_PROGRAM_PATH);
}

/** Clicks with the X server's own pointer, as a hand would, at a point of the screen. */
bool clickOnScreen (int x, int y)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    XSync (display, False);
    juce::Thread::sleep (50);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XSync (display, False);
    juce::Thread::sleep (50);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

//==============================================================================
/** How the user asks the program to end, and how the question about the edit is answered. */
struct QuitRoad
{
    enum Way
    {
        lobbyQuit,
        closeButton,
        sigterm,
        sigtermTwice,
        sigtermInLobby
    };

    const char* name;
    Way way;
    bool save; // Yes, or Discard changes
};

void PrintTo (const QuitRoad& road, std::ostream* out)
{
    *out << road.name;
}

/** A returning user's program on a virtual R1ad pedal, with the volume of the shown patch changed and not saved. */
class ProgramQuitWithAnUnsavedEdit : public ::testing::TestWithParam<QuitRoad>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (display.isOpen()) << "no X display: these tests run under Xvfb";
        ASSERT_TRUE (getProgram().existsAsFile()) << getProgram().getFullPathName() << " is missing";
        ASSERT_TRUE (display.waitUntilNoWindowTitled (productName, 30000));

        ASSERT_TRUE (home.getSettingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (home.getSettingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                             "<PROPERTIES>\n"
                                                             "  <VALUE name=\"kiv.dont.show.quick.start\" val=\"1\"/>\n"
                                                             "  <VALUE name=\"have.any.backup\" val=\"1\"/>\n"
                                                             "</PROPERTIES>\n"));

        display.startRecordingMappedWindows();
        ASSERT_TRUE (runner.start()) << runner.getOutputTail();
        window = display.waitForShownWindowTitled (productName, windowTimeoutMs, 500);
        ASSERT_NE (window, 0u) << runner.getOutputTail();
        ASSERT_TRUE (display.waitForWindowToComeAndGo ("Loading \"Vora R1ad\" data...", loadTimeoutMs))
            << runner.getOutputTail();
        juce::Thread::sleep (1000);
        frame = display.getGeometry (window);

        // The patch volume's slider, well above its knob: the volume jumps there and the patch is edited. On a
        // busy machine a click that comes too early is lost, so the volume's number below the slider is looked at
        // until it has changed; a click again at the same point sets the same volume.
        const XDisplayDriver::Geometry volumeNumber{ frame.x + 1045, frame.y + 305, 60, 40 };
        const auto before = display.readScreenArea (volumeNumber);
        ASSERT_FALSE (before.empty());
        bool moved = false;

        for (int attempt = 0; attempt < 5 && ! moved; ++attempt)
        {
            ASSERT_TRUE (clickAt (1072, 190));

            for (int waited = 0; waited < 3000 && ! moved; waited += 100)
            {
                juce::Thread::sleep (100);
                moved = display.readScreenArea (volumeNumber) != before;
            }
        }

        ASSERT_TRUE (moved) << "the volume never took the click\n" << runner.getOutputTail();
        juce::Thread::sleep (1500);
        display.takeMappedWindows();
        display.startRecordingMappedWindows();
    }

    void TearDown() override
    {
        if (runner.isRunning())
            runner.kill();
    }

    bool clickAt (int x, int y) { return clickOnScreen (frame.x + x, frame.y + y); }

    /** The question's windows that were mapped since the edit. */
    int countQuestionsMapped()
    {
        display.processEvents();
        int count = 0;

        for (const auto& mapped : display.getMappedWindows())
            if (mapped.title == questionTitle && mapped.processId == (int)runner.getProcessId())
                ++count;

        return count;
    }

    void openLobby()
    {
        ASSERT_TRUE (clickAt (34, 21)); // the gear
        juce::Thread::sleep (2500);
    }

    void askToEnd (QuitRoad::Way way)
    {
        switch (way)
        {
            case QuitRoad::lobbyQuit:
                openLobby();
                ASSERT_TRUE (clickAt (38, 292)); // "Quit", the lobby's last row
                break;

            case QuitRoad::sigtermInLobby:
                openLobby();
                ASSERT_EQ (::kill (runner.getProcessId(), SIGTERM), 0) << std::strerror (errno);
                break;

            case QuitRoad::closeButton:
                ASSERT_TRUE (display.sendCloseRequest (window));
                break;

            case QuitRoad::sigterm:
            case QuitRoad::sigtermTwice:
                ASSERT_EQ (::kill (runner.getProcessId(), SIGTERM), 0) << std::strerror (errno);
                break;
        }
    }

    XDisplayDriver display;
    TempHome home;
    test::ScopedEnvironment pedals{ "CORVANE_VIRTUAL_PEDALS", juce::String ("R1ad:1.30") };
    ProgramRunner runner{ getProgram(), home };
    XDisplayDriver::WindowId window = 0;
    XDisplayDriver::Geometry frame;
};

TEST_P (ProgramQuitWithAnUnsavedEdit, AsksOnceAboutTheEditAndEndsAfterTheAnswer)
{
    const auto& road = GetParam();
    askToEnd (road.way);

    const auto question = display.waitForShownWindowTitled (questionTitle, questionTimeoutMs, 500);
    ASSERT_NE (question, 0u) << "no question about the edit; the program "
                             << (runner.isRunning()
                                     ? juce::String ("still runs")
                                     : "has ended: " + ProgramRunner::describeStatus (runner.waitForExit (0)))
                             << "\n"
                             << runner.getOutputTail();

    if (road.way == QuitRoad::sigtermTwice)
    {
        // A session manager that repeats its request while nobody answers: the question stands as it was.
        ASSERT_EQ (::kill (runner.getProcessId(), SIGTERM), 0) << std::strerror (errno);
        juce::Thread::sleep (2000);
        ASSERT_TRUE (runner.isRunning()) << runner.getOutputTail();
        ASSERT_TRUE (display.isShown (question)) << "the question went when the request came again";
    }

    EXPECT_EQ (display.countShownWindowsTitled (questionTitle), 1);

    // Yes and Discard changes, where the box of 447 x 178 has them.
    const auto box = display.getGeometry (question);
    ASSERT_TRUE (clickOnScreen (box.x + (road.save ? 143 : 257), box.y + 154));

    // No further X traffic from here on: a desktop might supply some, but the end must not depend on it.
    const auto status = runner.waitForExit (exitAfterAnswerMs, [this] { display.processEvents(); });
    EXPECT_EQ (status, 0) << "the program " << ProgramRunner::describeStatus (status) << " after the answer"
                          << " (" << display.countShownWindowsTitled (questionTitle) << " question(s) shown)\n"
                          << runner.getOutputTail();
    EXPECT_EQ (countQuestionsMapped(), 1) << "the question was not asked exactly once";

    // Every road takes the program down in the same order: nothing it made outlives its end.
    juce::StringArray complaints;

    for (const auto& line : juce::StringArray::fromLines (runner.getOutput()))
        if (line.contains ("JUCE Assertion failure") || line.contains ("Leaked objects"))
            complaints.add (line);

    EXPECT_TRUE (complaints.isEmpty()) << complaints.size() << " complaint(s) at the end, the first:\n"
                                       << complaints.joinIntoString ("\n", 0, 5);
}

INSTANTIATE_TEST_SUITE_P (Roads, ProgramQuitWithAnUnsavedEdit,
                          ::testing::Values (QuitRoad{ "LobbyQuitDiscard", QuitRoad::lobbyQuit, false },
                                             QuitRoad{ "LobbyQuitYes", QuitRoad::lobbyQuit, true },
                                             QuitRoad{ "CloseButtonDiscard", QuitRoad::closeButton, false },
                                             QuitRoad{ "SigtermYes", QuitRoad::sigterm, true },
                                             QuitRoad{ "SigtermTwiceDiscard", QuitRoad::sigtermTwice, false },
                                             QuitRoad{ "SigtermInTheLobbyDiscard", QuitRoad::sigtermInLobby, false }),
                          [] (const ::testing::TestParamInfo<QuitRoad>& p) { return std::string (p.param.name); });

} // namespace
