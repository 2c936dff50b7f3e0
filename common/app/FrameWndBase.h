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

private:
    std::shared_ptr<ClientWndBase> clientWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameWndBase)
};

} // namespace cmn
