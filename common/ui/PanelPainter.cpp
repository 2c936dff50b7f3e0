/*
 * Draws tree-view chevrons, file browser rows, property rows and table headers, and sets the
 * bounds of the children of file browser and file-name components. Its functions keep nothing
 * between calls: colours and fonts come from the look-and-feel that is passed in, sizes from the
 * arguments or the component. The section header reuses the tree-view chevron, and the property
 * label asks the look-and-feel for the content rectangle so that its text stops short of the
 * editor. The two functions that create buttons return plain pointers and keep no reference, so
 * ownership passes to the caller.
 */
#include "common/ui/PanelPainter.h"

#include "common/ui/BaseLookAndFeel.h"

namespace cmn
{

void PanelPainter::drawTreeviewPlusMinusBox (const BaseLookAndFeel& lf, juce::Graphics& g,
                                             const juce::Rectangle<float>& area, bool isItemOpen)
{
    // The chevron lives in a square with 1 px to spare on the tighter axis: a 20 by 16 area gives
    // a side of 14.
    const auto side = juce::jmin (area.getWidth(), area.getHeight()) - 2.0f;

    // An area of 2 px or less in either direction leaves no room, so nothing is painted.
    if (side <= 0.0f)
        return;

    const auto box = area.withSizeKeepingCentre (side, side);
    juce::Path chevron;

    if (isItemOpen)
    {
        // Open points down. With a side of 12 the stroke starts 3 px below the top of the box,
        // dips to 9 px and climbs back to 3.
        chevron.startNewSubPath (box.getX(), box.getY() + side * 0.25f);
        chevron.lineTo (box.getCentreX(), box.getY() + side * 0.75f);
        chevron.lineTo (box.getRight(), box.getY() + side * 0.25f);
    }
    else
    {
        // Closed points right, from the middle of the box to its right edge.
        chevron.startNewSubPath (box.getCentreX(), box.getY());
        chevron.lineTo (box.getRight(), box.getCentreY());
        chevron.lineTo (box.getCentreX(), box.getBottom());
    }

    g.setColour (lf.textColour.withAlpha (0.6f));
    g.strokePath (chevron, juce::PathStrokeType (1.0f));
}

//==============================================================================
juce::AttributedString PanelPainter::createFileChooserHeaderText (const BaseLookAndFeel& lf, const juce::String& title,
                                                                  const juce::String& instructions)
{
    const auto colour = lf.findColour (juce::FileChooserDialogBox::titleTextColourId, nullptr);

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    // The two line breaks leave an empty line between title and instructions; each appended part
    // keeps its own font.
    text.append (title + "\n\n", juce::Font (17.0f, juce::Font::bold), colour);
    text.append (instructions, juce::Font (14.0f), colour);
    return text;
}

void PanelPainter::drawFileBrowserRow (BaseLookAndFeel& lf, juce::Graphics& g, int width, int height,
                                       const juce::String& filename, juce::Image* icon,
                                       const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                       bool isDirectory, bool isItemSelected)
{
    // The file list's own highlight and text ids are ones no painter should need: a selected row is a
    // selected row, as in every list of the program.
    if (isItemSelected)
        g.fillAll (lf.controlDownColour);

    // This column is reserved even when no icon gets drawn, so the names line up from row to row.
    const int iconWidth = 32;

    // A valid icon of the file's own wins; otherwise the folder or document drawable stands in,
    // and if that is null the column stays empty.
    if (icon != nullptr && icon->isValid())
    {
        // onlyReduceInSize keeps a small icon at its own size instead of blowing it up to fill the
        // row.
        g.drawImageWithin (*icon, 2, 2, iconWidth - 4, height - 4,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    }
    else if (auto* drawable = isDirectory ? lf.getDefaultFolderImage() : lf.getDefaultDocumentFileImage())
    {
        drawable->drawWithin (g, { 2.0f, 2.0f, (float)iconWidth - 4.0f, (float)height - 4.0f },
                              juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }

    g.setColour (lf.textColour);
    g.setFont (lf.defaultFont.withHeight ((float)height * 0.7f));

    // Folders, and rows up to and including 450 px wide, show just the name, which then gets the
    // full width after the icon.
    if (width <= 450 || isDirectory)
    {
        g.drawFittedText (filename, iconWidth, 0, width - iconWidth, height, juce::Justification::centredLeft, 1);
        return;
    }

    // At a width of 600 the name runs from 32 to 420, the size from 420 to 472 and the time from
    // 480 to 592, which leaves 8 px after each of the last two.
    const auto sizeX = juce::roundToInt ((float)width * 0.7f);
    const auto dateX = juce::roundToInt ((float)width * 0.8f);

    g.drawFittedText (filename, iconWidth, 0, sizeX - iconWidth, height, juce::Justification::centredLeft, 1);

    g.setFont (lf.defaultFont.withHeight ((float)height * 0.5f));
    g.setColour (juce::Colour (0xFF555555));
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

juce::Button* PanelPainter::createFileBrowserGoUpButton()
{
    auto* button = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::Path arrow;
    // The line runs from y = 100 to y = 0, so the arrow points up. The units are arbitrary, as the
    // button scales its image to fit.
    arrow.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);

    juce::DrawablePath image;
    image.setFill (juce::Colours::black.withAlpha (0.4f));
    image.setPath (arrow);

    // The button makes its own copy of the drawable, so the local image may go out of scope here.
    button->setImages (&image);
    return button;
}

// Works from the top down in fixed steps, and any child but the browser may be null. With a 600 px
// browser and a preview, usable drops from 584 to 386: the preview starts at 398, and the path
// row, list and name box end at 394.
void PanelPainter::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                               juce::DirectoryContentsDisplayComponent* list,
                                               juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                               juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    const int left = 8;
    const int controlsHeight = 22;
    auto usable = browser.getWidth() - left * 2;

    if (preview != nullptr)
    {
        const auto previewWidth = usable / 3;
        preview->setBounds (browser.getWidth() - previewWidth - left, 0, previewWidth, browser.getHeight());
        usable -= previewWidth + 4;
    }

    if (currentPathBox != nullptr)
        currentPathBox->setBounds (left, 4, usable - 56, controlsHeight);

    // The button's right edge is usable + 8, the same as the list's, and it starts 6 px after the
    // path box.
    if (goUpButton != nullptr)
        goUpButton->setBounds (usable - 42, 4, 50, controlsHeight);

    auto y = 30;

    // The list interface is not itself a component, hence the cast. If it yields null, y stays at
    // 30 and the name box moves up there.
    if (auto* listComponent = dynamic_cast<juce::Component*> (list))
    {
        // In a 400 px high browser the list spans 30 to 370, and the name box below it 374 to 396.
        listComponent->setBounds (left, y, usable, browser.getHeight() - 60);
        y = listComponent->getBottom() + 4;
    }

    // Starts 50 px further right than the list but ends at the same edge.
    if (filenameBox != nullptr)
        filenameBox->setBounds (58, y, usable - 50, controlsHeight);
}

juce::Button* PanelPainter::createFilenameComponentBrowseButton (const juce::String& text)
{
    return new juce::TextButton (text, "click to browse for a different file");
}

void PanelPainter::layoutFilenameComponent (juce::FilenameComponent& component, juce::ComboBox* filenameBox,
                                            juce::Button* browseButton)
{
    // The height has to be set before the width is fitted, because the fitted width depends on it.
    // The 80 px remain for a button that is not a TextButton. Neither the button nor the box may
    // be null.
    browseButton->setSize (80, component.getHeight());

    if (auto* textButton = dynamic_cast<juce::TextButton*> (browseButton))
        textButton->changeWidthToFitText();

    // Comes after the final width is known; the box then takes what is left up to the button's
    // left edge.
    browseButton->setTopRightPosition (component.getWidth(), 0);
    filenameBox->setBounds (0, 0, browseButton->getX(), component.getHeight());
}

//==============================================================================
void PanelPainter::drawPropertyPanelSectionHeader (const BaseLookAndFeel& lf, juce::Graphics& g,
                                                   const juce::String& name, bool isOpen, int width, int height)
{
    // A height of 20 gives a 15 px chevron area indented by 2.5 px, with the name starting at 22.
    const auto buttonSize = (float)height * 0.75f;
    const auto buttonIndent = (float)height * 0.125f;
    drawTreeviewPlusMinusBox (lf, g, { buttonIndent, buttonIndent, buttonSize, buttonSize }, isOpen);

    const auto textX = (int)((float)height * 0.25f + buttonSize + 2.0f);
    g.setColour (lf.textColour);
    g.setFont (lf.boldFont);
    g.drawText (name, textX, 0, width - textX - 4, height, juce::Justification::centredLeft, true);
}

void PanelPainter::drawPropertyComponentBackground (const BaseLookAndFeel& lf, juce::Graphics& g, int width, int height)
{
    g.setColour (lf.contentBackgroundColour);
    // The bottom pixel row is left unpainted, so what lies behind shows as a dividing line between
    // properties.
    g.fillRect (0, 0, width, height - 1);
}

void PanelPainter::drawPropertyComponentLabel (BaseLookAndFeel& lf, juce::Graphics& g,
                                               juce::PropertyComponent& component)
{
    g.setColour (lf.textColour.withMultipliedAlpha (component.isEnabled() ? 1.0f : 0.6f));
    g.setFont (lf.defaultFont);

    // Asked through the look-and-feel rather than computed here, so label and editor agree on the
    // split. The label ends 2 px before the content.
    const auto content = lf.getPropertyComponentContentPosition (component);
    g.drawFittedText (component.getName(), 3, content.getY(), content.getX() - 5, content.getHeight(),
                      juce::Justification::centredLeft, 2);
}

juce::Rectangle<int> PanelPainter::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    // The label gets a third of the width, capped at 200: a 450 px row gives 150, a 900 px row
    // 200. The content keeps 1 px free at the top and right and 2 px at the bottom.
    const auto labelWidth = juce::jmin (200, component.getWidth() / 3);
    return { labelWidth, 1, component.getWidth() - labelWidth - 1, component.getHeight() - 3 };
}

//==============================================================================
void PanelPainter::drawTableHeaderBackground (const BaseLookAndFeel& lf, juce::Graphics& g,
                                              juce::TableHeaderComponent& header)
{
    g.fillAll (lf.windowBackgroundColour);

    auto area = header.getLocalBounds();
    g.setColour (lf.outlineColour);
    g.fillRect (area.removeFromBottom (1));

    // Counts visible columns only, as the positions are indexed that way too. The lines reuse the
    // outline colour set above.
    for (int i = header.getNumColumns (true); --i >= 0;)
        g.fillRect (header.getColumnPosition (i).removeFromRight (1));
}

void PanelPainter::drawTableHeaderColumn (const BaseLookAndFeel& lf, juce::Graphics& g, const juce::String& columnName,
                                          int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags)
{
    // Pressed takes precedence over hover; with neither, the header background stays visible.
    if (isMouseDown)
        g.fillAll (lf.controlDownColour);
    else if (isMouseOver)
        g.fillAll (lf.controlHoverColour);

    juce::Rectangle<int> area (width, height);
    area.removeFromLeft (4);

    const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const auto backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;

    if ((columnFlags & juce::TableHeaderComponent::sortable) != 0 && (forwards || backwards))
    {
        juce::Path arrow;

        // The y axis runs downwards, so the forwards triangle has its tip at the top and the
        // backwards one at the bottom.
        if (forwards)
            arrow.addTriangle (0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f);
        else
            arrow.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);

        g.setColour (lf.textColour);
        // Taking the strip out of area also shortens the space for the name, so the text must be
        // drawn afterwards. A height of 24 gives a 12 px strip, reduced to 8 by 20, and keeping
        // the proportions makes the arrow 8 by 8.
        g.fillPath (arrow,
                    arrow.getTransformToScaleToFit (area.removeFromRight (height / 2).reduced (2).toFloat(), true));
    }

    g.setColour (lf.textColour);
    g.setFont (lf.defaultFont);
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}

} // namespace cmn
