#include "common/controls/AppLabel.h"
#include "common/app/AppBase.h"
#include "common/controls/AppTextEditor.h"

namespace cmn
{

AppLabel::AppLabel (const juce::String& componentName, const juce::String& text)
    : juce::Label (componentName, text)
{
    setFont (AppBase::getLookAndFeel().defaultFont);
    setInterceptsMouseClicks (false, false);
}

juce::TextEditor* AppLabel::createEditorComponent()
{
    auto* editor = new AppTextEditor (getName());
    editor->setWantsKeyboardFocus (true);
    editor->setEscapeAndReturnKeysConsumed (true);
    const auto font = getLookAndFeel().getLabelFont (*this);
    editor->setFont (font);
    editor->applyFontToAllText (font);
    copyAllExplicitColoursTo (*editor);
    editor->setJustification (getJustificationType());
    editor->setBorder (getLookAndFeel().getLabelBorderSize (*this));
    return editor;
}

} // namespace cmn
