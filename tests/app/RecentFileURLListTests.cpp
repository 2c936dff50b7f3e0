/*
 * Checks cmn::RecentFileURLList, which keeps file locations newest first and up to a maximum,
 * stores them as text and turns them into menu items. Since addFile puts an entry at index 0, the
 * tests add the oldest first and expect the reverse order. The plain tests compare names, counts
 * and stored text, mostly with paths that need not exist. The menu tests share a fixture whose
 * list names two real files and a missing one, and compare the items with their IDs.
 */
#include "common/base/RecentFileURLList.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace
{

cmn::FileURL at (const juce::String& path)
{
    return cmn::FileURL (path);
}

// Reads from index 0, the newest entry, and drops the folders, so entries of the same name in
// different folders would look alike here.
juce::StringArray getNames (const cmn::RecentFileURLList& list)
{
    juce::StringArray names;

    for (int i = 0; i < list.getNumFiles(); ++i)
        names.add (list.getFile (i).getFileName());

    return names;
}

/** A list holding /x/1.vptc (oldest) up to /x/<count>.vptc (newest). */
cmn::RecentFileURLList makeList (int count)
{
    cmn::RecentFileURLList list;

    for (int i = 1; i <= count; ++i)
        list.addFile (at ("/x/" + juce::String (i) + ".vptc"));

    return list;
}

TEST (RecentFileURLList, StartsEmptyWithRoomForTen)
{
    cmn::RecentFileURLList list;

    EXPECT_EQ (list.getNumFiles(), 0);
    EXPECT_EQ (list.getMaxNumberOfItems(), 10);
    EXPECT_EQ (list.toString(), juce::String());
}

TEST (RecentFileURLList, MovesAnExistingEntryToTheFront)
{
    auto list = makeList (3);
    // The list reads 3, 2, 1 before this call. The oldest entry moves up and the other two keep
    // their order; no second copy appears.
    list.addFile (at ("/x/1.vptc"));

    EXPECT_EQ (getNames (list), juce::StringArray ("1.vptc", "3.vptc", "2.vptc"));
}

TEST (RecentFileURLList, MovesAnEntryReadBackFromTheListToTheFront)
{
    // What the program does when a recent file is opened again: the entry it read goes back in.
    cmn::RecentFileURLList list;
    list.addFile (at ("/x/My Lead+Delay.vptc"));
    list.addFile (at ("/x/b.vptc"));
    // Index 1 is the older entry. If reading it back altered its space or plus sign, it would not
    // be recognised and the list would grow to three.
    list.addFile (list.getFile (1));

    EXPECT_EQ (getNames (list), juce::StringArray ("My Lead+Delay.vptc", "b.vptc"));
}

TEST (RecentFileURLList, DropsTheOldestEntryWhenAnEleventhIsAdded)
{
    // Eleven additions against the default maximum of ten push out 1.vptc, which leaves 2.vptc at
    // index 9.
    const auto list = makeList (11);

    EXPECT_EQ (list.getNumFiles(), 10);
    EXPECT_EQ (list.getFile (0).getFileName(), "11.vptc");
    EXPECT_EQ (list.getFile (9).getFileName(), "2.vptc");
}

TEST (RecentFileURLList, TellsEntriesApartByLetterCase)
{
    cmn::RecentFileURLList list;
    list.addFile (at ("/x/Lead.vptc"));
    list.addFile (at ("/x/lead.vptc"));

    EXPECT_EQ (getNames (list), juce::StringArray ("lead.vptc", "Lead.vptc"));
}

TEST (RecentFileURLList, IgnoresAnEmptyLocation)
{
    auto list = makeList (2);
    // The empty location must neither become an entry nor move the existing ones.
    list.addFile (cmn::FileURL());

    EXPECT_EQ (getNames (list), juce::StringArray ("2.vptc", "1.vptc"));
}

TEST (RecentFileURLList, KeepsOnlyTheNewestEntriesWhenTheMaximumShrinks)
{
    struct Case
    {
        int newMaximum;
        int expectedMaximum;
        juce::StringArray expectedNames;
    };

    // The maximum never goes below 1: both 0 and -5 become 1 and leave the newest entry, 4.vptc.
    // Raising it to 20 drops nothing.
    for (const auto& c : { Case{ 2, 2, { "4.vptc", "3.vptc" } }, Case{ 0, 1, { "4.vptc" } },
                           Case{ -5, 1, { "4.vptc" } }, Case{ 20, 20, { "4.vptc", "3.vptc", "2.vptc", "1.vptc" } } })
    {
        SCOPED_TRACE (c.newMaximum);
        auto list = makeList (4);
        list.setMaxNumberOfItems (c.newMaximum);

        EXPECT_EQ (list.getMaxNumberOfItems(), c.expectedMaximum);
        EXPECT_EQ (getNames (list), c.expectedNames);
    }
}

TEST (RecentFileURLList, AddsWithinTheMaximumAfterItWasLowered)
{
    auto list = makeList (4);
    // The 0 is taken as 1, so the next addition has to push out 4.vptc; the limit holds for later
    // additions too, not just at the moment it is set.
    list.setMaxNumberOfItems (0);
    list.addFile (at ("/x/5.vptc"));

    EXPECT_EQ (getNames (list), juce::StringArray ("5.vptc"));
}

TEST (RecentFileURLList, RemovesOnlyTheEntryOfTheGivenLocation)
{
    auto list = makeList (3);
    list.removeFile (at ("/x/2.vptc"));
    // Removing a location that is not in the list changes nothing.
    list.removeFile (at ("/x/missing.vptc"));

    EXPECT_EQ (getNames (list), juce::StringArray ("3.vptc", "1.vptc"));

    list.clear();
    EXPECT_EQ (list.getNumFiles(), 0);
}

TEST (RecentFileURLList, StoresLocationsAsDecodedTextsOneALine)
{
    cmn::RecentFileURLList list;
    list.addFile (at ("/home/user/a.vptc"));
    list.addFile (at ("/home/user/My Patch.vptc"));
    list.addFile (cmn::FileURL ("https://example.com/p/Lead%20One.vptc"));

    // The newest entry comes first and no line break follows the last one. The %20 given above is
    // stored as a plain space, so the text is not an escaped URL and must not be read back as one.
    EXPECT_EQ (list.toString(), "https://example.com/p/Lead One.vptc\n"
                                "file:///home/user/My Patch.vptc\n"
                                "file:///home/user/a.vptc");
}

TEST (RecentFileURLList, GivesBackTheSameLocalFilesAfterStoringAndRestoring)
{
    juce::StringArray paths;

    // These names would suffer from one decoding too many: a plus sign could turn into a space,
    // and the percent sign in "100% Gain" starts no escape. The two escaped bytes are the UTF-8
    // form of an o with two dots, hence the CharPointer_UTF8.
    for (auto* path : { "/home/user/My Patch.vptc", "/home/user/Lead+Delay.vptc", "/home/user/100% Gain.vptc",
                        "/home/user/R\xc3\xb6hre (live).vptc", "/home/user/folder with space/a" })
        paths.add (juce::String (juce::CharPointer_UTF8 (path)));

    cmn::RecentFileURLList list;

    // Adding from the last path to the first puts paths[0] at the front, so that index i means the
    // same file in both lists below.
    for (int i = paths.size(); --i >= 0;)
        list.addFile (at (paths[i]));

    cmn::RecentFileURLList restored;
    restored.restoreFromString (list.toString());

    ASSERT_EQ (restored.getNumFiles(), paths.size());

    for (int i = 0; i < paths.size(); ++i)
    {
        EXPECT_TRUE (restored.getFile (i).isLocalFile());
        EXPECT_EQ (restored.getFile (i).getLocalFile(), juce::File (paths[i]));
    }

    // Storing a second time must give the same text, or the entries would change a little with
    // each round of saving and loading.
    EXPECT_EQ (restored.toString(), list.toString());
}

TEST (RecentFileURLList, RestoresLinesEndingInEitherLineBreak)
{
    cmn::RecentFileURLList list;
    list.addFile (at ("/x/old.vptc"));
    // Restoring replaces what the list held, so old.vptc goes. The first line becomes index 0, and
    // neither the blank line nor the final line break makes an entry.
    list.restoreFromString ("file:///x/a.vptc\r\nfile:///x/b.vptc\n\nhttps://example.com/c.vptc\n");

    ASSERT_EQ (list.getNumFiles(), 3);
    EXPECT_EQ (list.getFile (0).getLocalFile(), juce::File ("/x/a.vptc"));
    EXPECT_EQ (list.getFile (1).getLocalFile(), juce::File ("/x/b.vptc"));
    EXPECT_FALSE (list.getFile (2).isLocalFile());
    // For a web location the full path name leaves out the scheme but keeps the host.
    EXPECT_EQ (list.getFile (2).getFullPathName(), "example.com/c.vptc");
}

TEST (RecentFileURLList, RestoresNoMoreEntriesThanItsMaximum)
{
    cmn::RecentFileURLList list;
    list.setMaxNumberOfItems (2);
    // With a maximum of 2 the first two lines are kept and c.vptc is dropped: the text is in
    // newest-first order, so the oldest entry is lost.
    list.restoreFromString ("file:///x/a.vptc\nfile:///x/b.vptc\nfile:///x/c.vptc");

    EXPECT_EQ (getNames (list), juce::StringArray ("a.vptc", "b.vptc"));
}

TEST (RecentFileURLList, RestoresNothingFromAnEmptyText)
{
    auto list = makeList (2);
    list.restoreFromString ({});

    EXPECT_EQ (list.getNumFiles(), 0);
}

TEST (RecentFileURLList, DropsMissingFilesAndKeepsTheOrderOfTheRest)
{
    test::TempHome temp;
    const auto a = temp.getChildFile ("a.vptc");
    const auto c = temp.getChildFile ("c d.vptc");
    const auto folder = temp.getChildFile ("folder.vptc");
    ASSERT_TRUE (a.replaceWithText ("x"));
    ASSERT_TRUE (c.replaceWithText ("x"));
    // A folder under a listed name exists but is no file, so its entry must go as well.
    ASSERT_TRUE (folder.createDirectory());

    cmn::RecentFileURLList list;

    // Newest first this gives e, folder, c d, b, a. Neither b nor e was created, so "c d.vptc" and
    // "a.vptc" remain, in that order.
    for (const auto& name : { "a.vptc", "b.vptc", "c d.vptc", "folder.vptc", "e.vptc" })
        list.addFile (at (temp.getChildFile (name).getFullPathName()));

    list.removeNonExistentFiles();

    EXPECT_EQ (getNames (list), juce::StringArray ("c d.vptc", "a.vptc"));
}

//==============================================================================
class RecentFileURLListMenu : public ::testing::Test
{
protected:
    // b.vptc is listed but not created, so one list serves both the tests that show missing files
    // and those that leave them out.
    void SetUp() override
    {
        ASSERT_TRUE (temp.getChildFile ("a.vptc").replaceWithText ("x"));
        ASSERT_TRUE (temp.getChildFile ("c.vptc").replaceWithText ("x"));

        // Newest first: c, b (missing), a
        for (const auto& name : { "a.vptc", "b.vptc", "c.vptc" })
            list.addFile (at (temp.getChildFile (name).getFullPathName()));
    }

    // Holds the parts of a menu item that the tests compare, with an equality of its own so that
    // whole menus can be checked as vectors.
    struct Item
    {
        int id;
        juce::String text;
        bool enabled;
        bool ticked;

        bool operator== (const Item& other) const
        {
            return id == other.id && text == other.text && enabled == other.enabled && ticked == other.ticked;
        }
    };

    static std::vector<Item> getItems (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;

        // The iterator starts before the first item, so next() has to succeed before getItem() may
        // be called.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
        }

        return items;
    }

    juce::String pathOf (const char* name) const { return temp.getChildFile (name).getFullPathName(); }

    test::TempHome temp;
    cmn::RecentFileURLList list;
};

TEST_F (RecentFileURLListMenu, AddsAnItemPerEntryWithTheEntryIndexAfterTheBaseId)
{
    juce::PopupMenu menu;

    // The ID is the base plus the index, so b.vptc at index 1 gets 101. Missing files are not left
    // out here, and b.vptc is even enabled.
    EXPECT_EQ (list.createPopupMenuItems (menu, 100, false, false), 3);
    EXPECT_EQ (getItems (menu),
               (std::vector<Item>{
                   { 100, "c.vptc", true, false }, { 101, "b.vptc", true, false }, { 102, "a.vptc", true, false } }));
}

TEST_F (RecentFileURLListMenu, ShowsFullPathsWhenAsked)
{
    juce::PopupMenu menu;

    EXPECT_EQ (list.createPopupMenuItems (menu, 1, true, false), 3);
    EXPECT_EQ (getItems (menu), (std::vector<Item>{ { 1, pathOf ("c.vptc"), true, false },
                                                    { 2, pathOf ("b.vptc"), true, false },
                                                    { 3, pathOf ("a.vptc"), true, false } }));
}

TEST_F (RecentFileURLListMenu, LeavesGapsInTheIdsForSkippedEntries)
{
    const cmn::FileURL avoided (pathOf ("c.vptc"));
    // The array is passed without a count, so the nullptr at the end has to stay: it marks where
    // the list of locations stops.
    const cmn::FileURL* filesToAvoid[] = { &avoided, nullptr };

    juce::PopupMenu missingLeftOut;
    // The missing b.vptc at index 1 uses up ID 11 without an item. A chosen ID minus the base
    // therefore remains the index for getFile: 12 - 10 = 2 is a.vptc.
    EXPECT_EQ (list.createPopupMenuItems (missingLeftOut, 10, false, true), 2);
    EXPECT_EQ (getItems (missingLeftOut),
               (std::vector<Item>{ { 10, "c.vptc", true, false }, { 12, "a.vptc", true, false } }));

    juce::PopupMenu bothLeftOut;
    // The result counts the items added, here 1, although the ID of that single item is still 12.
    EXPECT_EQ (list.createPopupMenuItems (bothLeftOut, 10, false, true, filesToAvoid), 1);
    EXPECT_EQ (getItems (bothLeftOut), (std::vector<Item>{ { 12, "a.vptc", true, false } }));
}

} // namespace
