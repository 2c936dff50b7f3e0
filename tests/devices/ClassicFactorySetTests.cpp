/*
 * Checks the factory patches built in for a family of classic pedals, using Google Test, from the
 * stored messages up to what a connected device reports. Most tests walk one table of models and
 * fetch a catalogue by device id. They then compare it with another view of the same data: the
 * patch codec, the embedded description list, a virtual pedal's memory, or a device that has read
 * such a pedal. Because the table drives these loops, its numbers and the order of its rows are
 * part of what is tested. The fixture supplies the virtual pedals and the manager.
 */
#include "common/app/BinResManager.h"
#include "editor/devices/classic/DoriD1AduZ.h"
#include "editor/devices/classic/DoriD1Uva.h"
#include "editor/devices/classic/DoriDu50v.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/classic/DoriRa60z.h"
#include "editor/devices/classic/DoriRu70roz.h"
#include "editor/devices/classic/DoriV1idIV.h"
#include "editor/devices/classic/DoriZ1Are.h"
#include "editor/devices/classic/DoriZ1ed.h"
#include "editor/devices/virtual_pedals/ClassicFactorySet.h"
#include "editor/model/KivDescManager.h"
#include "tests/devices/ClassicPedalFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using dori::ClassicFactorySet;

namespace
{
using Factory = std::function<std::shared_ptr<dori::BaseDoriDevice> (dori::KivDeviceManager*, const juce::String&)>;

// Gives differently typed constructors one signature, so a table row can build its own model while
// the tests handle it through the base class pointer.
template<class Model>
Factory make()
{
    return [] (dori::KivDeviceManager* manager, const juce::String& name)
    { return std::make_shared<Model> (manager, name); };
}

// One row of expectations. The device id selects the catalogue and is also the fourth byte of that
// model's messages, while the model name picks the virtual pedal and, after "Vora ", forms the
// device name.
struct ModelCase
{
    const char* pedalModel; // as the virtual pedals know it
    Factory create;
    int deviceId;
    int cells;
    // Counts the opening F0 and the closing F7, so with 134 the F7 sits at index 133.
    int messageLength;
    int descriptionsResource; // 0: none; two models share 46 and two 47
};

const std::vector<ModelCase>& modelCases()
{
    // Built once, on the first call, and then shared by reference. Models that share a resource
    // must stay in the order in which their entries stand in that list: Z1ed before V1id-IV for
    // 46, Z1Are before D1Adu-Z for 47. The description list test collects its expected patches in
    // row order and compares them by index.
    static const std::vector<ModelCase> cases{
        { "R1ad", make<dori::DoriR1ad>(), 0x65, 100, 134, 44 },
        { "D1Uva", make<dori::DoriD1Uva>(), 0x66, 100, 134, 45 },
        { "Z1ed", make<dori::DoriZ1ed>(), 0x63, 100, 134, 46 },
        { "V1id-IV", make<dori::DoriV1idIV>(), 0x71, 100, 134, 46 },
        { "Z1Are", make<dori::DoriZ1Are>(), 0x64, 100, 134, 47 },
        { "D1Adu-Z", make<dori::DoriD1AduZ>(), 0x73, 100, 134, 47 },
        { "DU-50V", make<dori::DoriDu50v>(), 0x58, 50, 146, 0 },
        { "RA-60Z", make<dori::DoriRa60z>(), 0x5F, 50, 105, 0 },
        { "RU-70ROZ", make<dori::DoriRu70roz>(), 0x61, 50, 146, 0 },
    };

    return cases;
}

std::shared_ptr<dori::KivRawPresetData> rawOf (const juce::MemoryBlock& message)
{
    return std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (message.getData()),
                                                     (int)message.getSize());
}

// The key is made from the name and the message together, so an edit to either one can change the
// uid under which the description is stored.
juce::int64 keyOf (const ClassicFactorySet::Patch& patch)
{
    return dori::KivDescManager::makePatchKey (patch.name, rawOf (patch.message));
}

/** Real catalogues from the embedded resources, and the models' files and application object cleared away. */
class FactorySet : public test::ClassicPedalFixture
{
protected:
    void SetUp() override
    {
        ClassicPedalFixture::SetUp();
        // Has to follow the base SetUp, so that the empty reader is the setting the tests run
        // with.
        dori::DoriEffectFactory::setResourceReader ({});
    }
};
} // namespace

//==============================================================================
TEST_F (FactorySet, GivesEveryClassicModelAFullSetOfDistinctPatchMessages)
{
    for (const auto& c : modelCases())
    {
        SCOPED_TRACE (c.pedalModel);
        const auto& patches = ClassicFactorySet::getPatches (c.deviceId);
        // A failed ASSERT leaves the whole test, not just this model, so the remaining rows then
        // go unchecked.
        ASSERT_EQ ((int)patches.size(), c.cells);

        // Sets drop duplicates. If two patches had the same name or the same bytes, the set would
        // end up smaller than the number of cells and the size checks after the loop would fail.
        std::set<juce::String> names;
        std::set<juce::String> messages;

        for (const auto& patch : patches)
        {
            SCOPED_TRACE (patch.name);
            names.insert (patch.name);
            messages.insert (test::toHex (patch.message));

            // The pedal shows ten ASCII characters and drops trailing blanks, so the name must survive both.
            EXPECT_TRUE (patch.name.isNotEmpty() && patch.name.length() <= 10);
            EXPECT_EQ (patch.name, patch.name.trimEnd());
            EXPECT_TRUE (patch.name.containsOnly (" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                  "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"));
            EXPECT_TRUE (c.descriptionsResource == 0 || patch.description.isNotEmpty());

            // A whole edit-buffer message of the model, every data byte fit for a SysEx message.
            const auto* bytes = static_cast<const juce::uint8*> (patch.message.getData());
            ASSERT_EQ ((int)patch.message.getSize(), c.messageLength);
            // The id is upper-cased because toHexString yields lower case: 0x5F gives "5f", while
            // the expected text is "F0 52 00 5F 28".
            EXPECT_EQ (test::toHex (bytes, 5),
                       "F0 52 00 " + juce::String::toHexString (c.deviceId).toUpperCase() + " 28");
            EXPECT_EQ (bytes[c.messageLength - 1], 0xF7);

            // The first and last bytes are left out because F0 and F7 have the top bit set. For a
            // 134-byte message this covers indexes 1 to 132.
            for (int i = 1; i < c.messageLength - 1; ++i)
                EXPECT_LT (bytes[i], 0x80) << "byte " << i;
        }

        EXPECT_EQ ((int)names.size(), c.cells);
        EXPECT_EQ ((int)messages.size(), c.cells);
    }

    // Ids without a row in the table must give an empty catalogue.
    for (const auto id : { 0x00, 0x5E, 0x6E, 0x7F })
        EXPECT_TRUE (ClassicFactorySet::getPatches (id).empty()) << id;
}

TEST_F (FactorySet, EveryPatchDecodesOnItsModelToItsNameAndChain)
{
    for (const auto& c : modelCases())
    {
        SCOPED_TRACE (c.pedalModel);

        // An unidentified model reads its catalogue as the first firmware generation, the oldest pedal.
        const auto model = c.create (nullptr, juce::String ("Vora ") + c.pedalModel);
        ASSERT_NE (model->getEffectFactory(), nullptr);

        for (const auto& patch : ClassicFactorySet::getPatches (c.deviceId))
        {
            SCOPED_TRACE (patch.name);
            auto codec = std::make_shared<dori::DoriPatchData> (model.get());
            codec->setRawData (rawOf (patch.message));
            EXPECT_EQ (codec->getName(), patch.name);

            dori::KivEffectInfoSet chain;
            int editSlot = -1;
            codec->getEffects (chain, editSlot);
            // Must stop the test on a mismatch, since the loop below uses one index for both the
            // decoded chain and the expected units.
            ASSERT_EQ (chain.effects.size(), patch.units.size());
            EXPECT_LE ((int)chain.effects.size(), model->getMaxEffects());

            for (size_t i = 0; i < patch.units.size(); ++i)
            {
                const auto& effect = *chain.effects[i];
                const auto& unit = patch.units[i];
                EXPECT_EQ (effect.getName(), unit.effect) << "unit " << i;
                EXPECT_EQ (effect.getOnState(), unit.on ? 1 : 0) << "unit " << i;
                // Equal counts are required before the parameter loop, which indexes the unit's
                // values by the effect's parameter numbers.
                ASSERT_EQ ((size_t)effect.getNumParams(), unit.params.size()) << unit.effect;

                for (int p = 0; p < effect.getNumParams(); ++p)
                {
                    EXPECT_EQ (effect.getParamValue (p), unit.params[(size_t)p]) << unit.effect << " parameter " << p;
                    EXPECT_LE (effect.getParamValue (p), effect.getParam (p)->getMax()) << unit.effect;
                }
            }

            // Written back unchanged, the patch is what the codec makes of it.
            EXPECT_FALSE (codec->setEffects (chain, editSlot));
        }
    }
}

TEST_F (FactorySet, TheBuiltInDescriptionListsAreTheOnesTheSetMakes)
{
    for (const auto& c : modelCases())
    {
        SCOPED_TRACE (c.pedalModel);
        const auto made = ClassicFactorySet::createDescriptionList (c.deviceId);

        if (c.descriptionsResource == 0)
        {
            // Models without a resource must produce no list at all, and there is then nothing to
            // load or parse.
            EXPECT_TRUE (made.isEmpty());
            continue;
        }

        // The committed resource is what the tool writes today: rerun tools/factory_set after a change.
        const auto text = cmn::BinResManager::getString (c.descriptionsResource);
        // Compares the whole text, so a difference in layout or attribute order fails as well as
        // one in content.
        EXPECT_EQ (text, made);

        const auto list = juce::parseXML (text);
        ASSERT_NE (list, nullptr);
        ASSERT_TRUE (list->hasTagName ("desc_list"));

        // A shared list holds the entries of the model that owns the resource, then those of its twin.
        std::vector<ClassicFactorySet::Patch> patches;

        for (const auto& model : modelCases())
            if (model.descriptionsResource == c.descriptionsResource)
                for (const auto& patch : ClassicFactorySet::getPatches (model.deviceId))
                    patches.push_back (patch);

        // Guards the indexing of patches in the loop below.
        ASSERT_EQ (list->getNumChildElements(), (int)patches.size());
        // Resources 46 and 47 hold two catalogues of 100 entries, whereas 44 and 45 hold one.
        EXPECT_EQ (patches.size(), c.descriptionsResource >= 46 ? 200u : 100u) << "two models share 46 and 47";

        for (int i = 0; i < list->getNumChildElements(); ++i)
        {
            const auto* entry = list->getChildElement (i);
            const auto uid = entry->getStringAttribute ("uid");
            SCOPED_TRACE (uid);

            EXPECT_TRUE (entry->hasTagName ("desc"));
            // The uid has to be bare lower-case hex without leading zeros, so a key has just one
            // spelling. This matters because getHexValue64 skips characters that aren't hex digits
            // and would let a malformed uid pass the comparison below.
            EXPECT_TRUE (uid.containsOnly ("0123456789abcdef") && ! uid.startsWithChar ('0'));
            EXPECT_TRUE (uid.length() >= 11 && uid.length() <= 16);
            EXPECT_EQ (uid.getHexValue64(), keyOf (patches[(size_t)i]));
            EXPECT_EQ (entry->getStringAttribute ("name"), patches[(size_t)i].description);
        }
    }
}

//==============================================================================
TEST_F (FactorySet, AVirtualPedalStartsWithTheFactorySetInEveryCell)
{
    for (const auto& c : modelCases())
    {
        SCOPED_TRACE (c.pedalModel);
        auto* p = layer->addPedal (c.pedalModel, "1.21");
        ASSERT_NE (p, nullptr);
        const auto& patches = ClassicFactorySet::getPatches (c.deviceId);

        for (int cell = 0; cell < c.cells; ++cell)
            EXPECT_EQ (p->getCellPatch (cell), patches[(size_t)cell].message) << cell;

        // With nothing selected yet, the edit buffer must hold the patch of cell 0.
        EXPECT_EQ (p->getEditBuffer(), patches.front().message);
    }
}

TEST_F (FactorySet, AVirtualR1adsCellsDecodeToTheFactoryNames)
{
    auto* p = layer->addPedal ("R1ad", "1.30");
    ASSERT_NE (p, nullptr);
    // Decoding needs only the model, so it is created without a manager and never opened.
    const auto r1ad = std::make_shared<dori::DoriR1ad> (nullptr, "Vora R1ad");
    const auto& patches = ClassicFactorySet::getPatches (dori::DoriR1ad::sysExId);
    juce::StringArray names;

    for (int cell = 0; cell < 100; ++cell)
    {
        names.add (decode (*r1ad, p->getCellPatch (cell))->getName());
        EXPECT_EQ (names[cell], patches[(size_t)cell].name) << cell;
    }

    // A few by hand, so that a shuffled table shows.
    EXPECT_EQ (names[0], "Fingers");
    EXPECT_EQ (names[1], "Pick Punch");
    EXPECT_EQ (names[99], "Plate Walk");
}

TEST_F (FactorySet, AFreshlyRead1onPedalFindsTheBuiltInDescriptionOfEveryCell)
{
    for (const auto& c : modelCases())
    {
        // The models that share a list too: their messages differ from their twin's in the device id byte.
        if (c.descriptionsResource == 0)
            continue;

        SCOPED_TRACE (c.pedalModel);
        // The wait below ends as soon as a result is present, so one left from the previous model
        // would end it before this device had been read.
        manager->openResults.clear();

        auto* p = layer->addPedal (c.pedalModel, "1.21");
        ASSERT_NE (p, nullptr);
        // Pedals added for earlier models are not removed in this loop, so the port is looked up
        // by name instead of assuming a position.
        const auto index = layer->getInputNames().indexOf (p->getPortName());

        auto d = c.create (manager.get(), juce::String ("Vora ") + c.pedalModel);
        // The fixture shares ownership of the device during the check and gives it up again at the
        // end of the iteration.
        device = d;
        const auto opened = d->openDevice (index, index, false);
        ASSERT_TRUE (opened.wasOk()) << opened.getErrorMessage();
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! manager->openResults.empty(); }, 30000));
        ASSERT_TRUE (manager->openResults.front().wasOk()) << manager->openResults.front().getErrorMessage();

        const auto& patches = ClassicFactorySet::getPatches (c.deviceId);

        for (int cell = 0; cell < c.cells; ++cell)
            EXPECT_EQ (d->getCellDescription (cell), patches[(size_t)cell].description) << cell;

        // Close first, then clear the manager's current device, then drop the fixture's reference.
        // The local pointer keeps the device alive until the iteration ends, so messages still
        // queued are handled by the last call while it exists.
        d->closeDevice();
        manager->makeCurrent (nullptr);
        device.reset();
        test::pumpMessages (20);
    }
}
