/*
 * Paints and sizes buttons for a JUCE look-and-feel, taking colours, default font and gradient
 * strength from the BaseLookAndFeel passed in. A face starts in paintButtonFace, which gets its
 * colours from getButtonColours and fills through fillFace; captions of text and popup menu
 * buttons both end in drawFittedButtonText. Toggle and drawable buttons call back into the
 * look-and-feel for their tick box or face instead of calling the functions here directly. The two
 * switches share getSwitchColours. No state is kept between calls, and drawing order matters
 * because later strokes and text cover earlier fills.
 */
#include "common/ui/ButtonPainter.h"

#include "common/ui/BaseLookAndFeel.h"

namespace cmn
{

namespace
{
// One joined edge is enough to send paintButtonFace to its rounded path instead of the plain
// rectangle.
bool isConnected (const juce::Button& button)
{
    return button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop() ||
           button.isConnectedOnBottom();
}

// Only selects the fill; the caller draws the shape afterwards. The gradient runs from the
// brightened colour at top to the plain face at bottom, so both values must be in the same
// coordinates as the shape drawn next.
void fillFace (juce::Graphics& g, juce::Colour face, bool gradient, float gradientAmount, float top, float bottom)
{
    if (gradient)
        g.setGradientFill (juce::ColourGradient::vertical (face.brighter (gradientAmount), top, face, bottom));
    else
        g.setColour (face);
}
} // namespace

// Works out both colours from the state flags alone, without a button at hand. Toggled buttons
// build on the accent colour, the others on the control colours, and keyboard focus gives either
// kind the same half-transparent accent outline, even when disabled.
void ButtonPainter::getButtonColours (const BaseLookAndFeel& lf, bool isEnabled, bool isToggled, bool hasFocus,
                                      bool isDown, bool isHighlighted, juce::Colour& face, juce::Colour& outline)
{
    if (isToggled)
    {
        // withMultipliedAlpha scales the alpha the palette colour already has, whereas withAlpha
        // on the outline replaces it.
        face = lf.accentColour.withMultipliedAlpha (isEnabled ? 1.0f : 0.5f);
        outline = hasFocus ? lf.accentColour.withAlpha (0.5f)
                           : lf.accentColour.darker (0.25f).withAlpha (isEnabled ? 0.8f : 0.2f);

        // The accent has no separate hover or pressed entry in the palette, so the state shows as
        // a shift away from the face's own brightness. Pressed is tested first because the pointer
        // is normally over a pressed button too.
        if (isDown)
            face = face.contrasting (0.2f);
        else if (isHighlighted)
            face = face.contrasting (0.1f);

        return;
    }

    // A disabled button ignores the pressed and hover flags and stays at the half-strength control
    // colour.
    if (isEnabled)
        face = isDown ? lf.controlDownColour : (isHighlighted ? lf.controlHoverColour : lf.controlColour);
    else
        face = lf.controlColour.withMultipliedAlpha (0.5f);

    outline = hasFocus ? lf.accentColour.withAlpha (0.5f) : lf.controlOutlineColour.withAlpha (isEnabled ? 0.8f : 0.2f);
}

// Resolves the colours, then takes one of two routes: a square rectangle for a button standing
// alone, or a path with selected round corners for one joined to a neighbour.
void ButtonPainter::paintButtonFace (BaseLookAndFeel& lf, juce::Graphics& g, juce::Button& button, bool drawOutline,
                                     bool isHighlighted, bool isDown, juce::Colour overrideColour)
{
    const auto toggled = button.getToggleState();
    juce::Colour face, outline;
    // Passing false to hasKeyboardFocus counts focus on the button itself, not on a child
    // component.
    getButtonColours (lf, button.isEnabled(), toggled, button.hasKeyboardFocus (false), isDown, isHighlighted, face,
                      outline);

    // The override applies to toggled buttons only, and a fully transparent colour means that
    // there is none.
    const auto overridden = toggled && ! overrideColour.isTransparent();

    // Replaces both colours after the state has been worked into them, so an overridden face looks
    // the same when hovered, pressed or disabled.
    if (overridden)
        face = outline = overrideColour;

    // Only a toggled button in the palette's accent is shaded; untoggled and overridden faces are
    // flat.
    const auto gradient = toggled && ! overridden;
    const auto w = (float)button.getWidth();
    const auto h = (float)button.getHeight();

    if (! isConnected (button))
    {
        fillFace (g, face, gradient, lf.gradientAmount, 0.0f, h);
        g.fillRect (button.getLocalBounds());

        if (drawOutline)
        {
            g.setColour (outline);
            g.drawRect (button.getLocalBounds(), 1);
        }

        return;
    }

    // The path below is one unit smaller than the button each way, so at a size of one or less it
    // would have no area.
    if (w <= 1.0f || h <= 1.0f)
        return;

    // Square corners where the button meets its neighbours, round ones on the outside of the group.
    const auto left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    juce::Path shape;
    // The half-unit inset centres the outline on pixel middles: at a width of 100 the path runs
    // from 0.5 to 99.5, and the one-unit stroke covers 0 to 1 and 99 to 100. A corner is round
    // only if neither edge meeting there is joined, so a button joined on its right keeps both
    // left corners round and both right ones square.
    shape.addRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 4.0f, ! (left || top), ! (right || top),
                               ! (left || bottom), ! (right || bottom));

    fillFace (g, face, gradient, lf.gradientAmount, 0.0f, h);
    g.fillPath (shape);

    if (drawOutline)
    {
        g.setColour (outline);
        g.strokePath (shape, juce::PathStrokeType (1.0f));
    }
}

//==============================================================================
juce::Font ButtonPainter::getTextButtonFont (BaseLookAndFeel& lf, int buttonHeight)
{
    // Text takes 60% of the button height but never exceeds the default font: a height of 24
    // allows 14.4, and a taller button stops growing its text at the default size.
    return lf.defaultFont.withHeight (juce::jmin ((float)buttonHeight * 0.6f, lf.defaultFont.getHeight()));
}

// Adds the button height to the text width as padding, so centred text has about half the height
// free on each side. The font is asked of the look-and-feel, not taken from getTextButtonFont
// above.
int ButtonPainter::getTextButtonWidthToFitText (BaseLookAndFeel& lf, juce::TextButton& button, int buttonHeight)
{
    return buttonHeight + lf.getTextButtonFont (button, buttonHeight).getStringWidth (button.getButtonText());
}

// Fits the caption between leftX and rightX on at most two lines. cornerBase, together with the
// height, limits the corner size from which the side indents are derived.
void ButtonPainter::drawFittedButtonText (BaseLookAndFeel& lf, juce::Graphics& g, juce::Button& button, int leftX,
                                          int rightX, int cornerBase, juce::Justification justification)
{
    const auto height = button.getHeight();
    const auto font = getTextButtonFont (lf, height);
    g.setFont (font);
    g.setColour ((button.getToggleState() ? juce::Colours::white : lf.textColour)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // Tall buttons lose four pixels above and below, short ones less: a height of 10 gives an
    // indent of 3 and leaves 4 for the text.
    const auto yIndent = juce::jmin (4, juce::roundToInt ((float)height * 0.3f));
    const auto cornerSize = juce::jmin (cornerBase, height) / 2;
    const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // A joined side needs less room, so its share of the corner is halved. With height 24, a 14.4
    // font and a cornerBase of at least 24, cornerSize is 12 and fontHeight 9: a free side gets
    // min(9, 2 + 6) = 8, a joined one min(9, 2 + 3) = 5.
    const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = rightX - leftX - leftIndent - rightIndent;

    // When the indents use up the span, the caption is left out.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftX + leftIndent, yIndent, textWidth, height - yIndent * 2,
                          justification, 2);
}

void ButtonPainter::drawButtonText (BaseLookAndFeel& lf, juce::Graphics& g, juce::TextButton& button)
{
    // The button's own width is the corner base, so a button narrower than it is high gets smaller
    // indents.
    drawFittedButtonText (lf, g, button, 0, button.getWidth(), button.getWidth(), juce::Justification::centred);
}

void ButtonPainter::drawPopupMenuButtonText (BaseLookAndFeel& lf, juce::Graphics& g, juce::Button& button, int leftX,
                                             int rightX, juce::Justification justification)
{
    // Here rightX doubles as the corner base, so the indents depend on where the text ends, not on
    // the length of the span.
    drawFittedButtonText (lf, g, button, leftX, rightX, rightX, justification);
}

//==============================================================================
void ButtonPainter::drawToggleButton (BaseLookAndFeel& lf, juce::Graphics& g, juce::ToggleButton& button,
                                      bool isHighlighted, bool isDown)
{
    // With true, focus on a child component also counts, unlike in paintButtonFace.
    if (button.hasKeyboardFocus (true))
    {
        g.setColour (lf.accentColour.withAlpha (0.5f));
        g.drawRect (button.getLocalBounds(), 1);
    }

    const auto height = (float)button.getHeight();
    // Box and caption share this size, so both shrink on a low button and stop growing at the
    // default font height.
    const auto boxSize = juce::jmin (height * 0.75f, lf.defaultFont.getHeight());
    const auto tickWidth = boxSize * 1.1f;

    // The cell starts at x = 4 and is centred vertically. Height 24 with a default font of 15
    // gives boxSize 15, tickWidth 16.5 and y = 3.75.
    lf.drawTickBox (g, button, 4.0f, (height - tickWidth) * 0.5f, tickWidth, tickWidth, button.getToggleState(),
                    button.isEnabled(), isHighlighted, isDown);

    g.setColour (lf.textColour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (lf.defaultFont.withHeight (boxSize));

    // Starts the text just past the tick cell: a tickWidth of 16.5 ends at 20.5 and puts the text
    // at 21. Two more pixels stay free at the right edge.
    const auto textX = (int)tickWidth + 5;
    g.drawFittedText (button.getButtonText(), textX, 0, button.getWidth() - textX - 2, button.getHeight(),
                      juce::Justification::centredLeft, 10);
}

void ButtonPainter::drawTickBox (BaseLookAndFeel& lf, juce::Graphics& g, float x, float y, float w, float h,
                                 bool ticked, bool isEnabled, bool isHighlighted, bool isDown)
{
    // The square takes three quarters of the cell's width and sits at its left, with 60% of the
    // spare height above it. A 16 by 16 cell gives a side of 12, placed 2.4 below the top.
    const auto side = w * 0.75f;
    const juce::Rectangle<float> box (x, y + (h - side) * 0.6f, side, side);

    if (! ticked)
    {
        auto face = isDown ? lf.controlDownColour : (isHighlighted ? lf.controlHoverColour : lf.controlColour);

        if (! isEnabled)
            face = face.withMultipliedAlpha (0.5f);

        g.setColour (face);
        g.fillRect (box);
        g.setColour (lf.outlineColour);
        g.drawRect (box, 1.0f);
        return;
    }

    // From here the box is ticked and uses the same accent, dimming and contrast steps as a
    // toggled button face, but with a gradient four times as strong.
    auto face = lf.accentColour.withMultipliedAlpha (isEnabled ? 1.0f : 0.5f);

    if (isDown)
        face = face.contrasting (0.2f);
    else if (isHighlighted)
        face = face.contrasting (0.1f);

    g.setGradientFill (
        juce::ColourGradient::vertical (face.brighter (4.0f * lf.gradientAmount), box.getY(), face, box.getBottom()));
    g.fillRect (box);
    g.setColour (lf.accentColour.darker (0.25f));
    g.drawRect (box, 1.0f);

    // The tick in an eight-unit square laid over the whole cell.
    juce::Path tick;
    // In a 16 by 16 cell these points land at (2, 6.4), (5, 12) and (10.2, 3.2), inside the
    // smaller box.
    tick.startNewSubPath (1.0f, 3.2f);
    tick.lineTo (2.5f, 6.0f);
    tick.lineTo (5.1f, 1.6f);

    // Taking the alpha of the face makes the tick fade together with a disabled box.
    g.setColour (juce::Colours::white.withAlpha (face.getFloatAlpha()));
    // The transform moves the points before they are stroked, so the line stays two units thick at
    // any cell size.
    g.strokePath (tick, juce::PathStrokeType (2.0f),
                  juce::AffineTransform::scale (w / 8.0f, h / 8.0f).translated (x, y));
}

void ButtonPainter::changeToggleButtonWidthToFitText (BaseLookAndFeel& lf, juce::ToggleButton& button)
{
    const auto height = button.getHeight();
    // Measures at the full default font size, which drawToggleButton never exceeds. The rest is
    // room for box and margins: a 60-pixel text at height 20 gives 60 + 20 + 32 = 112. The height
    // is left as it is.
    button.setSize (lf.defaultFont.getStringWidth (button.getButtonText()) + juce::jmin (height, 24) + 32, height);
}

//==============================================================================
void ButtonPainter::drawDrawableButton (BaseLookAndFeel& lf, juce::Graphics& g, juce::DrawableButton& button,
                                        bool isHighlighted, bool isDown)
{
    // The other styles get a flat fill only while pressed or hovered; at rest nothing is drawn,
    // and what lies behind stays visible.
    if (button.getStyle() != juce::DrawableButton::ImageAboveTextLabel)
    {
        if (isDown)
            g.fillAll (lf.controlDownColour);
        else if (isHighlighted)
            g.fillAll (lf.controlHoverColour);

        return;
    }

    lf.paintButtonFace (g, button, true, isHighlighted, isDown);

    // The caption takes the bottom quarter: at height 80 it is 20 high, starts at 59 and has its
    // font capped at 16.
    const auto textHeight = juce::roundToInt ((float)button.getHeight() * 0.25f);

    if (textHeight < 1)
        return;

    g.setFont (lf.defaultFont.withHeight ((float)juce::jmin (16, textHeight)));
    // findColour prefers a colour set on the button itself over the look-and-feel's.
    g.setColour (button
                     .findColour (button.getToggleState() ? juce::DrawableButton::textColourOnId
                                                          : juce::DrawableButton::textColourId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.4f));
    g.drawFittedText (button.getButtonText(), 2, button.getHeight() - textHeight - 1, button.getWidth() - 4, textHeight,
                      juce::Justification::centred, 1);
}

// Draws up to two layers with the same transform: the image itself, then its alpha channel filled
// with the overlay colour.
void ButtonPainter::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW,
                                     int imageH, const juce::Colour& overlayColour, float imageOpacity,
                                     juce::ImageButton& button)
{
    if (image == nullptr || ! image->isValid())
        return;

    // Dims the image layer only; the overlay is drawn with its own alpha.
    if (! button.isEnabled())
        imageOpacity *= 0.3f;

    // Stretches each axis on its own without keeping proportions: a 32 by 16 image in a 64 by 64
    // area is scaled by 2 and by 4.
    const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                               .getTransformToFit (image->getBounds().toFloat(),
                                                   juce::Rectangle<int> (imageX, imageY, imageW, imageH).toFloat());

    // An opaque overlay would cover the image through the same mask, so the first layer is
    // skipped.
    if (! overlayColour.isOpaque())
    {
        g.setOpacity (imageOpacity);
        g.drawImageTransformed (*image, transform, false);
    }

    if (! overlayColour.isTransparent())
    {
        g.setColour (overlayColour);
        g.drawImageTransformed (*image, transform, true);
    }
}

//==============================================================================
ButtonPainter::SwitchColours ButtonPainter::getSwitchColours (const BaseLookAndFeel& lf, juce::Button& button,
                                                              bool isMouseOver, bool isMouseDown, bool redWhenOn)
{
    // Focus brightens track and thumb alike, whereas hover and press change only the track.
    const auto focused = button.hasKeyboardFocus (false);
    const auto enabled = button.isEnabled();
    const auto onColour = redWhenOn ? juce::Colour (0xFF87090C) : lf.accentColour;

    auto track = (button.getToggleState() ? onColour : lf.windowBackgroundColour)
                     .withMultipliedBrightness (focused ? 1.3f : 0.9f)
                     .withMultipliedAlpha (enabled ? 0.9f : 0.5f);

    if (isMouseDown)
        track = track.contrasting (0.2f);
    else if (isMouseOver)
        track = track.contrasting (0.1f);

    // redWhenOn makes the enabled thumb fully opaque in the off state too, since the toggle state
    // is not consulted here.
    const auto thumb = lf.barBackgroundColour.withMultipliedBrightness (focused ? 1.3f : 0.9f)
                           .withMultipliedAlpha (! enabled ? 0.5f : (redWhenOn ? 1.0f : 0.9f));

    return { track, thumb };
}

// Puts a sliding switch at the right end of the button and the caption in the space left of it.
// All track measures follow from the height, so a wider button only gains text room.
void ButtonPainter::drawSwitchButton (BaseLookAndFeel& lf, juce::Graphics& g, juce::Button& button, bool isMouseOver,
                                      bool isMouseDown, bool leftJustifiedText, bool redWhenOn)
{
    const auto width = (float)button.getWidth();
    const auto height = (float)button.getHeight();

    if (width <= 0.0f || height <= 0.0f)
        return;

    const auto colours = getSwitchColours (lf, button, isMouseOver, isMouseDown, redWhenOn);
    const auto on = button.getToggleState();

    const auto trackHeight = height / 2.0f;
    const auto trackWidth = trackHeight * 3.0f;
    const auto corner = juce::jmin (trackHeight * 0.45f, 15.0f);
    const auto lineWidth = corner * 0.1f;
    // For a 100 by 24 button the track is 36 by 12 with a corner of 5.4, starting at x = 100 -
    // 41.4 = 58.6 and y = 6; the gap on the right equals the corner.
    const juce::Rectangle<float> track (width - (corner + trackWidth), (height - trackHeight) / 2.0f, trackWidth,
                                        trackHeight);

    if (on)
    {
        g.setGradientFill (juce::ColourGradient::vertical (colours.track.brighter (2.0f * lf.gradientAmount),
                                                           track.getY(), colours.track, track.getBottom()));
        g.fillRoundedRectangle (track, corner);
    }
    else
    {
        // On a dark theme the off track uses a lightened control colour, so the computed track
        // colour serves only the light theme here.
        g.setColour (lf.isDarkTheme() ? lf.controlColour.brighter (0.15f) : colours.track);
        g.fillRoundedRectangle (track, corner);
        g.setColour (lf.outlineColour);
        g.drawRoundedRectangle (track, corner, lineWidth);
    }

    // The thumb is a square as high as the track. In the example above it starts at 82.6 when on
    // and at 58.6 when off.
    const auto thumb = on ? track.withTrimmedLeft (trackWidth - trackHeight) : track.withWidth (trackHeight);
    g.setColour (colours.thumb);
    g.fillRoundedRectangle (thumb, corner);
    g.setColour (lf.outlineColour);
    g.drawRoundedRectangle (thumb, corner, lineWidth);

    if (button.getButtonText().isEmpty())
        return;

    g.setColour (lf.textColour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (lf.defaultFont);

    // The text starts at x = 4. With the track at 58.6, left-justified text gets 54 pixels;
    // right-justified text gets 50 and so ends further from the track.
    const auto textWidth = leftJustifiedText ? track.getX() - 4.0f : juce::jmax (track.getX() - 8.0f, 0.0f);
    g.drawFittedText (button.getButtonText(), 4, 0, (int)textWidth, (int)height,
                      leftJustifiedText ? juce::Justification::centredLeft : juce::Justification::centredRight, 2);
}

// Draws one pill across the whole button with the state written inside it; the button's own text
// is not used.
void ButtonPainter::drawOnOffSwitch (BaseLookAndFeel& lf, juce::Graphics& g, juce::Button& button, bool isMouseOver,
                                     bool isMouseDown)
{
    const auto colours = getSwitchColours (lf, button, isMouseOver, isMouseDown, false);
    // Limits the pill to 1.2 times the font height, so a tall button shows it centred with free
    // space above and below.
    const auto trackHeight = juce::jmin ((float)button.getHeight(), lf.defaultFont.getHeight() * 1.2f);
    const auto track = button.getLocalBounds().toFloat().withSizeKeepingCentre ((float)button.getWidth(), trackHeight);
    const auto corner = trackHeight * 0.5f;

    g.setColour (colours.track);
    g.fillRoundedRectangle (track, corner);
    g.setColour (lf.outlineColour);
    // Pulled in by half a pixel so that the one-pixel line stays within the filled track.
    g.drawRoundedRectangle (track.reduced (0.5f), corner, 1.0f);

    g.setColour (button.getToggleState() ? juce::Colours::white : lf.textColour);
    g.setFont (lf.defaultFont);
    g.drawText (button.getToggleState() ? "On" : "Off", track, juce::Justification::centred, false);
}

} // namespace cmn
