#pragma once

#include <juce_core/juce_core.h>

namespace dori
{

/** What the program knows of one pedal model before it talks to one: the names under which it is shown
    and filed, and the firmware versions it works with.

    Every record is a constant made before main runs. The probe finds a record by the identity reply's
    device id and sub-type; the model classes, the patch conversion and the supported-devices list read
    the record of their model directly.
*/
class KivModelDescriptor
{
public:
    KivModelDescriptor (juce::StringArray supportedFirmware, juce::String modelCode, juce::String displayName);

    /** Four characters each, oldest first; the last is the newest. */
    const juce::StringArray supportedFirmware;

    /** Returned by the model's getModelCode; patch files, backup names and settings keys use it. */
    const juce::String modelCode;

    /** The name under which a found pedal is listed, and then the device's name. */
    const juce::String displayName;

    /** True when the reported version equals one of the list, letter case ignored. A version between two
        entries or past the newest is refused like an older one: the pedals change their protocol between
        releases, so only versions that were tried are accepted.
    */
    bool supportsFirmware (const juce::String& reportedVersion) const;

    /** The version the probe names when it refuses a pedal. */
    const juce::String& getNewestFirmware() const;

    /** Success when the version is supported, else the probe's refusal text naming the newest version. */
    juce::Result checkFirmware (const juce::String& reportedVersion) const;

    /** The record for an identity reply; null when the system knows no such model (device id 0, an id
        not in the table, or an n/FOUR sub-type it does not list). The sub-type counts only for id 0x6E.
    */
    static const KivModelDescriptor* find (int deviceId, int subType);

    static const KivModelDescriptor r1ad;
    static const KivModelDescriptor d1Uva;
    static const KivModelDescriptor v1idIV;
    static const KivModelDescriptor z1ed;
    static const KivModelDescriptor z1Are;
    static const KivModelDescriptor d1AduZ;
    static const KivModelDescriptor du50v;
    static const KivModelDescriptor ra60z;
    static const KivModelDescriptor ru70roz;
    static const KivModelDescriptor q3; // never chosen by the probe; its class keeps names of its own
    static const KivModelDescriptor v5i;
    static const KivModelDescriptor v3e;
    static const KivModelDescriptor v3Az;
    static const KivModelDescriptor v3i;
    static const KivModelDescriptor z1u;
    static const KivModelDescriptor r1Uv;
    static const KivModelDescriptor v1a;
    static const KivModelDescriptor r1Ov;

    /** Device id of the n/FOUR family, the one id whose sub-type chooses the model. */
    static constexpr int fourFamilyDeviceId = 0x6E;

private:
    JUCE_DECLARE_NON_COPYABLE (KivModelDescriptor)
};

} // namespace dori
