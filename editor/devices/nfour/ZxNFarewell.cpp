#include "editor/devices/nfour/ZxNFarewell.h"

#include "common/app/AppBase.h"
#include "editor/devices/core/KivSettingSender.h"
#include "editor/devices/midi/MidiOutputPort.h"
#include "editor/devices/midi/MidiPortSendLock.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNExchange.h"
#include "editor/devices/nfour/ZxNMessage.h"
#include "editor/devices/nfour/ZxNPedalHolds.h"

namespace dori
{

namespace
{
// The kinds of setting the sender keeps one of at a time.
enum SettingKind
{
    tempoSetting,
    tunerSetting
};
} // namespace

ZxNFarewell::ZxNFarewell (ZxNDevice& owner)
    : device (owner)
    , settingSender (std::make_unique<KivSettingSender> ("Pedal settings"))
{
}

ZxNFarewell::~ZxNFarewell() = default;

juce::Result ZxNFarewell::setTempo (int bpm)
{
    if (bpm == device.tempo.load())
        return juce::Result::ok();

    // Two 7-bit groups, as every value of this message.
    juce::MidiMessage reply;
    auto result = device.sendAndWaitResponse (
        ZxNMessage::makeRequest ({ ZxNMessage::systemCommand, ZxNMessage::valueChange, 0x00, ZxNMessage::systemUnit,
                                   ZxNMessage::tempoPosition, bpm & 0x7F, (bpm >> 7) & 0x7F, 0, 0, 0 }),
        reply);

    if (result.failed())
        return result;

    const auto* data = reply.getRawData();

    if (reply.getRawDataSize() < 9 || ! device.isReplyTo (reply, ZxNMessage::systemCommand) ||
        data[5] != ZxNMessage::valueChange || data[6] != 0x01 || data[7] != ZxNMessage::systemUnit)
        return juce::Result::fail (ZxNDevice::invalidResponseText);

    device.tempo = bpm;
    return result;
}

juce::Result ZxNFarewell::setPedalTuner (bool on)
{
    if (on)
        tunerMayBeOn = true;

    juce::MidiMessage reply;
    auto result = device.sendAndWaitResponse (
        ZxNMessage::makeRequest ({ ZxNMessage::systemCommand, on ? ZxNMessage::tunerOn : ZxNMessage::tunerOff }),
        reply);

    if (! on && result.wasOk())
        tunerMayBeOn = false;

    return result;
}

juce::Result ZxNFarewell::readTempoInEditorMode()
{
    // One bracket: no other exchange may find the pedal in between, nor switch its editor mode under it.
    const juce::ScopedLock bracket (device.getExchangeLock());

    // Lost: like every editor-mode switch, nothing is sent.
    if (device.isConnectionLost())
        return juce::Result::ok();

    auto result = device.exchangeEditorMode (true);

    if (result.failed())
        return result;

    result = device.readSystemState();

    // A pedal lost on the read has nobody to switch off; a wrong answer still leaves the editor mode as found.
    if (device.isConnectionLost())
        return result;

    const auto off = device.exchangeEditorMode (false);
    return result.failed() ? result : off;
}

juce::Result ZxNFarewell::setParameter (int unit, int parameter, int value, bool waitForReply)
{
    const auto request = ZxNMessage::makeRequest ({ ZxNMessage::systemCommand, ZxNMessage::valueChange, 0x00, unit,
                                                    parameter + 2, value & 0x7F, (value >> 7) & 0x7F, 0, 0, 0 });

    if (! waitForReply)
    {
        device.sendToPedal (request, true);
        return juce::Result::ok();
    }

    juce::MidiMessage reply;
    auto result = device.sendAndWaitResponse (request, reply);

    if (result.failed())
        return result;

    const auto* data = reply.getRawData();

    if (reply.getRawDataSize() != ZxNMessage::valueChangeLength ||
        ! device.isReplyTo (reply, ZxNMessage::systemCommand) || data[5] != ZxNMessage::valueChange || data[6] != 0x01)
        return juce::Result::fail (ZxNDevice::invalidResponseText);

    return result;
}

void ZxNFarewell::sendTempoLater (int bpm)
{
    // Gone during the destruction: a popup closed by it asks for nothing more.
    if (settingSender != nullptr)
        settingSender->send (tempoSetting, [this, bpm] { setTempo (bpm); });
}

void ZxNFarewell::switchPedalTunerLater (bool on)
{
    // Known at once, not once the thread sends it: a close meanwhile switches it off again.
    if (on)
        tunerMayBeOn = true;

    if (settingSender != nullptr)
        settingSender->send (tunerSetting, [this, on] { setPedalTuner (on); });
}

bool ZxNFarewell::isSendingSettings() const
{
    return settingSender != nullptr && settingSender->isBusy();
}

void ZxNFarewell::beginSession()
{
    device.exchange->payFarewell();
    device.exchange->owe ({}, nullptr, nullptr);
    tunerMayBeOn = false;
    editorModeMayBeOn = false;
}

void ZxNFarewell::resumeSettings()
{
    if (settingSender != nullptr)
        settingSender->resume();
}

void ZxNFarewell::owe()
{
    const auto cell = device.getCurrentCell();

    // None of it waits for an answer: a close never waits on a pedal, nor on a job's exchange, which the close ends.
    auto farewell = device.holds->takeReleases();

    // Settings not yet gone are dropped; a tuner switched on, or a tuner-off that had not gone, leaves with the
    // farewell, or the pedal stays in its tuner once the program has let go of it.
    if (settingSender != nullptr)
        settingSender->stop();

    // A pedal silent through a whole reply wait may be gone, or its port taken by a device opened since, which the
    // answers to these would meet in the middle of its own exchanges; the releases go to it all the same, as they
    // always have. One that only a stopped wait gave up on may answer late: it still listens.
    const bool listens = ! device.isLostToSilence();

    if (tunerMayBeOn.exchange (false) && listens)
        farewell.push_back (ZxNMessage::makeRequest ({ ZxNMessage::systemCommand, ZxNMessage::tunerOff }));

    // Only a real cell: -1 would select nothing on the pedal and remember nonsense.
    if (cell >= 0 && cell < device.getCellCount() && device.isDeviceOpen())
    {
        for (auto& message : device.makeReselection (cell))
            farewell.push_back (std::move (message));

        if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
            if (auto* file = app->getSettings())
                file->setValue (device.getModelCode(), cell);
    }

    // The editor mode the device knew on, or whose on went out with an answer that never came: the pedal took it all
    // the same when it answers late.
    const auto editorModeOn = device.pcMode.exchange (false);

    if ((editorModeMayBeOn.exchange (false) || editorModeOn) && listens)
        farewell.push_back (ZxNMessage::makeRequest ({ ZxNMessage::editorModeOff }));

    auto output = device.getOutputPort();
    auto lock = output != nullptr ? MidiPortSendLock::forOutput (output->getName()) : nullptr;
    device.exchange->owe (std::move (farewell), std::move (output), std::move (lock));
    device.exchange->payFarewell();
}

void ZxNFarewell::payAfterClose()
{
    // A job's exchange in flight ended as the ports closed, and its thread sends what is owed as it lets go of the
    // exchange; should it have let go without another exchange, it goes from here.
    if (! device.exchange->payFarewell())
        payLater (device, 0);
}

void ZxNFarewell::end()
{
    // A setting on its way ends at its next wait; nothing of the device is reached from that thread afterwards.
    settingSender.reset();

    // What a close still owes the pedal goes before anything else of the device; nothing holds the exchange now.
    device.exchange->payFarewell();
}

void ZxNFarewell::payLater (ZxNDevice& device, int attempt)
{
    constexpr int stepMs = 10, attempts = 100;

    juce::Timer::callAfterDelay (stepMs,
                                 [weak = juce::WeakReference<KivDevice> (&device), attempt]
                                 {
                                     auto* owner = dynamic_cast<ZxNDevice*> (weak.get());

                                     if (owner == nullptr || owner->exchange->payFarewell())
                                         return;

                                     if (attempt < attempts)
                                         payLater (*owner, attempt + 1);
                                     else
                                         owner->exchange->payFarewellOfClosedDevice();
                                 });
}

} // namespace dori
