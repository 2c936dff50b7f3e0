/*
 * Holds the one application object and passes its application callbacks on to the adapter it owns.
 * getInstance and getAppAdapter make the object when there is none, while
 * getInstanceWithoutCreating and findAppAdapter only look. Creation and deletion run under one
 * lock; the atomic pointer lets a reader that finds an object skip it.
 */
#include "editor/app/KivMain.h"
#include "common/app/Version.h"
#include "editor/app/KivAppAdapter.h"

namespace dori
{

namespace
{
std::atomic<KivMain*> instance{ nullptr };
bool creating = false;

juce::CriticalSection& getSingletonLock()
{
    static juce::CriticalSection lock;
    return lock;
}
} // namespace

KivMain::KivMain()
{
    appAdapter = std::make_unique<KivAppAdapter> (this);
}

KivMain::~KivMain()
{
    appAdapter.reset();
}

KivMain* KivMain::getInstance()
{
    if (auto* existing = instance.load())
        return existing;

    const juce::ScopedLock sl (getSingletonLock());

    // The lock is re-entrant, so code run by the constructor can come back here on the same
    // thread. The creating flag then stops a second object from being made, and the nested call
    // returns null.
    if (instance.load() == nullptr && ! creating)
    {
        creating = true;
        auto* made = new KivMain();
        instance = made;
        setInstance (made);
        creating = false;
    }

    return instance.load();
}

KivAppAdapter* KivMain::getAppAdapter()
{
    auto* app = getInstance();
    return app != nullptr ? app->appAdapter.get() : nullptr;
}

KivMain* KivMain::getInstanceWithoutCreating()
{
    return instance.load();
}

KivAppAdapter* KivMain::findAppAdapter()
{
    auto* app = instance.load();
    return app != nullptr ? app->appAdapter.get() : nullptr;
}

void KivMain::deleteInstance()
{
    if (instance.load() == nullptr)
        return;

    const juce::ScopedLock sl (getSingletonLock());
    // The pointer is cleared before the delete, so findAppAdapter answers null while the
    // destructor runs; another thread's getInstance waits at the lock until the old object is
    // gone.
    auto* app = instance.exchange (nullptr);
    setInstance (nullptr);
    delete app;
}

void KivMain::shutdown()
{
    appAdapter->shutdown();
    cmn::AppBase::shutdown();
}

juce::String KivMain::getContactPageURL()
{
    return cmn::Version::current().makerSite + "/contact";
}

juce::String KivMain::getVersionSuffix()
{
    return appAdapter != nullptr ? appAdapter->getVersionSuffix() : juce::String (" free");
}

void KivMain::setDefaultSettings (juce::PropertiesFile& settings)
{
    appAdapter->setDefaultSettings (settings);
}

void KivMain::settingsLoaded (juce::PropertiesFile& settings)
{
    appAdapter->settingsLoaded (settings);
}

void KivMain::welcomeViewShown()
{
    appAdapter->welcomeViewShown();
}

void KivMain::messageShown()
{
    appAdapter->messageShown();
}

void KivMain::messageHidden()
{
    // The adapter pointer is null while the adapter is being constructed or destroyed, and a call
    // may arrive then.
    if (appAdapter != nullptr)
        appAdapter->messageHidden();
}

juce::ResizableWindow* KivMain::createMainWindow()
{
    return appAdapter->createMainWindow();
}

} // namespace dori
