/*
 * Paints the whole panel from the bottom edge upwards: notices, update link, version, then the
 * name and logo in whatever height remains. Each row is cut off one shrinking rectangle, so the
 * order of the cuts is the layout, and moving one shifts everything painted after it. The link is
 * a child component, yet paint positions it, as its place depends on the rows below it.
 */
#include "editor/welcome/KivHrdwAppInfoPanel.h"

#include "common/app/AppBase.h"
#include "editor/app/KivAppAdapter.h"

namespace dori
{

KivHrdwAppInfoPanel::KivHrdwAppInfoPanel (std::unique_ptr<juce::Component> link)
    : KivHrdwWelcomePanelBase ({})
    , logoImage (68)
    , backgroundImage (69)
    , updateLink (std::move (link))
{
    // The parent component only refers to the link; updateLink keeps owning it.
    if (updateLink != nullptr)
        addAndMakeVisible (*updateLink);
}

KivHrdwAppInfoPanel::~KivHrdwAppInfoPanel() = default;

int KivHrdwAppInfoPanel::getPreferredHeight()
{
    // Depends on the font alone, so it can be asked before a panel exists: an ascent of 12.5 gives
    // 200.
    return juce::roundToInt (cmn::AppBase::getLookAndFeel().defaultFont.getAscent() * 16.0f);
}

void KivHrdwAppInfoPanel::paint (juce::Graphics& g)
{
    const auto& laf = cmn::AppBase::getLookAndFeel();
    auto* app = cmn::AppBase::getInstanceWithoutCreating();
    auto bounds = getLocalBounds();

    // Scaled to cover the panel with its proportions kept; what is too much falls off at the right
    // or bottom.
    if (const auto& backdrop = backgroundImage.get(); backdrop.isValid())
        g.drawImage (backdrop, bounds.toFloat(),
                     juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop |
                         juce::RectanglePlacement::fillDestination);

    g.setColour (laf.windowBackgroundColour.withAlpha (0.75f));
    g.fillRect (bounds);

    if (bounds.getHeight() >= 1)
    {
        g.setColour (laf.outlineColour);
        // Cutting the line off bounds also keeps the rows below from using its pixel.
        g.fillRect (bounds.removeFromBottom (1));
    }

    const auto spacing = getSpacing();
    auto area = bounds.reduced (spacing);
    area.removeFromBottom (juce::jmin (8, area.getHeight()));
    // Cuts a row off the bottom, at most as high as what is left, so on a short panel the last
    // rows shrink to nothing.
    const auto take = [&area] (int amount) { return area.removeFromBottom (juce::jmin (amount, area.getHeight())); };

    const auto lineHeight = juce::roundToInt (0.8f * laf.defaultFont.getHeight());
    const auto smallFont = laf.defaultFont.withHeight (laf.defaultFont.getHeight() * 0.8f);
    g.setColour (laf.textColour.withAlpha (0.5f));

    g.setFont (smallFont);
    g.drawFittedText (KivAppAdapter::getProductNamesNotice(), take (2 * lineHeight), juce::Justification::centred, 2,
                      1.0f);
    g.drawText (KivAppAdapter::getDeviceTrademarkNotice(), take (lineHeight), juce::Justification::centred, false);
    g.setFont (laf.boldFont.withHeight (laf.defaultFont.getHeight() * 0.8f));
    g.drawText (KivAppAdapter::getTrademarkNoticeTitle(), take (lineHeight), juce::Justification::centred, false);

    take (16);

    // Has to come before the link is measured and centred, since both use its fitted size.
    if (auto* hyperlink = dynamic_cast<juce::HyperlinkButton*> (updateLink.get()))
        hyperlink->changeWidthToFitText();

    const auto linkHeight = updateLink != nullptr ? updateLink->getHeight() : 0;

    if (updateLink != nullptr && updateLink->isVisible())
    {
        // Sits exactly on the row that the next take removes. In an area 400 wide, a link 100 wide
        // starts 150 from the left.
        updateLink->setTopLeftPosition (area.getX() + (area.getWidth() - updateLink->getWidth()) / 2,
                                        area.getBottom() - juce::jmin (linkHeight, area.getHeight()));
        take (linkHeight);
    }

    take (8);

    g.setFont (laf.defaultFont);
    g.setColour (getTitleColour());
    g.drawText ("Version: " + (app != nullptr ? app->getApplicationVersion() : juce::String()), take (linkHeight),
                juce::Justification::centred, false);

    // The name is set one gap right of centre, the logo one gap left of that point.
    const auto r = area.getHeight();
    // With 80 left, 20 go at the top and 10 at the bottom; the name gets 50 and the gap is 10.
    area.removeFromTop (juce::jmin (2 * (r / 8), area.getHeight()));
    take (r / 8);
    const auto nameHeight = area.getHeight();
    const auto gap = r / 8;
    const auto name = app != nullptr ? app->getProductName() : juce::String();
    const auto nameFont = laf.boldFont.withHeight ((float)nameHeight);
    const auto textWidth = juce::roundToInt (nameFont.getStringWidthFloat (name));
    const auto leftSpace = juce::jmin ((area.getWidth() - textWidth) / 2, area.getWidth());

    // For an area 400 wide and a name 200 wide, leftSpace is 100. With a gap of 10 and a name
    // height of 50, the logo spans 40 to 90 and the name starts at 110. A name wider than the area
    // makes leftSpace negative; the logo width is then 0 and no logo is drawn.
    const auto logoRight = area.getX() + leftSpace - juce::jmin (leftSpace, gap);
    const auto logoWidth = juce::jmin (leftSpace - juce::jmin (leftSpace, gap), nameHeight);

    if (const auto& logo = logoImage.get(); logo.isValid() && logoWidth > 0 && nameHeight > 0)
    {
        // The image fills the box and may reach beyond it, hence the clip, which ends with this
        // block so that the name is not cut by it.
        juce::Graphics::ScopedSaveState clip (g);
        const juce::Rectangle<int> box (logoRight - logoWidth, area.getY(), logoWidth, nameHeight);
        g.reduceClipRegion (box);
        g.drawImage (logo, box.toFloat(),
                     juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
    }

    const auto nameX = area.getX() + leftSpace + juce::jmin (gap, area.getWidth() - leftSpace);
    g.setFont (nameFont);
    g.setColour (getTitleColour());
    g.drawText (name, nameX, area.getY(), area.getRight() - nameX, nameHeight, juce::Justification::topLeft, false);
}

} // namespace dori
