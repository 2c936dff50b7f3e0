#include "common/controls/AppComboBox.h"
#include "common/app/AppBase.h"

namespace cmn
{

AppComboBox::AppComboBox (const juce::String& componentName)
    : juce::ComboBox (componentName)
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
    juce::Label* label = nullptr;

    for (auto* child : getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;

    const int buttonX = label != nullptr ? label->getRight() : getWidth() - getHeight();
    lf.paintComboFace (g, getWidth(), getHeight(), isPopupActive(), isMouseOver, buttonX, 0,
                       juce::jmax (0, getWidth() - buttonX), getHeight(), *this);

    if (label == nullptr || getTextWhenNothingSelected().isEmpty() || label->getText().isNotEmpty() ||
        label->isBeingEdited())
        return;

    const auto font = label->getFont();
    g.setColour (findColour (juce::ComboBox::textColourId).withMultipliedAlpha (0.5f));
    g.setFont (font);
    g.drawFittedText (getTextWhenNothingSelected(), label->getBounds().reduced (2, 1), label->getJustificationType(),
                      juce::jmax (1, (int)((float)label->getHeight() / font.getHeight())));
}

} // namespace cmn
