#include "editor/online/KivForumManager.h"
#include "editor/online/KivLoginForm.h"
#include "editor/online/KivOnlineBrowser.h"
#include "tests/online/ForumWindowFixture.h"
#include "tests/support/ProcessTree.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"
#include "tests/support/net/DemoSignIn.h"

#include <algorithm>
#include <unistd.h>

namespace
{

/** The main window with the forum stand-in, in a HOME of its own: the cache, data and temporary folders lie
    under it, set before the window (and its web view's processes) start, so that everything the program and
    its web view leave behind can be looked through afterwards.
*/
class OnlineBrowserTrace : public test::ForumWindowFixture
{
protected:
    void SetUp() override
    {
        for (const auto* folder : { ".cache", ".local/share", "tmp" })
            ASSERT_TRUE (home.getChildFile (folder).createDirectory().wasOk());

        ForumWindowFixture::SetUp();

        if (HasFatalFailure())
            return;

        standIn.addUser (userName, password);
    }

    /** The sign-in form, filled with this test's account and sent. */
    bool signIn() { return test::signInAs (*forum, userName, password); }

    dori::KivOnlineBrowser* browser() const
    {
        auto view = editor();
        return view != nullptr ? view->getOnlineBrowser() : nullptr;
    }

    bool browserAddressWasAsked() const
    {
        for (const auto& request : standIn.getLog())
            if (request.path == "/forums/browser.php" && request.getParam ("password") == password)
                return true;

        return false;
    }

    /** Every file under the folder (links not followed) that holds the text as UTF-8 or UTF-16. */
    static juce::StringArray filesHolding (const juce::File& folder, const juce::String& text)
    {
        const juce::MemoryBlock utf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
        juce::MemoryBlock utf16;

        for (const auto* c = text.toUTF16().getAddress(); *c != 0; ++c)
        {
            const char bytes[] = { (char)(*c & 0xff), (char)(*c >> 8) };
            utf16.append (bytes, 2);
        }

        juce::StringArray found;

        for (const auto& entry :
             juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        {
            juce::MemoryBlock content;

            if (! entry.getFile().loadFileAsData (content))
                continue;

            const auto holds = [&content] (const juce::MemoryBlock& bytes)
            {
                const auto* begin = static_cast<const char*> (content.getData());
                const auto* end = begin + content.getSize();
                const auto* wanted = static_cast<const char*> (bytes.getData());
                return std::search (begin, end, wanted, wanted + bytes.getSize()) != end;
            };

            if (holds (utf8) || holds (utf16))
                found.add (entry.getFile().getRelativePathFrom (folder));
        }

        return found;
    }

    // Letters and dashes only, so that the address carries it as it is; nothing else in a HOME looks like it.
    const juce::String userName{ "wren" }, password{ "Lantern-7Qx-Wren-Harbour" };

    test::TempHome home;
    test::ScopedEnvironment homeVariable{ "HOME", home.getFolder().getFullPathName() };
    test::ScopedEnvironment cacheVariable{ "XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName() };
    test::ScopedEnvironment dataVariable{ "XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName() };
    test::ScopedEnvironment temporaryVariable{ "TMPDIR", home.getChildFile ("tmp").getFullPathName() };
};

TEST_F (OnlineBrowserTrace, ABrowserSessionLeavesThePasswordInNoFileUnderTheHome)
{
    ASSERT_TRUE (perform (10001));
    ASSERT_TRUE (signIn());
    ASSERT_TRUE (
        test::pumpMessagesUntil ([this] { return client->isOnlineModeShown() && browser() != nullptr; }, 30000));

    // The patch list has come, through the address that carries the password.
    auto* shown = browser();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return browserAddressWasAsked(); }, 30000));
    ASSERT_TRUE (test::pumpMessagesUntil ([shown] { return ! shown->hasWaitCursor(); }, 30000));

    // A look at the list: the web view's cache writes what it stored about a second after the page came.
    test::pumpMessages (2500);

    // The web view's processes, taken while they run: once the view's own process has gone, its helpers are no
    // longer under this one, and what they write can still be on its way.
    const auto webViewProcesses = test::ProcessTree::descendantsOf (getpid());
    ASSERT_FALSE (webViewProcesses.empty());

    auto* returnButton = shown->getToolbar().getReturnButton();
    ASSERT_NE (returnButton, nullptr);
    returnButton->triggerClick();
    ASSERT_TRUE (
        test::pumpMessagesUntil ([this] { return client->isEditorModeShown() && browser() == nullptr; }, 10000));

    const auto allEnded = [&webViewProcesses]
    {
        for (const auto& process : webViewProcesses)
            if (! test::ProcessTree::hasEnded (process))
                return false;

        return true;
    };

    EXPECT_TRUE (test::pumpMessagesUntil (allEnded, 15000))
        << "still running: " << test::ProcessTree::describe (webViewProcesses);

    const auto holding = filesHolding (home.getFolder(), password);
    EXPECT_TRUE (holding.isEmpty()) << "the password is in " << holding.joinIntoString (", ");
}

} // namespace
