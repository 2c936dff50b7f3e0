#pragma once

#include "common/app/DocBase.h"
#include "common/app/EditorViewBase.h"
#include "common/app/ViewBase.h"

#include <juce_opengl/juce_opengl.h>

#include <memory>

namespace cmn
{

/** The client area of the main window: it shows one view at a time (lobby, welcome or the editor of
    the current document), and is the command target between the views and the application object.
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

    explicit ClientWndBase (bool isMainClient);
    ~ClientWndBase() override;

    virtual bool initialize();

    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo&) override { return false; }

    virtual juce::String getLatestVersionURL() = 0;
    virtual std::shared_ptr<ViewBase> createWelcomeView() = 0;
    virtual std::shared_ptr<EditorViewBase> createEditorView (std::shared_ptr<DocBase> document) = 0;
    virtual void currentDocumentChanged (std::shared_ptr<DocBase> document) = 0;
    virtual void currentViewChanged (std::shared_ptr<ViewBase> view) = 0;
    virtual void pageShown() {}
    virtual std::shared_ptr<DocBase> getCurrentDocument();

    /** Shows the welcome view at once, without a slide. */
    void showWelcomeView();

    /** Whether the whole application may close now; the editor view may ask the user. */
    bool canClose (bool askUser);

    bool isPageAnimationRunning() const { return pageState == pageSliding; }
    int getPageState() const { return pageState; }
    std::shared_ptr<ViewBase> getCurrentView() const { return currentView; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    void parentHierarchyChanged() override;

protected:
    void finishPageChange();

    juce::Image windowIcon;

private:
    int pageState = pageNone;
    std::shared_ptr<ViewBase> welcomeView;
    std::shared_ptr<EditorViewBase> editorView;
    std::shared_ptr<ViewBase> currentView;
    std::shared_ptr<ViewBase> targetView;
    bool mainClient;
    bool firstEditorPending = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClientWndBase)
};

} // namespace cmn
