/*
 * Shows the numbered starting steps, with their pictures, in a scrolling viewport. One routine,
 * drawSteps, both paints the content and measures its height, so the two cannot drift apart. A
 * resize only marks the content's size as stale; bringContentUpToDate then measures at the next
 * paint, or when the viewport or content is asked for. Widths must agree between measuring and
 * painting, since the wrapping depends on them.
 */
#include "editor/welcome/KivHrdwHowToUsePanel.h"

#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"

namespace dori
{

namespace
{
// In step order: the picture of step n is at index n - 1.
constexpr int stepImageIds[KivHrdwHowToUsePanel::numSteps] = { 62, 63, 64, 67 };
constexpr int maxPictureHeight = 120;

int getNumberWidth()
{
    // Width of the number column, which the wrapping and the drawing must both subtract.
    return juce::roundToInt (cmn::AppBase::getLookAndFeel().boldFont.getStringWidthFloat ("WW"));
}
} // namespace

KivHrdwHowToUsePanel::Content::Content (KivHrdwHowToUsePanel& owner)
    : panel (owner)
{
    setOpaque (false);
}

void KivHrdwHowToUsePanel::Content::paint (juce::Graphics& g)
{
    panel.drawSteps (g, getWidth());
}

KivHrdwHowToUsePanel::KivHrdwHowToUsePanel()
    : KivHrdwWelcomePanelBase ("How to start using")
    , content (std::make_unique<Content> (*this))
    , titleIcon (cmn::BinResManager::getSvgDrawable (16, 1.0f))
{
    for (const auto id : stepImageIds)
        stepImages.emplace_back (id);

    viewport.setScrollBarsShown (true, false);
    // False leaves the content in the ownership of this panel's unique_ptr; the viewport must not
    // delete it.
    viewport.setViewedComponent (content.get(), false);
    addAndMakeVisible (viewport);
}

KivHrdwHowToUsePanel::~KivHrdwHowToUsePanel()
{
    // Detached while the content still lives, as the members are destroyed only after this body.
    viewport.setViewedComponent (nullptr, false);
}

// Steps count from 1; a number outside the known ones gives an empty text, which wraps to no rows.
juce::String KivHrdwHowToUsePanel::getStepText (int step)
{
    switch (step)
    {
        case 1:
            return "Power on your Vora pedal and check the firmware version on the boot screen (see a sample for Vora "
                   "DU-50V below ).";
        case 2:
            return juce::String ("Use a _123_ to connect the supported Vora pedal ( see list on right ) to your _456_.")
                .replace ("_123_", "USB cable")
                .replace ("_456_", "computer");
        case 3:
            return "The editor for the connected device will appear.";
        case 4:
            return "Ready to go!";
        default:
            return {};
    }
}

juce::StringArray KivHrdwHowToUsePanel::wrapStepText (const juce::String& text, int width)
{
    const auto& font = cmn::AppBase::getLookAndFeel().defaultFont;
    // For a width of 300, a number column of 30 and a spacing of 10, rows may be 260 wide.
    const auto maxTextWidth = (float)(width - getNumberWidth() - getSpacing());
    juce::StringArray lines;
    juce::String pending;

    for (const auto& word : juce::StringArray::fromTokens (text, " ", {}))
    {
        // The trailing space is measured too, so a row breaks slightly before its visible text
        // would fill it.
        const auto grown = pending + word + " ";

        if (font.getStringWidthFloat (grown) <= maxTextWidth)
        {
            pending = grown;
        }
        else
        {
            // A word too wide for the row gets a row of its own (the first one after an empty row).
            lines.add (pending);
            pending = word + " ";
        }
    }

    if (pending.isNotEmpty())
        lines.add (pending);

    return lines;
}

// The area works as a cursor: every part drawn is cut off its top, and the caller's next step
// begins where this one ended.
void KivHrdwHowToUsePanel::drawStep (juce::Graphics& g, juce::Rectangle<int>& area, int step, const juce::String& text,
                                     const juce::Image& picture)
{
    const auto& laf = cmn::AppBase::getLookAndFeel();
    const auto spacing = getSpacing();
    const auto numberWidth = getNumberWidth();
    const auto lineHeight = juce::roundToInt (juce::jmax (laf.defaultFont.getHeight(), laf.boldFont.getHeight()));
    const auto maxTextWidth = area.getWidth() - numberWidth - spacing;
    // Never more than what is left, and never less than nothing: on a panel narrower than the step number a
    // picture's scaled height comes out negative, and taking that would grow the area instead.
    const auto take = [&area] (int amount) { return area.removeFromTop (juce::jlimit (0, area.getHeight(), amount)); };

    take (spacing);

    g.setColour (getTextColour());
    g.setFont (laf.boldFont);
    // Drawn without taking any height, so the number shares its line with the first row of text.
    g.drawText (juce::String (step) + ".", area.getX(), area.getY(), numberWidth,
                juce::roundToInt (laf.boldFont.getHeight()), juce::Justification::topLeft, false);

    g.setFont (laf.defaultFont);

    for (const auto& line : wrapStepText (text, area.getWidth()))
    {
        auto row = take (lineHeight);
        // Every row is indented by the number column, so wrapped rows line up with the first.
        row.removeFromLeft (juce::jmin (numberWidth, row.getWidth()));
        g.drawText (line, row, juce::Justification::topLeft, false);
    }

    take (2 * spacing);

    if (picture.isValid())
    {
        // A picture is never enlarged, only limited in height and then in width. One of 400 by 240
        // becomes 200 by 120; if only 150 is free across, it becomes 150 by 90.
        auto pictureHeight = (float)juce::jmin (picture.getHeight(), maxPictureHeight);
        auto pictureWidth = (float)picture.getWidth() * pictureHeight / (float)picture.getHeight();

        if (pictureWidth > (float)maxTextWidth)
        {
            pictureWidth = (float)maxTextWidth;
            pictureHeight = (float)picture.getHeight() * (float)maxTextWidth / (float)picture.getWidth();
        }

        if (pictureWidth > 0.0f && pictureHeight > 0.0f)
        {
            // Centred in the width less the number column, but counted from the left edge: with
            // 300, 30 and 200 it starts at 35.
            const auto x = (float)area.getX() + ((float)area.getWidth() - (float)numberWidth - pictureWidth) / 2.0f;
            g.drawImage (picture, { x, (float)area.getY(), pictureWidth, pictureHeight },
                         juce::RectanglePlacement::stretchToFit);
        }

        take (juce::roundToInt (pictureHeight));
        take (2 * spacing);
        take (spacing);
    }
}

int KivHrdwHowToUsePanel::drawSteps (juce::Graphics& g, int width) const
{
    // The height is just ample room to cut from; the top edge, starting at 0, ends up as the
    // height used. Steps beyond 20000 would get no room.
    juce::Rectangle<int> area (0, 0, width, 20000);

    for (int step = 1; step <= numSteps; ++step)
        drawStep (g, area, step, getStepText (step), stepImages[(size_t)step - 1].get());

    return area.getY();
}

juce::Viewport& KivHrdwHowToUsePanel::getViewport()
{
    // Callers get the content at its current size even if nothing has been painted since the last
    // resize.
    bringContentUpToDate();
    return viewport;
}

KivHrdwHowToUsePanel::Content& KivHrdwHowToUsePanel::getContent()
{
    bringContentUpToDate();
    return *content;
}

void KivHrdwHowToUsePanel::paint (juce::Graphics& g)
{
    // The panel is painted before its viewport, so the content has its height before it is painted.
    bringContentUpToDate();
    KivHrdwWelcomePanelBase::paint (g);
    paintTitle (g, titleIcon.get(), titleScale, 0);
}

void KivHrdwHowToUsePanel::resized()
{
    // The view is laid out before the main window shows; the text is measured when it is first painted or asked
    // about, after the window shows.
    contentSizeIsStale = true;
    viewport.setBounds (getChildArea (titleScale, 0));
}

void KivHrdwHowToUsePanel::bringContentUpToDate()
{
    if (! contentSizeIsStale)
        return;

    contentSizeIsStale = false;
    // The bar's thickness comes off whether or not the bar shows, so its appearing does not wrap
    // the text anew.
    const auto width = juce::jmax (0, getTitledArea (0).getWidth() - viewport.getScrollBarThickness());

    // Only a target for the measuring run: what is drawn outside its 10 by 10 pixels is clipped,
    // while the cursor still moves down the full height.
    juce::Image scratch (juce::Image::ARGB, 10, 10, true);
    juce::Graphics measure (scratch);
    // The content later paints with this same width, so its rows break as they did here.
    content->setSize (width, drawSteps (measure, width));
}

} // namespace dori
