/*
 * Picks the text box's font at construction and again when the look-and-feel changes.
 */
#include "common/controls/AppTextEditor.h"
#include "common/app/AppBase.h"

namespace cmn
{

AppTextEditor::AppTextEditor (const juce::String& name, juce::juce_wchar passwordChar)
    : juce::TextEditor (name, passwordChar)
{
    updateFont();
    setEscapeAndReturnKeysConsumed (false);
}

void AppTextEditor::lookAndFeelChanged()
{
    juce::TextEditor::lookAndFeelChanged();
    updateFont();
}

void AppTextEditor::updateFont()
{
    auto font = AppBase::getLookAndFeel().defaultFont;

    // During construction there is no parent yet, so the default font holds then.
    if (auto* label = dynamic_cast<juce::Label*> (getParentComponent()))
        font = label->getFont();

    // setFont covers only text added later; the text already there needs applyFontToAllText.
    setFont (font);
    applyFontToAllText (font);
    repaint();
}

} // namespace cmn
