#pragma once

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNEffectFactory.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivRawPresetData.h"

#include <gtest/gtest.h>

namespace test
{

/** A small n/FOUR catalogue of known effects in place of the embedded one, warnings collected instead of
    shown, and unopened model objects to read and write patches with.
*/
class NFourCatalogue : public ::testing::Test
{
public:
    static constexpr int squeeze = 0x01000010; // one unit, 10 % of the pedal
    static constexpr int stack = 0x04000010;   // two units, 40 %
    static constexpr int heavy = 0x08000010;   // one unit, 60 %
    static constexpr int wide = 0x02000010;    // seventeen parameters
    static constexpr int newer = 0x05000010;   // the n pedals' second generation only
    static constexpr int rhythm = 0x1e000010;
    static constexpr int looper = 0x1f000010;
    static constexpr int looperStereo = 0x1f000020;

    static juce::String catalogue()
    {
        juce::String wideParams;

        for (int i = 0; i < 17; ++i)
            wideParams << "<param name=\"P" << (i + 1) << "\" type=\"1\" max=\"4095\" def=\"0\"/>";

        return juce::String (R"(<?xml version="1.0" encoding="UTF-8"?>
<effects>
  <group id="0" name="Bypass"><effect id="0x00000000" name="Bypass" ver="0x11111111" dsp="0"/></group>
  <group id="1" name="Dynamics">
    <effect id="0x01000010" name="Squeeze" ver="0x11111111" dsp="25" file_name="SQUEEZE.VD2" file_ver="1.00">
      <param name="Sense" type="1" max="4095" def="6"/><param name="Tone" type="1" max="100" def="5"/>
    </effect>
    <effect id="0x02000010" name="Wide" ver="0x11111111" dsp="5" file_name="WIDE.VD2" file_ver="1.00">@PARAMS@</effect>
  </group>
  <group id="4" name="Amp simulator">
    <effect id="0x04000010" name="Stack" ver="0x11111111" dsp="100" slots="2" file_name="STACK.VD2" file_ver="1.00">
      <param name="Gain" type="1" max="100" def="60"/>
    </effect>
    <effect id="0x05000010" name="Newer" ver="0x00002222" dsp="5" file_name="NEWER.VD2" file_ver="1.00">
      <param name="Gain" type="1" max="100" def="60"/>
    </effect>
  </group>
  <group id="8" name="Delay">
    <effect id="0x08000010" name="Heavy" ver="0x11111111" dsp="150" file_name="HEAVY.VD2" file_ver="1.00">
      <param name="Time" type="1" max="2000" def="300"/>
    </effect>
  </group>
  <group id="20" name="Rhythm and Looper">
    <effect id="0x1e000010" name="Rhythm" ver="0x11111111" dsp="10"><param name="Pattern" type="1" max="60" def="0"/></effect>
    <effect id="0x1f000010" name="LP-MONO" ver="0x11111111" dsp="10"/>
    <effect id="0x1f000020" name="LP-STEREO" ver="0x11111111" dsp="10"/>
  </group>
</effects>
)")
            .replace ("@PARAMS@", wideParams);
    }

    void SetUp() override
    {
        const auto text = catalogue();
        dori::ZxNEffectFactory::setResourceReader (
            [text] (int id, juce::MemoryBlock& content)
            {
                if (id != dori::ZxNEffectFactory::catalogueResource)
                    return false;

                content.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
                return true;
            });

        dori::ZxNPatchData::setWarningSink ([this] (const juce::String& warning) { warnings.add (warning); });
    }

    void TearDown() override
    {
        dori::ZxNEffectFactory::setResourceReader ({});
        dori::ZxNPatchData::setWarningSink ({});
    }

    /** An unopened device of the model, identified as a pedal of it with that firmware would be. */
    static std::shared_ptr<dori::ZxNDevice> model (int subType, const juce::String& firmware = "2.20")
    {
        auto device = std::dynamic_pointer_cast<dori::ZxNDevice> (
            dori::ZxNModelFactory::createDevice (nullptr, subType, "test model " + juce::String (subType)));

        if (device != nullptr)
            device->setReadingIdentity (subType, firmware);

        return device;
    }

    static std::shared_ptr<dori::KivEffectInfo> effect (dori::KivDevice& device, int id, int on = 1)
    {
        const auto& entry = device.getEffectFactory()->getEffectInfo (id);

        if (entry == nullptr)
            return nullptr;

        auto copy = entry->clone();
        copy->setOnState (on);
        return copy;
    }

    /** A set of the catalogue's effects in that order, volume 100. */
    static void chainOf (dori::KivDevice& device, std::initializer_list<int> ids, dori::KivEffectInfoSet& set)
    {
        set.clear();
        set.volume = 100;

        for (auto id : ids)
            set.effects.push_back (effect (device, id));
    }

    static juce::MemoryBlock bytesOf (const std::shared_ptr<dori::KivRawPresetData>& data)
    {
        return data != nullptr ? juce::MemoryBlock (data->getRawDataPointer(), (size_t)data->size())
                               : juce::MemoryBlock();
    }

    static std::shared_ptr<dori::KivRawPresetData> rawOf (const juce::MemoryBlock& block)
    {
        return std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (block.getData()),
                                                         (int)block.getSize());
    }

    static juce::uint32 u32At (const juce::MemoryBlock& block, size_t at)
    {
        const auto* b = static_cast<const juce::uint8*> (block.getData()) + at;
        return (juce::uint32)b[0] | ((juce::uint32)b[1] << 8) | ((juce::uint32)b[2] << 16) | ((juce::uint32)b[3] << 24);
    }

    /** Where the chunk with that tag starts in a blob; -1 when it has none. */
    static int chunkAt (const juce::MemoryBlock& block, const char* tag)
    {
        const auto* data = static_cast<const char*> (block.getData());

        for (size_t i = 0; i + 4 <= block.getSize(); ++i)
            if (memcmp (data + i, tag, 4) == 0)
                return (int)i;

        return -1;
    }

    /** The blob with its description chunk holding the text's bytes as the pedal writes them (a NUL, then zeros
        to a multiple of four); the chunks after it move, the header's length field follows, the fill shrinks or
        grows so that the size stays.
    */
    static juce::MemoryBlock withDescription (const juce::MemoryBlock& blob, const juce::String& text)
    {
        const auto txe1 = (size_t)chunkAt (blob, "TXE1");
        const auto pprm = (size_t)chunkAt (blob, "PPRM");
        const auto oldEnd = txe1 + 8 + u32At (blob, txe1 + 4);
        const auto usedEnd = pprm + 8 + u32At (blob, pprm + 4);

        juce::MemoryBlock payload;

        if (text.isNotEmpty())
            payload.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);

        payload.setSize ((payload.getSize() + 3) / 4 * 4, true);

        const auto* bytes = static_cast<const char*> (blob.getData());
        juce::MemoryBlock result (bytes, txe1 + 4);
        const auto length = (juce::uint32)payload.getSize();
        result.append (&length, 4); // little-endian, as the pedal's hosts are
        result.append (payload.getData(), payload.getSize());
        result.append (bytes + oldEnd, usedEnd - oldEnd);

        const auto header = u32At (blob, 4) + (juce::uint32)result.getSize() - (juce::uint32)usedEnd;
        memcpy (static_cast<char*> (result.getData()) + 4, &header, 4);
        result.setSize (blob.getSize(), true);
        return result;
    }

    juce::StringArray warnings;
};

} // namespace test
