#include "editor/patch_editor/KivSavePrompt.h"

#include "common/app/AppBase.h"

#include <utility>

namespace dori
{

namespace
{
KivEditorManager::SaveQuestionSeam& saveQuestionSeam()
{
    static KivEditorManager::SaveQuestionSeam seam;
    return seam;
}
} // namespace

void KivSavePrompt::setSeam (KivEditorManager::SaveQuestionSeam seam)
{
    saveQuestionSeam() = std::move (seam);
}

int KivSavePrompt::ask (KivEditorManager::SaveQuestion& question)
{
    return saveQuestionSeam() ? saveQuestionSeam() (question) : runBox (question);
}

int KivSavePrompt::runBox (KivEditorManager::SaveQuestion& question)
{
    // Made by the look-and-feel, as every box of the program is: it hides the framework's copy of the message
    // that is kept for screen readers, and counts the box as shown.
    std::unique_ptr<juce::AlertWindow> made (cmn::AppBase::getLookAndFeel().createAlertWindow (
        " ", question.message, {}, {}, {}, juce::MessageBoxIconType::QuestionIcon, 0, nullptr));
    auto& box = *made;

    juce::ToggleButton toggle ("Don't show this message again (Auto-save)");
    toggle.setWantsKeyboardFocus (false);

    // The box writes a custom component's name above it: the toggle's text is its own label already.
    toggle.setName ({});
    toggle.setToggleState (question.autoSave, juce::dontSendNotification);
    const auto height = juce::roundToInt (1.8 * cmn::AppBase::getFontHeightUnit());
    toggle.setSize (cmn::AppBase::getLookAndFeel().defaultFont.getStringWidth (toggle.getButtonText()) + 2 * height,
                    height);
    box.addCustomComponent (&toggle);

    box.addButton (question.withCancel ? "Save" : "Yes", KivEditorManager::saveAnswerSave,
                   juce::KeyPress (juce::KeyPress::returnKey));
    box.addButton ("Discard changes", KivEditorManager::saveAnswerDiscard);

    if (question.withCancel)
        box.addButton ("Cancel", KivEditorManager::saveAnswerCancel, juce::KeyPress (juce::KeyPress::escapeKey));

    const auto result = box.runModalLoop();
    question.autoSave = toggle.getToggleState();
    return result;
}

} // namespace dori
