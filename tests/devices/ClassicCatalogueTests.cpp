/*
 * Checks the effect catalogues of the classic pedals: what they offer to each model and firmware,
 * how ids, categories and pictures are looked up, and which empty patches they produce. Most tests
 * follow one path: the fixture serves catalogue documents and pictures, a bare pedal is made from
 * a device id and a firmware text, a factory is built over that pedal, and its answers are
 * compared with expected values. Whatever is served must therefore be in place before the factory
 * is built. The empty patches are also read back through the patch codec, and the last test drops
 * the served resources to examine the real catalogues.
 */
#include "editor/devices/classic/Dori1onEffectFactory.h"
#include "editor/devices/classic/DoriD1AduZ.h"
#include "editor/devices/classic/DoriD1Uva.h"
#include "editor/devices/classic/DoriDu50v.h"
#include "editor/devices/classic/DoriEffectFactory.h"
#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/classic/DoriRa60z.h"
#include "editor/devices/classic/DoriRu70roz.h"
#include "editor/devices/classic/DoriV1idIV.h"
#include "editor/devices/classic/DoriZ1Are.h"
#include "editor/devices/classic/DoriZ1ed.h"
#include "editor/devices/classic/DoriZoEffectFactory.h"
#include "editor/model/KivGroupInfo.h"
#include "tests/devices/ClassicCatalogueFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{

using test::ClassicCatalogueFixture;
using Fixture = ClassicCatalogueFixture;

// Finds ids by asking for them one by one, so it sees only those in its list: an effect added to
// the served catalogues goes unnoticed here until its id is added too. An id held by several
// entries counts once, since a lookup yields one entry.
std::set<int> effectIdsOf (const dori::KivEffectFactory& catalogue)
{
    std::set<int> ids;

    // Every id a lookup could ask for: the catalogue's own and a few it must not have.
    for (const auto id : { 0, Fixture::comp, Fixture::bassSqueeze, Fixture::gate, Fixture::guitarGate,
                           Fixture::deepOnly, Fixture::limiter, Fixture::tubeStack, Fixture::bassStack, Fixture::chorus,
                           Fixture::prototype, Fixture::bypassB, Fixture::bypassC, Fixture::fuzz, Fixture::wideOnly,
                           Fixture::laterDrive, Fixture::thirdDrive, Fixture::tooNew, Fixture::stack })
        if (catalogue.getEffectInfo (id) != nullptr)
            ids.insert (id);

    return ids;
}

// Asks for ids 0 to 15 in turn, so the result is ascending whatever the order in the document. It
// can show which categories were kept, but not their order; getGroupIds is needed for that.
std::vector<int> groupIdsOf (const dori::KivEffectFactory& catalogue)
{
    std::vector<int> ids;

    for (int id = 0; id < 16; ++id)
        if (catalogue.getGroup (id) != nullptr)
            ids.push_back (id);

    return ids;
}

// Adds nothing to the fixture: TEST_F takes the suite's name from the class it is given.
class ClassicCatalogue : public ClassicCatalogueFixture
{
};

//==============================================================================
TEST_F (ClassicCatalogue, OffersEachModelTheEffectsOfItsDigitUpToItsFirmwareLevel)
{
    const std::set<int> guitar{ 0, comp, guitarGate, limiter, tubeStack, chorus };
    const std::set<int> r1adFirst{ 0, comp, gate, limiter, bassStack, chorus };
    // The second generation gains bassSqueeze alone. The id of the gate is in both sets, so a
    // change of the entry behind it cannot show in the ids and is checked by name instead.
    const std::set<int> r1adSecond{ 0, comp, bassSqueeze, gate, limiter, bassStack, chorus };
    const std::set<int> d1UvaFirst{ 0, comp, gate, deepOnly, limiter, bassStack, chorus };
    const std::set<int> d1UvaSecond{ 0, comp, bassSqueeze, gate, deepOnly, limiter, bassStack, chorus };

    struct Case
    {
        int deviceId;
        juce::String firmware;
        std::set<int> ids;
        juce::String gateName; // which of the two entries of one id stays
    };

    // The last three rows narrow step by step: 0x58 has wideOnly, laterDrive and thirdDrive, 0x5F
    // keeps only laterDrive of these, and 0x61 has none of them. The ids prototype and tooNew are
    // asked for by effectIdsOf but stand in no row, so offering either to a model fails its case.
    const std::vector<Case> cases{
        { 0x63, "1.21", guitar, {} },
        { 0x71, "1.21", guitar, {} },
        { 0x64, "1.21", guitar, {} },
        { 0x73, "1.21", guitar, {} },
        { 0x65, "1.21", r1adFirst, "Gate Old" },
        { 0x65, "1.30", r1adSecond, "Gate New" },
        { 0x65, "1.30 ", r1adFirst, "Gate Old" }, // only the exact text unlocks the second generation
        { 0x65, "", r1adFirst, "Gate Old" },
        { 0x66, "1.21", d1UvaFirst, "Gate Old" },
        { 0x66, "1.30", d1UvaSecond, "Gate New" },
        { 0x58, "3.10", { 0, bypassB, bypassC, fuzz, wideOnly, laterDrive, thirdDrive, stack }, {} },
        { 0x5F, "2.10", { 0, bypassB, bypassC, fuzz, laterDrive, stack }, {} },
        { 0x61, "2.10", { 0, bypassB, bypassC, fuzz, stack }, {} },
    };

    for (const auto& c : cases)
    {
        // The quotes around the firmware make a trailing space visible, which is all that tells
        // the "1.30 " case from "1.30".
        SCOPED_TRACE (juce::String::toHexString (c.deviceId) + " \"" + c.firmware + "\"");

        // Declared before the catalogue, which is given its address, so that it is destroyed after
        // it.
        BarePedal device (c.deviceId, c.firmware);
        // One factory class serves every row, including the models that other tests load through
        // DoriZoEffectFactory: the expected ids depend on the device passed in, not on the class
        // chosen.
        dori::Dori1onEffectFactory catalogue (&device);

        EXPECT_EQ (effectIdsOf (catalogue), c.ids);

        // The rows without a gate name do not offer that id, so the lookup below would give null
        // and must not be dereferenced for them.
        if (c.gateName.isNotEmpty())
        {
            EXPECT_EQ (catalogue.getEffectInfo (gate)->getName(), c.gateName);
        }
    }
}

TEST_F (ClassicCatalogue, KeepsOnlyTheCategoriesWithEffectsInDocumentOrder)
{
    BarePedal device (0x63, "1.21");
    dori::Dori1onEffectFactory catalogue (&device);

    EXPECT_EQ (groupIdsOf (catalogue), (std::vector<int>{ 0, 1, 3, 5 }));

    juce::Array<int> ids;
    // Category 0 is left out of this list although getGroup finds it: the lookup above gives 0, 1,
    // 3 and 5, the list only 1, 3 and 5.
    catalogue.getGroupIds (ids);
    EXPECT_EQ (std::vector<int> (ids.begin(), ids.end()), (std::vector<int>{ 1, 3, 5 }));
}

TEST_F (ClassicCatalogue, LooksUpTheEmptyEffectOfTheBypassCategoryAndTheLastCategorysEntryOfAnId)
{
    BarePedal device (0x63, "1.21");
    dori::Dori1onEffectFactory catalogue (&device);

    const auto& empty = catalogue.getEffectInfo (0);
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->getName(), "Bypass");
    ASSERT_NE (empty->getGroup(), nullptr);
    EXPECT_EQ (empty->getGroup()->id, 0);

    // The stray empty effect stays in its category but is never looked up.
    const auto& modulation = catalogue.getGroup (5)->effects.effects;
    // Fatal on purpose: front() on an empty vector is undefined behaviour.
    ASSERT_FALSE (modulation.empty());
    EXPECT_EQ (modulation.front()->getName(), "Stray Empty");

    // Both entries of the repeated id stay in their categories; the later one is looked up.
    EXPECT_EQ (catalogue.getEffectInfo (limiter)->getName(), "Limiter Again");
    const auto& dynamics = catalogue.getGroup (1)->effects.effects;
    EXPECT_TRUE (
        std::any_of (dynamics.begin(), dynamics.end(), [] (const auto& e) { return e->getName() == "Limiter"; }));
}

TEST_F (ClassicCatalogue, KnowsNoProcessingLoadOfAnyEffect)
{
    BarePedal device (0x58, "3.10");
    dori::DoriZoEffectFactory catalogue (&device);

    // The expected value is -1.0 rather than 0, so an unknown load cannot be mistaken for an
    // effect that costs nothing. It is exact in floating point, which makes plain equality
    // suitable.
    for (const auto id : effectIdsOf (catalogue))
        EXPECT_EQ (catalogue.getEffectInfo (id)->getDspLoad(), -1.0) << id;
}

TEST_F (ClassicCatalogue, IsEmptyForAnUnknownModelOrACatalogueThatDoesNotParse)
{
    {
        // The fixture's intact documents are still being served here, so the emptiness comes from
        // the model's id alone. Not even the empty effect, id 0, is found.
        BarePedal device (0x6E, "2.00");
        dori::Dori1onEffectFactory catalogue (&device);
        EXPECT_EQ (catalogue.getNumGroups(), 0);
        EXPECT_TRUE (effectIdsOf (catalogue).empty());
    }

    // The text breaks off inside a start tag, so it is not well-formed XML. Only the first
    // document is replaced, the one model 0x63 loads from, and this has to happen before its
    // factory is built.
    serve ("<effects><group id=\"0\"", zivuvOzoruCatalogue, true);
    BarePedal device (0x63, "1.21");
    dori::Dori1onEffectFactory catalogue (&device);
    EXPECT_EQ (catalogue.getNumGroups(), 0);
    EXPECT_TRUE (effectIdsOf (catalogue).empty());
}

//==============================================================================
TEST_F (ClassicCatalogue, AttachesThePictureNamedExactlyAfterEachEffect)
{
    BarePedal device (0x65, "1.21");
    dori::Dori1onEffectFactory catalogue (&device);

    // The served pictures have different widths, so the width tells which one was attached: 5 for
    // comp, 4 for the empty effect, 8 for the limiter, against 16 for the default.
    EXPECT_EQ (catalogue.getEffectImage (comp).getWidth(), 5);
    EXPECT_EQ (catalogue.getEffectImage (0).getWidth(), 4);

    // The later "Limiter Again" has no picture of its own: its id keeps the earlier entry's picture.
    EXPECT_EQ (catalogue.getEffectImage (limiter).getWidth(), 8);

    // "gate old.png" differs in letter case, "Chorus.png" does not decode, and "Bass Stack" has none:
    // each gets the transparent default picture.
    for (const auto id : { gate, chorus, bassStack })
    {
        const auto& picture = catalogue.getEffectImage (id);
        EXPECT_EQ (picture.getWidth(), 16) << id;
        EXPECT_EQ (picture.getHeight(), 12) << id;
        EXPECT_EQ (picture.getPixelAt (0, 0).getAlpha(), 0) << id;
    }
}

TEST_F (ClassicCatalogue, GivesEffectsOfOneNameTheSamePicture)
{
    BarePedal device (0x58, "3.10");
    dori::DoriZoEffectFactory catalogue (&device);

    const auto& first = catalogue.getEffectImage (0);
    // Rules out a false success: if no picture had been found, all three effects would share the
    // default one, 16 wide, and the comparisons below would still hold.
    ASSERT_EQ (first.getWidth(), 4);
    // Equality of juce::Image means that both refer to the same pixel data, not that they look
    // alike, so a second decoded copy of the picture would fail.
    EXPECT_TRUE (catalogue.getEffectImage (bypassB) == first);
    EXPECT_TRUE (catalogue.getEffectImage (bypassC) == first);
}

TEST_F (ClassicCatalogue, LoadsTheEffectsWithoutPicturesWhenTheArchiveIsMissing)
{
    serve (oneOnCatalogue, zivuvOzoruCatalogue, false);
    BarePedal device (0x63, "1.21");
    dori::Dori1onEffectFactory catalogue (&device);

    // The six are the ids the first test expects for this model: 0, comp, guitarGate, limiter,
    // tubeStack and chorus. Without the archive comp falls back to the default width of 16 instead
    // of its own 5.
    EXPECT_EQ (effectIdsOf (catalogue).size(), 6u);
    EXPECT_EQ (catalogue.getEffectImage (comp).getWidth(), 16);
}

TEST_F (ClassicCatalogue, WritesTheLoadedCatalogueAsACatalogueDocument)
{
    BarePedal device (0x58, "3.10");
    dori::DoriZoEffectFactory catalogue (&device);

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("classic-catalogue.xml");
    ASSERT_TRUE (catalogue.writeCatalogue (file).wasOk());

    const auto root = juce::parseXML (file);
    // The parsed tree is already in memory, so the file can go before the checks that follow, and
    // a failure among them leaves nothing in the temporary folder.
    file.deleteFile();
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("effects"));

    auto reread = dori::KivGroupInfo::readCatalogue (*root, 0xF, 0x3);
    ASSERT_EQ (reread.size(), 3u);
    EXPECT_EQ (reread[1]->name, "Drive");
    EXPECT_EQ (reread[1]->effects.effects.size(), 4u);
}

//==============================================================================
TEST_F (ClassicCatalogue, TellsAmplifierEffectsAndVersionDigits)
{
    BarePedal device (0x65, "1.30");
    dori::Dori1onEffectFactory catalogue (&device);

    EXPECT_TRUE (dori::DoriEffectFactory::isAmpEffect (catalogue.getEffectInfo (bassStack)));
    EXPECT_FALSE (dori::DoriEffectFactory::isAmpEffect (catalogue.getEffectInfo (comp)));
    EXPECT_FALSE (dori::DoriEffectFactory::isAmpEffect (nullptr));
    EXPECT_FALSE (dori::DoriEffectFactory::isAmpEffect (std::make_shared<dori::KivEffectInfo>()));

    // Digits are hexadecimal and counted from 1 at the low end: 0x2200 has 0 in places 1 and 2, 2
    // in places 3 and 4, and 0 above. Only places 1 to 7 select a digit; 0 and 8 return the whole
    // number, and a null effect gives 0.
    const auto& squeeze = catalogue.getEffectInfo (bassSqueeze); // ver 0x2200
    EXPECT_EQ (dori::DoriEffectFactory::getVersionDigit (squeeze, 1), 0);
    EXPECT_EQ (dori::DoriEffectFactory::getVersionDigit (squeeze, 3), 2);
    EXPECT_EQ (dori::DoriEffectFactory::getVersionDigit (squeeze, 4), 2);
    EXPECT_EQ (dori::DoriEffectFactory::getVersionDigit (squeeze, 7), 0);
    EXPECT_EQ (dori::DoriEffectFactory::getVersionDigit (squeeze, 0), 0x2200);
    EXPECT_EQ (dori::DoriEffectFactory::getVersionDigit (squeeze, 8), 0x2200);
    EXPECT_EQ (dori::DoriEffectFactory::getVersionDigit (nullptr, 1), 0);

    auto high = std::make_shared<dori::KivEffectInfo>();
    // The top bit makes this int negative. Place 7 must still read 0: shifted down by 24 bits with
    // its sign the value is 0xFFFFFFA0, and only the lowest four bits may count.
    high->setVersion ((int)0xA0000000);
    EXPECT_EQ (dori::DoriEffectFactory::getVersionDigit (high, 8), (int)0xA0000000);
    EXPECT_EQ (dori::DoriEffectFactory::getVersionDigit (high, 7), 0);
}

TEST_F (ClassicCatalogue, ReadsTheMajorAndMinorNumbersOfAVersionText)
{
    struct Case
    {
        const char* text;
        int major;
        int minor;
    };

    // Both parts are read as whole numbers, so "1.3" is minor 3 and "1.30" is minor 30, not the
    // same version. Without a dot both are 0, even for "2"; a part that does not start with a
    // number is 0, and reading stops at a letter or a second dot.
    for (const auto& c : std::vector<Case>{ { "1.21", 1, 21 },
                                            { "1.3", 1, 3 },
                                            { "1.30", 1, 30 },
                                            { "0.90", 0, 90 },
                                            { "", 0, 0 },
                                            { "2", 0, 0 },
                                            { "x.5", 0, 5 },
                                            { " 2.07b", 2, 7 },
                                            { "1.2.3", 1, 2 },
                                            { "3.", 3, 0 } })
    {
        // Starting from -1, which no case expects, shows up a parser that leaves either result
        // untouched.
        int major = -1, minor = -1;
        dori::DoriEffectFactory::parseVersion (c.text, major, minor);
        EXPECT_EQ (major, c.major) << c.text;
        EXPECT_EQ (minor, c.minor) << c.text;
    }
}

//==============================================================================
TEST_F (ClassicCatalogue, GivesEveryClassicModelAnEmptyPatchNamedEmpty)
{
    struct Case
    {
        int deviceId;
        int length;
        int units;
        int volume; // 1on only
        int firstUnitOn;
    };

    // The catalogue's own model does not matter: a ZivuvOzoru catalogue gives 1on patches too.
    BarePedal owner (0x58, "3.10");
    dori::DoriZoEffectFactory catalogue (&owner);

    // The DU-50V and RU-70ROZ empty patch leaves the first unit's on bit clear, as the pedals write it.
    for (const auto& c : std::vector<Case>{ { 0x63, 134, 5, 100, 1 },
                                            { 0x64, 134, 5, 100, 1 },
                                            { 0x71, 134, 5, 100, 1 },
                                            { 0x73, 134, 5, 100, 1 },
                                            { 0x65, 134, 5, 50, 1 },
                                            { 0x66, 134, 5, 50, 1 },
                                            { 0x58, 146, 6, 0, 0 },
                                            { 0x61, 146, 6, 0, 0 },
                                            { 0x5F, 105, 4, 0, 1 } })
    {
        SCOPED_TRACE (juce::String::toHexString (c.deviceId));

        const auto patch = catalogue.createDefaultPatch (c.deviceId);
        ASSERT_NE (patch, nullptr);
        // Fatal, because the indexes below, up to the last byte, rely on this length.
        ASSERT_EQ (patch->size(), c.length);

        EXPECT_EQ ((*patch)[0], 0xF0);
        EXPECT_EQ ((*patch)[1], 0x52);
        EXPECT_EQ ((*patch)[2], 0x00);
        EXPECT_EQ ((*patch)[3], c.deviceId);
        EXPECT_EQ ((*patch)[4], 0x28);
        EXPECT_EQ ((*patch)[c.length - 1], 0xF7);

        // A byte with bit 7 set would end the SysEx message early.
        for (int i = 1; i < c.length - 1; ++i)
            EXPECT_LT ((*patch)[i], 0x80) << i;

        // The codec gets a pedal of the patch's own model, not the catalogue's owner, since the
        // expected unit count, 4 to 6, varies with the model. The firmware is left empty.
        BarePedal model (c.deviceId, {});
        dori::DoriPatchData codec (&model);
        codec.setRawData (patch);

        EXPECT_EQ (codec.getUnitCount(), c.units);
        EXPECT_EQ (codec.getName(), "Empty");
        EXPECT_EQ (codec.getEffectsCount(), 1);
        EXPECT_EQ (codec.getEffectId (0), 0);
        EXPECT_EQ (codec.isEffectOn (0), c.firstUnitOn);
        EXPECT_EQ (codec.getEditSlot(), 0);
        EXPECT_EQ (codec.getVolume(), c.volume);
    }

    // Each call gives bytes of their own: codecs rewrite what they are given in place.
    const auto first = catalogue.createDefaultPatch (0x63);
    const auto second = catalogue.createDefaultPatch (0x63);
    EXPECT_NE (first.get(), second.get());
    EXPECT_EQ (*first, *second);
}

TEST_F (ClassicCatalogue, HasNoEmptyPatchForAModelOutsideTheClassicFamilies)
{
    BarePedal owner (0x63, "1.21");
    dori::Dori1onEffectFactory catalogue (&owner);

    // 0x163 has the low byte of the valid 0x63, so a lookup that cut the id down to a byte would
    // wrongly find a patch. Others, such as 0x62, 0x59 and 0x72, lie right beside valid ids and
    // catch a test by range.
    for (const auto id : { 0, 0x6E, 0x62, 0x59, 0x72, -1, 0x163 })
        EXPECT_EQ (catalogue.createDefaultPatch (id), nullptr) << id;
}

TEST_F (ClassicCatalogue, HasNoSinglePatchFileFormat)
{
    BarePedal owner (0x63, "1.21");
    dori::Dori1onEffectFactory catalogue (&owner);

    // A real patch of the catalogue's own model is offered first, so the null result cannot be
    // blamed on malformed bytes.
    const auto patch = catalogue.createDefaultPatch (0x63);
    const juce::MemoryBlock bytes (patch->getRawDataPointer(), (size_t)patch->size());
    EXPECT_EQ (catalogue.createPresetFromNativeData (bytes), nullptr);
    EXPECT_EQ (catalogue.createPresetFromNativeData ({}), nullptr);
}

//==============================================================================
TEST (ClassicEmbeddedCatalogue, GivesEveryModelTheBypassEffectAndAPictureForEachEffect)
{
    // The reader is static and outlives a single test, and this test has no fixture to set it up,
    // so it is cleared before the first factory is built.
    dori::DoriEffectFactory::setResourceReader ({});

    struct Case
    {
        int deviceId;
        const char* firmware;
    };

    for (const auto& c : std::vector<Case>{ { 0x63, "1.21" },
                                            { 0x64, "1.21" },
                                            { 0x65, "1.21" },
                                            { 0x65, "1.30" },
                                            { 0x66, "1.21" },
                                            { 0x66, "1.30" },
                                            { 0x58, "3.10" },
                                            { 0x5F, "2.10" },
                                            { 0x61, "2.10" } })
    {
        SCOPED_TRACE (juce::String::toHexString (c.deviceId) + " " + c.firmware);

        Fixture::BarePedal device (c.deviceId, c.firmware);
        dori::Dori1onEffectFactory catalogue (&device);

        const auto& empty = catalogue.getEffectInfo (0);
        ASSERT_NE (empty, nullptr);
        ASSERT_NE (empty->getGroup(), nullptr);
        EXPECT_EQ (empty->getGroup()->id, 0);
        EXPECT_EQ (empty->getGroup()->name, "Bypass");
        EXPECT_NE (catalogue.getGroup (dori::DoriEffectFactory::ampGroupId), nullptr);

        // The default picture is one object: an effect given it has no picture of its own.
        const auto* defaultPicture = &catalogue.getEffectImage (0x7fffffff);

        // Counts entries over all categories, so an id repeated in two of them counts twice. The
        // minimum checked at the end keeps the loops from passing merely because there was hardly
        // anything to look at.
        int effectCount = 0;

        for (int groupId = 0; groupId < 16; ++groupId)
        {
            const auto& group = catalogue.getGroup (groupId);

            if (group == nullptr)
                continue;

            for (const auto& effect : group->effects.effects)
            {
                ++effectCount;
                // Compares addresses, not contents: an effect's own picture would pass even if it
                // looked just like the default.
                EXPECT_NE (&catalogue.getEffectImage (effect->getId()), defaultPicture) << effect->getName();
            }
        }

        EXPECT_GT (effectCount, 20);
    }
}

} // namespace
