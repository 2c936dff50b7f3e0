#include "editor/online/KivUploadPatchData.h"

// A stand-in of the record's source so that the forms link on their own branch; the record's real source
// replaces this file when the branches meet.

namespace dori
{

KivUploadPatchData& KivUploadPatchData::operator= (const KivUploadPatchData& other)
{
    cell = other.cell;
    deviceIdText = other.deviceIdText;
    deviceSubTypeText = other.deviceSubTypeText;
    shareId = other.shareId;
    firmware = other.firmware;
    title = other.title;
    comments = other.comments;
    optimizedFor = other.optimizedFor;
    patchFileName = other.patchFileName;
    cellNumberText = other.cellNumberText;
    cellName = other.cellName;
    displayName = other.displayName;
    description = other.description;
    effectCount = other.effectCount;
    settings = other.settings;
    volume = other.volume;
    dsp = other.dsp;
    chainImage = other.chainImage;
    rawData = other.rawData;
    patchFileData = other.patchFileData;
    return *this;
}

juce::String KivUploadPatchData::fillFromDevice (KivDevice* device)
{
    return device == nullptr ? "Unable to read the device data" : juce::String();
}

} // namespace dori
