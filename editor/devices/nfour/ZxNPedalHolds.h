#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace dori
{

class ZxNDevice;

/** The holds a device takes on the pedal, and what the pedal may still be under: the editor hold (52 / 53, with the
    device's hold mode) and the counted memory hold (56 / 57).

    A hold that went out may have reached the pedal whatever became of its answer, and its release is owed from then on
    until a release is answered. A release goes to a pedal that speaks; one that looks silent (an answer went missing)
    is asked once whether it still listens when a job's worker lets go; the message thread, which waits on no pedal,
    and a worker asked to stop leave the release owed. What is owed goes on the keepalive's tick once the pedal speaks
   again with no job running, and at the latest with the close, which sends the release of each hold the pedal may still
   be under.
*/
class ZxNPedalHolds
{
public:
    explicit ZxNPedalHolds (ZxNDevice& device);

    /** ZxNDevice::switchEditorMode. A release that goes unanswered succeeds: it stays owed (see above). */
    juce::Result switchHold (bool on);

    /** ZxNDevice::lockDeviceMemory. */
    void lockMemory (bool release);

    int getMemoryHoldCount() const;

    /** On the keepalive's tick, with no job and the pedal speaking: the releases still owed go without waiting for
        answers (never behind an exchange in flight), and the next exchange first brings the pedal back in step.
    */
    void payOwed();

    /** For a close: the release of each hold the pedal may be under (a running job's, or one owed), which from now on
        is the close's to send; the hold mode is off.
    */
    std::vector<juce::MidiMessage> takeReleases();

private:
    /** Whether a release may go now: yes unless the pedal looks silent; then a job's worker asks it once after each
        loss whether it still listens.
    */
    bool mayRelease();

    ZxNDevice& device;

    mutable juce::CriticalSection memoryHoldLock;
    int memoryHoldCount = 0;

    // A hold went out and no release was answered since: the pedal may be under it.
    std::atomic<bool> pedalMayBeHeld{ false };
    std::atomic<bool> pedalMemoryMayBeHeld{ false };

    // How many losses had been counted when a release last found the pedal silent: it is not asked again until
    // another loss.
    std::atomic<int> foundSilentAt{ -1 };

    JUCE_DECLARE_NON_COPYABLE (ZxNPedalHolds)
};

} // namespace dori
