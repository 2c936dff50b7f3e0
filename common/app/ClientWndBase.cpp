/*
 * Runs a client area as pages (welcome, editor, lobby), one of them current, and checks for newer
 * program versions. switchToPage chooses a target view and slides or jumps to it;
 * finishPageAnimation then commits it, called directly or when the animator reports its end.
 * targetView and targetLobby hold the page on its way in, currentView the one in force, and
 * editorView can live on beneath the lobby. Work posted to the message loop holds a weak reference
 * to the window. initialize must run first: it attaches the animator's listener and makes the
 * version checker.
 */
#include "common/app/ClientWndBase.h"
#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/app/ScopedWaitCursor.h"
#include "common/base/OnlineUtils.h"

namespace cmn
{

namespace
{
constexpr int versionCheckWaitMs = 3000;
constexpr int networkProbeTimeoutMs = 2000;

bool noModalComponent()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
}
} // namespace

ClientWndBase::ClientWndBase (bool isMainClient)
    : mainClient (isMainClient)
{
}

ClientWndBase::~ClientWndBase()
{
    // Stops listening first, so that cancelling a slide below cannot lead to finishPageAnimation
    // while the views are being released.
    pageAnimator.removeChangeListener (this);

    if (auto* app = AppBase::getInstanceWithoutCreating())
        app->closeFullClientDialog();

    pageAnimator.cancelAllAnimations (false);

    // Another client may have registered itself in the meantime, so only this window's own
    // registration is withdrawn.
    if (mainClient)
        if (auto* app = AppBase::getInstanceWithoutCreating(); app != nullptr && app->getClientComponent() == this)
            app->setClientComponent (nullptr);

    currentView.reset();
    targetView.reset();
    targetLobby.reset();
    welcomeView.reset();
    dropEditorView();
    dropLobbyView();

    // The checker calls back no more once it is gone; whoever waits for the check's end hears of it here.
    versionChecker.reset();
    endLatestVersionCheck();
    // Turns the weak references null, so that callbacks still waiting in the message queue find no
    // window and do nothing.
    masterReference.clear();
}

bool ClientWndBase::initialize()
{
    setOpaque (true);
    versionChecker = UpdateCheck::make (getLatestVersionURL());

    if (mainClient)
        if (auto* app = AppBase::getInstanceWithoutCreating())
            app->setClientComponent (this);

    setSize (1366, 768);
    pageAnimator.addChangeListener (this);
    return true;
}

void ClientWndBase::frameWindowCreated()
{
    if (auto* app = AppBase::getInstanceWithoutCreating())
        app->setRenderingEngine (1);

    if (! mainClient || windowIconResource == 0)
        return;

    if (auto* peer = getPeer())
    {
        const auto windowIcon = BinResManager::getImage (windowIconResource);

        if (windowIcon.isNull())
            return;

        // The document window's icon serves the title bar that the framework draws itself; the
        // peer's icon, set below, is the one handed to the operating system.
        if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
            window->setIcon (windowIcon);

        peer->setIcon (windowIcon);
    }
}

juce::ApplicationCommandTarget* ClientWndBase::getNextCommandTarget()
{
    return findParentComponentOfClass<juce::ApplicationCommandTarget>();
}

void ClientWndBase::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (auto* app = AppBase::getInstanceWithoutCreating())
        app->getCommandInfo (id, info);
}

std::shared_ptr<DocBase> ClientWndBase::getCurrentDocument()
{
    return editorView != nullptr ? editorView->getDocument() : nullptr;
}

// Converts the lobby pointer to the type of currentView so the two can be compared. A null lobby
// gives a null view, which would equal an empty currentView, so such comparisons test the lobby
// pointer first.
std::shared_ptr<ViewBase> ClientWndBase::asView (const std::shared_ptr<ILobbyView>& lobby) const
{
    return lobby;
}

//==============================================================================
bool ClientWndBase::isOnScreen() const
{
    if (! isShowing())
        return false;

    auto* peer = getPeer();
    return peer != nullptr && ! peer->isMinimised();
}

void ClientWndBase::bringToFront (juce::Component& view)
{
    // The view takes the keyboard focus only while no modal component is open, so a page change
    // behind a dialog does not pull the focus out of it.
    view.toFront (noModalComponent());
}

// Picks or makes the target view, places it, then decides which one view moves: the incoming page
// slides over the old one, or the outgoing page slides off and uncovers the new one. The document
// matters only for the editor page, the two ids only for the lobby. When no view can be made, the
// current page stays.
void ClientWndBase::switchToPage (int pageType, const std::shared_ptr<DocBase>& document, bool animate, int lobbyPageId,
                                  int lobbySheetId)
{
    // A slide still running is brought to its end and committed first. Otherwise the new target
    // would overwrite targetView and the earlier page would never become current.
    if (pageAnimator.isAnimating())
    {
        pageAnimator.cancelAllAnimations (true);
        finishPageAnimation();
    }

    const auto full = getLocalBounds();
    const auto w = full.getWidth();

    if (editorView != nullptr)
        editorView->pageChangeStarting();

    bool targetIsNewEditor = false;
    bool targetIsLobby = false;

    switch (pageType)
    {
        case pageWelcome:
            if (welcomeView == nullptr)
                welcomeView = createWelcomeView();
            targetView = welcomeView;
            break;

        case pageEditor:
            // The view already open for this document is reused, with its state. It gets its full
            // bounds and is made visible now, because a lobby in front of it is about to slide
            // away and uncover it.
            if (editorView != nullptr && editorView->getDocument() == document)
            {
                targetView = editorView;
                editorView->setBounds (full);
                editorView->setVisible (true);

                if (welcomeView == nullptr)
                    welcomeView = createWelcomeView();

                if (welcomeView != nullptr)
                {
                    if (welcomeView->getParentComponent() != this)
                        addChildComponent (welcomeView.get());
                    welcomeView->toBehind (editorView.get());
                }
            }
            else if (auto view = createEditorView (document))
            {
                view->addChangeListener (this);
                addChildComponent (view.get());
                view->setBounds (full);

                // Coming from the lobby, the new editor is placed behind it at full size, since it
                // is the lobby that moves. Added by addChildComponent alone, it would lie in front
                // and hide the slide.
                if (lobbyView != nullptr && currentView == asView (lobbyView))
                {
                    view->toBehind (lobbyView.get());
                    view->setVisible (true);
                }

                targetView = view;
                targetIsNewEditor = true;
            }
            else
            {
                targetView.reset();
            }
            break;

        case pageLobby:
            if (auto lobby = createLobbyView())
            {
                // Until the change is committed, the new lobby is held in targetLobby and not in
                // lobbyView, so that the tests below can still tell whether the page being left is
                // a lobby.
                lobby->setupLobby (lobbyPageId, lobbySheetId, this);
                addChildComponent (lobby.get());
                targetView = asView (lobby);
                targetLobby = lobby;
                targetIsLobby = true;
            }
            else
            {
                targetView.reset();
            }
            break;

        default:
            break;
    }

    // There is nothing to show, or the page is already current. The targets must be cleared,
    // because the next finishPageAnimation commits whatever they hold.
    if (targetView == nullptr || targetView == currentView)
    {
        targetView.reset();
        targetLobby.reset();
        return;
    }

    // With no page shown yet there is nothing to slide away from, so the welcome page is committed
    // at once.
    if (targetView == welcomeView && currentView == nullptr)
    {
        if (welcomeView->getParentComponent() != this)
            addChildComponent (welcomeView.get());

        finishPageAnimation();
        return;
    }

    if (targetView == welcomeView)
    {
        if (welcomeView->getParentComponent() != this)
            addChildComponent (welcomeView.get());

        welcomeView->setBounds (full);
        welcomeView->setVisible (true);
    }

    // At most one view moves. Positions off screen lie one pixel beyond the edge: at a width of
    // 1366 the lobby enters from or leaves to x = -1367, while an editor enters from or leaves to
    // x = 1367.
    juce::Component* sliding = nullptr;
    juce::Rectangle<int> slideTo;
    const auto currentIsLobby = lobbyView != nullptr && currentView == asView (lobbyView);

    if (targetIsLobby && currentIsLobby)
    {
        sliding = currentView.get();
        slideTo = full.withX (-(w + 1));
    }
    else if (targetIsLobby)
    {
        if (mainClient)
            setMenuBarModel (nullptr);

        // The editor stays alive under the lobby and is told that it is covered;
        // finishPageAnimation sends the matching false when the lobby is left.
        if (editorView != nullptr)
            editorView->lobbyVisibilityChanged (true);

        targetView->setBounds (full.withX (-(w + 1)));
        targetView->setVisible (true);
        bringToFront (*targetView);
        sliding = targetView.get();
        slideTo = full;
    }
    else if (currentIsLobby)
    {
        sliding = currentView.get();
        slideTo = full.withX (-(w + 1));
    }
    else if (targetIsNewEditor)
    {
        targetView->setBounds (full.withX (w + 1));
        targetView->setVisible (true);
        bringToFront (*targetView);
        sliding = targetView.get();
        slideTo = full;
    }
    else if (targetView == welcomeView && editorView != nullptr && currentView == editorView)
    {
        sliding = currentView.get();
        slideTo = full.withX (w + 1);
    }

    pageState = pageNone;

    // A window that is hidden or minimised skips the slide, and the change is completed within
    // this call.
    if (animate && isOnScreen())
    {
        if (currentView != nullptr)
            currentView->pageChangeStarting();

        targetView->pageChangeStarting();

        if (sliding != nullptr)
        {
            pageState = pageSliding;
            // The proxy flag (true) moves a snapshot in place of the view itself. The speeds 12
            // and 0 make it start fast and brake to a standstill. The commit is left to
            // changeListenerCallback, hence the return.
            pageAnimator.animateComponent (sliding, slideTo, 1.0f, slideDurationMs, true, 12.0, 0.0);
            return;
        }
    }

    if (sliding != nullptr)
        sliding->setBounds (slideTo);

    finishPageAnimation();
}

void ClientWndBase::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The animator also announces a start, and its messages arrive later through the message loop,
    // so one from a cancelled slide can come while the next is running. Testing isAnimating keeps
    // that from committing the new page early. Changes from the editor view arrive here too and
    // are passed over.
    if (source == &pageAnimator && ! pageAnimator.isAnimating())
        finishPageAnimation();
}

// Detaches the view before giving up editorView. The view itself lives on as long as another
// pointer, such as currentView, still holds it.
void ClientWndBase::dropEditorView()
{
    if (editorView == nullptr)
        return;

    editorView->removeChangeListener (this);
    removeChildComponent (editorView.get());
    editorView.reset();
}

void ClientWndBase::dropLobbyView()
{
    if (lobbyView == nullptr)
        return;

    removeChildComponent (lobbyView.get());
    lobbyView.reset();
}

// Commits a page change: hides the old view, makes the target current, drops the views it
// replaces, then shows, lays out and announces the new one. It may also run without a target, as
// after a late animator message; the current view is then hidden and shown again and pageState is
// worked out from it.
void ClientWndBase::finishPageAnimation()
{
    // Compared again after the commit to report a change of document once. Opening the lobby keeps
    // the editor and therefore its document, so nothing is reported then; the welcome page drops
    // the editor, and the document becomes null.
    const auto shownDocument = getCurrentDocument();
    // This copy keeps the old view alive to the end of the method, even when it is dropped below,
    // so that the later comparison with currentView stays meaningful.
    const auto oldView = currentView;
    const auto oldWasLobby = lobbyView != nullptr && oldView == asView (lobbyView);

    if (oldView != nullptr)
    {
        if (oldWasLobby && editorView != nullptr)
            editorView->lobbyVisibilityChanged (false);

        // Hidden with the focus, a view hands it to this window, which cannot take it while it is off screen
        // (minimised): the framework would try, and assert. Off screen the view gives the focus up instead.
        if (! isShowing() && oldView->hasKeyboardFocus (true))
            oldView->giveAwayKeyboardFocus();

        oldView->toBack();
        oldView->setVisible (false);
    }

    if (targetView != nullptr)
    {
        if (targetView == welcomeView)
        {
            pageState = pageWelcome;
            currentView = welcomeView;
            dropEditorView();
            dropLobbyView();
        }
        else if (auto editor = std::dynamic_pointer_cast<EditorViewBase> (targetView))
        {
            pageState = pageEditor;

            if (editor != editorView)
            {
                // The old editor has to go before the new one is stored, because dropEditorView
                // detaches and clears whatever editorView holds at that moment.
                dropEditorView();
                currentView.reset();
                editorView = editor;
            }

            currentView = editorView;
            dropLobbyView();
        }
        else if (targetLobby != nullptr && targetView == asView (targetLobby))
        {
            // The editor is deliberately not dropped here: closeLobby goes back to it.
            pageState = pageLobby;
            lobbyView = targetLobby;
            currentView = targetView;
        }

        targetView.reset();
        targetLobby.reset();
    }
    else if (pageState == pageSliding || pageState == pageNone)
    {
        // A change without a target must not leave the window counted as sliding.
        pageState = currentView == nullptr                                        ? pageNone
                    : currentView == welcomeView                                  ? pageWelcome
                    : (lobbyView != nullptr && currentView == asView (lobbyView)) ? pageLobby
                                                                                  : pageEditor;
    }

    if (getCurrentDocument() != shownDocument)
        currentDocumentChanged (getCurrentDocument());

    if (currentView == nullptr)
        return;

    currentView->viewAboutToShow();
    currentView->setVisible (true);
    bringToFront (*currentView);

    if (mainClient)
    {
        auto* model = currentView->getMenuBarModel();
        setMenuBarModel (model);

        if (model != nullptr)
            if (auto* app = AppBase::getInstanceWithoutCreating())
                model->setApplicationCommandManagerToWatch (app->getCommandManager());
    }

    // Gives the new view its bounds. A lobby that replaces a lobby, or the first welcome page, has
    // received none from switchToPage.
    resized();
    currentView->viewShown();

    if (currentView != oldView)
    {
        const auto lobbyNow = lobbyView != nullptr && currentView == asView (lobbyView);

        if (auto* app = AppBase::getInstanceWithoutCreating())
            if (auto* mappings = app->getCommandManager()->getKeyMappings())
            {
                // The command shortcuts are off in the lobby. They are attached again only when a
                // lobby is left, so going from welcome to editor changes nothing, and
                // receivingKeys keeps the listener from being added twice.
                if (lobbyNow && receivingKeys)
                {
                    removeKeyListener (mappings);
                    receivingKeys = false;
                }
                else if (oldWasLobby && ! receivingKeys)
                {
                    addKeyListener (mappings);
                    receivingKeys = true;
                }
            }

        currentViewChanged (currentView);
    }

    juce::WeakReference<ClientWndBase> self (this);

    if (firstEditorPending && editorView != nullptr && currentView == editorView)
    {
        // Cleared before posting, so the first-editor work is posted only once, however often
        // pages change before it runs.
        firstEditorPending = false;

        juce::MessageManager::callAsync (
            [self]
            {
                if (self == nullptr || self->currentView == nullptr)
                    return;

                // The page may have changed or been hidden since this was posted: only a view on screen can take
                // the focus, whatever its window shows.
                if (self->currentView->isShowing())
                    self->currentView->grabKeyboardFocus();

                if (auto* model = dynamic_cast<juce::MenuBarModel*> (self->currentView.get()))
                    model->menuItemsChanged();

                self->pageShown();
            });
    }

    if (oldWasLobby)
        juce::MessageManager::callAsync (
            [self]
            {
                if (self != nullptr)
                    self->runPendingLobbyCommand();
            });
}

//==============================================================================
void ClientWndBase::showWelcomeView()
{
    if (welcomeView == nullptr)
        welcomeView = createWelcomeView();

    if (welcomeView == nullptr)
        return;

    if (welcomeView->getParentComponent() != this)
        addAndMakeVisible (welcomeView.get());

    // Skips switchToPage and its slide: the welcome page is committed within this call, which also
    // drops an open editor or lobby.
    targetView = welcomeView;
    finishPageAnimation();
}

void ClientWndBase::showEditorView (const std::shared_ptr<DocBase>& document, bool animate)
{
    switchToPage (pageEditor, document, animate, 0, 0);
}

void ClientWndBase::showLobbyPage (int pageId, int sheetId)
{
    juce::WeakReference<ClientWndBase> self (this);
    const auto document = getCurrentDocument();

    // Whether a lobby is open is decided when the posted call runs, not when it is posted. An open
    // lobby only changes its page, without a slide.
    juce::MessageManager::callAsync (
        [self, pageId, sheetId, document]
        {
            if (self == nullptr)
                return;

            if (self->lobbyView != nullptr)
                self->lobbyView->selectPage (pageId, sheetId);
            else
                self->switchToPage (pageLobby, document, true, pageId, sheetId);
        });
}

void ClientWndBase::closeLobby()
{
    if (lobbyView == nullptr || currentView != asView (lobbyView))
        return;

    // Asking for the editor's own document takes the reuse path in switchToPage, so the view under
    // the lobby comes back and no second one is made.
    if (editorView != nullptr)
        switchToPage (pageEditor, editorView->getDocument(), true, 0, 0);
    else
        switchToPage (pageWelcome, nullptr, true, 0, 0);
}

void ClientWndBase::handleLobbyExitCmd()
{
    // Only stores the quit; it runs from the message loop after the next page change that starts
    // in the lobby. A command stored later replaces one that is still waiting.
    pendingLobbyCommand = []
    {
        if (auto* app = AppBase::getInstanceWithoutCreating())
            app->tryToQuit();
    };
}

void ClientWndBase::runPendingLobbyCommand()
{
    // Emptied before the call, so that a command which stores another one does not have it wiped
    // out afterwards.
    auto command = std::move (pendingLobbyCommand);
    pendingLobbyCommand = nullptr;

    if (command)
        command();
}

//==============================================================================
bool ClientWndBase::canClose (bool askUser)
{
    return editorView == nullptr || editorView->canClose (askUser);
}

// Starts a check, or joins the one in progress. whenOver runs once the check has ended, also when
// it could not be started or the window is destroyed first.
void ClientWndBase::checkForLatestVersion (bool userInitiated, std::function<void()> whenOver)
{
    if (isCheckingForLatestVersion())
    {
        // One request by the user is enough: if a background check is running and the user asks as
        // well, its result is reported as the user's.
        checkAskedByUser = checkAskedByUser || userInitiated;

        if (whenOver)
            checkOver = [first = std::move (checkOver), then = std::move (whenOver)]
            {
                if (first)
                    first();
                then();
            };
        return;
    }

    // Set before the check starts, because its end, or a failed start just below, uses them up.
    checkAskedByUser = userInitiated;
    checkOver = std::move (whenOver);
    checkCursor = std::make_unique<ScopedWaitCursor>();

    // The checker's worker probes the network and asks the update server; this thread hears of the end.
    if (versionChecker == nullptr ||
        ! versionChecker->startCheck (networkProbeTimeoutMs, versionCheckWaitMs,
                                      [this] (UpdateCheck::Ending ending) { latestVersionCheckEnded (ending); }))
        endLatestVersionCheck();
}

void ClientWndBase::endLatestVersionCheck()
{
    // The cursor goes before the callback runs, and checkOver is emptied first, so a callback that
    // starts another check can store its own without losing it.
    checkCursor.reset();
    const auto toCall = std::move (checkOver);
    checkOver = nullptr;

    if (toCall)
        toCall();
}

void ClientWndBase::latestVersionCheckEnded (UpdateCheck::Ending ending)
{
    // Read before the callbacks run, since one of them may start another check and change the
    // flag.
    const auto userInitiated = checkAskedByUser;
    endLatestVersionCheck();

    // A check that ended late is over without any message, even when the user asked for it.
    if (ending == UpdateCheck::Ending::late)
        return;

    if (ending == UpdateCheck::Ending::offline)
    {
        if (auto* app = AppBase::getInstanceWithoutCreating(); userInitiated && app != nullptr)
            app->showMessage (OnlineUtils::getConnectionErrorText (false));
        return;
    }

    if (versionChecker != nullptr)
        latestVersionReport (*versionChecker, userInitiated);
}

void ClientWndBase::latestVersionCheckFinished (UpdateCheck& checker)
{
    // Reports as if the user had asked, so a failure or an up-to-date program is announced too.
    latestVersionReport (checker, true);
}

void ClientWndBase::latestVersionReport (UpdateCheck& checker, bool userInitiated)
{
    auto* app = AppBase::getInstanceWithoutCreating();
    const auto appName = app != nullptr ? app->getApplicationName() : juce::String();

    // A new version is offered even after a background check; a failure or an up-to-date result is
    // shown only to a user who asked. The failure reason is appended after the name is filled in,
    // because replace changes every "1" and would alter digits in the reason.
    if (checker.isNewVersionFound())
        checker.offerNewVersion (appName);
    else if (! userInitiated || app == nullptr)
        return;
    else if (const auto reason = checker.getFailureReason(); reason.isNotEmpty())
        app->showMessage (
            juce::String ("The check for a newer version of \"1\" could not be made: ").replace ("1", appName) +
            reason);
    else
        app->showMessage (juce::String ("The current version of \"1\" is up to date.").replace ("1", appName));
}

//==============================================================================
void ClientWndBase::setMenuBarModel (juce::MenuBarModel* model)
{
    juce::DocumentWindow* window = nullptr;

    if (auto* app = AppBase::getInstanceWithoutCreating())
        window = dynamic_cast<juce::DocumentWindow*> (app->getMainWindow());

    // Serves the case where the application has no main window or it is no DocumentWindow: the
    // window around this component is used instead. A null model takes the menu bar away.
    if (window == nullptr)
        window = findParentComponentOfClass<juce::DocumentWindow>();

    if (window != nullptr)
    {
        window->setMenuBar (model);

        if (auto* bar = window->getMenuBarComponent())
            bar->setEnabled (true);
    }

    if (model != nullptr)
        model->menuItemsChanged();
}

void ClientWndBase::resized()
{
    // Only the current view follows the size; the others are laid out when they are shown.
    if (currentView != nullptr)
        currentView->setBounds (getLocalBounds());

    if (auto* app = AppBase::getInstanceWithoutCreating())
        if (auto* dialog = app->getFullClientDialog(); dialog != nullptr && dialog->getParentComponent() == this)
            dialog->setBounds (getLocalBounds());
}

void ClientWndBase::lookAndFeelChanged()
{
    juce::Component::lookAndFeelChanged();

    // Views off screen are not children all the time; they must follow a change of theme too.
    juce::Component* views[] = { welcomeView.get(), editorView.get(), asView (lobbyView).get() };

    // Children are reached by the framework's own walk, so only views outside this window are told
    // here; the test spares the others a second notice.
    for (auto* view : views)
        if (view != nullptr && view->getParentComponent() != this)
            view->sendLookAndFeelChange();
}

void ClientWndBase::parentHierarchyChanged()
{
    // Acts only once the client has been taken out of its parent. The menu bar keeps a plain
    // pointer to a model obtained from a view, so it is removed before that view can go.
    if (mainClient && getParentComponent() == nullptr)
        if (auto* app = AppBase::getInstanceWithoutCreating())
        {
            if (auto* window = dynamic_cast<juce::DocumentWindow*> (app->getMainWindow()))
                window->setMenuBar (nullptr);

            app->setRenderingEngine (10);
        }
}

} // namespace cmn
