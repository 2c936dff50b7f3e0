#include "editor/patch_panels/KivPresetVolumeEditor.h"

#include "common/app/AppBase.h"

namespace dori
{

namespace
{
constexpr double maxVolume = 120.0;
constexpr int textBoxWidth = 40;

int rowHeight()
{
    return juce::roundToInt (1.7 * cmn::AppBase::getFontHeightUnit());
}
} // namespace

KivPresetVolumeEditor::KivPresetVolumeEditor (KivDeviceManager* manager, KivDevice* shownDevice)
    : KivBaseEditor (manager, shownDevice)
{
}

KivPresetVolumeEditor::~KivPresetVolumeEditor()
{
    slider.removeListener (this);
}

void KivPresetVolumeEditor::initialize()
{
    caption.setOpaque (false);
    caption.setText (getTitle() + ":", juce::dontSendNotification);
    addAndMakeVisible (caption);

    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, rowHeight());
    // The interval makes the slider snap a typed value to a whole one, and the range clamps it.
    slider.setRange (0.0, maxVolume, 1.0);
    slider.setTooltip (getTitle());
    slider.addListener (this);
    addAndMakeVisible (slider);
}

int KivPresetVolumeEditor::getValue() const
{
    return juce::roundToInt (slider.getValue());
}

void KivPresetVolumeEditor::setValue (int volume)
{
    slider.setValue (volume, juce::dontSendNotification);
}

void KivPresetVolumeEditor::paint (juce::Graphics& g)
{
    paintBackground (g, this, true);
}

void KivPresetVolumeEditor::resized()
{
    const auto s = getSpacing();
    const auto x = 2 * s;
    const auto w = juce::jmax (getWidth() - 4 * s, 0);
    auto rest = juce::jmax (getHeight(), 0);

    const auto y = juce::jmin (s, rest);
    rest -= y;
    rest -= juce::jmin (2 * s, rest);

    const auto hc = juce::jmin (rest, rowHeight());
    caption.setBounds (x, y, w, hc);
    rest -= hc;

    slider.setBounds (x + w / 3, y + hc, juce::jmax (w - 2 * (w / 3), 0), juce::jmax (rest, 0));
}

void KivPresetVolumeEditor::sliderValueChanged (juce::Slider* changed)
{
    // Each move reaches the editor view, which reads the volume from the slider as it writes the patch: there
    // is no flag for it to clear afterwards.
    if (changed == &slider)
        sendChangeMessage();
}

} // namespace dori
