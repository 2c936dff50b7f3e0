#pragma once

#include "common/app/ClientWndBase.h"
#include "common/lobby/LobbyPageBase.h"
#include "common/lobby/LobbyViewBase.h"
#include "tests/app/TestApp.h"
#include "tests/support/MessagePump.h"

#include <functional>
#include <memory>
#include <vector>

namespace test
{

/** An application object that counts the requests to quit instead of quitting; its commands are those of
    the command target given, when there is one.
*/
struct LobbyTestApp : TestApp
{
    void tryToQuit() override { ++quits; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        if (commands != nullptr)
            commands->getAllCommands (ids);
    }

    int quits = 0;
    juce::ApplicationCommandTarget* commands = nullptr;
};

/** A lobby page with an optional text field, counting the look-and-feel changes it hears of. */
class LobbyTestPage : public cmn::LobbyPageBase
{
public:
    LobbyTestPage (int id, cmn::LobbyViewBase* view, const juce::String& name, bool withTextField)
        : cmn::LobbyPageBase (id, view, name)
    {
        if (withTextField)
        {
            textField = std::make_unique<juce::TextEditor>();
            addAndMakeVisible (*textField);
        }
    }

    void resized() override
    {
        if (textField != nullptr)
            textField->setBounds (20, 20, juce::jmin (300, getWidth() - 40), 28);
    }

    void lookAndFeelChanged() override { ++lookAndFeelChanges; }

    std::unique_ptr<juce::TextEditor> textField;
    int lookAndFeelChanges = 0;
};

/** A lobby of test pages; its way out closes the lobby in the client window, as the program's does.
    makePages, when set, replaces the standard pages.
*/
class LobbyTestView : public cmn::LobbyViewBase
{
public:
    void createPages (int pageId, cmn::ClientWndBase* owner) override
    {
        createdWith = pageId;
        createdBy = owner;

        if (makePages)
        {
            makePages (*this);
            return;
        }

        pages.add (new LobbyTestPage (0, this, "Preferences", true));
        pages.add (new LobbyTestPage (3, this, "Shortcut keys", false));
        pages.add (new LobbyTestPage (5, this, "Help", false));
        addExitPage();
    }

    void backButtonPressed() override
    {
        ++backPresses;

        if (auto* client = findParentComponentOfClass<cmn::ClientWndBase>())
            client->closeLobby();
    }

    /** A browse click that reached the lobby, with the button's two flags. */
    struct BrowseCall
    {
        bool first, second;
        juce::Button* button;
    };

    bool browseButtonClicked (bool first, bool second, juce::Button* button) override
    {
        browseCalls.push_back ({ first, second, button });
        return true;
    }

    void addPage (juce::Component* page) { pages.add (page); }

    std::function<void (LobbyTestView&)> makePages;
    int createdWith = -100;
    cmn::ClientWndBase* createdBy = nullptr;
    int backPresses = 0;
    std::vector<BrowseCall> browseCalls;
};

/** A client window whose lobby is a LobbyTestView. */
class LobbyTestClient : public cmn::ClientWndBase
{
public:
    LobbyTestClient()
        : cmn::ClientWndBase (true)
    {
    }

    juce::String getLatestVersionURL() override { return "http://127.0.0.1:9/none.json"; }
    std::shared_ptr<cmn::ILobbyView> createLobbyView() override
    {
        auto lobby = std::make_shared<LobbyTestView>();
        lobby->makePages = makePages;
        lastLobby = lobby;
        return lobby;
    }
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override { return std::make_shared<cmn::ViewBase>(); }
    std::shared_ptr<cmn::EditorViewBase> createEditorView (std::shared_ptr<cmn::DocBase>) override { return nullptr; }
    void currentDocumentChanged (std::shared_ptr<cmn::DocBase>) override {}
    void currentViewChanged (std::shared_ptr<cmn::ViewBase>) override {}

    /** The "New" and "Save" rows' commands, in the order they came, with the lobby's back presses by then. */
    void handleLobbyNewCmd() override { lobbyCommands.push_back ({ "new", backPressesSoFar() }); }
    void handleLobbySaveCmd() override { lobbyCommands.push_back ({ "save", backPressesSoFar() }); }

    LobbyTestView* getLobby() const { return dynamic_cast<LobbyTestView*> (getLobbyView().get()); }

    struct LobbyCommand
    {
        juce::String name;
        int backPresses;
    };

    std::function<void (LobbyTestView&)> makePages;
    std::weak_ptr<LobbyTestView> lastLobby;
    std::vector<LobbyCommand> lobbyCommands;

private:
    int backPressesSoFar() const
    {
        const auto lobby = lastLobby.lock();
        return lobby != nullptr ? lobby->backPresses : -1;
    }
};

/** A client window in a window on the screen, registered as the application's client, showing its welcome
    view; the lobby slides in over it.
*/
class LobbyWindowFixture
{
public:
    LobbyWindowFixture()
    {
        client.initialize();
        window.setContentNonOwned (&client, true);
        window.setBounds (40, 40, 1000, 640);
        window.addToDesktop();
        window.setVisible (true);
        client.showWelcomeView();
        pumpMessages (30);
    }

    ~LobbyWindowFixture()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessages (30);
        window.clearContentComponent();
        app.setClientComponent (nullptr);
    }

    /** Opens the lobby on the page and waits until it has slid in; null when it did not. */
    LobbyTestView* openLobby (int pageId, int sheetId = 0)
    {
        client.showLobbyPage (pageId, sheetId);
        const auto shown =
            pumpMessagesUntil ([this] { return client.getPageState() == cmn::ClientWndBase::pageLobby; }, 5000);
        return shown ? client.getLobby() : nullptr;
    }

    bool slideEnds()
    {
        return pumpMessagesUntil ([this] { return ! client.isPageAnimationRunning(); }, 5000);
    }

    LobbyTestApp app;
    LobbyTestClient client;
    juce::DocumentWindow window{ "client", juce::Colours::black, 0, false };
};

} // namespace test
