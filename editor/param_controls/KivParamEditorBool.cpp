/*
 * Shows a two-state parameter as a switch between two texts and keeps switch, parameter and
 * settings in step. A click flips the switch, then buttonClicked has the base class store 0 or 1
 * and announce the change; setValue goes the other way, silently. The row listens to its switch
 * and to the settings file from construction to destruction, and a change of settings can alter
 * both look and layout.
 */
#include "editor/param_controls/KivParamEditorBool.h"

#include "editor/model/KivParamInfo.h"

namespace dori
{

KivParamEditorBool::KivParamEditorBool (const std::shared_ptr<KivParamInfo>& p)
    : KivParamEditorBase (p)
{
    const auto& texts = param->getEnumTexts();

    if (texts.size() > 0)
        offLabel.setText (texts[0], juce::dontSendNotification);

    if (texts.size() > 1)
        onLabel.setText (texts[1], juce::dontSendNotification);

    offLabel.setJustificationType (juce::Justification::centredRight);
    onLabel.setJustificationType (juce::Justification::centredLeft);

    for (auto* label : { &offLabel, &onLabel })
    {
        label->setOpaque (false);
        // Long texts may be squeezed to a tenth of their normal width before they are cut off.
        label->setMinimumHorizontalScale (0.1f);
        addAndMakeVisible (*label);
    }

    control.offOnStyle = param->offOn;
    setValue (param->getValue());
    control.setTooltip (param->description);
    control.flatStyle = readFlatControls();
    addAndMakeVisible (control);

    control.addListener (this);
    listenToSettings (this);
}

KivParamEditorBool::~KivParamEditorBool()
{
    // The settings file can outlive the row, so it must not keep a pointer to this listener.
    stopListeningToSettings (this);
    control.removeListener (this);
}

int KivParamEditorBool::getValue()
{
    return control.getToggleState() ? 1 : 0;
}

void KivParamEditorBool::setValue (int rawValue)
{
    // A negative value is off, anything above the top is the top (a parameter without a range has only 0);
    // the switch shows on for any stored value above 0, so a value 2 stays 2 until the user flips it.
    const auto stored = rawValue < 0 ? 0 : juce::jmin (rawValue, juce::jmax (0, param->getMax()));
    param->setValue (stored);
    control.setToggleState (rawValue >= 0 && stored != 0, juce::dontSendNotification);
}

juce::String KivParamEditorBool::getValueText()
{
    return param->getEnumText (getValue());
}

void KivParamEditorBool::layoutControl (juce::Rectangle<int> area)
{
    const auto lineHeight = getLineHeight();
    auto x = area.getX();
    auto w = area.getWidth();
    auto sw = juce::roundToInt (3.23 * lineHeight);
    auto gap = 6;
    auto spare = 12;
    const auto compact = isCompact (area.getHeight());

    if (compact)
    {
        const auto tw = getNameWidth (6, w);
        x += tw;
        w -= tw;
        sw = juce::roundToInt (2.25 * lineHeight);
        gap = spare = 0;
    }

    // The two texts share what the switch and the spare leave. With lines of 20 and an area 200
    // wide at x = 0, the switch is 65 wide, the first text gets (200 - 65 - 12) / 2 = 61, the
    // switch starts at 67 and the second text fills 138 to 200.
    const auto lw = juce::jmin ((w - sw - spare) / 2, w);
    const auto yy = area.getY() + (area.getHeight() - lineHeight) / 2;
    offLabel.setBounds (x, yy, juce::jmax (0, lw), lineHeight);

    auto rest = w - lw;
    const auto g1 = juce::jmin (gap, rest);
    rest -= g1;
    const auto switchWidth = juce::jmax (0, juce::jmin (sw, rest));
    rest -= switchWidth;
    juce::Rectangle<int> switchBounds (x + lw + g1, yy, switchWidth, lineHeight);

    // The flat switch has no picture margin: beside a name it would stand taller than the text.
    if (compact && control.flatStyle)
        switchBounds = switchBounds.withHeight (juce::jmax (0, lineHeight - 8)).translated (0, 4);

    control.setBounds (switchBounds);

    const auto g2 = juce::jmin (gap, rest);
    onLabel.setBounds (x + lw + g1 + switchWidth + g2, yy, juce::jmax (0, rest - g2), lineHeight);
}

void KivParamEditorBool::buttonClicked (juce::Button* button)
{
    if (button != &control)
        return;

    storeUserEdit();
}

void KivParamEditorBool::changeListenerCallback (juce::ChangeBroadcaster*)
{
    control.flatStyle = readFlatControls();
    // The bounds of a compact switch depend on flatStyle, so a repaint alone would leave the old
    // height.
    resized();
    control.repaint();
}

} // namespace dori
