#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dori
{

class KivForumManager;

/** What the sign-in and share forms have in common: the link to the forum manager that opened them, the
    closing of the dialog around them and the red bubble that names an empty required field.

    The forum manager remembers the form it shows; a form that goes tells it so, when it still exists.
*/
class KivBaseForumForm
    : public juce::Component
    , public juce::Button::Listener
    , public juce::TextEditor::Listener
{
public:
    /** A text link that opens its address only through the program's URL opener, and only an http(s) one:
        the framework's own launcher would hand the address to a shell.
    */
    class Link : public juce::HyperlinkButton
    {
    public:
        Link (const juce::String& linkText, const juce::URL& address);

    protected:
        void clicked() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Link)
    };

    explicit KivBaseForumForm (KivForumManager* manager);
    ~KivBaseForumForm() override;

    void buttonClicked (juce::Button*) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override {}

    /** Escape does nothing on a form: the dialog around it decides what Escape means. */
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}

    /** Builds the controls and gives the form its size; the forum manager calls it once, before the form is
        shown, and shows the failure text instead of a form that failed.
    */
    virtual juce::Result createContent() = 0;

    /** Ends the modal state of the first dialog window around the form with the result, else dismisses the
        first call-out around it; does nothing when neither holds the form.
    */
    virtual void closeDialog (int result);

    /** Focuses the field, when there is one, and shows a red bubble next to it (next to the form without one)
        saying that the field named by the label text, its colons removed, is required. The bubble is a desktop
        window of its own above all others; it fades out after 6000 ms or at a mouse click, and deletes itself.
    */
    void showFieldRequired (const juce::String& fieldLabel, juce::Component* field);

    KivForumManager* getForumManager() const;

    /** The text showFieldRequired shows for a label text. */
    static juce::String getFieldRequiredText (const juce::String& fieldLabel);

    /** The component ID of the bubble showFieldRequired puts on the desktop; its title is its text. */
    static const char* const fieldRequiredBubbleId;

    static juce::Colour getFieldRequiredColour() { return juce::Colour (229, 20, 0); }
    static constexpr int fieldRequiredShownMs = 6000;
    static constexpr int fieldRequiredFadeMs = 500;

protected:
    /** The rows of both forms as their one layout procedure places them: the sizes derived from the
        look-and-feel's units, the content column, a running y and the height budget every height is limited to.
    */
    struct Rows
    {
        explicit Rows (int formWidth);

        /** A rectangle at the running y, its height limited to the budget left and both sizes to at least 0. */
        juce::Rectangle<int> at (int x, int width, int height) const;

        /** Moves the running y down, by no more than the budget left. */
        void advance (int amount);

        /** A label and its field in a row r high; labelWidth is limited to the field column. */
        void formRow (juce::Component& label, juce::Component& field, int labelWidth);

        /** The OK and Cancel buttons after a gap of 2m, centred as a group; answers the form's height. */
        int buttons (juce::Component& ok, juce::Component& cancel);

        int u = 0, w = 0, m = 0, r = 0, h = 0;
        int x0 = 0, c = 0, f = 0;
        int y = 0;
        int budget = 0;
    };

    /** The side of the OK and Cancel buttons' height unit b; they are 3b x b. */
    static int getButtonHeight();

    /** Paints the picture into the area the way both forms do: the area filled with the text colour, the
        picture centred and only ever reduced.
    */
    void paintAvatar (juce::Graphics&, const juce::Rectangle<int>& area) const;

    /** The bar background both forms fill themselves with. */
    void paintBackground (juce::Graphics&) const;

    juce::WeakReference<KivForumManager> forumManager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivBaseForumForm)
};

} // namespace dori
