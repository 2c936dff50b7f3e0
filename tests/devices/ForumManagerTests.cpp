/*
 * Tests the forum manager that a device manager creates: how it closes an open form when a device
 * comes or goes, what it starts with on a first run, and how it restores a stored session. Each
 * test has its own application object on an emptied settings folder. Stored values must be written
 * before makeManager() is called, since the new forum manager picks them up from the settings. The
 * stored avatar is read asynchronously, so a test that depends on it has to wait for that reading
 * to end.
 */
#include "editor/app/KivMain.h"
#include "editor/app/KivStringEncryptor.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/online/KivForumManager.h"
#include "editor/wiring/KivWiring.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{

/** Each test gets the application object on an empty settings folder and the forum manager's maker. */
class ForumManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Emptied before the application object exists, so that it cannot start from settings an
        // earlier run left behind.
        settingsFolder().deleteRecursively();
        app = dori::KivMain::getInstance();
        ASSERT_NE (app, nullptr);
    }

    void TearDown() override
    {
        // The device manager, and the forum manager obtained from it, are released while the
        // application object still exists.
        manager.reset();
        dori::KivWiring::install();
        dori::KivMain::deleteInstance();
        settingsFolder().deleteRecursively();
    }

    static juce::File settingsFolder() { return juce::File ("~/.config/Corvane Vora"); }

    // The returned reference is good while the fixture holds this manager: resetting it or calling
    // this again ends that. The check is an EXPECT because googletest's ASSERT macros need a
    // function returning void.
    dori::KivForumManager& makeManager()
    {
        manager = std::make_shared<dori::KivHrdwDeviceManager>();
        auto* forum = manager->getForumManager();
        EXPECT_NE (forum, nullptr);
        return *forum;
    }

    dori::KivMain* app = nullptr;
    std::shared_ptr<dori::KivHrdwDeviceManager> manager;
};

/** Notes whether a dialog was still shown when the device manager called it. */
class DialogWatcher : public dori::KivDeviceManager::Listener
{
public:
    explicit DialogWatcher (juce::Component& dialogToWatch)
        : dialog (dialogToWatch)
    {
    }

    // The modal state is noted during the call, since by the time the test looks the dialog has
    // already been closed.
    void deviceOpened() override { modalWhenCalled.push_back (dialog.isCurrentlyModal()); }
    void deviceClosed() override { modalWhenCalled.push_back (dialog.isCurrentlyModal()); }

    juce::Component& dialog;
    std::vector<bool> modalWhenCalled;
};

TEST_F (ForumManagerTest, TheDeviceManagerMakesItAsItsFirstListenerAndADeviceComingOrGoingClosesTheOpenForm)
{
    struct Case
    {
        const char* what;
        // A pointer to the member function lets both notifications run through the same loop body.
        void (dori::KivDeviceManager::*notify)();
    };

    const Case cases[] = { { "opened", &dori::KivDeviceManager::notifyDeviceOpened },
                           { "closed", &dori::KivDeviceManager::notifyDeviceClosed } };

    auto& forum = makeManager();
    EXPECT_EQ (forum.getDeviceManager(), manager.get());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        juce::Component form;
        form.setSize (200, 100);
        juce::DialogWindow dialog ("LogIn", juce::Colours::grey, true, true);
        // The content is not owned because the form lives on the stack; it is declared before the
        // dialog and so outlives it.
        dialog.setContentNonOwned (&form, true);

        int result = -1;
        // The last argument keeps JUCE from deleting the dialog when it is dismissed, as it is a
        // stack object too. The callback stores the modal result, and -1 stands for no result yet.
        dialog.enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { result = r; }), false);
        forum.setOpenForm (&form);

        // Added after the forum manager, so called before it: the form is still open then.
        DialogWatcher watcher (dialog);
        manager->addListener (&watcher);
        ((*manager).*(c.notify))();
        manager->removeListener (&watcher);

        // Exactly one entry, true: the watcher was called once, and the dialog was still modal at
        // that moment.
        EXPECT_EQ (watcher.modalWhenCalled, std::vector<bool>{ true });
        EXPECT_FALSE (dialog.isCurrentlyModal());
        // The dialog stops being modal at once, but its callback comes through the message loop. A
        // timeout here shows up in the next check, as the result would still be -1.
        test::pumpMessagesUntil ([&] { return result != -1; }, 2000);
        EXPECT_EQ (result, 0);
    }

    // Without an open form it has nothing to close.
    forum.setOpenForm (nullptr);
    // There is no expectation after this call; it has to return normally although the forms and
    // dialogs of the loop are gone.
    manager->notifyDeviceOpened();
}

TEST_F (ForumManagerTest, AFirstRunStartsSignedOutRememberingTheUserWithTheBuiltInAvatar)
{
    auto& forum = makeManager();

    EXPECT_FALSE (forum.isSignedIn());
    EXPECT_TRUE (forum.getRememberMe());
    EXPECT_EQ (forum.getUserName(), juce::String());
    EXPECT_EQ (forum.getPassword(), juce::String());
    EXPECT_EQ (forum.getUserId(), juce::String());
    EXPECT_EQ (forum.getPendingCell(), -1);
    EXPECT_EQ (forum.getOpenForm(), nullptr);

    const auto& avatar = forum.getAvatar();
    ASSERT_TRUE (avatar.isValid());
    // The built-in avatar is 96 pixels wide, which the next test uses to recognise that a stored
    // picture was not taken.
    EXPECT_EQ (avatar.getWidth(), 96);
    EXPECT_EQ (avatar.getHeight(), 96);
}

TEST_F (ForumManagerTest, ItLoadsTheStoredSessionAndLeavesEmptyWhatDoesNotDecipherOrDecode)
{
    // This must be the key the forum manager deciphers with, otherwise the "stored" case could not
    // give back its name and password.
    const dori::KivStringEncryptor cipher ("Vqm2Rzx");

    // A width of 8 cannot be mistaken for the built-in avatar's 96, so the width alone tells which
    // picture is in use.
    juce::Image picture (juce::Image::ARGB, 8, 6, true);
    picture.clear (picture.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));

    struct Case
    {
        const char* what;
        juce::String rememberMe, token1, token2, avatar;
        bool expectedRememberMe;
        juce::String expectedUser, expectedPassword;
        int expectedAvatarWidth;
    };

    // In the "stored" row token1 has spaces around it and still yields "alice", so surrounding
    // blanks must not matter. The "damaged" row has a token that is no cipher text and one cut by
    // two characters; both must give empty strings. The "not a picture" row is valid Base64, but
    // its five bytes are no image, so the built-in avatar stays.
    const Case cases[] = {
        { "stored", "0", "  " + cipher.encrypt ("alice") + " ", cipher.encrypt ("s3cret pass"),
          juce::Base64::toBase64 (png.getData(), png.getDataSize()), false, "alice", "s3cret pass", 8 },
        { "damaged", "1", "zz", cipher.encrypt ("x").dropLastCharacters (2), "not base64 at all!", true, "", "", 96 },
        { "not a picture", "1", "", "", juce::Base64::toBase64 ("hello", 5), true, "", "", 96 },
        // A picture's signature with nothing after it, and a picture cut short: the settings file is the user's
        // to edit or to lose half of.
        { "a signature only", "1", "", "", "iVBORw0KGgo=", true, "", "", 96 },
        { "cut short", "1", "", "", juce::Base64::toBase64 (png.getData(), png.getDataSize() / 2), true, "", "", 96 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto* settings = app->getSettings();
        ASSERT_NE (settings, nullptr);
        settings->setValue ("forum.remember.me", c.rememberMe);
        settings->setValue ("forum.token1", c.token1);
        settings->setValue ("forum.token2", c.token2);
        settings->setValue ("forum.avatar", c.avatar);

        auto& forum = makeManager();
        // The avatar is decoded in the background; checking its width earlier could still find the
        // built-in picture in the "stored" case.
        ASSERT_TRUE (test::pumpMessagesUntil ([&forum] { return ! forum.isReadingStoredAvatar(); }, 30000));

        EXPECT_EQ (forum.getRememberMe(), c.expectedRememberMe);
        EXPECT_EQ (forum.getUserName(), c.expectedUser);
        EXPECT_EQ (forum.getPassword(), c.expectedPassword);
        EXPECT_EQ (forum.getAvatar().getWidth(), c.expectedAvatarWidth);
        EXPECT_FALSE (forum.isSignedIn()); // stored credentials do not sign anybody in
        // Ends this session before the next case rewrites the settings; the forum reference must
        // not be used after this.
        manager.reset();
    }
}

} // namespace
