#include "editor/patch_editor/KivPresetEffectsEditor.h"

#include "common/app/AppBase.h"
#include "editor/model/KivEffectInfo.h"

namespace dori
{

KivPresetEffectsEditor::KivPresetEffectsEditor (KivDeviceManager* manager, KivDevice* shownDevice,
                                                juce::Component* volume)
    : KivBaseEditor (manager, shownDevice)
    , volumeEditor (volume)
{
    if (volumeEditor != nullptr)
        addAndMakeVisible (volumeEditor);
}

KivPresetEffectsEditor::~KivPresetEffectsEditor()
{
    if (volumeEditor != nullptr)
        removeChildComponent (volumeEditor);
}

void KivPresetEffectsEditor::initialize() {}

void KivPresetEffectsEditor::setPreset (const KivEffectInfoSet& set, int selectedIndex)
{
    const juce::ScopedValueSetter<bool> held (changeMessagesHeld, true);
    shown.copyFrom (set);
    selected = selectedIndex;
    repaint();
}

void KivPresetEffectsEditor::getPreset (KivEffectInfoSet& set, int& selectedIndex)
{
    selectedIndex = selected;

    if ((unsigned int)selected < (unsigned int)shown.effects.size())
    {
        set.pedalTarget = shown.pedalTarget;
        set.pedalParameter = shown.pedalParameter;
        set.pedalMinimum = shown.pedalMinimum;
        set.pedalMaximum = shown.pedalMaximum;
    }

    for (const auto& item : shown.effects)
        set.effects.push_back (item);
}

void KivPresetEffectsEditor::resized()
{
    if (volumeEditor == nullptr)
        return;

    const auto s = getSpacing();
    const auto unit = cmn::AppBase::getFontHeightUnit();
    auto area = getLocalBounds().reduced (s);
    volumeEditor->setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 7 * unit))
                                 .withHeight (juce::jmin (area.getHeight(), 16 * unit)));
}

void KivPresetEffectsEditor::paint (juce::Graphics& g)
{
    paintBackground (g, this, true);

    const auto& laf = cmn::AppBase::getLookAndFeel();
    const auto s = getSpacing();
    const auto row = juce::roundToInt (1.7 * laf.fontHeightUnit);
    auto area = getLocalBounds().reduced (3 * s);

    if (volumeEditor != nullptr)
        area.removeFromRight (volumeEditor->getWidth() + s);

    g.setFont (laf.defaultFont);
    g.setColour (laf.textColour);
    g.drawText ("Effects chain:", area.removeFromTop (row), juce::Justification::centredLeft, true);

    for (int i = 0; i < (int)shown.effects.size() && area.getHeight() >= row; ++i)
    {
        const auto& item = shown.effects[(size_t)i];
        const auto text = juce::String (i + 1) + ". " + (item != nullptr ? item->getName() : juce::String());
        g.setColour (i == selected ? laf.textColour : laf.textColour.withAlpha (0.75f));
        g.drawText (text, area.removeFromTop (row), juce::Justification::centredLeft, true);
    }
}

} // namespace dori
