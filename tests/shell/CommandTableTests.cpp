/*
 * Compares the client window's command table with a literal copy of it: ids and their order,
 * names, descriptions, categories, default keys and flags. The window is asked directly through
 * getAllCommands, getCommandInfo and perform, without a command manager in between. The fixture
 * builds a new window and application instance for each case. A command that is added, moved or
 * hidden therefore needs its expected row changed, and also the count and the key editor list,
 * which two cases spell out separately.
 */
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/shell/KivClientWnd.h"

#include <gtest/gtest.h>

namespace
{

// Rows fill this aggregate by position, so a different field order here changes the meaning of
// each row below.
struct ExpectedCommand
{
    int id;
    const char* category;
    const char* shortName;
    const char* description;
    bool listed;
    // A default-built key is not valid and stands for a command without a default key.
    juce::KeyPress key;
};

// JUCE maps commandModifier to Ctrl on Windows and Linux and to Command on macOS, so the rows hold
// on each platform.
const juce::ModifierKeys ctrl (juce::ModifierKeys::commandModifier);
const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);

juce::KeyPress plain (int code)
{
    return juce::KeyPress (code);
}

juce::KeyPress with (int code, juce::ModifierKeys modifiers)
{
    // The zero text character makes KeyPress comparison ignore the typed character, leaving key
    // code and modifiers to decide. JUCE also compares letter codes without regard to case, so 'b'
    // matches a default given as 'B'.
    return juce::KeyPress (code, modifiers, 0);
}

const std::vector<ExpectedCommand>& expectedTable()
{
    using K = juce::KeyPress;
    // Row order is the expected registration order, not id order: 10100 stands first, and 10037
    // and 10038 follow 10017. As a function-local static the table is built on the first call, and
    // the returned reference stays good for the rest of the run.
    static const std::vector<ExpectedCommand> rows{
        { 10100, "Preset", "InitOnStartup", "", false, {} },
        { 10000, "General", "Editor", "Device patch editor mode", false, {} },
        { 10001, "General", "Online", "Online patches browser", false, {} },
        { 10002, "General", "Create a device backup", "", true, with ('b', ctrl) },
        { 10003, "General", "Restore a device backup", "", true, with ('r', ctrl) },
        { 10004, "General", "Device tuner on/off", "", true, with ('t', ctrl) },
        { 10005, "General", "Tap tempo", "", false, {} },
        { 10006, "General", "Back", "", false, with (K::leftKey, alt) },
        { 10007, "General", "Forward", "", false, with (K::rightKey, alt) },
        { 10008, "General", "Refresh", "", false, plain (K::F5Key) },
        { 10009, "General", "Patch list", "", false, plain (K::F5Key) },
        { 10010, "General", "Eject Device", "", true, with ('j', ctrl) },
        { 10011, "General", "Rescan devices", "", true, with ('d', ctrl) },
        { 10012, "General", "Options", "", true, plain (K::F2Key) },
        { 10013, "General", "Audio devices", "", true, {} },
        { 10014, "General", "Help", "", true, plain (K::F1Key) },
        { 10015, "Preset", "Import the patch data from a file", "", true, with ('i', ctrl) },
        { 10016, "Preset", "Export the patch data to a file", "", true, with ('e', ctrl) },
        { 10017, "Preset", "Share the patch online", "", false, {} },
        { 10037, "Preset", "Shared patches repository", "", false, {} },
        { 10038, "Preset", "Install downloaded patch", "", false, {} },
        { 10019, "Preset", "Cut the patch data and put it on the Clipboard", "", true, with ('x', ctrl) },
        { 10020, "Preset", "Copy the patch data and put it on the Clipboard", "", true, with ('c', ctrl) },
        { 10021, "Preset", "Paste the contents of the Clipboard", "", true, with ('v', ctrl) },
        { 10022, "Preset", "Clear current patch", "", true, plain (K::deleteKey) },
        { 10023, "Preset", "Append an effect", "", false, {} },
        { 10024, "Preset", "Remove the effect", "", false, {} },
        { 10025, "Preset", "Expression pedal assignment", "Setup of the expression pedal parameters", false, {} },
        { 10026, "Preset", "Selected effect options", "", false, {} },
        { 10027, "Preset", "Revert changes", "", true, with ('z', ctrl) },
        { 10028, "Preset", "Apply changes", "", true, with ('a', ctrl) },
        { 10029, "Preset", "Next patch", "", true, plain (K::downKey) },
        { 10030, "Preset", "Prev patch", "", true, plain (K::upKey) },
        { 10039, "General", "Check for updates", "", false, {} },
        { 10040, "General", "Corvane Community Forum", "", false, {} },
        { 10041, "General", "Show quick start wizard", "", false, {} },
        { 10042, "General", "Show online guide wizard", "", false, {} },
        { 10043, "General", "Show devices scan log", "", false, {} },
        { 10044, "General", "Show drums popup", "", false, {} },
        { 10045, "General", "Save a current effects set as a preset", "", false, {} },
        { 10101, "General", "Effect drag started", "", false, {} },
        { 10102, "General", "Effect drag ended", "", false, {} },
    };
    return rows;
}

/** A client window that is not the main one: it registers nothing of the user's keys. */
class CommandTable : public ::testing::Test
{
protected:
    // The window is already built here, because its member initialiser runs in the fixture's
    // constructor, before SetUp.
    void SetUp() override { app = dori::KivMain::getInstance(); }

    void TearDown() override
    {
        // Left to the fixture's destructor, the window would outlive the application instance; the
        // reset puts its end first.
        client.reset();
        dori::KivMain::deleteInstance();
    }

    dori::KivMain* app = nullptr;
    std::unique_ptr<dori::KivClientWnd> client = std::make_unique<dori::KivClientWnd> (nullptr, false);
};

} // namespace

TEST_F (CommandTable, AppendsTheFortyTwoCommandsInTheirOrderAfterWhatIsThere)
{
    // The two ids stand for entries added by another target; they would be gone if the window
    // cleared the array. With 42 rows the result holds 44 entries.
    juce::Array<juce::CommandID> ids{ 7, 8 };
    client->getAllCommands (ids);

    ASSERT_EQ (ids.size(), 2 + (int)expectedTable().size());
    EXPECT_EQ (expectedTable().size(), 42u);
    EXPECT_EQ (ids[0], 7);
    EXPECT_EQ (ids[1], 8);

    // Row i belongs at index i + 2: 10100 at 2 and 10102 at 43.
    for (size_t i = 0; i < expectedTable().size(); ++i)
        EXPECT_EQ (ids[(int)i + 2], expectedTable()[i].id) << "position " << i;
}

TEST_F (CommandTable, DescribesEveryCommandWithCategoryKeyEditorVisibilityAndDefaultKey)
{
    for (const auto& row : expectedTable())
    {
        juce::ApplicationCommandInfo info (row.id);
        client->getCommandInfo (row.id, info);

        EXPECT_EQ (info.shortName, row.shortName) << row.id;
        EXPECT_EQ (info.description, row.description) << row.id;
        EXPECT_EQ (info.categoryName, row.category) << row.id;
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::hiddenFromKeyEditor) == 0, row.listed) << row.id;

        if (row.key.isValid())
        {
            ASSERT_EQ (info.defaultKeypresses.size(), 1) << row.id;
            EXPECT_EQ (info.defaultKeypresses[0], row.key)
                << row.id << " " << info.defaultKeypresses[0].getTextDescription();
        }
        else
        {
            EXPECT_TRUE (info.defaultKeypresses.isEmpty()) << row.id;
        }

        // Only Paste can be disabled, and only while nothing was copied.
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0, row.id == 10021) << row.id;
    }
}

TEST_F (CommandTable, TheKeyEditorListsEighteenCommandsAudioDevicesAmongThemWithoutAKey)
{
    juce::Array<juce::CommandID> ids;
    client->getAllCommands (ids);
    juce::Array<int> listed;

    for (auto id : ids)
    {
        juce::ApplicationCommandInfo info (id);
        client->getCommandInfo (id, info);

        if ((info.flags & juce::ApplicationCommandInfo::hiddenFromKeyEditor) == 0)
            listed.add (id);
    }

    // Being listed does not depend on having a key: 10013 appears without one, while 10006 to
    // 10009 have default keys and stay hidden.
    EXPECT_EQ (listed, (juce::Array<int>{ 10002, 10003, 10004, 10010, 10011, 10012, 10013, 10014, 10015, 10016, 10019,
                                          10020, 10021, 10022, 10027, 10028, 10029, 10030 }));
}

TEST_F (CommandTable, IdsOutsideTheTableAreLeftToTheApplication)
{
    // Each id lies in a gap or at the edge of a run: 10018 between 10017 and 10019, 10031 after
    // 10030, 10046 after 10045, 10099 before 10100.
    for (const int id : { 10018, 10031, 10046, 10099 })
    {
        juce::ApplicationCommandInfo info (id);
        client->getCommandInfo (id, info);
        EXPECT_TRUE (info.shortName.isEmpty()) << id;
        EXPECT_FALSE (client->perform (juce::ApplicationCommandTarget::InvocationInfo (id))) << id;
    }
}

TEST_F (CommandTable, EveryCommandCountsAsPerformedEvenWithNothingToActOn)
{
    // No editor view, no device manager: each command finds nothing and still reports itself handled.
    for (const auto& row : expectedTable())
    {
        if (row.id == 10100 || row.id == 10039 || row.id == 10040 || row.id == 10012 || row.id == 10013 ||
            row.id == 10014)
            continue; // these reach the network, the browser or the lobby; covered with a whole window

        // One window performs the remaining 36 commands in a row, so each must also cope with what
        // the earlier ones left behind.
        EXPECT_TRUE (client->perform (juce::ApplicationCommandTarget::InvocationInfo (row.id))) << row.id;
    }
}
