/*
 * Holds the current device by shared pointer, answers questions about it and passes device events
 * on to a list of listeners. A device's code enters through handleDeviceNotification, which drops
 * it unless the current device is open; a known code then goes to a virtual handler, usually a
 * notify method that walks the list. The maker of the forum manager has to be installed before a
 * manager is constructed, because the constructor fetches it. Queries check for a device first, so
 * without one they answer false, zero or an empty name.
 */
#include "editor/document/KivDeviceManager.h"

#include "editor/document/KivDevice.h"
#include "editor/document/KivDocumentParts.h"

#include "common/base/Seam.h"

// GCC 12 takes the framework's listener-list iterator, which registers itself with the list while a call
// runs and removes itself in its destructor, for a dangling pointer once it inlines the list's call().
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

namespace dori
{

namespace
{
// The function-local static is built on the first call, so the seam is ready even if a maker is
// installed during static initialisation.
cmn::Seam<KivDeviceManager::ForumManagerMaker>& forumManagerMaker()
{
    static cmn::Seam<KivDeviceManager::ForumManagerMaker> seam (
        "The maker of the forum manager (KivForumManager::install)");
    return seam;
}

const juce::String& emptyName()
{
    // Callers get a reference, so the string must outlive the call; a temporary would leave them
    // with a dangling one.
    static const juce::String none;
    return none;
}
} // namespace

void KivDeviceManager::setForumManagerMaker (ForumManagerMaker maker)
{
    // The maker is read only in the constructor, so a later installation does not alter managers
    // that already exist.
    forumManagerMaker().install (std::move (maker));
}

KivDeviceManager::KivDeviceManager()
{
    // Set, not ramped: the channels start where the law puts them.
    const auto channels = linearPanGains (gain, pan, muted);
    leftChannelGain.setCurrentAndTargetValue (channels.left);
    rightChannelGain.setCurrentAndTargetValue (channels.right);

    // The maker receives a manager still under construction: the members exist, so adding a
    // listener works, but derived overrides are not active and shared_from_this would throw. It
    // may keep the pointer, but must not call the pure virtual operations yet.
    if (const auto maker = forumManagerMaker().get())
        forumManager = maker (this);
}

KivDeviceManager::~KivDeviceManager()
{
    // Devices that outlive the manager find none from here on; the one closed below tells no one.
    masterReference.clear();

    // The forum manager leaves the listener list itself as it goes.
    forumManager.reset();
    listeners.clear();

    // Tests the pointer rather than isDeviceOpen, so a current device whose ports have already
    // closed is closed and released too.
    if (currentDevice != nullptr)
    {
        currentDevice->closeDevice();
        currentDevice.reset();
    }
}

KivDeviceManager::ChannelGains KivDeviceManager::linearPanGains (float gainToSplit, float panPosition, bool isMuted)
{
    // The empty braces take the struct's defaults, 0 for both channels, whatever the gain and pan
    // are.
    if (isMuted)
        return {};

    // Maps pan from -1..1 to a right-hand share of 0..1. With gain 1, pan 0.5 gives a share of
    // 0.75, so left is 0.25 and right 0.75; pan 3 is first limited to 1 and gives 0 and 1.
    const auto toRight = (juce::jlimit (-1.0f, 1.0f, panPosition) + 1.0f) * 0.5f;
    return { gainToSplit * (1.0f - toRight), gainToSplit * toRight };
}

//==============================================================================
void KivDeviceManager::addListener (Listener* listener)
{
    // The framework's list asserts on a null listener; here it is simply not added.
    if (listener != nullptr)
        listeners.add (listener);
}

void KivDeviceManager::removeListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.remove (listener);
}

//==============================================================================
bool KivDeviceManager::isDeviceOpen()
{
    return currentDevice != nullptr && currentDevice->isDeviceOpen();
}

void KivDeviceManager::closeDevice()
{
    if (! isDeviceOpen())
        return;

    currentDevice->closeDevice();

    // Emptied before the listeners hear of it, so that none of them finds the closed device still current.
    currentDevice.reset();
    notifyDeviceClosed();
}

std::shared_ptr<KivDevice>& KivDeviceManager::getCurrentDevice()
{
    // This is the member itself, not a copy: assigning through it swaps the current device with no
    // close and no notification. Copy the pointer to keep the device alive across closeDevice,
    // which empties the member.
    return currentDevice;
}

const juce::String& KivDeviceManager::getCurrentDeviceName()
{
    return isDeviceOpen() ? currentDevice->getDeviceName() : emptyName();
}

bool KivDeviceManager::currentDeviceSupportsEffectInstall()
{
    return isDeviceOpen() && currentDevice->supportsEffectInstall();
}

double KivDeviceManager::getCurrentMemoryUsagePercent()
{
    // Zero also stands for "no open device", so check isDeviceOpen where the difference matters.
    return isDeviceOpen() ? currentDevice->getMemoryUsagePercent() : 0.0;
}

//==============================================================================
void KivDeviceManager::notifyScanFinished()
{
    listeners.call ([] (Listener& l) { l.deviceScanFinished(); });
}

void KivDeviceManager::notifyDeviceListChanged()
{
    listeners.call ([] (Listener& l) { l.deviceListChanged(); });
}

void KivDeviceManager::notifyDeviceOpened()
{
    listeners.call ([] (Listener& l) { l.deviceOpened(); });
}

void KivDeviceManager::notifyDeviceClosed()
{
    listeners.call ([] (Listener& l) { l.deviceClosed(); });
}

void KivDeviceManager::notifyDeviceClosing()
{
    // A listener may run a message loop in here, so other messages can be handled before the call
    // returns. Look at the current device afresh afterwards.
    listeners.call ([] (Listener& l) { l.deviceClosing(); });
}

void KivDeviceManager::notifyCurrentCellChanged()
{
    listeners.call ([] (Listener& l) { l.currentCellChanged(); });
}

void KivDeviceManager::notifyPatchChangedOnDevice()
{
    listeners.call ([] (Listener& l) { l.patchChangedOnDevice(); });
}

void KivDeviceManager::notifyMemoryUsageChanged()
{
    listeners.call ([] (Listener& l) { l.memoryUsageChanged(); });
}

void KivDeviceManager::notifyTunerStateChanged()
{
    listeners.call ([] (Listener& l) { l.tunerStateChanged(); });
}

void KivDeviceManager::notifyRhythmStateChanged()
{
    listeners.call ([] (Listener& l) { l.rhythmStateChanged(); });
}

void KivDeviceManager::notifyTapTempoStateChanged()
{
    listeners.call ([] (Listener& l) { l.tapTempoStateChanged(); });
}

//==============================================================================
void KivDeviceManager::handleDeviceNotification (int code)
{
    // Codes arrive asynchronously, so one posted before a close can be delivered after it; it is
    // dropped here, and listeners do not hear of a change on a device that is gone.
    if (! isDeviceOpen())
        return;

    switch (code)
    {
        // Unlike the other codes this one reaches no listener by itself: the base handler is
        // empty, and an override decides what happens to the device.
        case KivDevice::connectionLost:
            handleConnectionLost();
            break;
        case KivDevice::currentCellChanged:
            notifyCurrentCellChanged();
            break;
        case KivDevice::patchChangedOnDevice:
            notifyPatchChangedOnDevice();
            break;
        case KivDevice::tunerStateChanged:
            notifyTunerStateChanged();
            break;
        case KivDevice::rhythmStateChanged:
            notifyRhythmStateChanged();
            break;
        case KivDevice::tapTempoStateChanged:
            notifyTapTempoStateChanged();
            break;
        case KivDevice::memoryUsageChanged:
            notifyMemoryUsageChanged();
            break;
        default:
            break;
    }
}

//==============================================================================
void KivDeviceManager::backupCurrentDevice()
{
    if (! isDeviceOpen())
        return;

    // A device without a file manager makes the backup a silent no-op, and the caller gets no
    // result to tell.
    if (auto* files = currentDevice->getFileManager())
        KivDocumentParts::get()->createDeviceBackup (*files);
}

void KivDeviceManager::restoreCurrentDeviceBackup (const cmn::FileURL& location)
{
    if (! isDeviceOpen())
        return;

    if (auto* files = currentDevice->getFileManager())
        KivDocumentParts::get()->restoreDeviceBackup (*files, new juce::Component(), location);
}

void KivDeviceManager::requestDeviceIdentity()
{
    if (isDeviceOpen())
        currentDevice->sendIdentityRequest (false);
}

void KivDeviceManager::setDeviceEditorMode (bool on)
{
    if (isDeviceOpen())
        currentDevice->setEditorMode (on);
}

bool KivDeviceManager::currentDeviceHasTuner()
{
    // Only the pointer is tested here, not the ports. The tuner query and toggle below rely on
    // this null check.
    return currentDevice != nullptr && currentDevice->hasTuner();
}

bool KivDeviceManager::isCurrentDeviceTunerOn()
{
    // The order matters: the short circuit keeps currentDevice from being dereferenced when it is
    // null. False can thus mean no device, no tuner, or a tuner that is off.
    return currentDeviceHasTuner() && currentDevice->isTunerOn();
}

void KivDeviceManager::toggleCurrentDeviceTuner (juce::Component* parent)
{
    if (currentDeviceHasTuner())
        currentDevice->toggleTuner (parent);
}

bool KivDeviceManager::currentDeviceHasRhythm()
{
    return currentDevice != nullptr && currentDevice->hasRhythm();
}

bool KivDeviceManager::isCurrentDeviceRhythmOn()
{
    return currentDeviceHasRhythm() && currentDevice->isRhythmOn();
}

void KivDeviceManager::toggleCurrentDeviceRhythm (juce::Component* parent)
{
    // Reached only with a device that has a rhythm function, so the pointer needs no second check.
    if (currentDeviceHasRhythm())
        currentDevice->toggleRhythm (parent);
}

bool KivDeviceManager::currentDeviceHasTapTempo()
{
    return currentDevice != nullptr && currentDevice->hasTapTempo();
}

bool KivDeviceManager::isCurrentDeviceTapTempoOn()
{
    // As with the tuner, the capability test must stay on the left, since it holds the null check.
    return currentDeviceHasTapTempo() && currentDevice->isTapTempoOn();
}

void KivDeviceManager::toggleCurrentDeviceTapTempo (juce::Component* parent)
{
    if (currentDeviceHasTapTempo())
        currentDevice->toggleTapTempo (parent);
}

} // namespace dori
