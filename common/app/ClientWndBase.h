#pragma once

#include "common/app/DocBase.h"
#include "common/app/EditorViewBase.h"
#include "common/app/ILobbyView.h"
#include "common/app/ScopedWaitCursor.h"
#include "common/app/UpdateCheck.h"
#include "common/app/ViewBase.h"

#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <memory>

namespace cmn
{

/** The client area of the main window: it shows one view at a time (lobby, welcome or the editor of
    the current document), slides between them, and is the command target between the views and the
    application object.

    The lobby's class lives in the lobby library above this one; the client window reaches it only
    through ILobbyView.
*/
class ClientWndBase
    : public juce::Component
    , public juce::ChangeListener
    , public juce::ApplicationCommandTarget
    , public juce::OpenGLRenderer
{
public:
    enum PageState
    {
        pageNone = 0,
        pageSliding = 1,
        pageLobby = 2,
        pageWelcome = 3,
        pageEditor = 4
    };

    static constexpr int slideDurationMs = 300;

    explicit ClientWndBase (bool isMainClient);
    ~ClientWndBase() override;

    virtual bool initialize();

    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo&) override { return false; }

    virtual void handleLobbyNewCmd() {}
    virtual void handleLobbySaveCmd() {}
    virtual void handleLobbyExitCmd();
    virtual void runPendingLobbyCommand();
    virtual juce::String getLatestVersionURL() = 0;
    virtual std::shared_ptr<ILobbyView> createLobbyView() = 0;
    virtual std::shared_ptr<ViewBase> createWelcomeView() = 0;
    virtual std::shared_ptr<EditorViewBase> createEditorView (std::shared_ptr<DocBase> document) = 0;
    virtual void currentDocumentChanged (std::shared_ptr<DocBase> document) = 0;
    virtual void currentViewChanged (std::shared_ptr<ViewBase> view) = 0;
    virtual void pageShown() {}
    virtual std::shared_ptr<DocBase> getCurrentDocument();

    /** Called by the frame window once it is on the desktop: renderer and window icon. */
    void frameWindowCreated();

    void switchToPage (int pageType, const std::shared_ptr<DocBase>& document, bool animate, int lobbyPageId,
                       int lobbySheetId);
    void showWelcomeView();
    void showEditorView (const std::shared_ptr<DocBase>& document, bool animate);
    void showLobbyPage (int pageId, int sheetId);
    void closeLobby();
    void finishPageAnimation();

    /** Whether the whole application may close now; the editor view may ask the user. */
    bool canClose (bool askUser);

    /** Starts a look for a newer version off the message thread and returns at once; the user hears of "up to
        date" or a failed probe only when asking, and of nothing when the update server's answer is late. A
        request while a check runs joins it (a user's request makes it one the user asked for). The wait cursor
        shows until the check ends or is given up; then, or when this window goes first, whenOver is called
        (on the message thread, once).
    */
    void checkForLatestVersion (bool userInitiated, std::function<void()> whenOver = {});

    /** Whether a check that checkForLatestVersion started has not ended yet. */
    bool isCheckingForLatestVersion() const { return checkCursor != nullptr; }

    /** Reports a finished check as a check the user asked for: a newer version, "up to date" or why it failed. */
    void latestVersionCheckFinished (UpdateCheck& checker);

    bool isPageAnimationRunning() const { return pageState == pageSliding; }
    int getPageState() const { return pageState; }
    std::shared_ptr<ViewBase> getCurrentView() const { return currentView; }
    std::shared_ptr<ViewBase> getWelcomeView() const { return welcomeView; }
    std::shared_ptr<EditorViewBase> getEditorView() const { return editorView; }
    std::shared_ptr<ILobbyView> getLobbyView() const { return lobbyView; }
    UpdateCheck* getVersionChecker() const { return versionChecker.get(); }

    void setMenuBarModel (juce::MenuBarModel* model);

    void paint (juce::Graphics&) override {}
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

protected:
    /** The resource of the main window's icon, 0 for none. It is decoded when the frame is on the desktop, so
        that the decoding does not delay the window's first showing.
    */
    int windowIconResource = 0;

private:
    bool isOnScreen() const;
    std::shared_ptr<ViewBase> asView (const std::shared_ptr<ILobbyView>&) const;
    void dropEditorView();
    void dropLobbyView();
    void bringToFront (juce::Component& view);
    void latestVersionReport (UpdateCheck& checker, bool userInitiated);
    void latestVersionCheckEnded (UpdateCheck::Ending ending);
    void endLatestVersionCheck();

    int pageState = pageNone;
    std::shared_ptr<ViewBase> welcomeView;
    std::shared_ptr<EditorViewBase> editorView;
    std::shared_ptr<ILobbyView> lobbyView;
    std::shared_ptr<ViewBase> currentView;
    std::shared_ptr<ViewBase> targetView;
    std::shared_ptr<ILobbyView> targetLobby;
    juce::ComponentAnimator pageAnimator;
    std::function<void()> pendingLobbyCommand;
    std::unique_ptr<UpdateCheck> versionChecker;
    std::unique_ptr<ScopedWaitCursor> checkCursor;
    std::function<void()> checkOver;
    bool checkAskedByUser = false;
    bool mainClient;
    bool firstEditorPending = true;
    bool receivingKeys = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ClientWndBase)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClientWndBase)
};

} // namespace cmn
