// The family's catalogue (resource 53) and its pictures (resource 51) as the program's own reader takes them:
// what each model and firmware generation gets, and a picture for every effect.

#include "common/app/BinResManager.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivParamInfo.h"

#include <gtest/gtest.h>

#include <set>

using dori::KivGroupInfo;

namespace
{
// A failed read is recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value, so callers still get whatever groups were filled in.
dori::Vector<std::shared_ptr<KivGroupInfo>> readFor (int mask, int highest)
{
    dori::Vector<std::shared_ptr<KivGroupInfo>> groups;
    const auto result = KivGroupInfo::readCatalogue (cmn::BinResManager::getString (53), mask, highest, groups);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return groups;
}

// Flattens the groups into one ascending set of ids, so an effect listed twice is counted once and
// the result shows presence, not number.
std::set<int> idsOf (const dori::Vector<std::shared_ptr<KivGroupInfo>>& groups)
{
    std::set<int> ids;

    for (const auto& group : groups)
        for (const auto& effect : group->effects.effects)
            ids.insert (effect->getId());

    return ids;
}
} // namespace

TEST (NFourCatalogue, EveryModelAndGenerationGetsEveryGroupWithItsBuiltInEffects)
{
    // The rows of one model must stay adjacent with the earlier generation first, because the loop
    // compares a row only with the one before it.
    const struct
    {
        // Besides tracing failures, the label steers the check below: one that ends in ".0"
        // without "below" marks a later generation.
        const char* reading;
        // Each mask covers one hex digit, and highest is a value inside that digit, such as 0x3 in
        // 0xF. The last row needs its cast because 0xF0000000 is unsigned and does not fit an int,
        // which brace initialisation would reject as narrowing.
        int mask;
        int highest;
    } readings[] = {
        { "V5i below 3.0", 0xF, 0x2 },       { "V5i 3.0", 0xF, 0x3 },           { "V3Az below 2.0", 0xF0, 0x10 },
        { "V3Az 2.0", 0xF0, 0x20 },          { "V3e below 2.0", 0xF00, 0x100 }, { "V3e 2.0", 0xF00, 0x200 },
        { "V3i below 2.0", 0xF000, 0x1000 }, { "V3i 2.0", 0xF000, 0x2000 },     { "Z1u", 0xF0000, 0x10000 },
        { "R1Uv", 0xF00000, 0x100000 },      { "V1a", 0xF000000, 0x1000000 },   { "R1Ov", (int)0xF0000000, 0x10000000 },
    };

    const std::vector<std::pair<int, juce::String>> names = {
        { 0, "Bypass" },        { 1, "Dynamics" }, { 2, "Filter" },     { 3, "Overdrive / Distortion" },
        { 4, "Amp simulator" }, { 5, "Cabinet" },  { 6, "Modulation" }, { 7, "Sfx" },
        { 8, "Delay" },         { 9, "Reverb" },   { 11, "Pedal" },     { 20, "Rhythm and Looper" },
    };

    std::set<int> previous;

    for (const auto& [reading, mask, highest] : readings)
    {
        SCOPED_TRACE (reading);
        const auto groups = readFor (mask, highest);
        std::vector<std::pair<int, juce::String>> found;

        for (const auto& group : groups)
            found.emplace_back (group->id, group->name);

        // Comparing whole vectors pins order, ids and names at once, so an extra, missing or moved
        // group fails.
        EXPECT_EQ (found, names);

        const auto ids = idsOf (groups);
        EXPECT_EQ (ids.count (0), 1u);
        EXPECT_EQ (ids.count (0x1e000010), 1u);

        // A later generation of the same model keeps everything the earlier one had.
        if (juce::String (reading).endsWith (".0") && ! juce::String (reading).contains ("below"))
        {
            // "V5i 3.0" is held against the ids of "V5i below 3.0": new ids may appear, but none
            // may vanish.
            for (auto id : previous)
                EXPECT_EQ (ids.count (id), 1u) << juce::String::toHexString (id);
        }

        previous = ids;
    }

    // The Rhythm has at least four parameters; every module has its file, every built-in effect none.
    for (const auto& group : readFor (-1, -1))
        for (const auto& effect : group->effects.effects)
        {
            const auto builtIn = group->id == 0 || group->id == 20;
            EXPECT_EQ (effect->getFileName().isEmpty(), builtIn) << effect->getName();
            EXPECT_LE (effect->getNumParams(), 17) << effect->getName();

            if (effect->getId() == 0x1e000010)
            {
                EXPECT_GE (effect->getNumParams(), 4);
            }
        }
}

TEST (NFourCatalogue, EveryEffectHasAPictureNamedByItsId)
{
    std::unique_ptr<juce::ZipFile> pictures (cmn::BinResManager::getZipFile (51));
    ASSERT_NE (pictures, nullptr);
    int drawn = 0;

    for (auto id : idsOf (readFor (-1, -1)))
    {
        // toHexString gives lower-case digits without leading zeros, so id 0 asks for 0.png and
        // 0x1e000010 for 1e000010.png.
        const auto name = juce::String::toHexString (id) + ".png";
        const auto index = pictures->getIndexOfFileName (name);
        ASSERT_GE (index, 0) << name;

        std::unique_ptr<juce::InputStream> stream (pictures->createStreamForEntry (index));
        ASSERT_NE (stream, nullptr);
        const auto image = juce::ImageFileFormat::loadFrom (*stream);
        EXPECT_TRUE (image.isValid()) << name;
        ++drawn;
    }

    // Each id was found above and the ids are distinct, so equal counts mean the archive holds no
    // entry without an effect.
    EXPECT_EQ (drawn, pictures->getNumEntries());
    EXPECT_GE (pictures->getIndexOfFileName ("0.png"), 0);
    EXPECT_GE (pictures->getIndexOfFileName ("1000010.png"), 0);
}
