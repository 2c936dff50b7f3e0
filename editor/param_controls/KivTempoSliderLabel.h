#pragma once

#include "editor/param_controls/SPKivParamNumControlLabel.h"

#include <array>

namespace dori
{

/** The value box of a number knob whose top values are note lengths synchronised to the patch tempo: values
    below the zone show as numbers, values in it as a note with its triplet, dotted or multiple mark, or as
    "Sync". The same label names the zone's values in words for the text renderings of a patch.

    A zone is a list of tempo codes, one per value from firstSyncedValue up. A code names a note value
    (thirty-second to half), a kind (plain, triplet, dotted) and a multiple; 1 is "Sync".
*/
class KivTempoSliderLabel : public SPKivParamNumControlLabel
{
public:
    KivTempoSliderLabel (int firstSyncedValue, const juce::Array<int>& codes);
    ~KivTempoSliderLabel() override;

    /** The words for the value the label shows: the note's name inside the zone, else the number. */
    juce::String getTempoText() const;

    /** The tempo codes of the zone that a parameter's "tempo" value names, in the order of rising values;
        empty for a value that names no zone.
    */
    static juce::Array<int> getZoneCodes (int tempo);

    /** The name of a tempo code ("Quarter-tri", "Half x3", "Sync"); empty for a code that names nothing. */
    static juce::String getCodeName (int code);

    int getFirstSyncedValue() const { return firstSyncedValue; }
    const juce::Array<int>& getTempoCodes() const { return tempoCodes; }

protected:
    void drawValueText (juce::Graphics& g, const juce::Rectangle<int>& area, int maximumLines) override;

private:
    enum class Kind
    {
        plain,
        triplet,
        dotted
    };

    struct Note
    {
        int value = 0; // 0 for "Sync"
        Kind kind = Kind::plain;
        int multiple = 0;
    };

    /** False for a code that names nothing. */
    static bool decode (int code, Note& note);

    /** The place of the shown value among the zone's codes, or -1 outside the zone. */
    int findShownIndex() const;

    /** The code for the shown value, or 0 outside the zone. */
    int findShownCode() const;

    void createNoteIcons();
    void drawNote (juce::Graphics& g, juce::Rectangle<int> area, const Note& note);

    int firstSyncedValue;
    juce::Array<int> tempoCodes;
    std::array<juce::DrawablePath, 7> notePictures; // note values 1, 2, 4 ... 64

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivTempoSliderLabel)
};

} // namespace dori
