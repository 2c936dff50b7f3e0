/*
 * Supplies the background, text colours and title layout that the welcome panels share. The
 * component's name doubles as the title: paintTitle() draws it and getChildArea() reserves room
 * for it, and without a name neither does so. Both start from getTitledArea() and
 * getTitleHeight(), so a panel has to pass them the same scale and separator width for title and
 * child to fit together.
 */
#include "editor/welcome/KivHrdwWelcomePanelBase.h"

#include "common/app/AppBase.h"
#include "editor/param_controls/KivBaseEditor.h"

namespace dori
{

KivHrdwWelcomePanelBase::KivHrdwWelcomePanelBase (const juce::String& title)
{
    setName (title);
    // Being opaque obliges paint() to cover the whole panel, so an override should call the base
    // version first.
    setOpaque (true);
}

KivHrdwWelcomePanelBase::~KivHrdwWelcomePanelBase() = default;

void KivHrdwWelcomePanelBase::paint (juce::Graphics& g)
{
    KivBaseEditor::paintBackground (g, this, false);
}

juce::Colour KivHrdwWelcomePanelBase::getTitleColour()
{
    return cmn::AppBase::getLookAndFeel().textColour.withAlpha (0.85f);
}

juce::Colour KivHrdwWelcomePanelBase::getTextColour()
{
    return cmn::AppBase::getLookAndFeel().textColour.withAlpha (0.8f);
}

int KivHrdwWelcomePanelBase::getSpacing()
{
    return KivBaseEditor::getSpacing();
}

juce::Rectangle<int> KivHrdwWelcomePanelBase::getTitledArea (int separatorWidth) const
{
    auto area = getLocalBounds();
    area.removeFromLeft (juce::jmin (separatorWidth, area.getWidth()));
    const auto inset = 2 * getSpacing();
    // With a separator of 1 and a spacing of 8, say, a 400 by 300 panel gives x 17, y 16, width
    // 367 and height 268. A panel too small for the insets gives a size of zero, not a negative
    // one.
    return { area.getX() + inset, area.getY() + inset, juce::jmax (0, area.getWidth() - 2 * inset),
             juce::jmax (0, area.getHeight() - 2 * inset) };
}

int KivHrdwWelcomePanelBase::getTitleHeight (float titleScale)
{
    return juce::roundToInt (cmn::AppBase::getLookAndFeel().boldFont.getHeight() * titleScale);
}

void KivHrdwWelcomePanelBase::paintTitle (juce::Graphics& g, juce::Drawable* icon, float titleScale,
                                          int separatorWidth) const
{
    if (getName().isEmpty())
        return;

    const auto titleHeight = getTitleHeight (titleScale);
    auto row = getTitledArea (separatorWidth);
    row = row.removeFromTop (juce::jmin (titleHeight, row.getHeight()));
    row.removeFromLeft (juce::jmin (getSpacing(), row.getWidth()));

    if (icon != nullptr)
    {
        const auto box = row.removeFromLeft (juce::jmin (titleHeight, row.getWidth()));
        icon->drawWithin (g, box.toFloat(), juce::RectanglePlacement::stretchToFit, 0.75f);
        // The gap after the icon is two thirds of the title height, 13 for a height of 20.
        row.removeFromLeft (juce::jmin (2 * titleHeight / 3, row.getWidth()));
    }

    const auto& laf = cmn::AppBase::getLookAndFeel();
    // Uses the default typeface at the bold font's scaled height, to agree with getTitleHeight().
    g.setFont (laf.defaultFont.withHeight (laf.boldFont.getHeight() * titleScale));
    g.setColour (getTitleColour());
    g.drawText (getName() + ":", row, juce::Justification::centredLeft, true);
}

juce::Rectangle<int> KivHrdwWelcomePanelBase::getChildArea (float titleScale, int separatorWidth) const
{
    auto area = getTitledArea (separatorWidth);

    if (getName().isEmpty())
        return area;

    const auto band = getSpacing() + getTitleHeight (titleScale) + getSpacing();
    area.removeFromTop (juce::jmin (band, area.getHeight()));
    return area;
}

} // namespace dori
