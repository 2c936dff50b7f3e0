/*
 * Keeps the last note and pitch position the pedal reported and draws them as a half-circle dial
 * with two arrows and a note name. The setters clamp a report, drop it if nothing changes, and
 * otherwise store it and ask for a repaint through the message loop. The drawing takes its state
 * from the same fields through the isFilled queries, so a position without a note lights nothing.
 * Every size in paint derives from the dial's diameter, which lets the picture scale with the
 * window.
 */
#include "editor/device_popups/ZxNTunerPopup.h"

#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "editor/app/KivDrawUtils.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/document/KivClock.h"

namespace dori
{

namespace
{
constexpr int iconId = 39;

// The outer segments are the widest, the centre one the narrowest: a small
// offset reads at a glance.
constexpr float extraSweep[ZxNTunerPopup::segmentCount] = { 10.5f, 9.0f, 7.5f, 6.0f, 4.5f, 3.0f, 1.5f, 0.0f,
                                                            1.5f,  3.0f, 4.5f, 6.0f, 7.5f, 9.0f, 10.5f };
// The sum of extraSweep, 42 on either side of the centre. It has to follow any change to the
// table, or the dial no longer ends at 3 o'clock.
constexpr float extraSweepTotal = 84.0f;

juce::Path triangle (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path p;
    p.addTriangle (a, b, c);
    return p;
}
} // namespace

ZxNTunerPopup::ZxNTunerPopup (ZxNDevice& pedal)
    : KivBasePopup (&pedal, -1)
    , icon (cmn::BinResManager::getRecolouredDrawable (iconId, dialColour))
{
    // Matches the initial pitchPosition of 0. setPitchOffset returns early for an unchanged
    // position, so a first report of 0 would otherwise leave this segment dark.
    segmentLit[0] = true;
    setOpaque (true);
    setSize (400, 240);
}

ZxNTunerPopup::~ZxNTunerPopup()
{
    // The pedal may already have gone; the closing time is recorded even then.
    if (auto* pedal = getDevice())
        pedal->showTunerPopup (false, switchTunerOffOnClose, nullptr);

    // The reopen guard counts from here, whichever way the popup went.
    setTunerClosedTime (KivClock::getMillisecondCounter());
}

void ZxNTunerPopup::setNote (int index)
{
    // Compared once clamped: a pedal repeating an out-of-range value must not
    // repaint each time.
    const auto clamped = juce::jlimit (0, noNote, index);

    if (clamped == note)
        return;

    note = clamped;
    repaintAsync();
}

void ZxNTunerPopup::setPitchOffset (int position)
{
    // The upper limit is one past the last segment on purpose: 15 is a valid position that lights
    // none.
    const auto clamped = juce::jlimit (0, segmentCount, position);

    if (clamped == pitchPosition)
        return;

    // Clearing all segments first keeps at most one lit.
    segmentLit.fill (false);
    pitchPosition = clamped;

    if (pitchPosition < segmentCount)
        segmentLit[(size_t)pitchPosition] = true;

    repaintAsync();
}

bool ZxNTunerPopup::isSegmentFilled (int index) const
{
    // The range test must come before the array access, since index is the caller's.
    return isNoteShown() && juce::isPositiveAndBelow (index, segmentCount) && segmentLit[(size_t)index];
}

bool ZxNTunerPopup::isFlatArrowFilled() const
{
    // Position 7 satisfies this test and the sharp one, so both arrows fill when the note is in
    // tune; at 3 only the flat arrow does.
    return isNoteShown() && pitchPosition <= inTunePosition;
}

bool ZxNTunerPopup::isSharpArrowFilled() const
{
    return isNoteShown() && pitchPosition >= inTunePosition;
}

void ZxNTunerPopup::repaintAsync()
{
    juce::MessageManager::callAsync (
        [weak = juce::Component::SafePointer<ZxNTunerPopup> (this)]
        {
            if (auto* popup = weak.getComponent())
                popup->repaint();
        });
}

void ZxNTunerPopup::paint (juce::Graphics& g)
{
    auto& lf = cmn::AppBase::getLookAndFeel();
    const auto border = juce::roundToInt ((float)lf.fontHeightUnit * 0.6f);

    g.fillAll (lf.windowBackgroundColour);

    const auto inner = getLocalBounds().reduced (border);

    if (inner.isEmpty())
        return;

    juce::Colour on, off;
    KivDrawUtils::getIndicatorColours (on, off);
    g.setGradientFill (juce::ColourGradient::vertical (on, 0.0f, off, (float)inner.getHeight()));
    g.fillRect (inner);

    const auto box = inner.reduced (border).toFloat();
    const auto w = juce::jmax (0.0f, box.getWidth()), h = juce::jmax (0.0f, box.getHeight());
    // A half circle of diameter d is d / 2 high, so the largest that fits is the smaller of w and
    // 2h: a box of 360 x 200 gives 360.
    const auto d = h < 1.0f ? 0.0f : juce::jmin (w, 2.0f * h);

    if (d <= 0.0f)
        return;

    // The dial is centred along whichever direction has room to spare. For the 360 x 200 box that
    // is the height: the arc needs 180, so it starts 10 pixels down.
    const auto left = w > 2.0f * h ? box.getX() + (w - d) / 2.0f : box.getX();
    const auto top = w > 2.0f * h ? box.getY() : box.getY() + (h - d / 2.0f) / 2.0f;
    const auto gap = d / 180.0f; // degrees between segments, and the line width in pixels

    g.setColour (dialColour);

    // Icon and reference pitch along the top.
    const auto c = juce::jmax (d / 14.0f, 0.0f);
    // From here e is the width still free along the top line, after an inset of a third of the
    // line's height at the right.
    auto e = d - juce::jmin (c / 3.0f, d);

    if (icon != nullptr)
    {
        const auto iw = juce::jmin (e, c);
        KivDrawUtils::drawDrawableFitted (g, *icon, { left + e - iw, top, iw, c }, false, 1.0f);
        // Takes the icon's width off, so the text beside it is cut short rather than drawn over
        // it.
        e -= iw;
    }

    g.setFont (lf.defaultFont.withHeight (c));
    g.drawText ("440Hz", juce::Rectangle<float> (left, top - c / 4.0f, e, c), juce::Justification::topLeft, true);

    // The segments and their gaps fill the upper half circle exactly, from 9
    // o'clock to 3 o'clock.
    const auto baseSweep = (180.0f - extraSweepTotal - 14.0f * gap) / (float)segmentCount;
    // JUCE measures these angles clockwise from 12 o'clock, so -90 is 9 o'clock. With d = 360 the
    // gap is 2 degrees and baseSweep (180 - 84 - 28) / 15, about 4.5; the outer segments then span
    // about 15 degrees and the centre one 4.5.
    auto start = -90.0f;

    for (int i = 0; i < segmentCount; ++i)
    {
        const auto end = start + baseSweep + extraSweep[i];
        const bool centre = i == inTunePosition;
        // The centre segment's ellipse is taller by d / 36 at top and bottom, so it stands out
        // above its neighbours, and its smaller inner proportion makes it reach further in.
        const auto ellipse = centre ? juce::Rectangle<float> (left, top - d / 36.0f, d, d + d / 18.0f)
                                    : juce::Rectangle<float> (left, top, d, d);

        juce::Path segment;
        segment.addPieSegment (ellipse, juce::degreesToRadians (start), juce::degreesToRadians (end),
                               centre ? 0.68f : 0.85f);

        if (isSegmentFilled (i))
            g.fillPath (segment);

        // Outlined whether lit or not, so the whole dial stays visible without a note.
        g.strokePath (segment, juce::PathStrokeType (gap));
        start = end + gap;
    }

    // Arrows and note below the arc.
    const auto a = 0.15f * d, h2 = 0.5f * d - a, q = h2 / 8.0f, t = (d - 2.0f * a) / 3.0f;
    // The space under the arc is split into three columns of width t, for flat arrow, note and
    // sharp arrow, with q as the spacing unit. With d = 360, a is 54, t is 84 and q is 15.75, so
    // each arrow is 36.75 wide with 1.5 q free on both sides.
    const auto ya = top + a + 3.0f * q, aw = t - 3.0f * q, ah = h2 - 4.0f * q;
    const auto xl = left + a + 1.5f * q, xr = left + a + 2.0f * t + 1.5f * q;

    // Both arrows point inwards, at the note between them.
    const auto flat = triangle ({ xl, ya }, { xl + aw, ya + ah / 2.0f }, { xl, ya + ah });
    const auto sharp = triangle ({ xr, ya + ah / 2.0f }, { xr + aw, ya }, { xr + aw, ya + ah });

    if (isFlatArrowFilled())
        g.fillPath (flat);

    if (isSharpArrowFilled())
        g.fillPath (sharp);

    g.strokePath (flat, juce::PathStrokeType (gap));
    g.strokePath (sharp, juce::PathStrokeType (gap));

    const juce::Rectangle<float> noteBox (left + a + t - q, top + a + q, t + 2.0f * q, h2 - q);

    if (isNoteShown())
    {
        g.setFont (lf.boldFont.withHeight (h2 - q));
        // A shown note is 0 to 11 here, because setNote clamps and 12 means none.
        g.drawFittedText (ZxNDevice::getTunerNoteNames()[note],
                          juce::Rectangle<int>::leftTopRightBottom (
                              juce::roundToInt (noteBox.getX()), juce::roundToInt (noteBox.getY()),
                              juce::roundToInt (noteBox.getRight()), juce::roundToInt (noteBox.getBottom())),
                          juce::Justification::centred, 1, 0.5f);
    }
    else
    {
        // Without a note a flat bar marks its place, three line widths high but never higher than
        // the note's box.
        const auto barHeight = juce::jmin (3.0f * gap, h2 - q);
        g.fillRect (juce::Rectangle<float> (left + a + t, noteBox.getBottom() - barHeight, t, barHeight));
    }
}

} // namespace dori
