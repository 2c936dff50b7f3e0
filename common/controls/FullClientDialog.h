#pragma once

#include "common/controls/SvgDrawableButton.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace cmn
{

/** A modal panel over the whole client area of the main window: the client optionally dimmed, the content in
    a rounded box with a drop shadow, a title row above it and a dismiss button at the row's right end. The
    content keeps at least 20 pixels from the client's top and left edges and can be dragged by its box. While it
    is modal, mouse events still reach components marked as draggable (IDraggableComponent).
*/
class FullClientDialog
    : public juce::Component
    , private juce::Button::Listener
{
public:
    /** The command message that closes a full-client dialog. */
    static constexpr int dismissCommand = 0x3E93FE4B;
    static constexpr int minimumInset = 20;

    class Callback;

    FullClientDialog (juce::Component* client, const juce::String& title, juce::Component* content,
                      bool showDismissButton, bool dismissOnClickOutside, float dimAmount);
    ~FullClientDialog() override;

    /** Shows the content, which the dialog then owns, over the client. A full-client dialog already open over
        that client is dismissed first: the dialogs never stack. A null content shows nothing.
    */
    static juce::WeakReference<FullClientDialog> show (juce::Component* client, const juce::String& title,
                                                       juce::Component* content, bool showDismissButton,
                                                       bool dismissOnClickOutside, float dimAmount);

    /** Asks the dialog to close; it does so when it handles the posted command. */
    void dismiss();
    static void dismiss (juce::Component* dialog);

    /** Kept for callers that close any dialog with a result: this one only closes by dismissal. */
    void close (int) {}

    juce::Component* getContent() const { return content.get(); }
    juce::Rectangle<int> getBoxBounds() const { return boxBounds; }
    juce::Button& getDismissButton() { return dismissButton; }
    int getTitleHeight() const { return titleHeight; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void inputAttemptWhenModal() override;
    bool canModalEventBeSentToComponent (const juce::Component*) override;
    void handleCommandMessage (int commandId) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    void paint (juce::Graphics&) override;

private:
    void buttonClicked (juce::Button*) override;
    bool closesFromOutside() const { return showDismissButton && dismissOnClickOutside; }
    void keepContentInside();
    void layoutAroundContent();

    std::unique_ptr<juce::Component> content;
    juce::Rectangle<int> boxBounds, lastBounds;
    SvgDrawableButton dismissButton{ 8, juce::DrawableButton::ImageFitted, false, 0.3f, 1.0f };
    float dimAmount = 0.0f;
    bool showDismissButton = true;
    bool dismissOnClickOutside = false;
    int titleHeight = 0;
    juce::Path outline;
    juce::Image shadowImage;
    bool draggingContent = false;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FullClientDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FullClientDialog)
};

/** Holds a shown dialog; the modal manager deletes it, and with it the dialog, when the modal state ends. */
class FullClientDialog::Callback : public juce::ModalComponentManager::Callback
{
public:
    Callback (juce::Component* client, const juce::String& title, juce::Component* content, bool showDismissButton,
              bool dismissOnClickOutside, float dimAmount)
        : dialog (client, title, content, showDismissButton, dismissOnClickOutside, dimAmount)
    {
    }

    void modalStateFinished (int) override {}
    FullClientDialog& getDialog() { return dialog; }

private:
    FullClientDialog dialog;
};

} // namespace cmn
