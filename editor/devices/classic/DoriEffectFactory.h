#pragma once

#include "editor/model/KivEffectFactory.h"

#include <functional>
#include <memory>

namespace dori
{

class KivEffectInfo;

/** The effect catalogue of the classic pedals (the 1on and ZivuvOzoru families).

    The constructor loads the family's catalogue document, keeping only what the connected model and its
    firmware offer, and attaches a picture to each effect. The catalogue also holds the built-in empty patch
    of every classic model and admits patches from files and from other models: it tells which models are
    compatible, checks a patch record against the device and rewrites a patch of another 1on model for this
    one.

    Tiles are patch-editor classes, a library above this one: the catalogue makes them through the maker
    that the patch editor installs (DoriEffectTileMaker::install, in the program's one installation call).
    The two family classes supply the model names of the properties record.
*/
class DoriEffectFactory : public KivEffectFactory
{
public:
    /** Makes the tile of an effect copy with the catalogue's picture for it. */
    using EffectCompMaker = std::function<KivEffectComp*(const std::shared_ptr<KivEffectInfo>&, const juce::Image&)>;

    /** Reads the content of one embedded resource; false when there is none. */
    using ResourceReader = std::function<bool (int resourceId, juce::MemoryBlock& content)>;

    /** The resources a classic catalogue reads. */
    static constexpr int picturesResource = 40;
    static constexpr int oneOnCatalogueResource = 41;
    static constexpr int zivuvOzoruCatalogueResource = 43;

    /** The id of the amplifier category, the same in both catalogues. */
    static constexpr int ampGroupId = 3;

    /** Loads the catalogue for the device's model and firmware: the device must have identified itself (or
        be a model object made for a known id) before its catalogue is made.
    */
    explicit DoriEffectFactory (KivDevice* device);
    ~DoriEffectFactory() override;

    //==============================================================================
    /** Installed by the patch editor; making a tile before that throws, naming the maker. */
    static void setEffectCompMaker (EffectCompMaker maker);

    /** Where catalogues read their resources (tests hand in small catalogues and picture archives); an
        empty reader goes back to the embedded resources. Catalogues made afterwards see the change.
    */
    static void setResourceReader (ResourceReader reader);

    //==============================================================================
    /** A new tile for the effect copy, drawn with its background and the catalogue's picture of its id (the
        default picture when there is none); null for no effect. The caller owns the tile.
    */
    KivEffectComp* createEffectComp (const std::shared_ptr<KivEffectInfo>& effect) override;

    /** The built-in empty patch of the classic model with that device id, named "Empty"; empty for any other
        id. It does not depend on this catalogue's own device.
    */
    std::shared_ptr<KivRawPresetData> createDefaultPatch (int deviceId) override;

    /** True for this device's own id and for every model whose patches can be converted for it. */
    bool isCompatibleDevice (int deviceId) override;

    /** Always empty: the classic pedals have no single-patch file format of their own. */
    std::shared_ptr<KivPresetInfo> createPresetFromNativeData (const juce::MemoryBlock& data) override;

    /** Checks the record's length, model, version and effects against this device. With allowConversion a
        patch of another 1on model is first rewritten for this one (the record then holds the new patch).
        A failure names the first check that failed and leaves the record as it was.
    */
    juce::Result validatePatch (std::shared_ptr<KivPresetInfo>& preset, bool allowConversion) override;

    //==============================================================================
    /** Rewrites a patch of another 1on model for this device: name, patch values and the effects this
        catalogue knows (the others are left out and the later ones move up). True when the record now
        holds a patch of this device; on false the record is unchanged. Only an identified device converts.
    */
    bool convertPatch (std::shared_ptr<KivPresetInfo>& preset);

    /** An unopened device of the model with that id, to read its patches with, when this device accepts
        them; else empty. It has no firmware text and lives only as long as the caller keeps it.
    */
    std::shared_ptr<KivDevice> makeModelDevice (int deviceId);

    /** The (major, minor) numbers of a version text such as "1.30" (1, 30); both 0 when the text has
        fewer than two "."-separated parts. Each part reads its leading decimal digits.
    */
    static void parseVersion (const juce::String& version, int& major, int& minor);

    /** True when the effect belongs to the amplifier category. */
    static bool isAmpEffect (const std::shared_ptr<KivEffectInfo>& effect);
    using KivEffectFactory::isAmpEffect;

    /** The effect's version digit for model 1 to 7 (digit model - 1 of its mask); the whole mask for any
        other model; 0 for no effect.
    */
    static int getVersionDigit (const std::shared_ptr<KivEffectInfo>& effect, int model);

    /** Writes the loaded catalogue as a catalogue document (root "effects", one "group" per category). */
    juce::Result writeCatalogue (const juce::File& file) const;

protected:
    /** Fills a properties record; the families give the model name of each version digit. */
    std::shared_ptr<KivEffectProperties> makeEffectProperties (const std::shared_ptr<KivEffectInfo>& effect,
                                                               const juce::StringArray& modelNames);

private:
    void buildCatalogue();

    JUCE_DECLARE_NON_COPYABLE (DoriEffectFactory)
};

} // namespace dori
