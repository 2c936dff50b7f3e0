/*
 * Runs an effect factory on a four-category catalogue held as text and checks its lookups, default
 * pictures, sorted id lists, popup menus and the ranks it stores in an XML file per device. The
 * fixture gives each test a new device and a factory filled from that text, and sends the rank
 * file to a folder that is deleted before and after. The factory subclass stubs what a pedal
 * family would supply and records tile requests and saves, so a test can tell a change in memory
 * from a write to disk. Ranks set straight on an entry leave the file alone, while a changed rank
 * set through the factory is saved at once.
 */
#include "editor/app/KivMain.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/wiring/KivWiring.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace
{
// These ids repeat the ones in the catalogue text below. The two must change together, because the
// tests look entries up by constant and compare whole id lists.
constexpr int bypassId = 0x00000000;
// Starts with other digits than its neighbours in the text, yet it is listed under Dynamics: the
// enclosing group decides the category, not the id.
constexpr int rhythmId = 0x1e000010;
constexpr int bComp = 0x01000010;
constexpr int aLimit = 0x01000020;
constexpr int zeta = 0x01000030;
constexpr int alpha = 0x01000040;
constexpr int hidden = 0x01000050;
constexpr int clean = 0x03000010;
constexpr int crunch = 0x03000020;
constexpr int chorus = 0x05000010;
constexpr int wide = (int)0x80000010; // negative as a signed number: the rank file sorts it first
// Absent from the catalogue text. It also appears in a hand-written rank file, to show that a rank
// for an id the catalogue lacks is ignored.
constexpr int unknownId = 0x7f000001;

/** A small catalogue: the bypass category, a category with the rhythm effect, names in both letter cases
    and an invisible effect, the amplifier category, and a category whose effects the tests unload. The
    entry with mask 0x2 is beyond the model's highest version and never reaches the catalogue.
*/
const char* const catalogueText = R"(<?xml version="1.0" encoding="UTF-8"?>
<effects>
  <group id="0" name="Bypass">
    <effect id="0x00000000" name="Bypass" ver="0x00000001"/>
  </group>
  <group id="1" name="Dynamics">
    <effect id="0x01000010" name="B Comp" ver="0x00000001"/>
    <effect id="0x1e000010" name="Rhythm" ver="0x00000001"/>
    <effect id="0x01000020" name="A Limit" ver="0x00000001"/>
    <effect id="0x01000030" name="Zeta" ver="0x00000001"/>
    <effect id="0x01000040" name="alpha" ver="0x00000001"/>
    <effect id="0x01000050" name="Hidden" ver="0x00000001" vis="0"/>
    <effect id="0x01000060" name="Later" ver="0x00000002"/>
  </group>
  <group id="3" name="Amps">
    <effect id="0x03000010" name="Clean" ver="0x00000001"/>
    <effect id="0x03000020" name="Crunch" ver="0x00000001"/>
  </group>
  <group id="5" name="Mods">
    <effect id="0x05000010" name="Chorus" ver="0x00000001"/>
    <effect id="0x80000010" name="Wide" ver="0x00000001"/>
  </group>
</effects>
)";

// A bare device that varies only in its name. The name matters because the rank file locator
// builds the file name from it: "Test Pedal" gives "Test Pedal.rank".
class TestDevice : public dori::KivDevice
{
public:
    explicit TestDevice (const juce::String& name)
        : KivDevice (nullptr, name, 0x5a)
    {
    }
};

/** What a pedal family adds is not under test: this one records what the base hands it. */
class TestFactory : public dori::KivEffectFactory
{
public:
    explicit TestFactory (dori::KivDevice* owner)
        : KivEffectFactory (owner)
    {
        // With mask 0xF and level 1 an entry of version 0x1 gives 1 and is kept, while "Later"
        // with 0x2 gives 2, which is above the level, and is dropped.
        const auto result = loadCatalogue (catalogueText, 0xF, 1);
        // jassert checks in debug builds only. The result sits in a variable of its own so that
        // the load itself runs in every build.
        jassert (result.wasOk());
    }

    // Records the entry it is handed and makes no component, so tests judge by tileEffects whether
    // a tile was asked for and for which object.
    dori::KivEffectComp* createEffectComp (const std::shared_ptr<dori::KivEffectInfo>& effect) override
    {
        tileEffects.push_back (effect);
        return nullptr;
    }

    std::shared_ptr<dori::KivRawPresetData> createDefaultPatch (int) override { return {}; }
    bool isCompatibleDevice (int) override { return false; }
    std::shared_ptr<dori::KivEffectProperties>
    createEffectProperties (const std::shared_ptr<dori::KivEffectInfo>&) override
    {
        return {};
    }
    std::shared_ptr<dori::KivPresetInfo> createPresetFromNativeData (const juce::MemoryBlock&) override { return {}; }
    juce::Result validatePatch (std::shared_ptr<dori::KivPresetInfo>&, bool) override { return juce::Result::ok(); }

    // Counts the call before the base writes, so a save that fails is counted too.
    juce::Result saveRanks() override
    {
        ++saveCount;
        return KivEffectFactory::saveRanks();
    }

    // Uses the same mask and level as the constructor, so any difference after a reload comes from
    // the text alone.
    juce::Result reload (const juce::String& text) { return loadCatalogue (text, 0xF, 1); }
    void setPicture (int id, const juce::Image& image) { pictures[id] = image; }
    const dori::Vector<std::shared_ptr<dori::KivGroupInfo>>& getGroups() const { return groups; }

    // Sharing ownership keeps the recorded objects alive after createEffectCompById has returned,
    // so a test can still compare them.
    std::vector<std::shared_ptr<dori::KivEffectInfo>> tileEffects;
    // Calls of saveRanks since construction. Loading ranks must leave it at 0.
    int saveCount = 0;
};

// Plain values copied out of a menu item, so they stay usable after a temporary menu has gone. A
// sub-menu is reduced to whether there is one.
struct MenuEntry
{
    juce::String text;
    int id;
    bool ticked;
    bool enabled;
    bool hasSubMenu;
};

// Walks the top level only, since the iterator's recursive search is left off. The iterator starts
// before the first item, so next() has to succeed before getItem() may be called.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.text, item.itemID, item.isTicked, item.isEnabled, item.subMenu != nullptr });
    }

    return entries;
}

std::vector<juce::String> textsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::String> texts;

    for (const auto& entry : entriesOf (menu))
        texts.push_back (entry.text);

    return texts;
}

// A standard vector compares by value in EXPECT_EQ, and gtest prints its elements when a check
// fails.
std::vector<int> toVector (const juce::Array<int>& ids)
{
    return std::vector<int> (ids.begin(), ids.end());
}

/** An R1ad that has identified itself but has no pedal; its catalogue is the embedded one. */
class UnconnectedR1ad : public dori::DoriR1ad
{
public:
    UnconnectedR1ad()
        : DoriR1ad (nullptr, "Test R1ad")
    {
        firmwareVersion = "1.30";
    }
};

// gtest makes a new fixture object for each test, so the device and catalogue are not shared. What
// could carry over lies outside the object: the two folders, the static rank file locator and the
// program's single instance. SetUp and TearDown reset these.
class EffectCatalogue : public ::testing::Test
{
protected:
    // The folders are emptied first, so files left by an aborted run cannot be read as ranks. The
    // locator has to be in place before a test saves or loads.
    void SetUp() override
    {
        dataFolder().deleteRecursively();
        programFolder().deleteRecursively();
        // The lambda captures nothing, because dataFolder is static. The stored locator therefore
        // holds no pointer to a fixture object.
        dori::KivEffectFactory::setRankFileLocator ([] (const juce::String& deviceName)
                                                    { return dataFolder().getChildFile (deviceName + ".rank"); });
        device = std::make_unique<TestDevice> ("Test Pedal");
        catalogue = std::make_unique<TestFactory> (device.get());
    }

    // The catalogue goes before the device because it was made with a raw pointer to it.
    // Installing the wiring again replaces this fixture's locator, and the folders are deleted
    // last, when the objects that could write into them are gone.
    void TearDown() override
    {
        catalogue.reset();
        device.reset();
        dori::KivWiring::install();
        dori::KivMain::deleteInstance();
        dataFolder().deleteRecursively();
        programFolder().deleteRecursively();
    }

    /** Where the tests' rank locator puts the rank files; the program's data folder is another. */
    static juce::File dataFolder() { return juce::File ("~/ranks of the test"); }
    // On Linux and macOS juce expands the leading tilde, so this folder and the one above are real
    // folders in the home directory of whoever runs the tests.
    static juce::File programFolder() { return juce::File ("~/.config/Corvane Vora"); }
    static juce::File rankFile() { return dataFolder().getChildFile ("Test Pedal.rank"); }

    // Starts from an empty array, because getSortedEffectIds appends to what it is given.
    std::vector<int> sortedIds (int groupId) const
    {
        juce::Array<int> ids;
        catalogue->getSortedEffectIds (groupId, ids);
        return toVector (ids);
    }

    // A snapshot of the rank of each entry the catalogue holds, hidden and bypass included, so
    // that two states compare as a whole. An entry added to the catalogue text must be added here
    // too, or the "nothing changed" checks will not cover it.
    std::map<int, int> allRanks() const
    {
        std::map<int, int> ranks;

        for (const auto id : { bypassId, rhythmId, bComp, aLimit, zeta, alpha, hidden, clean, crunch, chorus, wide })
            ranks[id] = catalogue->getRank (id);

        return ranks;
    }

    // gtest's ASSERT macros return without a value, so this helper has to be void. A failure ends
    // the helper, not the test that called it.
    void writeRankFile (const juce::String& text) const
    {
        dataFolder().createDirectory();
        // The null last argument keeps line ends as given. By default juce would write "\r\n", and
        // the later comparison of a refused file with its text would fail for "zeta=1\nalpha=2\n".
        ASSERT_TRUE (rankFile().replaceWithText (text, false, false, nullptr));
    }

    // Declared before the catalogue, so that the reverse order of member destruction also takes
    // the catalogue down first.
    std::unique_ptr<TestDevice> device;
    std::unique_ptr<TestFactory> catalogue;
};

//==============================================================================
TEST_F (EffectCatalogue, KeepsTheCategoriesAndEntriesItWasFilledWith)
{
    // The map holds the very objects of the categories, so a rank set through one shows in the other.
    const auto& groups = catalogue->getGroups();
    ASSERT_EQ (catalogue->getNumGroups(), 4);
    // Entries keep their document order: in the second group B Comp is 0, Rhythm 1 and A Limit 2.
    EXPECT_EQ (catalogue->getEffectInfo (aLimit), groups[1]->effects.effects[2]);
    EXPECT_EQ (catalogue->getEffectInfo (wide), groups[3]->effects.effects[1]);
    EXPECT_EQ (catalogue->getEffectInfo (0x01000060), nullptr) << "an entry beyond the model's version";

    // The 99 already in the array shows that ids are added behind existing content.
    juce::Array<int> groupIds{ 99 };
    catalogue->getGroupIds (groupIds);
    EXPECT_EQ (toVector (groupIds), (std::vector<int>{ 99, 1, 3, 5 })) << "appended, without the bypass category";

    // Groups are found by id, not by position: the group at position 3 is "Mods", and although
    // there are four groups, none has the id 4.
    EXPECT_EQ (catalogue->getGroupName (3), "Amps");
    EXPECT_EQ (catalogue->getGroupName (0), "Bypass");
    EXPECT_EQ (catalogue->getGroupName (4), "");
    EXPECT_EQ (catalogue->getGroup (4), nullptr);
    EXPECT_EQ (catalogue->getEffectTileStyle(), 1);
}

TEST_F (EffectCatalogue, GivesEmptyAnswersForIdsItLacks)
{
    EXPECT_EQ (catalogue->getEffectInfo (unknownId), nullptr);
    EXPECT_EQ (catalogue->getRank (unknownId), 0);
    EXPECT_FALSE (catalogue->isAmpEffect (unknownId));
    EXPECT_EQ (catalogue->createEffectCompById (unknownId), nullptr);
    EXPECT_TRUE (catalogue->tileEffects.empty()) << "no tile is asked for an unknown id";
}

TEST_F (EffectCatalogue, TellsAmplifierEffectsByTheirCategory)
{
    // Clean and Crunch stand under "Amps". One Dynamics effect and the bypass entry serve as the
    // counterexamples.
    EXPECT_TRUE (catalogue->isAmpEffect (clean));
    EXPECT_TRUE (catalogue->isAmpEffect (crunch));
    EXPECT_FALSE (catalogue->isAmpEffect (bComp));
    EXPECT_FALSE (catalogue->isAmpEffect (bypassId));
}

TEST_F (EffectCatalogue, GivesTheTransparentDefaultPictureToEffectsWithoutOne)
{
    // Differs from the default picture in both size and format, so the two cannot be mistaken for
    // each other.
    juce::Image own (juce::Image::RGB, 40, 30, true);
    catalogue->setPicture (clean, own);

    // juce images compare equal when they share the same pixel data, so this asks for the stored
    // picture itself and not for one that looks alike.
    EXPECT_EQ (catalogue->getEffectImage (clean), own);

    // One id has an entry but no picture, the other has neither. Both must get the default.
    for (const auto id : { crunch, unknownId })
    {
        const auto& picture = catalogue->getEffectImage (id);
        // Validity and size are checked before the pixels, because juce also answers a transparent
        // colour for a position outside an image.
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), 16);
        EXPECT_EQ (picture.getHeight(), 12);
        EXPECT_EQ (picture.getFormat(), juce::Image::ARGB);

        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ (picture.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
    }
}

TEST_F (EffectCatalogue, MakesTilesForCopiesOfTheEntryNotTheEntryItself)
{
    const auto& entry = catalogue->getEffectInfo (zeta);

    catalogue->createEffectCompById (zeta);

    ASSERT_EQ (catalogue->tileEffects.size(), 1u);
    const auto& copy = catalogue->tileEffects[0];
    EXPECT_NE (copy, entry);
    // The copy has the same id and names the catalogue entry it was made from, so the way back
    // from a tile to its entry is kept.
    EXPECT_EQ (copy->getSourceEntry(), entry.get());
    EXPECT_EQ (copy->getId(), zeta);
}

TEST_F (EffectCatalogue, ReportsUpdatesWhenEitherListHoldsAnEffect)
{
    EXPECT_FALSE (catalogue->hasEffectUpdates());

    catalogue->getNewEffects().push_back (catalogue->getEffectInfo (chorus));
    EXPECT_TRUE (catalogue->hasEffectUpdates());

    // Emptied before the other list is filled, so the second true can come only from the updated
    // effects.
    catalogue->getNewEffects().clear();
    catalogue->getUpdatedEffects().push_back (catalogue->getEffectInfo (wide));
    EXPECT_TRUE (catalogue->hasEffectUpdates());
}

TEST_F (EffectCatalogue, KeepsItsCatalogueWhenANewDocumentDoesNotParse)
{
    // The text breaks off inside a tag. The failure has to be noticed before the stored groups are
    // touched, which the two checks after it confirm.
    const auto result = catalogue->reload ("<effects><group id=\"9\"");

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (catalogue->getNumGroups(), 4);
    EXPECT_NE (catalogue->getEffectInfo (clean), nullptr);
}

//==============================================================================
TEST_F (EffectCatalogue, SortsTheRhythmEffectFirstThenRankedThenByName)
{
    struct Case
    {
        const char* what;
        // Names just the entries with a rank; an id that is missing here counts as rank 0.
        std::map<int, int> ranks;
        std::vector<int> expected;
    };

    // Upper-case letters sort before lower-case ones ("Zeta" before "alpha"); the invisible effect never
    // shows. The rhythm effect leads even against rank 9.
    const std::vector<Case> cases{
        { "unranked: by name", {}, { rhythmId, aLimit, bComp, zeta, alpha } },
        { "a favourite before the others", { { bComp, 1 } }, { rhythmId, bComp, aLimit, zeta, alpha } },
        { "higher ranks first",
          { { alpha, 1 }, { zeta, 9 }, { aLimit, 4 } },
          { rhythmId, zeta, aLimit, alpha, bComp } },
        { "the rhythm effect stays first", { { bComp, 9 } }, { rhythmId, bComp, aLimit, zeta, alpha } },
        { "a ranked rhythm effect too", { { rhythmId, 2 }, { alpha, 3 } }, { rhythmId, alpha, aLimit, bComp, zeta } },
    };

    // In "higher ranks first" the ranks 9, 4, 1 and 0 give Zeta, A Limit, alpha and B Comp, all
    // behind Rhythm, whose own rank is 0. Names decide only between equal ranks.
    for (const auto& c : cases)
    {
        // Each of the five entries is set again, to 0 if the case does not name it, so no rank
        // carries over from the case before. Setting it on the entry writes no file.
        for (const auto id : { rhythmId, bComp, aLimit, zeta, alpha })
            catalogue->getEffectInfo (id)->setRank (c.ranks.count (id) ? c.ranks.at (id) : 0);

        EXPECT_EQ (sortedIds (1), c.expected) << c.what;
    }
}

TEST_F (EffectCatalogue, AppendsSortedIdsWithoutEmptyingTheArray)
{
    juce::Array<int> ids{ 42 };
    catalogue->getSortedEffectIds (3, ids);
    catalogue->getSortedEffectIds (77, ids);

    EXPECT_EQ (toVector (ids), (std::vector<int>{ 42, clean, crunch })) << "an unknown category appends nothing";
}

TEST_F (EffectCatalogue, ListsTheVisibleEffectsOfAllButTheBypassCategory)
{
    juce::Array<int> ids;
    catalogue->getVisibleEffectIds (ids);

    // Document order, neither sorted by name nor by rank: B Comp stands before Rhythm, as in the
    // text. Hidden and the bypass entry are missing.
    EXPECT_EQ (toVector (ids), (std::vector<int>{ bComp, rhythmId, aLimit, zeta, alpha, clean, crunch, chorus, wide }));
}

//==============================================================================
TEST_F (EffectCatalogue, BuildsACategoryMenuInSortedOrderWithTheCurrentEffectTicked)
{
    // Rank 1 lifts Zeta above A Limit and B Comp, which it would follow by name, but not above
    // Rhythm.
    catalogue->getEffectInfo (zeta)->setRank (1);
    bool found = false;

    const auto entries = entriesOf (catalogue->createGroupMenu (1, alpha, &found));

    // Has to hold before the loop, which indexes texts by the number of entries found.
    ASSERT_EQ (entries.size(), 5u);
    const std::vector<juce::String> texts{ "Rhythm", "Zeta", "A Limit", "B Comp", "alpha" };

    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].text, texts[i]);
        // An item carries the id of its effect unchanged, so a chosen item leads straight to the
        // catalogue entry.
        EXPECT_EQ (entries[i].id, catalogue->getEffectInfo (entries[i].id)->getId());
        EXPECT_TRUE (entries[i].enabled);
        EXPECT_EQ (entries[i].ticked, entries[i].id == alpha) << entries[i].text;
    }

    EXPECT_TRUE (found);
}

TEST_F (EffectCatalogue, ReportsNoCurrentEffectWhenTheCategoryLacksIt)
{
    // The first id belongs to another category, -1 to no effect, and 0 to the bypass entry. None
    // of them may tick an item of Dynamics.
    for (const auto current : { clean, -1, 0 })
    {
        // Starts as true, so the check passes only if the call itself clears the flag.
        bool found = true;
        const auto entries = entriesOf (catalogue->createGroupMenu (1, current, &found));

        EXPECT_FALSE (found) << current;

        for (const auto& entry : entries)
            EXPECT_FALSE (entry.ticked) << entry.text;
    }

    // The bypass entry has id 0, which a menu cannot carry: its category gives an empty menu.
    bool found = true;
    EXPECT_EQ (catalogue->createGroupMenu (0, bypassId, &found).getNumItems(), 0);
    EXPECT_FALSE (found);
    EXPECT_EQ (catalogue->createGroupMenu (1, alpha, nullptr).getNumItems(), 5) << "no flag asked for";
}

TEST_F (EffectCatalogue, LeavesUnloadedEffectsOutOfTheMenusButNotOutOfTheSortedList)
{
    // Dynamics loses one of its effects and Mods loses both, which covers a shortened menu and one
    // with nothing left.
    catalogue->getEffectInfo (bComp)->setLoaded (false);
    catalogue->getEffectInfo (chorus)->setLoaded (false);
    catalogue->getEffectInfo (wide)->setLoaded (false);

    EXPECT_EQ (textsOf (catalogue->createGroupMenu (1, -1, nullptr)),
               (std::vector<juce::String>{ "Rhythm", "A Limit", "Zeta", "alpha" }));
    EXPECT_EQ (sortedIds (1), (std::vector<int>{ rhythmId, aLimit, bComp, zeta, alpha }));
    EXPECT_EQ (sortedIds (5), (std::vector<int>{ chorus, wide }));

    // A category whose effects are all unloaded gives no sub-menu at all.
    const auto entries = entriesOf (catalogue->createEffectsMenu (crunch));
    // Of the four categories Bypass is not offered and Mods has nothing loaded, so two sub-menus
    // remain.
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].text, "Dynamics");
    EXPECT_FALSE (entries[0].ticked);
    EXPECT_EQ (entries[1].text, "Amps");
    EXPECT_TRUE (entries[1].ticked) << "the category that holds the current effect";

    for (const auto& entry : entries)
    {
        EXPECT_TRUE (entry.hasSubMenu);
        EXPECT_TRUE (entry.enabled);
    }
}

//==============================================================================
TEST_F (EffectCatalogue, WritesRankedEntriesInAscendingSignedIdOrder)
{
    // The ranks are set in an order that is not the order of the ids, so the order in the file
    // cannot come from the calls.
    EXPECT_TRUE (catalogue->setRank (zeta, 1));
    EXPECT_TRUE (catalogue->setRank (wide, 3));
    EXPECT_TRUE (catalogue->setRank (bComp, 1));
    EXPECT_TRUE (catalogue->setRank (clean, 12)) << "clamped to 9";

    EXPECT_EQ (catalogue->getRankFile(), rankFile());
    ASSERT_TRUE (rankFile().existsAsFile());

    const auto text = rankFile().loadFileAsString();
    // The whole text is compared, which fixes layout and line ends as well. As a signed number
    // 0x80000010 is -2147483632, so it comes before 0x01000010. The seven entries with rank 0 are
    // left out.
    EXPECT_EQ (text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                     "\r\n"
                     "<known_values>\r\n"
                     "  <rank uid=\"0x80000010\" value=\"3\"/>\r\n"
                     "  <rank uid=\"0x01000010\" value=\"1\"/>\r\n"
                     "  <rank uid=\"0x01000030\" value=\"1\"/>\r\n"
                     "  <rank uid=\"0x03000010\" value=\"9\"/>\r\n"
                     "</known_values>\r\n");

    // Written through a temporary file beside it: nothing else is left in the folder.
    EXPECT_EQ (dataFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (EffectCatalogue, AsWiredFindsItsRankFileOnlyBesideTheProgramsObjectAndNeverMakesIt)
{
    // From here on the program's own locator is in force instead of the fixture's, so dataFolder
    // must stay untouched.
    dori::KivWiring::install();

    // A process without the program's application object (a tool, a fuzzer): a family's catalogue is made
    // and its ranks loaded as the program does it, and every rank holds for the run only.
    {
        UnconnectedR1ad r1ad;
        const auto& r1adCatalogue = r1ad.getEffectFactory();
        ASSERT_NE (r1adCatalogue, nullptr);
        // A default-made juce::File stands for "no file".
        EXPECT_EQ (r1adCatalogue->getRankFile(), juce::File());
    }

    EXPECT_EQ (catalogue->getRankFile(), juce::File());
    // The answer tells that the rank in memory changed, not that it was stored. Without a file
    // saving fails, while loading succeeds because there is nothing to read.
    EXPECT_TRUE (catalogue->setRank (zeta, 2));
    EXPECT_EQ (catalogue->getRank (zeta), 2);
    EXPECT_TRUE (catalogue->saveRanks().failed());
    EXPECT_TRUE (catalogue->loadRanks().wasOk());

    // Asked without creating, because getInstance would make the very object whose absence is
    // tested here.
    EXPECT_EQ (dori::KivMain::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (cmn::AppBase::getInstanceWithoutCreating(), nullptr);
    EXPECT_FALSE (programFolder().exists());
    EXPECT_FALSE (dataFolder().exists());

    // Beside the program's object: in its data folder.
    ASSERT_NE (dori::KivMain::getInstance(), nullptr);
    // The same catalogue object answered "no file" a moment ago, so the locator's answer is not
    // fixed when the catalogue is made.
    EXPECT_EQ (catalogue->getRankFile(), programFolder().getChildFile ("Test Pedal.rank"));
    EXPECT_TRUE (catalogue->saveRanks().wasOk());
    EXPECT_TRUE (programFolder().getChildFile ("Test Pedal.rank").existsAsFile());
}

TEST_F (EffectCatalogue, ReadsBackTheRanksItWrote)
{
    // The three ids cover a negative signed number, an ordinary one and the rhythm effect.
    catalogue->setRank (wide, 3);
    catalogue->setRank (alpha, 1);
    catalogue->setRank (rhythmId, 7);
    // The snapshot holds the zeros too, so the comparison also shows that no unranked entry gained
    // a rank.
    const auto saved = allRanks();

    // Made for the same device and therefore bound to the same file name. Its constructor fills
    // the catalogue, and ranks arrive with the explicit loadRanks.
    TestFactory fresh (device.get());
    EXPECT_TRUE (fresh.loadRanks().wasOk());

    for (const auto& [id, rank] : saved)
        EXPECT_EQ (fresh.getRank (id), rank) << juce::String::toHexString (id);

    EXPECT_EQ (fresh.saveCount, 0) << "loading does not save";
}

TEST_F (EffectCatalogue, AnswersFalseAndWritesNothingWhenTheRankDoesNotChange)
{
    EXPECT_FALSE (catalogue->setRank (unknownId, 1));
    // Every entry starts at rank 0, so setting 0 is no change.
    EXPECT_FALSE (catalogue->setRank (alpha, 0));
    EXPECT_EQ (catalogue->saveCount, 0);
    EXPECT_FALSE (rankFile().exists());

    ASSERT_TRUE (catalogue->setRank (alpha, 9));
    // With the file gone, any further write would show, because it would have to create the file
    // again.
    ASSERT_TRUE (rankFile().deleteFile());

    EXPECT_FALSE (catalogue->setRank (alpha, 9));
    EXPECT_FALSE (catalogue->setRank (alpha, 15)) << "clamps to the rank it already has";
    EXPECT_EQ (catalogue->saveCount, 1);
    EXPECT_FALSE (rankFile().exists());
    EXPECT_EQ (catalogue->getRank (alpha), 9);
}

TEST_F (EffectCatalogue, KeepsAnEmptyRankFileWhenTheLastFavouriteIsCleared)
{
    ASSERT_TRUE (catalogue->setRank (crunch, 1));
    // Clearing the last rank rewrites the file as a root without children. A file of no bytes
    // would not do, since loadRanks refuses one.
    ASSERT_TRUE (catalogue->setRank (crunch, 0));

    ASSERT_TRUE (rankFile().existsAsFile());
    const auto root = juce::parseXML (rankFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "known_values");
    EXPECT_EQ (root->getNumChildElements(), 0);
}

TEST_F (EffectCatalogue, KeepsAChangedRankInMemoryWhenTheFileCannotBeWritten)
{
    // A plain file where the data folder should be: neither the folder nor the rank file can be made.
    ASSERT_TRUE (dataFolder().replaceWithText ("in the way"));

    // True although the write fails: the result reports the change in memory.
    EXPECT_TRUE (catalogue->setRank (zeta, 2));
    EXPECT_EQ (catalogue->getRank (zeta), 2);
    EXPECT_TRUE (catalogue->saveRanks().failed());
    EXPECT_EQ (dataFolder().loadFileAsString(), "in the way");

    dataFolder().deleteFile();
}

TEST_F (EffectCatalogue, TakesRanksFromTheFileClampedAndIgnoresIdsItLacks)
{
    catalogue->getEffectInfo (crunch)->setRank (4); // as the pedal's own list would have set it
    // Traced entry by entry: 15 is clamped to 9, "1E000010" names the rhythm effect without prefix
    // and in upper case, 0x7f000001 is unknown and skipped, -4 is clamped to 0, a missing value
    // counts as 0, and an element with another tag is passed over.
    writeRankFile ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<known_values>\n"
                   "  <!-- hand-edited -->\n"
                   "  <rank uid=\"0x01000010\" value=\"15\"/>\n"
                   "  <rank uid=\"1E000010\" value=\"2\"/>\n"
                   "  <rank uid=\"0x7f000001\" value=\"5\"/>\n"
                   "  <rank uid=\"0x03000010\" value=\"-4\"/>\n"
                   "  <rank uid=\"0x01000020\"/>\n"
                   "  <other uid=\"0x01000030\" value=\"6\"/>\n"
                   "</known_values>\n");
    // Given ranks above 0, so that the zeros expected for clean and aLimit can be seen to come
    // from the file.
    catalogue->getEffectInfo (clean)->setRank (3);
    catalogue->getEffectInfo (aLimit)->setRank (5);

    EXPECT_TRUE (catalogue->loadRanks().wasOk());

    // The four overrides are the ranks the file sets. Crunch and zeta, which it does not set, are
    // checked one by one below.
    auto expected = allRanks();
    expected[bComp] = 9;
    expected[rhythmId] = 2;
    expected[clean] = 0;
    expected[aLimit] = 0;
    EXPECT_EQ (allRanks(), expected);
    EXPECT_EQ (catalogue->getRank (crunch), 4) << "ranks the file does not name stay";
    EXPECT_EQ (catalogue->getRank (zeta), 0);
}

TEST_F (EffectCatalogue, ChangesNoRankWhenThereIsNoRankFile)
{
    // Set on the entry and not through the catalogue, so no rank file comes into being. A missing
    // file counts as success and leaves the rank as it is.
    catalogue->getEffectInfo (zeta)->setRank (6);

    EXPECT_TRUE (catalogue->loadRanks().wasOk());
    EXPECT_EQ (catalogue->getRank (zeta), 6);
    EXPECT_FALSE (rankFile().exists());
}

TEST_F (EffectCatalogue, RefusesADamagedRankFileAndChangesNothingStored)
{
    struct Case
    {
        const char* what;
        const char* text;
    };

    // In three cases a well-formed entry for zeta, value 5, stands in the file that is refused.
    // Ranks applied before the whole document is accepted would turn zeta from 0 to 5 and break
    // the comparison with the earlier snapshot.
    const std::vector<Case> cases{
        { "empty", "" },
        { "not XML", "zeta=1\nalpha=2\n" },
        { "another root", "<ranks><rank uid=\"0x01000030\" value=\"5\"/></ranks>" },
        { "cut off after a good entry", "<known_values><rank uid=\"0x01000030\" value=\"5\"/><rank uid=\"0x0100" },
        { "an entry left open after a good one",
          "<known_values><rank uid=\"0x01000030\" value=\"5\"/><rank uid=\"0x01000040\"></known_values>" },
    };

    catalogue->getEffectInfo (alpha)->setRank (2);
    const auto before = allRanks();
    const auto keep = dataFolder().getChildFile ("Test Pedal.rank.unreadable");

    for (const auto& c : cases)
    {
        writeRankFile (c.text);
        // The copy of the case before is removed, so that each case can use the plain name; a copy
        // with other content would push this one to a numbered name.
        keep.deleteFile();

        const auto result = catalogue->loadRanks();

        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().endsWith (" \"" + rankFile().getFullPathName() + "\""))
            << c.what << ": " << result.getErrorMessage();
        EXPECT_EQ (allRanks(), before) << c.what;
        // The damaged file itself stays where it was. The refusal adds a copy beside it and does
        // not move it.
        EXPECT_EQ (rankFile().loadFileAsString(), juce::String (c.text)) << c.what;
        // An empty file holds nothing worth keeping: no copy of it is made.
        EXPECT_EQ (keep.existsAsFile(), juce::String (c.text).isNotEmpty()) << c.what;
        // juce gives an empty string for a file that does not exist, so this also holds for the
        // empty case, where no copy is made.
        EXPECT_EQ (keep.loadFileAsString(), juce::String (c.text)) << c.what;
        EXPECT_EQ (catalogue->saveCount, 0) << c.what;
    }

    // The next change replaces the damaged file; the copy beside it stays.
    EXPECT_TRUE (catalogue->setRank (zeta, 1));
    // Null when the text does not parse or the root has another tag, so this shows that a proper
    // rank file has taken the damaged one's place.
    EXPECT_NE (juce::parseXMLIfTagMatches (rankFile(), "known_values"), nullptr);
    EXPECT_TRUE (keep.existsAsFile());
}

TEST_F (EffectCatalogue, KeepsASecondDamagedRankFileBesideTheFirstCopyWithoutReplacingIt)
{
    // The two texts must differ, since the point is a second damaged content meeting the copy of
    // the first.
    const juce::StringArray damaged{ "<known_values><rank uid=\"0x0100", "zeta=1\nalpha=2\n" };
    const auto keep = dataFolder().getChildFile ("Test Pedal.rank.unreadable");

    for (const auto& text : damaged)
    {
        writeRankFile (text);
        const auto result = catalogue->loadRanks();
        EXPECT_TRUE (result.failed());
    }

    // The second refusal names its own copy.
    EXPECT_TRUE (catalogue->loadRanks().getErrorMessage().contains ("\"Test Pedal.rank.unreadable.2\""));
    EXPECT_EQ (keep.loadFileAsString(), damaged[0]);
    EXPECT_EQ (keep.getSiblingFile ("Test Pedal.rank.unreadable.2").loadFileAsString(), damaged[1]);
}

} // namespace
