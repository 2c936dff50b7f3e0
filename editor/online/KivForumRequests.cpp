/*
 * Carries out sign-in, patch download and patch sharing as chains of blocking web calls on a
 * worker thread. Download and share first go through signInForRequest, which runs authenticate and
 * hands back the access token, and then post their own call with postApi and read the reply with
 * parseThreadReply. An empty string means there is no error to tell; when a reply lacks the
 * expected fields, parseErrorReply looks in the same object for the server's own words. The
 * manager object is reached only through the gate, in short calls between the slow ones, and the
 * thread's exit flag is tested along the way.
 */
#include "editor/online/KivForumRequests.h"

#include "common/base/AddressEscapes.h"
#include "common/base/BoundedJson.h"
#include "common/base/BoundedPicture.h"
#include "common/base/BoundedWebRead.h"
#include "common/base/UrlOpener.h"
#include "editor/model/KivFileManager.h"
#include "editor/online/KivUploadPatchData.h"

namespace dori
{

namespace
{
constexpr int maxRedirects = 10;

// A null thread means the caller has no way to withdraw the request, so it counts as not stopped.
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

// The stream object is made whether or not a reply comes, so postApi can call readBody without a
// null check and learn of a failed opening from the outcome. Callers that need the status or
// headers first ask opened().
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

// Gives the part every API call shares. withParameter returns a new URL and leaves the old one as
// it was, so callers chain further parameters or assign the result back.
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
    // Points into holder and is valid only as long as holder or a copy of it lives. It stays null
    // unless a reply was parsed.
    juce::DynamicObject* object = nullptr;
    // Starts out true so that each early way out counts as a failure; only the last branch of
    // postApi clears it.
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

/** The body as text, or none when it is not UTF-8 (no JSON, and no reply of the forum): the framework's strings trust
    their UTF-8, and its reader stepped past the end of a text that ended in a broken sequence.
*/
juce::String textOfBody (const juce::MemoryBlock& body)
{
    const auto* bytes = static_cast<const char*> (body.getData());
    const auto size = (int)body.getSize();

    // An empty body takes the same way as broken text and gives an empty string.
    if (size <= 0 || ! juce::CharPointer_UTF8::isValidString (bytes, size))
        return {};

    return juce::String::fromUTF8 (bytes, size);
}

// Sends one POST and reads the whole reply before it answers. The two texts let each caller choose
// what a missing connection and a withdrawn request are called; sign-in and sharing pass an empty
// cancelledText, so for them a withdrawal comes back as failed with no text.
ApiReply postApi (const juce::URL& request, juce::Thread* thread, const juce::String& noStreamText,
                  const juce::String& cancelledText)
{
    using Outcome = cmn::BoundedWebRead::Outcome;
    ApiReply reply;
    auto web = openWeb (request, true, false, thread);
    juce::MemoryBlock body;
    const auto outcome = web.stream->readBody (body);

    // Withdrawal is tested first, so a request the user stopped gives cancelledText even when its
    // reply came whole or its stream never opened. The order also matters further down: the body
    // is parsed only once the outcome is known to be complete.
    if (outcome == Outcome::cancelled || shouldExit (thread))
        reply.text = cancelledText;
    else if (outcome == Outcome::notOpened)
        reply.text = noStreamText;
    else if (outcome != Outcome::complete)
        reply.text = failedReadText (outcome, "The forum's reply is larger than any it sends");
    else if ((reply.object = KivForumRequests::parseReply (textOfBody (body), reply.holder)) == nullptr)
        reply.text = KivForumManager::getUnexpectedResponseText();
    else
        reply.failed = false;

    return reply;
}

// A missing key and a null object both give an empty string, so the parse methods test for
// emptiness instead of checking each property for presence.
juce::String textOf (juce::DynamicObject* object, const juce::Identifier& key)
{
    return object != nullptr ? object->getProperty (key).toString() : juce::String();
}

/** A reply may list any number of errors, each of any length: an error box of megabytes helps nobody, and the
    text that says it is made from these few only, whatever the reply holds.
*/
constexpr int maxToldErrors = 10;
constexpr int maxToldErrorLength = 300;

/** One error's text, cut after maxToldErrorLength characters. */
juce::String toldError (const juce::var& value)
{
    const auto text = value.toString();

    // Counts at most 301 characters, so a text of megabytes is not walked to its end. A text of
    // 300 characters is returned whole; one of 301 is cut to 300 and gets the dots.
    if (text.getCharPointer().lengthUpTo ((size_t)maxToldErrorLength + 1) <= (size_t)maxToldErrorLength)
        return text;

    return juce::String (text.getCharPointer(), (size_t)maxToldErrorLength) + "...";
}

/** The first errors, each followed by the separator, then how many more there are (those past the first few of
    the list, and the unlisted ones the caller counted).
*/
juce::String tellErrors (const juce::Array<juce::var>& errors, const char* separator, int unlisted = 0)
{
    juce::StringArray told;

    for (int i = 0; i < errors.size() && i < maxToldErrors; ++i)
        told.add (toldError (errors.getReference (i)) + separator);

    // A list of 12 errors tells 10 and gives 12 - 10 + 0 = 2 more. An object with 15 properties
    // arrives here as 10 values and 5 unlisted, which gives 10 - 10 + 5 = 5 more.
    const auto more = errors.size() - told.size() + unlisted;

    if (more > 0)
        told.add ("and " + juce::String (more) + (more == 1 ? " more error" : " more errors") + separator);

    return told.joinIntoString ("");
}

} // namespace

//==============================================================================================================
juce::String KivForumRequests::authenticate (const Gate& gate, juce::Thread* thread, const juce::String& user,
                                             const juce::String& pass, const juce::String& refresh)
{
    // The handle lives until this method returns, so each early return lets go of it too. When the
    // manager has gone it stays null and the requests still run, but the commit at the end then
    // changes nothing.
    std::shared_ptr<void> busy;
    gate->with ([&] (KivForumManager& forum) { busy = forum.holdDeviceBusy(); });
    KivForumManager::SessionValues values;
    // Only a complete refresh reply clears this, so an empty refresh token leads straight to the
    // password sign-in.
    bool signedInByPassword = true;

    if (refresh.isNotEmpty())
    {
        const auto reply = postApi (apiRequest ("auth_refresh").withParameter ("refresh_token", refresh), thread,
                                    KivForumManager::getMaintenanceMessage(), juce::String());

        // A refresh call that brought no reply object ends the sign-in here, without trying the
        // password. The password is tried only when the server did answer but its object held no
        // complete session. After a withdrawal the text is empty, just as on success, so the
        // caller must look at the thread as well.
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
                     KivForumManager::getMaintenanceMessage(), juce::String());

        if (reply.failed)
            return reply.text;

        auto* object = reply.object;

        // Drops what a refused refresh may have left behind, since parseAuthReply writes its
        // outputs before it judges them.
        values = {};

        if (parseAuthReply (object, values.userId, values.accessToken, values.refreshToken, values.scope).isNotEmpty())
            return parseErrorReply (object);

        // Set only on this path; after a sign-in by refresh token the password stays empty and the
        // flag given to commitSession tells the two cases apart.
        values.password = pass;
    }

    // Runs for both ways of signing in, with the token and user id just received. These are still
    // local values, so a failure here leaves the manager's earlier session in place.
    const auto reply = postApi (
        apiRequest ("user_info").withParameter ("token", values.accessToken).withParameter ("uid", values.userId),
        thread, KivForumManager::getOfflineMessage(), juce::String());

    if (reply.failed)
        return reply.text;

    auto* object = reply.object;

    auto* userObject = object->getProperty ("user").getDynamicObject();

    if (userObject == nullptr)
        return parseErrorReply (object);

    juce::String infoUserId;

    if (parseUserInfo (userObject, infoUserId, values.userName, values.avatar, thread).isNotEmpty())
        return KivForumManager::getUnexpectedResponseText();

    // A request the user withdrew while the picture downloaded leaves the session as it was.
    if (shouldExit (thread))
        return {};

    values.userId = infoUserId;
    // The whole session is handed over in one call after the last step that can fail, so the
    // manager does not get a new token with an old name or avatar.
    gate->with ([&] (KivForumManager& forum) { forum.commitSession (values, signedInByPassword); });
    return {};
}

juce::DynamicObject* KivForumRequests::parseReply (const juce::String& text, juce::var& holder)
{
    // Deeper than any reply of the forum: the framework's reader would recurse through it all.
    if (cmn::BoundedJson::parse (text, holder, maxReplyNesting).failed())
        return nullptr;

    return holder.getDynamicObject();
}

// The outputs are filled before the check, so after an error they may hold part of a session and
// must not be used. User id and both tokens are required; a missing scope is accepted.
juce::String KivForumRequests::parseAuthReply (juce::DynamicObject* reply, juce::String& outUserId,
                                               juce::String& outAccessToken, juce::String& outRefreshToken,
                                               juce::String& outScope)
{
    if (reply == nullptr)
        return KivForumManager::getUnexpectedResponseText();

    outUserId = textOf (reply, "user_id").trim();
    outAccessToken = textOf (reply, "access_token").trim();
    outRefreshToken = textOf (reply, "refresh_token").trim();
    outScope = textOf (reply, "scope").trim();

    if (outUserId.isEmpty() || outAccessToken.isEmpty() || outRefreshToken.isEmpty())
        return KivForumManager::getUnexpectedResponseText();

    return {};
}

// Reads id and name, then downloads the avatar if there is one. An absent address, or one that may
// not be fetched, is no error: the method answers empty and leaves outAvatar as it was.
juce::String KivForumRequests::parseUserInfo (juce::DynamicObject* user, juce::String& outUserId,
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

    // The headers are collected because the content type is tested before any of the body is read.
    auto reply = openWeb (url, false, true, thread, KivForumManager::maxAvatarBytes);

    // A picture that cannot be fetched counts as an error, and authenticate then gives up the
    // sign-in. One of another type, too large or unreadable does not: the method goes on and
    // answers empty.
    if (! reply.opened())
        return KivForumManager::getOfflineMessage();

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

// Looks for a list of errors, then an object of errors, then error_description, then message, and
// uses the first that is there. The answer is never empty, because callers return it as their own
// result, where an empty text would pass for success.
juce::String KivForumRequests::parseErrorReply (juce::DynamicObject* reply)
{
    juce::String text;

    if (reply != nullptr)
    {
        const auto& errors = reply->getProperty ("errors");

        if (auto* list = errors.getArray())
        {
            text = tellErrors (*list, "\r\n");
        }
        else if (! errors.isVoid())
        {
            if (auto* object = errors.getDynamicObject())
            {
                juce::Array<juce::var> values;
                const auto& properties = object->getProperties();

                // Copies no more values than will be told and passes the rest on as a number, so a
                // huge object is not copied whole.
                for (int i = 0; i < properties.size() && i < maxToldErrors; ++i)
                    values.add (properties.getValueAt (i));

                text = tellErrors (values, " ", properties.size() - values.size());
            }
        }
        else if (reply->hasProperty ("error_description"))
        {
            text = toldError (reply->getProperty ("error_description"));
        }
        else if (reply->hasProperty ("message"))
        {
            text = toldError (reply->getProperty ("message"));
        }
    }

    return text.isEmpty() ? KivForumManager::getUnexpectedResponseText() : text;
}

juce::String KivForumRequests::parseThreadReply (juce::DynamicObject* reply, juce::String& title,
                                                 juce::String& permalink, KivAttachmentList& attachments)
{
    // Each step yields null when the one before is missing, so a reply without a thread, its links
    // or its first post ends in the one check below.
    auto* thread = reply != nullptr ? reply->getProperty ("thread").getDynamicObject() : nullptr;
    auto* links = thread != nullptr ? thread->getProperty ("links").getDynamicObject() : nullptr;
    auto* firstPost = thread != nullptr ? thread->getProperty ("first_post").getDynamicObject() : nullptr;

    if (links == nullptr || firstPost == nullptr)
        return KivForumManager::getUnexpectedResponseText();

    title = textOf (thread, "thread_title");
    permalink = textOf (links, "permalink");

    // A first post without attachments is still a good reply, as sharePatch needs only the
    // permalink; downloadThreadPatch tests for an empty list itself.
    if (auto* list = firstPost->getProperty ("attachments").getArray())
    {
        for (const auto& item : *list)
        {
            auto* entry = item.getDynamicObject();
            const auto id = textOf (entry, "attachment_id").getIntValue();

            // A missing id, or one that does not start with a number, reads as 0, so such entries
            // are left out. This also covers an item that is no object, for which textOf gets
            // null.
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

juce::String KivForumRequests::checkAttachmentExtension (const juce::String& fileName, const juce::StringArray& codes)
{
    const auto lastDot = fileName.lastIndexOfChar ('.');
    const auto lastSlash = fileName.lastIndexOfChar ('/');
    // The dot must come after the last slash: "tone.v2.abc" gives "abc", while "a.b/tone" gives
    // nothing because its dot belongs to the folder. With neither character both positions are -1,
    // and the name counts as having no extension, as does one that ends in its dot.
    const auto extension = lastDot > lastSlash ? fileName.substring (lastDot + 1).trim() : juce::String();

    if (extension.isEmpty())
        return "Attachment has no extension";

    if (! codes.contains (extension, true))
        return "Attachment has unknown extension";

    return {};
}

std::optional<juce::String> KivForumRequests::signInForRequest (const Gate& gate, juce::Thread* thread,
                                                                std::shared_ptr<void>& busy, juce::String& token)
{
    juce::String user, pass, refresh;

    // Copies the manager's values in one call, so the slow sign-in works on copies and needs no
    // manager while it waits. busy belongs to the caller, which keeps the device held until its
    // own request is over too.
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

    // authenticate also answers empty for a withdrawn request, so the thread is asked before going
    // on. The token is read only now because the sign-in has just replaced it.
    if (shouldExit (thread) || ! gate->with ([&] (KivForumManager& forum) { token = forum.getAccessToken(); }))
        return std::nullopt;

    return juce::String();
}

juce::String KivForumRequests::downloadThreadPatch (const Gate& gate, juce::Thread* thread, int threadId,
                                                    juce::String& title, KivAttachmentList& attachments)
{
    std::shared_ptr<void> busy;
    juce::String token;

    const auto signIn = signInForRequest (gate, thread, busy, token);

    // Must not answer empty here: the caller would take that for a finished download.
    if (! signIn.has_value())
        return KivForumManager::getCancelledText();

    if (signIn->isNotEmpty())
        return *signIn;

    const auto reply = postApi (
        apiRequest ("thread_info").withParameter ("token", token).withParameter ("id", juce::String (threadId)), thread,
        KivForumManager::getOfflineMessage(), KivForumManager::getCancelledText());

    if (reply.failed)
        return reply.text;

    auto* object = reply.object;

    juce::String permalink;
    // A separate list, so that entries already in the caller's list are neither mistaken for this
    // thread's nor fetched.
    KivAttachmentList found;

    if (parseThreadReply (object, title, permalink, found).isNotEmpty())
        return parseErrorReply (object);

    // Copies the shared handles, not the attachments themselves, so the bytes read into first.data
    // below also show up in the caller's list. The caller gets the entries even when a later step
    // fails, so it must go by the returned text.
    attachments.insert (attachments.end(), found.begin(), found.end());

    if (shouldExit (thread))
        return KivForumManager::getCancelledText();

    if (found.empty())
        return "Attachments not founs";

    auto& first = *found.front();
    juce::StringArray codes;

    // Fetches the codes as a copy, so the name can be checked without the manager; if it has gone,
    // the download ends as cancelled.
    if (! gate->with ([&] (KivForumManager& forum) { codes = forum.getRequestModelCodes(); }))
        return KivForumManager::getCancelledText();

    if (const auto refused = checkAttachmentExtension (first.fileName, codes); refused.isNotEmpty())
        return refused;

    // Read no further than the largest patch or backup file the program takes, wherever a redirect leads.
    auto data = openWeb (
        apiRequest ("attachment_data").withParameter ("token", token).withParameter ("id", juce::String (first.id)),
        true, false, thread, KivFileManager::maxFileBytes);

    // Tested before opened(), so that a withdrawal is told as cancelled and not as a lost
    // connection.
    if (shouldExit (thread))
        return KivForumManager::getCancelledText();

    if (! data.opened())
        return KivForumManager::getOfflineMessage();

    // Any other status may carry an error page, whose bytes would otherwise be stored as the
    // patch.
    if (data.stream->getStatusCode() != 200)
        return KivForumManager::getUnexpectedResponseText();

    const auto outcome = data.stream->readBody (first.data);

    if (outcome == cmn::BoundedWebRead::Outcome::cancelled || shouldExit (thread))
        return KivForumManager::getCancelledText();

    if (outcome != cmn::BoundedWebRead::Outcome::complete)
        return failedReadText (outcome, "The attachment is larger than any patch file");

    return {};
}

juce::String KivForumRequests::sharePatch (const Gate& gate, juce::Thread* thread, const KivUploadPatchData& data)
{
    std::shared_ptr<void> busy;
    juce::String token;

    // A share the user withdrew while signing in is never sent.
    const auto signIn = signInForRequest (gate, thread, busy, token);

    // The user withdrew the share or the manager has gone, so there is no error to show and the
    // answer is empty.
    if (! signIn.has_value())
        return {};

    if (signIn->isNotEmpty())
        return *signIn;

    auto url = apiRequest ("share_patch")
                   .withParameter ("token", token)
                   .withParameter ("share_id", data.shareId)
                   .withParameter ("firmware", data.firmware)
                   .withParameter ("cell_name", data.cellName);

    // Volume and dsp are sent only when they have a value; the parameters further down are sent
    // even when empty.
    if (data.volume.isNotEmpty())
        url = url.withParameter ("volume", data.volume);

    if (data.dsp.isNotEmpty())
        url = url.withParameter ("dsp", data.dsp);

    // The picture is optional: if there is none or it cannot be written as PNG, the patch is
    // uploaded without it.
    if (data.chainImage.isValid())
    {
        juce::MemoryOutputStream png (256);

        if (juce::PNGImageFormat().writeImageToStream (data.chainImage, png))
            url = url.withParameter ("chain_img", juce::Base64::toBase64 (png.getData(), png.getDataSize()));
    }

    // Kept in a variable because it is used twice: patch_hash is taken over this Base64 text, not
    // over the raw file bytes, so both must come from the same string.
    const auto patchText = juce::Base64::toBase64 (data.patchFileData.getData(), data.patchFileData.getSize());

    url = url.withParameter ("settings", data.settings)
              .withParameter ("title", data.title)
              .withParameter ("optimized", data.optimizedFor)
              .withParameter ("comments", data.comments)
              .withParameter ("patch_file", data.patchFileName)
              .withParameter ("patch_data", patchText)
              .withParameter ("patch_hash", juce::String (patchText.hashCode()));

    const auto reply = postApi (url, thread, KivForumManager::getMaintenanceMessage(), juce::String());

    if (reply.failed)
        return reply.text;

    auto* object = reply.object;

    juce::String title, permalink;
    KivAttachmentList attachments;

    // A shared patch is answered with the thread made for it, so a reply that has no such thread
    // is read as an error. The title and attachments are parsed but not used here.
    if (parseThreadReply (object, title, permalink, attachments).isNotEmpty())
        return parseErrorReply (object);

    // The permalink comes from the server: it opens only as a web address, handed to the desktop as one
    // argument (never through a shell).
    if (permalink.isNotEmpty() && juce::URL (permalink).isWellFormed())
        cmn::UrlOpener::open (juce::URL (permalink));

    return {};
}

} // namespace dori
