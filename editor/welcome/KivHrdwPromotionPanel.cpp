/*
 * Paints and lays out a strip split into two halves, each with a picture, a name and a link. The
 * pictures and names are drawn directly in paint(), while the links are child components placed in
 * resized(). Both methods work out their geometry separately from the panel's height, so a change
 * of proportions in one has to be matched in the other. A click on a link goes to the shared URL
 * opener.
 */
#include "editor/welcome/KivHrdwPromotionPanel.h"

#include "common/app/AppBase.h"
#include "common/app/Version.h"
#include "common/base/UrlOpener.h"

namespace dori
{

KivHrdwPromotionPanel::Link::Link (const juce::String& linkText, const juce::URL& page)
    : juce::HyperlinkButton (linkText, page)
{
    // The false keeps the font at its own height instead of fitting it to the button's.
    setFont (cmn::AppBase::getLookAndFeel().defaultFont, false, juce::Justification::centredLeft);
    // Replaces the tooltip that the base class sets, which is the URL.
    setTooltip (linkText);
}

void KivHrdwPromotionPanel::Link::clicked()
{
    // The base class's handler is not called, as it would launch the URL itself and open the page
    // twice.
    cmn::UrlOpener::open (getURL());
}

KivHrdwPromotionPanel::KivHrdwPromotionPanel()
    : KivHrdwWelcomePanelBase ({})
    , ostraImage (66)
    , ostraLink ("The ostra and practice software for electric guitar and bass.",
                 juce::URL (cmn::Version::current().makerSite + "/ostra-overview/"))
    , kivImage (65)
    , kivLink ("The amp and effects modeling software for electric guitar and bass.",
               juce::URL (cmn::Version::current().makerSite + "/kiv-overview/"))
{
    addAndMakeVisible (ostraLink);
    addAndMakeVisible (kivLink);
}

KivHrdwPromotionPanel::~KivHrdwPromotionPanel() = default;

void KivHrdwPromotionPanel::paint (juce::Graphics& g)
{
    KivHrdwWelcomePanelBase::paint (g);

    const auto& laf = cmn::AppBase::getLookAndFeel();
    auto r = getLocalBounds();

    if (r.getHeight() < 1)
        return;

    g.setColour (laf.outlineColour);
    g.fillRect (r.removeFromTop (1));

    const auto h1 = getHeight() - 1;
    // At a height of 96, h1 is 95 and unit is 15, which leaves a band of 65 between the margins.
    const auto unit = h1 / 6;

    auto left = r.removeFromLeft (r.getWidth() / 2);
    auto right = r;

    {
        // Trims a copy, so that the right half keeps its full bounds for paintHalf. The fill still
        // uses the outline colour set above.
        auto column = right;
        column.removeFromTop (juce::jmin (8, column.getHeight()));
        column.removeFromBottom (juce::jmin (8, column.getHeight()));
        g.fillRect (column.withWidth (juce::jmin (1, column.getWidth())));
    }

    const auto bandTop = r.getY() + unit;
    const auto bandHeight = juce::jmax (0, h1 - 2 * unit);
    // The title gets the odd pixel: 33 of 65.
    const auto titleHeight = bandHeight - bandHeight / 2;

    const auto paintHalf = [&] (juce::Rectangle<int> half, const juce::Image& picture, const juce::String& name)
    {
        half.removeFromLeft (juce::jmin (unit, half.getWidth()));
        const auto box = half.removeFromLeft (juce::jmin (h1, half.getWidth()));
        half.removeFromLeft (juce::jmin (unit, half.getWidth()));

        // The box is as wide as h1, so less a unit on each side the picture comes out square, 65
        // by 65 in the example above.
        const auto pictureWidth = box.getWidth() - 2 * unit;

        if (picture.isValid() && bandHeight > 0 && pictureWidth > 0)
            g.drawImage (picture,
                         { (float)(box.getX() + unit), (float)bandTop, (float)pictureWidth, (float)bandHeight },
                         juce::RectanglePlacement::stretchToFit);

        g.setFont (laf.boldFont.withHeight (0.85f * (float)titleHeight));
        g.setColour (laf.textColour.withAlpha (0.75f));
        g.drawText (name, half.getX() + 8, bandTop, juce::jmax (0, half.getWidth() - 16), titleHeight,
                    juce::Justification::centredLeft, true);
    };

    paintHalf (left, ostraImage.get(), "Corvane Ostra");
    paintHalf (right, kivImage.get(), "Corvane KIV");
}

void KivHrdwPromotionPanel::resized()
{
    const auto h = getHeight();
    const auto unit = h / 6;
    const auto bandTop = unit;
    const auto bandHeight = juce::jmax (0, h - 2 * unit);
    const auto linkHeight = bandHeight / 2;

    const auto place = [&] (Link& link, juce::Rectangle<int> half)
    {
        // Skips the picture box and its gaps, 96 + 2 * 16 = 128 at a height of 96. The limit to
        // the half's width keeps the link's width from going negative in a narrow panel.
        const auto x = half.getX() + juce::jmin (half.getWidth(), h + 2 * unit);
        link.setBounds (x, bandTop + bandHeight - linkHeight, half.getRight() - x, linkHeight);
    };

    auto bounds = getLocalBounds();
    const auto left = bounds.removeFromLeft (getWidth() / 2);
    place (ostraLink, left);
    place (kivLink, bounds);
}

} // namespace dori
