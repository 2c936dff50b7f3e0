#include "editor/online/KivForumManager.h"

#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "editor/app/KivStringEncryptor.h"
#include "editor/model/KivPresetInfo.h"

namespace dori
{

namespace
{
// The key every encryptor of the forum credentials uses; changing it makes stored sign-ins unreadable.
const char* const credentialsKey = "Vqm2Rzx";

constexpr int defaultAvatarResource = 61;

juce::String decipher (const juce::String& stored)
{
    const auto text = stored.trim();
    return text.isEmpty() ? juce::String() : KivStringEncryptor (credentialsKey).decrypt (text);
}
} // namespace

KivForumManager::KivForumManager (KivDeviceManager* manager)
    : deviceManager (manager)
{
    jassert (deviceManager != nullptr);

    defaultAvatar = cmn::BinResManager::getImage (defaultAvatarResource);
    loadSession();

    if (deviceManager != nullptr)
        deviceManager->addListener (this);
}

KivForumManager::~KivForumManager()
{
    if (deviceManager != nullptr)
        deviceManager->removeListener (this);

    masterReference.clear();
}

void KivForumManager::install()
{
    KivDeviceManager::setForumManagerMaker ([] (KivDeviceManager* manager)
                                            { return std::make_shared<KivForumManager> (manager); });
}

void KivForumManager::deviceOpened()
{
    closeOpenForm();
}

void KivForumManager::deviceClosed()
{
    closeOpenForm();
}

void KivForumManager::closeOpenForm()
{
    if (auto* form = openForm.getComponent())
        cmn::AppBase::closeParentDialog (form, 0);
}

void KivForumManager::loadSession()
{
    // Tests make managers without an application object: they get a first run's session.
    auto* app = cmn::AppBase::getInstanceWithoutCreating();
    auto* settings = app != nullptr ? app->getSettings() : nullptr;

    if (settings == nullptr)
        return;

    rememberMe = settings->getBoolValue ("forum.remember.me", true);
    userName = decipher (settings->getValue ("forum.token1"));
    password = decipher (settings->getValue ("forum.token2"));

    avatar = {};
    juce::MemoryOutputStream decoded (256);

    if (juce::Base64::convertFromBase64 (decoded, settings->getValue ("forum.avatar")) && decoded.getDataSize() > 0)
    {
        juce::MemoryInputStream in (decoded.getData(), decoded.getDataSize(), false);
        avatar = juce::ImageFileFormat::loadFrom (in);
    }
}

juce::Image KivForumManager::getAvatar() const
{
    const juce::ScopedLock sl (sessionLock);
    return avatar.isValid() ? avatar : defaultAvatar;
}

juce::String KivForumManager::getUserName() const { const juce::ScopedLock sl (sessionLock); return userName; }
juce::String KivForumManager::getPassword() const { const juce::ScopedLock sl (sessionLock); return password; }
juce::String KivForumManager::getUserId() const { const juce::ScopedLock sl (sessionLock); return userId; }
juce::String KivForumManager::getAccessToken() const { const juce::ScopedLock sl (sessionLock); return accessToken; }
juce::String KivForumManager::getRefreshToken() const { const juce::ScopedLock sl (sessionLock); return refreshToken; }
bool KivForumManager::getRememberMe() const { const juce::ScopedLock sl (sessionLock); return rememberMe; }
void KivForumManager::setPassword (const juce::String& p) { const juce::ScopedLock sl (sessionLock); password = p; }
void KivForumManager::setRefreshToken (const juce::String& t) { const juce::ScopedLock sl (sessionLock); refreshToken = t; }
void KivForumManager::setRememberMe (bool r) { const juce::ScopedLock sl (sessionLock); rememberMe = r; }
juce::String KivForumManager::userAuthentication (const juce::String&, const juce::String&, const juce::String&) { return "stub"; }
juce::String KivForumManager::uploadPatch (const KivUploadPatchData&) { return "stub"; }
void KivForumManager::onSignedIn (int, bool) {}
juce::String KivForumManager::getRegisterURL() { return getForumURL() + "register/"; }
juce::String KivForumManager::getLostPasswordURL() { return getForumURL() + "lost-password/"; }
juce::String KivForumManager::getBBCodesHelpURL() { return getForumURL() + "help/bb-codes/"; }

void KivForumManager::setPendingPatch (const std::shared_ptr<KivPresetInfo>& patch)
{
    pendingPatch = patch;

    if (pendingPatch == nullptr)
        pendingCell = -1;
}

void KivForumManager::endSession()
{
    if (! signedIn)
        return;

    signedIn = false;
    accessToken.clear();
    scope.clear();
}

void KivForumManager::shareCurrentPatch() {}

void KivForumManager::showOnlinePatches()
{
    cmn::AppBase::postCommand (showSharedPatchesCommand, true);
}

juce::String KivForumManager::getForumURL()
{
    return "https://forum.corvane.example/forums/";
}

} // namespace dori
