#pragma once

#include "editor/param_controls/KivParamEditorBase.h"
#include "editor/param_controls/KivParamNumControl.h"

namespace dori
{

/** The row of a list parameter (type 4): a knob over the raw values 0..max that shows, for each raw value, the
    text at that place in the parameter's comma-separated list. Making the row brings the stored value into
    0..max.
*/
class KivParamEditorNumList
    : public KivParamEditorBase
    , private KivParamNumControl::Listener
    , private juce::ChangeListener
{
public:
    /** The knob of the row: its texts are the list's, and a typed text picks the entry it names or the
        nearest one above the typed number.
    */
    class RotaryEnumControl : public KivParamNumControl
    {
    public:
        explicit RotaryEnumControl (KivParamEditorNumList& owner);

        juce::String getTextFromValue (double value) override;
        double getValueFromText (const juce::String& text) override;

    private:
        KivParamEditorNumList& owner;
    };

    explicit KivParamEditorNumList (const std::shared_ptr<KivParamInfo>& param);
    ~KivParamEditorNumList() override;

    int getValue() override;
    void setValue (int rawValue) override;
    void layoutControl (juce::Rectangle<int> area) override;

    /** The list text at the raw value; empty when the list is shorter. */
    juce::String getValueText() override;

    /** The index a typed text selects: the entry equal to it ignoring case, else by the leading numbers of
        the text and the entries, the first entry at or above the typed number (the first or the last one
        beyond the ends); 0 when nothing fits.
    */
    int indexFromText (const juce::String& text) const;

    RotaryEnumControl& getKnob() { return *knob; }
    const juce::StringArray& getEntries() const { return valueTexts; }

private:
    void sliderValueChanged (KivParamNumControl*) override;
    void sliderDragStarted (KivParamNumControl*) override {}
    void sliderDragEnded (KivParamNumControl*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::String getTextAt (double value) const;

    std::unique_ptr<RotaryEnumControl> knob;
    int minValue = 0;
    int maxValue = 0;
    juce::StringArray valueTexts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivParamEditorNumList)
};

} // namespace dori
