/*
 * Draws one page: the picture is scaled to fit and centred, then the sentence is laid over its top
 * in centred rows. resized works out the text area, getTextFont derives the row height from
 * textBlockHeight, and paint brings both together through wrapText. wrapText reads textArea, so
 * the page needs its size before lines can be cut.
 */
#include "common/panels/QuickStartWizardPage.h"

#include "common/app/AppBase.h"

namespace cmn
{

QuickStartWizardPage::QuickStartWizardPage()
    : textBlockHeight (3 * AppBase::getFontHeightUnit())
{
    // paint must cover the whole page because of this, so backgroundColour has to stay without
    // transparency.
    setOpaque (true);
}

QuickStartWizardPage::~QuickStartWizardPage() = default;

void QuickStartWizardPage::resized()
{
    const auto m = juce::roundToInt (AppBase::getFontHeightUnit() * 0.6);
    textArea = { m, m, juce::jmax (0, getWidth() - 2 * m),
                 juce::jmin (juce::jmax (0, getHeight() - 2 * m), textBlockHeight) };
}

juce::Font QuickStartWizardPage::getTextFont() const
{
    return AppBase::getLookAndFeel().boldFont.withHeight ((float)(textBlockHeight / 3));
}

juce::StringArray QuickStartWizardPage::wrapText (const juce::Font& font) const
{
    juce::StringArray lines;
    juce::String line;

    for (const auto& word : juce::StringArray::fromTokens (text, " ", {}))
    {
        const auto candidate = line + word + " ";

        // The blank after the word counts in the width, so a word that would fit only without it
        // moves to the next line.
        if (font.getStringWidthFloat (candidate) > (float)textArea.getWidth())
        {
            // A first word too wide for the area leaves an empty line before it, as the page always did.
            lines.add (line);
            line = word + " ";
        }
        else
        {
            line = candidate;
        }
    }

    if (line.isNotEmpty())
        lines.add (line);

    return lines;
}

void QuickStartWizardPage::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    const auto w = getWidth();
    const auto h = getHeight();

    if (image.isValid() && w > 0 && h > 0)
    {
        // Fits by height first, then by width if that is too wide: a 400 by 200 image on a 300 by
        // 300 page would become 600 wide, so it is drawn 300 by 150 at y 75.
        auto imageWidth = (double)image.getWidth() * h / image.getHeight();
        auto imageHeight = (double)h;

        if (imageWidth > w)
        {
            imageWidth = w;
            imageHeight = (double)image.getHeight() * w / image.getWidth();
        }

        const auto iw = juce::roundToInt (imageWidth);
        const auto ih = juce::roundToInt (imageHeight);
        g.drawImage (image, (w - iw) / 2, (h - ih) / 2, iw, ih, 0, 0, image.getWidth(), image.getHeight());
    }

    const auto font = getTextFont();
    g.setFont (font);
    g.setColour (AppBase::getLookAndFeel().accentColour.darker (0.6f));

    const auto lineHeight = juce::roundToInt (font.getHeight());
    auto y = textArea.getY();
    auto remaining = textArea.getHeight();

    for (const auto& line : wrapText (font))
    {
        // Three rows of the default height use up the block; a fourth gets height 0.
        const auto rowHeight = juce::jmin (remaining, lineHeight);
        g.drawText (line, textArea.getX(), y, textArea.getWidth(), rowHeight, juce::Justification::centred, false);
        y += rowHeight;
        remaining -= rowHeight;
    }
}

} // namespace cmn
