#include "editor/device_popups/ZxNTapTempoPopup.h"

#include "editor/devices/nfour/ZxNDevice.h"

namespace dori
{

ZxNTapTempoPopup::ZxNTapTempoPopup (ZxNDevice& pedal)
    : KivBasePopup (pedal)
    , counter (0, (double)pedal.getTempo())
{
    slider.setRange (0.0, (double)(maxTempo - sliderOffset), 1.0);
    slider.onDragEnd = [this] { sendTempo ((int)slider.getValue() + sliderOffset); };
    tapButton.onClick = [this] { sendTempo ((int)std::lround (counter.tap())); };

    addAndMakeVisible (slider);
    addAndMakeVisible (tapButton);
    showTempo (pedal.getTempo());
    setSize (260, 70);
}

ZxNTapTempoPopup::~ZxNTapTempoPopup()
{
    if (auto* pedal = getDevice())
        pedal->showTapTempoPopup (false, nullptr);
}

void ZxNTapTempoPopup::showTempo (int bpm)
{
    tempo = juce::jmin (maxTempo, bpm);
    slider.setValue ((double)juce::jmax (0, tempo - sliderOffset), juce::dontSendNotification);
}

void ZxNTapTempoPopup::sendTempo (int bpm)
{
    const auto limited = juce::jlimit (sliderOffset, maxTempo, bpm);
    showTempo (limited);

    if (auto* pedal = getDevice())
        pedal->setTempo (limited);
}

void ZxNTapTempoPopup::resized()
{
    auto area = getLocalBounds().reduced (4);
    tapButton.setBounds (area.removeFromRight (60));
    slider.setBounds (area);
}

} // namespace dori
