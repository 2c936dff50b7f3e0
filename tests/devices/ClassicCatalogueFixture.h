#pragma once

#include "editor/document/KivDevice.h"
#include "tests/devices/ClassicTestCatalogues.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace test
{

/** Small classic catalogues and a picture archive, served as resources 41, 43 and 40 while a test runs,
    with pedals of every classic model that can be given a firmware text and a cell list without a port.

    The 1on catalogue holds, per model digit: effects for every model, effects for the guitar or the bass
    models alone, a second-generation (digit 2) effect, an id listed twice in one group with 0x1100 and
    0x2200, a stray empty effect and a repeated id in a later group, and a group whose effects no model gets.
    The ZivuvOzoru catalogue holds three "Bypass" entries, effects for one model alone and digits 1 to 3.
*/
class ClassicCatalogueFixture : public ClassicTestCatalogues
{
public:
    // 1on ids: only the bits the 1on effect record maps (0 to 6, 8 to 10, 17 to 22, 28, 30).
    static constexpr int comp = 0x00000011;
    static constexpr int bassSqueeze = 0x00000012; // R1ad and D1Uva with "1.30" only
    static constexpr int gate = 0x00000013;        // "Gate Old" 0x1100, "Gate New" 0x2200
    static constexpr int guitarGate = 0x00000014;  // Z1ed and Z1Are
    static constexpr int deepOnly = 0x00000015;    // D1Uva alone
    static constexpr int limiter = 0x00000016;     // listed again in a later group as "Limiter Again"
    static constexpr int tubeStack = 0x00000031;   // guitar amplifier
    static constexpr int bassStack = 0x00000032;   // bass amplifier
    static constexpr int chorus = 0x40020051;      // nine parameters; its picture does not decode
    static constexpr int prototype = 0x00000091;   // no model has it

    // ZivuvOzoru ids: only the bits the ZivuvOzoru record maps (0 to 5, 8 to 10, 17 to 22, 30).
    static constexpr int bypassB = 0x00000020;
    static constexpr int bypassC = 0x00000100;
    static constexpr int fuzz = 0x00000001;
    static constexpr int wideOnly = 0x00000002;   // DU-50V digit alone
    static constexpr int laterDrive = 0x00000003; // DU-50V 1, RA-60Z 2
    static constexpr int thirdDrive = 0x00000004; // DU-50V 3
    static constexpr int tooNew = 0x00000005;     // RA-60Z 3: beyond its level
    static constexpr int stack = 0x40000008;      // amplifier without a picture

    static constexpr const char* oneOnCatalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<effects>
  <group id="0" name="Bypass">
    <effect id="0x00000000" name="Bypass" ver="0x00001111"/>
  </group>
  <group id="1" name="Dynamics">
    <effect id="0x00000011" name="Comp" ver="0x00001111">
      <param name="Level" type="1" max="100" def="50"/>
      <param name="Attack" type="1" max="10" def="2"/>
    </effect>
    <effect id="0x00000012" name="Bass Squeeze" ver="0x00002200">
      <param name="Amount" type="1" max="30" def="10"/>
    </effect>
    <effect id="0x00000013" name="Gate Old" ver="0x00001100"/>
    <effect id="0x00000014" name="Guitar Gate" ver="0x00000011"/>
    <effect id="0x00000013" name="Gate New" ver="0x00002200"/>
    <effect id="0x00000015" name="Deep Only" ver="0x00001000"/>
    <effect id="0x00000016" name="Limiter" ver="0x00001111"/>
  </group>
  <group id="3" name="Amp">
    <effect id="0x00000031" name="Tube Stack" ver="0x00000011">
      <param name="Gain" type="1" max="100" def="40"/>
      <param name="Bass" type="1" max="100" def="50"/>
      <param name="Middle" type="1" max="100" def="50"/>
      <param name="Treble" type="1" max="100" def="50"/>
      <param name="Presence" type="1" max="100" def="50"/>
      <param name="Level" type="1" max="100" def="80"/>
      <param name="Sag" type="1" max="100" def="0"/>
      <param name="Cabinet" type="2" max="2" def="1">
        <enum val="0" disp="Off"/>
        <enum val="1" disp="Closed"/>
        <enum val="2" disp="Open"/>
      </param>
    </effect>
    <effect id="0x00000032" name="Bass Stack" ver="0x00001100"/>
  </group>
  <group id="5" name="Modulation">
    <effect id="0x00000000" name="Stray Empty" ver="0x00001111"/>
    <effect id="0x00000016" name="Limiter Again" ver="0x00001111"/>
    <effect id="0x40020051" name="Chorus" ver="0x00001111">
      <param name="Rate" type="1" max="4000" def="10"/>
      <param name="Depth" type="1" max="2000" def="20"/>
      <param name="Tone" type="1" max="1000" def="30"/>
      <param name="Mix" type="1" max="255" def="40"/>
      <param name="Pre" type="1" max="255" def="50"/>
      <param name="Spread" type="1" max="255" def="60"/>
      <param name="Tail" type="1" max="255" def="70"/>
      <param name="Sync" type="1" max="500" def="80"/>
      <param name="Level" type="1" max="127" def="90"/>
    </effect>
  </group>
  <group id="9" name="Unreleased">
    <effect id="0x00000091" name="Prototype" ver="0x00000000"/>
  </group>
</effects>
)";

    static constexpr const char* zivuvOzoruCatalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<effects>
  <group id="0" name="Bypass">
    <effect id="0x00000000" name="Bypass" ver="0x00000111"/>
    <effect id="0x00000020" name="Bypass" ver="0x00000111"/>
    <effect id="0x00000100" name="Bypass" ver="0x00000111"/>
  </group>
  <group id="1" name="Drive">
    <effect id="0x00000001" name="Fuzz" ver="0x00000111"/>
    <effect id="0x00000002" name="Wide Only" ver="0x00000001"/>
    <effect id="0x00000003" name="Later Drive" ver="0x00000021"/>
    <effect id="0x00000004" name="Third Drive" ver="0x00000003"/>
    <effect id="0x00000005" name="Too New" ver="0x00000030"/>
  </group>
  <group id="3" name="Amp">
    <effect id="0x40000008" name="Stack" ver="0x00000111"/>
  </group>
</effects>
)";

    /** The width of each picture of the archive: a picture is recognised by its size. */
    static const std::map<juce::String, int>& pictureSizes()
    {
        static const std::map<juce::String, int> sizes{ { "Bypass", 4 },     { "Comp", 5 },     { "Fuzz", 6 },
                                                        { "Tube Stack", 7 }, { "gate old", 3 }, { "Limiter", 8 } };
        return sizes;
    }

    /** A ZIP archive with one PNG per entry of pictureSizes, and a "Chorus.png" that is no picture. */
    static juce::MemoryBlock makePictureArchive()
    {
        juce::ZipFile::Builder builder;

        for (const auto& [name, size] : pictureSizes())
        {
            juce::Image picture (juce::Image::ARGB, size, size, true);
            picture.clear (picture.getBounds(), juce::Colours::orange);

            juce::MemoryOutputStream png;
            juce::PNGImageFormat().writeImageToStream (picture, png);
            builder.addEntry (new juce::MemoryInputStream (png.getMemoryBlock(), true), 0, name + ".png", juce::Time());
        }

        builder.addEntry (new juce::MemoryInputStream ("not a picture", 13, true), 0, "Chorus.png", juce::Time());

        juce::MemoryOutputStream archive;
        builder.writeToStream (archive, nullptr);
        return archive.getMemoryBlock();
    }

    /** A pedal of the given model that reports the firmware text, and whose cell list exists as after
        opening, so cells can be stored without a port.
    */
    template<class Model>
    class Pedal : public ClassicTestDevice<Model>
    {
    public:
        Pedal (const juce::String& firmware, const juce::String& name = "Test pedal")
            : ClassicTestDevice<Model> (nullptr, name)
        {
            this->setFirmware (firmware);
            this->makeCellList();
        }
    };

    /** A device of any id that reports a firmware text; no family of its own. */
    class BarePedal : public dori::KivDevice
    {
    public:
        BarePedal (int id, const juce::String& firmware)
            : KivDevice (nullptr, "Bare pedal", (juce::uint8)id)
        {
            firmwareVersion = firmware;
        }
    };

    /** A patch of the device's model, encoded through the device's own codec and catalogue. Ids the
        catalogue lacks are encoded all the same.
    */
    static std::shared_ptr<dori::KivRawPresetData> encodePatch (dori::KivDevice& device, const juce::String& name,
                                                                const std::vector<Unit>& units, int volume = 0)
    {
        return makePatch (device, name, units, volume, UnknownIds::encodeBare);
    }

protected:
    void SetUp() override { serve (oneOnCatalogue, zivuvOzoruCatalogue, true); }

    /** Serves the given documents as resources 41 and 43, and the archive as 40 when asked for. */
    static void serve (const juce::String& oneOn, const juce::String& zivuvOzoru, bool withPictures)
    {
        ClassicTestCatalogues::serve (oneOn, zivuvOzoru,
                                      withPictures ? std::optional (makePictureArchive()) : std::nullopt);
    }
};

} // namespace test
