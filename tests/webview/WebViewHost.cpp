// A small program with a window that shows one page in a web view, for the tests that kill a program which shows
// one. It prints "child <pid>" for the web view's process and "loaded <url>" once the page is shown.

#include "tests/support/ProcessTree.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{

class AnnouncingWebView : public juce::WebBrowserComponent
{
public:
    explicit AnnouncingWebView (juce::String pageToShow)
        : page (std::move (pageToShow))
    {
    }

    void pageFinishedLoading (const juce::String& url) override
    {
        if (url != page)
            return;

        announceChildren();
        std::printf ("loaded %s\n", url.toRawUTF8());
        std::fflush (stdout);
    }

private:
    static void announceChildren()
    {
        // The web view's process is the only child this program has.
        for (const auto& child : test::ProcessTree::childrenOf (::getpid()))
            std::printf ("child %d\n", (int)child.pid);
    }

    juce::String page;
};

class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (const juce::String& page)
        : DocumentWindow ("web view host", juce::Colours::white, DocumentWindow::closeButton)
    {
        auto* view = new AnnouncingWebView (page);
        view->setSize (640, 480);
        setContentOwned (view, true);
        setUsingNativeTitleBar (false);
        setTopLeftPosition (40, 40);
        setVisible (true);
        view->goToURL (page);
    }

    void closeButtonPressed() override { juce::JUCEApplicationBase::quit(); }
};

class HostApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "web view host"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<HostWindow> (getCommandLineParameterArray()[0]);
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<HostWindow> window;
};

} // namespace

int main (int argc, char* argv[])
{
    // The web view's own process is a second start of this executable: the framework's, before anything else.
    if (argc >= 2 && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0)
        return juce::JUCEApplicationBase::main (argc, (const char**)argv);

    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new HostApplication(); };
    return juce::JUCEApplicationBase::main (argc, (const char**)argv);
}
