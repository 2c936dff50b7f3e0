#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace dori
{

/** The patches the classic pedals (1on and ZivuvOzoru) hold when they leave the factory: this project's own
    set, packed by the classic codec into real patch messages of each model.

    The virtual pedals start with it, and the built-in description lists of the 1on models (resources 44 to
    47) are written from it (tools/factory_set), so a cell that still holds its factory patch finds its
    description by its patch key. One table feeds every model: the bass rows the R1ad, D1Uva and RA-60Z, the
    guitar rows the Z1ed, V1id-IV, Z1Are, D1Adu-Z and DU-50V, a share of both the RU-70ROZ.

    The V1id-IV and the D1Adu-Z carry the factory patches of the Z1ed and the Z1Are and share their description
    lists (one resource each). Their messages differ in the device id byte, which the patch key covers, so
    each shared list holds the keys of both models' patches.

    Each model's set is packed once, on first use, from the embedded catalogues (never from a stand-in that
    tests install), with only the effects that every firmware of the model offers.
*/
class ClassicFactorySet
{
public:
    /** One effect of a factory chain, as packed. */
    struct Unit
    {
        juce::String effect; ///< the effect's catalogue name
        bool on = true;
        std::vector<int> params; ///< every parameter value of the effect; empty when the catalogue lacks it
    };

    struct Patch
    {
        juce::String name;        ///< as the pedal shows it, ten characters at most
        juce::String description; ///< the text of the built-in list
        std::vector<Unit> units;
        juce::MemoryBlock message; ///< the whole patch message F0 52 00 dd 28 ... F7
    };

    /** The factory patches of the classic model with this SysEx device id, in cell order (100 on the 1on
        models, 50 on the ZivuvOzoru models); empty for any other id. Any thread.
    */
    static const std::vector<Patch>& getPatches (int deviceId);

    /** The built-in description list of the 1on model with this device id, as the resource holds it: a
        "desc_list" document with one "desc" per factory patch, "uid" its patch key in lower-case hexadecimal
        and "name" its description. The V1id-IV and the D1Adu-Z get the list of the Z1ed and the Z1Are, which
        holds the entries of both models, the first model's patches first. Empty for the ZivuvOzoru models
        and any other id.
    */
    static juce::String createDescriptionList (int deviceId);

private:
    ClassicFactorySet() = delete;
};

} // namespace dori
