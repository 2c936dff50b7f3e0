/*
 * Sets up a label in the default font and builds the editor for changing its text in place. The
 * editor takes over the label's font, colours, justification and border, so the text keeps its
 * look when editing starts.
 */
#include "common/controls/AppLabel.h"
#include "common/app/AppBase.h"
#include "common/controls/AppTextEditor.h"

namespace cmn
{

AppLabel::AppLabel (const juce::String& name, const juce::String& text)
    : juce::Label (name, text)
{
    setFont (AppBase::getLookAndFeel().defaultFont);
    setInterceptsMouseClicks (false, false);
}

juce::TextEditor* AppLabel::createEditorComponent()
{
    auto* textEditor = new AppTextEditor (getName());
    textEditor->setWantsKeyboardFocus (true);
    // Replaces the false that the AppTextEditor constructor sets.
    textEditor->setEscapeAndReturnKeysConsumed (true);
    const auto labelFont = getLookAndFeel().getLabelFont (*this);
    textEditor->setFont (labelFont);
    textEditor->applyFontToAllText (labelFont);
    copyAllExplicitColoursTo (*textEditor);
    textEditor->setJustification (getJustificationType());
    textEditor->setBorder (getLookAndFeel().getLabelBorderSize (*this));
    return textEditor;
}

} // namespace cmn
