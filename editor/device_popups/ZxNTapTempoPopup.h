#pragma once

#include "editor/app/KivBpmCounter.h"
#include "editor/device_popups/KivBasePopup.h"

namespace dori
{

/** The tap tempo: the pedal's tempo on a slider, and a button that counts taps into a tempo for the pedal. */
class ZxNTapTempoPopup : public KivBasePopup
{
public:
    static constexpr int maxTempo = 250;
    static constexpr int sliderOffset = 40;

    explicit ZxNTapTempoPopup (ZxNDevice& device);
    ~ZxNTapTempoPopup() override;

    Kind getKind() const override { return Kind::tapTempo; }

    /** The tempo the pedal reports, at most 250; the slider shows it less 40, not below 0. */
    void showTempo (int bpm) override;

    int getShownTempo() const { return tempo; }

    void resized() override;

private:
    void sendTempo (int bpm);

    int tempo = 120;
    KivBpmCounter counter;
    juce::Slider slider{ juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::TextButton tapButton{ "Tap" };
};

} // namespace dori
