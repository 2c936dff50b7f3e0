#pragma once

#include "common/app/DocBase.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace dori
{

class KivDescManager;
class KivDeviceManager;
class KivEffectFactory;
class KivEffectInfoSet;
class KivRawPresetData;

/** The abstract pedal document: the one interface through which editors, files, backups and online
    sharing talk to a pedal of any family.

    The model library talks to a device only through the virtual operations and the inline accessors
    declared here, so that it needs this declaration but none of the device library's code.
*/
class KivDevice : public cmn::DocBase
{
public:
    KivDevice (KivDeviceManager* manager, const juce::String& deviceName, juce::uint8 deviceId);
    ~KivDevice() override;

    //==============================================================================
    virtual int getDeviceType() const { return deviceId; }
    virtual std::shared_ptr<KivEffectFactory> createEffectFactory();
    virtual std::shared_ptr<KivDescManager> createDescManager();
    virtual void initDescManager (std::shared_ptr<KivDescManager>&) {}

    virtual int getModelIndex() const { return 0; }
    virtual juce::String getManufacturerName() const { return {}; }
    virtual juce::String getModelCode() const { return {}; }
    virtual juce::String getPatchFamilyCode() const { return {}; }
    virtual juce::StringArray getCompatibleModelCodes() const { return {}; }
    virtual int getCellCount() const { return 0; }
    virtual int getMaxEffects() const { return 0; }
    virtual int getPatchNameLength() const { return 0; }
    virtual int getCurrentCell() const { return currentCell; }
    virtual juce::String getCellNumberText (int cell) const { return juce::String (cell); }
    virtual juce::String getCellName (int cell);
    virtual void setCellName (int, const juce::String&) {}
    virtual juce::String getCellDescription (int cell);
    virtual void setCellDescription (int cell, const juce::String& description);
    virtual void setCellRawData (int cell, const std::shared_ptr<KivRawPresetData>& data);
    virtual const std::shared_ptr<KivRawPresetData>& getCellRawData (int cell);
    virtual void getCellEffects (int, KivEffectInfoSet&, int*) {}
    virtual bool setCellEffects (int, const KivEffectInfoSet&, int) { return false; }

    //==============================================================================
    /** The catalogue, description store: made on first use. */
    virtual std::shared_ptr<KivEffectFactory> getEffectFactory();
    virtual std::shared_ptr<KivDescManager> getDescManager();

    KivDeviceManager* getDeviceManager() const { return deviceManager; }
    const juce::String& getDeviceName() const { return deviceName; }
    juce::uint8 getDeviceId() const { return deviceId; }
    juce::uint8 getDeviceSubType() const { return deviceSubType; }
    const juce::String& getFirmwareVersion() const { return firmwareVersion; }

    /** Guards the cell data, the current cell and the identity fields. Recursive. */
    juce::CriticalSection& getLock() const { return deviceLock; }

protected:
    /** Cells as the default operations keep them; families that hold more keep their own. */
    juce::Array<std::shared_ptr<KivRawPresetData>> cells;

    KivDeviceManager* deviceManager;
    std::shared_ptr<KivEffectFactory> effectFactory;
    std::shared_ptr<KivDescManager> descManager;
    juce::uint8 deviceId;
    juce::uint8 deviceSubType = 255;
    juce::String firmwareVersion;
    juce::String deviceName;
    int currentCell = -1;
    mutable juce::CriticalSection deviceLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivDevice)
    JUCE_DECLARE_NON_COPYABLE (KivDevice)
};

} // namespace dori
