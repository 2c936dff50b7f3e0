#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace dori
{

class KivSettingSender;
class ZxNDevice;

/** What a device sets on the pedal beyond its cells, and the farewell that gives it back when the device lets go of
    the pedal: the editor mode, the tuner, the tempo and the effects' values; the tempo and the tuner also from a
    thread of their own, so that a knob, a tap or the tuner's switch does not wait on the pedal's answer.

    A close waits for no answer (see ZxNExchange::owe): its farewell is the release of each hold the pedal may be
    under (ZxNPedalHolds), the tuner off, the program's cell selected again and the editor mode off. The tuner and the
    editor mode count as on from the moment their request goes out, whatever becomes of its answer, and until their
    off is answered. The releases go to a pedal that lost an answer too: to one that is gone they cost no more than
    the sends. The tuner's and the editor mode's offs go to a pedal that was not lost to a silence of its own
    (ZxNDevice::isLostToSilence): one stopped while it answered late (a job's window cancelled, a quit) still listens,
    and takes them.
*/
class ZxNFarewell
{
public:
    explicit ZxNFarewell (ZxNDevice& device);
    ~ZxNFarewell();

    /** ZxNDevice::setTempo: 64 03 00 0A 02 <bpm> and its echo. */
    juce::Result setTempo (int bpm);

    /** ZxNDevice::setPedalTuner: 64 0B / 64 0C; only a time-out fails. */
    juce::Result setPedalTuner (bool on);

    /** ZxNDevice::setParameter: 64 03 00 <unit> <parameter + 2> <value>; with waiting, the echo must come back. */
    juce::Result setParameter (int unit, int parameter, int value, bool waitForReply);

    /** ZxNDevice::readTempoInEditorMode: 50, 64 0A, 51, unbroken by other exchanges. */
    juce::Result readTempoInEditorMode();

    /** setTempo and setPedalTuner from the setting sender's thread, the latest of a run of each. */
    void sendTempoLater (int bpm);
    void switchPedalTunerLater (bool on);

    /** Whether a setting is queued or on its way to the pedal. Any thread. */
    bool isSendingSettings() const;

    /** The editor mode's on goes out (50): the pedal may be in it from now on. */
    void noteEditorModeAsked() { editorModeMayBeOn = true; }

    /** The pedal answered the editor mode's off (51). */
    void noteEditorModeLeft() { editorModeMayBeOn = false; }

    /** Whether the pedal may be in the editor mode the program switched on, until a close's farewell takes it off. */
    bool mayHoldEditorMode() const { return editorModeMayBeOn.load(); }

    /** An opening begins: what the last close owed the pedal belongs to that session, and goes now or never. */
    void beginSession();

    /** The opening succeeded: the opening's own close stopped the settings, which go again to the pedal now open. */
    void resumeSettings();

    /** The first part of a close, before the ports close: the farewell is owed to the pedal and paid at once when no
        exchange is in flight; the settings not yet gone are dropped; the program's cell is remembered.
    */
    void owe();

    /** The last part of a close: a farewell the thread of an exchange did not take as its exchange ended goes from the
        message thread, a moment later.
    */
    void payAfterClose();

    /** The destruction: the settings stop for good (a setting on its way ends at its next wait), and what the close
        still owes goes before anything else of the device. Asks for settings are dropped from now on.
    */
    void end();

private:
    /** Asks the exchange again, from the message thread a moment later, to send what the close owes; after about a
        second, while an exchange still holds its lock, the farewell goes without waiting for it.
    */
    static void payLater (ZxNDevice& device, int attempt);

    ZxNDevice& device;
    std::unique_ptr<KivSettingSender> settingSender;

    // A tuner-on was asked for since the last tuner-off the pedal took.
    std::atomic<bool> tunerMayBeOn{ false };

    // An editor-mode on went out since the last off the pedal took.
    std::atomic<bool> editorModeMayBeOn{ false };

    JUCE_DECLARE_NON_COPYABLE (ZxNFarewell)
};

} // namespace dori
