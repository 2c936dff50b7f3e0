#pragma once

// The main window on a virtual pedal for the patch commands' tests (PatchCommandsTests.cpp) and those of the
// backups and restores they start (PatchCommandsBackupTests.cpp).

#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/model/KivRestoreBackupThread.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "editor/patch_panels/KivPresetInfoEditor.h"
#include "editor/patch_panels/KivPresetVolumeEditor.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempHome.h"

#include <atomic>
#include <functional>
#include <thread>

namespace test
{

using Files = dori::KivFileManager;

inline juce::MemoryBlock blockOf (const std::shared_ptr<dori::KivRawPresetData>& data)
{
    return data != nullptr ? juce::MemoryBlock (data->getRawDataPointer(), (size_t)data->size()) : juce::MemoryBlock();
}

/** How many messages of the family's command byte (the fifth of its SysEx) the pedal received. */
template<typename Log>
int countReceived (const Log& log, juce::uint8 command)
{
    int count = 0;

    for (const auto& entry : log)
        if ((int)entry.direction == 0 && entry.message.getRawDataSize() > 5 && entry.message.getRawData()[0] == 0xF0 &&
            entry.message.getRawData()[4] == command)
            ++count;

    return count;
}

inline constexpr juce::uint8 storeCommand = 0x45; // the n/FOUR family's write of a cell

/** The main window on a virtual pedal with its editor view shown; the save prompt is answered by the test. */
class PatchCommands : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        test::MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
        answerSaveQuestions (questions, answer);
    }

    void TearDown() override
    {
        dori::KivClock::setSource ({});
        dori::KivRestoreBackupThread::setMessageSeam ({});
        view.reset();
        device.reset();
        test::MainWindowFixture::TearDown();
    }

    dori::VirtualZxNPedal* openZxN (const char* model = "V3i", const char* firmware = "2.20")
    {
        auto* pedal = layer->addZxNPedal (model, firmware);
        return openEditorOn (pedal != nullptr, juce::String ("Vora ") + model, device, view) ? pedal : nullptr;
    }

    dori::VirtualPedal* openClassic (const char* model = "R1ad", const char* firmware = "1.30")
    {
        auto* pedal = layer->addPedal (model, firmware);
        return openEditorOn (pedal != nullptr, juce::String ("Vora ") + model, device, view) ? pedal : nullptr;
    }

    /** A row's pedal of either family, asked what both families answer. */
    struct EitherPedal
    {
        dori::VirtualZxNPedal* zxn = nullptr;
        dori::VirtualPedal* classic = nullptr;

        bool isOpen() const { return zxn != nullptr || classic != nullptr; }

        juce::MemoryBlock cellPatch (int cell) const
        {
            return zxn != nullptr ? zxn->getCellPatch (cell) : classic->getCellPatch (cell);
        }

        bool idle() const { return zxn != nullptr ? zxn->waitUntilIdle (5000) : classic->waitUntilIdle (5000); }

        void setReplyLatency (int milliseconds) const
        {
            if (zxn != nullptr)
                zxn->setReplyLatency (milliseconds);
            else
                classic->setReplyLatency (milliseconds);
        }
    };

    /** An n/FOUR V3i or a classic R1ad opened in the view, whose cell 5 the view shows. */
    EitherPedal openOnCellFive (bool zxn)
    {
        EitherPedal pedal;

        if (zxn)
            pedal.zxn = openZxN();
        else
            pedal.classic = openClassic();

        if (pedal.isOpen() && ! (zxn ? showCell (*pedal.zxn, 5) : showCell (*pedal.classic, 5)))
            return {};

        return pedal;
    }

    /** The pedal's footswitch selects the cell; true once the view shows it. */
    template<typename Pedal>
    bool showCell (Pedal& pedal, int cell)
    {
        // An n/FOUR pedal reopens on the cell it was left on. A press of that cell's own switch would reload the
        // cell into its edit memory as the report arrives, and drop an edit made meanwhile.
        if (device->getCurrentCell() == cell && view->getShownCell() == cell && pedal.getCurrentCell() == cell)
            return true;

        bool sent = false;

        if constexpr (std::is_same_v<Pedal, dori::VirtualZxNPedal>)
            sent = pedal.sendFootswitchSelection (cell);
        else
            sent = pedal.sendFootswitchProgramChange (cell);

        return sent &&
               test::pumpMessagesUntil (
                   [this, cell] { return device->getCurrentCell() == cell && view->getShownCell() == cell; }, 10000);
    }

    bool perform (int command)
    {
        return client->invoke (juce::ApplicationCommandTarget::InvocationInfo (command), false);
    }

    /** The user picks a row of the patch list, as a click does. */
    void pickRowOf (int cell) { view->getListEditor()->setSelectedCell (cell, true); }

    /** Stops the devices' clock, so that the edit damper holds what it was given until the clock goes on. */
    void stopClock()
    {
        clockNow = dori::KivClock::getMillisecondCounter();
        dori::KivClock::setSource ([this] { return clockNow.load(); });
    }

    /** Presses the cancel button of the restore's progress window, as the guitarist would; false when none shows. */
    static bool cancelRestore()
    {
        bool cancelled = false;

        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (window->getName().startsWith ("Restoring "))
                    for (auto* child : window->getChildren())
                        if (auto* button = dynamic_cast<juce::TextButton*> (child))
                        {
                            button->triggerClick();
                            cancelled = true;
                        }

        return cancelled;
    }

    /** Closes the window and takes the pedals away, for a second pedal in the same test. */
    void closePedal() { closeEditorAndPedals (device, view); }

    test::TempHome home;
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
    juce::StringArray questions;
    int answer = dori::KivEditorManager::saveAnswerCancel;
    std::atomic<juce::uint32> clockNow{ 0 };
};

} // namespace test
