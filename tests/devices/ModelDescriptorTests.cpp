/*
 * Checks the table of Vora model descriptors against a second copy written out here. The rows give
 * each model's names, firmware list and identity keys; one test compares the texts, another builds
 * the expected answer for every key pair from the same rows and tries the lookup on all of them.
 * The firmware tests then check which versions a record accepts and the exact refusal text. A
 * change to a descriptor therefore needs the same change in the rows.
 */
#include "editor/devices/core/KivModelDescriptor.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace
{

using dori::KivModelDescriptor;

// One model as it should be. The record is compared by address, so the lookup has to return the
// shared descriptor itself and not an equal copy.
struct ModelRow
{
    const KivModelDescriptor* record;
    int deviceId; // -1: the probe never chooses it
    int subType;  // -1: any
    const char* displayName;
    const char* modelCode;
    // Listed from oldest to newest; the last entry is the one expected from getNewestFirmware.
    juce::StringArray firmware;
};

// The rows are built once, at the first call, and shared by the tests that go through them. Rows
// with device id 0x6E are told apart by sub-type alone; the others accept any sub-type, except the
// Q3, which has no identity keys.
const std::vector<ModelRow>& modelRows()
{
    static const std::vector<ModelRow> rows{
        { &KivModelDescriptor::r1ad, 0x65, -1, "Vora R1ad", "R1ad", { "1.21", "1.30" } },
        { &KivModelDescriptor::d1Uva, 0x66, -1, "Vora D1Uva", "D1Uva", { "1.21", "1.30" } },
        { &KivModelDescriptor::v1idIV, 0x71, -1, "Vora V1id-IV", "V1id-IV", { "1.21" } },
        { &KivModelDescriptor::z1ed, 0x63, -1, "Vora Z1ed", "Z1ed", { "1.21" } },
        { &KivModelDescriptor::z1Are, 0x64, -1, "Vora Z1Are", "Z1Are", { "1.21" } },
        { &KivModelDescriptor::d1AduZ, 0x73, -1, "Vora D1Adu-Z", "D1Adu-Z", { "1.21" } },
        { &KivModelDescriptor::du50v, 0x58, -1, "Vora DU-50v", "Du50v", { "3.00", "3.10" } },
        { &KivModelDescriptor::ra60z, 0x5F, -1, "Vora RA-60z", "Ra60z", { "2.00", "2.10" } },
        { &KivModelDescriptor::ru70roz, 0x61, -1, "Vora RU-70roz", "Ru70roz", { "1.00", "2.00", "2.10" } },
        { &KivModelDescriptor::q3, -1, -1, "Vora Q3", "Q3", { "1.20", "1.30" } },
        { &KivModelDescriptor::v5i, 0x6E, 0, "Vora V5i", "vv5i", { "1.00", "2.00", "3.00" } },
        { &KivModelDescriptor::v3e, 0x6E, 2, "Vora V3e", "vv3e", { "1.10", "2.00", "2.10", "2.20" } },
        { &KivModelDescriptor::v3Az, 0x6E, 3, "Vora V3Az", "vv3az", { "1.10", "2.00", "2.10", "2.20" } },
        { &KivModelDescriptor::v3i, 0x6E, 4, "Vora V3i", "vv3i", { "1.00", "2.00", "2.10", "2.20" } },
        { &KivModelDescriptor::z1u, 0x6E, 12, "Vora Z1u", "vz1u", { "1.00", "1.10", "2.00" } },
        { &KivModelDescriptor::r1Uv, 0x6E, 13, "Vora R1Uv", "vr1uv", { "1.00", "1.10", "2.00" } },
        { &KivModelDescriptor::v1a, 0x6E, 14, "Vora V1a", "vv1a", { "1.00", "1.10", "2.00" } },
        { &KivModelDescriptor::r1Ov, 0x6E, 15, "Vora R1Ov", "vr1ov", { "1.00", "1.10", "2.00" } },
    };

    return rows;
}

TEST (ModelDescriptor, EveryModelHasItsNamesAndFirmwareListExactly)
{
    for (const auto& row : modelRows())
    {
        SCOPED_TRACE (row.modelCode);
        // Compared as raw bytes: letter case counts ("Vora DU-50v", "Vora Z1u").
        EXPECT_EQ (row.record->displayName.toStdString(), std::string (row.displayName));
        EXPECT_EQ (row.record->modelCode.toStdString(), std::string (row.modelCode));
        EXPECT_EQ (row.record->supportedFirmware, row.firmware);
        EXPECT_EQ (row.record->getNewestFirmware(), row.firmware[row.firmware.size() - 1]);
    }
}

TEST (ModelDescriptor, TheIdentityKeysChooseExactlyTheTablesRecords)
{
    // What every (device id, sub-type) pair of a reply should choose; anything not listed chooses nothing.
    std::map<std::pair<int, int>, const KivModelDescriptor*> expected;

    for (const auto& row : modelRows())
    {
        // A row without a device id adds no expectation, so a lookup that returned the Q3 for any
        // pair would be reported.
        if (row.deviceId < 0)
            continue;

        // A row that takes any sub-type is spread over all 256 values, so the lookup below needs
        // no special case.
        if (row.subType < 0)
            for (int subType = 0; subType < 256; ++subType)
                expected[{ row.deviceId, subType }] = row.record;
        else
            expected[{ row.deviceId, row.subType }] = row.record;
    }

    int chosen = 0;

    // Tries all 65536 pairs, which also catches a record that answers to a key it should not have.
    for (int deviceId = 0; deviceId < 256; ++deviceId)
        for (int subType = 0; subType < 256; ++subType)
        {
            const auto it = expected.find ({ deviceId, subType });
            const auto* want = it == expected.end() ? nullptr : it->second;
            const auto* got = KivModelDescriptor::find (deviceId, subType);

            // Reports just the pairs that differ, each with both model codes, and goes on, so one
            // run shows every wrong key.
            if (got != want)
                ADD_FAILURE() << "device id 0x" << juce::String::toHexString (deviceId) << ", sub-type " << subType
                              << " chose " << (got != nullptr ? got->modelCode : "nothing") << " instead of "
                              << (want != nullptr ? want->modelCode : "nothing");

            chosen += got != nullptr ? 1 : 0;
        }

    // Nine models answer to all 256 sub-types and eight share 0x6E with one sub-type each: 2304 +
    // 8 = 2312. The fixed number also notices a row lost from the table.
    EXPECT_EQ (chosen, 9 * 256 + 8);
    // Sub-type 1 lies between the V5i's 0 and the V3e's 2 and belongs to no model.
    EXPECT_EQ (KivModelDescriptor::find (0x6E, 1), nullptr);
}

TEST (ModelDescriptor, OnlyListedFirmwareIsAcceptedAndARefusalNamesTheNewestVersion)
{
    struct Case
    {
        const KivModelDescriptor& record;
        const char* reported;
        const char* refusal; // empty: accepted
    };

    // The refusal names the newest listed version even if the reported one is higher: the Z1u
    // lists up to 2.00, so 2.10 is refused with "2.00" as the supported one. The V3i accepts 1.00
    // while the V3e, whose list starts at 1.10, refuses it.
    const Case cases[] = {
        { KivModelDescriptor::z1u, "1.10", "" },
        { KivModelDescriptor::z1u, "2.10", "For \"Vora Z1u\" the \"2.10\" firmware detected ( \"2.00\" supported )." },
        { KivModelDescriptor::v3e, "1.00", "For \"Vora V3e\" the \"1.00\" firmware detected ( \"2.20\" supported )." },
        { KivModelDescriptor::v3i, "1.00", "" },
        { KivModelDescriptor::v5i, "1.00", "" },
        { KivModelDescriptor::ru70roz, "2.00", "" },
        { KivModelDescriptor::ru70roz, "1.00", "" },
        { KivModelDescriptor::ru70roz, "3.00",
          "For \"Vora RU-70roz\" the \"3.00\" firmware detected ( \"2.10\" supported )." },
        // Between two listed versions, or past the newest: no ordering test, refused like an older one.
        { KivModelDescriptor::r1ad, "1.25",
          "For \"Vora R1ad\" the \"1.25\" firmware detected ( \"1.30\" supported )." },
        { KivModelDescriptor::du50v, "3.11",
          "For \"Vora DU-50v\" the \"3.11\" firmware detected ( \"3.10\" supported )." },
        // Nothing but the whole text counts.
        { KivModelDescriptor::r1ad, "1.3", "For \"Vora R1ad\" the \"1.3\" firmware detected ( \"1.30\" supported )." },
        { KivModelDescriptor::r1ad, "", "For \"Vora R1ad\" the \"\" firmware detected ( \"1.30\" supported )." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.record.modelCode + " " + c.reported);
        const auto result = c.record.checkFirmware (c.reported);
        const bool accepted = juce::String (c.refusal).isEmpty();

        // The yes-or-no question and the Result must agree, so both are checked against the same
        // row.
        EXPECT_EQ (c.record.supportsFirmware (c.reported), accepted);
        EXPECT_EQ (result.wasOk(), accepted);
        // A successful Result has an empty error message, so this comparison holds for accepted
        // rows too.
        EXPECT_EQ (result.getErrorMessage().toStdString(), std::string (c.refusal));
    }
}

TEST (ModelDescriptor, FirmwareLetterCaseDoesNotCount)
{
    // A record made for this test, because the versions in the table hold only digits and points.
    // One version has a small letter and the other a capital, so the comparison is tried in both
    // directions.
    const KivModelDescriptor record ({ "1.0a", "1.0B" }, "test", "Vora Test");

    EXPECT_TRUE (record.supportsFirmware ("1.0A"));
    EXPECT_TRUE (record.supportsFirmware ("1.0b"));
    EXPECT_FALSE (record.supportsFirmware ("1.0c"));
}

} // namespace
