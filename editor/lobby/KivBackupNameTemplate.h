#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace cmn
{
class AppLabel;
class AppTextEditor;
class SvgDrawableButton;
} // namespace cmn

namespace dori
{

/** The preferences row where the user edits the file-name template of device backups. The stored template
    follows every keystroke, so closing the lobby in the middle of an edit keeps what was typed; Escape puts
    back the value from before the edit.
*/
class KivBackupNameTemplate
    : public juce::Component
    , public juce::Button::Listener
    , public juce::TextEditor::Listener
{
public:
    static constexpr const char* title = "Back-up presets file name template";
    /** The title for a patch numbering format; no page has a control for one yet. */
    static constexpr const char* numberingFormatTitle = "Preset numbering format";
    static constexpr int helpIconId = 140;

    KivBackupNameTemplate();
    ~KivBackupNameTemplate() override;

    /** The lines of the help call-out, joined by line feeds. */
    static juce::String getHelpText();

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    juce::TextEditor& getEditor() const;
    juce::Button& getHelpButton() const;
    bool isEditing() const { return textBeforeEdit.has_value(); }

private:
    std::unique_ptr<cmn::AppLabel> label;
    std::unique_ptr<cmn::AppTextEditor> editor;
    std::unique_ptr<cmn::SvgDrawableButton> helpButton;

    // Empty while no edit is in progress. A marker text would be mistaken for a template that happens to
    // equal it, whose edit Escape could then not undo.
    std::optional<juce::String> textBeforeEdit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivBackupNameTemplate)
};

} // namespace dori
