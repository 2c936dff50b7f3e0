/*
 * Holds the fixed table of pedal models and answers two questions about it: which record belongs
 * to an identity reply, and whether that record accepts a reported firmware version. A lookup goes
 * through find first; checkFirmware on the record it returns then gives either success or a
 * refusal text ready to show. The records have static storage, so the pointers and references
 * handed out stay valid while the program runs and are not the caller's to delete. They are built
 * during static initialisation, so a static object in another source file must not read them from
 * its own constructor.
 */
#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

// clang-format off
const KivModelDescriptor KivModelDescriptor::r1ad    ({ "1.21", "1.30" },                 "R1ad",    "Vora R1ad");
const KivModelDescriptor KivModelDescriptor::d1Uva   ({ "1.21", "1.30" },                 "D1Uva",   "Vora D1Uva");
const KivModelDescriptor KivModelDescriptor::v1idIV  ({ "1.21" },                         "V1id-IV", "Vora V1id-IV");
const KivModelDescriptor KivModelDescriptor::z1ed    ({ "1.21" },                         "Z1ed",    "Vora Z1ed");
const KivModelDescriptor KivModelDescriptor::z1Are   ({ "1.21" },                         "Z1Are",   "Vora Z1Are");
const KivModelDescriptor KivModelDescriptor::d1AduZ  ({ "1.21" },                         "D1Adu-Z", "Vora D1Adu-Z");
const KivModelDescriptor KivModelDescriptor::du50v   ({ "3.00", "3.10" },                 "Du50v",   "Vora DU-50v");
const KivModelDescriptor KivModelDescriptor::ra60z   ({ "2.00", "2.10" },                 "Ra60z",   "Vora RA-60z");
const KivModelDescriptor KivModelDescriptor::ru70roz ({ "1.00", "2.00", "2.10" },         "Ru70roz", "Vora RU-70roz");
const KivModelDescriptor KivModelDescriptor::q3      ({ "1.20", "1.30" },                 "Q3",      "Vora Q3");
// From here to r1Ov the model code is lower case with an extra leading v, so it cannot be derived
// from the display name.
const KivModelDescriptor KivModelDescriptor::v5i     ({ "1.00", "2.00", "3.00" },         "vv5i",    "Vora V5i");
const KivModelDescriptor KivModelDescriptor::v3e     ({ "1.10", "2.00", "2.10", "2.20" }, "vv3e",    "Vora V3e");
const KivModelDescriptor KivModelDescriptor::v3Az    ({ "1.10", "2.00", "2.10", "2.20" }, "vv3az",   "Vora V3Az");
const KivModelDescriptor KivModelDescriptor::v3i     ({ "1.00", "2.00", "2.10", "2.20" }, "vv3i",    "Vora V3i");
const KivModelDescriptor KivModelDescriptor::z1u     ({ "1.00", "1.10", "2.00" },         "vz1u",    "Vora Z1u");
const KivModelDescriptor KivModelDescriptor::r1Uv    ({ "1.00", "1.10", "2.00" },         "vr1uv",   "Vora R1Uv");
const KivModelDescriptor KivModelDescriptor::v1a     ({ "1.00", "1.10", "2.00" },         "vv1a",    "Vora V1a");
const KivModelDescriptor KivModelDescriptor::r1Ov    ({ "1.00", "1.10", "2.00" },         "vr1ov",   "Vora R1Ov");
// clang-format on

KivModelDescriptor::KivModelDescriptor (juce::StringArray firmware, juce::String code, juce::String name)
    : supportedFirmware (std::move (firmware))
    , modelCode (std::move (code))
    , displayName (std::move (name))
{
}

bool KivModelDescriptor::supportsFirmware (const juce::String& reportedVersion) const
{
    // Whole strings are compared, not numbers or ranges: with "3.00" and "3.10" listed, "3.05" and
    // "3.1" are both refused.
    return supportedFirmware.contains (reportedVersion, true);
}

const juce::String& KivModelDescriptor::getNewestFirmware() const
{
    // Newest means last in position, as nothing sorts or compares the versions; the list must not
    // be empty, or the index becomes -1.
    return supportedFirmware.getReference (supportedFirmware.size() - 1);
}

juce::Result KivModelDescriptor::checkFirmware (const juce::String& reportedVersion) const
{
    if (supportsFirmware (reportedVersion))
        return juce::Result::ok();

    // For du50v and a reported "2.00" the text reads: For "Vora DU-50v" the "2.00" firmware
    // detected ( "3.10" supported ).
    return juce::Result::fail ("For \"" + displayName + "\" the \"" + reportedVersion + "\" firmware detected ( \"" +
                               getNewestFirmware() + "\" supported ).");
}

const KivModelDescriptor* KivModelDescriptor::find (int deviceId, int subType)
{
    switch (deviceId)
    {
        case 0x58:
            return &du50v;
        case 0x5F:
            return &ra60z;
        case 0x61:
            return &ru70roz;
        case 0x63:
            return &z1ed;
        case 0x64:
            return &z1Are;
        case 0x65:
            return &r1ad;
        case 0x66:
            return &d1Uva;
        case 0x71:
            return &v1idIV;
        case 0x73:
            return &d1AduZ;
        // Leaves only this switch, and is the one way to reach the sub-type switch below: 0x6E
        // with 12 gives z1u, while 0x58 with 12 has already returned du50v.
        case fourFamilyDeviceId:
            break;
        default:
            return nullptr;
    }

    switch (subType)
    {
        case 0:
            return &v5i;
        case 2:
            return &v3e;
        case 3:
            return &v3Az;
        case 4:
            return &v3i;
        case 12:
            return &z1u;
        case 13:
            return &r1Uv;
        case 14:
            return &v1a;
        case 15:
            return &r1Ov;
        // The sub-types have gaps: 1 and 5 to 11 end here too, so callers must test for null.
        default:
            return nullptr;
    }
}

} // namespace dori
