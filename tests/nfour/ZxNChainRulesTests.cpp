/*
 * Checks the rules a patch applies when a whole chain of effects is handed to it: one rhythm and
 * one looper, a DSP sum below 100, a limited number of units and a fixed patch size. A typical
 * test builds a set with chainOf, passes it to setEffects and then looks at the collected
 * warnings, the chain's ids and the raw bytes. A refused chain leaves the former one in place
 * while setEffects still returns true, so the return value alone does not tell acceptance.
 */
#include "editor/devices/nfour_models/DoriV3i.h"
#include "editor/devices/nfour_models/DoriZ1u.h"
#include "tests/nfour/NFourCatalogueFixture.h"

namespace test
{
namespace
{
using dori::ZxNPatchData;

// Starts with squeeze and rhythm already in a V3i patch, the chain that a refusal has to leave
// standing.
class ZxNChainRules : public NFourCatalogue
{
protected:
    void SetUp() override
    {
        NFourCatalogue::SetUp();
        device = model (dori::DoriV3i::identitySubType);
        patch = std::make_unique<ZxNPatchData> (device.get());

        dori::KivEffectInfoSet set;
        chainOf (*device, { squeeze, rhythm }, set);
        ASSERT_TRUE (patch->setEffects (set, 0, true));
        former = bytesOf (patch->getRawData());
    }

    std::vector<int> chainIds() const
    {
        std::vector<int> ids;

        for (const auto& effect : patch->getChain())
            ids.push_back (effect->getId());

        return ids;
    }

    // Declared before patch so that it is destroyed after it, as the patch was constructed with a
    // raw pointer to this device.
    std::shared_ptr<dori::ZxNDevice> device;
    std::unique_ptr<ZxNPatchData> patch;
    juce::MemoryBlock former;
};

TEST_F (ZxNChainRules, TheSameChainWithAnotherEditPositionOnlyMovesThePosition)
{
    dori::KivEffectInfoSet set;
    int position = 0;
    // Feeding back the patch's own set makes the edit position the only difference, and for that
    // setEffects returns false.
    patch->getEffects (set, position);

    EXPECT_FALSE (patch->setEffects (set, 1, true));
    EXPECT_EQ (patch->getEditPosition(), 1);
    EXPECT_EQ (bytesOf (patch->getRawData()), former);
}

TEST_F (ZxNChainRules, ASecondRhythmOrLooperIsRefusedWithItsTextAndTheFormerChainStays)
{
    // looper and looperStereo are separate effects but share one limit, and the heavy between them
    // shows that the two need not be neighbours.
    const struct
    {
        std::initializer_list<int> chain;
        const char* text;
    } cases[] = {
        { { squeeze, rhythm, rhythm }, "Only one instance of 'Rhythm' is allowed." },
        { { looper, heavy, looperStereo }, "Only one instance of 'Looper' is allowed." },
    };

    for (const auto& c : cases)
    {
        warnings.clear();
        dori::KivEffectInfoSet set;
        chainOf (*device, c.chain, set);
        // Changed together with the bad chain to show that a refusal covers the effects but not
        // the volume.
        set.volume = 90;

        EXPECT_TRUE (patch->setEffects (set, 0, true));
        EXPECT_EQ (warnings, juce::StringArray (c.text));
        EXPECT_EQ (chainIds(), (std::vector<int>{ squeeze, rhythm }));
        EXPECT_EQ (patch->getVolume(), 90) << "the volume is still taken";
    }
}

TEST_F (ZxNChainRules, TheDspSumRefusesTheEffectThatReaches100AndAcceptsJustBelow)
{
    // 60 + 40 = 100 is refused while 60 + 39.99 = 99.99 passes, so the limit itself is already too
    // much.
    const struct
    {
        double lastLoad;
        bool accepted;
    } cases[] = { { 40.0, false }, { 39.99, true } };

    for (const auto& c : cases)
    {
        warnings.clear();
        dori::KivEffectInfoSet set;
        chainOf (*device, { heavy, stack }, set);
        set.effects[0]->setDspLoad (60.0);
        set.effects[1]->setDspLoad (c.lastLoad);

        EXPECT_TRUE (patch->setEffects (set, 0, true));

        if (c.accepted)
        {
            EXPECT_TRUE (warnings.isEmpty());
            EXPECT_EQ (chainIds(), (std::vector<int>{ heavy, stack }));
            EXPECT_NEAR (patch->getDspLoad(), 99.99, 1e-9);
        }
        else
        {
            EXPECT_EQ (warnings, juce::StringArray ("Unable to add 'Stack' because the DSP load limit was exceeded."));
            EXPECT_EQ (chainIds(), (std::vector<int>{ squeeze, rhythm }));
        }

        // Back to the starting chain for the next case.
        dori::KivEffectInfoSet start;
        chainOf (*device, { squeeze, rhythm }, start);
        patch->setEffects (start, 0, false);
    }
}

TEST_F (ZxNChainRules, RhythmAndLooperUnitsCountTheUnitsBeforeThem)
{
    const struct
    {
        std::initializer_list<int> chain;
        // Units are numbered from 1, and 0 means absent. A stack takes two units, so the rhythm
        // after it lands on 3 and the looper on 4.
        int rhythmUnit, looperUnit;
    } cases[] = { { { rhythm, looper }, 1, 2 }, { { stack, rhythm, looper }, 3, 4 }, { { squeeze }, 0, 0 } };

    for (const auto& c : cases)
    {
        dori::KivEffectInfoSet set;
        chainOf (*device, c.chain, set);
        patch->setEffects (set, 0, true);

        const auto blob = bytesOf (patch->getRawData());
        // Points into blob, which must therefore outlive both reads; the getters are given the
        // address 8 bytes past the chunk's start.
        const auto* pprm = static_cast<const juce::uint8*> (blob.getData()) + chunkAt (blob, "PPRM") + 8;
        EXPECT_EQ (ZxNPatchData::getPprmRhythmUnit (pprm), c.rhythmUnit);
        EXPECT_EQ (ZxNPatchData::getPprmLooperUnit (pprm), c.looperUnit);
    }
}

TEST_F (ZxNChainRules, AnEmptySetStoresOneEmptyEffectAndAFourPedalPadsToFiveCopies)
{
    dori::KivEffectInfoSet none;
    none.volume = 100;
    EXPECT_TRUE (patch->setEffects (none, 3, true));
    EXPECT_EQ (chainIds(), (std::vector<int>{ 0 }));
    EXPECT_EQ (patch->getEditPosition(), 0);

    auto four = model (dori::DoriZ1u::identitySubType);
    ZxNPatchData fourPatch (four.get());
    dori::KivEffectInfoSet one;
    chainOf (*four, { squeeze }, one);
    fourPatch.setEffects (one, 0, true);
    EXPECT_EQ (fourPatch.getEffectCount(), 5);

    // Each padding effect is a copy of its own: editing one must not reach the catalogue or the others.
    const auto& shared = four->getEffectFactory()->getEffectInfo (0);

    for (int i = 1; i < 5; ++i)
    {
        EXPECT_TRUE (fourPatch.getEffect (i)->isEmpty());
        // These are pointer comparisons, so they test for separate objects and not for different
        // content.
        EXPECT_NE (fourPatch.getEffect (i), shared);
    }

    EXPECT_NE (fourPatch.getEffect (1), fourPatch.getEffect (2));

    dori::KivEffectInfoSet read;
    int position = 0;
    fourPatch.getEffects (read, position);
    // Reading back drops the padding, so the caller sees one effect, not five.
    ASSERT_EQ (read.effects.size(), 1u);
    EXPECT_EQ (read.effects[0]->getId(), squeeze);
}

TEST_F (ZxNChainRules, AChainNeedingMoreUnitsThanThePedalHasIsRefusedNotSent)
{
    // Seven units on the V3i: three two-unit effects and two more need eight.
    dori::KivEffectInfoSet set;
    chainOf (*device, { stack, stack, stack, squeeze, squeeze }, set);

    // Five loads of 1.0 sum to 5, which keeps the DSP limit out of the way of the unit count.
    for (auto& effect : set.effects)
        effect->setDspLoad (1.0);

    EXPECT_TRUE (patch->setEffects (set, 0, true));
    EXPECT_EQ (warnings, juce::StringArray ("Unable to add 'Squeeze' because the pedal has only 7 units for the "
                                            "effects of a patch."));
    EXPECT_EQ (chainIds(), (std::vector<int>{ squeeze, rhythm }));
    EXPECT_EQ (bytesOf (patch->getRawData()), former);
}

TEST_F (ZxNChainRules, AChainWhosePatchWouldOutgrowThePatchSizeIsRefusedAndTheFormerBytesStay)
{
    // A description that leaves less room than one more unit record needs.
    const auto room = device->getPatchDataSize() - (int)(u32At (former, 4));
    patch->setDescription (juce::String::repeatedString ("x", room - 20));
    const auto before = bytesOf (patch->getRawData());
    ASSERT_EQ ((int)before.getSize(), device->getPatchDataSize());

    dori::KivEffectInfoSet set;
    // Needs only 1 + 1 + 2 = 4 of the seven units, so the size is what stops it.
    chainOf (*device, { squeeze, rhythm, stack }, set);
    EXPECT_TRUE (patch->setEffects (set, 0, true));

    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].startsWith ("The patch would not fit into the pedal's patch memory"));
    EXPECT_EQ (chainIds(), (std::vector<int>{ squeeze, rhythm }));
    EXPECT_EQ (bytesOf (patch->getRawData()), before);
}

} // namespace
} // namespace test
