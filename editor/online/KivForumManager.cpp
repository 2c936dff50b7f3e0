/*
 * Keeps the user's forum session and runs the online actions that need it. A request for an action
 * starts a connection check and, for a user who is not signed in, opens the sign-in form beside
 * it; the check's answer leads to a renewed sign-in, the form or an offline message, and a
 * completed sign-in carries out the action. Requests run on runner threads behind a modal progress
 * window and hold a gate, which the destructor closes, instead of the manager. Session values are
 * guarded by sessionLock because those threads share them, while the signed-in flag, the open form
 * and the listeners are used without it.
 */
#include "editor/online/KivForumManager.h"

#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/base/ProgressWindowThread.h"
#include "common/controls/CallOutDialog.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivStringEncryptor.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/online/KivForumRequestRunner.h"
#include "editor/online/KivForumRequests.h"
#include "editor/online/KivLoginForm.h"
#include "editor/online/KivStoredAvatar.h"
#include "editor/online/KivUploadPatchData.h"
#include "editor/online/KivUploadPatchForm.h"

namespace dori
{

namespace
{
// The key every encryptor of the forum credentials uses; changing it makes stored sign-ins unreadable.
const char* const credentialsKey = "Vqm2Rzx";

constexpr int defaultAvatarResource = 61;

juce::String decipher (const juce::String& stored)
{
    // Empty text bypasses the encryptor, so a setting that was never written reads as an empty
    // name or password.
    const auto text = stored.trim();
    return text.isEmpty() ? juce::String() : KivStringEncryptor (credentialsKey).decrypt (text);
}

juce::String encipher (const juce::String& text)
{
    // Matches decipher: an empty value is stored as empty text and comes back empty.
    return text.isEmpty() ? juce::String() : KivStringEncryptor (credentialsKey).encrypt (text);
}
} // namespace

//==============================================================================================================
class KivForumManager::WebTransaction : public cmn::ProgressWindowThread
{
public:
    WebTransaction (const juce::String& title, KivForumManager&)
        : cmn::ProgressWindowThread (title, true, false)
    {
    }

    /** The window's own thread only waits for the request's runner, so that closing the window never has
        the framework kill a thread in the middle of a request.
    */
    void run() override
    {
        const juce::ScopedValueSetter<bool> setRunning (running, true);
        const juce::ScopedLock sl (lock);
        // A progress below 0 is JUCE's way to show a wait of unknown length.
        setProgress (-1.0);

        // A derived class must set the request before perform is called; without one the result
        // stays empty.
        if (request == nullptr)
            return;

        // Held, not only pointed at: the list of runners lets go of one as soon as its thread has ended, which
        // another request's start may do between two of the looks below.
        const auto runner = KivForumRequestRunner::start (request);

        while (! runner->hasFinished())
        {
            // Closing the window only asks the runner to stop and does not wait for it. The runner
            // may go on after this transaction is destroyed, so a request must own all it uses.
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
        // Blocks the caller until the window is done; threadComplete has to have recorded a cancel
        // by then.
        runThread (juce::Thread::Priority::normal);

        // Tested before the result: a cancelled run can leave that empty, and continueSession
        // takes empty text for success.
        if (userPressedCancel)
            return getCancelledText();

        return result;
    }

protected:
    // Set by the constructors of the derived transactions, started on the window's thread and run
    // on a runner's.
    KivForumRequestRunner::Request request;
    juce::String result;
    bool userPressedCancel = false;
    bool running = false;
    juce::CriticalSection lock;
};

//==============================================================================================================
KivForumManager::KivForumManager (KivDeviceManager* manager)
    : deviceManager (manager)
    , gate (std::make_shared<WorkerGate> (*this))
{
    jassert (deviceManager != nullptr);

    // What getAvatar gives when the session has no valid picture.
    defaultAvatar = cmn::BinResManager::getImage (defaultAvatarResource);
    loadSession();

    if (deviceManager != nullptr)
        deviceManager->addListener (this);

    // Takes in a device that is already open now, rather than waiting for the next deviceOpened.
    rememberCurrentDevice();
}

KivForumManager::~KivForumManager()
{
    // Done first, so that no device callback reaches a manager that is being taken down.
    if (deviceManager != nullptr)
        deviceManager->removeListener (this);

    // The requests still running hold the gate, not the manager: from here on they find nothing to change.
    gate->close();
    KivForumRequestRunner::stopAll (stopWaitMs);
    // From here the weak references read null: those of an open form, of a posted error message
    // and of the avatar's ready callback.
    masterReference.clear();
}

void KivForumManager::install()
{
    // The device manager gets its forum manager through this function, so install has to run
    // before one is wanted.
    KivDeviceManager::setForumManagerMaker ([] (KivDeviceManager* manager)
                                            { return std::make_shared<KivForumManager> (manager); });

    KivAppAdapter::OnlineService online;
    online.checkConnection = [] { return KivConnectionCheck::probeSites(); };
    online.getForumURL = &KivForumManager::getForumURL;
    online.getApiURL = &KivForumManager::getApiURL;
    online.getClientKey = &KivForumManager::getApiKey;
    // Both functions are local to this source file; handing them over keeps credentials handled
    // elsewhere in the same stored form.
    online.encipherCredential = &encipher;
    online.decipherCredential = &decipher;
    KivAppAdapter::setOnlineService (std::move (online));
}

//==============================================================================================================
juce::String KivForumManager::getWebHost()
{
    // The environment variable replaces the built-in host; unset or blank, it has no effect.
    auto base = juce::SystemStats::getEnvironmentVariable ("CORVANE_FORUM_URL", {}).trim();

    if (base.isEmpty())
        base = "https://forum.corvane.example";

    // getForumURL adds its own slash, so a base ending in "//" is reduced to one without any.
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
    // The port is cut off, so the list holds bare host names. A host that is already listed is not
    // added twice.
    const auto host = juce::URL (getWebHost()).getDomain().upToFirstOccurrenceOf (":", false, false);
    juce::StringArray hosts ("corvane.example.net", "corvane.example.com");
    hosts.addIfNotAlreadyThere (host);
    hosts.removeEmptyStrings();
    return hosts;
}

juce::String KivForumManager::getForumURL()
{
    // Ends in a slash, which the page and API addresses rely on when they append their own part.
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
    // Built at the first call. Connection checks ask for it on worker threads too, and C++
    // initialises a local static once even when several threads arrive together.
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
    // Works from the state remembered by rememberCurrentDevice, so a request thread need not ask
    // the device manager for the current device.
    const juce::ScopedLock sl (sessionLock);
    return KivDevice::holdBusyState (requestBusyState);
}

void KivForumManager::rememberCurrentDevice()
{
    // Stays null without an open device; requests then find no busy state and an empty list of
    // model codes.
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
    // getAvatar prefers the stored picture, so leaving it here would hide the one just committed.
    storedAvatar.reset();

    // Without the flag the password already held stays, and the one in the values is ignored.
    if (withPassword)
        password = values.password;

    userId = values.userId;
    accessToken = values.accessToken;
    scope = values.scope;
    refreshToken = values.refreshToken;
}

juce::StringArray KivForumManager::getRequestModelCodes() const
{
    const juce::ScopedLock sl (sessionLock);
    return requestModelCodes;
}

juce::String KivForumManager::authenticate (juce::Thread* thread, const juce::String& user, const juce::String& pass,
                                            const juce::String& refresh)
{
    // Runs on the calling thread with no progress window and without refreshing the remembered
    // device; userAuthentication is the variant for the user interface.
    return KivForumRequests::authenticate (gate, thread, user, pass, refresh);
}

juce::String KivForumManager::downloadThreadPatch (juce::Thread* thread, int threadId, juce::String& title,
                                                   KivAttachmentList& attachments)
{
    return KivForumRequests::downloadThreadPatch (gate, thread, threadId, title, attachments);
}

juce::String KivForumManager::sharePatch (juce::Thread* thread, const KivUploadPatchData& data)
{
    return KivForumRequests::sharePatch (gate, thread, data);
}

juce::String KivForumManager::checkConnection()
{
    // Blocks the calling thread, possibly for two connection time-outs; requestSession uses a
    // KivConnectionCheck object instead.
    return KivConnectionCheck::probeSites();
}

//==============================================================================================================
void KivForumManager::shareCurrentPatch()
{
    // The number travels through the check or the sign-in form to onSignedIn: 1 opens the share
    // form, 2 posts the command for the shared patches.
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

    // Fixed at the start and captured, so that signing in through the form while the check runs
    // does not make continueSession authenticate a second time.
    const auto viaForm = ! signedIn;
    // The callback may hold this because the check belongs to the manager, and its destructor
    // cancels the call. The wait cursor is shown only when no form shows the wait.
    connectionCheck = std::make_unique<KivConnectionCheck> ([this, action, viaForm] (const juce::String& offline)
                                                            { continueSession (action, offline, viaForm); },
                                                            ! viaForm);

    if (viaForm)
        showLoginForm (action);
}

void KivForumManager::continueSession (int action, const juce::String& offline, bool viaForm)
{
    // The user may have closed the form during the check, or another kind may be open; the cast
    // then gives null and there is nothing to release.
    if (auto* form = viaForm ? dynamic_cast<KivLoginForm*> (openForm.getComponent()) : nullptr)
        form->setCheckingConnection (false);

    if (offline.isNotEmpty())
    {
        closeOpenForm();

        // Without a user id there is no session to clear, and the listeners are not called.
        if (getUserId().isNotEmpty())
            signOut();

        showErrorAsync (offline);
    }
    else if (! viaForm)
    {
        // The flag is tested again because the session may have ended during the check. Empty text
        // means success; any other outcome, a cancel included, leads to the sign-in form. On
        // success the current remember choice is passed on unchanged.
        if (signedIn && userAuthentication (getUserName(), getPassword(), getRefreshToken()).isEmpty())
            onSignedIn (action, getRememberMe());
        else
            showLoginForm (action);
    }
}

void KivForumManager::onSignedIn (int action, bool save)
{
    // Listeners hear of the sign-in before the action starts; when the flag was already set, they
    // are not called again.
    setSignedIn (true);

    // The box's choice is stored either way: cleared, it also forgets the stored sign-in.
    setRememberMe (save);
    // Must follow setRememberMe, since saveSession reads that choice to decide whether the sign-in
    // is kept or erased.
    saveSession();

    // Any other number only signs in.
    if (action == 1)
        showShareForm();
    else if (action == 2)
        cmn::AppBase::postCommand (showSharedPatchesCommand, true);
}

void KivForumManager::signOut()
{
    {
        // The lock ends with this block, so listeners run without it and cannot hold up a request
        // thread that needs the session. User name, password and the signed-in flag are left
        // alone.
        const juce::ScopedLock sl (sessionLock);
        userId.clear();
        accessToken.clear();
        refreshToken.clear();
    }

    // Counting down lets a listener remove itself during its call without another being skipped.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* listener = listeners[i])
            listener->signedOut (this);
}

void KivForumManager::endSession()
{
    if (! signedIn)
        return;

    // Cleared before signOut, so the listeners already find the flag down when they are called.
    signedIn = false;

    // An empty id means that signOut has already run or that no sign-in took place, so the
    // listeners are not told again.
    if (getUserId().isNotEmpty())
        signOut();
}

void KivForumManager::setSignedIn (bool shouldBeSignedIn)
{
    // Only a real change reaches the listeners.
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
            // The request holds copies of the texts and the gate, not the manager or this object,
            // because its runner can outlast both after a cancel.
            request = [gate = owner.gate, user, pass, refresh] (juce::Thread* thread)
            { return KivForumRequests::authenticate (gate, thread, user, pass, refresh); };
        }
    };

    // Comes before the request starts, so that it works with the device open now.
    rememberCurrentDevice();
    LoginTransaction transaction (*this, user, pass, refresh);
    // Returns when the window is done: empty for success, otherwise the error or the cancelled
    // text.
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
            // The request needs a copy of its own, since after a cancel it may still read the
            // patch when the caller's data is gone. The shared pointer lets copies of the request
            // function use one object.
            auto copy = std::make_shared<KivUploadPatchData>();
            *copy = patch;
            request = [gate = owner.gate, copy] (juce::Thread* thread)
            { return KivForumRequests::sharePatch (gate, thread, *copy); };
        }
    };

    rememberCurrentDevice();
    UploadPatchTransaction transaction (*this, data);
    return transaction.perform();
}

void KivForumManager::showForm (std::unique_ptr<KivBaseForumForm> form, const juce::String& title)
{
    // Set before the content is built, so the form counts as the open one from then on. It does
    // not own the form.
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

    // Ownership passes to the dialog here; openForm goes on pointing at the form for as long as it
    // exists.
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
    // A form left from before the change of device is closed with result 0.
    closeOpenForm();
}

void KivForumManager::deviceClosed()
{
    rememberCurrentDevice();
    closeOpenForm();
}

void KivForumManager::closeOpenForm()
{
    // Null when no form is open or it has been deleted, and then nothing happens.
    if (auto* form = openForm.getComponent())
        cmn::AppBase::closeParentDialog (form, 0);
}

void KivForumManager::showErrorAsync (const juce::String& text)
{
    // Posted rather than shown directly, so the calling method returns before the message appears.
    // JUCE's message queue takes over the object, which is why nothing here deletes it.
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
            // The message may arrive after the manager or the application has gone; it is then
            // dropped.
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

    // On a first run nothing is stored, and the sign-in is remembered by default.
    const auto remember = settings->getBoolValue ("forum.remember.me", true);
    // Only name, password, picture and the remember choice are stored; the user id and tokens have
    // to come from a new authentication.
    const auto storedUser = decipher (settings->getValue ("forum.token1"));
    const auto storedPassword = decipher (settings->getValue ("forum.token2"));

    const auto storedText = settings->getValue ("forum.avatar");

    // The settings file is outside data too: its picture is decoded off the message thread, within the avatar's
    // bound; one beyond it is left where it is, unused. An open form shows it once it is ready.
    auto stored = storedText.isNotEmpty()
                      ? std::make_unique<KivStoredAvatar> (storedText,
                                                           [weak = juce::WeakReference<KivForumManager> (this)]
                                                           {
                                                               // Decoding may finish after the manager is gone or
                                                               // the form has closed, so both are tested.
                                                               if (weak != nullptr && weak->openForm != nullptr)
                                                                   weak->openForm->repaint();
                                                           })
                      : nullptr;

    // Settings are read and deciphered before locking, which leaves only assignments under the
    // lock.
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
        // Takes copies under the lock, so that encoding the picture and writing the settings do
        // not block request threads.
        const juce::ScopedLock sl (sessionLock);
        remember = rememberMe;
        user = userName;
        pass = password;

        // Three cases: a picture from a sign-in, one decoded from the settings, or one still being
        // decoded, whose stored text is kept instead.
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
        // Clears the local copies only; the running session keeps its values until it ends.
        user.clear();
        pass.clear();
        picture = {};
        undecodedText.clear();
    }

    // The kept picture, not decoded yet, stays as it was.
    juce::String avatarText = undecodedText;

    // A valid picture and undecoded text never occur together, so this replaces no kept text. If
    // encoding fails, empty text is stored.
    if (picture.isValid())
    {
        juce::MemoryOutputStream png (256);

        if (juce::PNGImageFormat().writeImageToStream (picture, png))
            avatarText = juce::Base64::toBase64 (png.getData(), png.getDataSize());
    }

    // Written even when false, because a missing entry would be read as true at the next start.
    settings->setValue ("forum.remember.me", remember);
    settings->setValue ("forum.token1", encipher (user));
    settings->setValue ("forum.token2", encipher (pass));
    settings->setValue ("forum.avatar", avatarText);
    // Writes the file now instead of leaving the changes pending.
    settings->saveIfNeeded();
}

//==============================================================================================================
juce::Image KivForumManager::getAvatar() const
{
    // juce::Image is a counted handle, so the copy made under the lock is cheap and the caller can
    // draw without holding it.
    const juce::ScopedLock sl (sessionLock);
    const auto picture = storedAvatar != nullptr ? storedAvatar->getImage() : avatar;
    return picture.isValid() ? picture : defaultAvatar;
}

bool KivForumManager::isReadingStoredAvatar() const
{
    const juce::ScopedLock sl (sessionLock);
    // False both when there is no stored picture and when its decoding has ended.
    return storedAvatar != nullptr && ! storedAvatar->isReady();
}

juce::String KivForumManager::getUserName() const
{
    // The copy is made under the lock, so the caller may keep using it while a request commits a
    // new session; the getters below work alike.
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
    // Changes the session in memory only; the settings follow at the next saveSession.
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

    // No patch means no cell either. A new patch leaves the cell number as it is, so it has to be
    // set separately.
    if (pendingPatch == nullptr)
        pendingCell = -1;
}

} // namespace dori
