/*
 * Follows an update from the version text to the saved file. A LatestVersionChecker fetches a JSON
 * document from a local HTTP server and compares the version in it with the running one; the user
 * dialog shows the result and the LatestVersionDownloader stores the file it points to. Both hand
 * their addresses to UrlOpener, whose function a RecordingOpener replaces so that no browser
 * starts. The dialog and downloader fixtures derive from the checker's fixture and reuse its
 * server and its check method. A reply has to be set on the server before the check starts, and
 * effects of clicks and listener calls appear only after messages were pumped.
 */
#include "common/app/Version.h"
#include "common/base/UrlOpener.h"
#include "common/update/LatestVersionChecker.h"
#include "common/update/LatestVersionDownloader.h"
#include "common/update/LatestVersionUserDialog.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/net/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Only compared and recorded as text in these tests; downloads that are really fetched use
// addresses on the local server instead.
const juce::String downloadAddress ("https://corvane.example/download/corvane-vora_4.4.0_amd64.deb");
const juce::String releaseNotes ("Patches load twice as fast.\nThe tuner keeps its reference pitch.");

juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // The var takes shared ownership of the raw pointer by reference counting, so the object is
    // freed with the last var that refers to it.
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : members)
        object->setProperty (key, value);
    return juce::var (object);
}

/** A document whose other systems always offer a newer version, so that reading the wrong member shows. */
juce::String documentWithEntry (const juce::var& linuxEntry)
{
    // 99.0.0 is higher than any version a test offers under "Linux", so a checker that read a
    // neighbouring member would report the wrong result.
    const auto elsewhere = makeObject ({ { "version", "99.0.0" }, { "url", "https://corvane.example/other" } });
    return juce::JSON::toString (
        makeObject ({ { "Windows", elsewhere }, { "Linux", linuxEntry }, { "OSX", elsewhere } }));
}

juce::String makeDocument (const juce::String& version)
{
    return documentWithEntry (makeObject (
        { { "version", version }, { "notes", releaseNotes }, { "url", downloadAddress }, { "size", 12345 } }));
}

/** Records what would have gone to the browser, and puts the desktop's opener back afterwards. */
class RecordingOpener
{
public:
    // The function captures this, so the object has to stay where it is until its destructor has
    // put the previous function back. Several recorders must end in the reverse order of their
    // creation, or an older one would be reinstated after its death.
    RecordingOpener()
    {
        // Installed in the constructor's body, when the lock and the list already exist. The call
        // hands back the function it replaces.
        previous = cmn::UrlOpener::setFunction (
            [this] (const juce::URL& url)
            {
                // Guards the list in case an address is opened on a thread other than the one that
                // reads the record.
                const juce::ScopedLock sl (lock);
                // The flag keeps the query parameters in the text, so an address is recorded
                // whole.
                opened.add (url.toString (true));
                // Reports success, so the callers behave as if the browser had started.
                return true;
            });
    }

    ~RecordingOpener() { cmn::UrlOpener::setFunction (previous); }

    // Returns a copy made under the lock, which the test can compare while further addresses come
    // in.
    juce::StringArray getOpened() const
    {
        const juce::ScopedLock sl (lock);
        return opened;
    }

private:
    cmn::UrlOpener::Function previous;
    juce::CriticalSection lock;
    juce::StringArray opened;
};

// Notes what it can observe during the call itself: the thread, and whether the checker has
// already decided. Several listeners append their identity to one shared vector, which shows the
// order they were told in.
class RecordingListener : public cmn::LatestVersionChecker::Listener
{
public:
    RecordingListener (std::vector<int>& callOrder, int id)
        : order (callOrder)
        , identity (id)
    {
    }

    void latestVersionCheckFinished (cmn::LatestVersionChecker& checker) override
    {
        ++calls;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        sawNewVersion = checker.isNewVersionFound();
        order.push_back (identity);
    }

    // Refers to the test's vector, which must therefore be declared before the listener.
    std::vector<int>& order;
    int identity;
    int calls = 0;
    bool onMessageThread = false;
    bool sawNewVersion = false;
};

// Measures elapsed time with JUCE's high-resolution counter, running the work on the calling
// thread. The result includes any delay of a loaded machine, so the limits in the tests are
// generous.
double millisecondsOf (const std::function<void()>& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

// Searches depth first and returns the first match, looking inside a child before moving on to its
// next sibling. The parent's own name is not considered.
juce::Component* findChildNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            return child;

        if (auto* found = findChildNamed (*child, name))
            return found;
    }
    return nullptr;
}

// A missing label yields a text that names it, so a failed comparison says which label was not
// found instead of crashing on a null pointer.
juce::String labelText (juce::Component& parent, const juce::String& name)
{
    auto* label = dynamic_cast<juce::Label*> (findChildNamed (parent, name));
    return label != nullptr ? label->getText() : juce::String ("<no label " + name + ">");
}

// True means that the button was found, not that its action has run: triggerClick only posts a
// message, so the caller has to pump messages before it looks at the effect.
bool click (juce::Component& parent, const juce::String& buttonName)
{
    auto* button = dynamic_cast<juce::Button*> (findChildNamed (parent, buttonName));
    if (button == nullptr)
        return false;

    button->triggerClick();
    return true;
}

// Looks only at top-level components on the desktop, since a dialog window is one of these and not
// a child of another component.
juce::DialogWindow* findDialogWindow (const juce::String& title)
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (window->getName() == title)
                return window;
    return nullptr;
}

// Also serves TearDown for finding a dialog that a test left open.
const juce::String dialogTitle ("A new version of \"Corvane Vora\" is available");
} // namespace

//==============================================================================
TEST (Version, SplitsTheVersionTextAtDotsAndCommas)
{
    struct Case
    {
        const char* text;
        int major, minor, build;
    };

    // Empty parts are skipped, so "4..3" reads as 4, 3, 0, while a part without a number keeps its
    // place as 0, so "4.x.2" reads as 4, 0, 2. Only leading digits count: "1-beta" gives 1, but
    // "v4" gives 0. Missing parts become 0 and a fourth part is ignored.
    for (const auto& c :
         { Case{ "4.3.1", 4, 3, 1 }, Case{ "4,3,1", 4, 3, 1 }, Case{ "4..3", 4, 3, 0 }, Case{ " 4 . 3 . 1 ", 4, 3, 1 },
           Case{ "4.3,2", 4, 3, 2 }, Case{ "5", 5, 0, 0 }, Case{ "", 0, 0, 0 }, Case{ "4.x.2", 4, 0, 2 },
           Case{ "4.3.1-beta", 4, 3, 1 }, Case{ "v4.3.1", 0, 3, 1 }, Case{ "4.3.1.7", 4, 3, 1 } })
    {
        SCOPED_TRACE (c.text);
        const cmn::Version version (c.text);
        EXPECT_EQ (version.major, c.major);
        EXPECT_EQ (version.minor, c.minor);
        EXPECT_EQ (version.build, c.build);
        // The original text is kept as given, with its commas and spaces, and is not rebuilt from
        // the numbers.
        EXPECT_EQ (version.getVersionText(), c.text);
    }
}

TEST (Version, CopiesEveryField)
{
    cmn::Version original ("4,3,1");
    // Set after construction, so a copy that merely parsed the version text again would lose it.
    original.suffix = "free";

    const cmn::Version copy (original);
    // Starts with other numbers in all three parts, so a part the assignment left out would show.
    cmn::Version assigned ("9.9.9");
    assigned = original;

    const cmn::Version* copies[] = { &copy, &assigned };

    for (const auto* version : copies)
    {
        EXPECT_EQ (version->getVersionText(), "4,3,1");
        EXPECT_EQ (version->productName, "Corvane Vora");
        EXPECT_EQ (version->suffix, "free");
        // Packs the three parts into one number: 4 * 100 + 3 * 10 + 1 = 431.
        EXPECT_EQ (version->major * 100 + version->minor * 10 + version->build, 431);
    }
}

//==============================================================================
class LatestVersionCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (server.isListening()); }

    std::unique_ptr<cmn::LatestVersionChecker> makeChecker (const juce::String& path = "/update.json")
    {
        return std::make_unique<cmn::LatestVersionChecker> (server.getUrl (path), running);
    }

    // Sets the reply, runs one complete check and returns the finished checker for inspection. It
    // uses EXPECT instead of ASSERT because GoogleTest's fatal assertions can only return from
    // functions without a result; a failed wait is therefore recorded and the test goes on.
    std::unique_ptr<cmn::LatestVersionChecker> check (int status, const juce::String& body)
    {
        server.setReply ("/update.json", status, body);
        auto checker = makeChecker();
        // Waited for as long as the check's own time limit and then some: what is checked here is how it ends, and
        // the reading of the deepest reply took over 5 s on a loaded machine.
        EXPECT_TRUE (checker->checkAndWait (cmn::LatestVersionChecker::requestTimeLimitMs + 5000));
        EXPECT_TRUE (checker->isFinished());
        return checker;
    }

    const cmn::Version running{ "4.3.1" };
    test::LocalHttpServer server;
};

TEST_F (LatestVersionCheckerTest, FindsANewerVersionOnlyWhenTheReceivedThreePartNumberIsHigher)
{
    struct Case
    {
        const char* received;
        bool newer;
    };

    for (const auto& c : { Case{ "4.3.1", false }, Case{ "4.3.2", true }, Case{ "4.4.0", true }, Case{ "5.0.0", true },
                           Case{ "4.2.9", false }, Case{ "3.9.9", false }, Case{ "4.10.0", true },
                           Case{ "4.3.10", true }, Case{ "4.4", false }, Case{ "4.4.0.1", false },
                           Case{ "5,0,0", false }, Case{ "4..9", false }, Case{ "05.0.0", true } })
    {
        SCOPED_TRACE (c.received);
        const auto checker = check (200, makeDocument (juce::String (c.received)));

        EXPECT_EQ (checker->isNewVersionFound(), c.newer);
        // Address and notes are filled only for a newer version, so a caller cannot offer a
        // download of the same or an older one.
        EXPECT_EQ (checker->getDownloadAddress(), c.newer ? downloadAddress : juce::String());
        EXPECT_EQ (checker->getReleaseNotes(), c.newer ? releaseNotes : juce::String());
    }
}

TEST_F (LatestVersionCheckerTest, KeepsTheNotesAddressSizeAndNumbersOfANewerVersion)
{
    struct Case
    {
        const char* name;
        juce::var size;
        juce::int64 expected;
    };

    // 5000000000 does not fit into 32 bits, whose unsigned maximum is 4294967295, and so checks
    // that the size stays 64 bits wide on its way through. A size given as text is converted.
    for (const auto& c : { Case{ "number", juce::var (5000000000LL), 5000000000LL },
                           Case{ "text", juce::var ("12345"), 12345 }, Case{ "missing", juce::var(), 0 } })
    {
        SCOPED_TRACE (c.name);
        auto entry = makeObject ({ { "version", "4.4.0" }, { "notes", releaseNotes }, { "url", downloadAddress } });
        // A void var stands for a member that is left out, which must read as size 0 and not spoil
        // the rest of the entry.
        if (! c.size.isVoid())
            entry.getDynamicObject()->setProperty ("size", c.size);

        const auto checker = check (200, documentWithEntry (entry));

        ASSERT_TRUE (checker->isNewVersionFound());
        EXPECT_EQ (checker->getReleaseNotes(), releaseNotes);
        EXPECT_EQ (checker->getDownloadAddress(), downloadAddress);
        EXPECT_EQ (checker->getDownloadSize(), c.expected);
        EXPECT_EQ (checker->getMajorVersion(), 4);
        EXPECT_EQ (checker->getMinorVersion(), 4);
        EXPECT_EQ (checker->getBuildVersion(), 0);
    }

    // Notes are optional: the version still counts as new and the notes are empty.
    const auto withoutNotes =
        check (200, documentWithEntry (makeObject ({ { "version", "4.3.2" }, { "url", downloadAddress } })));
    EXPECT_TRUE (withoutNotes->isNewVersionFound());
    EXPECT_EQ (withoutNotes->getReleaseNotes(), "");
}

TEST_F (LatestVersionCheckerTest, EndsWithoutANewVersionForEveryBrokenOrIncompleteReply)
{
    // Higher than the running 4.3.1, so any reply that was accepted by mistake would show as a new
    // version.
    const auto newer = makeDocument ("9.0.0");

    struct Case
    {
        const char* name;
        int status;
        juce::String body;
    };

    for (const auto& c : {
             Case{ "not JSON", 200, "<html><body>Maintenance</body></html>" },
             Case{ "cut-off JSON", 200, newer.dropLastCharacters (5) },
             Case{ "empty body", 200, "" },
             Case{ "a JSON array", 200, "[" + newer + "]" },
             Case{ "a JSON text", 200, "\"9.0.0\"" },
             Case{ "no member for this system", 200,
                   R"({"Windows": {"version": "9.0.0", "url": "https://x.example/"}})" },
             Case{ "the member is no object", 200, R"({"Linux": "9.0.0"})" },
             Case{ "no url", 200, documentWithEntry (makeObject ({ { "version", "9.0.0" }, { "notes", "n" } })) },
             Case{ "an empty url", 200, documentWithEntry (makeObject ({ { "version", "9.0.0" }, { "url", "" } })) },
             Case{ "no version", 200, documentWithEntry (makeObject ({ { "url", downloadAddress } })) },
             // The framework's reader overflows on the first, and descends once per bracket of the second until
             // the stack runs out.
             Case{ "a size beyond 64 bits", 200,
                   R"({"Linux": {"version": "9.0.0", "url": "https://x.example/", "size": 99999999999999999999}})" },
             Case{ "nested half a million deep", 200,
                   R"({"Linux": )" + juce::String::repeatedString ("[", 500000) + "}" },
             Case{ "not found", 404, newer },
             Case{ "server error", 500, newer },
         })
    {
        SCOPED_TRACE (c.name);
        const auto checker = check (c.status, c.body);

        EXPECT_FALSE (checker->isNewVersionFound());
        EXPECT_EQ (checker->getDownloadAddress(), "");
        // The HTTP status is kept even when the body is of no use, so a failed read of a 200 reply
        // can be told from a 404 or 500.
        EXPECT_EQ (checker->getStatusCode(), c.status);
        EXPECT_EQ (checker->getMajorVersion() * 100 + checker->getMinorVersion() * 10 + checker->getBuildVersion(), 431)
            << "the running version's numbers stay when nothing was parsed";
    }
}

TEST_F (LatestVersionCheckerTest, NamesWhyAnAnswerWasNoValidOneAndNothingForAValidOne)
{
    const juce::String unreadable ("the update server's answer could not be read.");

    struct Case
    {
        const char* name;
        int status;
        juce::String body;
        juce::String reason;
    };

    // A reply can be valid without offering anything, and then the reason stays empty. An address
    // is required only when the version is newer: 4.3.1 without one is a valid answer, 9.0.0
    // without one is unreadable. An HTTP error is named by its status, even though the body sent
    // with it would have parsed.
    for (const auto& c : {
             Case{ "the same version", 200, makeDocument ("4.3.1"), {} },
             Case{ "an older version", 200, makeDocument ("4.2.0"), {} },
             Case{ "a newer version", 200, makeDocument ("4.3.2"), {} },
             Case{ "the same version without an address",
                   200,
                   documentWithEntry (makeObject ({ { "version", "4.3.1" } })),
                   {} },
             Case{ "not found", 404, makeDocument ("4.3.2"), "the update server answered with HTTP status 404." },
             Case{ "not JSON", 200, "<html><body>Maintenance</body></html>", unreadable },
             Case{ "empty body", 200, "", unreadable },
             Case{ "a JSON array", 200, "[" + makeDocument ("4.3.2") + "]", unreadable },
             Case{ "no member for this system", 200, R"({"Windows": {"version": "9.0.0", "url": "https://x/"}})",
                   unreadable },
             Case{ "no version", 200, documentWithEntry (makeObject ({ { "url", downloadAddress } })), unreadable },
             Case{ "a version of two parts", 200, makeDocument ("4.4"), unreadable },
             Case{ "a version that is no number", 200, makeDocument ("4.x.1"), unreadable },
             Case{ "a newer version without an address", 200,
                   documentWithEntry (makeObject ({ { "version", "9.0.0" } })), unreadable },
         })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (check (c.status, c.body)->getFailureReason(), c.reason);
    }

    cmn::LatestVersionChecker unanswered (
        "http://127.0.0.1:" + juce::String (test::LocalHttpServer::findClosedPort()) + "/update.json", running);
    // True here only means that the check ended in time; that it failed is told by the reason.
    ASSERT_TRUE (unanswered.checkAndWait (5000));
    EXPECT_EQ (unanswered.getFailureReason(), "the update server did not answer.");
}

TEST_F (LatestVersionCheckerTest, TakesAnAnswerThatIsNoUtf8ForAnUnreadableOneWithoutTheFrameworksAssertion)
{
    // A newer version's document whose notes hold a byte that no UTF-8 text has.
    const auto text = makeDocument ("9.0.0");
    // The index counts characters but is used below as a byte offset. The two agree because the
    // document has nothing but ASCII before the notes.
    const auto notes = text.indexOf ("Patches load");
    ASSERT_GE (notes, 0);

    test::LocalHttpServer::Reply reply;
    // The reply is put together from bytes: the text up to the notes, the byte 0xFF, and then the
    // rest. The JSON around it stays intact, so the stray byte is the only thing wrong with the
    // answer.
    reply.bytes.append (text.toRawUTF8(), (size_t)notes);
    reply.bytes.append ("\xff", 1);
    reply.bytes.append (text.toRawUTF8() + notes, text.getNumBytesAsUTF8() - (size_t)notes);
    server.setReply ("/update.json", reply);

    // A debug build of the framework reports a failed assertion on the error stream and goes on.
    testing::internal::CaptureStderr();
    const auto checker = makeChecker();
    EXPECT_TRUE (checker->checkAndWait (5000));
    // Ends the capture before the checks, so that their own messages are not swallowed. The
    // capture has to span the whole check, because the answer is read within it.
    const auto reported = testing::internal::GetCapturedStderr();

    EXPECT_FALSE (checker->isNewVersionFound());
    EXPECT_EQ (checker->getFailureReason(), "the update server's answer could not be read.");
    EXPECT_EQ (reported.find ("Assertion"), std::string::npos) << reported;
}

TEST_F (LatestVersionCheckerTest, AsksWithOnePlainGetAndFollowsARedirect)
{
    test::LocalHttpServer::Reply moved;
    // The first path answers 302 and points to the second, where the document lies.
    moved.status = 302;
    moved.extraHeaders = "Location: " + server.getUrl ("/update.json") + "\r\n";
    server.setReply ("/old/update.json", moved);
    server.setReply ("/update.json", 200, makeDocument ("4.4.0"));

    auto checker = makeChecker ("/old/update.json");
    ASSERT_TRUE (checker->checkAndWait (5000));

    EXPECT_TRUE (checker->isNewVersionFound());
    // The status belongs to the last reply, not to the redirect that led there.
    EXPECT_EQ (checker->getStatusCode(), 200);
    // Comparing the complete list of request lines also rules out an extra HEAD request or a
    // repeated GET.
    EXPECT_EQ (server.getRequestLines(),
               juce::StringArray ("GET /old/update.json HTTP/1.1", "GET /update.json HTTP/1.1"));
}

TEST_F (LatestVersionCheckerTest, DecidesAnewOnEveryCheck)
{
    server.setReply ("/update.json", 200, makeDocument ("4.4.0"));
    auto checker = makeChecker();
    ASSERT_TRUE (checker->checkAndWait (5000));
    ASSERT_TRUE (checker->isNewVersionFound());

    // The same checker is used again, so a result left over from the first check would show here.
    server.setReply ("/update.json", 200, makeDocument ("4.3.1"));
    ASSERT_TRUE (checker->checkAndWait (5000));
    EXPECT_FALSE (checker->isNewVersionFound());

    // The body still offers a newer version; the status alone has to make the check fail.
    server.setReply ("/update.json", 503, makeDocument ("4.4.0"));
    ASSERT_TRUE (checker->checkAndWait (5000));
    EXPECT_FALSE (checker->isNewVersionFound()) << "an earlier good reply must not count for a failed request";
}

TEST_F (LatestVersionCheckerTest, ComparesWithTheRunningProgramsVersionByDefault)
{
    const auto& current = cmn::Version::current();
    // Built from the running version's own numbers, so the test holds for every release: for 4.3.1
    // the next build is 4.3.2.
    const auto nextBuild =
        juce::String (current.major) + "." + juce::String (current.minor) + "." + juce::String (current.build + 1);
    const auto same =
        juce::String (current.major) + "." + juce::String (current.minor) + "." + juce::String (current.build);

    for (const auto& [received, newer] : { std::pair{ nextBuild, true }, std::pair{ same, false } })
    {
        SCOPED_TRACE (received);
        server.setReply ("/update.json", 200, makeDocument (received));
        // Leaves out the version argument, which the other tests pass in order to fix the running
        // version.
        cmn::LatestVersionChecker checker (server.getUrl ("/update.json"));
        ASSERT_TRUE (checker.checkAndWait (5000));
        EXPECT_EQ (checker.isNewVersionFound(), newer);
    }
}

TEST_F (LatestVersionCheckerTest, EndsQuicklyWithoutANewVersionWhenNoServerListens)
{
    cmn::LatestVersionChecker checker (
        "http://127.0.0.1:" + juce::String (test::LocalHttpServer::findClosedPort()) + "/update.json", running);

    bool inTime = false;
    // The wait may take 3000 ms but has to be over within 2000, so it must have ended because the
    // connection was refused and not because the time ran out.
    const auto elapsed = millisecondsOf ([&] { inTime = checker.checkAndWait (3000); });

    EXPECT_TRUE (inTime);
    EXPECT_LT (elapsed, 2000.0);
    EXPECT_TRUE (checker.isFinished());
    EXPECT_FALSE (checker.isNewVersionFound());
    // No exact value is expected, since no HTTP reply ever arrived.
    EXPECT_NE (checker.getStatusCode(), 200);
}

TEST_F (LatestVersionCheckerTest, GivesUpWaitingForASlowServerAndStopsTheRequestWhenDeleted)
{
    test::LocalHttpServer::Reply slow;
    // Far longer than any limit in this test, so neither the wait nor the deletion can finish
    // early just because the reply came.
    slow.delayMs = 15000;
    slow.body = makeDocument ("4.4.0");
    server.setReply ("/update.json", slow);

    auto checker = makeChecker();
    // Starts as true, so the false expected below must come from the call.
    bool inTime = true;
    const auto waited = millisecondsOf ([&] { inTime = checker->checkAndWait (300); });

    EXPECT_FALSE (inTime);
    EXPECT_LT (waited, 1500.0) << "the caller's wait is bounded";
    EXPECT_FALSE (checker->isFinished());
    EXPECT_FALSE (checker->isNewVersionFound());

    // About 14.7 seconds of the server's delay are left at this point. Finishing within 5 shows
    // that the destructor cancelled the request and did not sit the delay out.
    const auto deleting = millisecondsOf ([&] { checker.reset(); });
    EXPECT_LT (deleting, 5000.0) << "deleting the checker cancels the request instead of waiting for the reply";
}

TEST_F (LatestVersionCheckerTest, DecidesALateResultOnTheMessageThreadForItsListenersLastFirst)
{
    server.setReply ("/update.json", 200, makeDocument ("4.4.0"));
    auto checker = makeChecker();

    std::vector<int> order;
    RecordingListener first (order, 1), second (order, 2);
    checker->addListenerAndStart (&first);
    checker->addListenerAndStart (&second);
    // Adding the first listener again neither registers it twice nor moves it: the order is 2, 1
    // and not 1, 2, 1.
    checker->addListenerAndStart (&first);

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! order.empty(); }, 5000));
    // The wait above ends with the first notification, so this pumps a little longer to catch a
    // call that comes too often.
    test::pumpMessages (100);

    EXPECT_EQ (order, (std::vector<int>{ 2, 1 }));
    EXPECT_TRUE (first.onMessageThread);
    EXPECT_TRUE (first.sawNewVersion);

    // Told once: the next check reaches nobody.
    ASSERT_TRUE (checker->checkAndWait (5000));
    test::pumpMessages (100);
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
}

TEST_F (LatestVersionCheckerTest, LeavesListenersUntoldWhenTheReplyIsNoJsonObject)
{
    for (const auto& body : { juce::String ("[1, 2, 3]"), juce::String ("no JSON") })
    {
        SCOPED_TRACE (body);
        server.setReply ("/update.json", 200, body);
        auto checker = makeChecker();

        std::vector<int> order;
        RecordingListener listener (order, 1);
        checker->addListenerAndStart (&listener);

        // Waits for the end of the check and not for a call, as none is expected. The pumping
        // afterwards gives a wrongly posted notification time to arrive.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return checker->isFinished(); }, 5000));
        test::pumpMessages (200);
        EXPECT_EQ (listener.calls, 0);

        // A listener that was told is dropped by the checker, but this one never was. It is
        // declared after the checker and so dies first, which would leave the checker with a
        // dangling pointer.
        checker->removeListener (&listener);
    }
}

TEST_F (LatestVersionCheckerTest, TellsListenersOfAMissingMemberAsNoNewVersion)
{
    // Valid JSON with an object at the top is enough for the listeners to be told, even without a
    // "Linux" member. Only a reply that is no object leaves them waiting.
    server.setReply ("/update.json", 200, R"({"Windows": {"version": "9.0.0", "url": "https://x.example/"}})");
    auto checker = makeChecker();

    std::vector<int> order;
    RecordingListener listener (order, 1);
    checker->addListenerAndStart (&listener);

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return listener.calls > 0; }, 5000));
    EXPECT_FALSE (listener.sawNewVersion);
}

//==============================================================================
TEST (UrlOpener, PassesOnlyWebAddressesToTheBrowser)
{
    RecordingOpener opener;

    // The scheme is recognised in any case, and shell characters in the query are no reason to
    // refuse.
    for (const auto* accepted : { "https://corvane.example/download/a.deb", "http://corvane.example/",
                                  "HTTPS://corvane.example/a?b=c&d=$(e)" })
    {
        SCOPED_TRACE (accepted);
        EXPECT_TRUE (cmn::UrlOpener::open (juce::URL (accepted)));
    }

    // Refuses other schemes, bare paths, the empty text, an address without a host, and text that
    // a command line would take for an option.
    for (const auto* refused : { "file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)",
                                 "ftp://corvane.example/a.deb", "-n https://corvane.example/", "", "https://" })
    {
        SCOPED_TRACE (refused);
        EXPECT_FALSE (cmn::UrlOpener::open (juce::URL (refused)));
    }

    // Three for the accepted addresses; the refused ones never reached the function that opens.
    EXPECT_EQ (opener.getOpened().size(), 3);
}

TEST (UrlOpener, OpensOnlyFilesThatExist)
{
    RecordingOpener opener;
    const juce::TemporaryFile temporary ("download");
    // TemporaryFile only picks a name, so the file has to be written before it exists. Its
    // destructor deletes it.
    ASSERT_TRUE (temporary.getFile().replaceWithText ("x"));

    EXPECT_TRUE (cmn::UrlOpener::openFile (temporary.getFile()));
    EXPECT_FALSE (cmn::UrlOpener::openFile (temporary.getFile().getSiblingFile ("missing.deb")));
    // A folder exists but is no file, and is refused as well.
    EXPECT_FALSE (cmn::UrlOpener::openFile (temporary.getFile().getParentDirectory()));

    EXPECT_EQ (opener.getOpened(), juce::StringArray (juce::URL (temporary.getFile()).toString (true)));
}

TEST (UrlOpener, StartsTheDesktopsOpenerDetachedWithTheAddressAsItsOnlyArgument)
{
    const auto folder = juce::File::createTempFile ("opener");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto record = folder.getChildFile ("record");
    const auto canary = folder.getChildFile ("canary");

    // The stand-in opener notes its arguments and any socket it inherited, then stays open like a
    // browser would.
    const auto script = folder.getChildFile ("xdg-open");
    // The script sets its own PATH because the test reduces the inherited one to this folder,
    // where ls, grep and mv are not found. It writes to a .part file and renames it, so the record
    // appears complete. The line ending is given as "\n" because a carriage return after /bin/sh
    // would become part of the interpreter's name.
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nPATH=/usr/bin:/bin\n"
                                         "{ printf '%s\\n' \"$#\" \"$1\"; ls -l /proc/$$/fd | grep -c socket; } > \"" +
                                             record.getFullPathName() +
                                             ".part\"\n"
                                             "mv \"" +
                                             record.getFullPathName() + ".part\" \"" + record.getFullPathName() +
                                             "\"\nsleep 3\n",
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    test::LocalHttpServer openSocket; // a socket the opener must not inherit
    // Three ways of running a command in a shell: $(...), backticks and a semicolon. If a shell
    // ever interpreted the address, one of them would create the canary file.
    const juce::String address ("https://corvane.example/d?a=$(touch " + canary.getFullPathName() + ")&b=`touch " +
                                canary.getFullPathName() + "`; touch " + canary.getFullPathName());

    {
        test::ScopedEnvironment path ("PATH", folder.getFullPathName());
        bool started = false;
        const auto elapsed = millisecondsOf ([&] { started = cmn::UrlOpener::launchDetached (address); });
        EXPECT_TRUE (started);
        // The script sleeps for 3 s, so a launch that waited for it could not stay under 2.5 s.
        EXPECT_LT (elapsed, 2500.0) << "the caller does not wait for the browser, which takes 3 s";
    }

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return record.existsAsFile(); }, 5000));
    // The three lines are the number of arguments, the first argument unchanged, and the count of
    // open descriptors that are sockets.
    EXPECT_EQ (juce::StringArray::fromLines (record.loadFileAsString().trimEnd()),
               juce::StringArray ("1", address, "0"));
    EXPECT_FALSE (canary.exists()) << "no shell may see the address";

    {
        // The folder "empty" is never created, so the search finds no program at all.
        test::ScopedEnvironment path ("PATH", folder.getChildFile ("empty").getFullPathName());
        EXPECT_FALSE (cmn::UrlOpener::launchDetached (address)) << "without any opener nothing is started";
    }

    folder.deleteRecursively();
}

//==============================================================================
class LatestVersionUserDialogTest : public LatestVersionCheckerTest
{
protected:
    void SetUp() override
    {
        LatestVersionCheckerTest::SetUp();
        checker = check (200, makeDocument ("4.4.0"));
        ASSERT_TRUE (checker->isNewVersionFound());
    }

    void TearDown() override
    {
        // A test that failed halfway leaves its modal window open. It is closed here because it
        // would block input to other windows and be found by title in the next test.
        if (auto* window = findDialogWindow (dialogTitle))
            window->exitModalState (0);
        // The window is deleted only while messages are processed, hence the pumping.
        test::pumpMessagesUntil ([] { return findDialogWindow (dialogTitle) == nullptr; }, 2000);
    }

    std::unique_ptr<cmn::LatestVersionChecker> checker;
    RecordingOpener opener;
};

TEST_F (LatestVersionUserDialogTest, ShowsTheReleaseNotesWithoutBlockingAndOpensTheDownloadOnOk)
{
    // A SafePointer turns null when its component is deleted, so the checks for nullptr below mean
    // that the window is really gone and not just hidden.
    juce::Component::SafePointer<juce::DialogWindow> window (
        cmn::LatestVersionUserDialog::show (*checker, "Corvane Vora", checker->getReleaseNotes()));

    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), dialogTitle);
    // Being modal while the test runs on shows that show returned at once and did not wait for an
    // answer.
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isResizable());

    auto* dialog = dynamic_cast<cmn::LatestVersionUserDialog*> (window->getContentComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getWidth(), 518);
    EXPECT_EQ (dialog->getHeight(), 269);
    EXPECT_EQ (labelText (*dialog, "Content Label"),
               "A new version of \"Corvane Vora\" is available - would you like to download it?");
    EXPECT_EQ (labelText (*dialog, "Change Log Label"), "Release Notes:");
    EXPECT_EQ (findChildNamed (*dialog, "Overwrite Label"), nullptr);

    auto* notes = dynamic_cast<juce::TextEditor*> (findChildNamed (*dialog, "Change Log"));
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->getText(), releaseNotes);
    EXPECT_TRUE (notes->isReadOnly());
    EXPECT_TRUE (notes->isMultiLine());

    auto* ok = dynamic_cast<juce::Button*> (findChildNamed (*dialog, "OK Button"));
    auto* cancel = dynamic_cast<juce::Button*> (findChildNamed (*dialog, "Cancel Button"));
    ASSERT_TRUE (ok != nullptr && cancel != nullptr);
    EXPECT_EQ (ok->getButtonText(), "OK");
    EXPECT_EQ (cancel->getButtonText(), "Cancel");
    EXPECT_EQ (ok->getBounds(), juce::Rectangle<int> (340, 232, 70, 28));
    EXPECT_EQ (cancel->getBounds(), juce::Rectangle<int> (424, 232, 70, 28));

    // Showing the dialog alone must not open anything; the address is handed over only by the
    // click that follows.
    EXPECT_TRUE (opener.getOpened().isEmpty());
    ok->triggerClick();

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return window == nullptr; }, 2000)) << "OK closes the dialog";
    EXPECT_EQ (opener.getOpened(), juce::StringArray (downloadAddress));
}

TEST_F (LatestVersionUserDialogTest, ClosesWithoutOpeningAnythingOnCancelOrEscape)
{
    {
        juce::Component::SafePointer<juce::DialogWindow> window (
            cmn::LatestVersionUserDialog::show (*checker, "Corvane Vora", releaseNotes));
        ASSERT_NE (window, nullptr);

        ASSERT_TRUE (click (*window, "Cancel Button"));

        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return window == nullptr; }, 2000));
    }

    {
        juce::Component::SafePointer<juce::DialogWindow> window (
            cmn::LatestVersionUserDialog::show (*checker, "Corvane Vora", releaseNotes));
        ASSERT_NE (window, nullptr);

        // Calls the virtual handler directly through the base class, so the test does not depend
        // on the window having the keyboard focus.
        static_cast<juce::Component*> (window.getComponent())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return window == nullptr; }, 2000));
    }

    EXPECT_TRUE (opener.getOpened().isEmpty());
}

TEST_F (LatestVersionUserDialogTest, NamesTheOverwriteFolderWhenGivenOneAndItsButtonDoesNothing)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::Component::SafePointer<juce::DialogWindow> window (
        cmn::LatestVersionUserDialog::show (*checker, "Corvane Vora", releaseNotes, folder));
    ASSERT_NE (window, nullptr);
    auto& dialog = *window->getContentComponent();

    EXPECT_EQ (dialog.getHeight(), 345);
    EXPECT_EQ (labelText (dialog, "Overwrite Label"), "Updating will overwrite everything in the following folder:");
    EXPECT_EQ (labelText (dialog, "Overwrite Path"), folder.getFullPathName());
    // The folder lines make the dialog 345 - 269 = 76 pixels higher, and the buttons move down by
    // the same amount: 232 + 76 = 308.
    EXPECT_EQ (findChildNamed (dialog, "OK Button")->getBounds(), juce::Rectangle<int> (340, 308, 70, 28));

    auto* overwrite = dynamic_cast<juce::Button*> (findChildNamed (dialog, "Overwrite Button"));
    ASSERT_NE (overwrite, nullptr);
    EXPECT_EQ (overwrite->getButtonText(), "Overwrite");
    overwrite->triggerClick();
    test::pumpMessages (100);

    // The window is still there after the messages were handled, so the click neither closed it
    // nor opened anything.
    EXPECT_NE (window, nullptr);
    EXPECT_TRUE (opener.getOpened().isEmpty());
}

TEST_F (LatestVersionUserDialogTest, NeverHandsTheBrowserAnAddressThatIsNoWebAddress)
{
    auto local =
        check (200, documentWithEntry (makeObject ({ { "version", "4.4.0" }, { "url", "file:///etc/passwd" } })));
    // The checker passes on an address that is not empty without judging its scheme; the refusal
    // comes later, when UrlOpener is asked to open it.
    ASSERT_TRUE (local->isNewVersionFound());

    juce::Component::SafePointer<juce::DialogWindow> window (
        cmn::LatestVersionUserDialog::show (*local, "Corvane Vora", ""));
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (click (*window, "OK Button"));

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return window == nullptr; }, 2000));
    EXPECT_TRUE (opener.getOpened().isEmpty());
}

TEST_F (LatestVersionUserDialogTest, SurvivesTheCheckerGoingWhileItIsOpen)
{
    juce::Component::SafePointer<juce::DialogWindow> window (
        cmn::LatestVersionUserDialog::show (*checker, "Corvane Vora", releaseNotes));
    ASSERT_NE (window, nullptr);

    // The dialog must not keep a plain reference to the checker. With the checker gone, OK still
    // closes the window but has no address left to open.
    checker.reset();
    ASSERT_TRUE (click (*window, "OK Button"));

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return window == nullptr; }, 2000));
    EXPECT_TRUE (opener.getOpened().isEmpty());
}

//==============================================================================
class LatestVersionDownloaderTest : public LatestVersionCheckerTest
{
protected:
    void SetUp() override
    {
        LatestVersionCheckerTest::SetUp();
        desktop = juce::File::createTempFile ("desktop");
        ASSERT_TRUE (desktop.createDirectory().wasOk());
    }

    void TearDown() override { desktop.deleteRecursively(); }

    // The address in the document points back to the local server, so the path passed here needs a
    // reply of its own before the download runs.
    std::unique_ptr<cmn::LatestVersionChecker> checkerFor (const juce::String& path)
    {
        auto entry = makeObject ({ { "version", "4.4.0" }, { "url", server.getUrl (path) }, { "size", 20000 } });
        return check (200, documentWithEntry (entry));
    }

    juce::File desktop;
    RecordingOpener opener;
};

TEST_F (LatestVersionDownloaderTest, SavesTheDownloadInTheFolderUnderTheFirstFreeNameAndOpensIt)
{
    // 10 characters repeated 2000 times make 20000 bytes, the size that checkerFor announces.
    const auto content = juce::String::repeatedString ("0123456789", 2000);
    server.setReply ("/files/corvane-vora_4.4.0_amd64.deb", 200, content);
    const auto checker = checkerFor ("/files/corvane-vora_4.4.0_amd64.deb");

    const auto fileName = cmn::LatestVersionDownloader::makeFileName (juce::URL (checker->getDownloadAddress()));
    const auto taken = desktop.getChildFile (fileName);
    // Occupies the name the download would take, which forces the search for a free one.
    ASSERT_TRUE (taken.replaceWithText ("an older download"));

    cmn::LatestVersionDownloader downloader (*checker);
    downloader.setTargetFolder (desktop);
    // Called directly on the test's thread, so the download is over when it returns and the result
    // can be read without waiting.
    downloader.run();

    ASSERT_TRUE (downloader.getResult().wasOk()) << downloader.getResult().getErrorMessage();
    // The number goes before the last extension: with a taken "Name 4.3.deb", the new file is
    // "Name 4.3_1.deb".
    const auto written = desktop.getChildFile (taken.getFileNameWithoutExtension() + "_1" + taken.getFileExtension());
    EXPECT_EQ (written.loadFileAsString(), content);
    EXPECT_EQ (taken.loadFileAsString(), "an older download");
    EXPECT_EQ (opener.getOpened(), juce::StringArray (juce::URL (written).toString (true)));
}

TEST_F (LatestVersionDownloaderTest, FailsWithTheAddressAndWritesNothingWithoutA200Reply)
{
    server.setReply ("/files/gone.deb", 404, "missing");
    const auto checker = checkerFor ("/files/gone.deb");

    cmn::LatestVersionDownloader downloader (*checker);
    downloader.setTargetFolder (desktop);
    downloader.run();

    EXPECT_EQ (downloader.getResult().getErrorMessage(),
               "Failed to download from: " + server.getUrl ("/files/gone.deb"));
    // The folder has to be completely empty, so neither the body of the 404 reply nor an empty or
    // partial file may remain.
    EXPECT_TRUE (desktop.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty());
    EXPECT_TRUE (opener.getOpened().isEmpty());
}

TEST (LatestVersionDownloader, NamesTheFileAfterTheProductAndRunningVersionWithTheAddressesExtension)
{
    const auto& running = cmn::Version::current();
    // Only the major and minor numbers go into the name; the build number is left out.
    const auto stem = running.productName + " " + juce::String (running.major) + "." + juce::String (running.minor);

    struct Case
    {
        const char* address;
        const char* extension;
    };

    // Only the last extension counts, so "tar.gz" gives "gz", and an address without one falls
    // back to "deb". Characters such as $ and brackets are dropped from it, which turns "$(rm)"
    // into "rm".
    for (const auto& c :
         { Case{ "https://corvane.example/d/corvane-vora_4.4.0_amd64.deb", "deb" },
           Case{ "https://corvane.example/d/corvane-vora.tar.gz", "gz" },
           Case{ "https://corvane.example/d/download", "deb" }, Case{ "https://corvane.example/d/setup.$(rm)", "rm" } })
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (cmn::LatestVersionDownloader::makeFileName (juce::URL (c.address)), stem + "." + c.extension);
    }
}
