#pragma once

#include "editor/online/KivForumManager.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace dori
{

class KivUploadPatchData;

/** The forum's API requests as they run on a request's own thread, and the readers of the forum's replies. A
    request reaches its manager only through the manager's gate: the device it holds busy, the session it signs in
    with and the one it leaves behind, so that a request still running when the manager goes changes nothing.
    Every reply is read within the manager's bounds of size and time, and the answer is an error text, empty on
    success.
*/
class KivForumRequests
{
public:
    using Gate = std::shared_ptr<KivForumManager::WorkerGate>;

    /** Signs in by refresh token, falling back to user name and password, then reads the user's details; the
        manager's session changes only when every step succeeded.
    */
    static juce::String authenticate (const Gate& gate, juce::Thread* thread, const juce::String& user,
                                      const juce::String& pass, const juce::String& refresh);

    /** Fetches a thread and the bytes of its first attachment, which must be a patch file of the device the
        manager had when the request started; an attachment larger than any patch file is refused before it is
        read whole. The cancelled text once the manager has gone.
    */
    static juce::String downloadThreadPatch (const Gate& gate, juce::Thread* thread, int threadId, juce::String& title,
                                             KivAttachmentList& attachments);

    /** Uploads one patch; a reply with a web permalink opens it in the user's browser. */
    static juce::String sharePatch (const Gate& gate, juce::Thread* thread, const KivUploadPatchData& data);

    /** Empty when the attachment's name ends in one of the model codes (any case), else the error text the
        download answers; checked before any of the attachment's bytes are fetched.
    */
    static juce::String checkAttachmentExtension (const juce::String& fileName, const juce::StringArray& codes);

    /** The reply's top-level object, or null when the text is not JSON, not an object, or nests deeper than
        any reply does; holder keeps the object alive.
    */
    static juce::DynamicObject* parseReply (const juce::String& text, juce::var& holder);

    static juce::String parseAuthReply (juce::DynamicObject* reply, juce::String& userId, juce::String& accessToken,
                                        juce::String& refreshToken, juce::String& scope);
    static juce::String parseUserInfo (juce::DynamicObject* user, juce::String& userId, juce::String& userName,
                                       juce::Image& avatar, juce::Thread* thread = nullptr);
    static juce::String parseErrorReply (juce::DynamicObject* reply);
    static juce::String parseThreadReply (juce::DynamicObject* reply, juce::String& title, juce::String& permalink,
                                          KivAttachmentList& attachments);

private:
    /** A request's start: holds the device busy, signs in with the manager's session and gives its access token.
        The sign-in's error text (empty when it went well), or nothing when the manager is gone or the thread was
        asked to stop.
    */
    static std::optional<juce::String> signInForRequest (const Gate& gate, juce::Thread* thread,
                                                         std::shared_ptr<void>& busy, juce::String& token);
};

} // namespace dori
