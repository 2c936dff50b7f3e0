/*
 * Checks how a classic device's effect catalogue accepts, refuses or converts patch records. The
 * fixture encodes units into patch bytes, makeRecord wraps them with a model id and a firmware
 * text, and validatePatch judges the record against the device. With conversion allowed, that call
 * may rewrite the record in place, so the tests read its fields back and decode its bytes with the
 * target device's codec. The last tests cover which model ids count as compatible and which model
 * device is made for another model's patch.
 */
#include "editor/devices/classic/DoriD1AduZ.h"
#include "editor/devices/classic/DoriD1Uva.h"
#include "editor/devices/classic/DoriDu50v.h"
#include "editor/devices/classic/DoriEffectFactory.h"
#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/classic/DoriRa60z.h"
#include "editor/devices/classic/DoriRu70roz.h"
#include "editor/devices/classic/DoriV1idIV.h"
#include "editor/devices/classic/DoriZ1Are.h"
#include "editor/devices/classic/DoriZ1ed.h"
#include "editor/model/KivPresetInfo.h"
#include "tests/devices/ClassicCatalogueFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

class ClassicPatchValidation : public test::ClassicCatalogueFixture
{
protected:
    // The reference is valid only while the device keeps this factory. The cast gives access to
    // convertPatch and makeModelDevice, which the tests call directly.
    static dori::DoriEffectFactory& catalogueOf (dori::KivDevice& device)
    {
        auto* catalogue = dynamic_cast<dori::DoriEffectFactory*> (device.getEffectFactory().get());
        jassert (catalogue != nullptr);
        return *catalogue;
    }

    /** A record of a patch file: model, firmware, description and bytes. */
    static std::shared_ptr<dori::KivPresetInfo> makeRecord (int deviceId, const juce::String& version,
                                                            const std::shared_ptr<dori::KivRawPresetData>& bytes,
                                                            const juce::String& description = "From a file")
    {
        auto record = std::make_shared<dori::KivPresetInfo>();
        record->setDeviceId (deviceId);
        record->setVersion (version);
        record->setName ("Record name");
        record->setDescription (description);
        record->setRawData (bytes);
        return record;
    }

    /** The units of a patch as the device's codec reads them. */
    static std::vector<std::vector<int>> decodeUnits (dori::KivDevice& device, const dori::KivRawPresetData& bytes,
                                                      int paramCount)
    {
        // The codec works on a clone because codecs rewrite their bytes in place, and callers go
        // on using the original.
        dori::DoriPatchData codec (&device);
        codec.setRawData (dori::KivRawPresetData::clone (bytes));

        std::vector<std::vector<int>> units;

        for (int unit = 0; unit < codec.getEffectsCount(); ++unit)
        {
            // A row is the id, the on state as 0 or 1, then paramCount values. With two
            // parameters, a limiter that is off reads { limiter, 0, 0, 0 }.
            std::vector<int> values{ codec.getEffectId (unit), codec.isEffectOn (unit) };

            for (int param = 0; param < paramCount; ++param)
                values.push_back (codec.getParamValue (unit, param));

            units.push_back (values);
        }

        return units;
    }

    // Success becomes a text too, so one comparison covers both outcomes and a mismatch shows the
    // actual message.
    static juce::String textOf (const juce::Result& result) { return result.wasOk() ? "ok" : result.getErrorMessage(); }
};

//==============================================================================
TEST_F (ClassicPatchValidation, AdmitsAPatchOfTheSameMajorVersionThatIsNotNewer)
{
    // The same bytes serve each case, so only the record's version text decides the result against
    // firmware 1.21.
    Pedal<dori::DoriZ1ed> z1ed ("1.21");
    const auto bytes = encodePatch (z1ed, "Same model", { { comp, 1, { 70, 3 } }, { tubeStack } });

    struct Case
    {
        const char* version;
        juce::String result;
    };

    // Major and minor are compared as separate whole numbers. Minor 30 exceeds 21 and major 2
    // exceeds 1, so both are unsupported, while major 0 is incompatible. An empty version is
    // refused like a lower major, which leaves two spaces where the number would stand.
    for (const auto& c : std::vector<Case>{
             { "1.21", "ok" },
             { "1.20", "ok" },
             { "1.3", "ok" }, // minor 3 is older than 21
             { "1.30", "Invalid patch data: unsupported version = 1.30" },
             { "2.00", "Invalid patch data: unsupported version = 2.00" },
             { "0.90", "Invalid patch data: incompatible version number  = 0.90 in patch file" },
             { "", "Invalid patch data: incompatible version number  =  in patch file" },
         })
    {
        auto record = makeRecord (0x63, c.version, bytes);
        EXPECT_EQ (textOf (catalogueOf (z1ed).validatePatch (record, false)), c.result) << c.version;
    }
}

// The size check must come before the model check and must cope with a missing record or missing
// bytes, because the answer is the same whether or not conversion is allowed.
TEST_F (ClassicPatchValidation, RefusesARecordWhoseLengthIsNotItsModels)
{
    Pedal<dori::DoriZ1ed> z1ed ("1.21");
    auto& catalogue = catalogueOf (z1ed);
    const auto good = catalogue.createDefaultPatch (0x63);

    auto longer = dori::KivRawPresetData::clone (*good);
    // The extra zero goes in before the last byte, so the patch still ends as a well-formed one
    // does and only its length, 135 instead of 134, is wrong.
    longer->insert (longer->size() - 1, 0);

    std::vector<std::shared_ptr<dori::KivPresetInfo>> records{
        makeRecord (0x63, "1.21", longer),
        makeRecord (0x6E, "1.21", good), // an n/FOUR id has no classic patch at any length
        makeRecord (0x63, "1.21", std::make_shared<dori::KivRawPresetData>()),
        makeRecord (0x63, "1.21", nullptr),
        nullptr,
    };

    // The loop takes a reference because validatePatch receives the pointer itself by non-const
    // reference.
    for (auto& record : records)
        for (const auto allowConversion : { false, true })
            EXPECT_EQ (textOf (catalogue.validatePatch (record, allowConversion)),
                       "Invalid patch data: unknown data size");
}

// Allowing conversion does not help here, since the record is already of the device's own model.
// Of the two unknown effects, the earlier in the chain is reported, in hexadecimal without a
// prefix.
TEST_F (ClassicPatchValidation, NamesTheFirstEffectTheDeviceDoesNotKnow)
{
    Pedal<dori::DoriZ1ed> z1ed ("1.21");
    // 0x7f is no effect at all; bassSqueeze is a bass effect the Z1ed lacks as well.
    const auto bytes = encodePatch (z1ed, "Unknowns", { { comp }, { 0x7f }, { bassSqueeze } });

    auto record = makeRecord (0x63, "1.21", bytes);
    EXPECT_EQ (textOf (catalogueOf (z1ed).validatePatch (record, true)), "Invalid patch data: unknown effect id = 7f");
}

// The record claims version 1.21, so the version check passes on both devices. Only the device's
// own firmware differs, and with it the set of effects the catalogue knows.
TEST_F (ClassicPatchValidation, UsesTheFirmwareFilteredCatalogueOfTheDevice)
{
    Pedal<dori::DoriR1ad> second ("1.30");
    const auto bytes = encodePatch (second, "Squeezed", { { bassSqueeze } });

    auto record = makeRecord (0x65, "1.21", bytes);
    EXPECT_TRUE (catalogueOf (second).validatePatch (record, false).wasOk());

    // The same record is tried again: the first validation neither failed nor converted it, so it
    // is still an R1ad patch.
    Pedal<dori::DoriR1ad> first ("1.21");
    EXPECT_EQ (textOf (catalogueOf (first).validatePatch (record, false)),
               "Invalid patch data: unknown effect id = 12");
}

//==============================================================================
TEST_F (ClassicPatchValidation, RefusesAnotherModelsPatchUnlessItMayBeConverted)
{
    // The source record is version 1.30, which is newer than the Z1ed's 1.21. That would be
    // refused for a patch of the Z1ed itself, but conversion accepts it and replaces the version
    // with the device's.
    Pedal<dori::DoriR1ad> r1ad ("1.30");
    const auto bytes = encodePatch (r1ad, "From R1ad", { { comp, 1, { 64, 5 } }, { limiter, 0 } }, 90);

    Pedal<dori::DoriZ1ed> z1ed ("1.21");
    auto& catalogue = catalogueOf (z1ed);

    auto record = makeRecord (0x65, "1.30", bytes, "Warm");
    // In the message, current is the device's model and expected is the record's. The refusal must
    // leave the record untouched, because the next call converts this same object.
    EXPECT_EQ (textOf (catalogue.validatePatch (record, false)), "Invalid device type: current 0x63, expected  0x65");
    EXPECT_EQ (record->getDeviceId(), 0x65);

    ASSERT_TRUE (catalogue.validatePatch (record, true).wasOk());
    EXPECT_EQ (record->getDeviceId(), 0x63);
    EXPECT_EQ (record->getVersion(), "1.21");
    EXPECT_EQ (record->getDescription(), "(Converted from 'Vora R1ad' patch) Warm");
    // The record's name is separate from the one inside the bytes: this one stays, and the codec
    // below reads From R1ad out of the patch.
    EXPECT_EQ (record->getName(), "Record name");

    // The bytes are a Z1ed patch now, with the source's name, units and volume.
    const auto& converted = *record->getRawData();
    ASSERT_EQ (converted.size(), 134);
    // Byte 3 of a patch carries the model id, so conversion must change it as well as the record's
    // field.
    EXPECT_EQ (converted[3], 0x63);

    dori::DoriPatchData codec (&z1ed);
    codec.setRawData (dori::KivRawPresetData::clone (converted));
    EXPECT_EQ (codec.getName(), "From R1ad");
    EXPECT_EQ (codec.getVolume(), 90);
    EXPECT_EQ (decodeUnits (z1ed, converted, 2),
               (std::vector<std::vector<int>>{ { comp, 1, 64, 5 }, { limiter, 0, 0, 0 } }));
}

// Dropped effects must not leave gaps: the units after them move up and keep their on state and
// values. Five units go in; three remain on firmware 1.21 and four on 1.30.
TEST_F (ClassicPatchValidation, ConvertsAD1UvaPatchForAnR1adLeavingOutWhatTheR1adLacks)
{
    Pedal<dori::DoriD1Uva> d1Uva ("1.30");
    // Nine values, as large as 4000, show that wide parameters survive the conversion bit for bit.
    const std::vector<int> chorusValues{ 4000, 2000, 1000, 255, 200, 100, 50, 500, 127 };
    const auto bytes = encodePatch (d1Uva, "Low Down",
                                    { { comp, 1, { 70, 3 } },
                                      { deepOnly, 1 },
                                      { chorus, 0, chorusValues },
                                      { bassSqueeze, 1, { 25 } },
                                      { bassStack, 1 } },
                                    77);

    struct Case
    {
        const char* firmware;
        std::vector<int> ids;
    };

    // The D1Uva-only effect drops out in both cases; the second-generation one only on a first-generation R1ad.
    for (const auto& c : std::vector<Case>{ { "1.21", { comp, chorus, bassStack } },
                                            { "1.30", { comp, chorus, bassSqueeze, bassStack } } })
    {
        SCOPED_TRACE (c.firmware);

        // A new device and a new record are needed for each case, since conversion overwrites the
        // record.
        Pedal<dori::DoriR1ad> r1ad (c.firmware);
        auto record = makeRecord (0x66, "1.30", bytes, "Deep end");

        ASSERT_EQ (textOf (catalogueOf (r1ad).validatePatch (record, true)), "ok");
        EXPECT_EQ (record->getDescription(), "(Converted from 'Vora D1Uva' patch) Deep end");
        EXPECT_EQ (record->getDeviceId(), 0x65);
        EXPECT_EQ (record->getVersion(), c.firmware);

        const auto units = decodeUnits (r1ad, *record->getRawData(), 9);
        // This must stop the test on a mismatch, because the loop below indexes c.ids by the unit
        // count and the later checks read units 0 and 1.
        ASSERT_EQ (units.size(), c.ids.size());

        for (size_t i = 0; i < units.size(); ++i)
            EXPECT_EQ (units[i][0], c.ids[i]) << i;

        // Nine parameters are read for each unit, so comp's two values are followed by seven
        // zeros.
        EXPECT_EQ (units[0], (std::vector<int>{ comp, 1, 70, 3, 0, 0, 0, 0, 0, 0, 0 }));

        // The chorus is unit 1 in both cases, because deepOnly, which stood before it, is always
        // dropped. It was encoded as off and must stay off.
        std::vector<int> chorusUnit{ chorus, 0 };
        chorusUnit.insert (chorusUnit.end(), chorusValues.begin(), chorusValues.end());
        EXPECT_EQ (units[1], chorusUnit);
    }
}

// The source id 0x71 is a variant: makeModelDevice answers it with a device of id 0x63, as the
// last test shows. The units must still decode in full, including the eighth amplifier value.
TEST_F (ClassicPatchValidation, ReadsVariantPatchesAsThoseOfTheModelTheyShareAFormatWith)
{
    Pedal<dori::DoriV1idIV> v1id ("1.21");
    const auto bytes = encodePatch (v1id, "Variant", { { guitarGate }, { tubeStack, 1, { 1, 2, 3, 4, 5, 6, 7, 2 } } });

    Pedal<dori::DoriZ1Are> z1Are ("1.21");
    auto record = makeRecord (0x71, "1.21", bytes, "");

    ASSERT_EQ (textOf (catalogueOf (z1Are).validatePatch (record, true)), "ok");
    // An empty description leaves the prefix alone, with its trailing space.
    EXPECT_EQ (record->getDescription(), "(Converted from 'Vora V1id-IV' patch) ");
    // guitarGate was given without a state or values, and reads back as on with zeros.
    EXPECT_EQ (decodeUnits (z1Are, *record->getRawData(), 8),
               (std::vector<std::vector<int>>{ { guitarGate, 1, 0, 0, 0, 0, 0, 0, 0, 0 },
                                               { tubeStack, 1, 1, 2, 3, 4, 5, 6, 7, 2 } }));
}

// Conversion is all or nothing: when it fails, the model, version, description and bytes must all
// be as before.
TEST_F (ClassicPatchValidation, LeavesTheRecordAsItWasWhenTheDeviceCannotConvert)
{
    Pedal<dori::DoriR1ad> r1ad ("1.30");
    const auto bytes = encodePatch (r1ad, "Kept", { { comp } });

    // A device that has not identified itself has no firmware text, and converts nothing.
    Pedal<dori::DoriZ1ed> unidentified ("");
    auto record = makeRecord (0x65, "1.30", bytes, "Untouched");

    EXPECT_FALSE (catalogueOf (unidentified).convertPatch (record));
    // A failed conversion is reported with the same message as one that was not allowed.
    EXPECT_EQ (textOf (catalogueOf (unidentified).validatePatch (record, true)),
               "Invalid device type: current 0x63, expected  0x65");

    EXPECT_EQ (record->getDeviceId(), 0x65);
    EXPECT_EQ (record->getVersion(), "1.30");
    EXPECT_EQ (record->getDescription(), "Untouched");
    EXPECT_EQ (*record->getRawData(), *bytes);

    std::shared_ptr<dori::KivPresetInfo> none;
    // This device is identified, so the missing record alone is the reason for the refusal.
    EXPECT_FALSE (catalogueOf (r1ad).convertPatch (none));
}

// Outside the 1on models the conversion flag changes nothing, even though both devices here run
// the same firmware.
TEST_F (ClassicPatchValidation, NeverConvertsBetweenZivuvOzoruModels)
{
    Pedal<dori::DoriRa60z> ra60z ("2.10");
    const auto bytes = encodePatch (ra60z, "Small", { { fuzz } });
    ASSERT_EQ (bytes->size(), 105);

    // The length is checked against the record's own model, so the 105 bytes pass on a 146-byte model.
    Pedal<dori::DoriRu70roz> ru70roz ("2.10");

    for (const auto allowConversion : { false, true })
    {
        // Each round gets its own record, so nothing done in the first can affect the second.
        auto record = makeRecord (0x5F, "2.10", bytes);
        EXPECT_EQ (textOf (catalogueOf (ru70roz).validatePatch (record, allowConversion)),
                   "Invalid device type: current 0x61, expected  0x5f");
        EXPECT_EQ (record->getDeviceId(), 0x5F);
    }

    // The control case: the same bytes pass on their own model, and 2.00 is not newer than 2.10.
    auto own = makeRecord (0x5F, "2.00", bytes);
    EXPECT_TRUE (catalogueOf (ra60z).validatePatch (own, false).wasOk());
}

//==============================================================================
TEST_F (ClassicPatchValidation, AcceptsEveryOneOnModelOnAOneOnDeviceAndOnlyItsOwnModelElsewhere)
{
    // Compatibility goes by family and not by direction, so each of the six devices is tried with
    // all six ids, its own included.
    const std::vector<int> oneOnIds{ 0x63, 0x64, 0x65, 0x66, 0x71, 0x73 };

    Pedal<dori::DoriZ1ed> z1ed ("1.21");
    Pedal<dori::DoriZ1Are> z1Are ("1.21");
    Pedal<dori::DoriR1ad> r1ad ("1.21");
    Pedal<dori::DoriD1Uva> d1Uva ("1.21");
    Pedal<dori::DoriV1idIV> v1id ("1.21");
    Pedal<dori::DoriD1AduZ> d1Adu ("1.21");

    for (auto* device : std::vector<dori::KivDevice*>{ &z1ed, &z1Are, &r1ad, &d1Uva, &v1id, &d1Adu })
    {
        auto& catalogue = catalogueOf (*device);

        // The device id is cast for the failure text because a byte-sized id would print as a
        // character.
        for (const auto id : oneOnIds)
            EXPECT_TRUE (catalogue.isCompatibleDevice (id)) << (int)device->getDeviceId() << " " << id;

        for (const auto id : { 0x58, 0x5F, 0x61, 0x6E, 0 })
            EXPECT_FALSE (catalogue.isCompatibleDevice (id)) << (int)device->getDeviceId() << " " << id;
    }

    Pedal<dori::DoriDu50v> du50v ("3.10");
    auto& zo = catalogueOf (du50v);
    // Unlike the 1on models, this device accepts its own id only, and refuses even the 146-byte
    // model 0x61.
    EXPECT_TRUE (zo.isCompatibleDevice (0x58));
    EXPECT_FALSE (zo.isCompatibleDevice (0x61));
    EXPECT_FALSE (zo.isCompatibleDevice (0x5F));
    EXPECT_FALSE (zo.isCompatibleDevice (0x63));
}

// A model device is identified by no pedal: it stays closed and its firmware text is empty. The
// caller's device is not involved beyond the choice of catalogue.
TEST_F (ClassicPatchValidation, MakesUnopenedModelDevicesNamedAfterTheirModelRecords)
{
    Pedal<dori::DoriR1ad> r1ad ("1.30");
    auto& catalogue = catalogueOf (r1ad);

    struct Case
    {
        int patchId;
        int deviceId;
        const char* name;
    };

    // The two variants, 0x71 and 0x73, get the id of the model whose format they share, 0x63 and
    // 0x64, but keep their own names, as the conversion note in a description names the variant.
    for (const auto& c : std::vector<Case>{ { 0x63, 0x63, "Vora Z1ed" },
                                            { 0x64, 0x64, "Vora Z1Are" },
                                            { 0x66, 0x66, "Vora D1Uva" },
                                            { 0x71, 0x63, "Vora V1id-IV" },
                                            { 0x73, 0x64, "Vora D1Adu-Z" } })
    {
        const auto model = catalogue.makeModelDevice (c.patchId);
        // The lines below dereference the pointer, so a null one must end the test here.
        ASSERT_NE (model, nullptr) << c.patchId;
        EXPECT_EQ ((int)model->getDeviceId(), c.deviceId);
        EXPECT_EQ (model->getDeviceName(), c.name);
        EXPECT_TRUE (model->getFirmwareVersion().isEmpty());
        EXPECT_FALSE (model->isDeviceOpen());
    }

    // An R1ad catalogue makes no device for its own model, 0x65, nor for ids outside the 1on
    // models.
    for (const auto id : { 0x65, 0x58, 0x6E })
        EXPECT_EQ (catalogue.makeModelDevice (id), nullptr) << id;

    Pedal<dori::DoriDu50v> du50v ("3.10");
    // The refusal also holds the other way: a Du50v makes no device for a 1on id.
    EXPECT_EQ (catalogueOf (du50v).makeModelDevice (0x63), nullptr);
}

} // namespace
