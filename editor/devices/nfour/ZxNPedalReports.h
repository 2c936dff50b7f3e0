#pragma once

#include "editor/devices/nfour/ZxNPopup.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace dori
{

class KivEffectInfo;
class ZxNDevice;
class ZxNPatchData;

/** What the pedal says on its own, taken into the device on the port's thread: its selections, the current
    patch and the values turned on it, the tuner's reports and switches.

    It also keeps the count of what changes the pedal's edit memory, so that an answer to a current-patch
    request that a selection or a write overtook is not stored in the cell current when it arrives.
*/
class ZxNPedalReports
{
public:
    explicit ZxNPedalReports (ZxNDevice& device);

    /** Under the output's send lock, in the order of the wire: selections, edit-memory loads and cell writes
        change what the pedal's edit memory holds; a current-patch request notes what it held when asked.
    */
    void noteSend (const juce::MidiMessage& message);

    /** Every message of the pedal's input, on the port's thread. The edit memory's count and the current-patch
        answers are kept whatever the mode; the reports are acted on only when interactive (the device opened
        and identified, the editor not held).
    */
    void handle (const juce::MidiMessage& message, bool interactive);

private:
    /** Whether a current-patch report answers the oldest request still unanswered, made while the current cell
        was the one current now and with nothing sent or selected on the pedal since that changed the edit
        memory, nor a change of the program's copy of the cell on its way there (ZxNDevice::sendPatchData). Requests
       unanswered for longer than the reply wait are taken for lost. A report nobody asked for is not taken either: what
       it describes cannot be told.
    */
    bool takeCurrentPatchAnswer();

    /** The tuner's notes and its switching on the pedal; true when the message was one of them. */
    bool takeTunerReport (const juce::MidiMessage& message);

    /** Bank and program changes: the cell the pedal selected. True when the message was one of them, or an
        echo of a merged selection.
    */
    bool takeSelectionReport (const juce::MidiMessage& message);

    /** The current patch (64 12 00 <length> <patch> <crc>), as a patch message of the current cell. */
    void takeCurrentPatchReport (const juce::MidiMessage& message);

    /** A patch message: the cell's patch, when its effects differ from those the program holds. */
    bool takePatchReport (const juce::MidiMessage& message);

    /** A value turned on the pedal (64 03 00 <unit> <position> <value>): the tempo, or a value of the current
        patch. Under the device lock.
    */
    bool takeValueReport (const juce::MidiMessage& message);
    void takeTempo (int value);
    void takeNameCharacter (ZxNPatchData& patch, int position, int value);

    enum class EffectValue
    {
        ignored,   ///< no effect at that unit, or no such value
        changed,   ///< the patch changed
        onOffTaken ///< the rhythm's switch, which opens or closes its popup
    };

    EffectValue takeEffectValue (ZxNPatchData& patch, int unit, int position, int value);
    void takeRhythmValue (KivEffectInfo& rhythm, int position, int value);
    EffectValue takeRhythmSwitch();

    /** The current cell's change, told on the message thread. */
    void broadcastLater();

    /** Runs the action on the message thread on the popup of that kind, if it is still the open one. */
    void postToPopup (ZxNPopup::Kind kind, std::function<void (ZxNPopup&)> action);

    ZxNDevice& device;

    // The current-patch requests not yet answered, oldest first: the pedal answers in the order it was asked,
    // and its answer names no cell, so each answer is checked against the request it belongs to.
    struct CurrentPatchAsk
    {
        juce::uint32 generation; ///< the edit memory's count when it was sent
        int cell;                ///< the current cell then
        juce::uint32 time;       ///< KivClock
    };

    juce::CriticalSection asksLock;
    std::deque<CurrentPatchAsk> currentPatchAsks;

    // A rhythm value reported just before the rhythm's switch: the switch that follows belongs to it.
    std::atomic<bool> rhythmValueReported{ false };

    JUCE_DECLARE_NON_COPYABLE (ZxNPedalReports)
};

} // namespace dori
