#include "common/base/UrlOpener.h"
#include "editor/app/KivStringEncryptor.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivLoginForm.h"
#include "editor/online/KivUploadPatchForm.h"
#include "tests/online/ForumWindowFixture.h"
#include "tests/online/SharedV3iPatch.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MessageThreadHoldMeter.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TimingTry.h"
#include "tests/support/net/HostileHttpServer.h"
#include "tools/forum_standin/ForumStandIn.h"

namespace
{
using Reply = test::ForumStandIn::Reply;

/** Runs a step from inside whatever modal loop is running when the condition first holds: the progress
    windows of the forum's requests run their own loop, which the test's pump does not get back from.
*/
class StepWhen : private juce::Timer
{
public:
    // Polling begins on construction, every 10 ms, so the object is built before the click that
    // opens the progress window and has to stay alive until that window has gone.
    StepWhen (std::function<bool()> conditionToWaitFor, std::function<void()> stepToRun)
        : condition (std::move (conditionToWaitFor))
        , step (std::move (stepToRun))
    {
        startTimer (10);
    }

    // The two functions are destroyed before the Timer base is, so the timer is stopped here,
    // while they still exist.
    ~StepWhen() override { stopTimer(); }

    // Lets a test prove that its outcome came through the step and not some other way. It turns
    // true just before the step is run.
    bool hasRun() const { return ran; }

private:
    void timerCallback() override
    {
        if (! condition())
            return;

        // The order matters: the step may end a modal loop or pump messages itself, and with the
        // timer stopped first no later tick can run it twice.
        stopTimer();
        ran = true;
        step();
    }

    std::function<bool()> condition;
    std::function<void()> step;
    bool ran = false;
};

/** The forum session in the main window, through the forms a guitarist fills in. */
class ForumSession : public test::ForumWindowFixture
{
protected:
    // Pumps until a form of the asked type is on screen. The result is null when the last look
    // found no form or one of another type, so callers check it before use.
    template<typename Form>
    Form* waitForForm (int timeoutMs = 20000)
    {
        Form* form = nullptr;
        test::pumpMessagesUntil (
            [&]
            {
                // Looked up afresh on each pass, because the sign-in form can give way to the
                // share form while this waits. The cast gives null for a form of the wrong type,
                // and the wait goes on.
                form = dynamic_cast<Form*> (forum->getOpenForm());
                return form != nullptr && form->isShowing();
            },
            timeoutMs);
        return form;
    }

    /** Signs in through the form as a guitarist would: the fields typed, the box set, Login clicked. */
    bool signInThroughForm (const juce::String& user, const juce::String& password, bool remember)
    {
        auto* form = waitForForm<dori::KivLoginForm>();

        // The form comes while the connectivity check runs, and takes Login only after its answer.
        if (form == nullptr || ! test::pumpMessagesUntil ([form] { return form->getLoginButton().isEnabled(); }, 20000))
            return false;

        form->getUserNameEditor().setText (user);
        form->getPasswordEditor().setText (password);
        form->getRememberToggle().setToggleState (remember, juce::dontSendNotification);
        // The click is only posted here; it is handled inside the pump that follows, so nothing
        // has been sent yet when this call returns.
        form->getLoginButton().triggerClick();
        // Either end will do: the form has closed or a session exists. Since a form that merely
        // closed also gives true, callers go on to check what should follow, such as the share
        // form or the online mode.
        return test::pumpMessagesUntil ([this] { return forum->getOpenForm() == nullptr || forum->isSignedIn(); },
                                        20000);
    }

    // Without an error box the text is empty, so comparing it with an empty string also checks
    // that no error was reported.
    static juce::String errorText()
    {
        auto* alert = test::findAlert ("Error");
        return alert != nullptr ? test::messageOf (alert) : juce::String();
    }
};

TEST_F (ForumSession, ANewUserSignsInSharesThePatchAndTheNewThreadOpensInTheBrowser)
{
    // The upload is compared further down with this cell's name and settings file, so the editor
    // has to have followed the pedal to the cell before sharing begins.
    pedal->sendFootswitchSelection (test::SharedV3iPatch::cell);
    ASSERT_TRUE (test::pumpMessagesUntil (
        [this] { return client->getShownDevice()->getCurrentCell() == test::SharedV3iPatch::cell; }, 10000));

    // With nobody signed in, this command brings the sign-in form first and the share form after
    // it.
    EXPECT_TRUE (perform (10017));
    ASSERT_TRUE (signInThroughForm ("demo", "demo", true));

    auto* share = waitForForm<dori::KivUploadPatchForm>();
    ASSERT_NE (share, nullptr);
    share->getNameEditor().setText ("My crunch");
    share->getCommentsEditor().setText ("Bridge pickup, amp on clean");
    share->getShareButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return forum->getOpenForm() == nullptr; }, 20000));
    EXPECT_EQ (errorText(), juce::String());

    // The first two actions belong to the sign-in. The share then renews the session with
    // auth_refresh and a second user_info before it uploads. The whole list is compared, so a
    // repeated or missing request fails too.
    EXPECT_EQ (standIn.getActions(),
               juce::StringArray ({ "auth", "user_info", "auth_refresh", "user_info", "share_patch" }));

    // Held in a local because sent points at one of its elements and is read for much of the test.
    const auto log = standIn.getLog();
    const test::ForumStandIn::Request* sent = nullptr;

    for (auto& request : log)
        if (request.getParam ("action") == "share_patch")
            sent = &request;

    ASSERT_NE (sent, nullptr);
    auto names = sent->paramNames;
    // These two may be there or not: removing a name that is absent changes nothing. The names
    // left are compared in order, so moving a field in the upload breaks the check.
    names.removeString ("volume");
    names.removeString ("dsp");
    EXPECT_EQ (names, juce::StringArray ({ "key", "action", "token", "share_id", "firmware", "cell_name", "chain_img",
                                           "settings", "title", "optimized", "comments", "patch_file", "patch_data",
                                           "patch_hash" }));
    EXPECT_EQ (sent->getParam ("title"), "My crunch");
    EXPECT_EQ (sent->getParam ("optimized"), "1");
    EXPECT_EQ (sent->getParam ("cell_name"), test::SharedV3iPatch::name);
    EXPECT_EQ (sent->getParam ("settings"), test::SharedV3iPatch::settingsFile().loadFileAsString());

    const auto threads = standIn.getThreads();
    ASSERT_EQ (threads.size(), 1u);
    const auto picture =
        juce::ImageFileFormat::loadFrom (threads[0].chainImage.getData(), threads[0].chainImage.getSize());
    // Data that is no image loads as a null image of size 0 by 0, so a broken upload fails here
    // without a crash. The width grows by 149 for each element of the chain: three of them would
    // give 149 * 3 + 194 = 641.
    EXPECT_EQ (picture.getHeight(), 128);
    EXPECT_EQ (picture.getWidth(), 149 * (int)test::SharedV3iPatch::getChain().size() + 194);
    EXPECT_EQ (openedAddresses(), juce::StringArray ({ standIn.getPermalink (threads[0].id) }));

    // The sign-in is remembered as the settings keep it: the name and password enciphered in lower-case hex.
    auto* settings = app->getSettings();
    // The fallback is the opposite of what is expected, so a setting that was never written fails
    // the check.
    EXPECT_TRUE (settings->getBoolValue ("forum.remember.me", false));
    const auto token1 = settings->getValue ("forum.token1");
    EXPECT_EQ (token1, token1.toLowerCase());
    EXPECT_EQ (dori::KivStringEncryptor ("Vqm2Rzx").decrypt (token1), "demo");
    EXPECT_EQ (dori::KivStringEncryptor ("Vqm2Rzx").decrypt (settings->getValue ("forum.token2")), "demo");
    EXPECT_TRUE (settings->getValue ("forum.avatar").isNotEmpty());
}

TEST_F (ForumSession, ASecondRequestSignsInSilentlyAndFallsBackToThePasswordWhenTheServiceForgotTheSession)
{
    EXPECT_TRUE (perform (10017));
    ASSERT_TRUE (signInThroughForm ("demo", "demo", true));
    ASSERT_NE (waitForForm<dori::KivUploadPatchForm>(), nullptr);
    closeBoxes();
    // The old form has to be gone before the command is repeated, or the next wait could find it
    // and pass without a new sign-in.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return forum->getOpenForm() == nullptr; }, 5000));

    standIn.forgetSessions();
    EXPECT_TRUE (perform (10017));
    ASSERT_NE (waitForForm<dori::KivUploadPatchForm>(), nullptr);
    // The first two actions are the sign-in through the form. After the sessions were forgotten,
    // auth_refresh is refused, and auth with the stored password followed by user_info restores
    // the session without a form.
    EXPECT_EQ (standIn.getActions().joinIntoString (","), "auth,user_info,auth_refresh,auth,user_info");
    closeBoxes();

    // A stored password the service does not take: no error box, the sign-in form instead.
    forum->setPassword ("changed elsewhere");
    // With the session still known to the service, the refresh would succeed and the changed
    // password would never be tried.
    standIn.forgetSessions();
    EXPECT_TRUE (perform (10017));
    ASSERT_NE (waitForForm<dori::KivLoginForm>(), nullptr);
    EXPECT_EQ (test::countVisibleAlerts ("Error"), 0);
}

TEST_F (ForumSession, ClearingRememberMeForgetsTheStoredSignInAndTheNextFormStartsEmpty)
{
    auto* settings = app->getSettings();
    // An older sign-in is planted so that the empty value checked later shows it was erased, not
    // merely never written.
    settings->setValue ("forum.token1", dori::KivStringEncryptor ("Vqm2Rzx").encrypt ("old"));

    EXPECT_TRUE (perform (10001));
    ASSERT_TRUE (signInThroughForm ("demo", "demo", false));
    // This command ends in the online mode instead of the share form, so that is the sign of a
    // finished sign-in here.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->isOnlineModeShown(); }, 10000));

    // The fallback is true this time, so only a stored false passes.
    EXPECT_FALSE (settings->getBoolValue ("forum.remember.me", true));
    EXPECT_EQ (settings->getValue ("forum.token1"), juce::String());
    EXPECT_EQ (settings->getValue ("forum.token2"), juce::String());
    EXPECT_EQ (settings->getValue ("forum.avatar"), juce::String());

    // Ending the session makes the next command ask for the sign-in again, which shows what a
    // fresh form takes from the settings.
    forum->endSession();
    EXPECT_TRUE (perform (10017));
    auto* form = waitForForm<dori::KivLoginForm>();
    ASSERT_NE (form, nullptr);
    EXPECT_EQ (form->getUserNameEditor().getText(), juce::String());
    EXPECT_FALSE (form->getRememberToggle().getToggleState());
}

TEST_F (ForumSession, OfflineTheFormClosesTheTokensGoAndTheOfflineTextIsShown)
{
    EXPECT_TRUE (perform (10017));
    ASSERT_TRUE (signInThroughForm ("demo", "demo", true));
    ASSERT_NE (waitForForm<dori::KivUploadPatchForm>(), nullptr);

    // Set only after the sign-in, which needs the connection check to pass. Nothing listens on the
    // port, so the check started next finds no site.
    const test::ScopedEnvironment offline (
        "CORVANE_PROBE_URLS", "http://127.0.0.1:" + juce::String (test::LocalHttpServer::findClosedPort()) + "/");
    forum->requestSession (0);

    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; }, 20000));
    EXPECT_EQ (errorText(), dori::KivForumManager::getOfflineMessage());
    EXPECT_EQ (forum->getOpenForm(), nullptr);
    EXPECT_EQ (forum->getAccessToken(), juce::String());
    // Going offline empties the access token but keeps the user signed in, so isSignedIn() does
    // not mean that a token is held.
    EXPECT_TRUE (forum->isSignedIn());
}

TEST_F (ForumSession, TheConnectionCheckNeverHoldsTheWindowAndTheSignInFormWaitsForItsAnswer)
{
    using Server = test::HostileHttpServer;
    // Two sites that count as no connection and one that answers late but counts. Its delay of
    // 1500 lies above the 1000 ms limits below, so a window that waited for the answer would
    // exceed them.
    const struct
    {
        const char* what;
        Server::Answer answer;
        bool reachable;
    } cases[] = { { "silent", Server::silence(), false },
                  { "trickle", Server::trickleHeaders(), false },
                  { "slow", Server::slow ("ok", 1500), true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The body may run up to three times, so each try makes its own server, probes and meter,
        // and closes what it opened. An ASSERT in here leaves only the lambda, not the whole test.
        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                Server site ([&c] (const Server::Request&) { return c.answer; });
                ASSERT_TRUE (site.isListening());
                const test::ScopedEnvironment probes ("CORVANE_PROBE_URLS",
                                                      site.getUrl ("/a") + "," + site.getUrl ("/b"));
                test::MessageThreadHoldMeter gauge;

                const auto asked = juce::Time::getMillisecondCounterHiRes();
                EXPECT_TRUE (perform (10017));
                timing.measured ("the request held the window", juce::Time::getMillisecondCounterHiRes() - asked,
                                 1000.0);

                // The sign-in form comes at once and waits: Login stays off until the check has answered.
                auto* form = waitForForm<dori::KivLoginForm> (1000);
                ASSERT_NE (form, nullptr);
                EXPECT_FALSE (form->getLoginButton().isEnabled());

                if (c.reachable)
                {
                    EXPECT_TRUE (
                        test::pumpMessagesUntil ([form] { return form->getLoginButton().isEnabled(); }, 20000));
                    // Login has to come on in the form already showing; a new form in its place
                    // would lose what had been typed.
                    EXPECT_EQ (forum->getOpenForm(), form);
                    EXPECT_EQ (test::countVisibleAlerts ("Error"), 0);
                }
                else
                {
                    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; }, 20000));
                    EXPECT_EQ (errorText(), dori::KivForumManager::getOfflineMessage());
                    EXPECT_EQ (forum->getOpenForm(), nullptr);
                }

                timing.measured ("the message thread waited in one go", gauge.getLongestHoldMs(), 1000.0);
                // Leaves no box or form behind for the next try or the next case, whose waits
                // would otherwise find the old ones.
                closeBoxes();
                ASSERT_TRUE (test::pumpMessagesUntil ([this] { return forum->getOpenForm() == nullptr; }, 5000));
            });
    }

    // Signed in, the check runs under the wait cursor and an answering site leads to the silent sign-in.
    EXPECT_TRUE (perform (10017));
    ASSERT_TRUE (signInThroughForm ("demo", "demo", true));
    ASSERT_NE (waitForForm<dori::KivUploadPatchForm>(), nullptr);
    closeBoxes();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return forum->getOpenForm() == nullptr; }, 5000));

    Server slow ([] (const Server::Request&) { return Server::slow ("ok", 1500); });
    const test::ScopedEnvironment probes ("CORVANE_PROBE_URLS", slow.getUrl ("/"));
    test::MessageThreadHoldMeter gauge;
    EXPECT_TRUE (perform (10017));
    ASSERT_NE (waitForForm<dori::KivUploadPatchForm>(), nullptr);
    // Had the message thread sat out the slow answer, the longest hold would be about 1500 ms.
    EXPECT_LT (gauge.getLongestHoldMs(), 1000.0);
}

TEST_F (ForumSession, ClosingTheWaitingSignInFormDropsTheCheckAtOnceAndNothingFollowsIt)
{
    test::HostileHttpServer silent ([] (const test::HostileHttpServer::Request&)
                                    { return test::HostileHttpServer::silence(); });
    // The check may spend a connection timeout on each of the two addresses, and the long wait at
    // the end of the test allows for both.
    const test::ScopedEnvironment probes ("CORVANE_PROBE_URLS", silent.getUrl ("/a") + "," + silent.getUrl ("/b"));
    test::MessageThreadHoldMeter gauge;

    EXPECT_TRUE (perform (10001));
    auto* form = waitForForm<dori::KivLoginForm> (1000);
    ASSERT_NE (form, nullptr);

    // Return in a field would press Login: while the form waits it does nothing.
    form->getUserNameEditor().setText ("demo");
    form->getPasswordEditor().setText ("demo");
    form->textEditorReturnKeyPressed (form->getPasswordEditor());
    EXPECT_EQ (test::findAlert ("Authentication..."), nullptr);

    const auto clicked = juce::Time::getMillisecondCounterHiRes();
    form->getCancelButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return forum->getOpenForm() == nullptr; }, 5000));
    // The 5000 ms above is only the limit of the wait. The form has to close within a second
    // although the site stays silent, so cancelling cannot be waiting for the check.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - clicked, 1000.0);

    // Past the longest the check could have taken: no offline box, no form, and the window went on meanwhile.
    test::pumpMessages (2 * dori::KivForumManager::connectionTimeoutMs + 1000);
    EXPECT_EQ (test::countVisibleAlerts ("Error"), 0);
    EXPECT_EQ (forum->getOpenForm(), nullptr);
    EXPECT_FALSE (client->isOnlineModeShown());
    EXPECT_LT (gauge.getLongestHoldMs(), 1000.0);
    // The forum service was asked nothing: the check never passed, and Return did not start a
    // sign-in.
    EXPECT_TRUE (standIn.getActions().isEmpty());
}

TEST_F (ForumSession, ACancelledShareIsNeverSentAndLeavesThePedalIdle)
{
    EXPECT_TRUE (perform (10017));
    ASSERT_TRUE (signInThroughForm ("demo", "demo", true));
    auto* share = waitForForm<dori::KivUploadPatchForm>();
    ASSERT_NE (share, nullptr);

    // The share signs in again first; that reply is slow, and the guitarist closes the window meanwhile.
    Reply slow = test::ForumStandIn::jsonReply (R"({"error": "invalid_grant", "error_description": "late"})");
    slow.delayMs = 1500;
    // Queued for auth_refresh, the first request a share makes. The delay leaves the 10 ms poll
    // below ample time to find the progress window and close it before the reply arrives.
    standIn.queueActionReply ("auth_refresh", slow);

    // Made before the click, since the progress window then runs its own loop and the test does
    // not get control back until it ends. Leaving with 0 is taken as a cancel, as the error text
    // below shows.
    const StepWhen cancel ([] { return test::findAlert ("Share patch...") != nullptr; },
                           [] { test::findAlert ("Share patch...")->exitModalState (0); });

    share->getNameEditor().setText ("Withdrawn");
    share->getCommentsEditor().setText ("Never mind");
    share->getShareButton().triggerClick();

    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; }, 20000));
    EXPECT_TRUE (cancel.hasRun());
    EXPECT_EQ (errorText(), "Operation cancelled by user");
    // The very same form is still open, so what was typed is not lost with the cancelled share.
    EXPECT_EQ (forum->getOpenForm(), share);

    // The request's thread ends on its own; nothing is shared and the pedal is not left busy.
    test::pumpMessages (4000);
    // The 4000 ms wait outlasts the 1500 ms reply, so a share carried on in the background would
    // have shown up by now.
    EXPECT_FALSE (standIn.getActions().contains ("share_patch"));
    EXPECT_TRUE (standIn.getThreads().empty());
    EXPECT_FALSE (client->getShownDevice()->isBusy());
}

TEST_F (ForumSession, ACancelledSignInAnswersCancelledAndChangesNoSession)
{
    // A reply that grants the sign-in, not an error: if the late answer were still taken after the
    // cancel, the session and user id checked at the end would show it.
    Reply slow = test::ForumStandIn::jsonReply (R"({"user_id": 1, "access_token": "a", "refresh_token": "r"})");
    slow.delayMs = 1500;
    standIn.queueActionReply ("auth", slow);

    const StepWhen cancel ([] { return test::findAlert ("Authentication...") != nullptr; },
                           [] { test::findAlert ("Authentication...")->exitModalState (0); });

    EXPECT_TRUE (perform (10017));
    auto* form = waitForForm<dori::KivLoginForm>();
    ASSERT_NE (form, nullptr);
    ASSERT_TRUE (test::pumpMessagesUntil ([form] { return form->getLoginButton().isEnabled(); }, 20000));
    form->getUserNameEditor().setText ("demo");
    form->getPasswordEditor().setText ("demo");
    // The steps of signInThroughForm() are repeated without its last wait, which looks for a
    // sign-in that must not happen here.
    form->getLoginButton().triggerClick();

    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; }, 20000));
    EXPECT_EQ (errorText(), "Operation cancelled by user");
    test::pumpMessages (3000);
    EXPECT_FALSE (forum->isSignedIn());
    EXPECT_EQ (forum->getUserId(), juce::String());
    EXPECT_FALSE (client->getShownDevice()->isBusy());
}

TEST_F (ForumSession, AShareFormThatCannotReadThePatchIsNotShownAndNothingStaysOpen)
{
    EXPECT_TRUE (perform (10017));
    ASSERT_TRUE (signInThroughForm ("demo", "demo", true));
    ASSERT_NE (waitForForm<dori::KivUploadPatchForm>(), nullptr);
    closeBoxes();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return forum->getOpenForm() == nullptr; }, 5000));

    {
        // No file can be written, so the patch cannot be put into its temporary file (the share form is made
        // once the connectivity check has answered).
        const test::FileSizeLimit nothing (0);
        EXPECT_TRUE (perform (10017));
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; }, 20000));
    }

    // Read after the limit is lifted, as the error box is still open. The sign-in was done before
    // the limit was set, so the failure can only come from making the share form.
    EXPECT_EQ (errorText(), "Unable to create temp patch file");
    EXPECT_EQ (forum->getOpenForm(), nullptr);
    // Counts the dialogs themselves, because a form that was built and then given up could stay
    // open without the forum manager knowing it.
    EXPECT_EQ (cmn::CallOutDialog::getOpenCount(), 0);
}

TEST_F (ForumSession, APedalComingOrGoingClosesTheOpenForm)
{
    EXPECT_TRUE (perform (10017));
    // The form of a user not yet signed in is enough here; no session is needed to have something
    // open.
    ASSERT_NE (waitForForm<dori::KivLoginForm>(), nullptr);

    // Unplugged, the pedal goes silent and the program closes it.
    ASSERT_TRUE (layer->removePortPair ("dori V3i 1"));
    // The editor learns of the unplugging only from the pedal's silence, hence a longer limit than
    // the 20 s used elsewhere.
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return forum->getOpenForm() == nullptr; }, 30000));
}

} // namespace
