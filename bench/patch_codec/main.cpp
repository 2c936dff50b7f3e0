// Packing and unpacking classic patches, one model per layout: the Z1Are (1on layout, with the amplifier
// flags and the expression pedal), the DU-50V (ZivuvOzoru layout, with the parameter-8 flags) and the RA-60Z.
// Every patch is full (as many effects as the layout has units), drawn from the shipped catalogue with random
// values in range. Items per second are patches per second.
//
//   pack:          setEffects with a set that differs from the message's (every call rewrites it): a fresh
//                  empty patch from the catalogue, every field written, the amplifier rule, the comparison
//                  and the copy into the cell's message.
//   unpack:        attaching another message, which decodes it into the codec's fields.
//   unpackToSet:   the same and then the effect set the editor shows (a copy of each catalogue entry).
//   construct:     a new codec for a model (its bit maps built), as the device makes one per cell and the
//                  catalogue one per patch it checks or converts.
//
//   corvane-bench-patch-codec [--benchmark_repetitions=5 ...]     (build with CMAKE_BUILD_TYPE=Release)

#include "common/app/BinResManager.h"
#include "editor/devices/classic/Dori1onEffectFactory.h"
#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/classic/DoriZoEffectFactory.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivParamInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/wiring/KivWiring.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

namespace
{

constexpr int z1are = 0x64;
constexpr int du50v = 0x58;
constexpr int ra60z = 0x5F;

/** An unopened pedal of the model with its shipped catalogue (no pictures, no rank file). */
class BenchDevice : public dori::KivDevice
{
public:
    explicit BenchDevice (int id)
        : KivDevice (nullptr, "Bench " + juce::String::toHexString (id), (juce::uint8)id)
    {
        firmwareVersion = "1.30";

        if (id == z1are)
            effectFactory = std::make_shared<dori::Dori1onEffectFactory> (this);
        else
            effectFactory = std::make_shared<dori::DoriZoEffectFactory> (this);
    }

    ~BenchDevice() override { effectFactory.reset(); }

    bool hasExpressionPedal() const override { return getDeviceId() == z1are; }
};

/** Two full patches of a model, as effect sets and as packed messages. */
struct Patches
{
    explicit Patches (int model)
        : device (model)
    {
        auto& catalogue = *device.getEffectFactory();
        juce::Array<int> ids;
        catalogue.getVisibleEffectIds (ids);

        dori::DoriPatchData codec (&device);
        std::mt19937 random ((unsigned)model);

        for (int which = 0; which < 2; ++which)
        {
            auto& set = sets[which];

            for (int unit = 0; unit < codec.getUnitCount(); ++unit)
            {
                auto effect = catalogue.getEffectInfo (ids[(int)(random() % (unsigned)ids.size())])->clone();
                effect->setOnState (1);

                for (int p = 0; p < effect->getNumParams(); ++p)
                    effect->setParamValue (p, (int)(random() % (unsigned)(effect->getParam (p)->getMax() + 1)));

                set.effects.push_back (effect);
            }

            set.volume = 60 + which;
            messages[which] = catalogue.createDefaultPatch (model);
            codec.setRawData (messages[which]);
            codec.setName (which == 0 ? "Bench A" : "Bench B");
            codec.setEffects (set, 0);
        }
    }

    BenchDevice device;
    dori::KivEffectInfoSet sets[2];
    std::shared_ptr<dori::KivRawPresetData> messages[2];
};

Patches& patchesOf (int model)
{
    static std::map<int, std::unique_ptr<Patches>> all;
    auto& patches = all[model];

    if (patches == nullptr)
    {
        // The catalogue documents only: the pictures are not needed to code patches.
        dori::DoriEffectFactory::setResourceReader (
            [] (int id, juce::MemoryBlock& content) {
                return id != dori::DoriEffectFactory::picturesResource && cmn::BinResManager::getResource (id, content);
            });

        patches = std::make_unique<Patches> (model);
    }

    return *patches;
}

const char* layoutName (int model)
{
    return model == z1are ? "1on (Z1Are)" : model == du50v ? "ZivuvOzoru (DU-50V)" : "RA-60Z";
}

void pack (benchmark::State& state)
{
    const auto model = (int)state.range (0);
    auto& patches = patchesOf (model);

    dori::DoriPatchData codec (&patches.device);
    codec.setRawData (dori::KivRawPresetData::clone (*patches.messages[0]));

    int which = 1;
    int changed = 0;

    for (auto _ : state)
    {
        changed += codec.setEffects (patches.sets[which], 0) ? 1 : 0;
        which ^= 1;
    }

    if (changed != (int)state.iterations())
        state.SkipWithError ("a pack did not change the message");

    state.SetItemsProcessed ((int64_t)state.iterations());
    state.SetLabel (layoutName (model));
}

/** Reads the two messages in turn; intoSet makes each reading also hand its effects out as a set. */
template<bool intoSet>
void readMessages (benchmark::State& state)
{
    const auto model = (int)state.range (0);
    auto& patches = patchesOf (model);

    dori::DoriPatchData codec (&patches.device);
    int which = 0;

    for (auto _ : state)
    {
        codec.setRawData (patches.messages[which]);

        if constexpr (intoSet)
        {
            dori::KivEffectInfoSet set;
            int editSlot = 0;
            codec.getEffects (set, editSlot);
            benchmark::DoNotOptimize (set.effects.data());
        }
        else
        {
            benchmark::DoNotOptimize (codec.getEffectsCount());
        }

        which ^= 1;
    }

    state.SetItemsProcessed ((int64_t)state.iterations());
    state.SetLabel (layoutName (model));
}

void unpack (benchmark::State& state)
{
    readMessages<false> (state);
}

void unpackToSet (benchmark::State& state)
{
    readMessages<true> (state);
}

void construct (benchmark::State& state)
{
    const auto model = (int)state.range (0);
    auto& patches = patchesOf (model);

    for (auto _ : state)
    {
        dori::DoriPatchData codec (&patches.device);
        benchmark::DoNotOptimize (codec.getUnitCount());
    }

    state.SetItemsProcessed ((int64_t)state.iterations());
    state.SetLabel (layoutName (model));
}

} // namespace

BENCHMARK (pack)->Arg (z1are)->Arg (du50v)->Arg (ra60z);
BENCHMARK (unpack)->Arg (z1are)->Arg (du50v)->Arg (ra60z);
BENCHMARK (unpackToSet)->Arg (z1are)->Arg (du50v)->Arg (ra60z);
BENCHMARK (construct)->Arg (z1are)->Arg (du50v)->Arg (ra60z);

int main (int argc, char** argv)
{
    dori::KivWiring::install();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
