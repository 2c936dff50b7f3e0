#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace dori
{

class MidiOutputPort;
class MidiPortSendLock;
class ZxNDevice;

/** The family's request/reply exchange of one device: every request goes out at once and blocks its thread
    until the pedal answers or the reply wait passes, which marks the pedal lost. A wait given up because its thread
    was asked to stop marks it lost only until it next speaks (see wait).

    Exchanges never overlap: each takes the exchange lock, which a caller may hold over several exchanges that
    must follow each other unbroken. While an exchange waits, the first message that can be its reply is
    taken; the pedal's channel messages, its reports of values, patches and the tuner, identity replies and the
    echo of a value sent without waiting are not.

    An exchange that gave up may still be answered: late, its answer would pass for the next request's (every
    acknowledgement looks alike, so a store the pedal refused would count as taken). The pedal answers in order, so
    after a wait that gave up, the next exchange first asks for the AdvPatch information, whose answer nothing else
    asks for, and drops everything that comes before it: what the pedal still owed has come by then, or never will.

    A close never waits for an exchange: a wait ends as soon as the device is closed, and what the close still owes
    the pedal (the releases of its holds, see owe) goes out once no exchange is in flight, from whichever thread holds
    the exchange lock next.
*/
class ZxNExchange
{
public:
    explicit ZxNExchange (ZxNDevice& device);

    /** Sends the request at once and waits for the reply; a time-out marks the pedal lost. After a wait that gave
        up, the pedal is first brought back in step (see above), with a wait as long.
    */
    juce::Result sendAndWait (const juce::MidiMessage& request, juce::MidiMessage& reply);

    /** The same with a wait of the caller's instead of the reply wait. */
    juce::Result sendAndWait (const juce::MidiMessage& request, juce::MidiMessage& reply, int milliseconds);

    /** The waiting half of the exchange; it ends at once, failed, once the device is closed. On a thread asked to stop
        (a job's window cancelled, a quit) the pedal's answer is waited for stopGraceMs at most from then on: the window
        waits for its worker, and the guitarist who stopped the job waits for nothing more. An answer that has not come
        by then was given up by the guitarist's stop, not by the pedal: the pedal counts as lost only until it next
        speaks, and may answer late. One that has not come by the end of the reply wait counts the pedal lost.
    */
    juce::Result wait (int milliseconds, juce::MidiMessage& reply);

    static constexpr int stopGraceMs = 250;

    /** How many waits gave up because their thread was asked to stop, not because the pedal stayed silent through a
        whole reply wait: a pedal counted lost only so may still listen.
    */
    int getStoppedGiveUps() const { return stoppedGiveUps.load(); }

    /** Messages a closing device still owes the pedal, sent without waiting for answers through the output it kept,
        in their order, once no exchange is in flight: at once by the caller when the exchange lock is free, otherwise
        by the thread that holds it when its exchange ends (which a closed device ends at once), at its next exchange,
        or at the next payFarewell. Replaces anything still owed.
    */
    void owe (std::vector<juce::MidiMessage> messages, std::shared_ptr<MidiOutputPort> output,
              std::shared_ptr<MidiPortSendLock> lock);

    /** Sends what a close owes when the exchange lock can be taken without waiting; true when nothing is owed any
        more. Any thread; never waits on another thread for longer than a send.
    */
    bool payFarewell();

    /** Sends what a close owes even while an exchange holds the lock, as long as the device is closed: none of its
        exchanges sends anything then, so nothing can come between an exchange's request and what follows it. For a
        device open again nothing is owed any more. Any thread.
    */
    void payFarewellOfClosedDevice();

    /** Whether a close still owes the pedal messages. */
    bool owesFarewell() const;

    /** The pedal's answers to the messages sent now without waiting are not to answer the next exchange: it first
        brings the pedal back in step. The caller holds the exchange lock.
    */
    void markOutOfStep() { outOfStep = true; }

    /** A message of the pedal, on the port's thread: taken when an exchange waits and it can be the reply. */
    void offer (const juce::MidiMessage& message);

    /** Never take the device lock while holding it. */
    juce::CriticalSection& getLock() const { return exchangeLock; }

    void setReplyWait (int milliseconds);
    int getReplyWait() const { return replyWait.load(); }

    /** An acknowledgement: exactly F0 52 00 6E xx code F7; code 0 is success, 1 to 12 have their texts. */
    static juce::Result checkAcknowledgement (const juce::MidiMessage& reply);

    /** The failure text of an acknowledgement code (1 to 127). */
    static juce::String getAcknowledgementText (int code);

    /** Whether a failure is the pedal's own refusal (an acknowledgement with an error code): the command was not
        done. Any other failure (no answer, an answer that is no acknowledgement) leaves it unknown.
    */
    static bool isRefusal (const juce::Result& result);

private:
    /** Not the awaited reply: channel messages, identity replies, the pedal's reports (values, the current
        patch, a patch unless a patch was asked for, the tuner unless it was switched), and value-change echoes
        other than that of the change now waiting. Under the reply lock.
    */
    bool isStrayMessage (const juce::MidiMessage& message);

    /** Sends the request and waits for its reply, under the exchange lock. */
    juce::Result exchange (const juce::MidiMessage& request, juce::MidiMessage& reply, int milliseconds);

    /** Sends what a close owes, if anything; the caller holds the exchange lock. */
    void sendFarewell();

    ZxNDevice& device;

    mutable juce::CriticalSection exchangeLock;

    juce::CriticalSection replyLock;
    juce::WaitableEvent replyEvent;
    juce::MidiMessage replySlot;
    juce::MidiMessage awaitedRequest;
    bool awaitingReply = false;
    bool replyArrived = false;
    std::atomic<int> replyWait;

    // A wait gave up, and the pedal may still answer it: set and cleared under the exchange lock, read with the
    // replies.
    std::atomic<bool> outOfStep{ false };
    std::atomic<int> stoppedGiveUps{ 0 };

    // What a close still owes the pedal, with the output and its send lock as the close found them.
    mutable juce::SpinLock farewellLock;
    std::vector<juce::MidiMessage> farewell;
    std::shared_ptr<MidiOutputPort> farewellOutput;
    std::shared_ptr<MidiPortSendLock> farewellSendLock;
    std::atomic<bool> farewellOwed{ false };

    JUCE_DECLARE_NON_COPYABLE (ZxNExchange)
};

} // namespace dori
