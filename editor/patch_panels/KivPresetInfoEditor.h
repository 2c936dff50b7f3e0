#pragma once

#include "common/controls/AppLabel.h"
#include "common/controls/ContextMenuButton.h"
#include "common/controls/SvgDrawableButton.h"
#include "editor/param_controls/KivBaseEditor.h"

#include <memory>

namespace dori
{

class KivEffectFactory;

/** The "Patch" panel at the top of the editor view: the shown cell's number drawn large, the patch name and
    description edited in place, and the patch menu. With no cell shown, the number's place holds the button
    that saves the current effects into a chosen cell.

    Typing marks the panel modified; the editor view writes name and description to the pedal.
*/
class KivPresetInfoEditor
    : public KivBaseEditor
    , public juce::ChangeListener
    , public juce::Label::Listener
    , public juce::Button::Listener
{
public:
    /** A label that edits on a single click, in its own font, within a length and a set of characters. */
    class EditableLabel : public cmn::AppLabel
    {
    public:
        EditableLabel();

        juce::MouseCursor getMouseCursor() override;

        int maxLength = -1;
        juce::String allowedCharacters;
        bool multiLine = false;

    protected:
        void editorShown (juce::TextEditor* textEditor) override;
        void editorAboutToBeHidden (juce::TextEditor*) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableLabel)
    };

    KivPresetInfoEditor (KivDeviceManager* deviceManager, KivDevice* device);
    ~KivPresetInfoEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTitle() override { return "Patch"; }
    void initialize() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void labelTextChanged (juce::Label* label) override;
    void buttonClicked (juce::Button* button) override;

    /** Two text rows and the gaps around them. */
    int getPreferredHeight() const;

    /** An empty text means no cell is shown: the save-effects button takes the number's place. */
    void setNumberText (const juce::String& text);
    const juce::String& getNumberText() const { return numberText; }

    /** The texts as typed, without white space at their ends. */
    juce::String getName() const;
    juce::String getDescription() const;

    /** With notify the change counts as the user's: the panel becomes modified. */
    void setName (const juce::String& name, bool notify);

    /** The name as the name field lets it be typed: only the device's name characters, at most its name length
        when that is above 0, without white space at its ends.
    */
    juce::String fitName (const juce::String& name) const;
    void setDescription (const juce::String& description, bool notify);

    juce::Rectangle<int> getNumberBox() const { return numberBox; }
    cmn::AppLabel& getTitleLabel() { return titleLabel; }
    cmn::SvgDrawableButton& getSaveEffectsButton() { return saveEffectsButton; }
    EditableLabel& getNameLabel() { return nameLabel; }
    EditableLabel& getDescriptionLabel() { return descriptionLabel; }
    cmn::ContextMenuButton& getMenuButton() { return menuButton; }

private:
    cmn::AppLabel titleLabel;
    juce::Rectangle<int> numberBox;
    std::shared_ptr<KivEffectFactory> effectFactory;
    juce::String numberText;
    cmn::SvgDrawableButton saveEffectsButton;
    cmn::AppLabel nameCaption;
    EditableLabel nameLabel;
    cmn::AppLabel descriptionCaption;
    EditableLabel descriptionLabel;
    cmn::ContextMenuButton menuButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivPresetInfoEditor)
};

} // namespace dori
