#include "common/app/ClientWndBase.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/toolbars/KivEditorToolbar.h"
#include "editor/toolbars/KivHrdwDeviceSelector.h"
#include "editor/toolbars/KivWelcomeToolbar.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"
#include "tests/support/StandInDeviceManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

//==============================================================================
/** The selector's line for one open pedal of a stand-in manager. */
class DeviceSelectorLine : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE (dori::KivMain::getInstance(), nullptr); }

    void TearDown() override
    {
        // The manager goes while the application instance still exists; the pump then runs what
        // was posted meanwhile, so that it does not land in the next case.
        manager.reset();
        dori::KivMain::deleteInstance();
        test::pumpMessages (20);
    }

    std::shared_ptr<test::StandInDeviceManager> manager = std::make_shared<test::StandInDeviceManager>();
};

} // namespace

TEST_F (DeviceSelectorLine, ShowsModelAndFirmwareAndTheRoundedShareOfMemoryInUse)
{
    // The device reports free memory and the line shows memory in use: 42.5 free becomes 57.5%.
    // Without effectInstall the figure is left out, whatever freePercent holds.
    struct Case
    {
        const char* name;
        const char* firmware;
        bool effectInstall;
        double freePercent;
        const char* shown;
    };

    const Case cases[] = {
        { "Vora R1ad", "1.30", false, 0.0, "R1ad v. 1.30" },
        { "Vora V3i", "2.20", true, 42.5, "V3i v. 2.20,   Mem.: 57.5%" },
        // 57.96 % in use is 58.0, not the 57.0 that a truncated whole with a rounded tenth gives.
        { "Vora V3i", "2.20", true, 42.04, "V3i v. 2.20,   Mem.: 58.0%" },
        { "Vora V3i", "2.20", true, 0.04, "V3i v. 2.20,   Mem.: 100.0%" },
        { "Vora V3i", "2.20", true, 100.0, "V3i v. 2.20,   Mem.: 0.0%" },
        { "Vora V3i", "2.20", true, 99.96, "V3i v. 2.20,   Mem.: 0.0%" },
        { "Vora V3i", "2.20", true, 58.04, "V3i v. 2.20,   Mem.: 42.0%" },
        // A pedal answering more than all or less than nothing is shown at the bounds.
        { "Vora V3i", "2.20", true, -3.0, "V3i v. 2.20,   Mem.: 100.0%" },
        { "Vora V3i", "2.20", true, 130.0, "V3i v. 2.20,   Mem.: 0.0%" },
        // No firmware listed, and the maker's name wherever it stands.
        { "Vora Z1u", "", false, 0.0, "Z1u" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        // Each row gets its own manager, so the list holds just that one pedal. The selector below
        // is given a raw pointer to it and, being local to the loop body, is gone before the next
        // row replaces the manager.
        manager = std::make_shared<test::StandInDeviceManager>();
        manager->addFound (c.name, c.firmware);
        auto device = manager->makeCurrent (c.name);
        device->effectInstall = c.effectInstall;
        device->freeMemoryPercent = c.freePercent;

        dori::KivHrdwDeviceSelector selector (manager.get());
        selector.deviceOpened();
        ASSERT_TRUE (selector.isEnabled());
        EXPECT_EQ (selector.getDisplayText(), c.shown);
    }
}

TEST_F (DeviceSelectorLine, ShowsTheArrowAndLightsUpUnderThePointerOnlyWhenThereIsAChoice)
{
    // The face's gradient runs top to bottom, so a pixel of the right end's square that differs from the left
    // end of its row belongs to the arrow.
    const auto look = [] (dori::KivHrdwDeviceSelector& selector)
    {
        const auto image = test::snapshotOf (selector);
        const auto h = selector.getHeight(), w = selector.getWidth();
        int marked = 0;

        for (int y = 0; y < h; ++y)
        {
            // Comparing each pixel with column 3 of the same row cancels the vertical gradient, so
            // a brightness difference above 0.1 is left for the arrow.
            const auto rowFace = image.getPixelAt (3, y).getBrightness();

            for (int x = w - h; x < w; ++x)
                if (std::abs (image.getPixelAt (x, y).getBrightness() - rowFace) > 0.1f)
                    ++marked;
        }

        // More than three marked pixels are asked for, so that a few stray ones do not pass for an
        // arrow. The second value is the face colour at mid-height, for the hover comparison.
        return std::make_pair (marked > 3, image.getPixelAt (3, h / 2));
    };

    for (const int pedals : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (pedals) + " pedals");
        manager = std::make_shared<test::StandInDeviceManager>();
        manager->addFound ("Vora R1ad", "1.30");

        if (pedals == 2)
            manager->addFound ("Vora V3i", "2.20");

        manager->makeCurrent ("Vora R1ad");
        dori::KivHrdwDeviceSelector selector (manager.get());
        selector.setSize (400, 30);
        selector.deviceOpened();

        const auto [arrow, face] = look (selector);
        EXPECT_EQ (arrow, pedals > 1);

        selector.setMouseOver (true);
        const auto hovered = look (selector).second;
        selector.setMouseOver (false);

        if (pedals > 1)
        {
            EXPECT_GT (hovered.getBrightness(), face.getBrightness());
        }
        else
        {
            // With a single pedal the colour must be exactly the same, since a lit face would
            // promise a choice that is not there.
            EXPECT_EQ (hovered, face);
        }
    }
}

TEST_F (DeviceSelectorLine, RepaintsItsMemoryFigureWhenThePedalReportsAChange)
{
    manager->addFound ("Vora V3i", "2.20");
    auto device = manager->makeCurrent ("Vora V3i");
    device->effectInstall = true;
    device->freeMemoryPercent = 50.0;

    dori::KivHrdwDeviceSelector selector (manager.get());
    selector.setSize (300, 30);
    selector.deviceOpened();
    const auto before = test::snapshotOf (selector);

    device->freeMemoryPercent = 10.0;
    // The notification stands for the pedal's report; the figure goes from 50.0% to 100 - 10 =
    // 90.0%.
    manager->notifyMemoryUsageChanged();
    EXPECT_EQ (selector.getDisplayText(), "V3i v. 2.20,   Mem.: 90.0%");

    const auto after = test::snapshotOf (selector);
    bool differs = false;

    for (int x = 0; x < 300 && ! differs; ++x)
        for (int y = 0; y < 30 && ! differs; ++y)
            differs = before.getPixelAt (x, y) != after.getPixelAt (x, y);

    EXPECT_TRUE (differs);
}

TEST_F (DeviceSelectorLine, WaitsDisabledWithASpinnerAndShowsAMessageForAWhile)
{
    dori::KivHrdwDeviceSelector selector (manager.get());
    selector.setSize (300, 30);
    EXPECT_FALSE (selector.isEnabled());

    // The spinner turns: two pictures a little apart differ.
    const auto first = test::snapshotOf (selector);
    // JUCE timers fire from the message loop, so time has to pass with messages being pumped; a
    // plain sleep would hold a timer-driven animation still.
    test::pumpMessages (120);
    const auto second = test::snapshotOf (selector);
    bool turned = false;

    for (int x = 0; x < 300 && ! turned; ++x)
        for (int y = 0; y < 30 && ! turned; ++y)
            turned = first.getPixelAt (x, y) != second.getPixelAt (x, y);

    EXPECT_TRUE (turned);

    // An empty message comes first and must not keep the next one from showing.
    selector.showMessage ({}, 100);
    selector.showMessage ("Scanning...", 100);
    const auto withMessage = test::snapshotOf (selector);
    // Waiting 250 outlasts the message's 100, so the second picture is taken after its time has
    // run out.
    test::pumpMessages (250);
    const auto afterwards = test::snapshotOf (selector);

    // The text area differs while the message shows; the spinner is kept out of the comparison.
    const auto textColumns = juce::Range<int> (150, 290);
    bool textChanged = false;

    for (int x = textColumns.getStart(); x < textColumns.getEnd() && ! textChanged; ++x)
        for (int y = 0; y < 30 && ! textChanged; ++y)
            textChanged = withMessage.getPixelAt (x, y) != afterwards.getPixelAt (x, y);

    EXPECT_TRUE (textChanged);
}

//==============================================================================
namespace
{

// Stands for an editor whose patch the user may want to keep: canClose counts each question and
// gives the answer the case has set. The whileAsking hook lets a case change things while the
// question is pending.
struct CountingEditor : cmn::EditorViewBase
{
    using cmn::EditorViewBase::EditorViewBase;

    bool canClose (bool noCancel) override
    {
        ++questions;

        // Runs before the answer is returned, so the selector that asked is still inside its own
        // call when the hook acts.
        if (whileAsking)
            whileAsking();

        EXPECT_FALSE (noCancel) << "the user may cancel the change of pedal";
        return ! keepPatch;
    }

    void lobbyVisibilityChanged (bool) override {}

    int questions = 0;
    bool keepPatch = false;
    std::function<void()> whileAsking;
};

/** A client window that shows a counting editor for its document. */
class QuestionClient : public cmn::ClientWndBase
{
public:
    QuestionClient()
        : cmn::ClientWndBase (false)
    {
    }

    // A loopback address, so a version check stays on this machine.
    juce::String getLatestVersionURL() override { return "http://127.0.0.1:9/none.json"; }
    std::shared_ptr<cmn::ILobbyView> createLobbyView() override { return nullptr; }
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override { return std::make_shared<cmn::ViewBase>(); }

    std::shared_ptr<cmn::EditorViewBase> createEditorView (std::shared_ptr<cmn::DocBase> document) override
    {
        editor = std::make_shared<CountingEditor> (document);
        return editor;
    }

    void currentDocumentChanged (std::shared_ptr<cmn::DocBase>) override {}
    void currentViewChanged (std::shared_ptr<cmn::ViewBase>) override {}

    std::shared_ptr<CountingEditor> editor;
};

/** The program's three selectors (welcome, editor and online browser toolbars) in one client window, whose
    editor shows the open pedal's patch.
*/
class SelectorsOfOneWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = dori::KivMain::getInstance();
        // The order fixes the indexes seen in openings: V3i is 0 and open, R1ad is 1.
        manager->addFound ("Vora V3i", "2.20");
        manager->addFound ("Vora R1ad", "1.30");
        device = manager->makeCurrent ("Vora V3i");

        client.setSize (1200, 600);
        client.showEditorView (device, false);
        ASSERT_NE (client.editor, nullptr);
        ASSERT_EQ (client.getEditorView(), client.editor);

        editorToolbar = std::make_unique<dori::KivEditorToolbar> (manager.get(), 0);
        onlineSelector = std::make_unique<dori::KivHrdwDeviceSelector> (manager.get());
        welcomeToolbar = std::make_unique<dori::KivWelcomeToolbar> (manager.get());
        // Two selectors sit inside the editor view, while the welcome toolbar's is added to the
        // window without being shown. It takes part in the rounds all the same: its list is
        // checked with the others.
        client.editor->addAndMakeVisible (*editorToolbar);
        client.editor->addAndMakeVisible (*onlineSelector);
        client.addChildComponent (*welcomeToolbar);
        // The pedal became current before the selectors existed, so they are told now.
        manager->notifyDeviceOpened();
    }

    void TearDown() override
    {
        // The toolbars and the selector go first, while the editor, the window and the manager
        // they are attached to still exist.
        welcomeToolbar.reset();
        onlineSelector.reset();
        editorToolbar.reset();
        dori::KivMain::deleteInstance();
        test::pumpMessages (20);
    }

    /** The pedal list changes; returns the openings asked for once the posted requests have run. */
    std::vector<int> listChanges()
    {
        // Clearing first leaves just this round's requests in the result. They are posted rather
        // than made at once, so the messages must be pumped before reading them.
        manager->openings.clear();
        manager->notifyDeviceListChanged();
        test::pumpMessages (100);
        return manager->openings;
    }

    dori::KivMain* app = nullptr;
    std::shared_ptr<test::StandInDeviceManager> manager = std::make_shared<test::StandInDeviceManager>();
    std::shared_ptr<test::StandInDevice> device;
    QuestionClient client;
    std::unique_ptr<dori::KivEditorToolbar> editorToolbar;
    std::unique_ptr<dori::KivHrdwDeviceSelector> onlineSelector;
    std::unique_ptr<dori::KivWelcomeToolbar> welcomeToolbar;
};

} // namespace

TEST_F (SelectorsOfOneWindow, AskAboutTheShownPatchOnceWhenThePortListChanges)
{
    // Each of the three rebuilt its list, but one question was asked and one opening requested: that of
    // the pedal shown before.
    EXPECT_EQ (listChanges(), std::vector<int> ({ 0 }));
    EXPECT_EQ (client.editor->questions, 1);

    for (auto* selector : { editorToolbar->getSelector(), onlineSelector.get(), welcomeToolbar->getSelector() })
        EXPECT_EQ (selector->getNumItems(), 2);

    // Every later change is asked about once again.
    EXPECT_EQ (listChanges(), std::vector<int> ({ 0 }));
    EXPECT_EQ (client.editor->questions, 2);

    // A selector made later joins the round instead of asking on its own.
    auto lateSelector = std::make_unique<dori::KivHrdwDeviceSelector> (manager.get());
    client.editor->addAndMakeVisible (*lateSelector);
    EXPECT_EQ (listChanges(), std::vector<int> ({ 0 }));
    EXPECT_EQ (client.editor->questions, 3);

    // Once the first selector has gone, another one asks.
    welcomeToolbar.reset();
    editorToolbar.reset();
    // The selector of the online view and the late one remain, and one of them has to take over
    // the asking.
    EXPECT_EQ (listChanges(), std::vector<int> ({ 0 }));
    EXPECT_EQ (client.editor->questions, 4);
}

TEST_F (SelectorsOfOneWindow, KeepTheShownPedalWhenTheUserCancelsTheQuestion)
{
    // Makes canClose answer false. That one refusal must hold for the three selectors, so the
    // question is not repeated and no opening is posted.
    client.editor->keepPatch = true;

    EXPECT_TRUE (listChanges().empty()) << "no selector opens a pedal after the user cancelled";
    EXPECT_EQ (client.editor->questions, 1);
}

TEST_F (SelectorsOfOneWindow, ChoosingAnotherPedalAsksAboutTheShownPatchFirst)
{
    for (const bool keepPatch : { false, true })
    {
        SCOPED_TRACE (keepPatch ? "the user keeps the patch" : "the user lets it go");
        client.editor->questions = 0;
        client.editor->keepPatch = keepPatch;
        manager->openings.clear();

        // What the popup does with the chosen entry.
        editorToolbar->getSelector()->tryOpenDeviceAsync (1);
        // Checked before pumping: the question is put within the call, and the opening follows as
        // a posted message.
        EXPECT_EQ (client.editor->questions, 1);
        test::pumpMessages (50);
        EXPECT_EQ (manager->openings, keepPatch ? std::vector<int>() : std::vector<int> ({ 1 }));
    }
}

TEST_F (SelectorsOfOneWindow, OpenThePedalEvenWhenTheAskingSelectorWentDuringTheQuestion)
{
    // The question's modal loop runs everything else meanwhile: the view holding the selector may go.
    client.editor->whileAsking = [this] { onlineSelector.reset(); };

    // The hook destroys the selector inside its own method. After the question returns, that
    // method must not touch its members, and the posted request has to carry what it needs without
    // the selector.
    onlineSelector->tryOpenDeviceAsync (1);
    EXPECT_EQ (onlineSelector, nullptr);
    test::pumpMessages (50);
    EXPECT_EQ (manager->openings, std::vector<int> ({ 1 }));
}

TEST_F (SelectorsOfOneWindow, AskNothingWhileTheShownPedalIsClosed)
{
    // With the pedal closed there is no patch to ask about, so the round goes straight to the
    // opening of index 0.
    device->open = false;

    EXPECT_EQ (listChanges(), std::vector<int> ({ 0 }));
    EXPECT_EQ (client.editor->questions, 0);
}

TEST_F (SelectorsOfOneWindow, ReopenThePedalTheyShowedOrElseTheFirstListed)
{
    // The shown pedal is the second entry now.
    manager->names = { "Vora R1ad", "Vora V3i" };
    EXPECT_EQ (listChanges(), std::vector<int> ({ 1 }));

    // Gone from the list: the first one.
    manager->names = { "Vora R1ad", "Vora Z1u" };
    EXPECT_EQ (listChanges(), std::vector<int> ({ 0 }));

    // Nothing found: nothing to open.
    manager->names.clear();
    EXPECT_TRUE (listChanges().empty());
}

//==============================================================================
namespace
{

using test::isLoading;

/** The virtual pedals R1ad (firmware 1.30) and V3i (2.20), found by a real scan, and a selector on screen. */
class DeviceSelectorOnPedals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starting without a settings folder keeps choices stored by earlier runs out of the scan;
        // TearDown deletes it again.
        settingsFolder().deleteRecursively();
        app = dori::KivMain::getInstance();
        ASSERT_NE (app, nullptr);

        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        // Ownership moves to MidiPortLayer below; this raw pointer stays for changing the virtual
        // pedals and is not to be used once TearDown has replaced the instance.
        layer = owned.get();
        juce::StringArray problems;
        layer->addPedalsFromText ("R1ad:1.30,V3i:2.20", problems);
        ASSERT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
        dori::MidiPortLayer::setInstance (std::move (owned));

        manager = std::make_shared<dori::KivHrdwDeviceManager>();
        toolbar = std::make_unique<dori::KivWelcomeToolbar> (manager.get());
        toolbar->setSize (900, toolbar->getHeight());
        window = std::make_unique<juce::DocumentWindow> ("selector", juce::Colours::black, 0, false);
        // The window does not own the toolbar, which is why TearDown deletes both, the window
        // first.
        window->setContentNonOwned (toolbar.get(), true);
        // A desktop window gives the selector a native peer, which simulated clicks and keys need.
        window->addToDesktop();
        window->setVisible (true);
        selector = toolbar->getSelector();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // Lets a running load finish before the manager it works with is destroyed.
        test::pumpMessagesUntil ([] { return ! isLoading(); }, 15000);
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (30);
        window.reset();
        toolbar.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        dori::KivMain::deleteInstance();
        test::pumpMessages (20);
        settingsFolder().deleteRecursively();
    }

    static juce::File settingsFolder() { return juce::File ("~/.config/Corvane Vora"); }

    /** One tick of the scan timer, and its probes waited for. */
    void scan()
    {
        // Calling the timer's callback by hand starts a scan at once. The probes end later, while
        // messages are pumped; stopping then keeps further ticks from changing the list during the
        // case.
        manager->timerCallback();
        EXPECT_TRUE (test::pumpMessagesUntil ([this] { return ! manager->isScanning(); }, 15000));
        manager->stopScanning();
    }

    bool waitUntilCurrent (const juce::String& name)
    {
        // The name alone is not enough: the case goes on when loading has ended and the selector
        // accepts input again.
        return test::pumpMessagesUntil (
            [this, name] { return manager->getCurrentDeviceName() == name && ! isLoading() && selector->isEnabled(); },
            15000);
    }

    /** The popup menu window on the desktop, or null. */
    static juce::Component* openMenu()
    {
        // JUCE names its popup window "menu". The search runs from the front-most desktop
        // component down.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu")
                return c;

        return nullptr;
    }

    dori::KivMain* app = nullptr;
    dori::VirtualMidiPortLayer* layer = nullptr;
    std::shared_ptr<dori::KivHrdwDeviceManager> manager;
    std::unique_ptr<dori::KivWelcomeToolbar> toolbar;
    dori::KivHrdwDeviceSelector* selector = nullptr;
    std::unique_ptr<juce::DocumentWindow> window;
};

} // namespace

TEST_F (DeviceSelectorOnPedals, ListsBothPedalsAndShowsTheOpenOneWithItsFirmwareAndMemory)
{
    scan();
    ASSERT_TRUE (waitUntilCurrent ("Vora R1ad"));

    ASSERT_EQ (selector->getNumItems(), 2);
    EXPECT_EQ (selector->getItemText (0), "Vora R1ad");
    EXPECT_EQ (selector->getItemText (1), "Vora V3i");
    EXPECT_EQ (selector->getDisplayText(), "R1ad v. 1.30") << "a classic pedal has no memory figure";

    // The n pedal's figure is the share of its own memory in use.
    selector->tryOpenDeviceAsync (1);
    ASSERT_TRUE (waitUntilCurrent ("Vora V3i"));

    // The V3i is the one pedal of this kind in the layer. A total of 200 with 50 available would
    // give 100 * (200 - 50) / 200 = 75.0.
    auto* pedal = layer->getZxNPedals().front();
    const auto total = (double)pedal->getConfig().totalMemory;
    const auto inUse = 100.0 * (total - (double)pedal->getAvailableMemory()) / total;
    EXPECT_EQ (selector->getDisplayText(), "V3i v. 2.20,   Mem.: " + juce::String (inUse, 1) + "%");
    test::writeSnapshot (test::snapshotOf (*toolbar), "welcome-toolbar-v3i-open");
}

TEST_F (DeviceSelectorOnPedals, ChoosingTheOtherPedalFromThePopupOpensIt)
{
    scan();
    ASSERT_TRUE (waitUntilCurrent ("Vora R1ad"));

    selector->showPopup();
    // The popup opens through the message loop, so it is waited for.
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return openMenu() != nullptr; }, 2000));
    auto* menu = openMenu();

    // Down to the second entry, then choose it.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (waitUntilCurrent ("Vora V3i"));
    EXPECT_EQ (selector->getText(), "Vora V3i");
    EXPECT_TRUE (selector->getDisplayText().startsWith ("V3i v. 2.20,   Mem.: "));

    // And back.
    selector->showPopup();
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return openMenu() != nullptr; }, 2000));
    // The first menu window closed with the choice, so the pointer has to be fetched again. One
    // Down reaches the first entry.
    menu = openMenu();
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (waitUntilCurrent ("Vora R1ad"));
}

TEST_F (DeviceSelectorOnPedals, WithASinglePedalThereIsNothingToChoose)
{
    // Removes the V3i's ports before the scan, which leaves R1ad as the single pedal to be found.
    layer->removePortPair (layer->getZxNPedals().front()->getPortName());
    scan();
    ASSERT_TRUE (waitUntilCurrent ("Vora R1ad"));
    ASSERT_EQ (selector->getNumItems(), 1);

    selector->showPopup();
    // Gives a popup time to appear, as it opens asynchronously; checking at once would pass in
    // either case.
    test::pumpMessages (100);
    EXPECT_EQ (openMenu(), nullptr);
}

TEST_F (DeviceSelectorOnPedals, ItsListOpensAgainAfterItClosedWithoutASwitch)
{
    struct Case
    {
        const char* name;
        std::vector<int> keys;
    };

    // Escape, or the entry of the pedal that is open already (the first; the first Down highlights it).
    const Case cases[] = { { "Escape", { juce::KeyPress::escapeKey } },
                           { "the open pedal", { juce::KeyPress::downKey, juce::KeyPress::returnKey } } };

    const auto pressOnMenu = [] (const std::vector<int>& keys)
    {
        for (const auto key : keys)
        {
            // Looked up before each key, since the previous one may have closed the menu. A failed
            // assertion here leaves just the lambda; the checks that follow it in the case then
            // decide.
            auto* menu = openMenu();
            ASSERT_NE (menu, nullptr);
            test::PeerInput::pressKey (*menu, juce::KeyPress (key));
        }
    };

    scan();
    ASSERT_TRUE (waitUntilCurrent ("Vora R1ad"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (test::PeerInput::click (*selector));
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return openMenu() != nullptr; }, 5000));
        pressOnMenu (c.keys);
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return openMenu() == nullptr; }, 5000));
        // Leaves time for an unwanted switch to start, so that the name check can catch it.
        test::pumpMessages (100);
        EXPECT_EQ (manager->getCurrentDeviceName(), "Vora R1ad");

        // The second click is the point of the case: state left by the first closing must not
        // swallow it.
        ASSERT_TRUE (test::PeerInput::click (*selector));
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return openMenu() != nullptr; }, 5000))
            << "a click after the list closed without a switch opens nothing";
        pressOnMenu ({ juce::KeyPress::escapeKey });
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return openMenu() == nullptr; }, 5000));
    }

    // And the other pedal is still one click and a choice away.
    ASSERT_TRUE (test::PeerInput::click (*selector));
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return openMenu() != nullptr; }, 5000));
    pressOnMenu ({ juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey });
    EXPECT_TRUE (waitUntilCurrent ("Vora V3i"));
}
