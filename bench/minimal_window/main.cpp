// The yardstick for the start-up benchmark: the least a program on the same framework, built with the same
// flags, does to show one window. What the real program takes beyond this is its own.

#include <juce_gui_basics/juce_gui_basics.h>

class MinimalWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Minimal Window"; }
    const juce::String getApplicationVersion() override { return "1.0"; }

    // No single-instance lock: the benchmark must not depend on what else runs on the machine.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override { window = std::make_unique<Window>(); }
    void shutdown() override { window.reset(); }

private:
    /** An empty window of the program's default size and title-bar style. */
    class Window : public juce::DocumentWindow
    {
    public:
        Window()
            : DocumentWindow ("Minimal Window", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, false)
        {
            // Style, size and place first, then one native window: nothing is made twice or moved once shown.
            setUsingNativeTitleBar (true);
            setResizable (true, false);
            centreWithSize (1366, 800);
            setVisible (true);
            addToDesktop();
        }

        void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
    };

    std::unique_ptr<Window> window;
};

START_JUCE_APPLICATION (MinimalWindowApplication)
