#pragma once

#include "editor/document/KivDeviceManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivPresetInfo;

/** The user's session with the forum: who is signed in, the avatar, whether the sign-in is remembered, and
    the sign-in or share form that is open.

    The device manager makes one for itself and keeps it for its lifetime. The device library sits below this
    one, so it makes it through the maker that install() registers (the program's one installation call).
*/
class KivForumManager : public KivDeviceManager::Listener
{
public:
    /** Starts signed out with the stored session loaded, and listens to the manager. */
    explicit KivForumManager (KivDeviceManager* deviceManager);
    ~KivForumManager() override;

    /** Registers this class as the device manager's maker of its forum manager. */
    static void install();

    /** A device that comes or goes makes an open form stale (it was filled from the old device). */
    void deviceOpened() override;
    void deviceClosed() override;

    /** Closes the open sign-in or share form with result 0, if one is shown. */
    void closeOpenForm();

    /** The form now shown; the form clears it itself when it goes. */
    void setOpenForm (juce::Component* form) { openForm = form; }
    juce::Component* getOpenForm() const { return openForm; }

    /** Reads "forum.remember.me", "forum.token1", "forum.token2" and "forum.avatar"; a value that does not
        decipher or decode leaves its field empty.
    */
    void loadSession();

    /** The user's picture, or the built-in one when there is none. */
    const juce::Image& getAvatar() const;

    const juce::String& getUserName() const { return userName; }
    const juce::String& getPassword() const { return password; }
    const juce::String& getUserId() const { return userId; }
    const juce::String& getAccessToken() const { return accessToken; }
    const juce::String& getRefreshToken() const { return refreshToken; }
    bool getRememberMe() const { return rememberMe; }
    bool isSignedIn() const { return signedIn; }

    void setPassword (const juce::String& newPassword) { password = newPassword; }
    void setRefreshToken (const juce::String& newToken) { refreshToken = newToken; }
    void setRememberMe (bool shouldRemember) { rememberMe = shouldRemember; }

    /** The patch the online browser downloaded, waiting for its cell; an empty one also forgets the cell. */
    std::shared_ptr<KivPresetInfo>& getPendingPatch() { return pendingPatch; }
    void setPendingPatch (const std::shared_ptr<KivPresetInfo>& patch);
    int getPendingCell() const { return pendingCell; }
    void setPendingCell (int cell) { pendingCell = cell; }

    KivDeviceManager* getDeviceManager() const { return deviceManager; }

    /** Signs out when signed in; the stored sign-in stays for the next session. */
    void endSession();

    /** Shares the current patch. The sign-in and share forms are not here yet, so nothing opens. */
    void shareCurrentPatch();

    /** Shows the forum's patches: the browser needs no sign-in yet, so this goes straight to command 10037. */
    void showOnlinePatches();

    /** The forum's base web address. */
    static juce::String getForumURL();

    /** The command that shows the forum's patches once signed in. */
    static constexpr int showSharedPatchesCommand = 10037;

private:
    KivDeviceManager* deviceManager;
    juce::String userName;
    juce::String password;
    juce::Image avatar;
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

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivForumManager)
    JUCE_DECLARE_NON_COPYABLE (KivForumManager)
};

} // namespace dori
