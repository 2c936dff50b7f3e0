/*
 * Checks the tiles and the properties records that classic effect catalogues make for their
 * effects. A test takes the catalogue of a pedal, or builds one over a bare device, asks it for a
 * tile or a record, and compares the answer with the catalogue's own data and the fixture's
 * effects. Tiles come from a maker set on DoriEffectFactory as a whole, so the fixture installs it
 * before and after each test; records need no maker. The patches that use an effect come from the
 * device's cells, so a test that expects uses fills cells first.
 */
#include "editor/devices/classic/Dori1onEffectFactory.h"
#include "editor/devices/classic/DoriDu50v.h"
#include "editor/devices/classic/DoriEffectFactory.h"
#include "editor/devices/classic/DoriRa60z.h"
#include "editor/devices/classic/DoriZ1ed.h"
#include "editor/model/KivEffectProperties.h"
#include "editor/patch_editor/DoriEffect.h"
#include "editor/patch_editor/DoriEffectTileMaker.h"
#include "tests/devices/ClassicCatalogueFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace
{

class ClassicEffectTile : public test::ClassicCatalogueFixture
{
protected:
    void SetUp() override
    {
        ClassicCatalogueFixture::SetUp();
        // The maker is static state shared by the catalogues, so it is put in place before a test
        // creates its first tile.
        dori::DoriEffectTileMaker::install();
    }

    void TearDown() override
    {
        // A test may have emptied the maker. Installing it again here, which also happens after a
        // failed assertion, keeps later tests in the same process from getting null tiles.
        dori::DoriEffectTileMaker::install();
        ClassicCatalogueFixture::TearDown();
    }

    static std::unique_ptr<dori::KivEffectComp> tileOf (dori::KivEffectFactory& catalogue, int id)
    {
        // The raw pointer returned by the catalogue is owned by the caller. A null result stays
        // null in the unique_ptr, so tests can compare it with nullptr.
        return std::unique_ptr<dori::KivEffectComp> (catalogue.createEffectCompById (id));
    }
};

// Flattens the records into tuples, which have the equality the test macros need. The order is
// kept, so an expected list must name the patches in the order the record gives them.
std::vector<std::tuple<int, juce::String, juce::String>> usesOf (const dori::KivEffectProperties& properties)
{
    std::vector<std::tuple<int, juce::String, juce::String>> uses;

    for (const auto& use : properties.usedInPatches)
        uses.emplace_back (use.cell, use.cellText, use.patchName);

    return uses;
}

//==============================================================================
TEST_F (ClassicEffectTile, IsAClassicTileOnItsBackgroundWithTheCataloguePicture)
{
    Pedal<dori::DoriZ1ed> z1ed ("1.21");
    auto& catalogue = *z1ed.getEffectFactory();

    const auto tile = tileOf (catalogue, comp);
    ASSERT_NE (tile, nullptr);
    EXPECT_NE (dynamic_cast<dori::DoriEffect*> (tile.get()), nullptr);
    EXPECT_TRUE (tile->getDrawBackground());
    // Equality of two juce::Image objects means that they share the same pixel data, not that
    // their pixels look alike, so a redrawn or copied picture would fail here.
    EXPECT_TRUE (tile->getEffectImage() == catalogue.getEffectImage (comp));
    EXPECT_EQ (tile->getEffectImage().getWidth(), 5);

    // The tile shows a copy of the entry, not the entry itself.
    ASSERT_NE (tile->getEffect(), nullptr);
    EXPECT_EQ (tile->getEffect()->getId(), comp);
    EXPECT_NE (tile->getEffect(), catalogue.getEffectInfo (comp));

    const auto plain = tileOf (catalogue, chorus);
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->getEffectImage().getWidth(), 16);
    EXPECT_EQ (plain->getEffectImage().getHeight(), 12);

    // Neither a missing entry nor the prototype effect gets a tile: both requests end in null
    // instead of an empty component.
    EXPECT_EQ (catalogue.createEffectComp (nullptr), nullptr);
    EXPECT_EQ (tileOf (catalogue, prototype), nullptr);
}

TEST_F (ClassicEffectTile, SharesOnePictureAmongTheTilesOfOneName)
{
    Pedal<dori::DoriDu50v> du50v ("3.10");
    auto& catalogue = *du50v.getEffectFactory();

    const auto first = tileOf (catalogue, 0);
    const auto second = tileOf (catalogue, bypassB);
    const auto third = tileOf (catalogue, bypassC);
    ASSERT_TRUE (first != nullptr && second != nullptr && third != nullptr);

    // This is again identity of the pixel data: three ids, one image in memory.
    EXPECT_TRUE (first->getEffectImage() == second->getEffectImage());
    EXPECT_TRUE (first->getEffectImage() == third->getEffectImage());
    EXPECT_EQ (first->getEffectImage().getWidth(), 4);
}

TEST_F (ClassicEffectTile, IsNotMadeWithAnEmptyMakerWhileThePropertiesRecordStillIs)
{
    // This replaces the maker that SetUp installed, and does so before the pedal and its catalogue
    // exist.
    dori::DoriEffectFactory::setEffectCompMaker ({});

    Pedal<dori::DoriZ1ed> z1ed ("1.21");
    auto& catalogue = *z1ed.getEffectFactory();

    EXPECT_EQ (tileOf (catalogue, comp), nullptr);
    // The properties record is a plain record of the model: no maker is needed for it.
    EXPECT_NE (catalogue.createEffectProperties (catalogue.getEffectInfo (comp)), nullptr);
}

//==============================================================================
TEST_F (ClassicEffectTile, DescribesAnEffectWithItsCategoryFavouriteAndModels)
{
    Pedal<dori::DoriZ1ed> z1ed ("1.21");
    auto& catalogue = *z1ed.getEffectFactory();

    const auto properties = catalogue.createEffectProperties (catalogue.getEffectInfo (comp));
    ASSERT_NE (properties, nullptr);
    EXPECT_EQ (properties->effectId, comp);
    EXPECT_EQ (properties->name, "Comp");
    EXPECT_EQ (properties->category, "Dynamics");
    EXPECT_TRUE (properties->dspText.isEmpty());
    EXPECT_TRUE (properties->version.isEmpty());
    EXPECT_TRUE (properties->installed.isEmpty());
    EXPECT_EQ (properties->favorite, "no");
    EXPECT_EQ (properties->compatibleModels, juce::StringArray ({ "Z1ed", "Z1Are", "R1ad", "D1Uva" }));

    ASSERT_TRUE (catalogue.setRank (comp, 1));
    // The rank is set first and the clone taken afterwards, so the record is asked for with an
    // object other than the catalogue's entry and must still report the new favourite.
    EXPECT_EQ (catalogue.createEffectProperties (catalogue.getEffectInfo (comp)->clone())->favorite, "yes");

    const auto guitar = catalogue.createEffectProperties (catalogue.getEffectInfo (guitarGate));
    EXPECT_EQ (guitar->compatibleModels, juce::StringArray ({ "Z1ed", "Z1Are" }));

    EXPECT_EQ (catalogue.createEffectProperties (nullptr), nullptr);
}

TEST_F (ClassicEffectTile, NamesTheZivuvOzoruModelsOfAnEffect)
{
    Pedal<dori::DoriRa60z> ra60z ("2.10");
    auto& catalogue = *ra60z.getEffectFactory();

    EXPECT_EQ (catalogue.createEffectProperties (catalogue.getEffectInfo (fuzz))->compatibleModels,
               juce::StringArray ({ "DU-50V", "RA-60Z", "RU-70ROZ" }));
    // The later effect lacks the RU-70ROZ that the fuzz above has, so the list depends on the
    // effect and is not one fixed list for the family.
    EXPECT_EQ (catalogue.createEffectProperties (catalogue.getEffectInfo (laterDrive))->compatibleModels,
               juce::StringArray ({ "DU-50V", "RA-60Z" }));
    EXPECT_EQ (catalogue.createEffectProperties (catalogue.getEffectInfo (stack))->category, "Amp");
}

TEST_F (ClassicEffectTile, ListsEachPatchThatUsesTheEffectOnce)
{
    Pedal<dori::DoriZ1ed> z1ed ("1.21");
    auto& catalogue = *z1ed.getEffectFactory();

    {
        // The device's lock is held while its cells are replaced and released at the end of the
        // block, before the catalogue is asked for uses.
        const juce::ScopedLock sl (z1ed.getLock());
        z1ed.setCellRawData (3, encodePatch (z1ed, "First", { { limiter }, { comp } }));
        // The effect stands twice in this patch, yet the record must hold cell 17 once.
        z1ed.setCellRawData (17, encodePatch (z1ed, "Second", { { comp }, { tubeStack }, { comp } }));
        z1ed.setCellRawData (20, encodePatch (z1ed, "Other", { { limiter } }));
    }

    using Entry = std::tuple<int, juce::String, juce::String>;
    // Cell texts count ten cells to a letter: cell 17 is 17 / 10 = 1, so B, with the remainder 7,
    // giving B7; cell 20 gives C0.
    EXPECT_EQ (usesOf (*catalogue.createEffectProperties (catalogue.getEffectInfo (comp))),
               (std::vector<Entry>{ { 3, "A3", "First" }, { 17, "B7", "Second" } }));
    EXPECT_EQ (usesOf (*catalogue.createEffectProperties (catalogue.getEffectInfo (limiter))),
               (std::vector<Entry>{ { 3, "A3", "First" }, { 20, "C0", "Other" } }));
    EXPECT_TRUE (catalogue.createEffectProperties (catalogue.getEffectInfo (chorus))->usedInPatches.empty());
}

TEST_F (ClassicEffectTile, ListsNoUsesOnADeviceOutsideTheClassicFamilies)
{
    BarePedal bare (0x63, "1.21");
    // The catalogue is built directly on the bare device, which therefore has to outlive it;
    // declaring the device first ensures that.
    dori::Dori1onEffectFactory catalogue (&bare);

    const auto properties = catalogue.createEffectProperties (catalogue.getEffectInfo (comp));
    ASSERT_NE (properties, nullptr);
    EXPECT_TRUE (properties->usedInPatches.empty());
    // The model names do not depend on the connected device: all four are still listed although no
    // uses are.
    EXPECT_EQ (properties->compatibleModels.size(), 4);
}

} // namespace
