/*
 * Lays out a label beside a switch and passes the switch's clicks on to a callback, reading the
 * initial state once through the getter.
 */
#include "common/lobby/LobbySwitchButton.h"
#include "common/controls/AppLabel.h"
#include "common/controls/SwitchButton.h"

namespace cmn
{

LobbySwitchButton::LobbySwitchButton (const juce::String& text, const std::function<bool()>& getter,
                                      std::function<void (bool)> setter, float proportion)
    : onChange (std::move (setter))
    , labelProportion (proportion)
    , label (std::make_unique<AppLabel> (juce::String(), text))
    , switchButton (std::make_unique<SwitchButton>())
{
    label->setJustificationType (juce::Justification::centredLeft);
    switchButton->setTooltip (text);

    // Set silently and before the listener is added, so building the row never calls the setter.
    if (getter)
        switchButton->setToggleState (getter(), juce::dontSendNotification);

    addAndMakeVisible (*label);
    addAndMakeVisible (*switchButton);
    switchButton->addListener (this);
}

LobbySwitchButton::~LobbySwitchButton()
{
    switchButton->removeListener (this);
}

void LobbySwitchButton::resized()
{
    const auto w = getWidth(), h = getHeight();
    // A row 300 wide and 24 high with proportion 0.6 gives the label 180 pixels and the switch 42,
    // starting at 180.
    const auto labelWidth = juce::jmin (w, juce::roundToInt ((float)w * labelProportion));

    label->setBounds (0, 0, labelWidth, h);
    switchButton->setBounds (labelWidth, 0, juce::jmax (0, juce::roundToInt ((float)h * 1.75f)), h);
}

void LobbySwitchButton::buttonClicked (juce::Button* button)
{
    // The toggle state is read after the click has changed it, so the callback gets the new value.
    if (button == switchButton.get() && onChange)
        onChange (switchButton->getToggleState());
}

} // namespace cmn
