/*
 * Exercises a thread that polls files held in numbered slots and reports a changed modification
 * time to its listeners on the message thread. The fixture creates one file with a fixed old time,
 * and changeFile() gives it a different one. Listeners append to a shared log that needs no lock
 * as long as the calls arrive on the message thread. Reports are posted, so they can arrive after
 * the thread has stopped; tests that count them therefore stop watching and pump messages before
 * they look.
 */
#include "editor/devices/core/KivVirtFileWatchThread.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using dori::KivVirtFileWatchThread;

/** Notes every call with its slot, and whether it came on the message thread. */
struct WatchListener : public KivVirtFileWatchThread::Listener
{
    // The log is held by reference, so several listeners can write to one vector and their
    // relative order shows. It has to outlive the listener.
    WatchListener (std::vector<juce::String>& callLog, juce::String listenerName)
        : calls (callLog)
        , name (std::move (listenerName))
    {
    }

    void watchedFileChanged (int slot) override
    {
        calls.push_back (name + juce::String (slot));
        // Once false it stays false, so a single call on another thread is enough to fail the
        // check at the end.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    std::vector<juce::String>& calls;
    juce::String name;
    bool onMessageThread = true;
};

class FileWatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = home.getChildFile ("watched.descr");
        ASSERT_TRUE (file.replaceWithText ("first"));
        // Set explicitly so that the change does not depend on the file system's time resolution.
        // Months count from 0: this is 1 January 2020, and changeFile() sets 1 June 2021.
        ASSERT_TRUE (file.setLastModificationTime (juce::Time (2020, 0, 1, 12, 0)));
    }

    /** As another program would change it: a modification time the watcher has not stored. */
    void changeFile() { ASSERT_TRUE (file.setLastModificationTime (juce::Time (2021, 5, 1, 12, 0))); }

    // With a pass about every 20 ms, the 300 ms quiet periods below leave room for up to about
    // fifteen passes.
    static constexpr int pollMs = 20;
    // An upper limit for slow machines; a wait ends as soon as its condition holds.
    static constexpr int generousWaitMs = 20000;

    test::TempHome home;
    juce::File file;
    std::vector<juce::String> calls;
};

TEST_F (FileWatch, IsAThreadNamedFileWatchThatRunsOnlyWhileWatching)
{
    KivVirtFileWatchThread watcher (3, pollMs);
    EXPECT_EQ (watcher.getThreadName(), "FileWatch");
    EXPECT_EQ (watcher.getNumSlots(), 3);
    EXPECT_EQ (watcher.getPollInterval(), pollMs);
    EXPECT_FALSE (watcher.isWatching());

    // The second round shows that a stopped watcher can be started again; the doubled call shows
    // that starting a running one is harmless.
    for (int round = 0; round < 2; ++round)
    {
        watcher.setWatching (true);
        watcher.setWatching (true);
        EXPECT_TRUE (watcher.isWatching()) << round;

        watcher.setWatching (false);
        EXPECT_FALSE (watcher.isWatching()) << round;
    }
}

TEST_F (FileWatch, KeepsOnlyExistingFilesInItsSlots)
{
    KivVirtFileWatchThread watcher (2, pollMs);
    const auto missing = home.getChildFile ("missing.descr");

    watcher.setFile (0, missing);
    EXPECT_EQ (watcher.getFile (0), juce::File());

    watcher.setFile (0, file);
    watcher.setFile (0, missing);
    // A file that does not exist is refused without clearing what the slot already held.
    EXPECT_EQ (watcher.getFile (0), file);

    // With two slots the valid numbers are 0 and 1, so both calls fall just outside the range and
    // must leave slot 1 empty.
    watcher.setFile (-1, file);
    watcher.setFile (2, file);
    EXPECT_EQ (watcher.getFile (1), juce::File());
    EXPECT_EQ (watcher.getFile (2), juce::File());
}

TEST_F (FileWatch, ReportsAChangedFileOnTheMessageThreadOnEveryPassUntilItIsSetAgain)
{
    KivVirtFileWatchThread watcher (3, pollMs);
    WatchListener listener (calls, "L");
    watcher.addListener (&listener);
    watcher.setFile (1, file);
    watcher.setWatching (true);

    // Unchanged, and the slots never set: nothing to report.
    test::pumpMessages (300);
    EXPECT_TRUE (calls.empty());

    changeFile();
    // One change yields three or more calls, because reporting does not store the new time;
    // setFile() does that.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return calls.size() >= 3; }, generousWaitMs));
    EXPECT_TRUE (listener.onMessageThread);

    for (const auto& call : calls)
        EXPECT_EQ (call, "L1");

    // Set again, the file's new time is the stored one. What a pass had posted before still arrives: the
    // thread is stopped for a moment so that all of it is in.
    watcher.setFile (1, file);
    watcher.setWatching (false);
    test::pumpMessages (50);
    const auto reported = calls.size();

    watcher.setWatching (true);
    test::pumpMessages (300);
    watcher.setWatching (false);
    test::pumpMessages (50);
    EXPECT_EQ (calls.size(), reported);

    watcher.removeListener (&listener);
}

TEST_F (FileWatch, CallsEveryListenerOnceTheLastAddedFirst)
{
    KivVirtFileWatchThread watcher (1, pollMs);
    WatchListener first (calls, "A");
    WatchListener second (calls, "B");
    watcher.addListener (&first);
    watcher.addListener (&second);
    // Adding a listener again neither doubles its calls nor moves it to the front: the expected
    // order stays B, then A.
    watcher.addListener (&first);
    watcher.setFile (0, file);
    changeFile();

    watcher.setWatching (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return calls.size() >= 2; }, generousWaitMs));
    watcher.setWatching (false);
    test::pumpMessages (50);

    // Each report reaches both listeners, so after stopping and pumping the log must hold complete
    // pairs.
    ASSERT_EQ (calls.size() % 2, 0u);

    for (size_t i = 0; i < calls.size(); i += 2)
        EXPECT_EQ (calls[i] + calls[i + 1], "B0A0");

    // Removed by pointer: the other one alone is told.
    watcher.removeListener (&second);
    calls.clear();
    watcher.setWatching (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! calls.empty(); }, generousWaitMs));
    watcher.setWatching (false);
    test::pumpMessages (50);

    for (const auto& call : calls)
        EXPECT_EQ (call, "A0");

    watcher.removeListener (&first);
}

TEST_F (FileWatch, AReportPostedBeforeTheWatcherWentReachesNoListener)
{
    // Declared outside the inner block so that it outlives the watcher: a late report would show
    // up as an entry in the log.
    WatchListener listener (calls, "L");

    {
        KivVirtFileWatchThread watcher (1, pollMs);
        watcher.addListener (&listener);
        watcher.setFile (0, file);
        changeFile();
        watcher.setWatching (true);

        // Reports are posted meanwhile, and wait for the message thread.
        juce::Thread::sleep (300);
    }

    // Now the queued messages are delivered, after the watcher's destruction. The sleep above kept
    // the message thread busy, so none could be handled earlier.
    test::pumpMessages (200);
    EXPECT_TRUE (calls.empty());
}

} // namespace
