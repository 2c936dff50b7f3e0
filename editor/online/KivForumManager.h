#pragma once

#include "editor/document/KivDevice.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/online/KivConnectionCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace dori
{

class KivBaseForumForm;
class KivPresetInfo;
class KivStoredAvatar;
class KivUploadPatchData;

/** One attachment of the first post of a forum thread. */
class KivAttachmentInfo
{
public:
    explicit KivAttachmentInfo (int attachmentId)
        : id (attachmentId)
    {
    }
    virtual ~KivAttachmentInfo() = default;

    int id = 0;
    juce::String fileName;
    int downloadCount = 0;
    juce::MemoryBlock data; // empty until downloadThreadPatch fetches it
};

using KivAttachmentList = std::vector<std::shared_ptr<KivAttachmentInfo>>;

/** The forum client and the user's session with it: who is signed in, the tokens the service issued, the
    avatar, whether the sign-in is remembered, the sign-in or share form that is open, and the patch the
    online browser downloaded for installing.

    The requests (authenticate, sharePatch, downloadThreadPatch) run on worker threads and answer an error
    text, empty on success; KivForumRequests makes them, reaching the manager only through its gate. The session
    fields are shared with those workers and with the forms that paint the avatar, so they are read and written
    under one lock, and the getters hand out copies.

    The device manager makes one for itself and keeps it for its lifetime. The device library sits below this
    one, so it makes it through the maker that install() registers (the program's one installation call).
*/
class KivForumManager : public KivDeviceManager::Listener
{
public:
    /** Told when the session signs in or out; called from the last registered to the first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void signedIn (KivForumManager*) {}
        virtual void signedOut (KivForumManager*) {}
    };

    /** Starts signed out with the stored session loaded, and listens to the manager. */
    explicit KivForumManager (KivDeviceManager* deviceManager);

    /** Asks any request thread still running to stop and waits a moment (they are never killed); those that go
        on past it find the manager gone and change nothing.
    */
    ~KivForumManager() override;

    /** Registers this class as the device manager's maker of its forum manager. */
    static void install();

    // Addresses and texts ------------------------------------------------------------------------------------

    /** CORVANE_FORUM_URL without trailing slashes when set, else the service's own HTTPS address. */
    static juce::String getWebHost();
    static juce::String getForumURL();
    static juce::String getForumPathWord();
    /** The hosts whose pages the online browser takes for the forum's: the configured forum's own and the
        service's two public names.
    */
    static juce::StringArray getForumHosts();
    static juce::String getApiURL();
    static juce::String getRegisterURL();
    static juce::String getLostPasswordURL();
    static juce::String getBBCodesHelpURL();
    static juce::String getLoginURL();

    /** The online browser's start page for the session's user. Every query value is percent-encoded; the
        address carries the password, so it is never written to a log.
    */
    juce::String getBrowserURL (const juce::String& shareId) const;

    static juce::String getApiKey();
    static juce::String getServiceName();
    static juce::String getOfflineMessage();
    static juce::String getMaintenanceMessage();
    static juce::String getUnexpectedResponseText();
    static juce::String getCancelledText();

    // Requests (worker threads) ------------------------------------------------------------------------------

    /** Signs in by refresh token, falling back to user name and password, then reads the user's details;
        the session changes only when every step succeeded.
    */
    juce::String authenticate (juce::Thread* thread, const juce::String& user, const juce::String& pass,
                               const juce::String& refresh);

    /** What a worker thread keeps of the manager: the manager while it lives, nothing once it has gone. */
    class WorkerGate;
    std::shared_ptr<WorkerGate> getWorkerGate() const { return gate; }

    /** Fetches a thread and the bytes of its first attachment, which must be a patch file of the device; an
        attachment larger than any patch file is refused before it is read whole. A thread that may outlive the
        manager goes through KivForumRequests with the gate instead.
    */
    juce::String downloadThreadPatch (juce::Thread* thread, int threadId, juce::String& title,
                                      KivAttachmentList& attachments);

    /** Uploads one patch; a reply with a web permalink opens it in the user's browser. */
    juce::String sharePatch (juce::Thread* thread, const KivUploadPatchData& data);

    /** Empty when one of the reachability sites answers, else the offline text. Blocks the calling thread for
        up to one connection time-out per site; requestSession runs it on a worker.
    */
    juce::String checkConnection();

    // Session (message thread) -------------------------------------------------------------------------------

    void shareCurrentPatch();
    void showOnlinePatches();

    /** 0 signs in only, 1 shares the current patch, 2 shows the online browser; signs in first, silently
        with the held session when it can, else through the sign-in form. Returns at once: the connectivity
        check runs on a worker, while the sign-in form (shown at once, waiting) or the wait cursor shows it.
    */
    void requestSession (int action);

    /** Drops the connectivity check under way, if any, without waiting for it; the sign-in form that waits
        for it calls this when it goes.
    */
    void cancelConnectionCheck()
    {
        if (connectionCheck != nullptr)
            connectionCheck->cancel();
    }

    bool isCheckingConnection() const { return connectionCheck != nullptr && connectionCheck->isRunning(); }

    /** Completes a sign-in: listeners, the stored session when save is set, then the action. */
    void onSignedIn (int action, bool save);

    void signOut();
    void endSession();
    void setSignedIn (bool shouldBeSignedIn);

    /** Run a request behind a modal progress window; "Operation cancelled by user" when the window was
        closed before the request ended (the request's thread then finishes alone and its result is dropped).
    */
    juce::String userAuthentication (const juce::String& user, const juce::String& pass, const juce::String& refresh);
    juce::String uploadPatch (const KivUploadPatchData& data);

    void showLoginForm (int action);
    void showShareForm();

    /** A device that comes or goes makes an open form stale (it was filled from the old device). */
    void deviceOpened() override;
    void deviceClosed() override;

    /** Closes the open sign-in or share form with result 0, if one is shown. */
    void closeOpenForm();

    /** The form now shown; the form clears it itself when it goes. */
    void setOpenForm (juce::Component* form) { openForm = form; }
    juce::Component* getOpenForm() const { return openForm; }

    /** Shows the text in an error box on the message thread; any thread. */
    void showErrorAsync (const juce::String& text);

    /** Reads "forum.remember.me", "forum.token1", "forum.token2" and "forum.avatar"; a value that does not
        decipher or decode leaves its field empty.
    */
    void loadSession();

    /** Writes the four keys; with remember-me off the user name, password and avatar are emptied there. */
    void saveSession();

    void addListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }
    void removeListener (Listener* listener) { listeners.removeAllInstancesOf (listener); }

    /** The user's picture, or the built-in one when there is none (or while the one kept in the settings is still
        being decoded).
    */
    juce::Image getAvatar() const;

    /** Whether the picture kept in the settings is still being decoded, on a thread of its own. */
    bool isReadingStoredAvatar() const;

    juce::String getUserName() const;
    juce::String getPassword() const;
    juce::String getUserId() const;
    juce::String getAccessToken() const;
    juce::String getRefreshToken() const;
    bool getRememberMe() const;
    bool isSignedIn() const { return signedIn; }

    void setPassword (const juce::String& newPassword);
    void setRefreshToken (const juce::String& newToken);
    void setRememberMe (bool shouldRemember);

    /** The patch the online browser downloaded, waiting for its cell; an empty one also forgets the cell. */
    std::shared_ptr<KivPresetInfo>& getPendingPatch() { return pendingPatch; }
    void setPendingPatch (const std::shared_ptr<KivPresetInfo>& patch);
    int getPendingCell() const { return pendingCell; }
    void setPendingCell (int cell) { pendingCell = cell; }

    KivDeviceManager* getDeviceManager() const { return deviceManager; }

    /** The command that shows the forum's patches once signed in. */
    static constexpr int showSharedPatchesCommand = 10037;

    /** How long a request waits for its connection. */
    static constexpr int connectionTimeoutMs = 6000;

    /** The most an avatar download reads. */
    static constexpr int maxAvatarBytes = 2 * 1024 * 1024;

    /** The most an API reply reads: every reply of the forum is a few kilobytes. */
    static constexpr int maxApiReplyBytes = 4 * 1024 * 1024;

    /** How long one request may take in all, from its connection to the last byte of its reply. */
    static constexpr int requestTimeLimitMs = 60000;

    /** How long the manager's end waits for requests still running. */
    static constexpr int stopWaitMs = 50;

private:
    // The requests reach the session and the device they hold busy through the gate, on their own threads.
    friend class KivForumRequests;

    class WebTransaction;

    /** What a sign-in leaves for the session once every step succeeded. */
    struct SessionValues
    {
        juce::String userName, password, userId, accessToken, scope, refreshToken;
        juce::Image avatar;
    };

    /** What requestSession does once the check answered: the offline outcome, the waiting form made usable,
        or the silent sign-in.
    */
    void continueSession (int action, const juce::String& offlineText, bool viaForm);
    void showForm (std::unique_ptr<KivBaseForumForm> form, const juce::String& title);
    void commitSession (const SessionValues& values, bool withPassword);

    /** Raises the busy count of the device current when the request started; empty without one. */
    std::shared_ptr<void> holdDeviceBusy() const;
    void rememberCurrentDevice();
    /** The model codes of the device current when the request started, whose patch files a download takes. */
    juce::StringArray getRequestModelCodes() const;

    KivDeviceManager* deviceManager;
    std::shared_ptr<WorkerGate> gate;
    mutable juce::CriticalSection sessionLock;
    juce::String userName;
    juce::String password;
    juce::Image avatar;
    // The settings' picture while it is the session's: from the start until a sign-in brings the service's.
    std::unique_ptr<KivStoredAvatar> storedAvatar;
    juce::Image defaultAvatar;
    juce::String userId;
    juce::String accessToken;
    juce::String scope;
    juce::String refreshToken;
    bool rememberMe = true;
    bool signedIn = false;
    std::shared_ptr<KivPresetInfo> pendingPatch;
    int pendingCell = -1;
    juce::Component::SafePointer<juce::Component> openForm;
    juce::Array<Listener*> listeners;
    std::unique_ptr<KivConnectionCheck> connectionCheck;
    // Of the device current when the request started, taken on the message thread: a request's own thread never
    // reaches into a device, which the message thread may destroy meanwhile.
    std::shared_ptr<KivDevice::BusyState> requestBusyState;
    juce::StringArray requestModelCodes;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivForumManager)
    JUCE_DECLARE_NON_COPYABLE (KivForumManager)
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

} // namespace dori
