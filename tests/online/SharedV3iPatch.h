#pragma once

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivRawPresetData.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace test
{

/** The patch the sharing tests share: cell 5 ("005") of a virtual V3i with firmware "2.20", named "Shared One",
    holding a boost, a drive, an amplifier, a chorus that is switched off and a delay. Its BB-code listing, as
    the record sends it in "settings", is the file settingsFile() names, byte for byte.

    To get that text: add the pedal (VirtualMidiPortLayer::addZxNPedal ("V3i", "2.20")), put the patch on it
    with putOnPedal, open the device, select cell 5 (on the pedal: sendFootswitchSelection (cell)) and fill a
    KivUploadPatchData from the device.
*/
struct SharedV3iPatch
{
    static constexpr const char* model = "V3i";
    static constexpr const char* firmware = "2.20";
    static constexpr int cell = 4;
    static constexpr const char* cellNumberText = "005";
    static constexpr const char* name = "Shared One";
    static constexpr const char* description =
        "Edge of breakup, a slap of delay. Chorus waits: step on it for the solo.";
    static constexpr int volume = 87;

    /** One effect of the chain: its id, on state and parameter values in the effect's order. */
    struct Unit
    {
        int id;
        int on;
        std::vector<int> values;
    };

    static std::vector<Unit> getChain()
    {
        return {
            { 0x03000030, 1, { 18, 1, 120 } },                       // CleanBoost, Bright on
            { 0x03000010, 1, { 65, 40, 110, 1 } },                   // Overdrive, Bass Cut on
            { 0x04000050, 1, { 30, 55, 60, 45, 50, 100, 0, 3, 1 } }, // SmallAmp, 1x12 cabinet, edge mic
            { 0x06000010, 0, { 20, 50, 60, 50, 100 } },              // Chorus, switched off
            { 0x08000010, 1, { 499, 35, 4, 30, 100, 1 } },           // Delay, tail on
        };
    }

    /** The file of the BB-code listing, in this folder's fixtures. */
    static juce::File settingsFile()
    {
        return juce::File (CORVANE_ONLINE_FIXTURES).getChildFile ("shared-one-v3i-settings.txt");
    }

    /** The patch as the pedal keeps it: the cell's starting blob with the chain, name, description and volume,
        written by the family's own patch code for a V3i of that firmware. Empty when the catalogue lacks an
        effect of the chain or the patch code refuses it.
    */
    static juce::MemoryBlock makeBlob()
    {
        const auto* found = dori::VirtualZxNPedal::findModel (model);

        if (found == nullptr)
            return {};

        const auto config = dori::VirtualZxNPedal::makeConfig (*found, firmware);
        auto device = std::dynamic_pointer_cast<dori::ZxNDevice> (
            dori::ZxNModelFactory::createDevice (nullptr, config.subType, "shared patch writer"));

        if (device == nullptr)
            return {};

        device->setReadingIdentity (config.subType, firmware);
        const auto& catalogue = device->getEffectFactory();

        if (catalogue == nullptr)
            return {};

        const auto start = dori::VirtualZxNContent::makePatch (config, cell);
        dori::ZxNPatchData patch (device.get());

        if (patch
                .setRawData (std::make_shared<dori::KivRawPresetData> (
                    static_cast<const juce::uint8*> (start.getData()), (int)start.getSize()))
                .failed())
            return {};

        dori::KivEffectInfoSet set;
        set.volume = volume;

        for (const auto& unit : getChain())
        {
            const auto& entry = catalogue->getEffectInfo (unit.id);

            if (entry == nullptr)
                return {};

            auto effect = entry->clone();
            effect->setOnState (unit.on);

            for (size_t i = 0; i < unit.values.size(); ++i)
                effect->setParamValue ((int)i, unit.values[i]);

            set.effects.push_back (effect);
        }

        if (! patch.setEffects (set, 0, false))
            return {};

        patch.setName (name);
        patch.setDescription (description);

        const auto& raw = patch.getRawData();
        return raw != nullptr ? juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size()) : juce::MemoryBlock();
    }

    /** Puts the patch into the pedal's cell; false when it could not be made or the pedal refused it. */
    static bool putOnPedal (dori::VirtualZxNPedal& pedal)
    {
        const auto blob = makeBlob();
        return ! blob.isEmpty() && pedal.setCellPatch (cell, blob);
    }
};

} // namespace test
