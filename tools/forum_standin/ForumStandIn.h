#pragma once

#include "tests/support/net/LocalHttpServer.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace test
{

/** The forum web service as the program's forum client sees it, on 127.0.0.1: the API (POST base +
    "/forums/api.php", form parameters, JSON replies), the avatars of its users, and the pages the online
    browser walks: the start page "/forums/browser.php" (the threads of one "share_id", all of them without
    one), the forum page that lists every thread, a page per thread at "/forums/threads/<slug>.<id>/" (the
    older "/forums/threads/<id>/" too) and the BB-code help page. Every page is UTF-8 HTML with every text
    from outside escaped. The tests link it, and the run script starts it as corvane-forum-standin with a
    demo account.

    It is strict where the service is: the client key must be the first parameter, every token must be
    one it issued (a refresh token is good for one refresh), and a shared patch's "patch_hash" must be the
    hash of its "patch_data" text. Shared patches become threads that thread_info and attachment_data
    serve back. Every request is logged whole, in order.

    Tests script replies on top of that behaviour, per action of the API or per path: a queued reply is
    used once, a set one for every request until cleared; queued ones come first. Scripted replies are
    sent as they are (any status, body, content type, redirect or delay), without the key check. The
    service's own replies to an action can be delayed instead. It serves one connection at a time, so a
    delayed reply holds back the requests behind it.
*/
class ForumStandIn
{
public:
    using Reply = LocalHttpServer::Reply;
    using Request = LocalHttpServer::Request;

    static constexpr const char* clientKey = "5f1c2a9e07b34d6880e2c4a1b9d37f60";
    static constexpr const char* apiPath = "/forums/api.php";
    static constexpr const char* browserPath = "/forums/browser.php";
    static constexpr const char* helpPath = "/forums/help/bb-codes/";
    /** The one forum the threads are listed in. */
    static constexpr int patchForumId = 2;

    struct Attachment
    {
        int id = 0;
        juce::String fileName;
        juce::MemoryBlock data;
        int downloadCount = 0;
    };

    /** A thread made by share_patch (every field as sent, the two Base64 ones decoded) or by addThread. */
    struct SharedThread
    {
        int id = 0;
        int authorId = 0;
        juce::String title, comments, optimized, shareId, firmware, cellName, volume, dsp, settings;
        juce::MemoryBlock chainImage; // the PNG of "chain_img", empty when none came
        Attachment attachment;
    };

    /** Listens on the given port (0: a free one) until destroyed. */
    explicit ForumStandIn (int port = 0);
    ~ForumStandIn();

    bool isListening() const;
    int getPort() const;
    /** "http://127.0.0.1:<port>": what CORVANE_FORUM_URL names. */
    juce::String getBaseUrl() const;
    juce::String getApiUrl() const;
    juce::String getAvatarUrl (int userId) const;
    /** The thread's page, "<base>/forums/threads/<slug of its title>.<id>/" ("thread" as the slug of a thread
        it does not have), as the online browser recognises a thread page.
    */
    juce::String getPermalink (int threadId) const;
    /** The online browser's start page, showing the threads of this share id (all of them for none). */
    juce::String getBrowserUrl (const juce::String& shareId = {}) const;
    juce::String getForumUrl() const;
    juce::String getHelpUrl() const;

    /** A title as the forum writes it in addresses: lower-case ASCII letters and digits, every run of other
        characters one "-", none at either end; "thread" when nothing is left.
    */
    static juce::String makeSlug (const juce::String& title);

    /** An account; user names are matched ignoring case, as the forum does. Returns the user id. */
    int addUser (const juce::String& name, const juce::String& password);
    /** A thread with one attachment (no attachment for an empty file name), shown on the start page of the
        given share id (the model index of the pedal the patch is for, as share_patch sends it). Returns the
        thread id.
    */
    int addThread (const juce::String& title, const juce::String& fileName, const juce::MemoryBlock& data,
                   const juce::String& shareId = {});
    /** The thread as given but for its id, its author (none) and its attachment's id and count, which it
        is given here; an attachment with an empty file name is none. Returns the thread id.
    */
    int addThread (SharedThread thread);

    /** Makes every token issued so far unknown, as when the service has ended the sessions. */
    void forgetSessions();

    void queueActionReply (const juce::String& action, const Reply& reply);
    void setActionReply (const juce::String& action, const Reply& reply);
    void queuePathReply (const juce::String& path, const Reply& reply);
    void setPathReply (const juce::String& path, const Reply& reply);
    /** The service's own replies to the action wait this long before they are sent (0: none). */
    void setActionDelay (const juce::String& action, int delayMs);
    /** Clears the scripted replies and the delays. */
    void clearScriptedReplies();

    /** Every request so far, API or not, in the order received. */
    std::vector<Request> getLog() const;
    /** The "action" of every API request so far, in order. */
    juce::StringArray getActions() const;
    std::vector<SharedThread> getThreads() const;

    /** Told of every request and its reply, on the server's thread, before the reply is sent. */
    void setRequestListener (std::function<void (const Request&, const Reply&)> listener);

    /** One line for a person: method, path, parameters in order (secrets by name only, long values by
        their length) and the status of the reply.
    */
    static juce::String describe (const Request& request, const Reply& reply);

    static Reply jsonReply (const juce::String& json, int status = 200);
    static Reply textReply (const juce::String& text, const juce::String& contentType, int status = 200);
    static Reply redirectReply (const juce::String& location, int status = 302);

    /** The avatar the stand-in serves for a user: a 96 x 96 PNG of the user's own colour. */
    static juce::MemoryBlock drawAvatar (int userId);

private:
    struct User
    {
        int id = 0;
        juce::String name, password;
    };

    struct Scripted
    {
        std::deque<Reply> once;
        std::optional<Reply> always;
    };

    Reply answer (const Request& request);
    bool takeScripted (const juce::String& key, Reply& reply);
    Reply answerApi (const Request& request);
    Reply answerPage (const Request& request);
    Reply browserPage (const Request& request) const;
    Reply forumPage() const;
    Reply threadPage (int threadId) const;
    juce::String threadLink (const SharedThread& thread) const;
    Reply auth (const Request& request);
    Reply authRefresh (const Request& request);
    Reply userInfo (const Request& request);
    Reply sharePatch (const Request& request);
    Reply threadInfo (const Request& request);
    Reply attachmentData (const Request& request);
    Reply sessionReply (const User& user);
    Reply threadReply (const SharedThread& thread) const;
    const User* findUserByToken (const juce::String& accessToken) const;
    juce::String makeToken();

    mutable juce::CriticalSection lock;
    std::vector<User> users;
    std::vector<SharedThread> threads;
    std::map<juce::String, int> accessTokens, refreshTokens; // token -> user id
    std::map<juce::String, Scripted> scripted;               // "action:<name>" or "path:<path>"
    std::map<juce::String, int> actionDelays;
    std::function<void (const Request&, const Reply&)> requestListener;
    juce::Random random;
    int nextUserId = 1, nextThreadId = 101, nextAttachmentId = 5001;

    // Last, so that it stops serving before anything it reads goes.
    LocalHttpServer server;

    JUCE_DECLARE_NON_COPYABLE (ForumStandIn)
};

} // namespace test
