#pragma once

#include "editor/app/KivBpmCounter.h"
#include "editor/device_popups/KivBasePopup.h"

#include <memory>

namespace dori
{

class KivEffectInfo;
class KivParamEditorBase;
class KivParamInfo;

/** The pedal's tempo: a "BPM" knob from 40 to 250 and a "Tap" button that measures a tempo from the user's
    taps. Every tempo chosen here goes to the pedal at once; tempos the pedal reports only move the knob.
*/
class ZxNTapTempoPopup
    : public KivBasePopup
    , private juce::Button::Listener
    , private juce::ChangeListener
{
public:
    static constexpr int minTempo = 40;
    static constexpr int maxTempo = 250;
    static constexpr int tempoWithoutPedal = 120;

    explicit ZxNTapTempoPopup (ZxNDevice* device);
    ~ZxNTapTempoPopup() override;

    Kind getKind() const override { return Kind::tapTempo; }

    /** A tempo the pedal reported: shown within 40 .. 250, nothing sent. */
    void setTempo (int bpm) override;

    /** The tempo the knob shows. */
    int getShownTempo() const;

    KivParamEditorBase& getBpmRow() const { return *bpmRow; }
    juce::TextButton& getTapButton() { return tapButton; }

    void resized() override;

    /** The tap counter's time source: the devices' clock, so that tests can time taps without waiting. */
    static double tapClock();

    /** The knob's parameter: raw value = tempo - 40, shown 40 .. 250 in steps of 1, set to the tempo. */
    static std::shared_ptr<KivParamInfo> makeBpmParam (KivEffectInfo* owner, int bpm);

    /** The knob's raw value for a tempo: at most 250, and 40 for anything below. */
    static int rawValueOf (double bpm);

private:
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void sendTempo();

    std::shared_ptr<KivParamInfo> bpmParam;
    std::shared_ptr<KivParamEditorBase> bpmRow;
    juce::TextButton tapButton{ "Tap" };
    KivBpmCounter counter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNTapTempoPopup)
};

} // namespace dori
