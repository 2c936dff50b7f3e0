/*
 * Draws the busy spinner, scales images and drawables into an area, and builds note symbols as
 * paths. The methods keep no state; the spinner alone also depends on the clock and the
 * application's look-and-feel. Both fitting methods follow one scheme: take the full height of the
 * area, derive the width from the proportions, and work back from the width if that comes out too
 * wide. Where the area leaves no room, nothing is drawn.
 */
#include "common/app/DrawUtils.h"
#include "common/app/AppBase.h"

namespace cmn
{

namespace
{
constexpr float degreesToRadians = 0.017453292f;
constexpr float spinnerStroke = 4.0f;
constexpr float shortestArc = 135.0f;
constexpr float travellingArc = 315.0f;

constexpr float noteHeadSize = 7.0f;
constexpr float noteHeadTop = 29.0f;
constexpr float stemBottom = 31.0f;
constexpr float flagSize = 8.0f;
constexpr float flagFootX = 9.0f;

/** A flag standing on its foot at the stem, sweeping up and out to its tip. */
void addFlag (juce::Path& path, float footY)
{
    const auto s = flagSize;
    // With its foot at y 16 the outline runs from (9, 16) up to the tip at (13, 8) and back to the
    // stem at (9, 12).
    path.startNewSubPath (flagFootX, footY);
    path.cubicTo (flagFootX + 0.45f * s, footY - 0.2f * s, flagFootX + 0.6f * s, footY - 0.6f * s, flagFootX + 0.5f * s,
                  footY - s);
    path.quadraticTo (flagFootX + 0.3f * s, footY - 0.6f * s, flagFootX, footY - 0.5f * s);
    path.closeSubPath();
}
} // namespace

void DrawUtils::drawSpinner (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour background)
{
    drawSpinner (g, area, background, juce::Time::getMillisecondCounter());
}

void DrawUtils::drawSpinner (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour background,
                             juce::uint32 millisecondCounter)
{
    const auto side = juce::jmin (area.getWidth(), area.getHeight());
    // The stroke is 4 wide and centred on the circle, so an inset of 2 on each side keeps its
    // outer edge inside the area: 20 by 20 gives a diameter of 16.
    const auto left = area.getX() + (area.getWidth() - side) / 2 + 2;
    const auto top = area.getY() + (area.getHeight() - side) / 2 + 2;
    const auto diameter = juce::jmax (0, side - 4);
    const auto radius = (float)diameter * 0.5f;
    const auto centreX = (float)left + radius;
    const auto centreY = (float)top + radius;

    // The framework strokes a ring or an arc of radius 0 as a dot of the stroke's width; a spinner with
    // no room shows nothing instead.
    if (diameter == 0)
        return;

    // One degree every 10 ms: the whole cycle of growing, travelling and shrinking takes 3.6 s.
    auto start = (float)((millisecondCounter / 10) % 360);
    const auto phase = start / 360.0f;
    auto end = start + 22.5f;

    // In the second half the head stays 337.5 degrees ahead of the base angle while the tail
    // catches up. The arc shrinks from 337.5 degrees at phase 0.5, exactly where the growing
    // branch ends, towards 22.5 at phase 1.
    if (phase >= 0.5f)
    {
        end = start + 337.5f;
        start = end - 22.5f - (1.0f - (2.0f * phase - 1.0f)) * travellingArc;
    }
    else if (phase >= 0.25f)
    {
        end = start + 22.5f + (4.0f * phase - 1.0f) * travellingArc;
    }

    // This floor holds the arc at 135 degrees until growth passes it at a phase of about 0.34, and
    // again once shrinking falls below it at about 0.82.
    if (end - start < shortestArc)
        end = start + shortestArc;

    if (! background.isTransparent())
    {
        g.setColour (background);
        g.drawEllipse (centreX - radius, centreY - radius, (float)diameter, (float)diameter, spinnerStroke);
    }

    juce::Path arc;
    arc.addCentredArc (centreX, centreY, radius, radius, 0.0f, start * degreesToRadians, end * degreesToRadians, true);
    // The added turn closes the cycle without a jump: towards phase 1 the arc starts at 675
    // degrees and the rotation reaches 405, together 1080 or three full turns, which is where
    // phase 0 starts.
    arc.applyTransform (
        juce::AffineTransform::rotation (2.25f * juce::MathConstants<float>::pi * phase, centreX, centreY));

    g.setColour (AppBase::getLookAndFeel().activityColour);
    g.strokePath (arc, juce::PathStrokeType (spinnerStroke));
}

void DrawUtils::drawImageFitted (juce::Graphics& g, const juce::Image& image, const juce::Rectangle<float>& area,
                                 const juce::Rectangle<int>& source)
{
    if (! image.isValid() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    auto part = image.getBounds();

    // A source without a positive size means the whole image; one that lies wholly outside the
    // image leaves an empty part, and nothing is drawn.
    if (source.getWidth() > 0 && source.getHeight() > 0)
        part = source.getIntersection (image.getBounds());

    if (part.isEmpty())
        return;

    auto h = area.getHeight();
    auto w = (float)part.getWidth() * h / (float)part.getHeight();

    // A 200 by 100 part in a 100 by 100 area first gets a width of 200, so it is refitted to 100
    // by 50 and sits 25 below the top.
    if (w > area.getWidth())
    {
        w = area.getWidth();
        h = (float)part.getHeight() * area.getWidth() / (float)part.getWidth();
    }

    g.drawImage (image, juce::roundToInt (area.getX() + (area.getWidth() - w) / 2.0f),
                 juce::roundToInt (area.getY() + (area.getHeight() - h) / 2.0f), juce::roundToInt (w),
                 juce::roundToInt (h), part.getX(), part.getY(), part.getWidth(), part.getHeight(), false);
}

void DrawUtils::drawDrawableFitted (juce::Graphics& g, juce::Drawable& drawable, const juce::Rectangle<float>& area,
                                    bool alignLeft, float opacity)
{
    const auto own = drawable.getDrawableBounds();

    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || own.getWidth() <= 0.0f || own.getHeight() <= 0.0f)
        return;

    auto h = area.getHeight();
    auto w = own.getWidth() * h / own.getHeight();

    if (area.getWidth() < w)
    {
        w = area.getWidth();
        h = own.getHeight() * area.getWidth() / own.getWidth();
    }

    const auto x = alignLeft ? area.getX() : area.getX() + (area.getWidth() - w) / 2.0f;
    const auto y = area.getY() + (area.getHeight() - h) / 2.0f;

    // The rectangle already has the drawable's proportions, so stretching to fill it does not
    // distort.
    drawable.drawWithin (g, { x, y, w, h }, juce::RectanglePlacement::stretchToFit, opacity);
}

void DrawUtils::createNoteIcon (juce::DrawablePath& drawable, int noteValue, const juce::Colour& colour,
                                float strokeThickness)
{
    juce::Path path;
    path.addEllipse (0.0f, noteHeadTop, 1.33f * noteHeadSize, noteHeadSize);

    if (noteValue > 2)
    {
        // The stem is a filled bar centred on x 9, because this branch draws without a stroke.
        path.addRectangle (8.5f, 0.0f, 1.0f, stemBottom);

        // The flags add up: 4 gets none, 8 gets one, and 16 gets two, with their feet at y 16 and
        // 22.
        for (const auto& [shortestValueWithFlag, footY] :
             { std::pair (8, 16.0f), std::pair (16, 22.0f), std::pair (32, 28.0f), std::pair (64, 34.0f) })
            if (noteValue >= shortestValueWithFlag)
                addFlag (path, footY);

        drawable.setFill (colour);
        drawable.setStrokeFill (juce::Colours::transparentBlack);
        drawable.setStrokeThickness (0.0f);
    }
    else
    {
        // Whole and half notes have a hollow head, so they are outlined rather than filled.
        if (noteValue == 2)
        {
            // A single line is enough here, since the stroke gives the stem its thickness; a bar
            // would come out as a hollow box.
            path.startNewSubPath (9.0f, 0.0f);
            path.lineTo (9.0f, stemBottom);
        }

        drawable.setFill (juce::Colours::transparentBlack);
        drawable.setStrokeFill (colour);
        drawable.setStrokeThickness (strokeThickness);
    }

    drawable.setPath (path);
}

} // namespace cmn
