#pragma once

#include "common/app/ClientWndBase.h"

namespace cmn
{

/** The main frame window around the client window. */
class FrameWndBase : public juce::DocumentWindow
{
public:
    FrameWndBase (const juce::String& title, std::shared_ptr<ClientWndBase> clientWindow);
    ~FrameWndBase() override;

    /** Whether the application may close: the client window decides, asking the user if need be. */
    bool canClose();

    /** Adds the client window's commands; false without a client window. */
    bool getAllCommands (juce::Array<juce::CommandID>& commands);

    void closeButtonPressed() override;
    void paint (juce::Graphics&) override;

    /** Names the window's X11 class after the program's file, on a short thread of its own. */
    void linux_update_WM_CLASS() const;

    /** The command that sets the window class: xprop with an argument list, never through a shell. */
    static juce::StringArray makeWindowClassCommand (const juce::String& windowName, const juce::String& fileName);

    std::shared_ptr<ClientWndBase> getClientWindow() const { return clientWindow; }

    struct StoredPosition
    {
        bool valid = false;
        bool fullScreen = false;
        juce::Rectangle<int> bounds;
    };

    /** Reads "wnd.pos": optional "fs", then left, top, width and height. */
    static StoredPosition parseWindowPosition (const juce::String& text);

    /** A rectangle that shows on the displays is kept; one that doesn't is moved onto the display that
        suits it best and cut to its user area. Empty when nothing usable remains.
    */
    static juce::Rectangle<int> fitToDisplays (juce::Rectangle<int> bounds);

private:
    std::shared_ptr<ClientWndBase> clientWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameWndBase)
};

} // namespace cmn
