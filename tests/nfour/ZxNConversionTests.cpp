/*
 * Drives the catalogue's patch checks with records made for one pedal model and handed to another.
 * A record is built from a temporary source model, then passed to the target's effect factory,
 * which on success rewrites that same record in place: device code, version, description and patch
 * bytes. The results are read back twice, from the record's own fields and by parsing its bytes
 * with the target device. Because the record is changed in place, what it held before must be
 * copied ahead of the call. The last test runs conversions on a second thread while the first goes
 * on reading the same catalogue.
 */
#include "editor/devices/nfour_models/DoriV3e.h"
#include "editor/devices/nfour_models/DoriV3i.h"
#include "editor/devices/nfour_models/DoriV5i.h"
#include "editor/devices/nfour_models/DoriZ1u.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivPresetInfo.h"
#include "tests/nfour/NFourCatalogueFixture.h"

#include <atomic>
#include <thread>

namespace test
{
namespace
{
using dori::ZxNPatchData;

class ZxNConversion : public NFourCatalogue
{
protected:
    /** A record as a file of the model would carry it: a patch with these effects and description. */
    std::shared_ptr<dori::KivPresetInfo> recordOf (int subType, const juce::String& firmware,
                                                   std::initializer_list<int> ids, const juce::String& description)
    {
        auto source = model (subType, firmware);
        ZxNPatchData patch (source.get());
        dori::KivEffectInfoSet set;
        chainOf (*source, ids, set);
        // Name and description go into the patch bytes here and into the record's fields below;
        // the two are separate copies, and a conversion has to bring both up to date.
        patch.setEffects (set, 0, false);
        patch.setName ("Lead");
        patch.setDescription (description);

        auto record = std::make_shared<dori::KivPresetInfo>();
        record->setDeviceId (0x6E);
        record->setDeviceCode (subType);
        record->setVersion (firmware);
        record->setName ("Lead");
        record->setDescription (description);
        // The record gets its own copy of the bytes, so it does not depend on the local patch,
        // which ends with this call.
        record->setRawData (dori::KivRawPresetData::clone (*patch.getRawData()));
        return record;
    }

    // Reads the record's bytes as the given device would, so after a conversion it must be given
    // the target, not the source. Bytes that do not parse fail the test but do not stop it:
    // whatever chain the patch then has is returned.
    static std::vector<int> idsOf (dori::ZxNDevice& device, const std::shared_ptr<dori::KivPresetInfo>& record)
    {
        ZxNPatchData patch (&device);
        EXPECT_TRUE (patch.setRawData (dori::KivRawPresetData::clone (*record->getRawData())).wasOk());
        std::vector<int> ids;

        for (const auto& effect : patch.getChain())
            ids.push_back (effect->getId());

        return ids;
    }
};

// The target runs 3.00 and the source wrote with 2.20, so a version left alone would show. The
// source's name is put in front of the old description, which stays whole behind it.
TEST_F (ZxNConversion, AV3ePatchOnAV5iBecomesAV5iPatchWithTheSourceNamedInItsDescription)
{
    auto target = model (dori::DoriV5i::identitySubType, "3.00");
    auto record = recordOf (dori::DoriV3e::identitySubType, "2.20", { squeeze, newer, rhythm }, "Warm and round");

    const auto result = target->getEffectFactory()->validatePatch (record, true);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    EXPECT_EQ (record->getDeviceCode(), dori::DoriV5i::identitySubType);
    EXPECT_EQ (record->getVersion(), "3.00");
    EXPECT_EQ (record->getName(), "Lead");
    EXPECT_EQ (record->getDescription(), "('Vora V3e' patch): Warm and round");

    // The effect that only the V3e's second firmware generation has is kept: the source was read with the
    // firmware that wrote the patch.
    EXPECT_EQ (idsOf (*target, record), (std::vector<int>{ squeeze, newer, rhythm }));

    // The description is checked a second time inside the patch bytes, since the record's field
    // could be right while the patch still carried the old text.
    ZxNPatchData converted (target.get());
    converted.setRawData (dori::KivRawPresetData::clone (*record->getRawData()));
    EXPECT_EQ (converted.getModelMask(), 1u);
    EXPECT_EQ (converted.getDescription(), "('Vora V3e' patch): Warm and round");
}

// Three ways to be refused: a V3i target does not take a V5i patch even when conversion is
// allowed; a V5i would take the V3e patch, but the flag forbids it; and a foreign device id is
// refused before the allowed conversion can happen. The texts are compared whole, down to the
// double space before 0x5f, and in that message the record's id is the one after "expected".
TEST_F (ZxNConversion, RefusalsNameTheDeviceTypesOrSayTheConversionIsImpossible)
{
    const struct
    {
        int targetSubType;
        int sourceSubType;
        int sourceId;
        bool allow;
        const char* text;
    } cases[] = {
        { dori::DoriV3i::identitySubType, dori::DoriV5i::identitySubType, 0x6E, true,
          "Unable to convert the patch data" },
        { dori::DoriV5i::identitySubType, dori::DoriV3e::identitySubType, 0x6E, false,
          "Unable to convert the patch data" },
        { dori::DoriV5i::identitySubType, dori::DoriV3e::identitySubType, 0x5F, true,
          "Invalid device type: current 0x6e, expected  0x5f" },
    };

    for (const auto& c : cases)
    {
        auto target = model (c.targetSubType, "3.00");
        auto record = recordOf (c.sourceSubType, "2.20", { squeeze }, "text");
        // Replaces the 0x6E that recordOf gives its records; in the first two cases it is the same
        // value again.
        record->setDeviceId (c.sourceId);
        const auto before = record->getRawData()->size();

        EXPECT_EQ (target->getEffectFactory()->validatePatch (record, c.allow).getErrorMessage(), c.text);
        EXPECT_EQ (record->getDeviceCode(), c.sourceSubType) << "the record stays as it was";
        EXPECT_EQ (record->getRawData()->size(), before);
    }
}

// False means that nothing was converted, not that the patch is unusable: the last case, a V3e
// record on a V3e, gives false here although validatePatch accepts such a record.
TEST_F (ZxNConversion, CanConvertPatchConvertsWhereValidationWouldAndSaysWhetherItDid)
{
    const struct
    {
        int targetSubType;
        const char* targetFirmware;
        int sourceSubType;
        int sourceId;
        bool converts;
    } cases[] = {
        { dori::DoriV5i::identitySubType, "3.00", dori::DoriV3e::identitySubType, 0x6E, true },
        // A V3i takes only V3i patches; another family's record, and the model's own, are not converted.
        { dori::DoriV3i::identitySubType, "3.00", dori::DoriV5i::identitySubType, 0x6E, false },
        { dori::DoriV5i::identitySubType, "3.00", dori::DoriV3e::identitySubType, 0x5F, false },
        { dori::DoriV3e::identitySubType, "2.20", dori::DoriV3e::identitySubType, 0x6E, false },
    };

    for (const auto& c : cases)
    {
        auto target = model (c.targetSubType, c.targetFirmware);
        auto factory = std::dynamic_pointer_cast<dori::ZxNEffectFactory> (target->getEffectFactory());
        ASSERT_NE (factory, nullptr);
        auto record = recordOf (c.sourceSubType, "2.20", { squeeze }, "text");
        record->setDeviceId (c.sourceId);
        // Taken before the call, because a conversion writes into this very record.
        const auto bytes = bytesOf (record->getRawData());

        EXPECT_EQ (factory->canConvertPatch (record), c.converts) << c.targetSubType << " " << c.sourceSubType;
        EXPECT_EQ (record->getDeviceCode(), c.converts ? c.targetSubType : c.sourceSubType);
        // The prefix can be a fixed text because the one case that converts has a V3e source.
        EXPECT_EQ (record->getDescription(), c.converts ? "('Vora V3e' patch): text" : "text");

        if (! c.converts)
            EXPECT_EQ (bytesOf (record->getRawData()), bytes);

        // An empty pointer is answered with false, whatever the target.
        std::shared_ptr<dori::KivPresetInfo> none;
        EXPECT_FALSE (factory->canConvertPatch (none));
    }
}

// Conversion is allowed here, yet model and firmware already match, so no prefix is added and the
// bytes stay identical.
TEST_F (ZxNConversion, APatchOfTheSameModelPassesUnchanged)
{
    auto target = model (dori::DoriV3e::identitySubType, "2.20");
    auto record = recordOf (dori::DoriV3e::identitySubType, "2.20", { squeeze }, "text");
    const auto bytes = bytesOf (record->getRawData());

    EXPECT_TRUE (target->getEffectFactory()->validatePatch (record, true).wasOk());
    EXPECT_EQ (bytesOf (record->getRawData()), bytes);
    EXPECT_EQ (record->getDescription(), "text");
}

TEST_F (ZxNConversion, AChainLongerThanTheTargetKeepsTheEffectsThatFit)
{
    // Eight units on the V5i, which has nine; the V3e has seven.
    auto source = model (dori::DoriV5i::identitySubType, "3.00");
    ZxNPatchData patch (source.get());
    dori::KivEffectInfoSet set;
    // Seven effects fill eight units, so the stack takes two and each squeeze one. On the V3e's
    // seven units the stack and five squeezes fit (2 + 5 = 7), and the sixth squeeze is dropped.
    chainOf (*source, { stack, squeeze, squeeze, squeeze, squeeze, squeeze, squeeze }, set);

    // A small equal load, 7.0 for the whole chain, leaves the chain's length as the limit under
    // test.
    for (auto& effect : set.effects)
        effect->setDspLoad (1.0);

    // If the source had already dropped an effect, the shorter chain found at the end would say
    // nothing about the target.
    ASSERT_TRUE (patch.setEffects (set, 0, false));
    ASSERT_EQ (patch.getEffectCount(), 7);

    auto record = std::make_shared<dori::KivPresetInfo>();
    record->setDeviceId (0x6E);
    record->setDeviceCode (dori::DoriV5i::identitySubType);
    record->setVersion ("3.00");
    record->setRawData (dori::KivRawPresetData::clone (*patch.getRawData()));

    auto target = model (dori::DoriV3e::identitySubType, "2.20");
    ASSERT_TRUE (target->getEffectFactory()->validatePatch (record, true).wasOk());
    EXPECT_EQ (idsOf (*target, record), (std::vector<int>{ stack, squeeze, squeeze, squeeze, squeeze, squeeze }));
}

TEST_F (ZxNConversion, FamilyFilesOfNAndFourPedalsBecomeRecordsOfTheirOwnModel)
{
    for (const int subType : { dori::DoriV3e::identitySubType, dori::DoriZ1u::identitySubType })
    {
        auto device = model (subType, "2.00");
        ZxNPatchData patch (device.get());
        patch.setName ("Own file");
        patch.setDescription ("From the file");
        const auto bytes = bytesOf (patch.getRawData());

        // A file may be cut after its last chunk; the record holds the patch padded to the patch size.
        auto cut = bytes;
        // The number at byte 4 of the patch gives the length to keep; shrinking the block leaves
        // the bytes before it as they were.
        cut.setSize ((size_t)u32At (bytes, 4));

        auto record = device->getEffectFactory()->createPresetFromNativeData (cut);
        ASSERT_NE (record, nullptr) << subType;
        EXPECT_EQ (record->getDeviceCode(), subType);
        EXPECT_EQ (record->getName(), "Own file");
        EXPECT_EQ (record->getDescription(), "From the file");
        // Compared with the uncut patch: the padding must restore exactly the bytes that were cut
        // off.
        EXPECT_EQ (bytesOf (record->getRawData()), bytes);
        EXPECT_TRUE (device->getEffectFactory()->validatePatch (record, true).wasOk());

        // Longer than a patch, or not a patch: no record.
        juce::MemoryBlock tooLong (bytes);
        // One zero byte past the patch size is enough for a refusal; the block is not trimmed to
        // fit.
        tooLong.setSize (bytes.getSize() + 1, true);
        EXPECT_EQ (device->getEffectFactory()->createPresetFromNativeData (tooLong), nullptr);
        EXPECT_EQ (device->getEffectFactory()->createPresetFromNativeData (juce::MemoryBlock ("junk", 4)), nullptr);
    }
}

/** What the message thread sees of a catalogue: every entry, the object it is, and what the program may set on it. */
juce::StringArray describeCatalogue (const dori::KivEffectFactory& catalogue)
{
    // Each line includes the address of the entry found by its id, so an entry replaced by an
    // equal copy changes the text too. Missing groups and entries are skipped, and the order
    // follows the group ids, so two descriptions compare equal only if that order holds as well.
    juce::StringArray lines;
    juce::Array<int> groupIds;
    catalogue.getGroupIds (groupIds);

    for (const auto groupId : groupIds)
        if (const auto& group = catalogue.getGroup (groupId))
            for (const auto& entry : group->effects.effects)
                if (entry != nullptr)
                    lines.add (juce::String::toHexString (entry->getId()) + " " + entry->getName() + " at " +
                               juce::String::toHexString (
                                   (juce::pointer_sized_int)catalogue.getEffectInfo (entry->getId()).get()) +
                               " rank " + juce::String (entry->getRank()) + " loaded " +
                               juce::String ((int)entry->isLoaded()) + " update " +
                               juce::String ((int)entry->isSelectedForUpdate()) + " dsp " +
                               juce::String (entry->getDspLoad()) + " slots " +
                               juce::String (entry->getSlotsInChain()) + " external " +
                               juce::String ((int)entry->hasExternalOnState()) +
                               juce::String ((int)entry->getExternalOnState()) + " params " +
                               juce::String (entry->getNumParams()));

    return lines;
}

TEST_F (ZxNConversion, AConversionOnADownloadsThreadOnlyReadsTheTargetsCatalogueWhichTheMessageThreadUsesMeanwhile)
{
    // The online browser reads and converts a forum's patch on its download thread, with the catalogue of the
    // pedal the message thread edits: the conversion's temporary pedal is its own, and of the target it reads
    // the entries, filled once when the catalogue was made, and clones them.
    auto target = model (dori::DoriV5i::identitySubType, "3.00");
    const auto catalogue = target->getEffectFactory();
    ASSERT_NE (catalogue, nullptr);
    const auto before = describeCatalogue (*catalogue);
    // Guards against a near-empty catalogue, for which the comparison at the end would prove
    // little.
    ASSERT_GE (before.size(), 4);

    std::vector<std::shared_ptr<dori::KivPresetInfo>> records;

    // Made before the thread starts, so that the thread does nothing but validate and no record is
    // touched from two sides.
    for (int i = 0; i < 40; ++i)
        records.push_back (
            recordOf (dori::DoriV3e::identitySubType, "2.20", { squeeze, newer, rhythm }, "Take " + juce::String (i)));

    std::atomic<int> converted{ 0 };
    // The thread uses the catalogue, the records and the counter by reference, so they must
    // outlive it. Between here and the join no ASSERT may be added: it would return early and
    // destroy a thread still joinable, which ends the program.
    std::thread download (
        [&]
        {
            for (auto& record : records)
                converted += catalogue->validatePatch (record, true).wasOk() ? 1 : 0;
        });

    // Meanwhile the message thread's own reading: chains built from the same entries.
    int reads = 0;

    // The counter rises on success alone, so a single refused record would leave it at 39 of 40
    // for good; the cap on reads ends the loop then. If the thread finishes first, there may be
    // few reads or none.
    while (converted.load() < (int)records.size() && reads < 100000)
    {
        dori::KivEffectInfoSet set;
        chainOf (*target, { squeeze, rhythm }, set);
        ++reads;
    }

    // The records are read again only after this, when the thread no longer writes to them.
    download.join();
    EXPECT_EQ (converted.load(), (int)records.size());
    // Same entries at the same addresses with the same settings: neither the conversions nor the
    // chains built meanwhile left a mark on the catalogue.
    EXPECT_EQ (describeCatalogue (*catalogue), before);
    EXPECT_EQ (idsOf (*target, records.back()), (std::vector<int>{ squeeze, newer, rhythm }));
}

} // namespace
} // namespace test
