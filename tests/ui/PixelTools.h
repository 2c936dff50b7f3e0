#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>

namespace test
{

/** A software image of the size, cleared to the colour, painted by the function. */
inline juce::Image drawImage (int width, int height, const std::function<void (juce::Graphics&)>& painter,
                              juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    if (! background.isTransparent())
        g.fillAll (background);

    painter (g);
    return image;
}

/** Whether two colours agree channel by channel within the tolerance. */
inline bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** Whether two colours agree in red, green and blue within the tolerance, whatever their alpha. */
inline bool sameRgb (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return sameColour (a.withAlpha ((juce::uint8)255), b.withAlpha ((juce::uint8)255), tolerance);
}

inline std::string describe (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}

/** The smallest rectangle holding every pixel that passes the test (empty when none does). */
inline juce::Rectangle<int> boundsOf (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
{
    juce::Rectangle<int> bounds;
    bool any = false;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test (image.getPixelAt (x, y)))
            {
                bounds = any ? bounds.getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);
                any = true;
            }

    return bounds;
}

/** How many pixels pass the test. */
inline int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
{
    int n = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;

    return n;
}

/** The most opaque pixel (the first of them in reading order). */
inline juce::Colour strongestPixel (const juce::Image& image)
{
    juce::Colour strongest;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                strongest = image.getPixelAt (x, y);

    return strongest;
}

inline bool isPainted (juce::Colour c)
{
    return c.getAlpha() > 0;
}

/** Magenta and red are the colour lookup's answers for ids no painter should need. */
inline bool looksLikeAnAlarmColour (juce::Colour c)
{
    const auto strong = c.getAlpha() > 60;
    const auto magenta = c.getRed() > 200 && c.getBlue() > 200 && c.getGreen() < 60;
    const auto red = c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60;
    return strong && (magenta || red);
}

} // namespace test
