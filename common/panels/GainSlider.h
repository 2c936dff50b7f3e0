#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** A slider of a gain in decibels: the value v in 0..1 stands for 20 ln v + maxDb, and values at or below
    minDb are minus infinity. It shows "0 dB", signed values with one decimal or "-inf", snaps to 0.1 dB and
    to 0 dB, resets to 0 dB on a double click, and tells its listeners the dB values.
*/
class GainSlider : public juce::Slider
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void gainChanged (GainSlider*, float dB) = 0;
        virtual void gainDragStarted (GainSlider*, float dB) = 0;
        virtual void gainDragEnded (GainSlider*, float startDb, float endDb) = 0;
    };

    GainSlider (bool horizontal, const juce::String& name, double maxDb, double spare, double minDb);

    void setGainDB (int notification, float dB);
    float getGainDB() const;
    void setGainLinear (int notification, float gain);
    float getGainLinear() const;

    double dbOf (double value) const;
    double valueOf (double dB) const;

    void addListener (Listener*);
    void removeListener (Listener*);

    juce::String getTextFromValue (double value) override;
    double snapValue (double attemptedValue, juce::Slider::DragMode) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void valueChanged() override;
    void startedDragging() override;
    void stoppedDragging() override;

    double maxDb, spare, minDb;
    double dragStartDb = 0;
    juce::Array<Listener*> gainListeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GainSlider)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainSlider)
};

} // namespace cmn
