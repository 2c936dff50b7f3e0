#pragma once

#include "editor/app/KivBpmCounter.h"
#include "editor/device_popups/KivBasePopup.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

namespace dori
{

class KivEffectInfo;
class KivParamEditorBase;
class KivParamInfo;

/** The pedal's rhythm player while it is shown: the first and the fourth parameter of the patch's rhythm effect,
    the pedal's tempo and a "Tap" button for it. Opened from the editor it starts the player on the pedal
    (messages A and B to the pedal's global unit); closing it stops the player again (B), unless the pedal
    reported the change itself. Closing also keeps both values as the pedal's last rhythm settings.
*/
class ZxNRhythmPopup
    : public KivBasePopup
    , private juce::Button::Listener
    , private juce::ChangeListener
{
public:
    /** The units the pedal's rhythm messages know the effect at: 0 .. 8. */
    static constexpr int unitCount = 9;

    ZxNRhythmPopup (ZxNDevice& device, std::shared_ptr<KivEffectInfo> rhythm, int unit, bool sendState);
    ~ZxNRhythmPopup() override;

    Kind getKind() const override { return Kind::rhythm; }

    /** A tempo the pedal reported: shown within 40 .. 250, nothing sent. */
    void setTempo (int bpm) override;

    /** A new value of parameter 0 or 3 as the pedal reports it: the row shows it, nothing is sent. */
    void showRhythmValue (int parameter, int value) override;

    void getRhythmValues (int& first, int& second) const override;

    /** Parameters 0 and 3 as their rows show them; 0 for a row the effect has no parameter for. */
    int getFirstParamValue() const;
    int getSecondParamValue() const;

    /** The row shows the value, nothing is sent: the pedal already has it. */
    void setFirstParamValue (int value);
    void setSecondParamValue (int value);

    void setSendStateOnClose (bool shouldSend) override { sendStateOnClose = shouldSend; }
    bool getSendStateOnClose() const { return sendStateOnClose; }

    /** The tempo the knob shows. */
    int getShownTempo() const;

    /** Rows of parameters 0 and 3 (null when the effect has none), and the tempo's row. */
    KivParamEditorBase* getFirstRow() const { return firstRow.get(); }
    KivParamEditorBase* getSecondRow() const { return secondRow.get(); }
    KivParamEditorBase& getBpmRow() const { return *bpmRow; }
    juce::TextButton& getTapButton() { return tapButton; }

    /** Message A (opening only), then B, to the pedal at once and without waiting for a reply. Nothing
        without a pedal or for a unit outside 0 .. 8.
    */
    void sendRhythmState (bool opening);

    /** Messages A and B for the effect at the unit; empty for a unit outside 0 .. 8. */
    static juce::MidiMessage makeSelectMessage (int unit);
    static juce::MidiMessage makeStartStopMessage (int unit);

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

private:
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The tempo's knob and the tap button share one frame. */
    juce::Rectangle<int> getBottomCell() const;

    bool sendStateOnClose = true;
    std::shared_ptr<KivEffectInfo> rhythmEffect;
    int unitPosition = 0;
    std::shared_ptr<KivParamInfo> bpmParam;
    std::shared_ptr<KivParamEditorBase> firstRow;
    std::shared_ptr<KivParamEditorBase> bpmRow;
    std::shared_ptr<KivParamEditorBase> secondRow;
    juce::TextButton tapButton{ "Tap" };
    KivBpmCounter counter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNRhythmPopup)
};

} // namespace dori
