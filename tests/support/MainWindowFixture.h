#pragma once

#include "common/controls/CallOutDialog.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/model/KivFileManager.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/shell/KivClientWnd.h"
#include "editor/shell/KivFrameWindow.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace test
{

/** The program's main window as the adapter makes it, on virtual pedals, with the wizard recorded instead
    of shown and the settings of a first start.
*/
class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settingsFolder().deleteRecursively();
        app = dori::KivMain::getInstance();
        adapter = dori::KivMain::getAppAdapter();
        app->getSettings();

        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        layer = owned.get();
        dori::MidiPortLayer::setInstance (std::move (owned));

        dori::KivClientWnd::setWizardLauncher (
            [this] (dori::KivClientWnd&, int kind, std::function<void()> onClose)
            {
                offers.add ("wizard " + juce::String (kind));

                if (onClose)
                    onClose();
            });
    }

    void TearDown() override
    {
        closeBoxes();
        window.reset();
        test::pumpMessages (50);
        dori::KivClientWnd::setWizardLauncher ({});
        dori::KivFileManager::setChooserSeam ({});
        dori::KivFileManager::setQuestionSeam ({});
        dori::KivFileManager::setMessageSeam ({});
        dori::KivEditorManager::setSaveQuestionSeam ({});
        dori::MidiPortLayer::setInstance (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        dori::KivMain::deleteInstance();
        test::pumpMessages (20);
        settingsFolder().deleteRecursively();
    }

    static juce::File settingsFolder() { return juce::File ("~/.config/Corvane Vora"); }

    static void closeBoxes()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (30);
    }

    static bool isLoading() { return test::isLoading(); }

    /** Makes the main window as the program does and puts it on the display. */
    void openWindow()
    {
        window.reset (adapter->createMainWindow());
        ASSERT_NE (window, nullptr);
        frame = dynamic_cast<dori::KivFrameWindow*> (window.get());
        ASSERT_NE (frame, nullptr);
        client = dynamic_cast<dori::KivClientWnd*> (frame->getClientWindow().get());
        ASSERT_NE (client, nullptr);
        manager = adapter->getDeviceManager().get();
        frame->setBounds (windowBounds);
        frame->setVisible (true);
        frame->toFront (true);
    }

    /** The foremost modal component, by its type and, for a box, its title and text: what held a page back. */
    static juce::String describeModal()
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();

        if (modal == nullptr)
            return "nothing";

        juce::String text = typeid (*modal).name();

        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal))
            text << " \"" << alert->getName() << "\": " << test::messageOf (alert);

        return text;
    }

    /** Waits until the pedal of this name is open and its editor view is the shown page. An n/FOUR pedal
        reads all its cells first, which under the sanitizers on a loaded machine has taken over 30 s.
    */
    bool waitForEditorOf (const juce::String& name, int timeoutMs = 90000)
    {
        const auto shown = test::pumpMessagesUntil (
            [this, name]
            {
                return manager->getCurrentDeviceName() == name && ! isLoading() && client->isEditingDevice() &&
                       ! client->isPageAnimationRunning();
            },
            timeoutMs);

        if (! shown)
            ADD_FAILURE() << "started " << manager->isStarted() << ", idle " << adapter->isAppIdle() << ", modal "
                          << juce::ModalComponentManager::getInstance()->getNumModalComponents() << ", active "
                          << manager->isActive() << ", found " << manager->getDeviceNames().joinIntoString (", ")
                          << ", current " << manager->getCurrentDeviceName() << ", page " << client->getPageState()
                          << ", in front " << describeModal();

        return shown;
    }

    std::shared_ptr<dori::KivEditorManager> editor() const { return client->getEditorManager(); }

    /** Opens the window on the pedal just added (added is false when adding it failed), waits until its editor
        view shows the pedal's current cell and hands out the shown device and view.
    */
    bool openEditorOn (bool added, const juce::String& name, std::shared_ptr<dori::KivDevice>& shownDevice,
                       std::shared_ptr<dori::KivEditorManager>& shownView)
    {
        if (! added)
            return false;

        openWindow();

        if (! waitForEditorOf (name, 60000))
            return false;

        closeBoxes();
        shownDevice = client->getShownDevice();
        shownView = editor();
        auto* view = shownView.get();
        auto* device = shownDevice.get();
        return view != nullptr && device != nullptr &&
               test::pumpMessagesUntil ([view, device] { return view->getShownCell() == device->getCurrentCell(); },
                                        5000);
    }

    /** Lets go of the shown view and device, closes the window and takes every pedal away, so that the next one can
        be opened in the same test.
    */
    void closeEditorAndPedals (std::shared_ptr<dori::KivDevice>& shownDevice,
                               std::shared_ptr<dori::KivEditorManager>& shownView)
    {
        shownView.reset();
        shownDevice.reset();
        window.reset();
        closeBoxes();

        for (const auto& name : layer->getInputNames())
            layer->removePortPair (name);

        test::pumpMessages (100);
    }

    /** The editor view's save question, its text recorded in asked and answered with answer as the test has set
        it by then.
    */
    static void answerSaveQuestions (juce::StringArray& asked, const int& answer)
    {
        dori::KivEditorManager::setSaveQuestionSeam (
            [&asked, &answer] (dori::KivEditorManager::SaveQuestion& question)
            {
                asked.add (question.message);
                return answer;
            });
    }

    /** Presses a key on the client window, as the keyboard would. */
    bool press (const juce::KeyPress& key)
    {
        auto* mappings = adapter->getCommandManager()->getKeyMappings();
        return mappings->keyPressed (key, client);
    }

    dori::KivMain* app = nullptr;
    dori::KivAppAdapter* adapter = nullptr;
    dori::VirtualMidiPortLayer* layer = nullptr;
    std::unique_ptr<juce::ResizableWindow> window;
    dori::KivFrameWindow* frame = nullptr;
    dori::KivClientWnd* client = nullptr;
    /** Where openWindow puts the main window. At this width the editor's side bars float over the patch and
        fold away once nothing in them has the keyboard focus.
    */
    juce::Rectangle<int> windowBounds{ 0, 0, 1280, 760 };
    dori::KivHrdwDeviceManager* manager = nullptr;
    juce::StringArray offers;
};

} // namespace test
