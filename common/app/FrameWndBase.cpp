/*
 * Builds the main window around the client window, brings it back to its stored place and saves
 * that place when it is destroyed. The constructor's order matters: title bar, content and bounds
 * are settled first, then the window goes onto the desktop, and only after that come the steps
 * that need a native window. Closing is not done here: the close button passes the request to the
 * application, and canClose hands the question to the client window. Both the client window and
 * the application object may be absent.
 */
#include "common/app/FrameWndBase.h"
#include "common/app/AppBase.h"

namespace cmn
{

FrameWndBase::FrameWndBase (const juce::String& title, std::shared_ptr<ClientWndBase> client)
    : juce::DocumentWindow (
          title,
          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId, nullptr),
          juce::DocumentWindow::allButtons, false)
    , clientWindow (std::move (client))
{
    // The native title bar is chosen before the window reaches the desktop: switching it afterwards
    // would make the framework destroy and map the window a second time. It is chosen before the content is
    // added too, as the switch tells every component inside of a look-and-feel change, and the toolbars
    // answer that by building their button pictures again.
    setUsingNativeTitleBar (true);

    // The content is set as not owned because the shared pointer already keeps the client window
    // alive. The window first takes the content's size, which stays in force if no stored position
    // can be used.
    if (clientWindow != nullptr)
        setContentNonOwned (clientWindow.get(), true);

    setResizable (true, false);

    auto* app = AppBase::getInstanceWithoutCreating();
    const auto stored = app != nullptr ? parseWindowPosition (app->getWindowPositionSetting()) : StoredPosition();
    juce::Rectangle<int> fitted;

    if (stored.valid)
    {
        fitted = fitToDisplays (stored.bounds);

        if (! fitted.isEmpty())
        {
            if (stored.fullScreen)
            {
                // A full-screen window starts out filling the display its stored rectangle belongs
                // to; the rectangle itself is kept in fitted for the step after the window is up.
                if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (fitted))
                    setBounds (display->userArea);
            }
            else
            {
                setBounds (fitted);
            }
        }
    }

    // Made visible first, so that the native window is created in its shown state.
    setVisible (true);
    addToDesktop (getDesktopWindowStyleFlags());

    if (clientWindow != nullptr)
        clientWindow->frameWindowCreated();

    setDropShadowEnabled (true);

    if (app != nullptr)
        app->restoreMainWindowPosition (this);

    if (stored.valid && stored.fullScreen && ! fitted.isEmpty())
    {
        // Leaving full screen returns to the stored rectangle less the native frame.
        juce::Component::SafePointer<FrameWndBase> self (this);
        // Posted, so it runs from the message loop after this constructor has finished. The window
        // may be gone by then, hence the safe pointer.
        juce::MessageManager::callAsync (
            [self, fitted]
            {
                if (self == nullptr || ! self->isOnDesktop())
                    return;

                if (auto* peer = self->getPeer())
                {
                    const auto frame = peer->getFrameSizeIfPresent();
                    // With a title bar of 30 and no other border, 100, 100, 800 by 600 becomes
                    // 100, 130, 800 by 570. If the frame size is not known, the whole rectangle is
                    // used.
                    const auto inner = frame ? (*frame).subtractedFrom (fitted) : fitted;
                    peer->setNonFullScreenBounds (inner);
                }
            });
    }

    if (clientWindow != nullptr)
        clientWindow->grabKeyboardFocus();
}

FrameWndBase::StoredPosition FrameWndBase::parseWindowPosition (const juce::String& text)
{
    auto tokens = juce::StringArray::fromTokens (text, true);
    tokens.trim();
    tokens.removeEmptyStrings();

    StoredPosition result;
    result.fullScreen = tokens.size() > 0 && tokens[0].startsWithIgnoreCase ("fs");

    // "fs 10 20 800 600" loses its marker here and leaves the four numbers that the plain form has
    // from the start. Any other count gives a default position.
    if (result.fullScreen)
        tokens.remove (0);

    if (tokens.size() != 4)
        return {};

    result.bounds = { tokens[0].getIntValue(), tokens[1].getIntValue(), tokens[2].getIntValue(),
                      tokens[3].getIntValue() };
    // Text that is not a number reads as 0, so a garbled width or height makes the position
    // invalid, while a garbled x or y just becomes 0.
    result.valid = result.bounds.getWidth() >= 1 && result.bounds.getHeight() >= 1;
    return result;
}

juce::Rectangle<int> FrameWndBase::fitToDisplays (juce::Rectangle<int> bounds)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    juce::RectangleList<int> visible;

    for (const auto& display : displays.displays)
    {
        const auto piece = display.userArea.getIntersection (bounds);
        if (! piece.isEmpty())
            visible.addWithoutMerging (piece);
    }

    if (! visible.isEmpty())
    {
        const auto covered = visible.getBounds();
        // The stored place is kept if the box around the visible pieces covers at least 1024
        // square units: 32 by 32 is enough, 10 by 100 is not. The product is taken in 64 bits so
        // that large sizes cannot overflow.
        if ((juce::int64)covered.getWidth() * covered.getHeight() >= 1024)
            return bounds;
    }

    const auto* display = displays.getDisplayForRect (bounds);
    if (display == nullptr)
        return {};

    // The rectangle is shrunk to the display if need be and then pushed inside. On a single 1920
    // by 1080 display at the origin, 2000, 100, 800 by 600 moves to x 1120 and keeps its y and
    // size.
    const auto area = display->userArea;
    const auto w = juce::jmin (bounds.getWidth(), area.getWidth());
    const auto h = juce::jmin (bounds.getHeight(), area.getHeight());
    const auto x = juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - w), bounds.getX());
    const auto y = juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - h), bounds.getY());

    if (w < 1 || h < 1)
        return {};

    return { x, y, w, h };
}

FrameWndBase::~FrameWndBase()
{
    // Saving comes first, while the window still has its content and its native peer. The
    // application is not created just for this if it has already gone.
    if (auto* app = AppBase::getInstanceWithoutCreating())
    {
        app->saveMainWindowPosition (this);
        app->saveSettings();
    }

    // The window lets go of the content before the shared pointer is released, as that release may
    // delete the client window.
    clearContentComponent();
    clientWindow.reset();
}

bool FrameWndBase::canClose()
{
    // Passing true allows the editor view to ask the user; without a client window nothing stands
    // in the way of closing.
    return clientWindow == nullptr || clientWindow->canClose (true);
}

bool FrameWndBase::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    if (clientWindow == nullptr)
        return false;

    clientWindow->getAllCommands (commands);
    return true;
}

void FrameWndBase::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void FrameWndBase::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

juce::StringArray FrameWndBase::makeWindowClassCommand (const juce::String& windowName, const juce::String& fileName)
{
    // A list rather than one command line, so each element reaches xprop unsplit; "8s" declares
    // the property as an 8-bit string.
    return { "xprop", "-name", windowName, "-f", "WM_CLASS", "8s", "-set", "WM_CLASS", fileName };
}

void FrameWndBase::linux_update_WM_CLASS() const
{
    const auto windowName = getName();
    const auto fileName = juce::File::getSpecialLocation (juce::File::currentApplicationFile).getFileName();

    if (windowName.isEmpty() || fileName.isEmpty())
        return;

    // The names go to xprop as arguments of their own: a quote, "$" or back-quote in a title stays text.
    juce::Thread::launch (
        [command = makeWindowClassCommand (windowName, fileName)]
        {
            juce::Thread::setCurrentThreadName ("update WM_CLASS");
            juce::ChildProcess process;
            if (process.start (command, 0))
                process.waitForProcessToFinish (10000);
        });
}

} // namespace cmn
