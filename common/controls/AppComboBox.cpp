/*
 * Paints a combo box through the application's look-and-feel and draws the hint text itself, since
 * the base class's paint is not called. The mouse and popup handlers go through setMouseOver,
 * whose flag the next paint passes on as the hover state.
 */
#include "common/controls/AppComboBox.h"
#include "common/app/AppBase.h"

namespace cmn
{

AppComboBox::AppComboBox (const juce::String& name)
    : juce::ComboBox (name)
{
}

void AppComboBox::mouseEnter (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseEnter (e);
    setMouseOver (true);
}

void AppComboBox::mouseExit (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseExit (e);
    setMouseOver (false);
}

void AppComboBox::showPopup()
{
    setMouseOver (false);
    juce::ComboBox::showPopup();
}

void AppComboBox::setMouseOver (bool over)
{
    isMouseOver = over;
    repaint();
}

void AppComboBox::paint (juce::Graphics& g)
{
    auto& lf = AppBase::getLookAndFeel();
    juce::Label* textBox = nullptr;

    for (auto* child : getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            textBox = l;

    // The button takes what lies right of the label. Without a label it is a square at the right
    // end: in a box of 120 by 24 it starts at 96.
    const int buttonX = textBox != nullptr ? textBox->getRight() : getWidth() - getHeight();
    lf.paintComboFace (g, getWidth(), getHeight(), isPopupActive(), isMouseOver, buttonX, 0,
                       juce::jmax (0, getWidth() - buttonX), getHeight(), *this);

    // The hint shows only while the label is empty and not being edited.
    if (textBox == nullptr || getTextWhenNothingSelected().isEmpty() || textBox->getText().isNotEmpty() ||
        textBox->isBeingEdited())
        return;

    const auto font = textBox->getFont();
    g.setColour (findColour (juce::ComboBox::textColourId).withMultipliedAlpha (0.5f));
    g.setFont (font);
    g.drawFittedText (getTextWhenNothingSelected(), textBox->getBounds().reduced (2, 1),
                      textBox->getJustificationType(),
                      juce::jmax (1, (int)((float)textBox->getHeight() / font.getHeight())));
}

} // namespace cmn
