/*
 * Holds what the rows of effect parameters share: the name label, the split of the row's area, the
 * background, access to the settings and the common look of knobs. On a resize, the area left
 * after margins and name goes to the virtual layoutControl, where derived rows place their
 * control. A user's edit runs through storeUserEdit, which asks the virtual getValue for the new
 * value; values set by code go through the virtual setValue and send no message. Without an app
 * adapter the two settings read as false and no listener is added.
 */
#include "editor/param_controls/KivParamEditorBase.h"

#include "common/app/AppBase.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivBaseEditor.h"
#include "editor/param_controls/KivParamNumControl.h"

namespace dori
{

namespace
{
constexpr int selectedEffectMenuCommand = 10026;

juce::PropertiesFile* findSettings()
{
    auto* adapter = KivMain::findAppAdapter();
    return adapter != nullptr ? adapter->getSettings() : nullptr;
}
} // namespace

KivParamEditorBase::KivParamEditorBase (const std::shared_ptr<KivParamInfo>& p)
    : param (p)
{
    jassert (param != nullptr);
    const auto& name = param->getName();

    // The label becomes a child only for a named parameter, and hasNameLabel tests exactly that;
    // resized and isCompact depend on it.
    if (name.isNotEmpty())
    {
        nameLabel.setText (name + ":", juce::dontSendNotification);
        nameLabel.setJustificationType (juce::Justification::centredLeft);
        nameLabel.setOpaque (false);
        addAndMakeVisible (nameLabel);
    }

    // JUCE does not draw what lies behind an opaque component, so paint has to cover the whole
    // row.
    setOpaque (true);
}

KivParamEditorBase::~KivParamEditorBase() = default;

int KivParamEditorBase::getValue()
{
    return param->getValue();
}

void KivParamEditorBase::setValue (int rawValue)
{
    param->setValue (rawValue);
}

void KivParamEditorBase::layoutControl (juce::Rectangle<int>) {}

juce::String KivParamEditorBase::getValueText()
{
    return {};
}

void KivParamEditorBase::setParamInfo (const std::shared_ptr<KivParamInfo>& newParam)
{
    if (newParam == nullptr)
        return;

    // The pointer is swapped first because setValue writes into param; in the other order the new
    // value would land in the old parameter.
    param = newParam;
    setValue (param->getValue());
}

void KivParamEditorBase::setDrawFrame (bool shouldDraw)
{
    drawFrame = shouldDraw;
    repaint();
}

int KivParamEditorBase::getLineHeight()
{
    return juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 1.7);
}

// The ratio of width to height grows from 2.5 at height 80 to 3 at height 36, giving 200 x 80 and
// 108 x 36. The height never goes below 36, so in a lower area the knob sticks out above and
// below.
juce::Rectangle<int> KivParamEditorBase::getKnobBounds (const juce::Rectangle<int>& area)
{
    const auto kh = juce::jlimit (36, 80, area.getHeight() - getLineHeight() / 6);
    const auto kw = juce::roundToInt (((80 - kh) * 0.5 / 44.0 + 2.5) * kh);
    return { area.getX() + (area.getWidth() - kw) / 2, area.getY() + (area.getHeight() - kh) / 2, kw, kh };
}

void KivParamEditorBase::paint (juce::Graphics& g)
{
    KivBaseEditor::paintBackground (g, this, drawFrame && param->getName().isNotEmpty());
}

void KivParamEditorBase::resized()
{
    const auto m = KivBaseEditor::getSpacing();
    const auto lineHeight = getLineHeight();
    const auto bounds = getLocalBounds();

    auto top = bounds.getY() + m;
    auto height = juce::jmax (0, bounds.getHeight() - 2 * m);

    if (hasNameLabel())
    {
        nameLabel.setBounds (bounds.getX() + 2 * m, bounds.getY() + m, juce::jmax (0, bounds.getWidth() - 4 * m),
                             lineHeight);
        // The control area starts a quarter line below the label's top: the controls centre themselves in it,
        // so a tall one sits below the name and a compact one beside it.
        const auto d = juce::jmin (lineHeight / 4, height);
        top += d;
        height -= d;
    }

    // With spacing 4, lines of 20 and a named row 60 high, the area starts at 4 + 5 = 9 and is 52
    // - 5 = 47 high.
    layoutControl ({ bounds.getX() + 3 * m, top, juce::jmax (0, bounds.getWidth() - 6 * m), juce::jmax (0, height) });
}

void KivParamEditorBase::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        cmn::AppBase::postCommand (selectedEffectMenuCommand, true);
}

void KivParamEditorBase::storeUserEdit()
{
    // The value is stored before the message goes out, so a listener that reads the parameter
    // finds the new one.
    param->setValue (getValue());
    sendChangeMessage();
}

// With spacing 4 and lines of 20, a named row is compact below 44; at exactly 44 it is not.
bool KivParamEditorBase::isCompact (int controlAreaHeight) const
{
    return hasNameLabel() && controlAreaHeight < KivBaseEditor::getSpacing() + 2 * getLineHeight();
}

int KivParamEditorBase::getNameWidth (int gap, int maxWidth) const
{
    const auto font = cmn::AppBase::getLookAndFeel().getDefaultFont();
    // The limit keeps callers that subtract this width from their area from ending up with a
    // negative rest.
    return juce::jmin (juce::roundToInt (font.getStringWidthFloat (nameLabel.getText())) + gap, maxWidth);
}

bool KivParamEditorBase::readFlatControls()
{
    auto* adapter = KivMain::findAppAdapter();
    return adapter != nullptr && adapter->getFlatEffectControls();
}

bool KivParamEditorBase::readChangeOnRelease()
{
    auto* adapter = KivMain::findAppAdapter();
    return adapter != nullptr && adapter->getChangeParamOnRelease();
}

void KivParamEditorBase::listenToSettings (juce::ChangeListener* listener)
{
    if (auto* settings = findSettings())
        settings->addChangeListener (listener);
}

void KivParamEditorBase::stopListeningToSettings (juce::ChangeListener* listener)
{
    if (auto* settings = findSettings())
        settings->removeChangeListener (listener);
}

void KivParamEditorBase::setUpKnob (KivParamNumControl& knob)
{
    knob.setSliderStyle (KivParamNumControl::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (KivParamNumControl::TextBoxRight, false,
                          juce::roundToInt (cmn::AppBase::getCharWidthUnit() * 3.33), getLineHeight());
    knob.setChangeNotificationOnlyOnRelease (readChangeOnRelease());
}

// The flat flag is a plain field, so the knob has to be repainted here for a new look to show.
void KivParamEditorBase::applySettings (KivParamNumControl& knob)
{
    knob.flatStyle = readFlatControls();
    knob.repaint();
    knob.setChangeNotificationOnlyOnRelease (readChangeOnRelease());
}

} // namespace dori
