#pragma once

#include "editor/device_popups/KivBasePopup.h"

namespace dori
{

/** The tuner: the note the pedal hears and how far off it is, as the pedal reports them. Closing it switches
    the pedal's tuner off, unless the pedal switched it off itself.
*/
class ZxNTunerPopup : public KivBasePopup
{
public:
    explicit ZxNTunerPopup (ZxNDevice& device);
    ~ZxNTunerPopup() override;

    Kind getKind() const override { return Kind::tuner; }

    /** 0 .. 12; 12 shows no note. */
    void setNoteIndex (int index) override;

    /** 0 .. 15; 8 is in tune. */
    void setDeviation (int position) override;

    void setSwitchPedalTunerOnClose (bool shouldSwitch) override { switchPedalTuner = shouldSwitch; }

    int getNoteIndex() const { return noteIndex; }
    int getDeviation() const { return deviation; }

    void paint (juce::Graphics& g) override;

private:
    int noteIndex = 12;
    int deviation = 8;
    bool switchPedalTuner = true;
};

} // namespace dori
