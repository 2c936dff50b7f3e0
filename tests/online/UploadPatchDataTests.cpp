/*
 * Checks what a KivUploadPatchData takes from a device when a patch is to be shared: identity
 * texts, BB-code listing, patch file, raw patch and chain picture. The fixture installs a virtual
 * MIDI layer and a manager, then either opens a real device class on a virtual pedal or builds a
 * ChainDevice, which needs no MIDI and lets a test set cells, names and chain. With a virtual
 * pedal the order is open, write the cell, select it, wait until the program's copy matches, then
 * fill the record. Device traffic runs through the message loop, so helpers pump messages instead
 * of sleeping. Pictures are judged by pixels, which is why the small catalogue draws in flat
 * colours.
 */
#include "common/app/AppBase.h"
#include "common/base/FileURL.h"
#include "editor/devices/classic/DoriModelFactory.h"
#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/online/KivUploadPatchData.h"
#include "tests/nfour/NFourPedalFixture.h"
#include "tests/online/SharedV3iPatch.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

namespace test
{
namespace
{

using dori::KivUploadPatchData;

// A null pointer gives an empty block, so a missing patch shows up as a failed comparison with
// real bytes rather than as a crash. The block is a copy and stays valid after the device replaces
// its patch.
juce::MemoryBlock bytesOf (const std::shared_ptr<dori::KivRawPresetData>& data)
{
    // MemoryBlock copies the range it is given, which is what lets programsCopy return the result
    // after its lock is gone.
    return data != nullptr ? juce::MemoryBlock (data->getRawDataPointer(), (size_t)data->size()) : juce::MemoryBlock();
}

// The counterpart of bytesOf, for handing a pedal's cell to the patch code through setRawData.
std::shared_ptr<dori::KivRawPresetData> rawOf (const juce::MemoryBlock& bytes)
{
    return std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (bytes.getData()),
                                                     (int)bytes.getSize());
}

/** The blocks of the listing, one per effect with a non-zero id. */
int countEffectBlocks (const juce::String& settings)
{
    // The search text runs over the line break into "Effect: ", because parameter lines open with
    // [INDENT] as well: counting the tag alone would give three for a block with two parameters.
    int count = 0;

    // Each search starts one character after the last hit, so the same block is not found twice;
    // indexOf returns -1 when there are no more, which ends the loop.
    for (int at = settings.indexOf ("[INDENT]\r\nEffect: "); at >= 0;
         at = settings.indexOf (at + 1, "[INDENT]\r\nEffect: "))
        ++count;

    // Empty slots have no block, so this can be smaller than the record's effect count: three
    // units with an empty one in the middle give 2 here.
    return count;
}

//==============================================================================
/** A small catalogue of a test's own: every effect's picture is one flat colour, so that a test can tell from a
    pixel how it was drawn.
*/
class FlatPictureCatalogue : public dori::KivEffectFactory
{
public:
    // These ids must stay equal to the effect ids in the XML below, since effect() looks entries
    // up by them and the pictures are stored under them.
    static constexpr int bypass = 0;
    static constexpr int redDrive = 1;
    static constexpr int blueVerb = 2;
    static const juce::Colour red;
    static const juce::Colour blue;

    // Loads the catalogue from the text below. The order of the param elements matters, because
    // tests set values by index: for Red Drive 0 is Gain and 1 is Mode. The Mode texts are the
    // cases for the colon and capital D rule, with "Plain" as the one that has no colon.
    explicit FlatPictureCatalogue (dori::KivDevice* owner)
        : KivEffectFactory (owner)
    {
        // Two entries are there for the listing test: the group name holds an escaped ampersand
        // that must come out as a plain one, and Decay has disp="1", with which a value of 9 is
        // listed as 10.
        const auto result = loadCatalogue (R"(<?xml version="1.0" encoding="UTF-8"?>
<effects>
  <group id="0" name="Bypass">
    <effect id="0x00000000" name="Bypass" ver="0x1"/>
  </group>
  <group id="1" name="Drive">
    <effect id="0x00000001" name="Red Drive" ver="0x1">
      <param name="Gain" type="1" max="100" def="30"/>
      <param name="Mode" type="2" max="5" def="0">
        <enum val="0" disp=":D"/>
        <enum val="1" disp=": D"/>
        <enum val="2" disp="Mode:D:D"/>
        <enum val="3" disp=":d"/>
        <enum val="4" disp="::D"/>
        <enum val="5" disp="Plain"/>
      </param>
    </effect>
  </group>
  <group id="9" name="Space &amp; Time">
    <effect id="0x00000002" name="Blue Verb" ver="0x1">
      <param name="Decay" type="1" max="100" def="20" disp="1"/>
      <param name="Tail" type="3" max="1" def="1">
        <enum val="0" disp="Off"/>
        <enum val="1" disp="On"/>
      </param>
    </effect>
  </group>
</effects>
)",
                                           0xF, 0xF);
        // A constructor cannot use the ASSERT macros, which return from the function, so a broken
        // catalogue is reported as a plain failure and construction goes on.
        if (result.failed())
            ADD_FAILURE() << result.getErrorMessage();

        // Filled in after loading and stored by effect id. Bypass gets no picture, as an empty
        // slot is not drawn.
        pictures[redDrive] = flat (red);
        pictures[blueVerb] = flat (blue);
    }

    /** A copy of the entry with that on state and first values. */
    std::shared_ptr<dori::KivEffectInfo> effect (int id, int on, std::vector<int> values = {}) const
    {
        // An id the catalogue does not hold gives a null entry and so a null result; a test that
        // puts that into a chain would crash when the chain is cloned.
        const auto& entry = getEffectInfo (id);

        if (entry == nullptr)
            return nullptr;

        // The clone keeps the catalogue's entry as loaded: tests change on states, values and even
        // names, and the next effect() call must start from the defaults again.
        auto copy = entry->clone();
        copy->setOnState (on);

        // Value i goes to parameter i, so { 42, 5 } on Red Drive means Gain 42 and Mode "Plain".
        // Parameters beyond the end of the list keep the values of the entry.
        for (size_t i = 0; i < values.size(); ++i)
            copy->setParamValue ((int)i, values[i]);

        // The caller gets an object of its own, so the same id may stand in a chain several times
        // with different on states.
        return copy;
    }

    // From here on the overrides are inert: the record is filled and drawn without effect
    // components, default patches or property panels, so null or a fixed answer is enough for
    // these tests.
    dori::KivEffectComp* createEffectComp (const std::shared_ptr<dori::KivEffectInfo>&) override { return nullptr; }
    std::shared_ptr<dori::KivRawPresetData> createDefaultPatch (int) override { return nullptr; }
    bool isCompatibleDevice (int) override { return false; }

    std::shared_ptr<dori::KivEffectProperties>
    createEffectProperties (const std::shared_ptr<dori::KivEffectInfo>&) override
    {
        return nullptr;
    }

    std::shared_ptr<dori::KivPresetInfo> createPresetFromNativeData (const juce::MemoryBlock&) override
    {
        return nullptr;
    }

    juce::Result validatePatch (std::shared_ptr<dori::KivPresetInfo>&, bool) override { return juce::Result::ok(); }

private:
    // Makes a picture with a ratio of 3 to 2. Fitted into the 124 x 99 area of a block it is
    // scaled by 124 / 60 to about 124 x 83, so it fills the width and leaves paper above and
    // below.
    static juce::Image flat (juce::Colour colour)
    {
        // The last argument skips clearing the new image, which is fine because the next line sets
        // all of its pixels.
        juce::Image image (juce::Image::ARGB, 60, 40, false);
        image.clear (image.getBounds(), colour);
        return image;
    }
};

// Pure channel values with the others at zero, so that red, blue, the paper and the grey chain
// marks cannot be mistaken for one another in a pixel test.
const juce::Colour FlatPictureCatalogue::red (200, 0, 0);
const juce::Colour FlatPictureCatalogue::blue (0, 0, 200);

/** A pedal document without a MIDI side whose identity, cells and chain a test sets. Its cells hold a few bytes,
    so that the program's own file manager writes a patch file for it.
*/
class ChainDevice : public dori::KivDevice
{
public:
    // The id and sub-type are free so that tests can check how they are written as text. The
    // current cell starts at 2, inside the ten cells, and a test that needs another one calls
    // setCurrentCell.
    ChainDevice (dori::KivDeviceManager* manager, juce::uint8 id, juce::uint8 subType)
        : KivDevice (manager, "Vora Stand-in", id)
    {
        deviceSubType = subType;
        firmwareVersion = "1.07";
        // The catalogue is held twice on purpose: "factory" is what the program sees, "catalogue"
        // keeps the object alive. After dropCatalogue the program finds none, while references
        // from getCatalogue still work.
        catalogue = std::make_shared<FlatPictureCatalogue> (this);
        factory = catalogue;

        for (int cell = 0; cell < cellCount; ++cell)
        {
            // The cell number is one of the bytes, so no two cells hold the same data. The first
            // and last byte frame it as a MIDI system exclusive message.
            const juce::uint8 bytes[] = { 0xF0, 0x52, 0x00, id, 0x28, (juce::uint8)cell, 0xF7 };
            cells.add (std::make_shared<dori::KivRawPresetData> (bytes, (int)sizeof (bytes)));
        }

        currentCell = 2;
    }

    // The cast is sound because the constructor is the one place that sets the member, and it puts
    // a FlatPictureCatalogue there.
    FlatPictureCatalogue& getCatalogue() const { return static_cast<FlatPictureCatalogue&> (*catalogue); }
    void setCurrentCell (int cell) { currentCell = cell; }
    // Affects what getEffectFactory returns from now on; effects already in the chain are clones
    // and stay usable.
    void dropCatalogue() { factory.reset(); }

    int getCellCount() const override { return cellCount; }
    int getModelIndex() const override { return 12; }
    juce::String getModelCode() const override { return "Standin"; }
    // The blanks around the text are deliberate: cell 2 gives "  B2 ", and the record is expected
    // to hold "B2".
    juce::String getCellNumberText (int cell) const override { return "  B" + juce::String (cell) + " "; }
    juce::String getCellName (int) override { return patchName; }
    juce::String getCellDescription (int) override { return patchDescription; }
    bool hasPatchVolume() const override { return withVolume; }
    double getMaxDspLoad() const override { return withDsp ? 100.0 : 0.0; }
    // The default load of 41.5 lies between two whole numbers, so the "42" expected in the record
    // shows that it is rounded and not cut off.
    double getCellDspLoad (int) const override { return dspLoad; }
    // Returns a reference to the member, which is null after dropCatalogue, so callers have to
    // check it.
    std::shared_ptr<dori::KivEffectFactory>& getEffectFactory() override { return factory; }

    // Hands out the same chain for each valid cell. The slot argument is ignored.
    void getCellEffects (int cell, dori::KivEffectInfoSet& set, int*) override
    {
        // A cell outside 0 to 9 leaves the set as it came, without effects and without this
        // device's volume.
        if (! juce::isPositiveAndBelow (cell, cellCount))
            return;

        // Clones are handed out, so whatever the caller does to the set cannot change the chain
        // that a test compares against later.
        for (const auto& effect : chain)
            set.effects.push_back (effect->clone());

        set.volume = volume;
    }

    static constexpr int cellCount = 10;
    juce::String patchName = "Stand Patch";
    juce::String patchDescription;
    std::vector<std::shared_ptr<dori::KivEffectInfo>> chain;
    int volume = 64;
    bool withVolume = true;
    bool withDsp = true;
    double dspLoad = 41.5;

private:
    std::shared_ptr<dori::KivEffectFactory> catalogue;
    std::shared_ptr<dori::KivEffectFactory> factory;
};

//==============================================================================
class SharedPatchRecord : public ::testing::Test
{
protected:
    // The layer has to be in place before a device is opened, since the pedals are added to it and
    // the device finds them by port name. Ownership goes to MidiPortLayer; the fixture keeps a
    // plain pointer to reach the virtual functions.
    void SetUp() override
    {
        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        layer = owned.get();
        dori::MidiPortLayer::setInstance (std::move (owned));
        manager = std::make_shared<OpeningManager>();

        // Messages of the file manager are collected here, so that a test can count them or show
        // that there were none. The lambda holds "this", so it must be taken out again before the
        // fixture dies.
        dori::KivFileManager::setMessageSeam ([this] (bool isError, const juce::String& text)
                                              { fileMessages.add ((isError ? "error: " : "") + text); });
    }

    // The order matters: first the seam that points to this fixture, then the device is closed,
    // then waiting messages run while device and manager still exist. The devices go before the
    // manager whose plain pointer they were given, and the layer goes last.
    void TearDown() override
    {
        dori::KivFileManager::setMessageSeam ({});

        if (device != nullptr)
            device->closeDevice();

        // Closing may leave messages in the queue; they are run here, before the objects they
        // could refer to are released.
        test::pumpMessages (20);
        standIn.reset();
        device.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
    }

    /** The device of the model on the pedal, opened as the program opens it: every cell read. */
    void openFully (const juce::String& pedalPort, std::shared_ptr<dori::KivDevice> made)
    {
        // A failed ASSERT leaves this helper but not the test that called it. The member is set
        // only after this check, so tests look at "device" once more before they use it.
        ASSERT_NE (made, nullptr);
        device = made;

        // No cell remembered from an earlier test: the application object's settings live as long as the process.
        if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
            if (auto* settings = app->getSettings())
                settings->removeValue (device->getModelCode());

        // The name decides which pedal is opened, so it does not matter how many were added to the
        // layer before.
        const auto index = layer->getInputNames().indexOf (pedalPort);
        // An ok result here only means that opening has begun. The cells arrive through the
        // message loop, and the outcome is in manager->openResult once "done" is set.
        const auto result = device->openDevice (index, index, false);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return manager->done; }, 60000));
        ASSERT_TRUE (manager->openResult.wasOk()) << manager->openResult.getErrorMessage();
        // Waits past the device's selection damper, so that a cell selected by the test is not
        // caught up in the delay that follows opening.
        test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 100);
    }

    /** The pedal is given to prepare before the device reads it. */
    void openZxN (const juce::String& model, const juce::String& firmware,
                  const std::function<void (dori::VirtualZxNPedal&)>& prepare = {})
    {
        // The model must be one findModel knows, because its result is dereferenced at once.
        const auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel (model), firmware);
        zxnPedal = layer->addZxNPedal (config);
        ASSERT_NE (zxnPedal, nullptr);

        // Cells changed here are what the device reads on opening. Cells changed after openFully
        // reach it only when they are selected or requested.
        if (prepare)
            prepare (*zxnPedal);

        // The device is created from the sub-type of the same config as the pedal, so the two
        // agree. The "Vora " name is the one that appears in the display name of an unnamed patch.
        openFully (zxnPedal->getPortName(),
                   dori::ZxNModelFactory::createDevice (manager.get(), config.subType, "Vora " + model));
    }

    // Works like openZxN, but for the classic family, where the device is chosen by the device id
    // of the pedal's model instead of a sub-type.
    void openClassic (const juce::String& model, const juce::String& firmware)
    {
        classicPedal = layer->addPedal (model, firmware);
        ASSERT_NE (classicPedal, nullptr);
        openFully (classicPedal->getPortName(), dori::DoriModelFactory::createDevice (
                                                    manager.get(), classicPedal->getModel().deviceId, "Vora " + model));
    }

    /** The device's copy of a cell, taken under its lock. */
    juce::MemoryBlock programsCopy (int cell) const
    {
        // The lock is held until the bytes are copied, as the device may swap the cell's data
        // while it receives from the pedal.
        const juce::ScopedLock sl (device->getLock());
        return bytesOf (device->getCellRawData (cell));
    }

    /** Selects the cell on the n/FOUR pedal, as its foot switches do; true once the device follows and holds the
        pedal's patch of it.
    */
    bool selectOnZxNPedal (int cell)
    {
        // If the pedal does not send the selection, nothing is waited for. Otherwise both
        // conditions must hold: the device may already report the new cell while its copy is still
        // the old patch, and a record filled then would carry the wrong data.
        return zxnPedal->sendFootswitchSelection (cell) &&
               test::pumpMessagesUntil (
                   [this, cell]
                   { return device->getCurrentCell() == cell && programsCopy (cell) == zxnPedal->getCellPatch (cell); },
                   5000);
    }

    /** Writes the patch into a cell of the classic pedal and selects it there; true once the device has read it
        back from the pedal's edit buffer.
    */
    bool putOnClassicPedal (int cell, const juce::MemoryBlock& patch)
    {
        // The patch is stored before the program change, so the pedal selects the cell with the
        // new content. Either step refused ends the helper at once.
        if (! classicPedal->setCellPatch (cell, patch) || ! classicPedal->sendFootswitchProgramChange (cell))
            return false;

        // The request below asks for the current patch, so the device must have followed to this
        // cell first.
        if (! test::pumpMessagesUntil ([this, cell] { return device->getCurrentCell() == cell; }, 5000))
            return false;

        // Requesting the patch belongs to the hardware class, not to KivDevice. The cast relies on
        // openClassic having made the device.
        auto* hardware = dynamic_cast<dori::KivHrdwDevice*> (device.get());
        hardware->requestCurrentPatchData (true);
        // The answer comes later through the message loop; equal bytes are the sign that it has
        // arrived.
        return test::pumpMessagesUntil ([this, cell, patch] { return programsCopy (cell) == patch; }, 5000);
    }

    ChainDevice& makeStandIn (juce::uint8 id = 0x58, juce::uint8 subType = 3)
    {
        standIn = std::make_shared<ChainDevice> (manager.get(), id, subType);
        return *standIn;
    }

    /** The patch records of a patch file's bytes, read by the device's own file manager. */
    std::vector<std::shared_ptr<dori::KivPresetInfo>> readPatchFile (const KivUploadPatchData& record)
    {
        // Needs an opened device, whose model code gives the extension. A name that does not exist
        // yet keeps the helper from overwriting a file already in the temporary folder.
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("shared patch", "." + device->getModelCode());
        file.replaceWithData (record.patchFileData.getData(), record.patchFileData.getSize());

        dori::KivFileManager::PresetList patches;
        const auto result =
            device->getFileManager()->readPresetsFromFile (cmn::FileURL (file.getFullPathName()), patches, false);
        // Deleted before the result is checked, so a file that cannot be read leaves nothing
        // behind either.
        file.deleteFile();
        // A function that returns a value cannot use ASSERT, so the failure is noted and the
        // caller's check of the list size stops the test.
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return { patches.begin(), patches.end() };
    }

    // These three pointers are borrowed and must not be used once TearDown has taken the layer
    // away.
    dori::VirtualMidiPortLayer* layer = nullptr;
    dori::VirtualZxNPedal* zxnPedal = nullptr;
    dori::VirtualPedal* classicPedal = nullptr;
    std::shared_ptr<OpeningManager> manager;
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<ChainDevice> standIn;
    juce::StringArray fileMessages;
};

//==============================================================================
TEST_F (SharedPatchRecord, TheSharedV3iPatchIsListedByteForByteAsItsFixtureAndCarriesThePedalsOwnPatch)
{
    // The device has read all cells before the patch is put on the pedal, so the selection has to
    // bring the new content over.
    openZxN (SharedV3iPatch::model, SharedV3iPatch::firmware);
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (SharedV3iPatch::putOnPedal (*zxnPedal));
    ASSERT_TRUE (selectOnZxNPedal (SharedV3iPatch::cell));

    KivUploadPatchData record;
    // Set before filling, to show that fillFromDevice leaves the three texts typed by the user
    // alone.
    record.title = "My title";
    record.comments = "My comments";
    record.optimizedFor = "2";
    ASSERT_EQ (record.fillFromDevice (device.get()), juce::String());
    EXPECT_TRUE (fileMessages.isEmpty()) << fileMessages.joinIntoString ("\n");

    const auto fixture = SharedV3iPatch::settingsFile();
    ASSERT_TRUE (fixture.existsAsFile()) << fixture.getFullPathName();
    juce::MemoryBlock expected;
    fixture.loadFileAsData (expected);
    // Compared as UTF-8 bytes, so that a different line end or a missing blank fails too. The byte
    // count leaves out the closing zero, which the fixture file does not have.
    const juce::MemoryBlock sent (record.settings.toRawUTF8(), record.settings.getNumBytesAsUTF8());
    EXPECT_EQ (sent, expected) << record.settings;

    EXPECT_EQ (record.cell, SharedV3iPatch::cell);
    EXPECT_EQ (record.deviceIdText, "6e");
    EXPECT_EQ (record.deviceSubTypeText, "4");
    EXPECT_EQ (record.shareId, juce::String (device->getModelIndex()));
    EXPECT_EQ (record.firmware, "2.20");
    EXPECT_EQ (record.cellNumberText, SharedV3iPatch::cellNumberText);
    EXPECT_EQ (record.cellName, SharedV3iPatch::name);
    EXPECT_EQ (record.displayName, SharedV3iPatch::name);
    EXPECT_EQ (record.description, SharedV3iPatch::description);
    EXPECT_EQ (record.effectCount, (int)SharedV3iPatch::getChain().size());
    EXPECT_EQ (record.volume, juce::String (SharedV3iPatch::volume));
    // The expected load is taken from the device and rounded the same way. The check against "0"
    // keeps the comparison from passing merely because no load was worked out.
    EXPECT_EQ (record.dsp, juce::String (juce::roundToInt (device->getCellDspLoad (SharedV3iPatch::cell))));
    EXPECT_NE (record.dsp, "0");

    // What the user typed stays.
    EXPECT_EQ (record.title, "My title");
    EXPECT_EQ (record.comments, "My comments");
    EXPECT_EQ (record.optimizedFor, "2");

    // The patch file is the pedal's own patch of the cell, and no longer lies in the temporary folder.
    EXPECT_EQ (record.patchFileName, juce::String (SharedV3iPatch::name) + "." + device->getModelCode());
    EXPECT_FALSE (dori::KivFileManager::getTemporaryPatchFolder().getChildFile (record.patchFileName).exists());
    const auto patches = readPatchFile (record);
    ASSERT_EQ (patches.size(), 1u);
    EXPECT_EQ (bytesOf (patches.front()->getRawData()), zxnPedal->getCellPatch (SharedV3iPatch::cell));

    // The raw patch is the pedal's too, in an object of the record's own.
    EXPECT_EQ (bytesOf (record.rawData), zxnPedal->getCellPatch (SharedV3iPatch::cell));
    // Equal bytes in a different object: the device can replace or change its own copy while the
    // record is being sent.
    EXPECT_NE (record.rawData.get(), device->getCellRawData (SharedV3iPatch::cell).get());

    ASSERT_TRUE (record.chainImage.isValid());
    // Five effects give 149 * 5 + 194 = 939 pixels. The chorus that is switched off takes up a
    // block like the others.
    EXPECT_EQ (record.chainImage.getBounds(), juce::Rectangle<int> (0, 0, 149 * 5 + 194, 128));
    writeSnapshot (record.chainImage, "shared-one-v3i-chain");
}

TEST_F (SharedPatchRecord, APatchNamedEmptyInAnyCaseOrWithoutANameIsShownAsTheDevicesPatch)
{
    struct Case
    {
        // The name as written to the pedal, then the name expected in the record, then the one
        // expected to be shown.
        const char* name;
        const char* cellName;
        const char* displayName;
    };

    // The whole name has to match, in any case: "Empty Room" and "Emptyness" only begin with the
    // word and stay. "  Empty" loses its leading blanks first and then counts as empty.
    const Case cases[] = {
        { "EMPTY", "EMPTY", "The Vora V3i patch" }, { "empty", "empty", "The Vora V3i patch" },
        { "eMpTy", "eMpTy", "The Vora V3i patch" }, { "  Empty", "Empty", "The Vora V3i patch" },
        { "", "", "The Vora V3i patch" },           { "Empty Room", "Empty Room", "Empty Room" },
        { "Emptyness", "Emptyness", "Emptyness" },  { "Not empty", "Not empty", "Not empty" },
    };

    // The eight cases take cells 10 to 17, one each, so their cell numbers read "011" to "018".
    constexpr int firstCell = 10;

    // The names as the pedal keeps them, written by the family's own patch code before the device reads the
    // cells (the device takes a patch the pedal changed behind its back only when its chain changed).
    openZxN ("V3i", "2.20",
             [&cases] (dori::VirtualZxNPedal& pedal)
             {
                 // This device is never opened. It only tells the patch code which model and
                 // firmware to write for, so it needs no manager.
                 auto writer = std::dynamic_pointer_cast<dori::ZxNDevice> (
                     dori::ZxNModelFactory::createDevice (nullptr, pedal.getConfig().subType, "name writer"));
                 writer->setReadingIdentity (pedal.getConfig().subType, pedal.getConfig().firmware);
                 int cell = firstCell;

                 for (const auto& c : cases)
                 {
                     dori::ZxNPatchData patch (writer.get());
                     // Starts from what the cell already holds, so only the name differs from the
                     // pedal's own patch. A failed ASSERT leaves the lambda, not the test.
                     ASSERT_TRUE (patch.setRawData (rawOf (pedal.getCellPatch (cell))).wasOk());
                     patch.setName (c.name);
                     // The index moves on after the write, in step with the loop below that
                     // selects the same cells in the same order.
                     ASSERT_TRUE (pedal.setCellPatch (cell++, bytesOf (patch.getRawData())));
                 }
             });
    ASSERT_NE (device, nullptr);
    int cell = firstCell;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (selectOnZxNPedal (cell));

        KivUploadPatchData record;
        ASSERT_EQ (record.fillFromDevice (device.get()), juce::String());
        EXPECT_EQ (record.cellName, c.cellName);
        EXPECT_EQ (record.displayName, c.displayName);
        EXPECT_EQ (record.cellNumberText, juce::String (cell + 1).paddedLeft ('0', 3));
        ++cell;
    }
}

TEST_F (SharedPatchRecord, DeviceIdAndSubTypeAreLowerCaseHexadecimalWithoutLeadingZeros)
{
    struct Case
    {
        int id;
        int subType;
        const char* idText;
        const char* subTypeText;
    };

    // 0x5F gives "5f" without a prefix and 0x0C gives "c" without a leading zero. Zero itself must
    // stay "0" rather than vanish, and 0x10 keeps the zero at its end.
    const Case cases[] = {
        { 0x5F, 255, "5f", "ff" }, { 0x6E, 0, "6e", "0" }, { 0x00, 0x0C, "0", "c" }, { 0x0A, 0x10, "a", "10" }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.idText);
        auto& stand = makeStandIn ((juce::uint8)c.id, (juce::uint8)c.subType);

        KivUploadPatchData record;
        ASSERT_EQ (record.fillFromDevice (&stand), juce::String());
        EXPECT_EQ (record.deviceIdText, c.idText);
        EXPECT_EQ (record.deviceSubTypeText, c.subTypeText);
        // The share id is the model index in decimal, so 12 stays "12" and does not become "c"
        // like a sub-type of 12.
        EXPECT_EQ (record.shareId, "12");
        EXPECT_EQ (record.firmware, "1.07");
        EXPECT_EQ (record.cellNumberText, "B2");
        EXPECT_EQ (record.volume, "64");
        EXPECT_EQ (record.dsp, "42");
    }
}

TEST_F (SharedPatchRecord, PedalsWithoutPatchVolumeOrDspLoadGiveEmptyTexts)
{
    struct Case
    {
        const char* model;
        const char* idText;
        bool volume;
    };

    // Neither pedal gives a DSP load; only the second has a patch volume. The empty text tells
    // "has none" apart from a level of zero.
    for (const auto& c : { Case{ "RA-60Z", "5f", false }, Case{ "R1ad", "65", true } })
    {
        SCOPED_TRACE (c.model);
        // openFully waits for this flag. Left set by the first pedal, it would end the wait for
        // the second before its cells were read.
        manager->done = false;
        openClassic (c.model, "1.30");
        ASSERT_NE (device, nullptr);

        KivUploadPatchData record;
        ASSERT_EQ (record.fillFromDevice (device.get()), juce::String());
        EXPECT_EQ (record.deviceIdText, c.idText);
        EXPECT_EQ (record.dsp, juce::String());

        // The level as the pedal keeps it.
        dori::DoriPatchData patch (device.get());
        // The expected level is read from the pedal's bytes with the family's patch code, for the
        // cell the record says it took.
        patch.setRawData (rawOf (classicPedal->getCellPatch (record.cell)));
        EXPECT_EQ (record.volume, c.volume ? juce::String (patch.getVolume()) : juce::String());

        // The first pedal's device is closed, taken from the manager and released before the next
        // one opens, and the messages still waiting are run in between.
        device->closeDevice();
        manager->makeCurrent (nullptr);
        device.reset();
        test::pumpMessages (20);
    }
}

TEST_F (SharedPatchRecord, AnEmptySlotCountsAsAnEntryButIsNeitherListedNorDrawn)
{
    openClassic ("R1ad", "1.30");
    ASSERT_NE (device, nullptr);

    // The pedal's first patch with its middle unit made empty, as the pedal keeps it.
    const auto first = classicPedal->getCellPatch (0);
    // Built on the opened device, so the bytes are read and written in the format of that model.
    dori::DoriPatchData patch (device.get());
    patch.setRawData (rawOf (first));
    dori::KivEffectInfoSet set;
    int slot = 0;
    patch.getEffects (set, slot);
    // The unit indices 0, 1 and 2 used below depend on this count.
    ASSERT_EQ (set.effects.size(), 3u);
    const auto& bypass = device->getEffectFactory()->getEffectInfo (0);
    ASSERT_NE (bypass, nullptr);
    // The entry with id 0 is the empty slot. It is cloned so that the set does not share the
    // catalogue's object.
    set.effects[1] = bypass->clone();
    ASSERT_TRUE (patch.setEffects (set, 0));
    ASSERT_TRUE (putOnClassicPedal (6, bytesOf (patch.getRawData())));

    KivUploadPatchData record;
    ASSERT_EQ (record.fillFromDevice (device.get()), juce::String());
    EXPECT_EQ (record.cell, 6);
    // The empty slot still counts as one of three here, but not in the listing below.
    EXPECT_EQ (record.getEffectCount(), 3);
    EXPECT_EQ (countEffectBlocks (record.settings), 2);
    EXPECT_TRUE (record.settings.contains ("[B]" + set.effects[0]->getName() + "[/B]"));
    EXPECT_TRUE (record.settings.contains ("[B]" + set.effects[2]->getName() + "[/B]"));
    EXPECT_FALSE (record.settings.contains ("[B]" + bypass->getName() + "[/B]"));
    ASSERT_TRUE (record.chainImage.isValid());
    // Two drawn blocks make 149 * 2 + 194 = 492 pixels; with the empty slot drawn it would be 641.
    EXPECT_EQ (record.chainImage.getWidth(), 492);
    EXPECT_EQ (record.chainImage.getHeight(), 128);
    writeSnapshot (record.chainImage, "r1ad-chain-with-empty-slot");
}

TEST_F (SharedPatchRecord, TheListingHasTheForumsMarkupWithCrLfTabsAndACategoryOnlyWhereTheEffectHasOne)
{
    auto& stand = makeStandIn();
    auto& catalogue = stand.getCatalogue();

    // An effect outside any category, as a family may hand one out.
    auto loose = std::make_shared<dori::KivEffectInfo>();
    loose->setId (0x77);
    loose->setName ("Loose");
    loose->setOnState (1);

    dori::KivEffectInfoSet set;
    // Between them the four effects cover on, empty, off and no category. The empty slot is on,
    // which must not get it listed.
    set.effects.push_back (catalogue.effect (FlatPictureCatalogue::redDrive, 1, { 42, 5 }));
    set.effects.push_back (catalogue.effect (FlatPictureCatalogue::bypass, 1));
    set.effects.push_back (catalogue.effect (FlatPictureCatalogue::blueVerb, 0, { 9, 1 }));
    set.effects.push_back (loose);

    // Written out in full, because blanks and line ends count: each block closes with a blank
    // before the line break, and one more such line ends the text. Decay was set to 9 and reads
    // 10, Mode shows its text instead of the number 5.
    EXPECT_EQ (KivUploadPatchData::createSettingsText (set),
               "[INDENT]\r\n"
               "Effect: \"[B]Red Drive[/B]\" ([i]Drive[/i]), active - [B]\"yes\"[/B]\r\n"
               "[INDENT]\"Gain\"\t= [B]42[/B][/INDENT]\r\n"
               "[INDENT]\"Mode\"\t= [B]Plain[/B][/INDENT]\r\n"
               "[/INDENT] \r\n"
               "[INDENT]\r\n"
               "Effect: \"[B]Blue Verb[/B]\" ([i]Space & Time[/i]), active - [B]\"no\"[/B]\r\n"
               "[INDENT]\"Decay\"\t= [B]10[/B][/INDENT]\r\n"
               "[INDENT]\"Tail\"\t= [B]On[/B][/INDENT]\r\n"
               "[/INDENT] \r\n"
               "[INDENT]\r\n"
               "Effect: \"[B]Loose[/B]\" ([i][/i]), active - [B]\"yes\"[/B]\r\n"
               "[/INDENT] \r\n"
               " \r\n");

    // Nothing but empty slots: only the closing line.
    dori::KivEffectInfoSet empty;
    empty.effects.push_back (catalogue.effect (FlatPictureCatalogue::bypass, 1));
    EXPECT_EQ (KivUploadPatchData::createSettingsText (empty), " \r\n");
}

TEST_F (SharedPatchRecord, ColonCapitalDGetsABlankAfterTheColonEverywhereInTheListingAndNothingElseChanges)
{
    struct Case
    {
        int choice;
        const char* shown;
    };

    // Choice 1 already has the blank and gets no second one. Choice 2 holds two matches and both
    // change. In "::D" only the colon next to the D counts, and a small d is left alone.
    const Case cases[] = { { 0, ": D" }, { 1, ": D" }, { 2, "Mode: D: D" }, { 3, ":d" }, { 4, ":: D" } };

    auto& catalogue = makeStandIn().getCatalogue();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        dori::KivEffectInfoSet set;
        // Gain is set to 0 only because Mode is the second parameter and values are given in
        // order.
        set.effects.push_back (catalogue.effect (FlatPictureCatalogue::redDrive, 1, { 0, c.choice }));

        const auto text = KivUploadPatchData::createSettingsText (set);
        EXPECT_TRUE (text.contains (juce::String ("[INDENT]\"Mode\"\t= [B]") + c.shown + "[/B][/INDENT]\r\n")) << text;
    }

    // The effect names are in the text too.
    dori::KivEffectInfoSet set;
    // The name is changed on the clone, so the catalogue keeps "Red Drive". The on state of 2 is
    // listed as "no", since only 1 counts as active in the text.
    set.effects.push_back (catalogue.effect (FlatPictureCatalogue::redDrive, 2, { 0, 5 }));
    set.effects.front()->setName ("Grin:D");
    EXPECT_TRUE (KivUploadPatchData::createSettingsText (set).contains (
        "Effect: \"[B]Grin: D[/B]\" ([i]Drive[/i]), active - [B]\"no\"[/B]\r\n"));
}

TEST_F (SharedPatchRecord, AnOnStateOfTwoIsListedAsInactiveButDrawnAtFullStrengthWhileAnOffEffectIsFaint)
{
    auto& stand = makeStandIn();
    auto& catalogue = stand.getCatalogue();
    // The same effect three times, so any difference between the blocks can only come from the on
    // state.
    stand.chain = { catalogue.effect (FlatPictureCatalogue::redDrive, 1),
                    catalogue.effect (FlatPictureCatalogue::redDrive, 2),
                    catalogue.effect (FlatPictureCatalogue::redDrive, 0) };

    KivUploadPatchData record;
    ASSERT_EQ (record.fillFromDevice (&stand), juce::String());
    EXPECT_EQ (countEffectBlocks (record.settings), 3);
    // The first "yes" stands where the first state of the text stands, so the first block is the
    // active one. In the same way, the first "no" must be at the second state.
    EXPECT_EQ (record.settings.indexOf ("active - [B]\"yes\"[/B]"), record.settings.indexOf ("active - [B]\""));
    EXPECT_EQ (record.settings.indexOf ("active - [B]\"no\"[/B]"),
               record.settings.indexOf (record.settings.indexOf ("active - ") + 1, "active - "));

    const auto& image = record.chainImage;
    ASSERT_TRUE (image.isValid());
    writeSnapshot (image, "stand-in-chain-on-two-off");

    // Block k starts at 96 + 149 k; its picture (60 x 40, fitted into 124 x 99) covers the middle of (k + 23, 2,
    // 124, 99), its name the middle of (k + 21, 103, 128, 25).
    const auto pixel = [&image] (int block, int x, int y) { return image.getPixelAt (96 + 149 * block + x, y); };
    // The faint picture is 15 percent red over the paper: about 252 - 0.15 * 52 = 244 for red and
    // 252 * 0.85 = 214 for green and blue.
    const juce::Colour paper (252, 252, 252);
    const auto faint = paper.interpolatedWith (FlatPictureCatalogue::red, 0.15f);

    // The middle and two points towards opposite corners, all well inside the fitted picture,
    // which covers rows of about 10 to 92. Near its edge, scaling could mix in the paper.
    for (const auto& [x, y] : { std::pair{ 85, 51 }, std::pair{ 40, 30 }, std::pair{ 130, 72 } })
    {
        SCOPED_TRACE (juce::String (x) + ", " + juce::String (y));
        EXPECT_EQ (pixel (0, x, y), FlatPictureCatalogue::red);
        EXPECT_EQ (pixel (1, x, y), FlatPictureCatalogue::red);

        const auto off = pixel (2, x, y);
        // Blending rounds to whole channel values, so a difference of 2 is allowed here, while the
        // full-strength pictures above must match exactly.
        EXPECT_NEAR (off.getRed(), faint.getRed(), 2);
        EXPECT_NEAR (off.getGreen(), faint.getGreen(), 2);
        EXPECT_NEAR (off.getBlue(), faint.getBlue(), 2);
    }

    // The blocks of on states 1 and 2 are alike to the last pixel; the name of the switched-off effect is grey.
    const auto darkest = [&] (int block)
    {
        // Starts at white and keeps the lowest brightness found in the name's area, rows 103 to
        // 127. That is the colour of the text, whatever the font.
        float brightness = 1.0f;

        for (int y = 103; y < 128; ++y)
            for (int x = 21; x < 149; ++x)
                brightness = juce::jmin (brightness, pixel (block, x, y).getBrightness());

        return brightness;
    };

    // ASSERT stops at the first difference; EXPECT could report up to 128 * 149 = 19072 of them.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 149; ++x)
            ASSERT_EQ (pixel (0, x, y), pixel (1, x, y)) << x << ", " << y;

    // A name in near black has pixels below 0.2, while the name of the switched-off effect must
    // have none as dark as 0.8.
    EXPECT_LT (darkest (0), 0.2f);
    EXPECT_GT (darkest (2), 0.8f);
}

TEST_F (SharedPatchRecord, ThePictureIsOneBlockWidePerEffectBetweenTheGreyChainMarksOnAFramedCard)
{
    auto& stand = makeStandIn();
    auto& catalogue = stand.getCatalogue();
    const juce::Colour grey (164, 164, 164);

    // Counts the fully opaque pixels of an area that are within 2 of the colour in each channel.
    // Smoothed edges fall outside that, so the tests ask for a minimum and not for an exact
    // number.
    const auto countNear = [] (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto p = image.getPixelAt (x, y);
                    p.getAlpha() == 255 && std::abs (p.getRed() - colour.getRed()) <= 2 &&
                    std::abs (p.getGreen() - colour.getGreen()) <= 2 && std::abs (p.getBlue() - colour.getBlue()) <= 2)
                    ++count;

        return count;
    };

    // The widths expected are 343, 492, 939 and 1535 pixels.
    for (const auto n : { 1, 2, 5, 9 })
    {
        SCOPED_TRACE (n);
        stand.chain.clear();

        // Red and blue take turns, so a block drawn in the wrong place or left out shows in the
        // colours checked at the end.
        for (int i = 0; i < n; ++i)
            stand.chain.push_back (
                catalogue.effect (i % 2 == 0 ? FlatPictureCatalogue::redDrive : FlatPictureCatalogue::blueVerb, 1));

        const auto image = KivUploadPatchData::createChainImage (&stand, 0);
        ASSERT_TRUE (image.isValid());
        const auto width = 149 * n + 194;
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, width, 128));
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
        writeSnapshot (image, "stand-in-chain-" + juce::String (n));

        // Rounded corners outside the card stay transparent; inside it is the card's paper, its edge grey.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (width - 1, 127).getAlpha(), 0);
        // This point lies right of the end mark, which stops 12 pixels before the edge, and below
        // it, so nothing but paper is there.
        EXPECT_EQ (image.getPixelAt (width - 6, 110), juce::Colour (252, 252, 252));
        EXPECT_EQ (image.getPixelAt (width / 2, 0).getAlpha(), 255);
        EXPECT_LT (image.getPixelAt (width / 2, 0).getRed(), 240);

        // The chain's start and end in grey, each in its own place.
        EXPECT_GT (countNear (image, { 8, 8, 80, 87 }, grey), 50);
        EXPECT_GT (countNear (image, { 96 + 149 * n + 33, 12, 53, 79 }, grey), 50);
        // The area between the marks ends at row 103, above the names, so text cannot add grey
        // pixels of its own.
        EXPECT_EQ (countNear (image, { 96, 0, 149 * n, 103 }, grey), 0);

        // Every block holds its effect's picture in its middle.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (image.getPixelAt (96 + 149 * i + 85, 51),
                       i % 2 == 0 ? FlatPictureCatalogue::red : FlatPictureCatalogue::blue)
                << i;
    }
}

TEST_F (SharedPatchRecord, NoPictureForACellOutsideTheDeviceOrWithoutCatalogueOrEffects)
{
    auto& stand = makeStandIn();
    auto& catalogue = stand.getCatalogue();
    // There is something to draw in the chain, so in the cases below the cell number alone
    // decides.
    stand.chain = { catalogue.effect (FlatPictureCatalogue::blueVerb, 1) };

    struct Case
    {
        int cell;
        bool drawn;
    };

    // With ten cells, 0 and 9 are the ends that must still be drawn, and -1 and 10 are their
    // neighbours just outside.
    for (const auto& c :
         { Case{ -1, false }, Case{ 0, true }, Case{ ChainDevice::cellCount - 1, true },
           Case{ ChainDevice::cellCount, false }, Case{ 1000, false }, Case{ std::numeric_limits<int>::min(), false } })
    {
        SCOPED_TRACE (c.cell);
        EXPECT_EQ (KivUploadPatchData::createChainImage (&stand, c.cell).isValid(), c.drawn);
    }

    // A current cell outside the device's cells holds no patch: no file of it is shared, and no picture is drawn.
    stand.setCurrentCell (-1);
    KivUploadPatchData record;
    EXPECT_EQ (record.fillFromDevice (&stand), "Unable to create temp patch file");
    // The cell is taken over before the patch file is made, so it is set although filling failed;
    // the parts that come later stay empty.
    EXPECT_EQ (record.cell, -1);
    EXPECT_TRUE (record.patchFileData.isEmpty());
    EXPECT_FALSE (record.chainImage.isValid());
    stand.setCurrentCell (3);

    EXPECT_FALSE (KivUploadPatchData::createChainImage (nullptr, 0).isValid());

    stand.chain = { catalogue.effect (FlatPictureCatalogue::bypass, 1),
                    catalogue.effect (FlatPictureCatalogue::bypass, 0) };
    // On or off makes no difference for empty slots: with no block to draw there is no picture at
    // all, not a card with two marks.
    EXPECT_FALSE (KivUploadPatchData::createChainImage (&stand, 3).isValid());

    stand.chain = { catalogue.effect (FlatPictureCatalogue::blueVerb, 1) };
    stand.dropCatalogue();
    EXPECT_FALSE (KivUploadPatchData::createChainImage (&stand, 3).isValid());
    // Without a catalogue only the picture is missing. Filling still succeeds and the listing is
    // made from the chain. The record is the one that failed before, so an earlier failure does
    // not stick.
    ASSERT_EQ (record.fillFromDevice (&stand), juce::String());
    EXPECT_FALSE (record.chainImage.isValid());
    EXPECT_EQ (countEffectBlocks (record.settings), 1);
}

TEST_F (SharedPatchRecord, ACopyOwnsItsRawPatchAndPatchFileAndSharesThePicture)
{
    openZxN (SharedV3iPatch::model, SharedV3iPatch::firmware);
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (SharedV3iPatch::putOnPedal (*zxnPedal));
    ASSERT_TRUE (selectOnZxNPedal (SharedV3iPatch::cell));

    KivUploadPatchData source;
    ASSERT_EQ (source.fillFromDevice (device.get()), juce::String());
    source.title = "Title";
    source.comments = "Comments";
    source.optimizedFor = "1";

    // Run for both ways of copying. Raw patch and patch file must be equal in content but lie in
    // memory of their own.
    const auto check = [&source] (const KivUploadPatchData& copy)
    {
        ASSERT_NE (copy.rawData, nullptr);
        EXPECT_NE (copy.rawData.get(), source.rawData.get());
        EXPECT_EQ (bytesOf (copy.rawData), bytesOf (source.rawData));
        EXPECT_EQ (copy.patchFileData, source.patchFileData);
        EXPECT_NE (copy.patchFileData.getData(), source.patchFileData.getData());
        // Comparing two juce::Image objects tells whether they refer to the same pixel data, so
        // this proves sharing and not just a similar look.
        EXPECT_EQ (copy.chainImage, source.chainImage);

        // The text members are listed by hand: a new one in the record is covered only once it is
        // added here.
        for (const auto field :
             { &KivUploadPatchData::deviceIdText, &KivUploadPatchData::deviceSubTypeText, &KivUploadPatchData::shareId,
               &KivUploadPatchData::firmware, &KivUploadPatchData::title, &KivUploadPatchData::comments,
               &KivUploadPatchData::optimizedFor, &KivUploadPatchData::patchFileName,
               &KivUploadPatchData::cellNumberText, &KivUploadPatchData::cellName, &KivUploadPatchData::displayName,
               &KivUploadPatchData::description, &KivUploadPatchData::settings, &KivUploadPatchData::volume,
               &KivUploadPatchData::dsp })
            EXPECT_EQ (copy.*field, source.*field);

        EXPECT_EQ (copy.cell, source.cell);
        EXPECT_EQ (copy.effectCount, source.effectCount);
    };

    KivUploadPatchData assigned;
    // Assigned to an existing record on purpose, since the initialising form would call the copy
    // constructor, which the line after next checks.
    assigned = source;
    check (assigned);
    check (KivUploadPatchData (source));

    // Changing the copy's bytes leaves the source's and the device's alone.
    const auto before = bytesOf (source.rawData);
    const auto sourceFile = source.patchFileData;
    // XOR with a value other than zero changes a byte whatever it held, so the copy surely differs
    // from its source.
    assigned.rawData->set (10, (juce::uint8) (assigned.rawData->getUnchecked (10) ^ 0x55));
    *static_cast<char*> (assigned.patchFileData.getData()) ^= 0x55;
    EXPECT_EQ (bytesOf (source.rawData), before);
    EXPECT_EQ (programsCopy (SharedV3iPatch::cell), before);
    EXPECT_NE (assigned.patchFileData, source.patchFileData);
    EXPECT_EQ (source.patchFileData, sourceFile);

    // A source without raw data gives a copy without.
    KivUploadPatchData bare;
    // The target still holds the patch of the last assignment, so this also shows that empty
    // members replace full ones.
    assigned = bare;
    EXPECT_EQ (assigned.rawData, nullptr);
    EXPECT_TRUE (assigned.patchFileData.isEmpty());
    EXPECT_FALSE (assigned.chainImage.isValid());

    // Assigned to itself, a record keeps what it holds.
    assigned = source;
    const auto* ownRaw = assigned.rawData.get();
    const auto& same = assigned;
    // An assignment that released its own data before copying from the source would lose the patch
    // here. The unchanged pointer shows that no new object was made either.
    assigned = same;
    EXPECT_EQ (assigned.rawData.get(), ownRaw);
    EXPECT_EQ (bytesOf (assigned.rawData), before);
}

TEST_F (SharedPatchRecord, EachFailureHasItsTextKeepsWhatWasFilledBeforeAndLeavesNoTemporaryFile)
{
    KivUploadPatchData record;
    record.cell = 7;
    record.settings = "earlier";
    record.title = "Kept";

    // Without a device, nothing is touched, not even the cell, unlike the failures below.
    EXPECT_EQ (record.fillFromDevice (nullptr), "Unable to read the device data");
    EXPECT_EQ (record.cell, 7);
    EXPECT_EQ (record.settings, "earlier");

    auto& stand = makeStandIn();
    stand.setCurrentCell (4);
    stand.patchName = "Cannot Write";
    // The name the record gives the file: the patch name, a dot and the model code.
    const auto tempFile = dori::KivFileManager::getTemporaryPatchFolder().getChildFile ("Cannot Write.Standin");

    {
        // No file can be written: nothing is left behind, the cell was taken before.
        const FileSizeLimit nothing (0);
        // The limit lasts as long as this block; the fills after it must be able to write again.
        EXPECT_EQ (record.fillFromDevice (&stand), "Unable to create temp patch file");
    }

    EXPECT_FALSE (tempFile.exists());
    // The cell has moved from 7 to 4, but the listing is still the old one, so the file step comes
    // between the two.
    EXPECT_EQ (record.cell, 4);
    EXPECT_EQ (record.settings, "earlier");
    EXPECT_EQ (record.patchFileName, juce::String());
    EXPECT_EQ (record.title, "Kept");
    // One message for both failures so far, the missing device and the file that could not be
    // written.
    EXPECT_EQ (fileMessages.size(), 1);

    // A folder of that name in the way is no patch file, and is not the record's to delete.
    ASSERT_TRUE (tempFile.createDirectory());
    // Deleting whatever has the expected name would remove this folder, which the record did not
    // create.
    EXPECT_EQ (record.fillFromDevice (&stand), "Unable to create temp patch file");
    EXPECT_TRUE (tempFile.isDirectory());
    tempFile.deleteRecursively();

    // Once it can be written, it is read and deleted, and the record is whole.
    ASSERT_EQ (record.fillFromDevice (&stand), juce::String());
    EXPECT_FALSE (tempFile.exists());
    EXPECT_EQ (record.patchFileName, "Cannot Write.Standin");
    EXPECT_FALSE (record.patchFileData.isEmpty());
    EXPECT_EQ (record.settings, " \r\n");
    EXPECT_EQ (record.title, "Kept");

    // Filled again, the record holds the one patch file, not two.
    const auto size = record.patchFileData.getSize();
    // An equal size shows that the bytes are replaced and not added to those of the first fill.
    ASSERT_EQ (record.fillFromDevice (&stand), juce::String());
    EXPECT_EQ (record.patchFileData.getSize(), size);
}

} // namespace
} // namespace test
