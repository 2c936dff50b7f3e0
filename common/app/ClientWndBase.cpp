#include "common/app/ClientWndBase.h"
#include "common/app/AppBase.h"

namespace cmn
{

ClientWndBase::ClientWndBase (bool isMainClient)
    : mainClient (isMainClient)
{
}

ClientWndBase::~ClientWndBase()
{
    if (mainClient)
        if (auto* app = AppBase::getInstanceWithoutCreating(); app != nullptr && app->getClientComponent() == this)
            app->setClientComponent (nullptr);

    currentView.reset();
    targetView.reset();
    welcomeView.reset();
    editorView.reset();
}

bool ClientWndBase::initialize()
{
    setOpaque (true);

    if (mainClient)
        if (auto* app = AppBase::getInstanceWithoutCreating())
            app->setClientComponent (this);

    setSize (1366, 768);
    return true;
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

void ClientWndBase::showWelcomeView()
{
    if (welcomeView == nullptr)
        welcomeView = createWelcomeView();

    if (welcomeView == nullptr)
        return;

    if (welcomeView->getParentComponent() != this)
        addAndMakeVisible (welcomeView.get());

    targetView = welcomeView;
    finishPageChange();
}

void ClientWndBase::finishPageChange()
{
    if (targetView == nullptr)
        return;

    currentView = std::move (targetView);
    pageState = (currentView == welcomeView) ? pageWelcome : pageEditor;

    currentView->viewAboutToShow();
    currentView->setVisible (true);
    currentView->toFront (false);
    resized();
    currentView->viewShown();
    currentViewChanged (currentView);
}

bool ClientWndBase::canClose (bool askUser)
{
    return editorView == nullptr || editorView->canClose (askUser);
}

void ClientWndBase::resized()
{
    if (currentView != nullptr)
        currentView->setBounds (getLocalBounds());
}

void ClientWndBase::parentHierarchyChanged()
{
    if (mainClient && getParentComponent() == nullptr)
        if (auto* app = AppBase::getInstanceWithoutCreating())
        {
            if (auto* window = dynamic_cast<juce::DocumentWindow*> (app->getMainWindow()))
                window->setMenuBar (nullptr);

            app->setRenderingEngine (10);
        }
}

} // namespace cmn
