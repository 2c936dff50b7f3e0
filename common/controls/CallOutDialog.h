#pragma once

#include "common/controls/SvgDrawableButton.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace cmn
{

/** The system's small modal bubble: a rounded box with an arrow pointing at the screen area that opened it,
    an optional title with a dismiss button, and one content component. A desktop window of its own, kept
    on the display it points into and draggable; closed by a click outside (not in its first 500 ms, nor
    while a call-out opened from it is open), by Escape, by its dismiss button, by the dismiss command, or
    when the main window is minimised. While it is modal, mouse events still reach components marked as
    draggable (IDraggableComponent).
*/
class CallOutDialog
    : public juce::Component
    , private juce::Timer
    , private juce::Button::Listener
{
public:
    /** The command message that closes a call-out. */
    static constexpr int dismissCommand = 0x3E83B04B;

    class Callback;

    /** Makes the dialog on the desktop; it does not own the content (launch's callback does). */
    CallOutDialog (const juce::String& title, juce::Component* content, const juce::Rectangle<int>& targetArea);
    ~CallOutDialog() override;

    /** Shows the content, which it then owns, in a modal call-out pointing at the screen area (centred on the
        main window's display area when the area is empty); the dialog and the content are deleted when it
        closes.
    */
    static CallOutDialog* launch (const juce::String& title, juce::Component* content,
                                  const juce::Rectangle<int>& targetArea);
    static CallOutDialog* launch (const juce::String& title, juce::Component& content,
                                  const juce::Rectangle<int>& targetArea)
    {
        return launch (title, &content, targetArea);
    }

    /** A help text in a call-out pointing at the target (centred without one). */
    static CallOutDialog* showHelp (const juce::String& title, const juce::String& text, juce::Component* target);

    /** Asks the dialog to close; it does so when it handles the posted command. */
    static void dismiss (juce::Component* dialog);

    /** How many call-outs exist. */
    static int getOpenCount();
    static bool isAnyOpen() { return getOpenCount() > 0; }

    void updatePosition (const juce::Rectangle<int>& targetArea, const juce::Rectangle<int>& availableArea);
    void setArrowSize (float size);
    void setDismissalMouseClicksAreAlwaysConsumed (bool consumed) { dismissalMouseClicksAreAlwaysConsumed = consumed; }

    juce::Component* getContent() const { return content; }
    juce::Button& getDismissButton() { return dismissButton; }
    bool isGuardActive() const { return guardActive; }
    juce::Point<int> getTargetPoint() const { return targetPoint; }
    int getTitleHeight() const { return titleHeight; }
    int getBorder() const { return juce::jmax (20, (int)arrowSize); }
    const juce::Path& getOutline() const { return outline; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void moved() override;
    void childBoundsChanged (juce::Component*) override;
    void handleCommandMessage (int commandId) override;
    bool canModalEventBeSentToComponent (const juce::Component*) override;
    void inputAttemptWhenModal() override;

private:
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void refreshPath();

    float arrowSize = 16.0f;
    juce::Component* content = nullptr;
    juce::Path outline;
    juce::Rectangle<int> targetArea, availableArea;
    juce::Point<int> targetPoint;
    juce::Image background;
    bool dismissalMouseClicksAreAlwaysConsumed = false;
    int titleHeight = 0;
    SvgDrawableButton dismissButton{ 8, juce::DrawableButton::ImageFitted, false, 0.3f, 1.0f };
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
    bool guardActive = false;

    // Weak: the outer call-out may go first (a modal manager cancelling everything), and then the inner one
    // must not write through a dangling pointer.
    juce::WeakReference<CallOutDialog> parentCallOut;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CallOutDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CallOutDialog)
};

/** Owns a launched call-out's content and the dialog; the modal manager deletes it when the call-out's
    modal state ends. Every 200 ms it asks the dialog to close if the main window has been minimised.
*/
class CallOutDialog::Callback
    : public juce::ModalComponentManager::Callback
    , private juce::Timer
{
public:
    Callback (const juce::String& title, juce::Component* content, const juce::Rectangle<int>& targetArea);

    void modalStateFinished (int) override;
    CallOutDialog& getDialog() { return dialog; }
    void startWatching() { startTimer (200); }

private:
    void timerCallback() override;

    std::unique_ptr<juce::Component> content;
    CallOutDialog dialog;
};

} // namespace cmn
