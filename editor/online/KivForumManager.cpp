#include "editor/online/KivForumManager.h"

#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/base/AddressEscapes.h"
#include "common/base/BoundedJson.h"
#include "common/base/OnlineUtils.h"
#include "common/base/UrlOpener.h"
#include "common/controls/CallOutDialog.h"
#include "editor/app/KivStringEncryptor.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/online/KivLoginForm.h"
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

/** An opened web reply, or nothing when no web stream came back. */
struct WebReply
{
    std::unique_ptr<juce::InputStream> stream;
    juce::StringPairArray headers{ true };
    int status = 0;

    bool opened() const { return stream != nullptr; }
};

WebReply openWeb (const juce::URL& url, bool post, bool collectHeaders)
{
    WebReply reply;

    // Without libcurl the framework would end the process at its first stream.
    if (! cmn::OnlineUtils::isCurlAvailable())
        return reply;

    const auto options = juce::URL::InputStreamOptions (post ? juce::URL::ParameterHandling::inPostData
                                                             : juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (KivForumManager::connectionTimeoutMs)
                             .withStatusCode (&reply.status)
                             .withNumRedirectsToFollow (maxRedirects)
                             .withResponseHeaders (collectHeaders ? &reply.headers : nullptr);

    auto stream = url.createInputStream (options);

    if (dynamic_cast<juce::WebInputStream*> (stream.get()) != nullptr)
        reply.stream = std::move (stream);

    return reply;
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

ApiReply postApi (const juce::URL& request, juce::Thread* thread, const juce::String& noStreamText,
                  const juce::String& cancelledText)
{
    ApiReply reply;
    auto web = openWeb (request, true, false);

    if (! web.opened())
        reply.text = noStreamText;
    else if (shouldExit (thread))
        reply.text = cancelledText;
    else if (const auto body = web.stream->readEntireStreamAsString(); shouldExit (thread))
        reply.text = cancelledText;
    else if ((reply.object = KivForumManager::parseReply (body, reply.holder)) == nullptr)
        reply.text = KivForumManager::getUnexpectedResponseText();
    else
        reply.failed = false;

    return reply;
}

juce::String textOf (juce::DynamicObject* object, const juce::Identifier& key)
{
    return object != nullptr ? object->getProperty (key).toString() : juce::String();
}

/** A small bounded read: a reply that names a huge download is refused rather than read whole. */
bool readAtMost (juce::InputStream& in, int limit, juce::MemoryBlock& out)
{
    juce::MemoryOutputStream collected (out, false);
    char buffer[8192];

    for (;;)
    {
        const auto count = in.read (buffer, (int)sizeof (buffer));

        if (count <= 0)
            break;

        if ((int)collected.getDataSize() + count > limit)
            return false;

        collected.write (buffer, (size_t)count);
    }

    collected.flush();

    // A read that gives nothing also ends a connection that failed or stalled part way: a body cut short is
    // no body, however much of it looks whole.
    if (auto* web = dynamic_cast<juce::WebInputStream*> (&in))
    {
        const auto announced = web->getTotalLength();

        if (web->isError() || (announced >= 0 && announced != (juce::int64)out.getSize()))
            return false;
    }

    return true;
}

juce::CriticalSection& runnersLock()
{
    static juce::CriticalSection lock;
    return lock;
}
} // namespace

//==============================================================================================================
/** The thread a request runs on. It is never killed: when the user closes the progress window it is only
    asked to stop, finishes on its own, and nobody reads its result. A killed request could leave the
    device's busy count raised or a lock held, and the pedal's keepalive would then stop for good.
*/
class KivForumManager::RequestRunner : public juce::Thread
{
public:
    using Request = std::function<juce::String (juce::Thread*)>;

    explicit RequestRunner (Request requestToRun)
        : juce::Thread ("Forum request")
        , request (std::move (requestToRun))
    {
    }

    ~RequestRunner() override { waitForThreadToExit (-1); }

    void run() override
    {
        auto text = request (this);
        const juce::ScopedLock sl (lock);
        result = text;
        finished = true;
    }

    bool hasFinished() const
    {
        const juce::ScopedLock sl (lock);
        return finished;
    }

    juce::String getResult() const
    {
        const juce::ScopedLock sl (lock);
        return result;
    }

    /** Starts a runner kept by the list of live runners; finished ones are released on the way. */
    static RequestRunner* start (Request request)
    {
        const juce::ScopedLock sl (runnersLock());
        releaseFinished();
        auto& list = getRunners();
        list.push_back (std::make_unique<RequestRunner> (std::move (request)));
        list.back()->startThread();
        return list.back().get();
    }

    /** Waits for every runner; each ends within its connection time-outs, having been asked to stop. */
    static void waitForAll()
    {
        std::vector<std::unique_ptr<RequestRunner>> all;
        {
            const juce::ScopedLock sl (runnersLock());
            all.swap (getRunners());
        }

        for (auto& runner : all)
            runner->signalThreadShouldExit();

        all.clear();
    }

private:
    static std::vector<std::unique_ptr<RequestRunner>>& getRunners()
    {
        static std::vector<std::unique_ptr<RequestRunner>> runners;
        return runners;
    }

    static void releaseFinished()
    {
        auto& list = getRunners();
        list.erase (std::remove_if (list.begin(), list.end(),
                                    [] (const std::unique_ptr<RequestRunner>& runner)
                                    { return ! runner->isThreadRunning(); }),
                    list.end());
    }

    Request request;
    mutable juce::CriticalSection lock;
    juce::String result;
    bool finished = false;
};

//==============================================================================================================
class KivForumManager::WebTransaction : public juce::ThreadWithProgressWindow
{
public:
    WebTransaction (const juce::String& title, KivForumManager& owner)
        : juce::ThreadWithProgressWindow (title, true, false, 10000, {}, nullptr)
        , manager (&owner)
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

        auto* runner = RequestRunner::start (request);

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
    juce::WeakReference<KivForumManager> manager;
    RequestRunner::Request request;
    juce::String result;
    bool userPressedCancel = false;
    bool running = false;
    juce::CriticalSection lock;
};

//==============================================================================================================
struct KivForumManager::SessionValues
{
    juce::String userName, password, userId, accessToken, scope, refreshToken;
    juce::Image avatar;
};

KivForumManager::KivForumManager (KivDeviceManager* manager)
    : deviceManager (manager)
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

    RequestRunner::waitForAll();
    masterReference.clear();
}

void KivForumManager::install()
{
    KivDeviceManager::setForumManagerMaker ([] (KivDeviceManager* manager)
                                            { return std::make_shared<KivForumManager> (manager); });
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

    if (auto* device = requestDevice.get())
        return device->holdBusyState();

    return {};
}

void KivForumManager::rememberCurrentDevice()
{
    KivDevice* device = nullptr;

    if (deviceManager != nullptr && deviceManager->isDeviceOpen())
        device = deviceManager->getCurrentDevice().get();

    const juce::ScopedLock sl (sessionLock);
    requestDevice = device;
}

void KivForumManager::commitSession (const SessionValues& values, bool withPassword)
{
    const juce::ScopedLock sl (sessionLock);
    userName = values.userName;
    avatar = values.avatar;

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
    const auto busy = holdDeviceBusy();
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

    if (parseUserInfo (userObject, infoUserId, values.userName, values.avatar).isNotEmpty())
        return getUnexpectedResponseText();

    // A request the user withdrew while the picture downloaded leaves the session as it was.
    if (shouldExit (thread))
        return {};

    values.userId = infoUserId;
    commitSession (values, signedInByPassword);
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
                                             juce::String& outUserName, juce::Image& outAvatar)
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

    auto reply = openWeb (url, false, true);

    if (! reply.opened())
        return getOfflineMessage();

    const auto type = reply.headers.getValue ("Content-Type", {});

    if (type.containsIgnoreCase ("image/"))
    {
        juce::MemoryBlock bytes;

        if (readAtMost (*reply.stream, maxAvatarBytes, bytes) && bytes.getSize() > 0)
        {
            juce::MemoryInputStream in (bytes, false);
            outAvatar = juce::ImageFileFormat::loadFrom (in);
        }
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

juce::String KivForumManager::downloadThreadPatch (juce::Thread* thread, int threadId, juce::String& title,
                                                   KivAttachmentList& attachments)
{
    const auto busy = holdDeviceBusy();
    const auto signIn = authenticate (thread, getUserName(), getPassword(), getRefreshToken());

    if (signIn.isNotEmpty())
        return signIn;

    if (shouldExit (thread))
        return getCancelledText();

    const auto reply = postApi (apiRequest ("thread_info")
                                    .withParameter ("token", getAccessToken())
                                    .withParameter ("id", juce::String (threadId)),
                                thread, getOfflineMessage(), getCancelledText());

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
    {
        const juce::ScopedLock sl (sessionLock);

        if (auto* device = requestDevice.get())
            codes = device->getCompatibleModelCodes();
    }

    if (const auto refused = checkAttachmentExtension (first.fileName, codes); refused.isNotEmpty())
        return refused;

    auto data = openWeb (apiRequest ("attachment_data")
                             .withParameter ("token", getAccessToken())
                             .withParameter ("id", juce::String (first.id)),
                         true, false);

    if (! data.opened())
        return getOfflineMessage();

    if (shouldExit (thread))
        return getCancelledText();

    if (data.status != 200)
        return getUnexpectedResponseText();

    data.stream->readIntoMemoryBlock (first.data);
    return {};
}

juce::String KivForumManager::sharePatch (juce::Thread* thread, const KivUploadPatchData& data)
{
    const auto busy = holdDeviceBusy();
    const auto signIn = authenticate (thread, getUserName(), getPassword(), getRefreshToken());

    if (signIn.isNotEmpty())
        return signIn;

    // A share the user withdrew while signing in is never sent.
    if (shouldExit (thread))
        return {};

    auto url = apiRequest ("share_patch")
                   .withParameter ("token", getAccessToken())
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
    if (cmn::OnlineUtils::isCurlAvailable())
    {
        auto sites = cmn::OnlineUtils::getProbeSites();
        sites.removeRange (2, sites.size());

        for (const auto& site : sites)
            if (openWeb (juce::URL (site), false, false).opened())
                return {};
    }

    return getOfflineMessage();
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
    const auto offline = checkConnection();

    if (offline.isNotEmpty())
    {
        closeOpenForm();

        if (getUserId().isNotEmpty())
            signOut();

        showErrorAsync (offline);
        return;
    }

    if (signedIn)
    {
        if (userAuthentication (getUserName(), getPassword(), getRefreshToken()).isEmpty())
        {
            onSignedIn (action, getRememberMe());
            return;
        }
    }

    showLoginForm (action);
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
            request = [weak = manager, user, pass, refresh] (juce::Thread* thread)
            {
                auto* forum = weak.get();
                return forum != nullptr ? forum->authenticate (thread, user, pass, refresh) : juce::String();
            };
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
            request = [weak = manager, copy] (juce::Thread* thread)
            {
                auto* forum = weak.get();
                return forum != nullptr ? forum->sharePatch (thread, *copy) : juce::String();
            };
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

    juce::Image storedAvatar;
    juce::MemoryOutputStream decoded (256);

    if (juce::Base64::convertFromBase64 (decoded, settings->getValue ("forum.avatar")) && decoded.getDataSize() > 0)
    {
        juce::MemoryInputStream in (decoded.getData(), decoded.getDataSize(), false);
        storedAvatar = juce::ImageFileFormat::loadFrom (in);
    }

    const juce::ScopedLock sl (sessionLock);
    rememberMe = remember;
    userName = storedUser;
    password = storedPassword;
    avatar = storedAvatar;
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
    {
        const juce::ScopedLock sl (sessionLock);
        remember = rememberMe;
        user = userName;
        pass = password;
        picture = avatar;
    }

    // The user asked to be forgotten: the stored sign-in goes too, under the same keys.
    if (! remember)
    {
        user.clear();
        pass.clear();
        picture = {};
    }

    juce::String avatarText;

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
    return avatar.isValid() ? avatar : defaultAvatar;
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
