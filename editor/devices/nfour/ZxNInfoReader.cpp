/*
 * Sends the pedal's information requests and splits the answers: the unit limit and the cell
 * layout go into the device's own members, the rest stays here in pedalInfo. The request methods
 * all go through requestInfo, which returns ok only for a reply of the right command and minimum
 * length, so the fixed offsets read afterwards lie inside the message. infoLock guards pedalInfo
 * and patchInfoMaskRead, and is taken only once a reply is in.
 */
#include "editor/devices/nfour/ZxNInfoReader.h"

#include "editor/devices/nfour/ZxNMessage.h"
#include "editor/devices/nfour/ZxNUtils.h"

#include <functional>

namespace dori
{

ZxNInfoReader::ZxNInfoReader (ZxNDevice& owner)
    : device (owner)
{
}

ZxNDevice::PedalInfo ZxNInfoReader::getPedalInfo() const
{
    const juce::ScopedLock sl (infoLock);
    auto info = pedalInfo;

    // Only the returned copy gets the model's mask. The flag decides, not the mask's value, so a
    // mask of 0 read from the pedal is passed on as 0.
    if (! patchInfoMaskRead)
        info.patchInfoMask = device.getModelMask();

    return info;
}

juce::Result ZxNInfoReader::readAll()
{
    const std::function<juce::Result()> steps[] = { [this] { return requestVdlInfo(); },
                                                    [this] { return requestPatchInfo(); },
                                                    [this] { return requestAdvPatchInfo(); },
                                                    [this] { return device.getFileSystemInfo(); } };

    // What earlier steps stored stays when a later one fails.
    for (const auto& step : steps)
    {
        const auto result = step();

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::Result ZxNInfoReader::requestInfo (const juce::MidiMessage& request, int replyCommand, int minLength,
                                         juce::MidiMessage& reply, const char* failureText)
{
    auto result = device.sendAndWaitResponse (request, reply);

    // A pedal that has not finished starting up may cut its first answer short: it is asked once more.
    if (result.wasOk() && reply.getRawDataSize() < minLength)
        result = device.sendAndWaitResponse (request, reply);

    if (result.failed())
        return result;

    // The length is checked again because the second answer may be short as well. A failed
    // exchange has already returned its own error, so failureText stands for a reply that came but
    // does not fit.
    if (! device.isReplyTo (reply, replyCommand) || reply.getRawDataSize() < minLength)
        return juce::Result::fail (failureText);

    return juce::Result::ok();
}

juce::Result ZxNInfoReader::requestVdlInfo()
{
    juce::MidiMessage reply;
    const auto result = requestInfo (ZxNMessage::makeRequest ({ ZxNMessage::infoVdlRequest }), ZxNMessage::infoVdlReply,
                                     ZxNMessage::vdlReplyLength, reply, "Unexpected response for VDL Info request");

    if (result.failed())
        return result;

    const auto* data = reply.getRawData();
    const auto size = reply.getRawDataSize();
    // The ranges decoded here join up as [5..9], [10..19] and [20..93], hence the minimum of 94
    // bytes.
    const auto block = ZxNUtils::decodeBitStream (data + 20, 74);

    const juce::ScopedLock sl (infoLock);
    pedalInfo.vdlWord = ZxNUtils::decodeBitStream32 (data + 5, 5);
    pedalInfo.vdlMask = ZxNUtils::decodeBitStream64 (data + 10, 10);
    pedalInfo.vdlBlock = juce::MemoryBlock (block.getRawDataPointer(), (size_t)block.size());

    // [94] is the byte before the F7 of a whole reply; a reply of exactly 94 bytes does not carry it.
    pedalInfo.vdlByte = size > ZxNMessage::vdlReplyLength + 1 ? data[ZxNMessage::vdlReplyLength] : 0;
    return result;
}

juce::Result ZxNInfoReader::requestPatchInfo()
{
    juce::MidiMessage reply;
    const auto result =
        requestInfo (ZxNMessage::makeRequest ({ ZxNMessage::infoPatchRequest }), ZxNMessage::infoPatchReply,
                     ZxNMessage::patchInfoReplyLength, reply, "Unexpected response for Patch Info request");

    if (result.failed())
        return result;

    const auto* data = reply.getRawData();

    {
        // The mask and its flag change under one lock, so getPedalInfo never finds the flag set
        // beside the old mask.
        const juce::ScopedLock sl (infoLock);
        pedalInfo.patchInfoWord = ZxNUtils::decodeBitStream32 (data + 5, 5);
        pedalInfo.patchInfoMask = ZxNUtils::decodeBitStream64 (data + 10, 10);
        patchInfoMaskRead = true;
    }

    // The unit count is [20], which a reply cut to 20 or 21 bytes does not carry (there it would be the F7):
    // such a reply leaves the count as it was, and so does a count of 0.
    if (reply.getRawDataSize() > ZxNMessage::patchInfoReplyLength + 1 && data[ZxNMessage::patchInfoReplyLength] > 0)
        device.maxEffects = data[ZxNMessage::patchInfoReplyLength];

    return result;
}

juce::Result ZxNInfoReader::requestAdvPatchInfo()
{
    juce::MidiMessage reply;
    const auto result =
        requestInfo (ZxNMessage::makeRequest ({ ZxNMessage::infoAdvPatchRequest }), ZxNMessage::infoAdvPatchReply,
                     ZxNMessage::advPatchInfoReplyLength, reply, "Unexpected response for AdvPatch Info request");

    if (result.failed())
        return result;

    const auto* data = reply.getRawData();
    const auto size = reply.getRawDataSize();

    // Fields before the F7 only: a reply of 14 or 15 bytes lacks the flags.
    const auto field = [&] (int at) { return at + 2 < size ? ZxNUtils::decode7bitGroups (data + at, 2) : -1; };

    // Each field takes two bytes, the last one [11] and [12]. The shortest accepted reply, 14
    // bytes, still carries it: 11 + 2 < 14.
    const std::pair<int, std::atomic<int>*> fields[] = { { 5, &device.cellCount },
                                                         { 7, &device.patchDataSize },
                                                         { 9, &device.cellsPerMidiBank },
                                                         { 11, &device.cellsPerBank } };

    // A field given as -1 leaves the device's value as it was.
    for (const auto& [at, target] : fields)
        if (const auto value = field (at); value >= 0)
            *target = value;

    const juce::ScopedLock sl (infoLock);

    // A flag needs a byte after it: a 15-byte reply gives the first from [13], as 14 < 15, and 0
    // for the second.
    for (int i = 0; i < 2; ++i)
        pedalInfo.advFlags[i] = 13 + i + 1 < size ? data[13 + i] : 0;

    return result;
}

} // namespace dori
