// Feeds arbitrary bytes to the n/FOUR patch parser, and rebuilds whatever parsed: the rebuilt blob must parse
// again, to the same fields (name, description, volume, Rhythm and Looper units, processing-limit bits and the
// chain with each effect's on state and parameter values).
//
// Input: one byte choosing the model (even: a V3i, odd: a Z1u, whose chains are padded), then the blob.
// The catalogue is the embedded one.

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/wiring/KivWiring.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

/** The model objects' owners, kept in globals so that the leak check at exit sees them as still held. */
std::shared_ptr<dori::KivDevice>* owners[2] = {};
dori::ZxNDevice* nModel = nullptr;
dori::ZxNDevice* fourModel = nullptr;

dori::ZxNDevice* makeModel (int slot, int subType)
{
    owners[slot] =
        new std::shared_ptr<dori::KivDevice> (dori::ZxNModelFactory::createDevice (nullptr, subType, "fuzz"));
    auto* device = dynamic_cast<dori::ZxNDevice*> (owners[slot]->get());
    device->setReadingIdentity (subType, "2.20");
    device->getEffectFactory();
    return device;
}

/** Names the field that came back different before the abort, which libFuzzer reports with the input. */
void check (bool condition, const char* what)
{
    if (condition)
        return;

    std::fprintf (stderr, "zxn_patch_fuzzer: the rebuilt patch differs: %s\n", what);
    std::abort();
}

void compareChains (const dori::ZxNPatchData& a, const dori::ZxNPatchData& b)
{
    dori::KivEffectInfoSet first, second;
    int p1 = 0, p2 = 0;
    a.getEffects (first, p1);
    b.getEffects (second, p2);
    check (first.effects.size() == second.effects.size(), "first.effects.size() == second.effects.size()");

    for (size_t i = 0; i < first.effects.size(); ++i)
    {
        const auto& x = first.effects[i];
        const auto& y = second.effects[i];
        check (x->getId() == y->getId(), "x->getId() == y->getId()");
        check ((x->getOnState() & 1) == y->getOnState(), "(x->getOnState() & 1) == y->getOnState()");

        for (int p = 0; p < x->getNumParams(); ++p)
            check (x->getParamValue (p) == y->getParamValue (p), "x->getParamValue (p) == y->getParamValue (p)");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    dori::KivWiring::install();
    dori::ZxNPatchData::setWarningSink ([] (const juce::String&) {});
    nModel = makeModel (0, 4);
    fourModel = makeModel (1, 12);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    auto* device = (data[0] & 1) != 0 ? fourModel : nModel;
    auto bytes = std::make_shared<dori::KivRawPresetData> (data + 1, (int)size - 1);

    dori::ZxNPatchData patch (device);

    if (patch.setRawData (bytes).failed())
    {
        // Nothing of a refused blob is used, and its bytes are never rebuilt.
        check (! patch.isReadable(), "! patch.isReadable()");
        check (! patch.rebuildRawData(), "! patch.rebuildRawData()");
        return 0;
    }

    auto rebuilt = patch.buildBlob();
    dori::ZxNPatchData again (device);
    const auto result = again.setRawData (std::make_shared<dori::KivRawPresetData> (
        static_cast<const juce::uint8*> (rebuilt.getData()), (int)rebuilt.getSize()));
    check (result.wasOk(), "result.wasOk()");

    // The name field holds 10 bytes: a longer UTF-8 form keeps its start.
    if (patch.getName().getNumBytesAsUTF8() <= (size_t)dori::ZxNPatchData::nameSize)
        check (again.getName() == patch.getName(), "again.getName() == patch.getName()");

    check (again.getDescription() == patch.getDescription(), "again.getDescription() == patch.getDescription()");
    check (again.getVolume() == patch.getVolume(), "again.getVolume() == patch.getVolume()");
    check (again.getRhythmUnit() == patch.getRhythmUnit(), "again.getRhythmUnit() == patch.getRhythmUnit()");
    check (again.getLooperUnit() == patch.getLooperUnit(), "again.getLooperUnit() == patch.getLooperUnit()");
    check (again.getLimitBits() == patch.getLimitBits(), "again.getLimitBits() == patch.getLimitBits()");
    check (again.getFamilyType() == patch.getFamilyType(), "again.getFamilyType() == patch.getFamilyType()");
    check (again.getModelMask() == patch.getModelMask(), "again.getModelMask() == patch.getModelMask()");
    compareChains (patch, again);
    return 0;
}
