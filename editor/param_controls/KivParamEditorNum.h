#pragma once

#include "editor/param_controls/KivParamEditorBase.h"
#include "editor/param_controls/KivParamNumControl.h"

namespace dori
{

/** The row of a number parameter (type 1): a knob over the shown scale, raw value x display step + display
    offset, in steps of the display step. A parameter with a tempo table ends in a zone of note lengths, shown
    by a tempo label and stepped through one note at a time. Making the row brings the stored value into 0..max.
*/
class KivParamEditorNum
    : public KivParamEditorBase
    , private KivParamNumControl::Listener
    , private juce::ChangeListener
{
public:
    /** The knob of the row: a drag or wheel step into the tempo zone stops at its first note, and in the
        zone each step moves one note.
    */
    class NumSlider : public KivParamNumControl
    {
    public:
        explicit NumSlider (KivParamEditorNum& owner);

        double snapValue (double attemptedValue, DragMode mode) override;
        juce::Label* createTextBox() override;

        /** The first shown value of the tempo zone; -1 when there is none. */
        int syncThreshold = -1;

    private:
        KivParamEditorNum& owner;
    };

    explicit KivParamEditorNum (const std::shared_ptr<KivParamInfo>& param);
    ~KivParamEditorNum() override;

    int getValue() override;
    void setValue (int rawValue) override;
    void layoutControl (juce::Rectangle<int> area) override;

    /** The knob's text for its value (decimals from the step, the no-zero rule), or the note length's name
        inside a tempo zone.
    */
    juce::String getValueText() override;

    NumSlider& getKnob() { return *knob; }

    /** The knob's text box, as the row made it. */
    juce::Label* getValueLabel() const { return valueLabel; }

private:
    void sliderValueChanged (KivParamNumControl*) override;
    void sliderDragStarted (KivParamNumControl*) override {}
    void sliderDragEnded (KivParamNumControl*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::Label* createValueLabel (NumSlider& slider);

    std::unique_ptr<NumSlider> knob;
    juce::Label* valueLabel = nullptr;
    int minValue = 0;
    int maxValue = 0;
    double offset = 0.0;
    double step = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivParamEditorNum)
};

} // namespace dori
