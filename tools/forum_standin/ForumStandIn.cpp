/*
 * Answers forum requests inside the process: the constructor hands the HTTP server a callback, and
 * every request then goes through answer(). There a reply scripted for the path comes first, then
 * one scripted for the API action, and otherwise the API handlers or the HTML pages build one from
 * the stored users, threads and tokens. Threads added by a test and threads shared through the API
 * land in the same list, so the pages, thread_info and attachment_data all show both. One lock
 * guards this state, because the public methods may be called while the server is asking for an
 * answer. Helpers that take the lock again are called with it held, which works because
 * juce::CriticalSection is re-entrant.
 */
#include "tools/forum_standin/ForumStandIn.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace test
{

namespace
{
const juce::String avatarFolder ("/forums/data/avatars/");
const juce::String threadFolder ("/forums/threads/");
const juce::String forumFolder ("/forums/forums/");
const juce::String htmlType ("text/html; charset=utf-8");

// Values that are nobody's business in a log, and values too long to read in one.
const juce::StringArray secretNames{ "password", "token", "refresh_token", "access_token" };
constexpr int longestLoggedValue = 64;

// The object is reference-counted. Callers wrap it with juce::var (….get()), and the var takes its
// own reference, so the object outlives the temporary pointer.
juce::DynamicObject::Ptr makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());

    for (const auto& [name, value] : properties)
        object->setProperty (name, value);

    return object;
}

ForumStandIn::Reply json (const juce::var& value, int status = 200)
{
    // The true asks JUCE for the JSON on a single line.
    return ForumStandIn::jsonReply (juce::JSON::toString (value, true), status);
}

/** {"errors":["text"]} */
ForumStandIn::Reply errorsList (const juce::String& text, int status)
{
    juce::Array<juce::var> errors;
    errors.add (text);
    return json (juce::var (makeObject ({ { "errors", errors } }).get()), status);
}

/** {"errors":{"field":"text"}}, as the forum answers a form it refuses. */
ForumStandIn::Reply fieldError (const char* field, const juce::String& text)
{
    return json (juce::var (makeObject ({ { "errors", juce::var (makeObject ({ { field, text } }).get()) } }).get()),
                 400);
}

ForumStandIn::Reply invalidToken()
{
    return json (juce::var (makeObject ({ { "error", "invalid_token" },
                                          { "error_description", "The access token is invalid or has expired." } })
                                .get()),
                 401);
}

juce::String escapeHtml (const juce::String& text)
{
    // The ampersand has to go first: replaced later, it would also hit the entities made here, and
    // "<" would end up as "&amp;lt;".
    return text.replace ("&", "&amp;")
        .replace ("<", "&lt;")
        .replace (">", "&gt;")
        .replace ("\"", "&quot;")
        .replace ("'", "&#39;");
}

/** A whole page; the title is escaped here, the body is HTML already. */
juce::String makePage (const juce::String& title, const juce::String& body)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escapeHtml (title) +
           "</title></head>\n<body>" + body + "</body></html>\n";
}

juce::String oneLine (const juce::String& text)
{
    // Line breaks become the visible characters \r and \n, so that one request stays one line of
    // the log.
    return text.replace ("\r", "\\r").replace ("\n", "\\n");
}

/** The number in "<folder><number><suffix>", or 0 when the path is not of that form. */
int numberIn (const juce::String& path, const juce::String& folder, const juce::String& suffix)
{
    if (! path.startsWith (folder) || ! path.endsWith (suffix))
        return 0;

    // For "/forums/data/avatars/7.png" this leaves "7".
    const auto digits = path.substring (folder.length(), path.length() - suffix.length());
    // At most eight digits are taken, so the number fits an int. An empty, signed or longer text
    // counts as no number and gives 0, which callers treat as no match.
    return digits.isNotEmpty() && digits.containsOnly ("0123456789") && digits.length() < 9 ? digits.getIntValue() : 0;
}

ForumStandIn::Reply notFoundPage()
{
    return ForumStandIn::textReply (makePage ("Not found", "<p>Not found</p>\n"), htmlType, 404);
}

/** The id in "<folder><slug>.<id>/" (any slug, even none, as the forum takes it) or "<folder><id>/"; 0 when
    the path is of neither form.
*/
int idInPageAddress (const juce::String& path, const juce::String& folder)
{
    if (! path.startsWith (folder) || ! path.endsWith ("/"))
        return 0;

    // "/forums/threads/big-lead.101/" leaves "big-lead.101" and "/forums/threads/101/" leaves
    // "101". The bare folder address passes both tests above but leaves an empty text, which gives
    // 0 below.
    const auto part = path.substring (folder.length(), path.length() - 1);

    // A further slash means an address below the thread or forum page, which is not the page
    // itself.
    if (part.containsChar ('/'))
        return 0;

    // The cut is at the first dot, so a slug with a dot of its own gives 0: "a.b.5" leaves "b.5",
    // which is not all digits. makeSlug writes no dots, so the addresses made here are unaffected.
    const auto digits = part.containsChar ('.') ? part.fromFirstOccurrenceOf (".", false, false) : part;
    return digits.isNotEmpty() && digits.containsOnly ("0123456789") && digits.length() < 9 ? digits.getIntValue() : 0;
}

/** Base64 with or without its closing "=" padding. */
bool decodeBase64 (const juce::String& text, juce::MemoryBlock& bytes)
{
    // The text is filled up to a multiple of four, the length the decoder is given: "QUJDRA" has
    // six characters and becomes "QUJDRA==". Text that is already padded stays as it is.
    auto padded = text;

    while (padded.length() % 4 != 0)
        padded << "=";

    // The false makes the stream replace what the block held. The block gets its final size when
    // the stream is destroyed on return, so it should not be read before that.
    juce::MemoryOutputStream out (bytes, false);
    return juce::Base64::convertFromBase64 (out, padded);
}
} // namespace

ForumStandIn::ForumStandIn (int port)
    : server (-1, port)
{
    random.setSeedRandomly();
    // The callback keeps a pointer to this object, so the object must stay where it is while the
    // server runs. It always returns a filled optional: unknown addresses get their 404 from
    // answer() as well.
    server.setScript ([this] (const Request& request) { return std::optional<Reply> (answer (request)); });
}

ForumStandIn::~ForumStandIn()
{
    // Takes back the callback, which points to this object, before any member is destroyed.
    server.setScript (nullptr);
}

bool ForumStandIn::isListening() const
{
    return server.isListening();
}

int ForumStandIn::getPort() const
{
    return server.getPort();
}

juce::String ForumStandIn::getBaseUrl() const
{
    return server.getUrl ({});
}

juce::String ForumStandIn::getApiUrl() const
{
    return server.getUrl (apiPath);
}

// The id is not checked against the accounts. The address of an unknown user can be built, and
// fetching it gives the 404 page.
juce::String ForumStandIn::getAvatarUrl (int userId) const
{
    return server.getUrl (avatarFolder + juce::String (userId) + ".png");
}

// Takes the lock itself, although threadLink and threadReply call it with the lock already held.
// The title is looked up in the stored list, so a thread must be in that list before its address
// comes out right: thread 101 titled "Big Lead!" gives "big-lead.101", while an unknown id 999
// gives "thread.999".
juce::String ForumStandIn::getPermalink (int threadId) const
{
    juce::String title;
    {
        const juce::ScopedLock sl (lock);

        for (const auto& thread : threads)
            if (thread.id == threadId)
                title = thread.title;
    }

    return server.getUrl (threadFolder + makeSlug (title) + "." + juce::String (threadId) + "/");
}

juce::String ForumStandIn::getBrowserUrl (const juce::String& shareId) const
{
    // An empty id still writes "?share_id=", which browserPage treats like no id and answers with
    // all threads.
    return server.getUrl (browserPath) + "?share_id=" + juce::URL::addEscapeChars (shareId, true);
}

juce::String ForumStandIn::getForumUrl() const
{
    // The word before the dot is only for show: answerPage looks at the number alone.
    return server.getUrl (forumFolder + "patches." + juce::String (patchForumId) + "/");
}

juce::String ForumStandIn::getHelpUrl() const
{
    return server.getUrl (helpPath);
}

juce::String ForumStandIn::makeSlug (const juce::String& title)
{
    juce::String slug;
    // Remembers that skipped characters are waiting. The "-" is written only when another letter
    // or digit follows, which is why none can stand at the start or the end and a run gives just
    // one: " Big  Lead (v2)!" becomes "big-lead-v2".
    bool gap = false;

    for (auto text = title.getCharPointer(); ! text.isEmpty();)
    {
        auto c = text.getAndAdvance();

        // Only ASCII letters are lowered. Accented letters fall into the gap branch below, so "Été
        // 5" becomes "t-5".
        if (c >= 'A' && c <= 'Z')
            c = c - 'A' + 'a';

        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        {
            if (gap && slug.isNotEmpty())
                slug << "-";

            slug << juce::String::charToString (c);
            gap = false;
        }
        else
        {
            gap = true;
        }
    }

    return slug.isEmpty() ? juce::String ("thread") : slug;
}

// Names are not compared with the existing ones. If two accounts share a name, auth looks only at
// the one added first.
int ForumStandIn::addUser (const juce::String& name, const juce::String& password)
{
    const juce::ScopedLock sl (lock);
    users.push_back ({ nextUserId++, name, password });
    return users.back().id;
}

int ForumStandIn::addThread (const juce::String& title, const juce::String& fileName, const juce::MemoryBlock& data,
                             const juce::String& shareId)
{
    SharedThread thread;
    thread.title = title;
    thread.shareId = shareId;
    thread.attachment.fileName = fileName;
    thread.attachment.data = data;
    return addThread (std::move (thread));
}

int ForumStandIn::addThread (SharedThread thread)
{
    const juce::ScopedLock sl (lock);
    // Overwrites any id the caller put in, so that ids stay unique among the added and the shared
    // threads.
    thread.id = nextThreadId++;
    // User ids start at 1, so 0 stands for no author.
    thread.authorId = 0;

    // An attachment id of 0 is the mark for "no attachment" that threadReply, threadPage and
    // attachmentData test. Without a file name the whole attachment is reset, its data too; with
    // one it gets a fresh id and a download count of 0.
    if (thread.attachment.fileName.isNotEmpty())
        thread.attachment = { nextAttachmentId++, thread.attachment.fileName, thread.attachment.data, 0 };
    else
        thread.attachment = {};

    threads.push_back (thread);
    return thread.id;
}

// The accounts stay, so signing in again works at once. Until then the calls that need a token
// answer 401, and a refresh with an old token answers invalid_grant.
void ForumStandIn::forgetSessions()
{
    const juce::ScopedLock sl (lock);
    accessTokens.clear();
    refreshTokens.clear();
}

void ForumStandIn::queueActionReply (const juce::String& action, const Reply& reply)
{
    const juce::ScopedLock sl (lock);
    // The prefix keeps actions and paths apart in the one map that takeScripted searches.
    scripted["action:" + action].once.push_back (reply);
}

void ForumStandIn::setActionReply (const juce::String& action, const Reply& reply)
{
    const juce::ScopedLock sl (lock);
    // Replaces an earlier standing reply but leaves the queue alone, so replies already queued are
    // still used up first.
    scripted["action:" + action].always = reply;
}

void ForumStandIn::queuePathReply (const juce::String& path, const Reply& reply)
{
    const juce::ScopedLock sl (lock);
    scripted["path:" + path].once.push_back (reply);
}

void ForumStandIn::setPathReply (const juce::String& path, const Reply& reply)
{
    const juce::ScopedLock sl (lock);
    scripted["path:" + path].always = reply;
}

void ForumStandIn::setActionDelay (const juce::String& action, int delayMs)
{
    const juce::ScopedLock sl (lock);
    actionDelays[action] = delayMs;
}

void ForumStandIn::clearScriptedReplies()
{
    const juce::ScopedLock sl (lock);
    scripted.clear();
    actionDelays.clear();
}

std::vector<ForumStandIn::Request> ForumStandIn::getLog() const
{
    return server.getRequests();
}

// Reads the server's request log, so an API request is listed even when a scripted reply answered
// it or its key was refused.
juce::StringArray ForumStandIn::getActions() const
{
    juce::StringArray actions;

    for (const auto& request : server.getRequests())
        if (request.path == apiPath)
            actions.add (request.getParam ("action"));

    return actions;
}

std::vector<ForumStandIn::SharedThread> ForumStandIn::getThreads() const
{
    const juce::ScopedLock sl (lock);
    return threads;
}

// An empty function ends the reports. A request that is being answered at that moment may still
// reach the earlier listener, because answer() works on its own copy.
void ForumStandIn::setRequestListener (std::function<void (const Request&, const Reply&)> listener)
{
    const juce::ScopedLock sl (lock);
    requestListener = std::move (listener);
}

juce::String ForumStandIn::describe (const Request& request, const Reply& reply)
{
    juce::String line;
    line << request.method << " " << request.path;

    for (int i = 0; i < request.paramNames.size(); ++i)
    {
        const auto& name = request.paramNames[i];
        const auto& value = request.paramValues[i];
        line << " " << oneLine (name);

        // The name is already written at this point, so the line shows that the secret was sent
        // but not its value.
        if (secretNames.contains (name))
            continue;

        // A value of exactly 64 characters is still written out; one of 65 becomes "=(65
        // characters)". The length is that of the value as sent, before line breaks are made
        // visible.
        if (value.length() > longestLoggedValue)
            line << "=(" << value.length() << " characters)";
        else
            line << "=" << oneLine (value);
    }

    return line << " -> " << reply.status;
}

ForumStandIn::Reply ForumStandIn::jsonReply (const juce::String& jsonText, int status)
{
    return textReply (jsonText, "application/json; charset=utf-8", status);
}

ForumStandIn::Reply ForumStandIn::textReply (const juce::String& text, const juce::String& contentType, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = text;
    reply.contentType = contentType;
    return reply;
}

ForumStandIn::Reply ForumStandIn::redirectReply (const juce::String& location, int status)
{
    auto reply = textReply ({}, "text/html", status);
    // The text holds complete header lines, so the line end belongs to it.
    reply.extraHeaders = "Location: " + location + "\r\n";
    return reply;
}

juce::MemoryBlock ForumStandIn::drawAvatar (int userId)
{
    constexpr int size = 96;
    juce::Image image (juce::Image::ARGB, size, size, true);
    {
        juce::Graphics g (image);
        // Each id moves the hue by the golden ratio's fraction and keeps the part below 1, which
        // puts neighbouring ids far apart: users 1, 2 and 3 get about 0.75, 0.37 and 0.98. The
        // picture depends on the id alone, so a test can compare the served bytes with a fresh
        // drawing.
        const auto hue = std::fmod (0.13f + 0.618034f * (float)userId, 1.0f);
        const juce::Rectangle<float> disc (2.0f, 2.0f, size - 4.0f, size - 4.0f);

        g.setColour (juce::Colour::fromHSV (hue, 0.55f, 0.8f, 1.0f));
        g.fillEllipse (disc);

        // A head and shoulders, cut to the disc, so that the picture reads as a person at any size.
        juce::Path outline;
        outline.addEllipse (disc);
        g.reduceClipRegion (outline);
        g.setColour (juce::Colour::fromHSV (hue, 0.15f, 1.0f, 1.0f));
        // The head spans 31 to 65 across and the shoulders 16 to 80, both centred on 48, the
        // middle of the picture. The shoulders reach down to 120, past the 96 pixels, and the clip
        // set above trims them to the curve of the disc.
        g.fillEllipse (31.0f, 18.0f, 34.0f, 36.0f);
        g.fillEllipse (16.0f, 60.0f, 64.0f, 60.0f);
    }

    juce::MemoryBlock png;
    juce::MemoryOutputStream out (png, false);
    juce::PNGImageFormat().writeImageToStream (image, out);
    // The stream reserves more room than it has written. Flushing cuts the block to the real size,
    // which has to happen before it is returned, since the stream itself is still alive then.
    out.flush();
    return png;
}

ForumStandIn::Reply ForumStandIn::answer (const Request& request)
{
    Reply reply;

    // A path script wins over everything else. One set for the API path therefore answers every
    // action, and the replies scripted for actions stay unused in the meantime.
    if (! takeScripted ("path:" + request.path, reply))
    {
        if (request.path == apiPath)
        {
            const auto action = request.getParam ("action");

            if (! takeScripted ("action:" + action, reply))
            {
                reply = answerApi (request);
                const juce::ScopedLock sl (lock);

                // Reached only for the service's own replies; a scripted one keeps the delay it
                // carries. The lock is taken after answerApi has returned and covers just this
                // lookup.
                if (const auto delay = actionDelays.find (action); delay != actionDelays.end())
                    reply.delayMs = delay->second;
            }
        }
        else
        {
            reply = answerPage (request);
        }
    }

    std::function<void (const Request&, const Reply&)> listener;
    {
        const juce::ScopedLock sl (lock);
        listener = requestListener;
    }

    if (listener)
        listener (request, reply);

    return reply;
}

// Returns false and leaves the reply untouched when nothing is scripted. With two replies queued
// and one set for the same key, the first two requests use up the queue and every later one gets
// the set reply.
bool ForumStandIn::takeScripted (const juce::String& key, Reply& reply)
{
    const juce::ScopedLock sl (lock);
    const auto found = scripted.find (key);

    if (found == scripted.end())
        return false;

    // A reference, not a copy: taking a reply off the queue has to change the stored script.
    auto& script = found->second;

    if (! script.once.empty())
    {
        reply = script.once.front();
        script.once.pop_front();
        return true;
    }

    if (script.always.has_value())
    {
        reply = *script.always;
        return true;
    }

    return false;
}

ForumStandIn::Reply ForumStandIn::answerApi (const Request& request)
{
    if (request.method != "POST")
        return json (juce::var (makeObject ({ { "message", "The API takes POST requests only." } }).get()), 405);

    // The service names no other fault before this one: a request without its key is nobody's.
    if (request.paramNames.isEmpty() || request.paramNames[0] != "key" || request.paramValues[0] != clientKey)
        return errorsList ("Invalid API key", 403);

    const auto action = request.getParam ("action");

    if (action == "auth")
        return auth (request);
    if (action == "auth_refresh")
        return authRefresh (request);
    if (action == "user_info")
        return userInfo (request);
    if (action == "share_patch")
        return sharePatch (request);
    if (action == "thread_info")
        return threadInfo (request);
    if (action == "attachment_data")
        return attachmentData (request);

    // Action names must match exactly, so a different case ends here too.
    return errorsList ("Unknown action: " + action, 400);
}

ForumStandIn::Reply ForumStandIn::auth (const Request& request)
{
    const auto name = request.getParam ("username");
    // Held until the session is made: the loop's reference points into the user list, and
    // sessionReply writes the token maps.
    const juce::ScopedLock sl (lock);

    for (const auto& user : users)
    {
        // The name ignores case, the password below does not. The first account with the name
        // decides, whether its password fits or not.
        if (! user.name.equalsIgnoreCase (name))
            continue;

        if (user.password != request.getParam ("password"))
            return fieldError ("login", "Incorrect password. Please try again.");

        return sessionReply (user);
    }

    return fieldError ("login", "The requested user '" + name + "' could not be found.");
}

ForumStandIn::Reply ForumStandIn::authRefresh (const Request& request)
{
    const juce::ScopedLock sl (lock);
    const auto found = refreshTokens.find (request.getParam ("refresh_token"));

    if (found != refreshTokens.end())
    {
        // Copied out first, because erasing the entry makes the iterator invalid.
        const auto userId = found->second;
        refreshTokens.erase (found); // each refresh token is good for one refresh

        for (const auto& user : users)
            if (user.id == userId)
                return sessionReply (user);
    }

    return json (juce::var (makeObject ({ { "error", "invalid_grant" },
                                          { "error_description", "The refresh token is invalid or has expired." } })
                                .get()),
                 400);
}

ForumStandIn::Reply ForumStandIn::userInfo (const Request& request)
{
    const juce::ScopedLock sl (lock);
    const auto* user = findUserByToken (request.getParam ("token"));

    if (user == nullptr)
        return invalidToken();

    // Compared as text, so "01" does not stand for user 1. A valid token shows its own user only.
    if (request.getParam ("uid") != juce::String (user->id))
        return errorsList ("You do not have permission to view this user.", 403);

    const auto links = makeObject ({ { "avatar", getAvatarUrl (user->id) } });
    const auto info = makeObject ({ { "user_id", user->id }, { "username", user->name }, { "links", links.get() } });
    return json (juce::var (makeObject ({ { "user", info.get() } }).get()));
}

// The checks run from token to parameters, title, file name, hash and Base64, and the first that
// fails decides the reply. Nothing is stored before all have passed.
ForumStandIn::Reply ForumStandIn::sharePatch (const Request& request)
{
    const juce::ScopedLock sl (lock);
    const auto* user = findUserByToken (request.getParam ("token"));

    if (user == nullptr)
        return invalidToken();

    // The parameters "volume", "dsp" and "chain_img" are not demanded here: a share without them
    // is accepted.
    for (const auto* name : { "share_id", "firmware", "cell_name", "settings", "title", "optimized", "comments",
                              "patch_file", "patch_data", "patch_hash" })
        if (! request.hasParam (name))
            return json (juce::var (makeObject ({ { "message", "Missing parameter: " + juce::String (name) } }).get()),
                         400);

    if (request.getParam ("title").trim().isEmpty())
        return fieldError ("title", "Please enter a valid title.");

    if (request.getParam ("patch_file").trim().isEmpty())
        return fieldError ("patch_file", "Please upload a file.");

    const auto patchData = request.getParam ("patch_data");

    // The hash is taken over the Base64 text exactly as sent, before padding or decoding. hashCode
    // gives a signed int, so the expected parameter is a decimal number that may start with a
    // minus.
    if (request.getParam ("patch_hash") != juce::String (patchData.hashCode()))
        return errorsList ("The patch data does not match its hash.", 400);

    SharedThread thread;

    // Text that decodes to no bytes at all is refused as well, so each shared thread has patch
    // data.
    if (! decodeBase64 (patchData, thread.attachment.data) || thread.attachment.data.isEmpty())
        return errorsList ("The patch data is not valid Base64.", 400);

    // Without the parameter the picture stays empty. Only the encoding is tested; whether the
    // bytes are a PNG is not looked at.
    if (request.hasParam ("chain_img") && ! decodeBase64 (request.getParam ("chain_img"), thread.chainImage))
        return errorsList ("The chain picture is not valid Base64.", 400);

    // Ids are drawn only now, so a refused share uses up none and the next thread gets the
    // following number.
    thread.id = nextThreadId++;
    thread.authorId = user->id;
    // Stored as sent: the trimming above serves only to find a blank title.
    thread.title = request.getParam ("title");
    thread.comments = request.getParam ("comments");
    thread.optimized = request.getParam ("optimized");
    thread.shareId = request.getParam ("share_id");
    thread.firmware = request.getParam ("firmware");
    thread.cellName = request.getParam ("cell_name");
    thread.volume = request.getParam ("volume");
    thread.dsp = request.getParam ("dsp");
    thread.settings = request.getParam ("settings");
    thread.attachment.id = nextAttachmentId++;
    thread.attachment.fileName = request.getParam ("patch_file");
    // Must come before threadReply, whose permalink takes the title from the stored list. The
    // other way round the slug would be "thread".
    threads.push_back (thread);
    return threadReply (thread);
}

ForumStandIn::Reply ForumStandIn::threadInfo (const Request& request)
{
    const juce::ScopedLock sl (lock);

    // The token comes first, so a request without a valid one gets 401 whether or not the thread
    // exists.
    if (findUserByToken (request.getParam ("token")) == nullptr)
        return invalidToken();

    const auto id = request.getParam ("id");

    // The ids are compared as text: one that is not a number, or has a leading zero, matches no
    // thread.
    for (const auto& thread : threads)
        if (juce::String (thread.id) == id)
            return threadReply (thread);

    return errorsList ("The requested thread could not be found.", 404);
}

ForumStandIn::Reply ForumStandIn::attachmentData (const Request& request)
{
    const juce::ScopedLock sl (lock);

    if (findUserByToken (request.getParam ("token")) == nullptr)
        return invalidToken();

    const auto id = request.getParam ("id");

    for (auto& thread : threads)
    {
        // Without the test for 0, a request for attachment "0" would match a thread that has none.
        if (thread.attachment.id == 0 || juce::String (thread.attachment.id) != id)
            continue;

        // Counts in the stored thread, hence the loop by non-const reference. The next thread_info
        // reports the new number.
        ++thread.attachment.downloadCount;
        Reply reply;
        reply.contentType = "application/octet-stream";
        reply.bytes = thread.attachment.data;
        return reply;
    }

    return errorsList ("The requested attachment could not be found.", 404);
}

ForumStandIn::Reply ForumStandIn::answerPage (const Request& request)
{
    // The number must belong to an existing account. Otherwise the path falls through the tests
    // below, none of which it fits, to the 404 page.
    if (const auto userId = numberIn (request.path, avatarFolder, ".png"); userId > 0)
    {
        const juce::ScopedLock sl (lock);

        for (const auto& user : users)
        {
            if (user.id != userId)
                continue;

            Reply reply;
            reply.contentType = "image/png";
            reply.bytes = drawAvatar (userId);
            return reply;
        }
    }

    if (request.path == browserPath)
        return browserPage (request);

    if (request.path == helpPath)
        return textReply (makePage ("BB codes", "<h1>BB codes</h1>\n<p>[b]bold[/b], [i]italic[/i], [url]an "
                                                "address[/url]</p>\n"),
                          htmlType);

    // The forum's id is not 0, so a path of another form, which gives 0, cannot match it. The slug
    // is ignored.
    if (idInPageAddress (request.path, forumFolder) == patchForumId)
        return forumPage();

    if (const auto threadId = idInPageAddress (request.path, threadFolder); threadId > 0)
        return threadPage (threadId);

    return notFoundPage();
}

ForumStandIn::Reply ForumStandIn::browserPage (const Request& request) const
{
    const auto shareId = request.getParam ("share_id");
    juce::String list;
    {
        const juce::ScopedLock sl (lock);

        // A thread without a share id appears only in the unfiltered list, since the comparison is
        // exact.
        for (const auto& thread : threads)
            if (shareId.isEmpty() || thread.shareId == shareId)
                list << "<li>" << threadLink (thread) << "</li>\n";
    }

    juce::String body;
    body << "<h1>Shared patches</h1>\n";

    if (list.isEmpty())
        body << "<p>No patches have been shared for this pedal yet.</p>\n";
    else
        body << "<ul>\n" << list << "</ul>\n";

    // The help opens outside the browser: the one link that asks for a window of its own.
    body << "<p><a href=\"" << escapeHtml (getForumUrl()) << "\">Every shared patch</a></p>\n"
         << "<p><a href=\"" << escapeHtml (getHelpUrl()) << "\" target=\"_blank\">BB codes</a></p>\n";
    return textReply (makePage ("Shared patches", body), htmlType);
}

ForumStandIn::Reply ForumStandIn::forumPage() const
{
    juce::String body;
    body << "<h1>Patches</h1>\n<ul>\n";
    {
        const juce::ScopedLock sl (lock);

        for (const auto& thread : threads)
            body << "<li>" << threadLink (thread) << "</li>\n";
    }

    return textReply (makePage ("Patches", body << "</ul>\n"), htmlType);
}

// Found by its id alone, so a link with an old or wrong slug still opens the page.
ForumStandIn::Reply ForumStandIn::threadPage (int threadId) const
{
    const juce::ScopedLock sl (lock);

    for (const auto& thread : threads)
    {
        if (thread.id != threadId)
            continue;

        juce::String body;
        body << "<h1>" << escapeHtml (thread.title) << "</h1>\n<p>" << escapeHtml (thread.comments) << "</p>\n";

        if (thread.attachment.id != 0)
            body << "<p>Attachment: " << escapeHtml (thread.attachment.fileName) << "</p>\n";
        else
            body << "<p>No attachment</p>\n";

        body << "<p><a href=\"" << escapeHtml (getForumUrl()) << "\">Back to the patches</a></p>\n";
        // The title goes in unescaped because makePage escapes it; doing it here too would show a
        // title with "&" as "&amp;" in the window.
        return textReply (makePage (thread.title, body), htmlType);
    }

    return notFoundPage();
}

juce::String ForumStandIn::threadLink (const SharedThread& thread) const
{
    return "<a href=\"" + escapeHtml (getPermalink (thread.id)) + "\">" + escapeHtml (thread.title) + "</a>";
}

// The caller must hold the lock, as auth and authRefresh do, because the token maps and the random
// generator are changed here. Earlier tokens of the user stay valid, so one account can have
// several sessions at once.
ForumStandIn::Reply ForumStandIn::sessionReply (const User& user)
{
    const auto accessToken = makeToken();
    const auto refreshToken = makeToken();
    accessTokens[accessToken] = user.id;
    refreshTokens[refreshToken] = user.id;

    return json (juce::var (makeObject ({ { "user_id", user.id },
                                          { "access_token", accessToken },
                                          { "refresh_token", refreshToken },
                                          { "scope", "read post" } })
                                .get()));
}

ForumStandIn::Reply ForumStandIn::threadReply (const SharedThread& thread) const
{
    // Stays an empty array for a thread without an attachment, so "attachments" is present in each
    // reply.
    juce::Array<juce::var> attachments;

    if (thread.attachment.id != 0)
        attachments.add (juce::var (makeObject ({ { "attachment_id", thread.attachment.id },
                                                  { "filename", thread.attachment.fileName },
                                                  { "attachment_download_count", thread.attachment.downloadCount } })
                                        .get()));

    const auto links = makeObject ({ { "permalink", getPermalink (thread.id) } });
    const auto firstPost = makeObject ({ { "attachments", attachments } });
    const auto info = makeObject ({ { "thread_id", thread.id },
                                    { "thread_title", thread.title },
                                    { "links", links.get() },
                                    { "first_post", firstPost.get() } });
    return json (juce::var (makeObject ({ { "thread", info.get() } }).get()));
}

// The caller must hold the lock for as long as it uses the result: the pointer leads into the user
// vector, and addUser may move its elements. An unknown token gives nullptr.
const ForumStandIn::User* ForumStandIn::findUserByToken (const juce::String& accessToken) const
{
    const auto found = accessTokens.find (accessToken);

    if (found != accessTokens.end())
        for (const auto& user : users)
            if (user.id == found->second)
                return &user;

    return nullptr;
}

juce::String ForumStandIn::makeToken()
{
    juce::String token;

    // Five random ints of eight hex digits each make 40 characters. The padding keeps the length
    // fixed: 0x1f is written as "0000001f".
    for (int i = 0; i < 5; ++i)
        token << juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8);

    return token;
}

} // namespace test
