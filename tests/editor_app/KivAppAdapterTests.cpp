/*
 * Drives the program's settings through its application adapter and checks what reaches the
 * getters, the settings file and the forum code. The fixture wipes the settings folder, fetches
 * the adapter and the application object, and deletes that object again after each test. Because
 * the object is shared program-wide, a test that restarts it must fetch both pointers anew.
 * Several tests read the file back as XML straight after a setter, which proves that the value was
 * written without a separate save.
 */
#include "common/app/Version.h"
#include "common/base/FileURL.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/online/KivConnectionCheck.h"
#include "editor/online/KivForumManager.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StandInDeviceManager.h"

#include <gtest/gtest.h>

namespace
{

/** Each test gets the program's application object on an empty settings folder. */
class ProgramSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Goes before the application object is fetched, so that settings left behind by an
        // interrupted run cannot replace the initial values.
        settingsFolder().deleteRecursively();
        adapter = dori::KivMain::getAppAdapter();
        app = dori::KivMain::getInstance();
        app->getSettings();
    }

    void TearDown() override
    {
        // The object goes before the folder, so anything it still writes while closing is removed
        // too.
        dori::KivMain::deleteInstance();
        settingsFolder().deleteRecursively();
    }

    // JUCE expands the leading ~ to the home folder. This path and the file name below must match
    // where the program keeps its settings, or the tests that read the file find nothing.
    static juce::File settingsFolder() { return juce::File ("~/.config/Corvane Vora"); }
    static juce::File settingsFile() { return settingsFolder().getChildFile ("Corvane Vora.cfg"); }

    dori::KivAppAdapter* adapter = nullptr;
    dori::KivMain* app = nullptr;
};

} // namespace

TEST_F (ProgramSettings, StartWithTheProgramsInitialValues)
{
    EXPECT_FALSE (adapter->getCheckUpdatesOnStartup());
    EXPECT_FALSE (adapter->getDontShowQuickStart());
    EXPECT_FALSE (adapter->getDontShowOnlineGuide());
    EXPECT_FALSE (adapter->getPreventScreensaver());
    EXPECT_TRUE (adapter->getWarmIndicatorsColor());
    EXPECT_EQ (adapter->getBackupNameTemplate(), "'%dev' %d-%b-%Y %I-%M %p");
    EXPECT_FALSE (adapter->getAutoSaveChanges());
    EXPECT_FALSE (adapter->getFlatEffectControls());
    EXPECT_TRUE (adapter->getChangeParamOnRelease());
    EXPECT_FALSE (adapter->getHaveAnyBackup());
    // The getter was called above, so this also shows that reading a setting does not store its
    // default.
    EXPECT_FALSE (adapter->getSettings()->containsKey ("kiv.dont.show.online.guide"));
    // the version text, a blank, then the suffix, which brings its own blank
    EXPECT_EQ (app->getApplicationVersion(), cmn::Version::current().versionText + "  free");
}

TEST_F (ProgramSettings, SettersWriteTheFileAtOnce)
{
    adapter->setAutoSaveChanges (true);

    auto doc = juce::parseXML (settingsFile());
    // An assertion rather than an expectation, because the next line dereferences the pointer.
    ASSERT_NE (doc, nullptr);
    auto* value = doc->getChildByAttribute ("name", "auto.save.changes");
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getStringAttribute ("val"), "1");
}

TEST_F (ProgramSettings, WarmIndicatorColourWritesNothingWhenUnchanged)
{
    // Saving first leaves no earlier change waiting to be written. After the delete, the file can
    // reappear only through the setters below.
    app->saveSettings();
    settingsFile().deleteFile();

    // True is already the initial value, so this call changes nothing and must not create the
    // file.
    adapter->setWarmIndicatorsColor (true);
    EXPECT_FALSE (settingsFile().exists());

    adapter->setWarmIndicatorsColor (false);
    EXPECT_TRUE (settingsFile().exists());
    EXPECT_FALSE (adapter->getWarmIndicatorsColor());
}

TEST_F (ProgramSettings, RunFlagsLastOnlyForThisRun)
{
    adapter->setQuickStartShownThisRun (true);
    adapter->setOnlineGuideShownThisRun (true);
    EXPECT_TRUE (adapter->getDontShowQuickStart());
    EXPECT_TRUE (adapter->getDontShowOnlineGuide());
    // The fallback is true, so a false result means the key is stored as false. The flag for this
    // run has not leaked into the settings.
    EXPECT_FALSE (adapter->getSettings()->getBoolValue ("kiv.dont.show.quick.start", true));

    // Restarts the program on the same folder: stored settings survive, flags held in memory do
    // not. The old pointers must not be used after this.
    dori::KivMain::deleteInstance();
    adapter = dori::KivMain::getAppAdapter();
    app = dori::KivMain::getInstance();
    EXPECT_FALSE (adapter->getDontShowQuickStart());
    EXPECT_FALSE (adapter->getDontShowOnlineGuide());
}

TEST_F (ProgramSettings, BusyCountFollowsShownAndHiddenMessages)
{
    // The second round shows that the count really returned to zero and does not build up.
    for (int i = 0; i < 2; ++i)
    {
        app->messageShown();
        EXPECT_EQ (adapter->getBusyCount(), 1);
        EXPECT_FALSE (adapter->isAppIdle());
        app->messageHidden();
        EXPECT_EQ (adapter->getBusyCount(), 0);
    }
    EXPECT_TRUE (adapter->isAppIdle());
}

TEST_F (ProgramSettings, AModalWindowMakesTheApplicationBusy)
{
    juce::Component modal;
    modal.enterModalState (false);
    EXPECT_FALSE (adapter->isAppIdle());
    modal.exitModalState (0);
    // JUCE finishes leaving the modal state asynchronously, so the message loop has to run before
    // the component goes out of scope.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (adapter->isAppIdle());
}

TEST_F (ProgramSettings, RegistersTheRecentListsOfBackupsAndPatches)
{
    // The file is never created here, so the lists accept paths without checking that they exist.
    const juce::File a ("/tmp/corvane-test/a.bak");
    app->addRecentFile ("backup", cmn::FileURL (a.getFullPathName()));
    app->addRecentFile ("preset", cmn::FileURL (a.getFullPathName()));
    app->addRecentFile ("other", cmn::FileURL (a.getFullPathName()));

    EXPECT_EQ (app->getRecentFiles ("backup").getNumFiles(), 1);
    EXPECT_EQ (app->getRecentFiles ("preset").getNumFiles(), 1);
    EXPECT_EQ (app->getRecentFiles ("other").getNumFiles(), 0);
}

TEST_F (ProgramSettings, StartupTimerPostsNothingBeforeTheMainWindowExists)
{
    // Called directly instead of waiting for a tick. The timer must still be running afterwards,
    // so that a later tick can try again.
    adapter->timerCallback();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (adapter->isTimerRunning());
}

TEST_F (ProgramSettings, OnlineOperationsAnswerAsTheOnlineRoomDoes)
{
    EXPECT_EQ (adapter->getForumURL(), dori::KivForumManager::getForumURL());
    EXPECT_EQ (adapter->getForumApiURL(), dori::KivForumManager::getApiURL());
    EXPECT_EQ (adapter->getForumClientKey(), dori::KivForumManager::getApiKey());
    // Two empty strings would also compare equal, so this makes the comparison above meaningful.
    EXPECT_TRUE (adapter->getForumURL().isNotEmpty());

    // No probe site answers here, so both give the offline text.
    const test::ScopedEnvironment probe ("CORVANE_PROBE_URLS", "http://127.0.0.1:9/");
    EXPECT_EQ (adapter->checkConnection(), dori::KivConnectionCheck::probeSites());
    EXPECT_TRUE (adapter->checkConnection().isNotEmpty());
}

TEST_F (ProgramSettings, ForumSignInKeysAreTheOnesTheForumReads)
{
    EXPECT_TRUE (adapter->getForumRememberMe());
    EXPECT_EQ (adapter->getForumToken1(), "");

    adapter->setForumRememberMe (false);
    adapter->setForumToken1 ("guitarist");
    adapter->setForumToken2 ("pass word");

    // Kept enciphered in the file, which was written at once.
    const auto doc = juce::parseXML (settingsFile());
    ASSERT_NE (doc, nullptr);
    const auto* stored = doc->getChildByAttribute ("name", "forum.token1");
    ASSERT_NE (stored, nullptr);
    // Case is ignored so that the name in another case would not pass as enciphered.
    EXPECT_FALSE (stored->getStringAttribute ("val").containsIgnoreCase ("guitarist"));

    // Built after the setters have run, so the forum object finds the new values even if it reads
    // them on construction. The manager is declared first and therefore outlives the forum object
    // that points to it.
    test::StandInDeviceManager manager;
    dori::KivForumManager forum (&manager);
    EXPECT_EQ (forum.getUserName(), "guitarist");
    EXPECT_EQ (forum.getPassword(), "pass word");
    EXPECT_FALSE (forum.getRememberMe());

    adapter->setForumToken1 ("");
    // An empty token must not be stored as cipher digits. A missing key would pass as well, since
    // it also reads as empty.
    EXPECT_EQ (adapter->getSettings()->getValue ("forum.token1"), "");
    EXPECT_EQ (adapter->getForumToken1(), "");
    // Clearing the first token leaves the second as it was.
    EXPECT_EQ (adapter->getForumToken2(), "pass word");
}
