/*
 * Turns the number in the label's text into a tempo code and shows that code as a note picture or
 * as "Sync", while numbers outside the zone stay plain text. The number minus firstSyncedValue
 * indexes tempoCodes; decode then splits the code found there into note value, kind and multiple,
 * which both the drawing and the wording use. The pictures are made once, in the constructor, with
 * the colour and font unit of that moment.
 */
#include "editor/param_controls/KivTempoSliderLabel.h"

#include "common/app/AppBase.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivDrawUtils.h"

namespace dori
{

namespace
{
constexpr int syncCode = 1;

/** The codes from first to last, one each. */
juce::Array<int> withRun (juce::Array<int> codes, int first, int last)
{
    for (int code = first; code <= last; ++code)
        codes.add (code);

    return codes;
}

// Counts the doublings from 1 up to the note value: 8 passes 1, 2 and 4 and gives 3. The cap of 6
// keeps the result inside the seven pictures.
int pictureIndexOf (int noteValue)
{
    int index = 0;

    for (int v = 1; v < noteValue && index < 6; v *= 2)
        ++index;

    return index;
}
} // namespace

KivTempoSliderLabel::KivTempoSliderLabel (int firstSynced, const juce::Array<int>& codes)
    : firstSyncedValue (firstSynced)
    , tempoCodes (codes)
{
    createNoteIcons();
}

KivTempoSliderLabel::~KivTempoSliderLabel() = default;

// A code's position in the list decides which knob value it belongs to, so the lists must not be
// sorted by number. Tempo 4, for example, gives eleven codes: the eight common ones, then 16 to
// 18, which decode to quarter x2 to x4.
juce::Array<int> KivTempoSliderLabel::getZoneCodes (int tempo)
{
    // Most zones share the run from the sixteenth to the dotted quarter and end in multiples of a quarter.
    const juce::Array<int> common{ 5, 12, 7, 8, 116, 10, 11, 13 };
    juce::Array<int> withThirtySecond{ 2 };
    withThirtySecond.addArray (common);

    switch (tempo)
    {
        case 7:
            return { syncCode };
        case 2:
            return withRun (withThirtySecond, 16, 16);
        case 4:
            return withRun (common, 16, 18);
        case 8:
            return withRun (common, 16, 22);
        case 12:
            return withRun (common, 16, 26);
        case 16:
            return withRun (common, 16, 30);
        case 20:
            return withRun (withThirtySecond, 16, 34);
        case 81:
            return withRun (withThirtySecond, 16, 22);
        default:
            return {};
    }
}

// A note value of 0 means "Sync" only when the result is true; a code that names nothing leaves
// the same defaults behind, so callers must test the result first.
bool KivTempoSliderLabel::decode (int code, Note& note)
{
    note = {};

    if (code == syncCode)
        return true;

    if (code >= 2 && code <= 13)
    {
        // The codes run in threes through four note values, each in the order of Kind: 12 gives 10
        // / 3 = 3, a quarter, and remainder 1, a triplet. Reordering Kind would change what the
        // codes mean.
        static constexpr int values[] = { 32, 16, 8, 4 };
        note.value = values[(code - 2) / 3];
        note.kind = (Kind)((code - 2) % 3);
        return true;
    }

    // Multiples of a quarter: 16 becomes x2 and 113 becomes x99. The codes between the ranges, 14,
    // 114 and 118, name nothing.
    if (code >= 15 && code <= 113)
    {
        note.value = 4;
        note.multiple = code - 14;
        return true;
    }

    if (code >= 115 && code <= 117)
    {
        note.value = 2;
        note.kind = (Kind)(code - 115);
        return true;
    }

    // Multiples of a half note: 121 becomes x3.
    if (code >= 119 && code <= 217)
    {
        note.value = 2;
        note.multiple = code - 118;
        return true;
    }

    return false;
}

juce::String KivTempoSliderLabel::getCodeName (int code)
{
    Note note;

    if (! decode (code, note))
        return {};

    if (note.value == 0)
        return "Sync";

    juce::String name;

    switch (note.value)
    {
        case 32:
            name = "ThirtySecond";
            break;
        case 16:
            name = "Sixteenth";
            break;
        case 8:
            name = "Eighth";
            break;
        case 4:
            name = "Quarter";
            break;
        default:
            name = "Half";
            break;
    }

    if (note.kind == Kind::triplet)
        name << "-tri";
    else if (note.kind == Kind::dotted)
        name << "-point";

    if (note.multiple > 0)
        name << " x" << note.multiple;

    return name;
}

int KivTempoSliderLabel::findShownIndex() const
{
    // Taken in 64 bits: a typed value and a zone that starts far off on the other side of zero can be further apart
    // than an int reaches.
    const auto index = (juce::int64)getText().getIntValue() - firstSyncedValue;
    // With a zone of eleven codes starting at 100, the text "103" gives index 3, while "99" and
    // "111" give -1.
    return index >= 0 && index < tempoCodes.size() ? (int)index : -1;
}

int KivTempoSliderLabel::findShownCode() const
{
    const auto index = findShownIndex();
    return index >= 0 ? tempoCodes[index] : 0;
}

// Outside the zone the code is 0, which has no name, so the number is returned. A code inside the
// zone that names nothing also falls back to the number here, whereas drawValueText leaves the box
// empty.
juce::String KivTempoSliderLabel::getTempoText() const
{
    const auto name = getCodeName (findShownCode());
    return name.isNotEmpty() ? name : juce::String (getText().getIntValue());
}

void KivTempoSliderLabel::createNoteIcons()
{
    const auto& colour = cmn::AppBase::getLookAndFeel().textColour;
    // A font unit of 12 gives 20.4, rounded to 20, and so a thickness of 1.
    const auto thickness = (float)juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 1.7) / 20.0f;

    // Slot i holds note value 1 << i, the order pictureIndexOf counts in.
    for (int i = 0; i < (int)notePictures.size(); ++i)
        KivDrawUtils::createNoteIcon (notePictures[(size_t)i], 1 << i, colour, thickness);
}

void KivTempoSliderLabel::drawValueText (juce::Graphics& g, const juce::Rectangle<int>& area, int maximumLines)
{
    const auto index = findShownIndex();

    if (index < 0)
    {
        SPKivParamNumControlLabel::drawValueText (g, area, maximumLines);
        return;
    }

    Note note;

    // A code that names nothing leaves the box empty rather than showing a number the pedal does not mean.
    if (! decode (tempoCodes[index], note))
        return;

    if (note.value == 0)
        g.drawFittedText ("Sync", area, getJustificationType(), 1, getMinimumHorizontalScale());
    else
        drawNote (g, area, note);
}

void KivTempoSliderLabel::drawNote (juce::Graphics& g, juce::Rectangle<int> area, const Note& note)
{
    juce::String suffix;

    if (note.kind == Kind::dotted)
        suffix = ".";
    else if (note.kind == Kind::triplet)
        suffix = " 3";

    if (note.multiple > 0)
        suffix << " x" << note.multiple;

    const auto h = area.getHeight();
    auto& picture = notePictures[(size_t)pictureIndexOf (note.value)];
    const auto pictureBounds = picture.getDrawableBounds();

    area.removeFromLeft (juce::jmin (area.getWidth(), h / 4));

    // About a fifth of the height stays free above and below: a 20 pixel box gives a picture 12
    // high, and one half as wide as it is tall becomes 6 wide. The test for a positive height
    // avoids dividing by zero when the picture has no extent.
    const auto ph = juce::jmax (0, h - 2 * h / 5);
    const auto pw = pictureBounds.getHeight() > 0.0f
                        ? juce::jmax (0.0f, juce::jmin ((float)area.getWidth(), (float)ph * pictureBounds.getWidth() /
                                                                                    pictureBounds.getHeight()))
                        : 0.0f;

    picture.drawWithin (g, { (float)area.getX(), (float)(area.getY() + h / 5), pw, (float)ph },
                        juce::RectanglePlacement::centred | juce::RectanglePlacement::stretchToFit, 1.0f);

    area.removeFromLeft (juce::jmin (area.getWidth(), h / 4));

    if (suffix.isNotEmpty())
        g.drawFittedText (suffix, area, getJustificationType(), 1, getMinimumHorizontalScale());
}

} // namespace dori
