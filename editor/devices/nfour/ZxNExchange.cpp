#include "editor/devices/nfour/ZxNExchange.h"

#include "editor/devices/midi/MidiOutputPort.h"
#include "editor/devices/midi/MidiPortSendLock.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNMessage.h"

#include <iterator>

namespace dori
{

namespace
{
// Every text of an acknowledgement's error code starts so, and no other failure's does.
constexpr const char* refusalPrefix = "Device response error: ";
} // namespace

ZxNExchange::ZxNExchange (ZxNDevice& owner)
    : device (owner)
    , replyWait (ZxNDevice::replyWaitMs)
{
}

void ZxNExchange::setReplyWait (int milliseconds)
{
    replyWait = juce::jmax (1, milliseconds);
}

bool ZxNExchange::isStrayMessage (const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();

    if (size <= 0)
        return true;

    const auto* data = message.getRawData();

    // Foot switches, knobs and the tuner speak in channel messages; no request is answered by one.
    if (data[0] < 0xF0)
        return true;

    if (device.isIdentityResponse (message))
        return true;

    const auto* awaited = awaitedRequest.getRawData();
    const auto awaitedSize = awaitedRequest.getRawDataSize();
    const auto awaitedCommand = awaitedSize > 4 ? awaited[4] : -1;
    const auto awaitedSub = awaitedSize > 5 ? awaited[5] : -1;

    // A patch the pedal tells on its own answers only a request for a patch.
    if (device.isReplyTo (message, ZxNMessage::patchDataCommand))
        return awaitedCommand != ZxNMessage::getPatchDataCommand;

    // The AdvPatch information answers only its request: it brings the pedal back in step after a wait gave up, and
    // one owed to an earlier such request must not pass for another request's answer.
    if (device.isReplyTo (message, ZxNMessage::infoAdvPatchReply))
        return awaitedCommand != ZxNMessage::infoAdvPatchRequest;

    if (awaitedCommand == ZxNMessage::infoAdvPatchRequest && outOfStep.load())
        return true;

    if (! device.isReplyTo (message, ZxNMessage::systemCommand) || size < 6)
        return false;

    switch (data[5])
    {
        // The current patch comes as a report of its own, never as the reply to a waiting request.
        case ZxNMessage::currentPatchReport:
            return true;

        // The tuner switched on the pedal, unless that is the answer to switching it here.
        case ZxNMessage::tunerOn:
        case ZxNMessage::tunerOff:
            return awaitedCommand != ZxNMessage::systemCommand ||
                   (awaitedSub != ZxNMessage::tunerOn && awaitedSub != ZxNMessage::tunerOff);

        // A value turned on the pedal is a report (its [6] is not 01). An echo is the reply only to the value
        // change now waiting, for the same unit and position: the echo of a change sent without waiting (a
        // knob turned meanwhile) is nobody's reply.
        case ZxNMessage::valueChange:
            return size != ZxNMessage::valueChangeLength || data[6] != 0x01 ||
                   awaitedSize != ZxNMessage::valueChangeLength || awaitedCommand != ZxNMessage::systemCommand ||
                   awaitedSub != ZxNMessage::valueChange || data[7] != awaited[7] || data[8] != awaited[8];

        default:
            return false;
    }
}

void ZxNExchange::offer (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (replyLock);

    // The first message after the request that can be its reply is taken; what follows is not.
    if (! awaitingReply || replyArrived || isStrayMessage (message))
        return;

    replySlot = message;
    replyArrived = true;
    replyEvent.signal();
}

juce::Result ZxNExchange::sendAndWait (const juce::MidiMessage& request, juce::MidiMessage& reply)
{
    return sendAndWait (request, reply, replyWait.load());
}

juce::Result ZxNExchange::sendAndWait (const juce::MidiMessage& request, juce::MidiMessage& reply, int milliseconds)
{
    const juce::ScopedLock lock (exchangeLock);
    const KivHrdwDevice::ScopedBusyState busy (&device);

    // No exchange is in flight: what a close owes the pedal goes before anything else.
    sendFarewell();

    // A closed device has nobody to answer: no wait, and nothing lost.
    if (device.getOutputPort() == nullptr)
        return juce::Result::fail (ZxNDevice::timeoutText);

    if (outOfStep.load())
    {
        // Whatever the pedal still owes an exchange that gave up comes before this answer, and is dropped.
        juce::MidiMessage information;
        const auto inStep =
            exchange (ZxNMessage::makeRequest ({ ZxNMessage::infoAdvPatchRequest }), information, milliseconds);

        if (inStep.failed())
            return inStep;

        outOfStep = false;
    }

    return exchange (request, reply, milliseconds);
}

juce::Result ZxNExchange::exchange (const juce::MidiMessage& request, juce::MidiMessage& reply, int milliseconds)
{
    {
        // Armed before sending: a reply may come back on the sending thread, before the wait begins.
        const juce::ScopedLock sl (replyLock);
        replySlot = ZxNMessage::noMessage();
        awaitedRequest = request;
        replyArrived = false;
        awaitingReply = true;
        replyEvent.reset();
    }

    // The reply paces the exchange, so no pause follows the send.
    device.sendToPedal (request, false);
    // A wait below 1 ms would be a wait without end.
    auto result = wait (juce::jmax (1, milliseconds), reply);

    {
        // Nothing of this exchange stays behind for the next.
        const juce::ScopedLock sl (replyLock);
        awaitingReply = false;
        replySlot = ZxNMessage::noMessage();
        awaitedRequest = ZxNMessage::noMessage();
    }

    // The pedal may still answer: the next exchange first brings it back in step.
    if (result.failed())
        outOfStep = true;

    // A close that came while this exchange waited left its releases to the thread that holds the lock.
    sendFarewell();
    return result;
}

juce::Result ZxNExchange::wait (int milliseconds, juce::MidiMessage& reply)
{
    // Waited in short steps: nothing wakes the wait when the thread is asked to stop.
    constexpr int stepMs = 10;
    const auto start = juce::Time::getMillisecondCounter();
    juce::uint32 stopSeen = 0;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        auto left = milliseconds - (int)(now - start);

        if (juce::Thread::currentThreadShouldExit())
        {
            if (stopSeen == 0)
                stopSeen = now;

            left = juce::jmin (left, stopGraceMs - (int)(now - stopSeen));
        }

        if (left <= 0)
            break;

        if (replyEvent.wait (juce::jmin (left, stepMs)))
        {
            const juce::ScopedLock sl (replyLock);
            reply = replySlot;
            return juce::Result::ok();
        }

        // Closed meanwhile: nobody takes the answer any more, and a close does not wait out a pedal's silence. Nothing
        // counts as lost; the job sees the device closed.
        if (device.getOutputPort() == nullptr)
            return juce::Result::fail (ZxNDevice::timeoutText);
    }

    if (stopSeen != 0)
        ++stoppedGiveUps;

    device.handleTimeout (stopSeen != 0);
    return juce::Result::fail (ZxNDevice::timeoutText);
}

void ZxNExchange::owe (std::vector<juce::MidiMessage> messages, std::shared_ptr<MidiOutputPort> output,
                       std::shared_ptr<MidiPortSendLock> lock)
{
    const juce::SpinLock::ScopedLockType sl (farewellLock);
    farewell = std::move (messages);
    farewellOutput = std::move (output);
    farewellSendLock = std::move (lock);
    farewellOwed = ! farewell.empty() && farewellOutput != nullptr && farewellSendLock != nullptr;
}

bool ZxNExchange::owesFarewell() const
{
    return farewellOwed.load();
}

bool ZxNExchange::payFarewell()
{
    if (! farewellOwed.load())
        return true;

    const juce::ScopedTryLock tried (exchangeLock);

    if (! tried.isLocked())
        return false;

    sendFarewell();
    return true;
}

void ZxNExchange::payFarewellOfClosedDevice()
{
    if (device.getOutputPort() == nullptr)
        sendFarewell();
    else
        owe ({}, nullptr, nullptr);
}

void ZxNExchange::sendFarewell()
{
    if (! farewellOwed.load())
        return;

    std::vector<juce::MidiMessage> messages;
    std::shared_ptr<MidiOutputPort> output;
    std::shared_ptr<MidiPortSendLock> lock;

    {
        const juce::SpinLock::ScopedLockType sl (farewellLock);
        messages.swap (farewell);
        output = std::move (farewellOutput);
        lock = std::move (farewellSendLock);
        farewellOwed = false;
    }

    if (output == nullptr || lock == nullptr)
        return;

    // Not answered here: the pedal takes them in order, a moment apart, as it takes any message that gets no reply.
    for (size_t i = 0; i < messages.size(); ++i)
    {
        if (i > 0)
            juce::Thread::sleep (KivHrdwDevice::pauseAfterSendMs);

        lock->send (*output, messages[i]);
    }

    // Their answers are no exchange's: should the device open again, its first exchange brings the pedal in step.
    outOfStep = true;
}

juce::String ZxNExchange::getAcknowledgementText (int code)
{
    static const char* const texts[] = { "Flash Erase Error Defect",
                                         "Flash Erase Error Not Erase",
                                         "Flash Write Error Defect",
                                         "Flash Write Error Not Erase",
                                         "Timeout",
                                         "Illegal Flash Memory Access",
                                         "Illegal Data Size",
                                         "CRC32 Incorrect",
                                         "Communication Error",
                                         "Illegal Patch Number",
                                         "Upgrade Not Possible",
                                         "Efx Erase Invalid Data" };

    const auto text = code >= 1 && code <= (int)std::size (texts) ? texts[code - 1] : "Unknown error";
    return juce::String (refusalPrefix) + text;
}

bool ZxNExchange::isRefusal (const juce::Result& result)
{
    return result.failed() && result.getErrorMessage().startsWith (refusalPrefix);
}

juce::Result ZxNExchange::checkAcknowledgement (const juce::MidiMessage& reply)
{
    const auto* data = reply.getRawData();

    if (reply.getRawDataSize() != 7 || data[0] != 0xF0 || data[1] != ZxNMessage::makerId ||
        data[2] != ZxNMessage::channelByte || data[3] != ZxNMessage::deviceId || data[6] != 0xF7)
        return juce::Result::fail (ZxNDevice::invalidResponseText);

    const int code = data[5];
    return code == 0 ? juce::Result::ok() : juce::Result::fail (getAcknowledgementText (code));
}

} // namespace dori
