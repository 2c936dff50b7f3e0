// Feeds arbitrary bytes to the forum client as the reply of every request, through the JSON reader into the
// four reply parsers, and as the four stored "forum." settings. Nothing may crash, a reply the parsers refuse
// changes nothing, and a stored value that does not decipher or decode leaves its field empty.
//
// The avatar address of a user reply is fetched only when it names a web site; the fuzzer keeps the network out
// by dropping such addresses before the user reply is parsed.

#include "common/app/AppBase.h"
#include "common/base/UrlOpener.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/online/KivForumManager.h"
#include "editor/wiring/KivWiring.h"

#include "fuzz/FuzzedText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
struct Program
{
    Program()
    {
        setenv ("HOME", juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toRawUTF8(), 1);
        juce::MessageManager::getInstance();
        dori::KivWiring::install();
        app = dori::KivMain::getInstance();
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
    auto* reply = dori::KivForumManager::parseReply (text, holder);
    const auto unexpected = dori::KivForumManager::getUnexpectedResponseText();

    juce::String userId ("u"), access ("a"), refresh ("r"), scope ("s");
    const auto auth = dori::KivForumManager::parseAuthReply (reply, userId, access, refresh, scope);
    check (auth.isEmpty() || auth == unexpected);
    check (auth.isNotEmpty() || (userId.isNotEmpty() && access.isNotEmpty() && refresh.isNotEmpty()));

    check (dori::KivForumManager::parseErrorReply (reply).isNotEmpty());

    juce::String title, permalink;
    dori::KivAttachmentList attachments;
    const auto thread = dori::KivForumManager::parseThreadReply (reply, title, permalink, attachments);
    check (thread.isEmpty() || (thread == unexpected && attachments.empty()));

    for (auto& attachment : attachments)
        check (attachment != nullptr && attachment->id != 0 && attachment->data.isEmpty());

    if (reply == nullptr)
        return;

    if (auto* user = reply->getProperty ("user").getDynamicObject())
    {
        if (auto* links = user->getProperty ("links").getDynamicObject())
            if (cmn::UrlOpener::isWebAddress (juce::URL (links->getProperty ("avatar").toString())))
                links->removeProperty ("avatar");

        juce::String id, name;
        juce::Image avatar;
        check (dori::KivForumManager::parseUserInfo (user, id, name, avatar).isEmpty());
        check (! avatar.isValid());
    }
}

void loadStoredSession (Program& program, FuzzedDataProvider& input)
{
    auto* settings = program.app->getSettings();

    if (settings == nullptr || program.forum == nullptr)
        return;

    settings->setValue ("forum.remember.me", fuzz::textOf (input.ConsumeRandomLengthString (16)));
    settings->setValue ("forum.token1", fuzz::textOf (input.ConsumeRandomLengthString (256)));
    settings->setValue ("forum.token2", fuzz::textOf (input.ConsumeRandomLengthString (256)));
    settings->setValue ("forum.avatar", fuzz::textOf (input.ConsumeRandomLengthString (4096)));

    program.forum->loadSession();

    // The avatar is always a picture: the user's, or the built-in one.
    check (program.forum->getAvatar().isValid());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Program program;

    FuzzedDataProvider input (data, size);
    const auto storedFirst = input.ConsumeBool();

    if (storedFirst)
        loadStoredSession (program, input);

    parseReplies (fuzz::textOf (input.ConsumeRemainingBytesAsString()));
    return 0;
}
