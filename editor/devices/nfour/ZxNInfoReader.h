#pragma once

#include "editor/devices/nfour/ZxNDevice.h"

namespace dori
{

/** The opening's information requests (VDL Info 55, Patch Info 48, AdvPatch Info 44): the pedal's layout
    goes into the device, the rest is kept (ZxNDevice::PedalInfo).
*/
class ZxNInfoReader
{
public:
    explicit ZxNInfoReader (ZxNDevice& device);

    /** The three requests, then the file-system information; the first failure is returned. */
    juce::Result readAll();

    juce::Result requestVdlInfo();
    juce::Result requestPatchInfo();
    juce::Result requestAdvPatchInfo();

    /** The model's mask stands in for the Patch Info's until that was read. */
    ZxNDevice::PedalInfo getPedalInfo() const;

private:
    /** Exchanges the request; a reply shorter than minLength brings the same request once more. */
    juce::Result requestInfo (const juce::MidiMessage& request, int replyCommand, int minLength,
                              juce::MidiMessage& reply, const char* failureText);

    ZxNDevice& device;

    mutable juce::CriticalSection infoLock;
    ZxNDevice::PedalInfo pedalInfo;
    bool patchInfoMaskRead = false;

    JUCE_DECLARE_NON_COPYABLE (ZxNInfoReader)
};

} // namespace dori
