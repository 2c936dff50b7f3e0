// The editor's roads that put a whole patch into a cell (a load from the online browser, a dropped file, a restore,
// the edited set saved into another cell), driven through the main window's own handlers on a pedal that answers at
// once and one that answers 40 ms late, as a pedal on USB does. Each is checked in the pedal's own memory and in the
// shown panels (the whole chain: effects, order, values) against what the user did, never against the program's copy.

#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/model/KivRestoreBackupThread.h"
#include "editor/online/KivForumManager.h"
#include "editor/patch_editor/KivPresetEffectsEditor.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "editor/patch_panels/KivPresetInfoEditor.h"
#include "editor/patch_panels/KivPresetVolumeEditor.h"
#include "editor/toolbars/KivCellSelector.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/PeerInput.h"
#include "tests/support/TempHome.h"

namespace
{

using Files = dori::KivFileManager;

juce::MemoryBlock blockOf (const std::shared_ptr<dori::KivRawPresetData>& data)
{
    return data != nullptr ? juce::MemoryBlock (data->getRawDataPointer(), (size_t)data->size()) : juce::MemoryBlock();
}

std::shared_ptr<dori::KivRawPresetData> rawOf (const juce::MemoryBlock& bytes)
{
    return std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (bytes.getData()),
                                                     (int)bytes.getSize());
}

/** A patch as the user sees it: its name, its volume and its whole chain, each effect with its state and values. */
struct Patch
{
    juce::String name;
    int volume = -1; // -1: the family shows no patch volume
    juce::StringArray chain;

    juce::String toString() const
    {
        return "\"" + name + "\"" + (volume >= 0 ? ", volume " + juce::String (volume) : juce::String()) + ": " +
               chain.joinIntoString (", ");
    }
};

void takeChain (Patch& patch, const dori::KivEffectInfoSet& set)
{
    for (const auto& effect : set.effects)
    {
        if (effect == nullptr)
        {
            patch.chain.add ("(none)");
            continue;
        }

        if (effect->isEmpty())
        {
            patch.chain.add ("empty");
            continue;
        }

        juce::StringArray values;

        for (int p = 0; p < effect->getNumParams(); ++p)
            values.add (juce::String (effect->getParamValue (p)));

        patch.chain.add (effect->getName() + (effect->getOnState() != 0 ? "" : " (off)") + " [" +
                         values.joinIntoString (" ") + "]");
    }
}

/** Either family's virtual pedal, with what the tests ask of both. */
struct Pedal
{
    dori::VirtualPedal* classic = nullptr;
    dori::VirtualZxNPedal* zxn = nullptr;

    juce::MemoryBlock cell (int c) const { return zxn != nullptr ? zxn->getCellPatch (c) : classic->getCellPatch (c); }
    juce::MemoryBlock editBuffer() const { return zxn != nullptr ? zxn->getEditBuffer() : classic->getEditBuffer(); }
    int current() const { return zxn != nullptr ? zxn->getCurrentCell() : classic->getCurrentCell(); }
    bool idle (int ms) const { return zxn != nullptr ? zxn->waitUntilIdle (ms) : classic->waitUntilIdle (ms); }

    void answerAfter (int ms) const
    {
        if (zxn != nullptr)
            zxn->setReplyLatency (ms);
        else
            classic->setReplyLatency (ms);
    }

    bool footSwitch (int c) const
    {
        return zxn != nullptr ? zxn->sendFootswitchSelection (c) : classic->sendFootswitchProgramChange (c);
    }

    /** What a write of the shown patch changed first: a classic pedal's cell, an n/FOUR pedal's edit memory. */
    juce::MemoryBlock edited (int c) const { return zxn != nullptr ? editBuffer() : cell (c); }
};

/** A pedal model and how late it answers. */
struct Row
{
    const char* model;
    bool zxn;
    int latency;

    juce::String toString() const
    {
        return juce::String (model) + ", answering after " + juce::String (latency) + " ms";
    }
};

juce::String firmwareOf (const Row& row)
{
    const juce::String model (row.model);
    return model == "V3i" ? "2.20" : model == "Z1u" ? "2.10" : model == "DU-50V" ? "3.10" : "1.30";
}

class LatePedalRoads : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        test::MainWindowFixture::SetUp();

        // Wide enough that the side bars stay docked: a folded patch list takes no drop.
        windowBounds = { 0, 0, 1900, 1000 };
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
        answerSaveQuestions (questions, answer);
        Files::setMessageSeam ([this] (bool isError, const juce::String& text)
                               { messages.add ((isError ? "error: " : "") + text); });
        dori::KivRestoreBackupThread::setMessageSeam ([this] (bool isError, const juce::String& text)
                                                      { messages.add ((isError ? "error: " : "") + text); });
    }

    void TearDown() override
    {
        dori::KivRestoreBackupThread::setMessageSeam ({});
        view.reset();
        device.reset();
        test::MainWindowFixture::TearDown();
    }

    /** Opens the main window on a new pedal of the row's model, answering at once while it is read. */
    bool open (const Row& row)
    {
        pedal = {};
        const auto firmware = firmwareOf (row);

        if (row.zxn)
            pedal.zxn = layer->addZxNPedal (row.model, firmware);
        else
            pedal.classic = layer->addPedal (row.model, firmware);

        questions.clear();
        messages.clear();
        answer = dori::KivEditorManager::saveAnswerCancel;
        closeBoxes();
        const auto name = juce::String ("Vora ") + (juce::String (row.model) == "DU-50V" ? "DU-50v" : row.model);
        return openEditorOn (pedal.zxn != nullptr || pedal.classic != nullptr, name, device, view);
    }

    void close()
    {
        pedal.answerAfter (0);
        closeBoxes();
        closeEditorAndPedals (device, view);
        pedal = {};
    }

    bool perform (int command)
    {
        return client->invoke (juce::ApplicationCommandTarget::InvocationInfo (command), false);
    }

    /** The pedal has answered everything and the view shows the cell it is on (the given one, unless -1), three looks
        in a row: a selection still waiting to go out leaves the pedal idle on the cell it is leaving.
    */
    bool settle (int cell = -1, int timeoutMs = 20000)
    {
        int calm = 0;
        const auto settled = test::pumpMessagesUntil (
            [&]
            {
                const auto still = pedal.idle (0) && view->getShownCell() == device->getCurrentCell() &&
                                   device->getCurrentCell() == pedal.current() && (cell < 0 || cell == pedal.current());
                calm = still ? calm + 1 : 0;
                return calm >= 3;
            },
            timeoutMs);
        test::pumpMessages (300);
        return settled && pedal.idle (3000);
    }

    /** The foot switch takes the pedal to the cell; true once the view shows it. */
    bool showCell (int cell)
    {
        if (pedal.current() == cell && device->getCurrentCell() == cell && view->getShownCell() == cell)
            return true;

        return pedal.footSwitch (cell) &&
               test::pumpMessagesUntil (
                   [this, cell] { return device->getCurrentCell() == cell && view->getShownCell() == cell; }, 10000) &&
               settle();
    }

    /** A patch's bytes as the user sees the patch, read by the family's own codec, not from a cell's copy. */
    Patch decode (const juce::MemoryBlock& bytes) const
    {
        Patch patch;
        dori::KivEffectInfoSet set;
        int position = 0;

        if (pedal.zxn != nullptr)
        {
            dori::ZxNPatchData codec (dynamic_cast<dori::ZxNDevice*> (device.get()));

            if (codec.setRawData (rawOf (bytes)).failed())
                return { "(unreadable)", -1, {} };

            codec.getEffects (set, position);
            patch.name = codec.getName().trim();
        }
        else
        {
            dori::DoriPatchData codec (device.get());
            codec.setRawData (rawOf (bytes));
            codec.getEffects (set, position);
            patch.name = codec.getName().trim();
        }

        patch.volume = view->getVolumeEditor() != nullptr ? set.volume : -1;
        takeChain (patch, set);
        return patch;
    }

    /** What the panels show: the name field, the volume and the effects page's chain. */
    Patch shown() const
    {
        Patch patch;
        dori::KivEffectInfoSet set;
        int selected = 0;
        view->getEffectsEditor()->getPreset (set, selected);
        patch.name = view->getInfoEditor()->getName().trim();
        patch.volume = view->getVolumeEditor() != nullptr ? view->getVolumeEditor()->getValue() : -1;
        takeChain (patch, set);
        return patch;
    }

    /** The visible boxes, by title and text. */
    static juce::StringArray boxes()
    {
        juce::StringArray found;

        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (alert->isVisible() && ! alert->getName().startsWith ("Loading"))
                    found.add (test::messageOf (alert));

        return found;
    }

    /** Turns the patch volume to another value as a drag of its knob does, and lets the view take the panel's change
        message before the next click; the value it took.
    */
    int turnVolume()
    {
        auto& slider = view->getVolumeEditor()->getSlider();
        const auto value = slider.getValue() == 40 ? 41 : 40;
        slider.setValue (value, juce::sendNotificationSync);
        test::pumpMessages (300);
        return value;
    }

    /** Gives the cell a chain of two effects of the catalogue, stored with Apply, as the user builds one. */
    bool buildChainIn (int cell)
    {
        if (! showCell (cell))
            return false;

        juce::Array<int> ids;
        device->getEffectFactory()->getVisibleEffectIds (ids);
        int appended = 0;

        for (auto id : ids)
        {
            const auto& entry = device->getEffectFactory()->getEffectInfo (id);

            if (appended < 2 && entry != nullptr && entry->getSlots() == 1 && entry->isLoaded() && ! entry->isEmpty() &&
                (id >> 24) < 0x1e && entry->getNumParams() > 1)
            {
                view->appendEffect (id);
                ++appended;
                test::pumpMessages (200);
            }
        }

        return appended == 2 && test::pumpMessagesUntil ([this] { return view->isModified(); }, 3000) &&
               perform (10028) && settle (cell) && decode (pedal.cell (cell)).chain.size() == 2;
    }

    /** The patch the online browser downloaded, as the forum manager hands it on: bytes of its own. */
    std::shared_ptr<dori::KivPresetInfo> downloaded (const juce::MemoryBlock& bytes) const
    {
        auto record = std::make_shared<dori::KivPresetInfo>();
        record->assign (device.get(), 0, decode (bytes).name, "From the forum", rawOf (bytes));
        return record;
    }

    /** The browser's Load to device: the cell chosen in its selector and the command the browser posts. */
    bool loadToDevice (const std::shared_ptr<dori::KivPresetInfo>& patch, int cell)
    {
        auto* forum = manager->getForumManager();

        if (forum == nullptr)
            return false;

        forum->setPendingCell (cell);
        forum->setPendingPatch (patch);
        return perform (10038);
    }

    /** A patch file of cell 2's patch and the patch in it as the file is read back, for a row picked and the file
        brought onto it; the view is then on cell 3, which the file must leave as it is, and cell 5 holds another.
    */
    struct FileForCell5
    {
        juce::File file;
        Patch account;
        juce::MemoryBlock left, replaced;
    };

    void writeCell2ForCell5 (const juce::String& name, FileForCell5& out)
    {
        ASSERT_TRUE (showCell (2));
        out.file = home.getChildFile (name + "." + device->getModelCode());
        out.file.deleteFile();
        ASSERT_TRUE (device->getFileManager()->exportCurrentPatch (cmn::FileURL (out.file.getFullPathName()), true));
        Files::PresetList records;
        ASSERT_TRUE (device->getFileManager()
                         ->readPresetsFromFile (cmn::FileURL (out.file.getFullPathName()), records, true)
                         .wasOk());
        ASSERT_FALSE (records.empty());
        out.account = decode (blockOf (records.front()->getRawData()));

        ASSERT_TRUE (showCell (3));
        out.left = pedal.cell (3);
        out.replaced = pedal.cell (5);
        ASSERT_NE (decode (out.replaced).toString(), out.account.toString());
    }

    /** A row of the patch list in the list panel's coordinates, scrolled into view: where a drop lands. */
    juce::Point<int> rowPoint (int row) const
    {
        auto* list = view->getListEditor();
        auto* box = list->getListBox();
        box->scrollToEnsureRowIsOnscreen (row);
        return list->getLocalPoint (box, box->getRowPosition (row, true).getCentre());
    }

    test::TempHome home;
    Pedal pedal;
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
    juce::StringArray questions, messages;
    int answer = dori::KivEditorManager::saveAnswerCancel;
};

const Row bothFamilies[] = {
    { "R1ad", false, 0 }, { "R1ad", false, 40 }, { "DU-50V", false, 40 }, { "V3i", true, 0 }, { "V3i", true, 40 }
};

} // namespace

//==============================================================================
TEST_F (LatePedalRoads, APatchLoadedFromTheOnlineBrowserIntoAnotherCellIsShownAndStoredAloneWithItsEdit)
{
    for (const auto& row : bothFamilies)
    {
        SCOPED_TRACE (row.toString());
        ASSERT_TRUE (open (row));

        // The downloaded patch is the one of the first cells with the longest chain; it goes into a cell whose chain
        // differs, from cell 5.
        int source = 0;

        for (int cell = 1; cell < 30; ++cell)
            if (decode (pedal.cell (cell)).chain.size() > decode (pedal.cell (source)).chain.size())
                source = cell;

        // A pedal whose first cells are all empty patches gets a chain built in cell 2 first.
        if (decode (pedal.cell (source)).chain.size() < 2)
        {
            source = 2;
            ASSERT_TRUE (buildChainIn (source));
        }

        const auto loadedBytes = pedal.cell (source);
        const auto loaded = decode (loadedBytes);
        int target = -1;

        for (int cell = 8; cell < 30 && target < 0; ++cell)
            if (cell != source && decode (pedal.cell (cell)).chain != loaded.chain)
                target = cell;

        ASSERT_GE (target, 0) << "no cell with another chain than " << loaded.toString();
        const auto replaced = pedal.cell (target);
        ASSERT_TRUE (showCell (5));
        const auto left = pedal.cell (5);

        pedal.answerAfter (row.latency);
        ASSERT_TRUE (loadToDevice (downloaded (loadedBytes), target));
        EXPECT_TRUE (settle (target));
        EXPECT_EQ (view->getShownCell(), target);
        EXPECT_EQ (shown().toString(), loaded.toString()) << "the cell held " << decode (replaced).toString();
        EXPECT_TRUE (view->isModified());

        // An edit of the loaded patch, applied: the cell keeps the loaded patch with the new volume.
        auto account = loaded;

        if (view->getVolumeEditor() != nullptr)
        {
            account.volume = turnVolume();
            EXPECT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
        }

        EXPECT_TRUE (perform (10028));
        EXPECT_TRUE (settle (target));
        EXPECT_FALSE (view->isModified());
        EXPECT_EQ (decode (pedal.cell (target)).toString(), account.toString()) << "in the pedal's cell " << target;
        EXPECT_EQ (shown().toString(), account.toString());
        EXPECT_TRUE (pedal.cell (source) == loadedBytes) << decode (pedal.cell (source)).toString();
        EXPECT_TRUE (pedal.cell (5) == left) << decode (pedal.cell (5)).toString();
        close();
    }
}

TEST_F (LatePedalRoads, APatchLoadedOntoTheRowBeingEditedLeavesTheCellsStoredPatchForARevert)
{
    for (const auto& row : bothFamilies)
    {
        SCOPED_TRACE (row.toString());
        ASSERT_TRUE (open (row));
        const auto loadedBytes = pedal.cell (2);
        const auto loaded = decode (loadedBytes);
        ASSERT_TRUE (showCell (6));
        const auto stored = pedal.cell (6);

        pedal.answerAfter (row.latency);
        view->getInfoEditor()->setName ("Unsaved edit", true);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified() && pedal.edited (6) != stored; }, 5000));
        EXPECT_TRUE (settle());

        // Loaded over the edit: the edit is gone, the cell's stored patch is what a Revert brings back.
        ASSERT_TRUE (loadToDevice (downloaded (loadedBytes), 6));
        EXPECT_TRUE (settle());
        EXPECT_EQ (shown().toString(), loaded.toString());
        EXPECT_TRUE (view->isModified());

        EXPECT_TRUE (perform (10027));
        EXPECT_TRUE (settle());
        EXPECT_FALSE (view->isModified());
        EXPECT_EQ (decode (pedal.cell (6)).toString(), decode (stored).toString()) << "in the pedal's cell 6";
        EXPECT_TRUE (pedal.cell (6) == stored) << decode (pedal.cell (6)).toString();
        EXPECT_EQ (shown().toString(), decode (stored).toString());
        close();
    }
}

TEST_F (LatePedalRoads, ARestoreOverAnUnsavedEditLeavesTheRestoredPatchSavedAndARevertOrDiscardKeepsIt)
{
    struct Case
    {
        Row row;
        bool discard; // the user leaves the cell (Discard, were he asked) instead of a Revert
    };

    const Case cases[] = { { { "V3i", true, 0 }, false },
                           { { "V3i", true, 40 }, false },
                           { { "V3i", true, 40 }, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row.toString() + (c.discard ? ", leaving the cell" : ", Revert"));
        ASSERT_TRUE (open (c.row));
        const auto backupFile =
            home.getChildFile (juce::String ("before.") + device->getFileManager()->getBackupFileExtension());
        backupFile.deleteFile();
        Files::setChooserSeam ([&] (const Files::ChooserRequest&)
                               { return juce::Array<juce::URL>{ juce::URL (backupFile) }; });
        view->createDeviceBackup();
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! messages.isEmpty(); }, 60000));
        ASSERT_TRUE (backupFile.existsAsFile()) << messages.joinIntoString ("\n");

        std::vector<juce::MemoryBlock> backedUp;

        for (int cell = 0; cell < device->getCellCount(); ++cell)
            backedUp.push_back (pedal.cell (cell));

        ASSERT_TRUE (showCell (8));
        pedal.answerAfter (c.row.latency);
        view->getInfoEditor()->setName ("Renamed", true);
        ASSERT_TRUE (
            test::pumpMessagesUntil ([&] { return view->isModified() && pedal.edited (8) != backedUp[8]; }, 5000));
        EXPECT_TRUE (settle());

        messages.clear();
        questions.clear();
        Files::setQuestionSeam ([] (const juce::String&) { return 1; });
        view->handleRestoreBackup (cmn::FileURL (backupFile.getFullPathName()));
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! messages.isEmpty(); }, 180000));

        // An n/FOUR restore stores its last cell last and then takes the pedal back to the cell it began on.
        EXPECT_TRUE (settle (8));

        // The restored patch is the saved one, with nothing to revert, on whichever cell the restore ended.
        const auto ended = view->getShownCell();
        ASSERT_GE (ended, 0);
        const auto restored = decode (backedUp[(size_t)ended]);
        EXPECT_EQ (view->getSavedName().trim(), restored.name);
        EXPECT_FALSE (view->hasUnsavedChanges());
        EXPECT_FALSE (view->isModified());
        EXPECT_EQ (shown().toString(), restored.toString());

        answer = dori::KivEditorManager::saveAnswerDiscard;

        if (c.discard)
        {
            const auto other = ended == 9 ? 10 : 9;
            view->getListEditor()->setSelectedCell (other, true);
            EXPECT_TRUE (settle (other));
        }
        else
        {
            EXPECT_TRUE (perform (10027));
            EXPECT_TRUE (settle (ended));
        }

        EXPECT_TRUE (questions.isEmpty()) << questions.joinIntoString ("\n");

        for (int cell = 0; cell < device->getCellCount(); ++cell)
            EXPECT_TRUE (pedal.cell (cell) == backedUp[(size_t)cell])
                << "cell " << cell << " holds " << decode (pedal.cell (cell)).toString() << ", backed up "
                << decode (backedUp[(size_t)cell]).toString();

        if (! c.discard)
        {
            EXPECT_EQ (shown().toString(), restored.toString());
        }

        Files::setQuestionSeam ({});
        Files::setChooserSeam ({});
        close();
    }
}

TEST_F (LatePedalRoads, TheEditedSetSavedAsAnotherCellGoesThereAndTheCellItWasMadeInKeepsItsStoredPatch)
{
    for (const auto& row : bothFamilies)
    {
        SCOPED_TRACE (row.toString());
        ASSERT_TRUE (open (row));
        ASSERT_TRUE (showCell (4));
        const auto stored = pedal.cell (4);
        const auto formerTarget = pedal.cell (7);

        pedal.answerAfter (row.latency);
        view->getInfoEditor()->setName ("Saved as", true);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified() && pedal.edited (4) != stored; }, 5000));
        EXPECT_TRUE (settle());
        auto account = decode (stored);
        account.name = view->getInfoEditor()->getName().trim(); // as the name field took it

        // "Save a current effects set as a preset", cell 7 chosen in the cell selector.
        ASSERT_TRUE (perform (10045));
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->getCellSelector() != nullptr; }, 5000));
        auto* selector = client->getCellSelector();
        selector->getListBox().selectRow (7);
        ASSERT_TRUE (test::PeerInput::click (selector->getOkButton()));
        EXPECT_TRUE (test::pumpMessagesUntil (
            [&] { return pedal.current() == 7 && view->getShownCell() == 7 && ! view->isModified(); }, 10000));
        EXPECT_TRUE (settle (7));

        EXPECT_TRUE (pedal.cell (4) == stored)
            << "cell 4 holds " << decode (pedal.cell (4)).toString() << ", stored " << decode (stored).toString();
        EXPECT_EQ (decode (pedal.cell (7)).toString(), account.toString())
            << "cell 7 held " << decode (formerTarget).toString();
        EXPECT_EQ (shown().toString(), account.toString());

        // The next edit of the shown patch is an edit of what cell 7 now holds.
        if (view->getVolumeEditor() != nullptr)
        {
            account.volume = turnVolume();
            EXPECT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
        }

        EXPECT_TRUE (perform (10028));
        EXPECT_TRUE (settle());
        EXPECT_EQ (decode (pedal.cell (7)).toString(), account.toString()) << "after the volume's Apply";
        EXPECT_EQ (shown().toString(), account.toString());
        EXPECT_TRUE (pedal.cell (4) == stored) << decode (pedal.cell (4)).toString();
        close();
    }
}

TEST_F (LatePedalRoads, AFileDroppedOnTheRowJustPickedReachesThatCellWithoutABox)
{
    for (const auto& row : bothFamilies)
    {
        SCOPED_TRACE (row.toString());
        ASSERT_TRUE (open (row));

        // The file holds cell 2's patch, as a patch file read back; it goes onto cell 5, which holds another.
        FileForCell5 brought;
        ASSERT_NO_FATAL_FAILURE (writeCell2ForCell5 ("Dropped", brought));

        // Row 5 picked, and the file dropped on it before the pedal has reported cell 5.
        pedal.answerAfter (row.latency);
        view->getListEditor()->setSelectedCell (5, true);
        const auto at = rowPoint (5);
        view->getListEditor()->filesDropped ({ brought.file.getFullPathName() }, at.x, at.y);
        EXPECT_TRUE (settle (5));

        EXPECT_EQ (view->getShownCell(), 5);
        EXPECT_TRUE (questions.isEmpty()) << questions.joinIntoString ("\n");
        EXPECT_EQ (shown().toString(), brought.account.toString())
            << "cell 5 held " << decode (brought.replaced).toString();
        EXPECT_TRUE (boxes().isEmpty()) << boxes().joinIntoString ("\n");
        EXPECT_TRUE (pedal.cell (3) == brought.left) << "cell 3 holds " << decode (pedal.cell (3)).toString();

        EXPECT_TRUE (perform (10028));
        EXPECT_TRUE (settle());
        EXPECT_FALSE (view->isModified());
        EXPECT_EQ (decode (pedal.cell (5)).toString(), brought.account.toString()) << "in the pedal's cell 5";
        EXPECT_TRUE (pedal.cell (3) == brought.left) << decode (pedal.cell (3)).toString();
        EXPECT_TRUE (boxes().isEmpty()) << boxes().joinIntoString ("\n");
        close();
    }
}

TEST_F (LatePedalRoads, AFileImportedIntoTheRowJustPickedReachesThatCellAndAsksNothing)
{
    for (const auto& row : bothFamilies)
    {
        SCOPED_TRACE (row.toString());
        ASSERT_TRUE (open (row));

        // The file holds cell 2's patch, as a patch file read back; it goes into cell 5, which holds another.
        FileForCell5 brought;
        ASSERT_NO_FATAL_FAILURE (writeCell2ForCell5 ("Imported", brought));

        // Row 5 picked, and the import command's file chosen before the pedal has reported cell 5.
        Files::setChooserSeam ([&] (const Files::ChooserRequest&)
                               { return juce::Array<juce::URL>{ juce::URL (brought.file) }; });
        pedal.answerAfter (row.latency);
        view->getListEditor()->setSelectedCell (5, true);
        EXPECT_TRUE (perform (10015));
        EXPECT_TRUE (settle (5));
        Files::setChooserSeam ({});

        EXPECT_EQ (view->getShownCell(), 5);
        EXPECT_TRUE (questions.isEmpty()) << questions.joinIntoString ("\n");
        EXPECT_EQ (shown().toString(), brought.account.toString())
            << "cell 5 held " << decode (brought.replaced).toString();
        EXPECT_TRUE (boxes().isEmpty()) << boxes().joinIntoString ("\n");
        EXPECT_TRUE (pedal.cell (3) == brought.left) << "cell 3 holds " << decode (pedal.cell (3)).toString();

        EXPECT_TRUE (perform (10028));
        EXPECT_TRUE (settle());
        EXPECT_FALSE (view->isModified());
        EXPECT_EQ (decode (pedal.cell (5)).toString(), brought.account.toString()) << "in the pedal's cell 5";
        EXPECT_TRUE (pedal.cell (3) == brought.left) << decode (pedal.cell (3)).toString();
        EXPECT_TRUE (boxes().isEmpty()) << boxes().joinIntoString ("\n");
        close();
    }
}

TEST_F (LatePedalRoads, AVolumeTurnedAsAPatchLoadedOntoTheShownRowAfterADroppedFileAppearsStaysThere)
{
    const Row rows[] = { { "V3i", true, 0 }, { "V3i", true, 25 }, { "V3i", true, 40 }, { "R1ad", false, 25 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.toString());
        ASSERT_TRUE (open (row));

        ASSERT_TRUE (showCell (2));
        const auto file = home.getChildFile ("Dropped." + device->getModelCode());
        file.deleteFile();
        ASSERT_TRUE (device->getFileManager()->exportCurrentPatch (cmn::FileURL (file.getFullPathName()), true));
        const auto loadedBytes = pedal.cell (4);
        auto account = decode (loadedBytes);
        ASSERT_TRUE (showCell (6));

        // A file dropped on the shown row, then a patch loaded onto it with the drop discarded, and the volume
        // turned as soon as the loaded patch shows.
        pedal.answerAfter (row.latency);
        const auto at = rowPoint (6);
        view->getListEditor()->filesDropped ({ file.getFullPathName() }, at.x, at.y);
        test::pumpMessages (50);
        answer = dori::KivEditorManager::saveAnswerDiscard;
        ASSERT_TRUE (view->canClose (false));
        ASSERT_TRUE (loadToDevice (downloaded (loadedBytes), 6));
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->getShownCell() == 6; }, 3000));
        EXPECT_EQ (shown().toString(), account.toString()) << "as the loaded patch was first shown";
        EXPECT_EQ (view->getShownCell(), 6);
        auto& slider = view->getVolumeEditor()->getSlider();
        const auto volume = account.volume == 11 ? 12 : 11;
        slider.setValue (volume, juce::sendNotificationSync);
        account.volume = volume;
        EXPECT_TRUE (settle (6));

        EXPECT_EQ ((int)slider.getValue(), volume);
        EXPECT_EQ (shown().toString(), account.toString());
        EXPECT_EQ (decode (pedal.edited (6)).toString(), account.toString()) << "in the pedal's edit memory";
        dori::KivEffectInfoSet kept;
        int position = 0;
        device->getCellEffects (6, kept, &position);
        EXPECT_EQ (kept.volume, volume) << "in the program's copy of cell 6";
        answer = dori::KivEditorManager::saveAnswerCancel;
        close();
    }
}

TEST_F (LatePedalRoads, APedalPluggedInBesideTheOpenOneAsksAboutItsUnsavedEditFirstAndItsCellHoldsWhatWasAnswered)
{
    struct Case
    {
        Row row;
        int answer;
    };

    constexpr auto save = dori::KivEditorManager::saveAnswerSave;
    constexpr auto discard = dori::KivEditorManager::saveAnswerDiscard;
    const Case cases[] = { { { "R1ad", false, 0 }, save },  { { "R1ad", false, 0 }, discard },
                           { { "R1ad", false, 40 }, save }, { { "R1ad", false, 40 }, discard },
                           { { "V3i", true, 0 }, save },    { { "V3i", true, 0 }, discard },
                           { { "V3i", true, 40 }, save },   { { "V3i", true, 40 }, discard } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row.toString() + (c.answer == save ? ", Save" : ", Discard"));
        ASSERT_TRUE (open (c.row));
        const auto name = manager->getCurrentDeviceName();
        ASSERT_TRUE (showCell (6));

        std::vector<juce::MemoryBlock> before;

        for (int cell = 0; cell < device->getCellCount(); ++cell)
            before.push_back (pedal.cell (cell));

        pedal.answerAfter (c.row.latency);
        view->getInfoEditor()->setName ("Hot edit", true);
        ASSERT_TRUE (
            test::pumpMessagesUntil ([&] { return view->isModified() && pedal.edited (6) != before[6]; }, 5000));
        EXPECT_TRUE (settle());
        const auto stored = decode (before[6]);
        auto edited = stored;
        edited.name = view->getInfoEditor()->getName().trim(); // as the name field took it

        // Another pedal plugged in: the port scan closes the open one, and the selector opens it again.
        questions.clear();
        answer = c.answer;
        auto* beside = layer->addPedal ("DU-50V", "3.10");
        ASSERT_NE (beside, nullptr);
        std::vector<juce::MemoryBlock> besideBefore;

        for (int cell = 0; cell < beside->getModel().cellCount; ++cell)
            besideBefore.push_back (beside->getCellPatch (cell));

        const auto closed = device;
        ASSERT_TRUE (test::pumpMessagesUntil (
            [&] { return manager->getCurrentDevice() != nullptr && manager->getCurrentDevice() != closed; }, 60000))
            << "current " << manager->getCurrentDeviceName() << ", questions " << questions.size();
        ASSERT_TRUE (waitForEditorOf (name));
        EXPECT_TRUE (pedal.idle (5000));

        // The codec reads through a device that is open: the one opened again.
        device = client->getShownDevice();
        view = editor();

        EXPECT_EQ (questions.size(), 1) << questions.joinIntoString ("\n");
        EXPECT_TRUE (questions[0].startsWith ("Do you want to save changes to patch")) << questions[0];
        const auto expected = c.answer == save ? edited : stored;
        EXPECT_EQ (decode (pedal.cell (6)).toString(), expected.toString()) << "in the pedal's cell 6";

        if (c.answer == discard)
        {
            EXPECT_TRUE (pedal.cell (6) == before[6]);
        }

        for (int cell = 0; cell < device->getCellCount(); ++cell)
        {
            if (cell != 6)
            {
                EXPECT_TRUE (pedal.cell (cell) == before[(size_t)cell])
                    << "cell " << cell << " holds " << decode (pedal.cell (cell)).toString();
            }
        }

        for (int cell = 0; cell < (int)besideBefore.size(); ++cell)
            EXPECT_TRUE (beside->getCellPatch (cell) == besideBefore[(size_t)cell])
                << "the pedal beside, cell " << cell;

        close();
    }
}

TEST_F (LatePedalRoads, TheEditedSetOnItsWayToAnotherCellGoesThereWhateverLeavesThePatchMeanwhile)
{
    // Every road that lets the shown patch go (or stores or reverts it) taken at once after "Save a current effects
    // set as a preset" chose cell 7, while the pedal has not yet reported that cell: the guitarist's own account is
    // the edit in cell 7, the patch cell 4 stores still there and no other cell touched, whatever he answers. The
    // cells are held byte for byte: an ejected pedal's patches can no longer be read by its closed device.
    enum class Road
    {
        eject,
        quit,
        rescan,
        online,
        apply,
        revert,
        row
    };

    struct Case
    {
        Road road;
        Row row;
        int reply;
    };

    const auto save = dori::KivEditorManager::saveAnswerSave;
    const auto discard = dori::KivEditorManager::saveAnswerDiscard;
    const Row rows[] = { { "R1ad", false, 0 }, { "R1ad", false, 40 }, { "V3i", true, 0 }, { "V3i", true, 40 } };
    std::vector<Case> cases;

    for (const auto road : { Road::eject, Road::quit })
        for (const auto& row : rows)
            for (const auto reply : { save, discard })
                cases.push_back ({ road, row, reply });

    for (const auto road : { Road::rescan, Road::online, Road::apply, Road::revert, Road::row })
        for (size_t r = 0; r < std::size (rows); ++r)
            cases.push_back ({ road, rows[r], r % 2 == 0 ? save : discard });

    const char* roadNames[] = { "Eject", "quit", "Rescan", "the online page", "Apply", "Revert", "row 9 picked" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (roadNames[(int)c.road]) + " on " + c.row.toString() +
                      (c.reply == save ? ", answering Save" : ", answering Discard"));
        ASSERT_TRUE (open (c.row));
        ASSERT_TRUE (showCell (4));
        std::vector<juce::MemoryBlock> before;

        for (int cell = 0; cell < device->getCellCount(); ++cell)
            before.push_back (pedal.cell (cell));

        const auto left = device->getCellNumberText (4);
        pedal.answerAfter (c.row.latency);
        view->getInfoEditor()->setName ("Saved as", true);
        ASSERT_TRUE (
            test::pumpMessagesUntil ([&] { return view->isModified() && pedal.edited (4) != before[4]; }, 5000));
        EXPECT_TRUE (settle());

        // The edit as the pedal took it, which is what cell 7 is to hold.
        const auto edit = pedal.edited (4);
        auto account = decode (before[4]);
        account.name = view->getInfoEditor()->getName().trim(); // as the name field took it
        ASSERT_EQ (decode (edit).toString(), account.toString());

        // Cell 7 chosen in the selector of "Save a current effects set as a preset" (the handler its OK reaches),
        // and the road taken before the pedal's report of cell 7 is dispatched.
        ASSERT_TRUE (perform (10045));
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->getCellSelector() != nullptr; }, 5000));
        closeBoxes();
        questions.clear();
        answer = c.reply;
        client->userChooseByCellSelector (7, 10045);
        ASSERT_TRUE (view->isRetargetingEdits());

        switch (c.road)
        {
            case Road::eject:
                EXPECT_TRUE (perform (10010));
                break;
            case Road::quit:
                frame->canClose();
                break;
            case Road::rescan:
                EXPECT_TRUE (perform (10011));
                break;
            case Road::online:
                EXPECT_TRUE (perform (10001));
                break;
            case Road::apply:
                EXPECT_TRUE (perform (10028));
                break;
            case Road::revert:
                EXPECT_TRUE (perform (10027));
                break;
            case Road::row:
                // The click taken before the pedal's report, as a guitarist's quick one is.
                view->getListEditor()->setSelectedCell (9, true);
                view->getListEditor()->dispatchPendingMessages();
                break;
        }

        // The pedal has answered everything: three calm looks in a row. Where the view stays, it shows the pedal's
        // cell too, as a selection still held back (a second one soon after the first) leaves the pedal idle.
        const auto stays = c.road != Road::eject && c.road != Road::rescan;

        if (stays)
        {
            EXPECT_TRUE (settle (c.road == Road::row ? 9 : 7));
        }
        else
        {
            int calm = 0;
            EXPECT_TRUE (test::pumpMessagesUntil (
                [&]
                {
                    calm = pedal.idle (0) ? calm + 1 : 0;
                    return calm >= 3;
                },
                20000));
            test::pumpMessages (300);
            EXPECT_TRUE (pedal.idle (3000));
        }

        for (const auto& question : questions)
            EXPECT_FALSE (question.contains ("\"" + left + "\"")) << question;

        // Where the pedal stays open, the view shows the cell the edit went to, saved, or the row picked.
        if (stays)
        {
            EXPECT_EQ (view->getShownCell(), c.road == Road::row ? 9 : 7);
            EXPECT_FALSE (view->isModified());
        }

        EXPECT_TRUE (pedal.cell (4) == before[4]) << "cell 4 does not hold what it stored";
        EXPECT_TRUE (pedal.cell (7) == edit)
            << "cell 7 does not hold the edit" << (pedal.cell (7) == before[7] ? ": it holds its own patch" : "");

        for (int cell = 0; cell < (int)before.size(); ++cell)
        {
            if (cell != 4 && cell != 7)
            {
                EXPECT_TRUE (pedal.cell (cell) == before[(size_t)cell]) << "cell " << cell << " changed";
            }
        }

        answer = dori::KivEditorManager::saveAnswerCancel;
        close();
    }
}

TEST_F (LatePedalRoads, TheOpenPedalUnpluggedWithAnUnsavedEditIsToldLostAndThePedalBesideItKeepsItsCells)
{
    for (const auto& row : bothFamilies)
    {
        if (juce::String (row.model) == "DU-50V")
            continue;

        SCOPED_TRACE (row.toString());
        ASSERT_TRUE (open (row));
        const auto name = manager->getCurrentDeviceName();

        // The pedal beside is plugged in first, with nothing unsaved: the open pedal is opened again.
        auto* beside = layer->addPedal ("DU-50V", "3.10");
        ASSERT_NE (beside, nullptr);
        const auto first = device;
        ASSERT_TRUE (test::pumpMessagesUntil (
            [&] { return manager->getCurrentDevice() != nullptr && manager->getCurrentDevice() != first; }, 60000));
        ASSERT_TRUE (waitForEditorOf (name));
        closeBoxes();
        device = client->getShownDevice();
        view = editor();
        ASSERT_TRUE (showCell (6));

        std::vector<juce::MemoryBlock> besideBefore;

        for (int cell = 0; cell < beside->getModel().cellCount; ++cell)
            besideBefore.push_back (beside->getCellPatch (cell));

        pedal.answerAfter (row.latency);
        const auto stored = pedal.cell (6);
        view->getInfoEditor()->setName ("Unsaved edit", true);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified() && pedal.edited (6) != stored; }, 5000));
        EXPECT_TRUE (settle());

        // Unplugged, the pedal takes its memory with it; nothing is asked, as nothing can be written to it.
        questions.clear();
        answer = dori::KivEditorManager::saveAnswerSave;
        const auto port = pedal.zxn != nullptr ? pedal.zxn->getPortName() : pedal.classic->getPortName();
        pedal = {};
        ASSERT_TRUE (layer->removePortPair (port));
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; }, 30000));
        EXPECT_TRUE (
            test::messageOf (test::findAlert ("Error")).startsWith ("Device \"" + name + "\": connection lost"))
            << test::messageOf (test::findAlert ("Error"));
        EXPECT_TRUE (questions.isEmpty()) << questions.joinIntoString ("\n");
        closeBoxes();
        test::pumpMessages (1000);
        EXPECT_TRUE (beside->waitUntilIdle (5000));

        for (int cell = 0; cell < (int)besideBefore.size(); ++cell)
            EXPECT_TRUE (beside->getCellPatch (cell) == besideBefore[(size_t)cell])
                << "the pedal beside, cell " << cell;

        closeBoxes();
        closeEditorAndPedals (device, view);
    }
}

TEST_F (LatePedalRoads, AnEditedSetWhoseCellThePedalNeverReportsIsGivenUpWithTheGuitaristToldAndNothingStored)
{
    // The pedal loses the selection of cell 7, as one whose cable dropped it: the close waits for its report no longer
    // than a pedal takes to answer, then gives the save up, says so and stays, with no cell of the pedal changed.
    const Row row{ "R1ad", false, 0 };

    for (const bool quit : { false, true })
    {
        SCOPED_TRACE (quit ? "quit" : "Eject");
        ASSERT_TRUE (open (row));
        ASSERT_TRUE (showCell (4));
        std::vector<juce::MemoryBlock> before;

        for (int cell = 0; cell < device->getCellCount(); ++cell)
            before.push_back (pedal.cell (cell));

        view->getInfoEditor()->setName ("Saved as", true);
        ASSERT_TRUE (
            test::pumpMessagesUntil ([&] { return view->isModified() && pedal.edited (4) != before[4]; }, 5000));
        EXPECT_TRUE (settle());
        const auto stored = decode (before[4]);
        const auto target = device->getCellNumberText (7);

        questions.clear();
        answer = dori::KivEditorManager::saveAnswerSave;
        pedal.classic->setLosesProgramChanges (true);
        client->userChooseByCellSelector (7, 10045);
        ASSERT_TRUE (view->isRetargetingEdits());
        const auto started = juce::Time::getMillisecondCounter();

        if (quit)
        {
            EXPECT_FALSE (frame->canClose());
        }
        else
        {
            EXPECT_TRUE (perform (10010));
        }

        const auto waited = (int)(juce::Time::getMillisecondCounter() - started);
        EXPECT_LE (waited, dori::KivEditorManager::importSelectionWaitMs + 5000);
        EXPECT_TRUE (test::pumpMessagesUntil ([] { return ! boxes().isEmpty(); }, 3000));
        EXPECT_TRUE (boxes().joinIntoString ("\n").contains ("The edited patch was not saved as patch \"" + target +
                                                             "\": the pedal did not go to its cell."))
            << boxes().joinIntoString ("\n");
        EXPECT_TRUE (questions.isEmpty()) << questions.joinIntoString ("\n");
        EXPECT_TRUE (device->isDeviceOpen());
        EXPECT_FALSE (view->isRetargetingEdits());
        EXPECT_FALSE (view->isModified());
        EXPECT_EQ (shown().toString(), stored.toString());
        EXPECT_TRUE (pedal.idle (3000));

        for (int cell = 0; cell < (int)before.size(); ++cell)
            EXPECT_TRUE (pedal.cell (cell) == before[(size_t)cell])
                << "cell " << cell << " holds " << decode (pedal.cell (cell)).toString() << ", before "
                << decode (before[(size_t)cell]).toString();

        pedal.classic->setLosesProgramChanges (false);
        answer = dori::KivEditorManager::saveAnswerCancel;
        close();
    }
}
