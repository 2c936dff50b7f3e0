#include "editor/online/KivForumManager.h"

#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/base/AddressEscapes.h"
#include "common/base/BoundedJson.h"
#include "common/base/BoundedPicture.h"
#include "common/base/BoundedWebRead.h"
#include "common/base/OnlineUtils.h"
#include "common/base/UrlOpener.h"
#include "common/controls/CallOutDialog.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivStringEncryptor.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/online/KivForumRequestRunner.h"
#include "editor/online/KivLoginForm.h"
#include "editor/online/KivStoredAvatar.h"
#include "editor/online/KivUploadPatchData.h"
#include "editor/online/KivUploadPatchForm.h"

#include <algorithm>

namespace dori
{

namespace
{
// The key every encryptor of the forum credentials uses; changing it makes stored sign-ins unreadable.
const char* const credentialsKey = "Vqm2Rzx";

constexpr int defaultAvatarResource = 61;
constexpr int maxRedirects = 10;

juce::String decipher (const juce::String& stored)
{
    const auto text = stored.trim();
    return text.isEmpty() ? juce::String() : KivStringEncryptor (credentialsKey).decrypt (text);
}

juce::String encipher (const juce::String& text)
{
    return text.isEmpty() ? juce::String() : KivStringEncryptor (credentialsKey).encrypt (text);
}

bool shouldExit (juce::Thread* thread)
{
    return thread != nullptr && thread->threadShouldExit();
}

/** An opened web reply, or nothing when no reply came back; its body is read within the given bounds. */
struct WebReply
{
    std::unique_ptr<cmn::BoundedWebRead> stream;

    bool opened() const { return stream != nullptr && stream->isOpen(); }
};

WebReply openWeb (const juce::URL& url, bool post, bool collectHeaders, juce::Thread* thread = nullptr,
                  juce::int64 maxBytes = KivForumManager::maxApiReplyBytes)
{
    cmn::BoundedWebRead::Options options;
    options.post = post;
    options.collectHeaders = collectHeaders;
    options.connectionTimeoutMs = KivForumManager::connectionTimeoutMs;
    options.maxRedirects = maxRedirects;
    options.maxBytes = maxBytes;
    options.timeLimitMs = KivForumManager::requestTimeLimitMs;
    return { std::make_unique<cmn::BoundedWebRead> (url, options, thread) };
}

juce::URL apiRequest (const juce::String& action)
{
    return juce::URL (KivForumManager::getApiURL())
        .withParameter ("key", KivForumManager::getApiKey())
        .withParameter ("action", action);
}

constexpr int maxReplyNesting = 256;

/** One API request's reply object, or the text to return instead: the caller's for no stream and for a
    request the user withdrew, "Unexpected server response" for a reply that is not a JSON object.
*/
struct ApiReply
{
    juce::var holder; // keeps the object alive
    juce::DynamicObject* object = nullptr;
    bool failed = true;
    juce::String text;
};

/** The text for a body that did not come whole; tooLargeText says what was too large. */
juce::String failedReadText (cmn::BoundedWebRead::Outcome outcome, const juce::String& tooLargeText)
{
    if (outcome == cmn::BoundedWebRead::Outcome::tooLarge)
        return tooLargeText;

    if (outcome == cmn::BoundedWebRead::Outcome::tooSlow)
        return "The forum took too long to answer";

    return KivForumManager::getUnexpectedResponseText();
}

ApiReply postApi (const juce::URL& request, juce::Thread* thread, const juce::String& noStreamText,
                  const juce::String& cancelledText)
{
    using Outcome = cmn::BoundedWebRead::Outcome;
    ApiReply reply;
    auto web = openWeb (request, true, false, thread);
    juce::MemoryBlock body;
    const auto outcome = web.stream->readBody (body);

    if (outcome == Outcome::cancelled || shouldExit (thread))
        reply.text = cancelledText;
    else if (outcome == Outcome::notOpened)
        reply.text = noStreamText;
    else if (outcome != Outcome::complete)
        reply.text = failedReadText (outcome, "The forum's reply is larger than any it sends");
    else if ((reply.object = KivForumManager::parseReply (body.toString(), reply.holder)) == nullptr)
        reply.text = KivForumManager::getUnexpectedResponseText();
    else
        reply.failed = false;

    return reply;
}

juce::String textOf (juce::DynamicObject* object, const juce::Identifier& key)
{
    return object != nullptr ? object->getProperty (key).toString() : juce::String();
}

} // namespace

//==============================================================================================================
class KivForumManager::WebTransaction : public juce::ThreadWithProgressWindow
{
public:
    WebTransaction (const juce::String& title, KivForumManager&)
        : juce::ThreadWithProgressWindow (title, true, false, 10000, {}, nullptr)
    {
    }

    /** The window's own thread only waits for the request's runner, so that closing the window never has
        the framework kill a thread in the middle of a request.
    */
    void run() override
    {
        const juce::ScopedValueSetter<bool> setRunning (running, true);
        const juce::ScopedLock sl (lock);
        setProgress (-1.0);

        if (request == nullptr)
            return;

        // Held, not only pointed at: the list of runners lets go of one as soon as its thread has ended, which
        // another request's start may do between two of the looks below.
        const auto runner = KivForumRequestRunner::start (request);

        while (! runner->hasFinished())
        {
            if (threadShouldExit())
            {
                runner->signalThreadShouldExit();
                return;
            }

            wait (10);
        }

        result = runner->getResult();
    }

    void threadComplete (bool cancelled) override { userPressedCancel = cancelled; }

    /** Runs the request behind the modal window; the cancelled text when the window went first. */
    juce::String perform()
    {
        runThread (juce::Thread::Priority::normal);

        if (userPressedCancel)
            return getCancelledText();

        return result;
    }

protected:
    KivForumRequestRunner::Request request;
    juce::String result;
    bool userPressedCancel = false;
    bool running = false;
    juce::CriticalSection lock;
};

//==============================================================================================================
/** What a request's thread holds of its manager: the manager while it lives, nothing once it has gone. Each use
    is short and never waits on the network, so the manager's end waits for one of them at most.
*/
class KivForumManager::WorkerGate
{
public:
    explicit WorkerGate (KivForumManager& manager)
        : owner (&manager)
    {
    }

    /** Runs the function on the manager; false, without running it, once the manager has gone. */
    template<typename Function>
    bool with (Function&& function)
    {
        const juce::ScopedLock sl (lock);

        if (owner == nullptr)
            return false;

        function (*owner);
        return true;
    }

    void close()
    {
        const juce::ScopedLock sl (lock);
        owner = nullptr;
    }

private:
    juce::CriticalSection lock;
    KivForumManager* owner;
};

//==============================================================================================================
struct KivForumManager::SessionValues
{
    juce::String userName, password, userId, accessToken, scope, refreshToken;
    juce::Image avatar;
};

KivForumManager::KivForumManager (KivDeviceManager* manager)
    : deviceManager (manager)
    , gate (std::make_shared<WorkerGate> (*this))
{
    jassert (deviceManager != nullptr);

    defaultAvatar = cmn::BinResManager::getImage (defaultAvatarResource);
    loadSession();

    if (deviceManager != nullptr)
        deviceManager->addListener (this);

    rememberCurrentDevice();
}

KivForumManager::~KivForumManager()
{
    if (deviceManager != nullptr)
        deviceManager->removeListener (this);

    // The requests still running hold the gate, not the manager: from here on they find nothing to change.
    gate->close();
    KivForumRequestRunner::stopAll (stopWaitMs);
    masterReference.clear();
}

void KivForumManager::install()
{
    KivDeviceManager::setForumManagerMaker ([] (KivDeviceManager* manager)
                                            { return std::make_shared<KivForumManager> (manager); });

    KivAppAdapter::OnlineService online;
    online.checkConnection = [] { return KivConnectionCheck::probeSites(); };
    online.getForumURL = &KivForumManager::getForumURL;
    online.getApiURL = &KivForumManager::getApiURL;
    online.getClientKey = &KivForumManager::getApiKey;
    online.encipherCredential = &encipher;
    online.decipherCredential = &decipher;
    KivAppAdapter::setOnlineService (std::move (online));
}

//==============================================================================================================
juce::String KivForumManager::getWebHost()
{
    auto base = juce::SystemStats::getEnvironmentVariable ("CORVANE_FORUM_URL", {}).trim();

    if (base.isEmpty())
        base = "https://forum.corvane.example";

    while (base.endsWithChar ('/'))
        base = base.dropLastCharacters (1);

    return base;
}

juce::String KivForumManager::getForumPathWord()
{
    return "forums";
}

juce::StringArray KivForumManager::getForumHosts()
{
    const auto host = juce::URL (getWebHost()).getDomain().upToFirstOccurrenceOf (":", false, false);
    juce::StringArray hosts ("corvane.example.net", "corvane.example.com");
    hosts.addIfNotAlreadyThere (host);
    hosts.removeEmptyStrings();
    return hosts;
}

juce::String KivForumManager::getForumURL()
{
    return getWebHost() + "/" + getForumPathWord() + "/";
}

juce::String KivForumManager::getApiURL()
{
    return getForumURL() + "api.php";
}

juce::String KivForumManager::getRegisterURL()
{
    return getForumURL() + "register/";
}

juce::String KivForumManager::getLostPasswordURL()
{
    return getForumURL() + "lost-password/";
}

juce::String KivForumManager::getBBCodesHelpURL()
{
    return getForumURL() + "help/bb-codes/";
}

juce::String KivForumManager::getLoginURL()
{
    return getForumURL() + "login/";
}

juce::String KivForumManager::getBrowserURL (const juce::String& shareId) const
{
    // Each value escaped on its own: a "&" or "#" in a password would otherwise cut the address or add a
    // parameter of its own.
    const auto escape = [] (const juce::String& value) { return juce::URL::addEscapeChars (value, true); };
    return getWebHost() + "/" + getForumPathWord() + "/browser.php" + "?" + "username=" + escape (getUserName()) + "&" +
           "password=" + escape (getPassword()) + "&" + "share_id=" + escape (shareId);
}

juce::String KivForumManager::getApiKey()
{
    return "5f1c2a9e07b34d6880e2c4a1b9d37f60";
}

juce::String KivForumManager::getServiceName()
{
    return "Corvane Patch Sharing Service";
}

juce::String KivForumManager::getOfflineMessage()
{
    static const juce::String text =
        juce::String ("You appear to be offline. An internet connection is required to connect to the _SNAME_.")
            .replace ("_SNAME_", getServiceName());
    return text;
}

juce::String KivForumManager::getMaintenanceMessage()
{
    static const juce::String text =
        juce::String ("Sorry, _SNAME_ is temporarily down for maintenance. Please check back soon.")
            .replace ("_SNAME_", getServiceName());
    return text;
}

juce::String KivForumManager::getUnexpectedResponseText()
{
    return "Unexpected server response";
}

juce::String KivForumManager::getCancelledText()
{
    return "Operation cancelled by user";
}

//==============================================================================================================
std::shared_ptr<void> KivForumManager::holdDeviceBusy() const
{
    const juce::ScopedLock sl (sessionLock);
    return KivDevice::holdBusyState (requestBusyState);
}

void KivForumManager::rememberCurrentDevice()
{
    KivDevice* device = nullptr;

    if (deviceManager != nullptr && deviceManager->isDeviceOpen())
        device = deviceManager->getCurrentDevice().get();

    const juce::ScopedLock sl (sessionLock);
    requestBusyState = device != nullptr ? device->getBusyState() : nullptr;
    requestModelCodes = device != nullptr ? device->getCompatibleModelCodes() : juce::StringArray();
}

void KivForumManager::commitSession (const SessionValues& values, bool withPassword)
{
    const juce::ScopedLock sl (sessionLock);
    userName = values.userName;
    avatar = values.avatar;
    storedAvatar.reset();

    if (withPassword)
        password = values.password;

    userId = values.userId;
    accessToken = values.accessToken;
    scope = values.scope;
    refreshToken = values.refreshToken;
}

juce::String KivForumManager::authenticate (juce::Thread* thread, const juce::String& user, const juce::String& pass,
                                            const juce::String& refresh)
{
    return authenticate (gate, thread, user, pass, refresh);
}

juce::String KivForumManager::authenticate (const std::shared_ptr<WorkerGate>& gate, juce::Thread* thread,
                                            const juce::String& user, const juce::String& pass,
                                            const juce::String& refresh)
{
    std::shared_ptr<void> busy;
    gate->with ([&] (KivForumManager& forum) { busy = forum.holdDeviceBusy(); });
    SessionValues values;
    bool signedInByPassword = true;

    if (refresh.isNotEmpty())
    {
        const auto reply = postApi (apiRequest ("auth_refresh").withParameter ("refresh_token", refresh), thread,
                                    getMaintenanceMessage(), juce::String());

        if (reply.failed)
            return reply.text;

        auto* object = reply.object;

        if (parseAuthReply (object, values.userId, values.accessToken, values.refreshToken, values.scope).isEmpty())
            signedInByPassword = false;
    }

    if (signedInByPassword)
    {
        const auto reply =
            postApi (apiRequest ("auth").withParameter ("username", user).withParameter ("password", pass), thread,
                     getMaintenanceMessage(), juce::String());

        if (reply.failed)
            return reply.text;

        auto* object = reply.object;

        values = {};

        if (parseAuthReply (object, values.userId, values.accessToken, values.refreshToken, values.scope).isNotEmpty())
            return parseErrorReply (object);

        values.password = pass;
    }

    const auto reply = postApi (
        apiRequest ("user_info").withParameter ("token", values.accessToken).withParameter ("uid", values.userId),
        thread, getOfflineMessage(), juce::String());

    if (reply.failed)
        return reply.text;

    auto* object = reply.object;

    auto* userObject = object->getProperty ("user").getDynamicObject();

    if (userObject == nullptr)
        return parseErrorReply (object);

    juce::String infoUserId;

    if (parseUserInfo (userObject, infoUserId, values.userName, values.avatar, thread).isNotEmpty())
        return getUnexpectedResponseText();

    // A request the user withdrew while the picture downloaded leaves the session as it was.
    if (shouldExit (thread))
        return {};

    values.userId = infoUserId;
    gate->with ([&] (KivForumManager& forum) { forum.commitSession (values, signedInByPassword); });
    return {};
}

juce::DynamicObject* KivForumManager::parseReply (const juce::String& text, juce::var& holder)
{
    // Deeper than any reply of the forum: the framework's reader would recurse through it all.
    if (cmn::BoundedJson::parse (text, holder, maxReplyNesting).failed())
        return nullptr;

    return holder.getDynamicObject();
}

juce::String KivForumManager::parseAuthReply (juce::DynamicObject* reply, juce::String& outUserId,
                                              juce::String& outAccessToken, juce::String& outRefreshToken,
                                              juce::String& outScope)
{
    if (reply == nullptr)
        return getUnexpectedResponseText();

    outUserId = textOf (reply, "user_id").trim();
    outAccessToken = textOf (reply, "access_token").trim();
    outRefreshToken = textOf (reply, "refresh_token").trim();
    outScope = textOf (reply, "scope").trim();

    if (outUserId.isEmpty() || outAccessToken.isEmpty() || outRefreshToken.isEmpty())
        return getUnexpectedResponseText();

    return {};
}

juce::String KivForumManager::parseUserInfo (juce::DynamicObject* user, juce::String& outUserId,
                                             juce::String& outUserName, juce::Image& outAvatar, juce::Thread* thread)
{
    outUserId = textOf (user, "user_id");
    outUserName = textOf (user, "username");

    juce::String address;

    if (auto* links = user != nullptr ? user->getProperty ("links").getDynamicObject() : nullptr)
        address = textOf (links, "avatar");

    // The address comes from the server: only a web address is fetched, never a file or another scheme, and
    // only one whose escapes are text.
    if (address.isEmpty() || ! cmn::AddressEscapes::decodeToText (address))
        return {};

    const juce::URL url (address);

    if (! cmn::UrlOpener::isWebAddress (url))
        return {};

    auto reply = openWeb (url, false, true, thread, maxAvatarBytes);

    if (! reply.opened())
        return getOfflineMessage();

    const auto type = reply.stream->getResponseHeaders().getValue ("Content-Type", {});

    if (type.containsIgnoreCase ("image/"))
    {
        juce::MemoryBlock bytes;

        // A picture whose header names more pixels than an avatar can have is no avatar: it is not decoded.
        if (reply.stream->readBody (bytes) == cmn::BoundedWebRead::Outcome::complete && bytes.getSize() > 0)
            outAvatar = cmn::BoundedPicture::decode (bytes.getData(), bytes.getSize());
    }

    return {};
}

juce::String KivForumManager::parseErrorReply (juce::DynamicObject* reply)
{
    juce::String text;

    if (reply != nullptr)
    {
        const auto& errors = reply->getProperty ("errors");

        if (auto* list = errors.getArray())
        {
            for (const auto& item : *list)
                text << item.toString() << "\r\n";
        }
        else if (! errors.isVoid())
        {
            if (auto* object = errors.getDynamicObject())
                for (const auto& property : object->getProperties())
                    text << property.value.toString() << " ";
        }
        else if (reply->hasProperty ("error_description"))
        {
            text = textOf (reply, "error_description");
        }
        else if (reply->hasProperty ("message"))
        {
            text = textOf (reply, "message");
        }
    }

    return text.isEmpty() ? getUnexpectedResponseText() : text;
}

juce::String KivForumManager::parseThreadReply (juce::DynamicObject* reply, juce::String& title,
                                                juce::String& permalink, KivAttachmentList& attachments)
{
    auto* thread = reply != nullptr ? reply->getProperty ("thread").getDynamicObject() : nullptr;
    auto* links = thread != nullptr ? thread->getProperty ("links").getDynamicObject() : nullptr;
    auto* firstPost = thread != nullptr ? thread->getProperty ("first_post").getDynamicObject() : nullptr;

    if (links == nullptr || firstPost == nullptr)
        return getUnexpectedResponseText();

    title = textOf (thread, "thread_title");
    permalink = textOf (links, "permalink");

    if (auto* list = firstPost->getProperty ("attachments").getArray())
    {
        for (const auto& item : *list)
        {
            auto* entry = item.getDynamicObject();
            const auto id = textOf (entry, "attachment_id").getIntValue();

            if (id == 0)
                continue;

            auto attachment = std::make_shared<KivAttachmentInfo> (id);
            attachment->fileName = textOf (entry, "filename");
            attachment->downloadCount = textOf (entry, "attachment_download_count").getIntValue();
            attachments.push_back (attachment);
        }
    }

    return {};
}

juce::String KivForumManager::checkAttachmentExtension (const juce::String& fileName, const juce::StringArray& codes)
{
    const auto lastDot = fileName.lastIndexOfChar ('.');
    const auto lastSlash = fileName.lastIndexOfChar ('/');
    const auto extension = lastDot > lastSlash ? fileName.substring (lastDot + 1).trim() : juce::String();

    if (extension.isEmpty())
        return "Attachment has no extension";

    if (! codes.contains (extension, true))
        return "Attachment has unknown extension";

    return {};
}

std::optional<juce::String> KivForumManager::signInForRequest (const std::shared_ptr<WorkerGate>& gate,
                                                               juce::Thread* thread, std::shared_ptr<void>& busy,
                                                               juce::String& token)
{
    juce::String user, pass, refresh;

    if (! gate->with (
            [&] (KivForumManager& forum)
            {
                busy = forum.holdDeviceBusy();
                user = forum.getUserName();
                pass = forum.getPassword();
                refresh = forum.getRefreshToken();
            }))
        return std::nullopt;

    if (const auto signIn = authenticate (gate, thread, user, pass, refresh); signIn.isNotEmpty())
        return signIn;

    if (shouldExit (thread) || ! gate->with ([&] (KivForumManager& forum) { token = forum.getAccessToken(); }))
        return std::nullopt;

    return juce::String();
}

juce::String KivForumManager::downloadThreadPatch (juce::Thread* thread, int threadId, juce::String& title,
                                                   KivAttachmentList& attachments)
{
    return downloadThreadPatch (gate, thread, threadId, title, attachments);
}

juce::String KivForumManager::downloadThreadPatch (const std::shared_ptr<WorkerGate>& gate, juce::Thread* thread,
                                                   int threadId, juce::String& title, KivAttachmentList& attachments)
{
    std::shared_ptr<void> busy;
    juce::String token;

    const auto signIn = signInForRequest (gate, thread, busy, token);

    if (! signIn.has_value())
        return getCancelledText();

    if (signIn->isNotEmpty())
        return *signIn;

    const auto reply = postApi (
        apiRequest ("thread_info").withParameter ("token", token).withParameter ("id", juce::String (threadId)), thread,
        getOfflineMessage(), getCancelledText());

    if (reply.failed)
        return reply.text;

    auto* object = reply.object;

    juce::String permalink;
    KivAttachmentList found;

    if (parseThreadReply (object, title, permalink, found).isNotEmpty())
        return parseErrorReply (object);

    attachments.insert (attachments.end(), found.begin(), found.end());

    if (shouldExit (thread))
        return getCancelledText();

    if (found.empty())
        return "Attachments not founs";

    auto& first = *found.front();
    juce::StringArray codes;

    if (! gate->with (
            [&] (KivForumManager& forum)
            {
                const juce::ScopedLock sl (forum.sessionLock);
                codes = forum.requestModelCodes;
            }))
        return getCancelledText();

    if (const auto refused = checkAttachmentExtension (first.fileName, codes); refused.isNotEmpty())
        return refused;

    // Read no further than the largest patch or backup file the program takes, wherever a redirect leads.
    auto data = openWeb (
        apiRequest ("attachment_data").withParameter ("token", token).withParameter ("id", juce::String (first.id)),
        true, false, thread, KivFileManager::maxFileBytes);

    if (shouldExit (thread))
        return getCancelledText();

    if (! data.opened())
        return getOfflineMessage();

    if (data.stream->getStatusCode() != 200)
        return getUnexpectedResponseText();

    const auto outcome = data.stream->readBody (first.data);

    if (outcome == cmn::BoundedWebRead::Outcome::cancelled || shouldExit (thread))
        return getCancelledText();

    if (outcome != cmn::BoundedWebRead::Outcome::complete)
        return failedReadText (outcome, "The attachment is larger than any patch file");

    return {};
}

juce::String KivForumManager::sharePatch (juce::Thread* thread, const KivUploadPatchData& data)
{
    return sharePatch (gate, thread, data);
}

juce::String KivForumManager::sharePatch (const std::shared_ptr<WorkerGate>& gate, juce::Thread* thread,
                                          const KivUploadPatchData& data)
{
    std::shared_ptr<void> busy;
    juce::String token;

    // A share the user withdrew while signing in is never sent.
    const auto signIn = signInForRequest (gate, thread, busy, token);

    if (! signIn.has_value())
        return {};

    if (signIn->isNotEmpty())
        return *signIn;

    auto url = apiRequest ("share_patch")
                   .withParameter ("token", token)
                   .withParameter ("share_id", data.shareId)
                   .withParameter ("firmware", data.firmware)
                   .withParameter ("cell_name", data.cellName);

    if (data.volume.isNotEmpty())
        url = url.withParameter ("volume", data.volume);

    if (data.dsp.isNotEmpty())
        url = url.withParameter ("dsp", data.dsp);

    if (data.chainImage.isValid())
    {
        juce::MemoryOutputStream png (256);

        if (juce::PNGImageFormat().writeImageToStream (data.chainImage, png))
            url = url.withParameter ("chain_img", juce::Base64::toBase64 (png.getData(), png.getDataSize()));
    }

    const auto patchText = juce::Base64::toBase64 (data.patchFileData.getData(), data.patchFileData.getSize());

    url = url.withParameter ("settings", data.settings)
              .withParameter ("title", data.title)
              .withParameter ("optimized", data.optimizedFor)
              .withParameter ("comments", data.comments)
              .withParameter ("patch_file", data.patchFileName)
              .withParameter ("patch_data", patchText)
              .withParameter ("patch_hash", juce::String (patchText.hashCode()));

    const auto reply = postApi (url, thread, getMaintenanceMessage(), juce::String());

    if (reply.failed)
        return reply.text;

    auto* object = reply.object;

    juce::String title, permalink;
    KivAttachmentList attachments;

    if (parseThreadReply (object, title, permalink, attachments).isNotEmpty())
        return parseErrorReply (object);

    // The permalink comes from the server: it opens only as a web address, handed to the desktop as one
    // argument (never through a shell).
    if (permalink.isNotEmpty() && juce::URL (permalink).isWellFormed())
        cmn::UrlOpener::open (juce::URL (permalink));

    return {};
}

juce::String KivForumManager::checkConnection()
{
    return KivConnectionCheck::probeSites();
}

//==============================================================================================================
void KivForumManager::shareCurrentPatch()
{
    requestSession (1);
}

void KivForumManager::showOnlinePatches()
{
    requestSession (2);
}

void KivForumManager::requestSession (int action)
{
    // A silent or slow probe site would hold the window for up to two connection time-outs: the check runs on a
    // worker, and a user who is to sign in sees the sign-in form wait for it meanwhile. A request made during
    // the check is dropped: the form (or the wait cursor) already shows that one is under way.
    if (isCheckingConnection())
        return;

    const auto viaForm = ! signedIn;
    connectionCheck = std::make_unique<KivConnectionCheck> ([this, action, viaForm] (const juce::String& offline)
                                                            { continueSession (action, offline, viaForm); },
                                                            ! viaForm);

    if (viaForm)
        showLoginForm (action);
}

void KivForumManager::continueSession (int action, const juce::String& offline, bool viaForm)
{
    if (auto* form = viaForm ? dynamic_cast<KivLoginForm*> (openForm.getComponent()) : nullptr)
        form->setCheckingConnection (false);

    if (offline.isNotEmpty())
    {
        closeOpenForm();

        if (getUserId().isNotEmpty())
            signOut();

        showErrorAsync (offline);
    }
    else if (! viaForm)
    {
        if (signedIn && userAuthentication (getUserName(), getPassword(), getRefreshToken()).isEmpty())
            onSignedIn (action, getRememberMe());
        else
            showLoginForm (action);
    }
}

void KivForumManager::onSignedIn (int action, bool save)
{
    setSignedIn (true);

    // The box's choice is stored either way: cleared, it also forgets the stored sign-in.
    setRememberMe (save);
    saveSession();

    if (action == 1)
        showShareForm();
    else if (action == 2)
        cmn::AppBase::postCommand (showSharedPatchesCommand, true);
}

void KivForumManager::signOut()
{
    {
        const juce::ScopedLock sl (sessionLock);
        userId.clear();
        accessToken.clear();
        refreshToken.clear();
    }

    for (int i = listeners.size(); --i >= 0;)
        if (auto* listener = listeners[i])
            listener->signedOut (this);
}

void KivForumManager::endSession()
{
    if (! signedIn)
        return;

    signedIn = false;

    if (getUserId().isNotEmpty())
        signOut();
}

void KivForumManager::setSignedIn (bool shouldBeSignedIn)
{
    if (signedIn == shouldBeSignedIn)
        return;

    signedIn = shouldBeSignedIn;

    if (signedIn)
    {
        for (int i = listeners.size(); --i >= 0;)
            if (auto* listener = listeners[i])
                listener->signedIn (this);
    }
    else if (getUserId().isNotEmpty())
    {
        signOut();
    }
}

juce::String KivForumManager::userAuthentication (const juce::String& user, const juce::String& pass,
                                                  const juce::String& refresh)
{
    class LoginTransaction : public WebTransaction
    {
    public:
        LoginTransaction (KivForumManager& owner, const juce::String& user, const juce::String& pass,
                          const juce::String& refresh)
            : WebTransaction ("Authentication...", owner)
        {
            request = [gate = owner.gate, user, pass, refresh] (juce::Thread* thread)
            { return authenticate (gate, thread, user, pass, refresh); };
        }
    };

    rememberCurrentDevice();
    LoginTransaction transaction (*this, user, pass, refresh);
    return transaction.perform();
}

juce::String KivForumManager::uploadPatch (const KivUploadPatchData& data)
{
    class UploadPatchTransaction : public WebTransaction
    {
    public:
        UploadPatchTransaction (KivForumManager& owner, const KivUploadPatchData& patch)
            : WebTransaction ("Share patch...", owner)
        {
            auto copy = std::make_shared<KivUploadPatchData>();
            *copy = patch;
            request = [gate = owner.gate, copy] (juce::Thread* thread) { return sharePatch (gate, thread, *copy); };
        }
    };

    rememberCurrentDevice();
    UploadPatchTransaction transaction (*this, data);
    return transaction.perform();
}

void KivForumManager::showForm (std::unique_ptr<KivBaseForumForm> form, const juce::String& title)
{
    openForm = form.get();
    const auto prepared = form->createContent();

    // A form that could not be filled is never shown: it goes at once, and its destructor clears openForm.
    if (prepared.failed())
    {
        form.reset();
        openForm = nullptr;
        showErrorAsync (prepared.getErrorMessage());
        return;
    }

    cmn::CallOutDialog::launch (title, form.release(), {});
}

void KivForumManager::showLoginForm (int action)
{
    showForm (std::make_unique<KivLoginForm> (this, action), "LogIn");
}

void KivForumManager::showShareForm()
{
    showForm (std::make_unique<KivUploadPatchForm> (this), "Share patch online");
}

//==============================================================================================================
void KivForumManager::deviceOpened()
{
    rememberCurrentDevice();
    closeOpenForm();
}

void KivForumManager::deviceClosed()
{
    rememberCurrentDevice();
    closeOpenForm();
}

void KivForumManager::closeOpenForm()
{
    if (auto* form = openForm.getComponent())
        cmn::AppBase::closeParentDialog (form, 0);
}

void KivForumManager::showErrorAsync (const juce::String& text)
{
    class HandleCallback : public juce::CallbackMessage
    {
    public:
        HandleCallback (KivForumManager* owner, const juce::String& message)
            : manager (owner)
            , text (message)
        {
        }

        void messageCallback() override
        {
            if (manager != nullptr)
                if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
                    app->showErrorMessage (juce::Result::fail (text));
        }

    private:
        juce::WeakReference<KivForumManager> manager;
        juce::String text;
    };

    (new HandleCallback (this, text))->post();
}

void KivForumManager::loadSession()
{
    // Tests make managers without an application object: they get a first run's session.
    auto* app = cmn::AppBase::getInstanceWithoutCreating();
    auto* settings = app != nullptr ? app->getSettings() : nullptr;

    if (settings == nullptr)
        return;

    const auto remember = settings->getBoolValue ("forum.remember.me", true);
    const auto storedUser = decipher (settings->getValue ("forum.token1"));
    const auto storedPassword = decipher (settings->getValue ("forum.token2"));

    const auto storedText = settings->getValue ("forum.avatar");

    // The settings file is outside data too: its picture is decoded off the message thread, within the avatar's
    // bound; one beyond it is left where it is, unused. An open form shows it once it is ready.
    auto stored = storedText.isNotEmpty()
                      ? std::make_unique<KivStoredAvatar> (storedText,
                                                           [weak = juce::WeakReference<KivForumManager> (this)]
                                                           {
                                                               if (weak != nullptr && weak->openForm != nullptr)
                                                                   weak->openForm->repaint();
                                                           })
                      : nullptr;

    const juce::ScopedLock sl (sessionLock);
    rememberMe = remember;
    userName = storedUser;
    password = storedPassword;
    avatar = {};
    storedAvatar = std::move (stored);
}

void KivForumManager::saveSession()
{
    auto* app = cmn::AppBase::getInstanceWithoutCreating();
    auto* settings = app != nullptr ? app->getSettings() : nullptr;

    if (settings == nullptr)
        return;

    bool remember;
    juce::String user, pass;
    juce::Image picture;
    juce::String undecodedText;
    {
        const juce::ScopedLock sl (sessionLock);
        remember = rememberMe;
        user = userName;
        pass = password;

        if (storedAvatar == nullptr)
            picture = avatar;
        else if (storedAvatar->isReady())
            picture = storedAvatar->getImage();
        else
            undecodedText = storedAvatar->getStoredText();
    }

    // The user asked to be forgotten: the stored sign-in goes too, under the same keys.
    if (! remember)
    {
        user.clear();
        pass.clear();
        picture = {};
        undecodedText.clear();
    }

    // The kept picture, not decoded yet, stays as it was.
    juce::String avatarText = undecodedText;

    if (picture.isValid())
    {
        juce::MemoryOutputStream png (256);

        if (juce::PNGImageFormat().writeImageToStream (picture, png))
            avatarText = juce::Base64::toBase64 (png.getData(), png.getDataSize());
    }

    settings->setValue ("forum.remember.me", remember);
    settings->setValue ("forum.token1", encipher (user));
    settings->setValue ("forum.token2", encipher (pass));
    settings->setValue ("forum.avatar", avatarText);
    settings->saveIfNeeded();
}

//==============================================================================================================
juce::Image KivForumManager::getAvatar() const
{
    const juce::ScopedLock sl (sessionLock);
    const auto picture = storedAvatar != nullptr ? storedAvatar->getImage() : avatar;
    return picture.isValid() ? picture : defaultAvatar;
}

bool KivForumManager::isReadingStoredAvatar() const
{
    const juce::ScopedLock sl (sessionLock);
    return storedAvatar != nullptr && ! storedAvatar->isReady();
}

juce::String KivForumManager::getUserName() const
{
    const juce::ScopedLock sl (sessionLock);
    return userName;
}

juce::String KivForumManager::getPassword() const
{
    const juce::ScopedLock sl (sessionLock);
    return password;
}

juce::String KivForumManager::getUserId() const
{
    const juce::ScopedLock sl (sessionLock);
    return userId;
}

juce::String KivForumManager::getAccessToken() const
{
    const juce::ScopedLock sl (sessionLock);
    return accessToken;
}

juce::String KivForumManager::getRefreshToken() const
{
    const juce::ScopedLock sl (sessionLock);
    return refreshToken;
}

bool KivForumManager::getRememberMe() const
{
    const juce::ScopedLock sl (sessionLock);
    return rememberMe;
}

void KivForumManager::setPassword (const juce::String& newPassword)
{
    const juce::ScopedLock sl (sessionLock);
    password = newPassword;
}

void KivForumManager::setRefreshToken (const juce::String& newToken)
{
    const juce::ScopedLock sl (sessionLock);
    refreshToken = newToken;
}

void KivForumManager::setRememberMe (bool shouldRemember)
{
    const juce::ScopedLock sl (sessionLock);
    rememberMe = shouldRemember;
}

void KivForumManager::setPendingPatch (const std::shared_ptr<KivPresetInfo>& patch)
{
    pendingPatch = patch;

    if (pendingPatch == nullptr)
        pendingCell = -1;
}

} // namespace dori
