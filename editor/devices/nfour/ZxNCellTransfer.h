#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace dori
{

class KivRawPresetData;
class ZxNDevice;

/** The device's patch transfers with the pedal: reading a cell (46 -> 45), writing one (45 -> acknowledgement)
    and loading the edit memory (28 -> acknowledgement), and the patch data message they share.
*/
class ZxNCellTransfer
{
public:
    explicit ZxNCellTransfer (ZxNDevice& device);

    /** Reads the patch at this address; the reply must be of the cell asked for. */
    juce::Result getPatchData (int midiBank, int bank, int index, std::shared_ptr<KivRawPresetData>& patch);

    /** Reads a cell into the device; a failure marks the pedal lost. The cell event is signalled either way. */
    juce::Result readCell (int cell);

    /** Reads what the pedal's cell holds without giving it to the device. */
    juce::Result peekCell (int cell, std::shared_ptr<KivRawPresetData>& patch);

    /** Stores a patch in the pedal's cell at this address; an empty patch is refused. */
    juce::Result writePatchData (int midiBank, int bank, int index, const KivRawPresetData& patch);
    juce::Result writeCell (int cell, const KivRawPresetData& patch);

    /** Sends the cell's patch into the pedal's edit memory. */
    juce::Result loadToEditMemory (int cell);

    /** Sends the given patch into the pedal's edit memory; an empty patch is refused. */
    juce::Result loadToEditMemory (const KivRawPresetData& patch);

    /** A patch data message F0 52 00 6E 45 <address> <length> <7-in-8 patch> <crc> F7: the patch, or empty when
        the message is too short, its CRC does not match or the patch's length differs from its length field.
    */
    static std::shared_ptr<KivRawPresetData> parsePatchDataMessage (const juce::uint8* data, int length, int& midiBank,
                                                                    int& bank, int& index);

private:
    /** 28 <7-in-8 patch> -> acknowledgement; a refusal or an empty patch fails with the text given. */
    juce::Result sendToEditMemory (const KivRawPresetData& patch, const char* failureText);

    ZxNDevice& device;

    JUCE_DECLARE_NON_COPYABLE (ZxNCellTransfer)
};

} // namespace dori
