/*
 * Builds a button's normal and "on" pictures from one icon id and builds them again when something
 * that goes into them changes. The setters that alter the look compare with the stored values
 * first and call setImage only on a difference, while a change of look-and-feel rebuilds without a
 * test. paintButton chooses the background by style and toggle state; the base class places the
 * picture itself inside getImageBounds.
 */
#include "common/controls/SvgDrawableButton.h"
#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"

namespace cmn
{

SvgDrawableButton::SvgDrawableButton (int id, juce::DrawableButton::ButtonStyle buttonStyle, bool white, float margin,
                                      float alpha)
    : juce::DrawableButton ({}, buttonStyle)
    , iconAlpha (juce::jlimit (0.0f, 1.0f, alpha))
    , imageMargin (margin)
    , whiteWhenOn (white)
{
    // From a constructor this runs the setImage of this class, even if a derived class overrides
    // it.
    setImage (id);
}

SvgDrawableButton::SvgDrawableButton (int id, int alphaPercent, bool white)
    : SvgDrawableButton (id, juce::DrawableButton::ImageFitted, white, 0.15f, (float)alphaPercent / 100.0f)
{
}

void SvgDrawableButton::setImage (int id)
{
    imageId = id;
    ++imageBuilds;

    juce::Drawable *normal = nullptr, *normalOn = nullptr;
    // On a button face the "on" picture is requested in white whatever whiteWhenOn says.
    const bool white = getStyle() == juce::DrawableButton::ImageOnButtonBackground || whiteWhenOn;
    BinResManager::createButtonDrawables (id, &normal, nullptr, nullptr, nullptr, &normalOn, iconAlpha, nullptr,
                                          nullptr, nullptr, white);

    // An icon that is no SVG leaves both null: the button keeps its background and works without a picture.
    std::unique_ptr<juce::Drawable> n (normal), on (normalOn);
    // setImages keeps copies of its own, so the two originals can be deleted when this method
    // ends.
    setImages (n.get(), nullptr, nullptr, nullptr, on.get());
}

void SvgDrawableButton::setOnButtonBackground (bool onButtonBackground, bool outline)
{
    const auto wantedStyle =
        onButtonBackground ? juce::DrawableButton::ImageOnButtonBackground : juce::DrawableButton::ImageFitted;

    if (wantedStyle == getStyle() && outline == drawOutline)
        return;

    if (wantedStyle != getStyle())
        setButtonStyle (wantedStyle);

    drawOutline = outline;
    setImage (imageId);
    repaint();
}

void SvgDrawableButton::setIconAlpha (float alpha)
{
    // Limited before the comparison, so that 1.5 on an icon already at 1.0 counts as no change.
    alpha = juce::jlimit (0.0f, 1.0f, alpha);

    if (! juce::approximatelyEqual (alpha, iconAlpha))
    {
        iconAlpha = alpha;
        setImage (imageId);
    }
}

void SvgDrawableButton::setOnColour (bool white, juce::Colour colour)
{
    if (white != whiteWhenOn || colour != onColour)
    {
        whiteWhenOn = white;
        onColour = colour;
        setImage (imageId);
        repaint();
    }
}

juce::Rectangle<float> SvgDrawableButton::getImageBounds() const
{
    auto x = 0, y = 0, w = getWidth(), h = getHeight();

    if (getStyle() != juce::DrawableButton::ImageStretched)
    {
        // The margin comes from the height and is capped at 30% of each side. At 40 by 20 with
        // 0.15 it is 3, which leaves 34 by 14 at (3, 3). On a button face each inset is at least a
        // quarter of its side, which leaves 20 by 10 at (10, 5).
        const auto m = juce::roundToInt ((float)getHeight() * imageMargin);
        auto mx = juce::jmin (m, juce::roundToInt ((float)getWidth() * 0.3f));
        auto my = juce::jmin (m, juce::roundToInt ((float)getHeight() * 0.3f));

        if (getStyle() == juce::DrawableButton::ImageOnButtonBackground)
        {
            mx = juce::jmax (mx, getWidth() / 4);
            my = juce::jmax (my, getHeight() / 4);
        }
        else if (getStyle() == juce::DrawableButton::ImageAboveTextLabel)
        {
            h = juce::jmax (0, h - juce::jmin (juce::roundToInt ((float)getHeight() * 0.1f), 16));
        }

        h = juce::jmax (0, h - 2 * my);
        w = juce::jmax (0, w - 2 * mx);
        x += mx;
        y += my;
    }

    return juce::Rectangle<int> (x, y, w, h).toFloat();
}

void SvgDrawableButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    auto& lf = AppBase::getLookAndFeel();

    if (getStyle() == juce::DrawableButton::ImageOnButtonBackground)
    {
        lf.paintButtonFace (g, *this, drawOutline, isMouseOver, isButtonDown, onColour);
    }
    else if (getToggleState() && whiteWhenOn)
    {
        auto colour = onColour;
        auto gradient = false;

        // A transparent onColour, the default, stands for the theme's own "on" colour, drawn with
        // a gradient. A colour given to setOnColour is filled flat.
        if (colour.isTransparent())
        {
            juce::Colour outline;
            lf.getButtonColours (isEnabled(), true, hasKeyboardFocus (false), isButtonDown, isMouseOver, colour,
                                 outline);
            gradient = true;
        }

        lf.fillWithOptionalGradient (g, colour, 0, 0, getWidth(), getHeight(), gradient);
    }
    else
    {
        lf.drawDrawableButton (g, *this, isMouseOver, isButtonDown);
    }
}

void SvgDrawableButton::lookAndFeelChanged()
{
    juce::DrawableButton::lookAndFeelChanged();
    setImage (imageId);
}

void SvgDrawableButton::clicked()
{
    juce::DrawableButton::clicked();
    // A click that opened a popup leaves the button "down" until the mouse comes back; it should not look so.
    setState (juce::Button::buttonNormal);
    repaint();
}

} // namespace cmn
