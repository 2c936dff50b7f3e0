// The program with its main window on one fresh virtual n/FOUR pedal and its editor view shown, as the benches
// that measure the window set it up: a first start's settings with the quick start and backup questions
// answered, the wizard and the save question answered at once. Header-only, like the rest of bench/support.
#pragma once

#include "bench/support/WindowBench.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/shell/KivClientWnd.h"
#include "editor/shell/KivFrameWindow.h"

namespace bench
{

inline bool isLoading()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->getName().startsWith ("Loading "))
                return true;

    return false;
}

/** The program on in-process virtual ports with a first start's settings, the quick start and backup questions
    answered, and the wizard and the save question answered at once; the ports' layer, to add pedals to.
*/
inline dori::VirtualMidiPortLayer* startProgramOnVirtualPorts()
{
    juce::File ("~/.config/Corvane Vora").deleteRecursively();
    auto* app = dori::KivMain::getInstance();
    auto* adapter = dori::KivMain::getAppAdapter();
    app->getSettings();
    adapter->setDontShowQuickStart (true);
    adapter->setHaveAnyBackup (true);

    auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
    auto* layer = owned.get();
    dori::MidiPortLayer::setInstance (std::move (owned));
    dori::KivClientWnd::setWizardLauncher (
        [] (dori::KivClientWnd&, int, std::function<void()> onClose)
        {
            if (onClose)
                onClose();
        });
    dori::KivEditorManager::setSaveQuestionSeam ([] (dori::KivEditorManager::SaveQuestion&)
                                                 { return (int)dori::KivEditorManager::saveAnswerDiscard; });
    return layer;
}

/** Ends what startProgramOnVirtualPorts began, once the main window is gone. */
inline void endProgram()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    dori::KivClientWnd::setWizardLauncher ({});
    dori::KivEditorManager::setSaveQuestionSeam ({});
    dori::MidiPortLayer::setInstance (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    dori::KivMain::deleteInstance();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::File ("~/.config/Corvane Vora").deleteRecursively();
}

class PedalWindowProgram
{
public:
    /** Prepares the pedal before the window opens (an empty text when it went well, else what failed). */
    using Preparation = std::function<juce::String (dori::VirtualZxNPedal&)>;

    /** Opens the window and waits for the editor view of the pedal, and until ready also holds; any failure
        is left in error.
    */
    PedalWindowProgram (const char* model, const char* firmware, Preparation prepare = {},
                        std::function<bool (dori::KivClientWnd&)> ready = {})
    {
        auto* layer = startProgramOnVirtualPorts();
        adapter = dori::KivMain::getAppAdapter();

        pedal = layer->addZxNPedal (model, firmware);

        if (pedal == nullptr)
        {
            error = "no pedal";
            return;
        }

        if (prepare != nullptr && (error = prepare (*pedal)).isNotEmpty())
            return;

        window.reset (adapter->createMainWindow());
        frame = dynamic_cast<dori::KivFrameWindow*> (window.get());
        client = frame != nullptr ? dynamic_cast<dori::KivClientWnd*> (frame->getClientWindow().get()) : nullptr;
        manager = adapter->getDeviceManager().get();

        if (client == nullptr || manager == nullptr)
        {
            error = "no main window";
            return;
        }

        frame->setBounds (0, 0, 1280, 760);
        frame->setVisible (true);
        frame->toFront (true);

        const auto name = juce::String ("Vora ") + model;
        const auto shown = runUntil (
            [&]
            {
                return manager->getCurrentDeviceName() == name && ! isLoading() && client->isEditingDevice() &&
                       ! client->isPageAnimationRunning() && (ready == nullptr || ready (*client));
            },
            120000);

        if (! shown)
        {
            error = "the editor view never came";
            return;
        }

        // The boxes a first start shows.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        view = client->getEditorManager();
        device = client->getShownDevice();

        if (view == nullptr || device == nullptr)
            error = "no editor view or device";
    }

    virtual ~PedalWindowProgram()
    {
        view.reset();
        device.reset();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        window.reset();
        endProgram();
    }

    juce::String error;
    dori::KivAppAdapter* adapter = nullptr;
    dori::VirtualZxNPedal* pedal = nullptr;
    std::unique_ptr<juce::ResizableWindow> window;
    dori::KivFrameWindow* frame = nullptr;
    dori::KivClientWnd* client = nullptr;
    dori::KivHrdwDeviceManager* manager = nullptr;
    std::shared_ptr<dori::KivEditorManager> view;
    std::shared_ptr<dori::KivDevice> device;
};

} // namespace bench
