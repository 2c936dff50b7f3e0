#pragma once

#include "editor/devices/nfour/ZxNMessage.h"
#include "editor/devices/nfour/ZxNPatchMover.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "tests/nfour/NFourPedalFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace test
{

/** A virtual n/FOUR pedal of the given model opened as the program opens it, current in a manager of its own. */
class ZxNDeviceOpened : public ::testing::Test
{
protected:
    void TearDown() override { closeAsTheProgramDoes (device, manager, 20); }

    void openFully (const juce::String& model, const juce::String& firmware)
    {
        const auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel (model), firmware);
        ASSERT_NO_FATAL_FAILURE (attachAndOpenAsTheProgramDoes (config, "Vora " + model, pedal, manager, device));
    }

    /** Changes the volume of the program's copy of the cell, as an edit in the view does. */
    void editVolumeOf (int cell)
    {
        const juce::ScopedLock sl (device->getLock());
        dori::KivEffectInfoSet set;
        int position = 0;
        device->getCellEffects (cell, set, &position);
        set.volume = set.volume == 90 ? 80 : 90;
        device->setCellEffects (cell, set, position);
    }

    /** The program's requests as their command bytes ("50", "64 0A", "46", "B0 20", "C0" ...). */
    juce::StringArray heads() const
    {
        juce::StringArray result;

        pedal->waitUntilIdle (2000);

        for (auto& m : pedal->getReceivedMessages())
        {
            const auto* d = m.getRawData();

            // The keepalive's probes come whenever the pedal has been quiet: they are counted apart.
            if (d[0] == 0xF0 && d[1] == 0x7E)
                continue;
            else if (d[0] == 0xF0)
                result.add (d[4] == 0x60 || d[4] == 0x64 ? juce::String::toHexString (d + 4, 2).toUpperCase()
                                                         : juce::String::toHexString (d[4]).toUpperCase());
            else
                result.add (juce::String::toHexString (d, (d[0] & 0xF0) == 0xB0 ? 2 : 1).toUpperCase());
        }

        return result;
    }

    /** The message that loads the program's copy of the cell into the pedal's edit memory, as its bytes. */
    juce::MemoryBlock loadOf (int cell) const
    {
        const juce::ScopedLock sl (device->getLock());
        const auto& patch = device->getCellRawData (cell);
        auto block = dori::ZxNMessage::startMessage (dori::ZxNMessage::loadEditMemoryCommand);

        if (patch != nullptr)
            dori::ZxNMessage::appendBytes (block,
                                           dori::ZxNUtils::encode7in8 (patch->getRawDataPointer(), patch->size()));

        const auto message = dori::ZxNMessage::finishMessage (block);
        return { message.getRawData(), (size_t)message.getRawDataSize() };
    }

    static juce::MemoryBlock wireBytes (const juce::MidiMessage& message)
    {
        return { message.getRawData(), (size_t)message.getRawDataSize() };
    }

    std::shared_ptr<OpeningManager> manager;
    std::shared_ptr<dori::ZxNDevice> device;
    dori::VirtualZxNPedal* pedal = nullptr;
};

/** A V3i opened as the program does, cell 12 current, with every patch of the pedal as it was before the test, to
    tell whose patch a cell or a file holds, and the account of a move or swap that stopped as the user would read it.
*/
class ZxNRearrangement : public ZxNDeviceOpened
{
protected:
    void SetUp() override
    {
        dori::ZxNPatchMover::setMessageSeam ([this] (const juce::String& text) { messages.add (text); });
        ASSERT_NO_FATAL_FAILURE (openFully ("V3i", "2.20"));
        pedal->sendFootswitchSelection (12);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 12; }, 3000));
        test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 100);
        ASSERT_TRUE (pedal->waitUntilIdle (2000));

        for (int cell = 0; cell < pedal->getConfig().cellCount; ++cell)
            before.push_back (pedal->getCellPatch (cell));
    }

    /** Whether the move's progress window is up. */
    static bool isMoving()
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (window->getName() == "Moving patch...")
                    return true;

        return false;
    }

    /** Until the move's progress window has gone and the pedal has answered everything. */
    void settle()
    {
        test::pumpMessages (100);
        EXPECT_TRUE (test::pumpMessagesUntil ([] { return ! isMoving(); }, 20000));
        pedal->waitUntilIdle (2000);
        test::pumpMessages (100);
    }

    juce::MemoryBlock programsCopy (int cell) const
    {
        const juce::ScopedLock sl (device->getLock());
        return blockOf (device->getCellRawData (cell).get());
    }

    /** Whose patch the bytes are: "P12" for the one cell 12 held before, "edited 12" for the edit made there. */
    juce::String whose (const juce::MemoryBlock& patch) const
    {
        if (! edited.isEmpty() && patch == edited)
            return "edited 12";

        for (size_t cell = 0; cell < before.size(); ++cell)
            if (before[cell] == patch)
                return "P" + juce::String ((int)cell);

        return "another patch";
    }

    juce::String pedalHolds (int cell) const { return whose (pedal->getCellPatch (cell)); }
    juce::String programShows (int cell) const { return whose (programsCopy (cell)); }

    /** Where a patch kept off the pedal is written: the user's documents, under the patch's name. No earlier file
        of that name is left, so that the name is the plain one.
    */
    juce::File keptFileOf (int cell) const
    {
        const auto file =
            dori::KivFileManager::makePatchFileIn (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                   device->getCellName (cell), device->getModelCode());
        file.deleteFile();
        return file;
    }

    /** Whose patch the file holds, read as the program reads a patch file while the device is open. A closed
        device has forgotten the pedal the program checks a file against: its first patch record is then read as
        the file's format has it.
    */
    juce::String fileHolds (const juce::File& file) const
    {
        if (device->isDeviceOpen())
        {
            dori::KivFileManager::PresetList patches;

            if (device->getFileManager()
                    ->readPresetsFromFile (cmn::FileURL (file.getFullPathName()), patches, true)
                    .failed() ||
                patches.empty())
                return "no patch";

            return whose (blockOf (patches.front()->getRawData().get()));
        }

        // The writer's device type, then the archive whose one entry is the patch list.
        juce::MemoryBlock data;

        if (! file.loadFileAsData (data) || data.getSize() <= 4)
            return "no patch";

        juce::ZipFile archive (
            new juce::MemoryInputStream (static_cast<const char*> (data.getData()) + 4, data.getSize() - 4, false),
            true);
        std::unique_ptr<juce::InputStream> entry (archive.createStreamForEntry (0));
        const auto root = entry != nullptr ? juce::parseXML (entry->readEntireStreamAsString()) : nullptr;

        if (root != nullptr)
            for (auto* child : root->getChildWithTagNameIterator ("patch"))
            {
                dori::KivPresetInfo record;

                if (record.readFromXml (*child).wasOk())
                    return whose (blockOf (record.getRawData().get()));
            }

        return "no patch";
    }

    void TearDown() override
    {
        ZxNDeviceOpened::TearDown();
        dori::ZxNPatchMover::setMessageSeam ({});
    }

    /** Lets go of the pedal and the device and opens a fresh pair, for a timing row measured again. */
    void startAfresh()
    {
        TearDown();
        before.clear();
        edited.reset();
        messages.clear();
        SetUp();
    }

    std::vector<juce::MemoryBlock> before;
    juce::MemoryBlock edited;
    juce::StringArray messages;
};

} // namespace test
