/*
 * Paints text editors, labels and combo boxes from the colours and default font of the
 * look-and-feel passed in, keeping no state between calls. Text height follows one rule
 * throughout: at most 85% of the component's height, and never larger than the font asked for.
 * Slider value boxes go through the ordinary label painting once their frame and font are settled,
 * while a combo box's text label is made first and then placed and given its font whenever the box
 * is laid out.
 */
#include "common/ui/TextPainter.h"

#include "common/ui/BaseLookAndFeel.h"

namespace cmn
{

namespace
{
/** The label's text in the font, fitted into its bounds less its border on as many lines as fit (at least one). */
void drawFittedLabelText (juce::Graphics& g, const juce::Label& label, const juce::Font& font)
{
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    g.setFont (font);
    // The line count is rounded down: an area 50 high with a font 14 high gives 3 lines. An area
    // lower than the font would give 0, hence the minimum of 1.
    g.drawFittedText (label.getText(), area, label.getJustificationType(),
                      juce::jmax (1, (int)((float)area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}
} // namespace

void TextPainter::fillTextEditorBackground (const BaseLookAndFeel& lf, juce::Graphics& g)
{
    g.fillAll (lf.contentBackgroundColour);
}

void TextPainter::drawTextEditorOutline (const BaseLookAndFeel& lf, juce::Graphics& g, int width, int height,
                                         juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor. A read-only editor keeps the
    // plain outline even when focused.
    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour ((focused ? lf.accentColour : lf.controlOutlineColour).withAlpha (editor.isEnabled() ? 0.6f : 0.2f));
    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
juce::Font TextPainter::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();
    // A label 16 high caps the font at 13.6, while one 20 high allows 17 and so leaves a 15 point
    // font as it is.
    return font.withHeight (juce::jmin ((float)label.getHeight() * 0.85f, font.getHeight()));
}

// The font is the caller's choice, so ordinary labels and slider value boxes can share this
// painting.
void TextPainter::drawLabel (const BaseLookAndFeel& lf, juce::Graphics& g, juce::Label& label, const juce::Font& font)
{
    // Returning early keeps the label's old text from being drawn beneath the editor that is open
    // over it.
    if (label.isBeingEdited())
    {
        // The editor paints everything else.
        if (label.isEnabled())
        {
            g.setColour (lf.outlineColour);
            g.drawRect (label.getLocalBounds(), 1);
        }

        return;
    }

    // Multiplying keeps any transparency the theme's text colour already has; withAlpha would
    // replace it.
    g.setColour (lf.textColour.withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    drawFittedLabelText (g, label, font);
}

void TextPainter::paintSliderLabel (const BaseLookAndFeel& lf, juce::Graphics& g, juce::Label& label)
{
    // While an enabled label is being edited, drawLabel draws this same frame, so drawing it here
    // as well would paint it twice.
    if (! label.isBeingEdited())
    {
        g.setColour (lf.outlineColour);
        g.drawRect (label.getLocalBounds(), 1);
    }

    // Starts from the default font, so a font set on the label itself has no effect here.
    const auto font =
        lf.defaultFont.withHeight (juce::jmin ((float)label.getHeight() * 0.85f, lf.defaultFont.getHeight()));
    drawLabel (lf, g, label, font);
}

//==============================================================================
void TextPainter::paintComboFace (BaseLookAndFeel& lf, juce::Graphics& g, int width, int height, bool isButtonDown,
                                  bool isHighlighted, int buttonX, int buttonY, int buttonW, int buttonH,
                                  juce::ComboBox& box)
{
    juce::Colour face, outline;
    // Fills in face and outline, so a combo box takes its state colours from the same source as
    // buttons.
    lf.getButtonColours (box.isEnabled(), false, box.hasKeyboardFocus (true), isButtonDown, isHighlighted, face,
                         outline);

    // An editable box gets the background used for text editors in place of the button face; its
    // outline still follows the button state.
    g.setColour (box.isTextEditable() ? lf.contentBackgroundColour : face);
    g.fillRect (0, 0, width, height);
    g.setColour (outline);
    g.drawRect (0, 0, width, height, 1);

    lf.drawDownArrow (g, lf.textColour, box.isEnabled(), (float)buttonX, (float)buttonY, (float)buttonW,
                      (float)buttonH);
}

juce::Font TextPainter::getComboBoxFont (const BaseLookAndFeel& lf, juce::ComboBox& box)
{
    return lf.defaultFont.withHeight (juce::jmin ((float)box.getHeight() * 0.85f, lf.defaultFont.getHeight()));
}

juce::Label* TextPainter::createComboBoxTextBox (const BaseLookAndFeel& lf)
{
    // Starts with no name and no text. The combo box that asked for the label takes ownership of
    // it.
    auto* label = new juce::Label ({}, {});
    label->setFont (lf.defaultFont);
    return label;
}

void TextPainter::positionComboBoxText (BaseLookAndFeel& lf, juce::ComboBox& box, juce::Label& label)
{
    // Leaves a roughly square space on the right for the arrow and a pixel for the outline. A box
    // of 100 by 24 gives a label 79 wide and 22 high, ending at x = 80.
    label.setBounds (1, 1, box.getWidth() + 3 - box.getHeight(), box.getHeight() - 2);
    // Asked through the look-and-feel, so an override of getComboBoxFont is respected.
    label.setFont (lf.getComboBoxFont (box));
}

juce::PopupMenu::Options TextPainter::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The menu is at least as wide as the box, stays in one column with rows as high as the box's
    // text, and opens with the selected item in view.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (label.getHeight());
}

void TextPainter::drawComboBoxTextWhenNothingSelected (BaseLookAndFeel& lf, juce::Graphics& g, juce::ComboBox& box,
                                                       juce::Label& label)
{
    // The combo box's own text colour id is one no painter should need; the text is ordinary text, faded.
    g.setColour (lf.textColour.withMultipliedAlpha (0.5f));

    // Asks the label's own look-and-feel for font and border, so the placeholder lines up with the
    // text that replaces it.
    const auto font = label.getLookAndFeel().getLabelFont (label);
    g.setFont (font);

    // Uses the label's bounds within its parent, not its local bounds, because this paints in the
    // combo box's coordinates.
    const auto area = label.getLookAndFeel().getLabelBorderSize (label).subtractedFrom (label.getBounds());
    g.drawFittedText (box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                      juce::jmax (1, (int)((float)area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

} // namespace cmn
