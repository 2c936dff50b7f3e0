#pragma once

#include "editor/device_popups/KivBasePopup.h"

#include <array>
#include <memory>

namespace dori
{

/** The tuner: the note the pedal hears and, on a dial of 15 segments with a flat and a sharp arrow, how far off
    it is, as the pedal reports them. Closing it switches the pedal's tuner off, unless the pedal switched it off
    itself. It only shows: it sends nothing of its own.
*/
class ZxNTunerPopup : public KivBasePopup
{
public:
    static constexpr int segmentCount = 15;
    static constexpr int inTunePosition = 7;
    static constexpr int noNote = 12;

    explicit ZxNTunerPopup (ZxNDevice& device);
    ~ZxNTunerPopup() override;

    Kind getKind() const override { return Kind::tuner; }

    /** The note of the name table, 0 ("A") .. 11 ("G#"); beyond, clamped, 12 and above showing none. */
    void setNote (int index) override;

    /** The needle, 0 .. 15, 7 in tune; 15 lights no segment. */
    void setPitchOffset (int position) override;

    void setSwitchPedalTunerOnClose (bool shouldSwitch) override { switchTunerOffOnClose = shouldSwitch; }

    int getNoteIndex() const { return note; }
    int getDeviation() const { return pitchPosition; }
    bool willSwitchPedalTunerOff() const { return switchTunerOffOnClose; }

    /** What the dial fills: a segment, an arrow, only while a note is shown. */
    bool isSegmentFilled (int index) const;
    bool isFlatArrowFilled() const;
    bool isSharpArrowFilled() const;

    void paint (juce::Graphics& g) override;

private:
    bool isNoteShown() const { return note != noNote; }

    /** The pedal's reports come in bursts: each change is drawn once, from the message loop. */
    void repaintAsync();

    int note = noNote;
    int pitchPosition = 0;
    std::array<bool, segmentCount> segmentLit{};
    bool switchTunerOffOnClose = true;
    const juce::Colour dialColour{ 52, 59, 61 };
    std::unique_ptr<juce::Drawable> icon;
};

} // namespace dori
