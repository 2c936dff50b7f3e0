/*
 * Builds alert boxes that report their visibility to the look-and-feel host, paints them together
 * with call-outs, bubbles and tooltips, and makes the shadows and focus outlines of floating
 * windows. The painter keeps no state of its own: colours, font and sizes come from the
 * look-and-feel passed in, or from the alert's own colour ids. Measuring and drawing a tooltip go
 * through the same text layout, so its lines break alike in both.
 */
#include "common/ui/AlertPainter.h"

#include "common/ui/BaseLookAndFeel.h"
#include "common/ui/LookAndFeelHost.h"

namespace cmn
{

namespace
{
/** An alert box that counts as a shown message for the application while it is visible, so that background
    work (the device scan) waits for the user's answer.
*/
class AppBaseAlertWindow : public juce::AlertWindow
{
public:
    AppBaseAlertWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType iconType,
                        juce::Component* owner, std::shared_ptr<LookAndFeelHost> frame)
        : juce::AlertWindow (title, message, iconType, owner)
        , host (std::move (frame))
    {
        // The framework keeps the message in a label for screen readers and hides it with transparent colours,
        // which the colour lookup never reads back: without this the message would show twice. Fully
        // transparent, the label still serves accessibility but paints nothing.
        for (auto* child : getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                label->setAlpha (0.0f);
    }

    ~AppBaseAlertWindow() override
    {
        // A box deleted while visible still holds its count, and visibility calls made by the base
        // destructors no longer reach this class, so the count is given back here.
        if (counted)
            host->messageHidden();
    }

    void visibilityChanged() override
    {
        juce::AlertWindow::visibilityChanged();

        // The callback may come without a real change of state; comparing with the flag keeps each
        // messageShown paired with one messageHidden.
        if (isVisible() != counted)
        {
            counted = isVisible();
            counted ? host->messageShown() : host->messageHidden();
        }
    }

private:
    // Shared ownership keeps the host alive for the last messageHidden in the destructor.
    std::shared_ptr<LookAndFeelHost> host;
    // True between a messageShown and its matching messageHidden.
    bool counted = false;
};

juce::KeyPress firstLetterKey (const juce::String& text)
{
    // An empty text yields key code 0, which is no valid key, so such a button simply has no
    // letter shortcut.
    return juce::KeyPress ((int)juce::CharacterFunctions::toLowerCase (text[0]), 0, 0);
}
} // namespace

// The result tells which button was pressed: a single button returns 0, two return 1 and 0, three
// return 1, 2 and 0, so the last button, the one on Escape, is always 0. Any other count gives a
// box without buttons. The box is allocated here and handed to the caller.
juce::AlertWindow* AlertPainter::createAlertWindow (const juce::String& title, const juce::String& message,
                                                    const juce::String& button1, const juce::String& button2,
                                                    const juce::String& button3, juce::MessageBoxIconType iconType,
                                                    int numButtons, juce::Component* associatedComponent)
{
    auto host = LookAndFeelHost::get();

    if (associatedComponent == nullptr)
        associatedComponent = host->getClientComponent();

    auto* alert = new AppBaseAlertWindow (title, message, iconType, associatedComponent, host);

    if (numButtons == 1)
    {
        alert->addButton (button1, 0, juce::KeyPress (juce::KeyPress::returnKey),
                          juce::KeyPress (juce::KeyPress::escapeKey));
        return alert;
    }

    const auto firstKey = firstLetterKey (button1);
    auto secondKey = firstLetterKey (button2);

    // One letter can't press two buttons: with "Save" and "Skip" the S goes to the first, and the
    // second is left without a letter.
    if (secondKey == firstKey)
        secondKey = juce::KeyPress();

    if (numButtons == 2)
    {
        alert->addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), firstKey);
        alert->addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), secondKey);
    }
    else if (numButtons == 3)
    {
        // With three choices Return is bound to none of them, and the third button answers to
        // Escape alone.
        alert->addButton (button1, 1, firstKey);
        alert->addButton (button2, 2, secondKey);
        alert->addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }

    return alert;
}

void AlertPainter::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                 juce::TextLayout& textLayout)
{
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));

    auto iconSpaceUsed = 0;
    // The icon is sized from this square, at most 130 pixels. When extra components or a third
    // button take up room, the text height limits it too: a text 40 high gives 90.
    auto areaSize = juce::jmin (alert.getHeight() + 20, 130);

    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        areaSize = juce::jmin (areaSize, textArea.getHeight() + 50);

    const auto type = alert.getAlertType();

    if (type == juce::MessageBoxIconType::WarningIcon || type == juce::MessageBoxIconType::InfoIcon ||
        type == juce::MessageBoxIconType::QuestionIcon)
    {
        // Integer arithmetic throughout: a square of 130 gives a side of 130 - 2 * 32 = 66, placed
        // at x = 32 - 13 - 8 = 11 and y = 32 - 13 = 19.
        const auto side = areaSize - 2 * (areaSize / 4);
        const juce::Rectangle<float> icon ((float)(areaSize / 4 - areaSize / 10 - areaSize / 16),
                                           (float)(areaSize / 4 - areaSize / 10), (float)side, (float)side);
        juce::Path shape;
        juce::Colour colour;
        juce::String character;
        auto characterArea = icon;

        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            colour = juce::Colour (0xFFEF5B56);
            character = "!";
            shape.addTriangle (icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(),
                               icon.getBottom());
            // Rounded before the character is added, so that only the triangle's corners are
            // affected.
            shape = shape.createPathWithRoundedCorners (5.0f);
            // A triangle is widest at the bottom, so the mark moves down by an eighth of the side
            // to sit in its broad part.
            characterArea = characterArea.translated (0.0f, (float)side / 8.0f);
        }
        else
        {
            const auto info = type == juce::MessageBoxIconType::InfoIcon;
            colour = info ? juce::Colour (0xFF0F79FC) : juce::Colour (0xFFFFD264);
            character = info ? "i" : "?";
            shape.addEllipse (icon);
        }

        // The character is cut out of the shape.
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (juce::Font ((float)side * 0.9f, juce::Font::bold), character, characterArea.getX(),
                              characterArea.getY(), characterArea.getWidth(), characterArea.getHeight(),
                              juce::Justification::centred, 1);
        glyphs.createPath (shape);
        // With even-odd filling, the area covered by both shape and character stays empty, and the
        // background shows through as the letter.
        shape.setUsingNonZeroWinding (false);

        g.setColour (colour);
        g.fillPath (shape);

        // Moves the text clear of the icon, which ends at x = 77 for the full square of 130.
        // Without an icon the text keeps its whole area.
        iconSpaceUsed = 80;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, juce::Rectangle<int> (textArea.getX() + iconSpaceUsed, textArea.getY(),
                                              textArea.getWidth() - iconSpaceUsed, textArea.getHeight())
                            .toFloat());

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (0, 0, alert.getWidth(), alert.getHeight());
}

juce::Array<int> AlertPainter::getWidthsForTextButtons (BaseLookAndFeel& lf,
                                                        const juce::Array<juce::TextButton*>& buttons)
{
    const auto height = lf.getAlertWindowButtonHeight();
    juce::Array<int> widths;

    // The widths are in the order of the buttons, each fitted to its own text.
    for (auto* button : buttons)
        widths.add (lf.getTextButtonWidthToFitText (*button, height));

    return widths;
}

int AlertPainter::getAlertWindowButtonHeight (const BaseLookAndFeel& lf)
{
    return juce::roundToInt (1.8 * lf.fontHeightUnit);
}

//==============================================================================
void AlertPainter::drawCallOutBoxBackground (const BaseLookAndFeel& lf, juce::CallOutBox& box, juce::Graphics& g,
                                             const juce::Path& path, juce::Image& cachedImage)
{
    // The shadow is rendered once and kept in the caller's image. A new path, size or shadow
    // colour shows only after that image has been reset to null.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadow (cachedImage);
        juce::DropShadow (lf.shadowColour, 8, { 0, 2 }).drawForPath (shadow, path);
    }

    // Images are drawn with the opacity of the current colour, so an opaque one is set to get the
    // shadow at full strength.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    g.setColour (lf.windowBackgroundColour);
    g.fillPath (path);

    g.setColour (lf.outlineColour);
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

void AlertPainter::drawBubble (const BaseLookAndFeel& lf, juce::Graphics& g, const juce::Point<float>& tip,
                               const juce::Rectangle<float>& body)
{
    juce::Path bubble;
    // The half-pixel inset puts the one-pixel outline on whole pixels. The second rectangle is the
    // room the bubble may use, and it must include the tip or the arrow could not reach it. The
    // arrow's base is at most a fifth of the shorter side: a body of 60 by 40 gives 8.
    bubble.addBubble (body.reduced (0.5f), body.getUnion ({ tip.x, tip.y, 1.0f, 1.0f }), tip, 5.0f,
                      juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));

    g.setColour (lf.windowBackgroundColour);
    g.fillPath (bubble);

    g.setColour (lf.outlineColour);
    g.strokePath (bubble, juce::PathStrokeType (1.0f));
}

//==============================================================================
juce::TextLayout AlertPainter::layoutTooltipText (const BaseLookAndFeel& lf, const juce::String& text,
                                                  juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, lf.defaultFont, colour);

    juce::TextLayout layout;
    // Lines are at most 400 pixels wide and broken to similar lengths, rather than leaving a short
    // last one.
    layout.createLayoutWithBalancedLineLengths (attributed, 400.0f);
    return layout;
}

juce::Rectangle<int> AlertPainter::getTooltipBounds (const BaseLookAndFeel& lf, const juce::String& tipText,
                                                     juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    // The colour has no influence on the size, so any will do for measuring.
    const auto layout = layoutTooltipText (lf, tipText, juce::Colours::black);
    // The added half makes the rounding go up, so the text is not cut short: a width of 100.2 with
    // its margin of 14 becomes 115.
    const auto w = juce::roundToInt (layout.getWidth() + 14.0f + 0.5f);
    const auto h = juce::roundToInt (layout.getHeight() + 6.0f + 0.5f);

    // The tip opens towards the middle of the parent area. In an area from 0 to 1000, a tip 115
    // wide for x = 800 starts at 800 - 127 = 673, and for x = 200 at 224. The final constraint
    // moves it inside when it would still stick out.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void AlertPainter::drawTooltip (const BaseLookAndFeel& lf, juce::Graphics& g, const juce::String& text, int width,
                                int height)
{
    const auto dark = lf.isDarkTheme();
    g.fillAll (dark ? lf.controlColour : lf.windowBackgroundColour);

    g.setColour (dark ? lf.textColour.withAlpha (0.5f) : lf.outlineColour);
    g.drawRect (0, 0, width, height, 1);

    layoutTooltipText (lf, text, lf.textColour).draw (g, { (float)width, (float)height });
}

//==============================================================================
std::unique_ptr<juce::DropShadower> AlertPainter::createDropShadower (const BaseLookAndFeel& lf)
{
    // The shadow colour is taken at this moment, so a later change of theme needs a new shadower.
    return std::make_unique<juce::DropShadower> (juce::DropShadow (lf.shadowColour, 10, { 0, 2 }));
}

std::unique_ptr<juce::FocusOutline> AlertPainter::createFocusOutline (const BaseLookAndFeel& lf)
{
    // The focus outline is the accent at half strength, as on every focused control.
    struct Outline : public juce::FocusOutline::OutlineWindowProperties
    {
        explicit Outline (juce::Colour c)
            : colour (c)
        {
        }

        juce::Rectangle<int> getOutlineBounds (juce::Component& component) override
        {
            // The outline window is placed in screen coordinates, exactly over the component.
            return component.getScreenBounds();
        }

        void drawOutline (juce::Graphics& g, int width, int height) override
        {
            g.setColour (colour);
            // The two-pixel stroke is centred on the window's edge, so its outer half is clipped
            // away.
            g.drawRoundedRectangle ({ (float)width, (float)height }, 3.0f, 2.0f);
        }

        juce::Colour colour;
    };

    return std::make_unique<juce::FocusOutline> (std::make_unique<Outline> (lf.accentColour.withAlpha (0.5f)));
}

} // namespace cmn
