#include "editor/devices/nfour/ZxNPedalReports.h"

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNExchange.h"
#include "editor/devices/nfour/ZxNMessage.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/nfour/ZxNPopupHost.h"
#include "editor/devices/nfour/ZxNSelectionDamper.h"
#include "editor/devices/nfour/ZxNUtils.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivRawPresetData.h"

namespace dori
{

namespace
{
bool isSystemMessage (const juce::MidiMessage& message, int sub)
{
    return message.getRawDataSize() > 6 && ZxNMessage::isMessageOf (message, ZxNMessage::systemCommand) &&
           message.getRawData()[5] == sub;
}
} // namespace

ZxNPedalReports::ZxNPedalReports (ZxNDevice& owner)
    : device (owner)
{
}

//==============================================================================
void ZxNPedalReports::noteSend (const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();
    const auto* data = message.getRawData();

    if (size >= 1 && (data[0] & 0xF0) == 0xC0)
    {
        ++device.editBufferGeneration;
        ++device.selectionCount;
        device.loadSentSinceSelection = false;
    }
    else if (ZxNMessage::isMessageOf (message, ZxNMessage::loadEditMemoryCommand) ||
             ZxNMessage::isMessageOf (message, ZxNMessage::patchDataCommand))
    {
        ++device.editBufferGeneration;
        device.loadSentSinceSelection = true;
        device.selectionsAtLastLoad = device.selectionCount.load();
    }
    else if (size >= 6 && ZxNMessage::isMessageOf (message, ZxNMessage::systemCommand) &&
             data[5] == ZxNMessage::currentPatchRequest)
    {
        const juce::ScopedLock sl (asksLock);
        currentPatchAsks.push_back (
            { device.editBufferGeneration.load(), device.getCurrentCell(), KivClock::getMillisecondCounter() });
    }
}

bool ZxNPedalReports::takeCurrentPatchAnswer()
{
    const auto now = KivClock::getMillisecondCounter();
    const juce::ScopedLock sl (asksLock);

    while (! currentPatchAsks.empty() &&
           now - currentPatchAsks.front().time > (juce::uint32)device.exchange->getReplyWait())
        currentPatchAsks.pop_front();

    if (currentPatchAsks.empty())
        return false;

    const auto ask = currentPatchAsks.front();
    currentPatchAsks.pop_front();
    return ask.generation == device.editBufferGeneration.load() && ask.cell == device.getCurrentCell();
}

//==============================================================================
void ZxNPedalReports::handle (const juce::MidiMessage& message, bool interactive)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size <= 0)
        return;

    const bool currentPatch = isSystemMessage (message, ZxNMessage::currentPatchReport);
    bool freshCurrentPatch = false;
    const auto generation = device.editBufferGeneration.load();

    // Taken whatever the mode, so that every answer meets its own request.
    if (currentPatch)
        freshCurrentPatch = takeCurrentPatchAnswer();
    else if (size == 2 && (data[0] & 0xF0) == 0xC0)
    {
        // A cell selected on the pedal, or its echo of ours: the edit memory changed.
        ++device.editBufferGeneration;
        ++device.selectionCount;
    }

    if (! interactive || takeTunerReport (message) || takeSelectionReport (message))
        return;

    if (currentPatch)
    {
        // An answer to a request that a selection or a write overtook holds another cell's patch, or one since
        // overwritten: stored in the current cell, it would replace the patch there. So does one that the program's
        // own copy of the cell overtook (an import, a paste, an edit, noted under the device lock as it changes the
        // copy): looked at again under that lock, so that no such change slips in between the look and the taking.
        if (freshCurrentPatch)
        {
            const juce::ScopedLock sl (device.getLock());

            if (device.editBufferGeneration.load() == generation)
                takeCurrentPatchReport (message);
        }

        return;
    }

    if (ZxNMessage::isMessageOf (message, ZxNMessage::patchDataCommand))
    {
        takePatchReport (message);
        return;
    }

    if (size == ZxNMessage::valueChangeLength && isSystemMessage (message, ZxNMessage::valueChange) && data[6] != 0x01)
        takeValueReport (message);
}

bool ZxNPedalReports::takeTunerReport (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();
    std::weak_ptr<ZxNDevice> weak = device.sharedSelf();

    // The port's thread reads only the kind of the open popup; the popup itself belongs to the message thread.
    const auto openKind = device.popupHost->getOpenKind();

    if (openKind == (int)ZxNPopup::Kind::tuner)
    {
        if (size == 3 && (data[0] & 0xF0) == 0xB0 && (data[1] == 98 || data[1] == 99))
        {
            const int controller = data[1], value = data[2];
            postToPopup (ZxNPopup::Kind::tuner, [controller, value] (ZxNPopup& p)
                         { controller == 98 ? p.setNote (value) : p.setPitchOffset (value); });
            return true;
        }

        if (size == 7 && isSystemMessage (message, ZxNMessage::tunerOff))
        {
            juce::MessageManager::callAsync (
                [weak]
                {
                    if (auto d = weak.lock())
                        if (auto* p = d->getPopup(); p != nullptr && p->getKind() == ZxNPopup::Kind::tuner)
                        {
                            p->setSwitchPedalTunerOnClose (false);
                            d->closePopup();
                        }
                });
            return true;
        }
    }
    else if (openKind < 0 && size == 7 && isSystemMessage (message, ZxNMessage::tunerOn))
    {
        // The switch goes on to the other reports: it is no report of them.
        juce::MessageManager::callAsync (
            [weak]
            {
                if (auto d = weak.lock())
                    d->showTunerPopup (true, false, nullptr);
            });
    }

    return false;
}

bool ZxNPedalReports::takeSelectionReport (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (ZxNSelectionDamper::isPending())
    {
        // The pedal's echoes of a merged selection are not the user's choice.
        return size <= 3 && (data[0] & 0xF0) != 0xF0;
    }

    if (size == 3 && (data[0] & 0xF0) == 0xB0)
    {
        if (data[1] == 0x20)
            device.reportedBank = data[2];
        else if (data[1] == 0x00)
            device.reportedMidiBank = data[2];

        return true;
    }

    if (size == 2 && (data[0] & 0xF0) == 0xC0)
    {
        // The MIDI bank counts too: a cell in the second hundred must not be taken for one of the first.
        const auto cell = device.reportedMidiBank.load() * device.getCellsPerMidiBank() +
                          device.reportedBank.load() * device.getCellsPerBank() + data[1];
        juce::MessageManager::callAsync (
            [weak = std::weak_ptr<ZxNDevice> (device.sharedSelf()), cell]
            {
                if (auto d = weak.lock())
                    d->takeReportedCell (cell);
            });
        return true;
    }

    return false;
}

void ZxNPedalReports::takeCurrentPatchReport (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    // The same body as a cell's patch message, addressed to the current cell.
    const auto cell = device.getCurrentCell();
    int midiBank = 0, bank = 0, index = 0;
    device.splitCell (cell, midiBank, bank, index);

    auto block = ZxNMessage::startMessage (ZxNMessage::patchDataCommand);

    for (auto value : { midiBank, bank, index })
        ZxNMessage::appendBytes (block, ZxNUtils::encode7bitGroups ((juce::uint32)value, 2));

    // After 64 12 00 comes the length, as in a cell's message after its address.
    block.append (data + 7, (size_t)(size - 8));
    takePatchReport (ZxNMessage::finishMessage (block));
}

bool ZxNPedalReports::takePatchReport (const juce::MidiMessage& message)
{
    int midiBank = 0, bank = 0, index = 0;
    const auto bytes =
        ZxNDevice::parsePatchDataMessage (message.getRawData(), message.getRawDataSize(), midiBank, bank, index);

    if (bytes == nullptr)
        return false;

    const auto cell = device.cellFromAddress (midiBank, bank, index);

    const juce::ScopedLock sl (device.getLock());
    const auto old = device.getCellPatchData (cell);

    if (cell >= device.getCellCount() || old == nullptr)
        return false;

    auto fresh = std::make_shared<ZxNPatchData> (&device);
    fresh->setRawData (bytes);
    fresh->setEditPosition (old->getEditPosition());

    if (fresh->isReadable() && old->isReadable() && old->hasSameEffects (fresh))
        return false;

    device.setCellPatchData (cell, fresh);
    device.pendingChange = false;

    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<KivDevice> (&device)]
        {
            if (auto* d = weak.get())
                d->broadcastDeviceChange();
        });
    return true;
}

//==============================================================================
bool ZxNPedalReports::takeValueReport (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();

    if (message.getRawDataSize() != ZxNMessage::valueChangeLength)
        return false;

    const int unit = data[7], position = data[8];
    const auto value = ZxNUtils::decode7bitGroups (data + 9, 2);

    const juce::ScopedLock sl (device.getLock());
    const auto& patch = device.getCellPatchData (device.getCurrentCell());

    if (patch == nullptr || ! patch->isReadable())
        return false;

    if (unit == ZxNMessage::systemUnit && position == ZxNMessage::tempoPosition)
    {
        // The tempo is the pedal's, not the patch's.
        takeTempo (value);
        return true;
    }

    if (unit == ZxNMessage::systemUnit)
    {
        if (position == 0)
            patch->setVolume (value);
    }
    else if (unit == ZxNMessage::nameUnit)
    {
        takeNameCharacter (*patch, position, value);
    }
    else
    {
        const auto outcome = takeEffectValue (*patch, unit, position, value);

        if (outcome != EffectValue::changed)
            return outcome == EffectValue::onOffTaken;

        patch->rebuildRawData();
    }

    device.pendingChange = false;
    broadcastLater();
    return true;
}

void ZxNPedalReports::takeTempo (int value)
{
    device.tempo = value;
    postToPopup (ZxNPopup::Kind::tapTempo, [value] (ZxNPopup& p) { p.setTempo (value); });
    postToPopup (ZxNPopup::Kind::rhythm, [value] (ZxNPopup& p) { p.setTempo (value); });
}

void ZxNPedalReports::takeNameCharacter (ZxNPatchData& patch, int position, int value)
{
    if (position >= ZxNPatchData::nameSize)
        return;

    // The field as the pedal holds it: the name's UTF-8 bytes filled up with spaces. Filled with zeros, a
    // character typed past the name's end was cut off with them, and the pedal's name was not the program's.
    juce::uint8 field[ZxNPatchData::nameSize];
    memset (field, 0x20, sizeof (field));
    const auto current = patch.getName().toUTF8();
    memcpy (field, current.getAddress(), juce::jmin ((size_t)ZxNPatchData::nameSize, current.sizeInBytes() - 1));

    field[position] = (juce::uint8) (value & 0xFF);

    // Read as a patch's name is read: a byte that makes no UTF-8 is a character of its own, not broken text.
    patch.setName (ZxNUtils::stringFromBytes (field, ZxNPatchData::nameSize));
}

ZxNPedalReports::EffectValue ZxNPedalReports::takeEffectValue (ZxNPatchData& patch, int unit, int position, int value)
{
    std::shared_ptr<KivEffectInfo> target;
    int sum = 0;

    // Units count from 0 on the wire: the first effect starts at unit 0.
    for (const auto& effect : patch.getChain())
    {
        if (effect == nullptr || effect->isEmpty())
            return EffectValue::ignored;

        if (sum == unit)
        {
            target = effect;
            break;
        }

        sum += effect->getSlots();
    }

    if (target == nullptr || position >= target->getNumParams() + 2)
        return EffectValue::ignored;

    const bool isRhythmEffect = ZxNPatchData::isRhythm (target->getId());

    if (position == 0)
    {
        if (isRhythmEffect)
            return takeRhythmSwitch();

        target->setOnState (value);
        return EffectValue::changed;
    }

    if (position >= 2)
        target->setParamValue (position - 2, value);

    if (isRhythmEffect)
        takeRhythmValue (*target, position, value);

    return EffectValue::changed;
}

void ZxNPedalReports::takeRhythmValue (KivEffectInfo& rhythm, int position, int value)
{
    rhythmValueReported = true;
    rhythm.setExternalOnState (device.popupHost->isRhythmShown());

    if (position == 2 || position == 5)
    {
        const auto which = position == 2 ? 0 : 3;
        postToPopup (ZxNPopup::Kind::rhythm, [which, value] (ZxNPopup& p) { p.showRhythmValue (which, value); });
    }
}

ZxNPedalReports::EffectValue ZxNPedalReports::takeRhythmSwitch()
{
    // The pedal sends the switch after a value of the rhythm as well: that one is no switch of the user's.
    if (rhythmValueReported.exchange (false))
        return EffectValue::onOffTaken;

    const bool show = ! device.popupHost->isRhythmShown();
    juce::MessageManager::callAsync (
        [weak = std::weak_ptr<ZxNDevice> (device.sharedSelf()), show]
        {
            auto d = weak.lock();

            if (d == nullptr)
                return;

            if (show)
                d->showRhythmPopup (true, nullptr, false);
            else if (auto* p = d->getPopup(); p != nullptr && p->getKind() == ZxNPopup::Kind::rhythm)
            {
                p->setSendStateOnClose (false);
                d->closePopup();
            }
        });
    return EffectValue::onOffTaken;
}

//==============================================================================
void ZxNPedalReports::broadcastLater()
{
    juce::MessageManager::callAsync (
        [weak = std::weak_ptr<ZxNDevice> (device.sharedSelf())]
        {
            if (auto d = weak.lock())
                d->broadcastDeviceChange();
        });
}

void ZxNPedalReports::postToPopup (ZxNPopup::Kind kind, std::function<void (ZxNPopup&)> action)
{
    juce::MessageManager::callAsync (
        [weak = std::weak_ptr<ZxNDevice> (device.sharedSelf()), kind, action]
        {
            if (auto d = weak.lock())
                if (auto* p = d->getPopup(); p != nullptr && p->getKind() == kind)
                    action (*p);
        });
}

} // namespace dori
