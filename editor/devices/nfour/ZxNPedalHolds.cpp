#include "editor/devices/nfour/ZxNPedalHolds.h"

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNExchange.h"
#include "editor/devices/nfour/ZxNFarewell.h"
#include "editor/devices/nfour/ZxNMessage.h"

namespace dori
{

ZxNPedalHolds::ZxNPedalHolds (ZxNDevice& owner)
    : device (owner)
{
}

juce::Result ZxNPedalHolds::switchHold (bool on)
{
    if (on)
    {
        // A silent pedal is sent nothing to wait for.
        if (device.holdMode.load() || device.hasGoneSilent())
            return juce::Result::ok();

        device.switchEditorModeAndWait (false);

        // Whatever becomes of its answer, the hold may have reached the pedal: its release is owed from now on.
        pedalMayBeHeld = true;
    }
    else if ((! device.holdMode.load() && ! pedalMayBeHeld.load()) || ! mayRelease())
    {
        // Nothing to release, or owed to a pedal that looks silent.
        return juce::Result::ok();
    }

    // The pedal's answer to a hold is not looked at: only a time-out fails.
    juce::MidiMessage reply;
    const auto result = device.sendAndWaitResponse (
        ZxNMessage::makeRequest ({ on ? ZxNMessage::holdBegin : ZxNMessage::holdEnd }), reply);

    // A release unanswered stays owed, and goes on the keepalive's tick or with the close. Its holder has let go: told
    // as failed, the counted hold would be raised again with nobody left to release it, and the tick sends nothing
    // while a hold is counted.
    if (result.failed())
        return on ? result : juce::Result::ok();

    device.holdMode = on;

    if (! on)
        pedalMayBeHeld = false;

    if (! on || device.getCurrentCell() < 0)
        device.switchEditorModeAndWait (true);

    return result;
}

void ZxNPedalHolds::lockMemory (bool release)
{
    int command = -1;

    {
        const juce::ScopedLock sl (memoryHoldLock);
        memoryHoldCount = juce::jmax (0, memoryHoldCount + (release ? -1 : 1));

        // A release that brings the count back to 1 renews the hold.
        if (memoryHoldCount == 1)
            command = ZxNMessage::memoryHold;
        else if (memoryHoldCount == 0 && release)
            command = ZxNMessage::memoryRelease;
    }

    if (command < 0)
        return;

    if (command == ZxNMessage::memoryHold)
    {
        // Counted still, so that holds and releases pair up; a silent pedal is sent nothing to wait for.
        if (device.hasGoneSilent())
            return;

        pedalMemoryMayBeHeld = true;
    }
    else if (device.hasGoneSilent() && ! (pedalMemoryMayBeHeld.load() && mayRelease()))
    {
        // Owed to a pedal that looks silent; a release too many still goes to one that speaks, as ever.
        return;
    }

    // Released before the exchange; the pedal's answer changes nothing here. A release unanswered stays owed.
    juce::MidiMessage reply;

    if (device.sendAndWaitResponse (ZxNMessage::makeRequest ({ command }), reply).wasOk())
    {
        ZxNDevice::checkDeviceResponse (reply);

        if (command == ZxNMessage::memoryRelease)
            pedalMemoryMayBeHeld = false;
    }
}

int ZxNPedalHolds::getMemoryHoldCount() const
{
    const juce::ScopedLock sl (memoryHoldLock);
    return memoryHoldCount;
}

bool ZxNPedalHolds::mayRelease()
{
    if (! device.hasGoneSilent())
        return true;

    // The message thread waits on no pedal, nor does a worker asked to stop, which its window gives only a moment: each
    // leaves the release owed.
    if (! device.isDeviceOpen() || juce::MessageManager::existsAndIsCurrentThread() ||
        juce::Thread::currentThreadShouldExit() || device.lossesCounted.load() == foundSilentAt.load())
        return false;

    if (device.stillAnswers (1))
        return true;

    foundSilentAt = device.lossesCounted.load();
    return false;
}

void ZxNPedalHolds::payOwed()
{
    const bool memory = pedalMemoryMayBeHeld.load() && getMemoryHoldCount() == 0;
    const bool hold = pedalMayBeHeld.load() && device.getEditorModeHoldCount() == 0;

    if (! memory && ! hold)
        return;

    const juce::ScopedTryLock serial (device.getExchangeLock());

    if (! serial.isLocked())
        return;

    if (memory)
    {
        device.sendToPedal (ZxNMessage::makeRequest ({ ZxNMessage::memoryRelease }), true);
        pedalMemoryMayBeHeld = false;
    }

    if (hold)
    {
        device.sendToPedal (ZxNMessage::makeRequest ({ ZxNMessage::holdEnd }), true);
        pedalMayBeHeld = false;
        device.holdMode = false;

        // As a release answered would: the editor mode back on.
        if (! device.pcMode.exchange (true))
        {
            device.farewell->noteEditorModeAsked();
            device.sendToPedal (ZxNMessage::makeRequest ({ ZxNMessage::editorModeOn }), true);
        }
    }

    device.exchange->markOutOfStep();
}

std::vector<juce::MidiMessage> ZxNPedalHolds::takeReleases()
{
    std::vector<juce::MidiMessage> releases;
    const auto memoryOwed = pedalMemoryMayBeHeld.exchange (false);
    const auto holdOwed = pedalMayBeHeld.exchange (false);

    // Whatever the pedal seemed: it may still listen, and closed, the device has nobody else to send them.
    if (getMemoryHoldCount() > 0 || memoryOwed)
        releases.push_back (ZxNMessage::makeRequest ({ ZxNMessage::memoryRelease }));

    if (device.holdMode.exchange (false) || holdOwed)
        releases.push_back (ZxNMessage::makeRequest ({ ZxNMessage::holdEnd }));

    return releases;
}

} // namespace dori
