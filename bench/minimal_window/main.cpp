// The yardsticks for the start-up benchmark: the least a program on the same framework, built with the same
// flags, does to show one window. What the real program takes beyond this is its own.
//
//   corvane-bench-minimal-window                 an empty window
//   corvane-bench-minimal-window --opengl-text   the same window with the OpenGL renderer attached as the
//                                                program attaches it, showing one line of text
//
// The program attaches its renderer at start and draws text, so the second is the fair yardstick: the GL
// driver's start and the framework's font scan (which the first text drawn sets off) count on both sides.

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

class MinimalWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Minimal Window"; }
    const juce::String getApplicationVersion() override { return "1.0"; }

    // No single-instance lock: the benchmark must not depend on what else runs on the machine.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        window = std::make_unique<Window> (commandLine.contains ("--opengl-text"));
    }

    void shutdown() override { window.reset(); }

private:
    /** One line of text on a plain background, with the renderer the program uses. */
    class TextContent
        : public juce::Component
        , public juce::OpenGLRenderer
    {
    public:
        TextContent()
        {
            setOpaque (true);
            setSize (1366, 800);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkgrey);
            g.setColour (juce::Colours::white);
            g.setFont (16.0f);
            g.drawText ("Waiting for device to connect...", 40, 24, 400, 24, juce::Justification::centredLeft);
        }

        void newOpenGLContextCreated() override {}
        void renderOpenGL() override {}
        void openGLContextClosing() override {}
    };

    /** A window of the program's default size and title-bar style. */
    class Window : public juce::DocumentWindow
    {
    public:
        explicit Window (bool openGLText)
            : DocumentWindow ("Minimal Window", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, false)
        {
            // Style, size and place first, then one native window: nothing is made twice or moved once shown.
            setUsingNativeTitleBar (true);
            setResizable (true, false);

            if (openGLText)
                setContentOwned (new TextContent(), false);

            centreWithSize (1366, 800);
            setVisible (true);
            addToDesktop();

            if (openGLText)
            {
                context.setRenderer (dynamic_cast<TextContent*> (getContentComponent()));
                context.attachTo (*this);
            }
        }

        ~Window() override { context.detach(); }

        void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

    private:
        juce::OpenGLContext context;
    };

    std::unique_ptr<Window> window;
};

START_JUCE_APPLICATION (MinimalWindowApplication)
