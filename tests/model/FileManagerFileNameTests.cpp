// The names the file manager gives the files it writes and asks for: the extension a chooser keeps or adds, the
// question before a file is replaced, and the temporary patch files in the user's private folder.

#include "tests/model/FileManagerFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace test;
} // namespace

TEST_F (FileManager, ExportsKeepAChosenExtensionAndTemporaryOnesGoToTheUsersPrivateFolder)
{
    openFilledR1ad();
    auto& r1adFiles = files();

    r1adFiles.exportCurrentPatch (cmn::FileURL (folder.getChildFile ("named.D1Uva").getFullPathName()), false);
    EXPECT_TRUE (folder.getChildFile ("named.D1Uva").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("named.D1Uva.R1ad").existsAsFile());

    const auto temp = r1adFiles.exportCurrentPatchToTempFile();
    EXPECT_TRUE (temp.existsAsFile());
    EXPECT_EQ (temp.getFileExtension(), ".R1ad");
    EXPECT_EQ (temp.getParentDirectory(), dori::KivFileManager::getTemporaryPatchFolder());
    EXPECT_TRUE (cmn::PrivateFolder::isPrivate (temp.getParentDirectory()));
    temp.deleteFile();
}

// The import's chooser lists only the extensions it reads: a file written under a bare typed name is lost to it.
TEST_F (FileManager, GivesATypedNameWithoutAnExtensionTheImportReadsThatExtensionAndKeepsOneThatHasIt)
{
    openFilledR1ad();

    struct Case
    {
        bool backup;
        const char* typed;
        const char* written;
    };

    for (const auto& c : {
             Case{ true, "v3i-edited", "v3i-edited.R1ad_Backup" },
             Case{ true, "kept.R1ad_Backup", "kept.R1ad_Backup" },
             Case{ true, "KEPT.r1ad_backup", "KEPT.r1ad_backup" },
             Case{ true, "my.pedal.2024", "my.pedal.2024.R1ad_Backup" },
             Case{ true, "one.R1ad", "one.R1ad.R1ad_Backup" },
             Case{ false, "lead", "lead.R1ad" },
             Case{ false, "lead.R1ad", "lead.R1ad" },
             Case{ false, "lead.r1ad", "lead.r1ad" },
             Case{ false, "named.D1Uva", "named.D1Uva" },
             Case{ false, "lead.v2.final", "lead.v2.final.R1ad" },
             Case{ false, "all.R1ad_Backup", "all.R1ad_Backup.R1ad" },
         })
    {
        SCOPED_TRACE (c.typed);
        const cmn::FileURL typed (folder.getChildFile (c.typed).getFullPathName());
        const auto named = files().withOwnExtension (typed, c.backup);

        EXPECT_EQ (named.getFileName(), juce::String (c.written));
        EXPECT_EQ (named.getParentDirectory(), folder);

        const juce::WildcardFileFilter importFilter (files().getChooserPatterns (true, c.backup), "*", "import");
        EXPECT_TRUE (importFilter.isFileSuitable (named.getLocalFile()));
    }

    // Through the commands themselves: the files land under the completed names and read back.
    chosen = folder.getChildFile ("v3i-edited");
    files().createDeviceBackup();
    EXPECT_FALSE (chosen.exists());
    const auto backup = folder.getChildFile ("v3i-edited.R1ad_Backup");
    ASSERT_TRUE (backup.existsAsFile());
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].second, "The backup \"v3i-edited\" is complete.");

    PresetList read;
    EXPECT_TRUE (files().readPresetsFromFile (cmn::FileURL (backup.getFullPathName()), read, false).wasOk());
    EXPECT_EQ ((int)read.size(), r1ad->getCellCount());

    chosen = folder.getChildFile ("lead.v2.final");
    files().exportCurrentPatchToFile();
    EXPECT_FALSE (chosen.exists());
    EXPECT_TRUE (folder.getChildFile ("lead.v2.final.R1ad").existsAsFile());
}

// The chooser asks about the name as typed: the name completed with the extension is a file it never looked at.
TEST_F (FileManager, AsksBeforeACompletedNameReplacesAFileAndWritesNothingWhenDeclined)
{
    openFilledR1ad();
    const juce::MemoryBlock earlier ("an earlier file the user keeps", 30);

    struct Case
    {
        bool backup;
        const char* typed;
        const char* existing; // null: the folder is empty
        int answer;
        bool asked;
        bool written;
    };

    for (const auto& c : {
             Case{ true, "gig", "gig.R1ad_Backup", 0, true, false },
             Case{ true, "gig", "gig.R1ad_Backup", 1, true, true },
             Case{ true, "gig", "gig", 0, false, true },
             Case{ true, "gig", nullptr, 0, false, true },
             Case{ true, "gig.R1ad_Backup", "gig.R1ad_Backup", 0, false, true },
             Case{ false, "lead", "lead.R1ad", 0, true, false },
             Case{ false, "lead", "lead.R1ad", 1, true, true },
             Case{ false, "lead", "lead", 0, false, true },
             Case{ false, "lead", nullptr, 0, false, true },
             Case{ false, "lead.R1ad", "lead.R1ad", 0, false, true },
         })
    {
        SCOPED_TRACE (juce::String (c.backup ? "backup " : "export ") + c.typed + " over " +
                      (c.existing != nullptr ? c.existing : "nothing") + ", answer " + juce::String (c.answer));
        folder.deleteRecursively();
        folder.createDirectory();
        messages.clear();
        questions.clear();
        answer = c.answer;
        chosen = folder.getChildFile (c.typed);
        const auto target = files().withOwnExtension (cmn::FileURL (chosen.getFullPathName()), c.backup).getLocalFile();
        const auto existing = c.existing != nullptr ? folder.getChildFile (c.existing) : juce::File();

        if (c.existing != nullptr)
            existing.replaceWithData (earlier.getData(), earlier.getSize());

        if (c.backup)
            files().createDeviceBackup();
        else
            files().exportCurrentPatchToFile();

        const auto question =
            "There's already a file called: " + target.getFullPathName() + "\n\nAre you sure you want to overwrite it?";
        EXPECT_EQ (questions.joinIntoString ("|"), c.asked ? question : juce::String());

        if (c.written)
        {
            // The R1ad's container: its device type, then the archive.
            const auto bytes = bytesOfFile (target);
            EXPECT_EQ (juce::String::toHexString (bytes.getData(), juce::jmin (8, (int)bytes.getSize())),
                       "65 00 00 00 50 4b 03 04");
        }
        else
        {
            EXPECT_EQ (bytesOfFile (target).toString(), earlier.toString());
        }

        // A file under the typed name alone is not the one written: it keeps its bytes.
        if (c.existing != nullptr && existing != target)
        {
            EXPECT_EQ (bytesOfFile (existing).toString(), earlier.toString());
        }

        // Only a written backup says it is complete; an export says nothing either way.
        std::vector<std::pair<bool, juce::String>> shown;

        if (c.written && c.backup)
            shown.push_back ({ false, "The backup \"gig\" is complete." });

        EXPECT_EQ (messages, shown);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles),
                   existing != juce::File() && existing != target ? 2 : 1);
    }
}

TEST_F (FileManager, AsksInTheProgramsOwnBoxWhenNoTestAnswersAndWritesOnlyOnOverwrite)
{
    openFilledR1ad();
    dori::KivFileManager::setQuestionSeam ({});
    const juce::MemoryBlock earlier ("an earlier file the user keeps", 30);
    const auto target = folder.getChildFile ("lead.R1ad");
    chosen = folder.getChildFile ("lead");
    auto* program = cmn::AppBase::getInstanceWithoutCreating();

    {
        test::TestApp app;

        for (const auto& [button, written] :
             { std::pair<juce::String, bool>{ "Cancel", false }, { "Overwrite", true } })
        {
            SCOPED_TRACE (button);
            target.replaceWithData (earlier.getData(), earlier.getSize());

            files().exportCurrentPatchToFile();

            ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Corvane Vora") != nullptr; }));
            auto* alert = test::findAlert ("Corvane Vora");
            EXPECT_EQ (test::messageOf (alert), "There's already a file called: " + target.getFullPathName() +
                                                    "\n\nAre you sure you want to overwrite it?");
            EXPECT_EQ (bytesOfFile (target), earlier);

            juce::Button* pressed = nullptr;

            for (auto* child : alert->getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == button)
                    pressed = b;

            ASSERT_NE (pressed, nullptr);
            pressed->triggerClick();

            // The box goes only after its answer has run.
            ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Corvane Vora") == nullptr; }));
            EXPECT_EQ (bytesOfFile (target) != earlier, written);
        }
    }

    test::TestApp::restoreInstance (program);
}

TEST_F (FileManager, NamesTheTemporaryPatchFileAfterThePatchInThePrivateFolderAndLeavesTheSharedFolderAlone)
{
    openFilledR1ad();
    const int cell = 7;
    r1ad->selectCell (cell, true);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return r1ad->getCurrentCell() == cell; }, 3000));

    const auto shared = juce::File::getSpecialLocation (juce::File::tempDirectory);

    struct Case
    {
        const char* patchName;
        const char* fileName;
    };

    // The dot of a name stays (a receiver sees the name the pedal shows); only what the framework calls illegal
    // goes. "~" is the name dropped_files_fuzzer found (input 7e 5c 00 1d a5: the name "~" for an R1ad), which
    // the framework took for the home folder, so neither a drag nor a share had a file.
    for (const auto& c : { Case{ " Lo.Fi:Ld?", "Lo.FiLd.R1ad" }, Case{ "~", "~.R1ad" }, Case{ "~root", "~root.R1ad" },
                           Case{ "..", "...R1ad" }, Case{ "\\", ".R1ad" } })
    {
        SCOPED_TRACE (c.patchName);
        storeCell (*r1ad, cell, makePatch (*r1ad, c.patchName, { { grit, 1, { 12, 7 } } }));

        // Someone's file of that name in the shared temporary folder is none of the program's business; an older
        // file of the user's own in the private folder is replaced.
        // (Not getChildFile: it takes "~.R1ad" for a path from the home folder.)
        const juce::File othersFile (shared.getFullPathName() + "/" + c.fileName);
        ASSERT_TRUE (othersFile.replaceWithText ("someone's file"));
        const auto expected =
            juce::File (dori::KivFileManager::getTemporaryPatchFolder().getFullPathName() + "/" + c.fileName);
        expected.replaceWithText ("an older file");

        const auto temp = files().exportCurrentPatchToTempFile();
        EXPECT_EQ (temp.getFullPathName(), expected.getFullPathName());
        EXPECT_TRUE (cmn::PrivateFolder::isPrivate (temp.getParentDirectory()));
        EXPECT_EQ (othersFile.loadFileAsString(), "someone's file");

        PresetList read;
        EXPECT_TRUE (files().readPresetsFromFile (cmn::FileURL (expected.getFullPathName()), read, false).wasOk());
        ASSERT_EQ (read.size(), 1u);
        EXPECT_EQ (bytesOf (read.front()->getRawData()), cellBytes (*r1ad, cell));
        expected.deleteFile();
        othersFile.deleteFile();
    }

    EXPECT_TRUE (messages.empty());
}

TEST_F (FileManager, OffersNoTemporaryPatchFileWhenItCannotBeWritten)
{
    openFilledR1ad();
    const int cell = 7;
    r1ad->selectCell (cell, true);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return r1ad->getCurrentCell() == cell; }, 3000));
    storeCell (*r1ad, cell, makePatch (*r1ad, "Blocked", { { grit, 1, { 12, 7 } } }));

    // Something not ours stands where the file would go: what is there must not be handed on as the patch.
    const auto blocker = dori::KivFileManager::getTemporaryPatchFolder().getChildFile ("Blocked.R1ad");
    ASSERT_TRUE (blocker.getChildFile ("inside").create().wasOk());

    const auto temp = files().exportCurrentPatchToTempFile();
    EXPECT_FALSE (temp.exists());
    EXPECT_FALSE (messages.empty());
    blocker.deleteRecursively();
}

TEST_F (FileManager, GivesEveryPatchNameAFileDirectlyInsideThePrivateFolderThatResemblesTheName)
{
    const auto folder = dori::KivFileManager::getTemporaryPatchFolder();
    ASSERT_TRUE (cmn::PrivateFolder::isPrivate (folder));

    struct Case
    {
        juce::String patchName;
        juce::String modelCode;
        juce::String expected;
    };

    const juce::String longName = juce::String::repeatedString ("x", 300);
    const juce::String accented = juce::String::repeatedString (juce::String::charToString (0xe9), 300);
    const juce::String wide = juce::String::repeatedString (juce::String::charToString (0x1f3b8), 200);

    // A file name holds 255 bytes, with room left for the writer's temporary file beside it: names of characters
    // wider than a byte are cut by their bytes.
    for (const auto& c :
         { Case{ "  Clean  ", "V5i", "Clean.V5i" }, Case{ "..", "V5i", "...V5i" },
           Case{ "../../etc/passwd", "V5i", "....etcpasswd.V5i" }, Case{ "/", "V5i", ".V5i" },
           Case{ "", "V5i", ".V5i" }, Case{ "....", "V5i", ".....V5i" }, Case{ "a\\b\x01\n", "V5i", "ab\x01.V5i" },
           Case{ "tab\tin", "V5i", "tab\tin.V5i" }, Case{ longName, "V5i", longName.substring (0, 128) + ".V5i" },
           Case{ accented, "V5i", accented.substring (0, 117) + ".V5i" },
           Case{ wide, "R1ad", wide.substring (0, 58) + ".R1ad" }, Case{ "Name", "../x", "Name...x" },
           Case{ "~", "R1ad", "~.R1ad" }, Case{ "~/x", "R1ad", "~x.R1ad" }, Case{ "~root", "R1ad", "~root.R1ad" },
           Case{ "\\", "R1ad", ".R1ad" }, Case{ ".", "", "-.." }, Case{ "", "", "-." } })
    {
        const auto file = dori::KivFileManager::makeTemporaryPatchFile (c.patchName, c.modelCode);
        SCOPED_TRACE (c.patchName.substring (0, 20).quoted() + " " + c.modelCode);

        EXPECT_EQ (file.getParentDirectory(), folder);
        EXPECT_EQ (file.getFileName(), c.expected);
        EXPECT_EQ (dori::KivFileManager::makeTemporaryPatchFileName (c.patchName, c.modelCode), c.expected);

        // The name is one the program's writer can give a file there.
        EXPECT_TRUE (cmn::SafeFileWriter::write (file, juce::String ("patch")).wasOk());
        EXPECT_TRUE (file.deleteFile());
    }
}

TEST_F (FileManager, OpensTheRealChooserWhenNoTestAnswersIt)
{
    openFilledR1ad();
    dori::KivFileManager::setChooserSeam ({});

    bool answered = false;
    int resultCount = -1;
    device->getFileManager()->browseForFile (true, true, {},
                                             [&] (const juce::FileChooser& chooser)
                                             {
                                                 answered = true;
                                                 resultCount = chooser.getURLResults().size();
                                             });

    auto& modals = *juce::ModalComponentManager::getInstance();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return modals.getNumModalComponents() > 0; }, 5000));
    EXPECT_TRUE (modals.getModalComponent (0)->isShowing());

    modals.cancelAllModalComponents();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return answered; }, 5000));
    EXPECT_EQ (resultCount, 0);
}
