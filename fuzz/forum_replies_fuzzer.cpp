// Feeds arbitrary bytes to the forum client as the reply of every request, through the JSON reader into the
// four reply parsers, and as the four stored "forum." settings. Nothing may crash, a reply the parsers refuse
// changes nothing, and a stored value that does not decipher or decode leaves its field empty.
//
// Input: one header byte, then the reply. The header's lowest bit asks for a stored session as well; then the
// reply ends at the first NUL byte and the four settings ("remember me", the two tokens and the avatar) follow,
// each ended by a NUL. The reply thus starts at the second byte whatever the rest holds, so a seed written as
// "0{...}" reaches every parser whole, and the settings never take bytes from it.
//
// The avatar address of a user reply is fetched only when it names a web site; the fuzzer keeps the network out
// by dropping such addresses before the user reply is parsed.

#include "common/app/AppBase.h"
#include "common/base/AddressEscapes.h"
#include "common/base/UrlOpener.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivForumRequestRunner.h"
#include "editor/online/KivForumRequests.h"
#include "editor/wiring/KivWiring.h"

#include "fuzz/FuzzedText.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

namespace
{
struct Program
{
    Program()
    {
        setenv ("HOME", juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toRawUTF8(), 1);
        juce::MessageManager::getInstance();
        dori::KivWiring::install();

        // The application object's crash handler ends the process quietly; libFuzzer's own handlers are put back,
        // so that a crash or an abort is reported with its input.
        const int fatalSignals[] = { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS };
        struct sigaction fuzzerHandlers[std::size (fatalSignals)];

        for (size_t i = 0; i < std::size (fatalSignals); ++i)
            sigaction (fatalSignals[i], nullptr, &fuzzerHandlers[i]);

        app = dori::KivMain::getInstance();

        for (size_t i = 0; i < std::size (fatalSignals); ++i)
            sigaction (fatalSignals[i], &fuzzerHandlers[i], nullptr);

        // The program ends its devices before the process ends; this one ends them as a static, at exit. The list of
        // the forum's request runners is made first so that it goes after them: the forum manager stops the runners
        // still going as it ends, and a stored avatar's decode has started one.
        dori::KivForumRequestRunner::stopAll (0);
        devices = std::make_shared<dori::KivHrdwDeviceManager>();
        forum = devices->getForumManager();
    }

    dori::KivMain* app = nullptr;
    std::shared_ptr<dori::KivHrdwDeviceManager> devices;
    dori::KivForumManager* forum = nullptr;
};

void check (bool condition)
{
    if (! condition)
        std::abort();
}

void parseReplies (const juce::String& text)
{
    juce::var holder;
    auto* reply = dori::KivForumRequests::parseReply (text, holder);
    const auto unexpected = dori::KivForumManager::getUnexpectedResponseText();

    juce::String userId ("u"), access ("a"), refresh ("r"), scope ("s");
    const auto auth = dori::KivForumRequests::parseAuthReply (reply, userId, access, refresh, scope);
    check (auth.isEmpty() || auth == unexpected);
    check (auth.isNotEmpty() || (userId.isNotEmpty() && access.isNotEmpty() && refresh.isNotEmpty()));

    check (dori::KivForumRequests::parseErrorReply (reply).isNotEmpty());

    juce::String title, permalink;
    dori::KivAttachmentList attachments;
    const auto thread = dori::KivForumRequests::parseThreadReply (reply, title, permalink, attachments);
    check (thread.isEmpty() || (thread == unexpected && attachments.empty()));

    for (auto& attachment : attachments)
        check (attachment != nullptr && attachment->id != 0 && attachment->data.isEmpty());

    if (reply == nullptr)
        return;

    if (auto* user = reply->getProperty ("user").getDynamicObject())
    {
        // An address whose escapes are not text is refused before it is read (and reading it here would stop the
        // run at the framework's assertion).
        if (auto* links = user->getProperty ("links").getDynamicObject())
            if (const auto avatar = links->getProperty ("avatar").toString();
                cmn::AddressEscapes::decodeToText (avatar) && cmn::UrlOpener::isWebAddress (juce::URL (avatar)))
                links->removeProperty ("avatar");

        juce::String id, name;
        juce::Image avatar;
        check (dori::KivForumRequests::parseUserInfo (user, id, name, avatar).isEmpty());
        check (! avatar.isValid());
    }
}

void loadStoredSession (Program& program, const std::string& stored)
{
    auto* settings = program.app->getSettings();

    if (settings == nullptr || program.forum == nullptr)
        return;

    std::string fields[4];
    size_t index = 0;

    for (const auto c : stored)
        if (c != '\0')
            fields[index] += c;
        else if (++index == 4)
            break;

    settings->setValue ("forum.remember.me", fuzz::textOf (fields[0]));
    settings->setValue ("forum.token1", fuzz::textOf (fields[1]));
    settings->setValue ("forum.token2", fuzz::textOf (fields[2]));
    settings->setValue ("forum.avatar", fuzz::textOf (fields[3]));

    program.forum->loadSession();

    // The avatar is always a picture: the user's, or the built-in one.
    check (program.forum->getAvatar().isValid());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Program program;

    if (size == 0)
        return 0;

    const auto storedSession = (data[0] & 1) != 0;
    const std::string rest (reinterpret_cast<const char*> (data) + 1, size - 1);

    if (! storedSession)
    {
        parseReplies (fuzz::textOf (rest));
        return 0;
    }

    const auto replyEnd = std::min (rest.find ('\0'), rest.size());
    loadStoredSession (program, rest.substr (std::min (replyEnd + 1, rest.size())));
    parseReplies (fuzz::textOf (rest.substr (0, replyEnd)));
    return 0;
}
