#pragma once

#include "editor/model/Vector.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace dori
{

class KivModelDescriptor;

/** An effect-library definition: a JSON document naming the address modules are downloaded from and, per
    pedal model, the modules that exist for it with their file names and versions. Resource 50 holds one.

    Only the n/FOUR models are read ("modelId" 0x6E000000 with the sub-type in the second-lowest byte); other
    models and the names the maker uses for pedals the system does not serve are passed over. A definition that
    fails to parse leaves the library empty and says why.
*/
class ZxNEffectLibrary
{
public:
    struct DeviceModel
    {
        juce::uint32 modelId = 0;
        juce::String name;
        juce::String pictureUrl;
    };

    struct EffectModel
    {
        int effectId = 0;
        juce::String fileName;
        juce::String version;
        juce::uint32 modelMask = 0; ///< the bits of every model that lists the effect
    };

    using Effects = Vector<std::shared_ptr<EffectModel>>;

    /** Parses the text, or resource 50 when the text is empty. */
    explicit ZxNEffectLibrary (const juce::String& json = {});
    virtual ~ZxNEffectLibrary();

    /** Replaces the library with the definition; on failure the library is empty. */
    juce::Result parse (const juce::String& json);

    const juce::Result& getResult() const { return result; }
    const juce::String& getDownloadUrl() const { return downloadUrl; }
    const Vector<std::shared_ptr<DeviceModel>>& getModels() const { return models; }
    const Effects& getEffects() const { return effects; }

    /** The entry of the effect; null when the library has none. */
    std::shared_ptr<EffectModel> findEffect (int effectId) const;

    /** Appends the other library's effects whose id this one lacks. */
    void getAddedEffects (const ZxNEffectLibrary& other, Effects& added) const;

    /** Appends the other library's entries of the ids both hold whose file name, version or model mask differ. */
    void getChangedEffects (const ZxNEffectLibrary& other, Effects& changed) const;

    /** The same numbers of models and effects, and none added or changed. */
    bool isSameAs (const ZxNEffectLibrary& other) const;

    //==============================================================================
    /** A model id of the library: its bit in an effect's model mask, 0 for an id the family does not have. */
    static juce::uint32 getModelBit (juce::uint32 modelId);

    /** The system's record of the model (names, supported firmware); null for an id outside the family. */
    static const KivModelDescriptor* getModelDescriptor (juce::uint32 modelId);

    /** The framework's JSON reader, refusing text nested deeper than maxJsonDepth: that reader descends once
        per level, so a few thousand opening brackets would exhaust the stack.
    */
    static juce::Result parseJson (const juce::String& text, juce::var& result);

    static constexpr int maxJsonDepth = 64;

    /** "0x6E000300" and "6E000300" alike; leading and trailing blanks ignored. */
    static juce::uint32 parseHex (const juce::String& text);

private:
    juce::Result result{ juce::Result::ok() };
    juce::String downloadUrl;
    Vector<std::shared_ptr<DeviceModel>> models;
    Effects effects;

    JUCE_DECLARE_NON_COPYABLE (ZxNEffectLibrary)
};

} // namespace dori
