#pragma once

// The file manager of a virtual R1ad with its seams answered by the test, shared by its tests
// (FileManagerTests.cpp) and those of the files it names (FileManagerFileNameTests.cpp).

#include "common/app/Version.h"
#include "common/base/PrivateFolder.h"
#include "common/base/SafeFileWriter.h"
#include "editor/devices/classic/DoriD1Uva.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPatchFileReader.h"
#include "editor/model/KivPresetInfo.h"
#include "tests/app/TestApp.h"
#include "tests/devices/ClassicPedalFixture.h"
#include "tests/files/ContextProbe.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TimingTry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <vector>

namespace test
{

using R1ad = test::ClassicTestDevice<dori::DoriR1ad>;
using PresetList = dori::KivFileManager::PresetList;

/** A virtual R1ad with a patch in every cell, the seams answered by the test, and a folder for files. */
class FileManager : public test::ClassicPedalFixture
{
protected:
    void SetUp() override
    {
        ClassicPedalFixture::SetUp();
        folder = juce::File::createTempFile ("filemanager");
        folder.createDirectory();

        dori::KivFileManager::setMessageSeam (
            [this] (bool isError, const juce::String& text) {
                messages.push_back ({ isError, text });
            });
        dori::KivFileManager::setChooserSeam (
            [this] (const dori::KivFileManager::ChooserRequest& request)
            {
                requests.push_back (request);
                juce::Array<juce::URL> picked;

                if (chosen != juce::File())
                    picked.add (juce::URL (chosen));

                return picked;
            });
        dori::KivFileManager::setQuestionSeam (
            [this] (const juce::String& question)
            {
                questions.add (question);
                return answer;
            });
        dori::KivFileManager::setRestoreSeam (
            [this] (dori::KivFileManager&, const PresetList& list, const cmn::FileURL&) { restored.push_back (list); });
    }

    void TearDown() override
    {
        dori::KivFileManager::setMessageSeam ({});
        dori::KivFileManager::setChooserSeam ({});
        dori::KivFileManager::setQuestionSeam ({});
        dori::KivFileManager::setRestoreSeam ({});
        r1ad.reset();
        ClassicPedalFixture::TearDown();
        folder.deleteRecursively();
    }

    /** Opens the R1ad and gives each cell a patch of its own. */
    void openFilledR1ad()
    {
        r1ad = openIdentified<dori::DoriR1ad> ("R1ad", "1.30");
        ASSERT_NE (r1ad, nullptr);

        for (int cell = 0; cell < r1ad->getCellCount(); ++cell)
            storeCell (*r1ad, cell,
                       makePatch (*r1ad, "Cell " + juce::String (cell), { { grit, 1, { cell % 100, 7 } } }));

        // An export takes the patch of the cell the pedal has named; before it has named one there is none to take.
        r1ad->selectCell (2, true);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return r1ad->getCurrentCell() == 2; }, 3000));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        pedal->clearLog();
    }

    dori::KivFileManager& files() { return *r1ad->getFileManager(); }

    /** The device's records of every cell, as a backup holds them. */
    PresetList recordsOfAllCells()
    {
        PresetList list;

        for (int cell = 0; cell < r1ad->getCellCount(); ++cell)
        {
            auto record = std::make_shared<dori::KivPresetInfo>();
            record->readFromDevice (r1ad.get(), cell);
            list.push_back (record);
        }

        return list;
    }

    juce::File writeBackup (const PresetList& list, const juce::String& name = "set.R1ad_Backup")
    {
        const auto file = folder.getChildFile (name);
        const auto result = files().writePresetsToFile (cmn::FileURL (file.getFullPathName()), list);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return file;
    }

    juce::Result read (const juce::File& file, PresetList& list, bool allowConversion = true)
    {
        return files().readPresetsFromFile (cmn::FileURL (file.getFullPathName()), list, allowConversion);
    }

    std::vector<std::pair<bool, juce::String>> messages;
    std::vector<dori::KivFileManager::ChooserRequest> requests;
    std::vector<PresetList> restored;
    juce::StringArray questions;
    juce::File chosen;
    int answer = 1;
    juce::File folder;
    std::shared_ptr<R1ad> r1ad;
};

inline juce::MemoryBlock bytesOfFile (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

} // namespace test
