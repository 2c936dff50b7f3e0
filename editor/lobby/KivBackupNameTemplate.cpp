/*
 * Edits the stored backup name template in place. Each text change goes straight to the
 * application adapter, and the first change of an edit saves the stored value beforehand. That
 * saved value also marks an edit in progress: Escape writes it back, and losing the focus drops
 * it, which accepts the text. Return and Escape both leave the field by handing the keyboard focus
 * to the help button.
 */
#include "editor/lobby/KivBackupNameTemplate.h"
#include "common/controls/AppLabel.h"
#include "common/controls/AppTextEditor.h"
#include "common/controls/CallOutDialog.h"
#include "common/controls/SvgDrawableButton.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"

namespace dori
{

KivBackupNameTemplate::KivBackupNameTemplate()
{
    label = std::make_unique<cmn::AppLabel> (juce::String(), title);
    label->setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (*label);

    editor = std::make_unique<cmn::AppTextEditor>();
    // The false stops the field from announcing a text change, so filling it in does not count as
    // an edit.
    editor->setText (KivMain::getAppAdapter()->getBackupNameTemplate(), false);
    editor->addListener (this);
    addAndMakeVisible (*editor);

    helpButton =
        std::make_unique<cmn::SvgDrawableButton> (helpIconId, juce::DrawableButton::ImageFitted, false, 0.15f, 1.0f);
    helpButton->setIconAlpha (0.75f);
    helpButton->setOnButtonBackground (true, false);
    helpButton->setTooltip ("Template help");
    helpButton->addListener (this);
    // Return and Escape send the focus here to get it out of the editor, so the button has to
    // accept it.
    helpButton->setWantsKeyboardFocus (true);
    addAndMakeVisible (*helpButton);
}

KivBackupNameTemplate::~KivBackupNameTemplate()
{
    editor->removeListener (this);
    helpButton->removeListener (this);
}

juce::String KivBackupNameTemplate::getHelpText()
{
    juce::StringArray lines;
    lines.add (juce::String ("The '_FNT_' may consist of one or more formatting codes.").replace ("_FNT_", title));
    lines.add ("The formatting codes are preceded by a percent sign (%).");
    lines.add ("Characters that do not begin with % are copied unchanged to the file name.");
    lines.add (" ");
    lines.add ("- %dev is replaced by the device name.");
    lines.add ("- %a   is replaced by the abbreviated weekday name.");
    lines.add ("- %A   is replaced by the full weekday name.");
    lines.add ("- %b   is replaced by the abbreviated month name.");
    lines.add ("- %B   is replaced by the full month name.");
    lines.add ("- %c   is replaced by the date and time representation.");
    lines.add ("- %x   is replaced by the date representation.");
    lines.add ("- %X   is replaced by the time representation.");
    lines.add ("- %d   is replaced by the day of the month as a decimal number.");
    lines.add ("- %H   is replaced by the hour (24-hour clock) as a decimal number.");
    lines.add ("- %I   is replaced by the hour (12-hour clock) as a decimal number.");
    lines.add ("- %m   is replaced by the month as a decimal number [01,12].");
    lines.add ("- %M   is replaced by the minute as a decimal number.");
    lines.add ("- %p   is replaced by the either AM or PM");
    lines.add ("- %S   is replaced by the second as a decimal number.");
    lines.add ("- %y   is replaced by the year without century as a decimal number [00,99].");
    lines.add ("- %Y   is replaced by the year with century as a decimal number.");
    return lines.joinIntoString ("\n");
}

juce::TextEditor& KivBackupNameTemplate::getEditor() const
{
    return *editor;
}

juce::Button& KivBackupNameTemplate::getHelpButton() const
{
    return *helpButton;
}

void KivBackupNameTemplate::resized()
{
    const auto x = 0, y = 0, w = getWidth(), h = getHeight();
    label->setBounds (x, y, w / 2, h);

    // The button is a square no wider than the right half. At 401 by 24 the label gets 200, the
    // button 24 at x 377, and the editor 171 from x 200, which leaves a gap of 6. At 30 by 24 the
    // button takes all 15 pixels of its half and the editor shrinks to 0.
    const auto side = juce::jmin (h, w - w / 2);
    helpButton->setBounds (x + w - side, y, side, h);

    const auto room = w - w / 2 - side;
    const auto gap = juce::jmin (room, h / 4);
    editor->setBounds (x + w / 2, y, juce::jmax (0, room - gap), h);
}

void KivBackupNameTemplate::buttonClicked (juce::Button* button)
{
    if (button == helpButton.get())
        cmn::CallOutDialog::showHelp (title, getHelpText(), editor.get());
}

void KivBackupNameTemplate::textEditorTextChanged (juce::TextEditor& changed)
{
    if (&changed != editor.get())
        return;

    auto* adapter = KivMain::getAppAdapter();

    // Must run before the store below is overwritten, and only once per edit. With "%dev" stored,
    // typing "a" and "b" saves "%dev" at the first key and stores "%deva", then "%devab"; Escape
    // still returns to "%dev".
    if (! textBeforeEdit.has_value())
        textBeforeEdit = adapter->getBackupNameTemplate();

    adapter->setBackupNameTemplate (editor->getText());
}

void KivBackupNameTemplate::textEditorEscapeKeyPressed (juce::TextEditor& pressed)
{
    if (&pressed != editor.get())
        return;

    if (textBeforeEdit.has_value())
    {
        auto* adapter = KivMain::getAppAdapter();
        adapter->setBackupNameTemplate (*textBeforeEdit);
        // Reads the value back so that the field shows what the adapter now holds, again without
        // announcing a change.
        editor->setText (adapter->getBackupNameTemplate(), false);
    }

    helpButton->grabKeyboardFocus();
}

void KivBackupNameTemplate::textEditorReturnKeyPressed (juce::TextEditor& pressed)
{
    if (&pressed == editor.get())
        helpButton->grabKeyboardFocus();
}

void KivBackupNameTemplate::textEditorFocusLost (juce::TextEditor& lost)
{
    // The typed text is already stored, so ending the edit only means forgetting the old value.
    // The next change then saves a new one to return to.
    if (&lost == editor.get())
        textBeforeEdit.reset();
}

} // namespace dori
