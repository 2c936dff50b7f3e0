#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivDevice;
class KivEffectInfoSet;
class KivRawPresetData;

/** Everything sent to the forum when the user shares the patch of the device's current cell: identifying
    texts of the device and the cell, the patch file itself, a picture of the effect chain and a BB-code
    listing of the patch's settings. The record owns all its data: the raw patch is a private copy.
*/
class KivUploadPatchData
{
public:
    KivUploadPatchData() = default;
    KivUploadPatchData (const KivUploadPatchData& other) { *this = other; }
    virtual ~KivUploadPatchData() = default;

    KivUploadPatchData& operator= (const KivUploadPatchData& other);

    /** Fills every field but title, comments and optimizedFor from the device's current cell. Empty on
        success, else "Unable to read the device data", "Unable to create temp patch file" or "Unable to
        read patch data"; fields filled before a failure keep their values.
    */
    juce::String fillFromDevice (KivDevice* device);

    /** The chain picture of a cell: (149 n + 194) x 128 for n effects, or null when there is nothing to draw. */
    static juce::Image createChainImage (KivDevice* device, int cell);

    /** The forum's BB-code listing of an effect set, in chain order. */
    static juce::String createSettingsText (const KivEffectInfoSet& effects);

    int getEffectCount() const { return effectCount; }

    int cell = 0;
    juce::String deviceIdText;
    juce::String deviceSubTypeText;
    juce::String shareId;
    juce::String firmware;
    juce::String title;
    juce::String comments;
    juce::String optimizedFor;
    juce::String patchFileName;
    juce::String cellNumberText;
    juce::String cellName;
    juce::String displayName;
    juce::String description;
    int effectCount = 0;
    juce::String settings;
    juce::String volume;
    juce::String dsp;
    juce::Image chainImage;
    std::shared_ptr<KivRawPresetData> rawData;
    juce::MemoryBlock patchFileData;
};

} // namespace dori
