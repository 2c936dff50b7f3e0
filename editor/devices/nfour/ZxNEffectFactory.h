#pragma once

#include "editor/model/KivEffectFactory.h"

#include <functional>

namespace dori
{

class ZxNDevice;

/** The effect catalogue of the n and FOUR pedals, read from the family's one effects document (resource 53)
    with the version digit of the connected model and firmware.

    It also admits patches from files: a single-patch file of the family becomes a patch record of the model
    that wrote it, and a patch of another model of the family is converted for the connected one by reading
    it through a temporary device of its own model (with the firmware that wrote it, so that the effects that
    firmware offers are known) and rebuilding it here.

    Effect tiles, properties and the pedal's effect list come with the effect modules; until then the
    catalogue makes no tiles and no properties records.
*/
class ZxNEffectFactory : public KivEffectFactory
{
public:
    using ResourceReader = std::function<bool (int resourceId, juce::MemoryBlock& content)>;

    static constexpr int catalogueResource = 53;
    static constexpr int rhythmGroupId = 20;

    static constexpr const char* cannotConvertText = "Unable to convert the patch data";

    explicit ZxNEffectFactory (KivDevice* device);
    ~ZxNEffectFactory() override;

    /** Tests hand in a catalogue of their own; an empty reader goes back to the embedded resource. */
    static void setResourceReader (ResourceReader reader);

    /** The digit mask and highest version of a model (sub-type) and firmware; both 0 for an unknown model. */
    static void chooseVersion (int subType, const juce::String& firmware, int& versionMask, int& maxVersion);

    void initialize() override;
    KivEffectComp* createEffectComp (const std::shared_ptr<KivEffectInfo>&) override { return nullptr; }

    /** An empty patch of the connected model ("Empty", volume 100, one empty effect; five on a FOUR pedal). */
    std::shared_ptr<KivRawPresetData> createDefaultPatch (int deviceId) override;

    bool isCompatibleDevice (int deviceId) override;
    std::shared_ptr<KivEffectProperties> createEffectProperties (const std::shared_ptr<KivEffectInfo>&) override
    {
        return {};
    }

    /** A record of the bytes of a "vptc" file: empty when they are longer than a patch, do not parse, or come
        from a model the family cannot read them for.
    */
    std::shared_ptr<KivPresetInfo> createPresetFromNativeData (const juce::MemoryBlock& data) override;

    juce::Result validatePatch (std::shared_ptr<KivPresetInfo>& preset, bool allowConversion) override;

    /** Rewrites the record in place as a patch of the connected model; false leaves it as it was. */
    bool convertPatch (std::shared_ptr<KivPresetInfo>& preset);

    /** An unopened device of the family's model with that family type and model mask, named "tmp_dev"; empty
        for a pair no model has.
    */
    std::shared_ptr<KivDevice> makeTempDevice (int familyType, juce::uint64 modelMask,
                                               const juce::String& firmware = {});

private:
    ZxNDevice* getZxNDevice() const;

    JUCE_DECLARE_NON_COPYABLE (ZxNEffectFactory)
};

} // namespace dori
