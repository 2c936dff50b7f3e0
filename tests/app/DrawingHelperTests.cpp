/*
 * Checks cmn::DrawUtils by painting into transparent in-memory images and reading the pixels back,
 * so no window is involved. The spinner tests share a fixture that makes its own palette the
 * default look-and-feel before each test, draws the frame for a given millisecond counter and
 * probes the ring by angle. The other tests mostly compare the bounding box of the painted pixels
 * with a rectangle worked out by hand and then sample a few colours. Both approaches rest on the
 * images starting fully transparent, since any alpha above zero counts as painted.
 */
#include "common/app/DrawUtils.h"
#include "common/ui/StandardLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

juce::Image blankImage (int width, int height)
{
    // The fourth argument clears the pixels to transparent, which paintedBounds and the alpha
    // checks depend on. The software type keeps the pixels in ordinary memory, where getPixelAt
    // can read them.
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

/** The smallest rectangle holding every pixel that is not fully transparent. */
juce::Rectangle<int> paintedBounds (const juce::Image& image)
{
    // Stays empty when nothing was painted, which is the result the tests for drawing nothing ask
    // for.
    juce::Rectangle<int> bounds;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                // The first painted pixel sets the rectangle and later ones stretch it: pixels at
                // (3, 4) and (5, 4) give x 3, y 4, width 3 and height 1.
                bounds = any ? bounds.getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);
                any = true;
            }
    return bounds;
}

bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    // The channels are bytes that C++ widens to int before subtracting, so a difference can be
    // negative and needs std::abs. Alpha is compared as well, so a transparent pixel does not
    // match an opaque colour with the same red, green and blue.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

//==============================================================================
/** The spinner drawn into a 104-pixel square: its ring has the radius 50 around (52, 52). */
class Spinner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // drawSpinner takes no colour for the arc, so the test chooses one here and offers it
        // through the default look-and-feel. isArc compares pixels with this same field.
        palette.activityColour = juce::Colour (0xff2040e0);
        juce::LookAndFeel::setDefaultLookAndFeel (&palette);
    }

    // The palette dies with the fixture, so it must stop being the default before that. Null puts
    // JUCE's own look-and-feel back for whichever test runs next.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    juce::Image draw (juce::uint32 counter, juce::Colour background = juce::Colours::transparentBlack)
    {
        auto image = blankImage (104, 104);
        juce::Graphics g (image);
        cmn::DrawUtils::drawSpinner (g, { 0, 0, 104, 104 }, background, counter);
        return image;
    }

    /** The pixel on the ring at an angle in degrees, clockwise from twelve o'clock. */
    static juce::Colour onRing (const juce::Image& image, double degrees)
    {
        const auto radians = degrees * juce::MathConstants<double>::pi / 180.0;
        // Image y grows downwards, hence the minus before the cosine. 0 degrees gives (52, 2), 90
        // gives (102, 52) and 45 gives (87, 16) after rounding down. No coordinate exceeds 102, so
        // each probe stays inside the 104-pixel image.
        return image.getPixelAt ((int)std::floor (52.0 + 50.0 * std::sin (radians)),
                                 (int)std::floor (52.0 - 50.0 * std::cos (radians)));
    }

    bool isArc (const juce::Image& image, double degrees) const
    {
        return sameColour (onRing (image, degrees), palette.activityColour);
    }

    /** How many whole degrees of the ring the arc covers. */
    int arcDegrees (const juce::Image& image) const
    {
        int n = 0;
        // The ring is about 314 pixels long, so some neighbouring degrees read the same pixel. The
        // count is therefore exact only to within a few degrees.
        for (int d = 0; d < 360; ++d)
            n += isArc (image, d) ? 1 : 0;
        return n;
    }

    cmn::StandardLookAndFeel palette;
};

} // namespace

TEST_F (Spinner, StartsClockwiseFromTwelveOClockInTheActivityColour)
{
    const auto image = draw (0);

    // The probes keep away from the ends of the arc, where edge pixels are blended with the
    // background and match neither colour.
    EXPECT_TRUE (isArc (image, 10.0));
    EXPECT_TRUE (isArc (image, 90.0));
    EXPECT_TRUE (isArc (image, 125.0));
    // With a transparent background, a ring pixel outside the arc has no alpha at all.
    EXPECT_EQ (onRing (image, 200.0).getAlpha(), 0);
    EXPECT_EQ (onRing (image, 270.0).getAlpha(), 0);
    EXPECT_EQ (onRing (image, 350.0).getAlpha(), 0);
}

TEST_F (Spinner, GrowsToItsLongestAtHalfACycleAndShrinksBackBeforeTheEnd)
{
    struct Case
    {
        // Passed to drawSpinner as the time in milliseconds, where a whole cycle takes 3600.
        juce::uint32 counter;
        int degrees;
    };
    // 10 ms per degree of phase: 890 ms is just under a quarter of the cycle, 3590 ms just under its end.
    const Case cases[] = { { 890, 135 }, { 1800, 337 }, { 3590, 135 }, { 360000 + 1800, 337 } };

    for (const auto& c : cases)
    {
        const auto image = draw (c.counter);
        EXPECT_NEAR (arcDegrees (image), c.degrees, 5) << "counter " << c.counter;
    }

    // At half a cycle the arc has turned by 202.5 degrees, which puts its gap just right of twelve o'clock.
    const auto half = draw (1800);
    // An arc of 337 degrees leaves a gap of 23. The probe at 11 must fall into it, while those at
    // 355 and 30 must hit the arc on either side.
    EXPECT_EQ (onRing (half, 11.0).getAlpha(), 0);
    EXPECT_TRUE (isArc (half, 30.0));
    EXPECT_TRUE (isArc (half, 355.0));
}

TEST_F (Spinner, TurnsWithTheMillisecondCounter)
{
    const auto early = draw (100);
    const auto later = draw (600);

    // Each frame is a function of the counter alone: the same counter draws the same frame.
    EXPECT_EQ (arcDegrees (early), arcDegrees (draw (100)));
    // The two probes swap between the frames. An arc that merely grew would still cover 90 degrees
    // in the later frame, so only a real turn passes.
    EXPECT_TRUE (isArc (early, 90.0));
    EXPECT_FALSE (isArc (later, 90.0));
    EXPECT_TRUE (isArc (later, 200.0));
    EXPECT_FALSE (isArc (early, 200.0));
}

TEST_F (Spinner, DrawsTheRingInAnOpaqueBackgroundAndLeavesItOutWhenTransparent)
{
    const auto withRing = draw (0, juce::Colours::white);
    // 270 degrees lies outside the arc at counter 0, so the background ring shows there unless it
    // was left out.
    EXPECT_TRUE (sameColour (onRing (withRing, 270.0), juce::Colours::white));
    EXPECT_TRUE (isArc (withRing, 90.0));

    const auto without = draw (0);
    EXPECT_EQ (onRing (without, 270.0).getAlpha(), 0);
}

TEST_F (Spinner, SitsInTheCentredSquareOfItsArea)
{
    struct Case
    {
        juce::Rectangle<int> area;
        juce::Rectangle<int> ring;
    };
    // The ring is 4 pixels thick around a circle 4 pixels smaller than the square, so it fills the square.
    const Case cases[] = { { { 0, 0, 200, 104 }, { 48, 0, 104, 104 } },
                           { { 10, 20, 60, 160 }, { 10, 70, 60, 60 } },
                           { { 5, 5, 41, 40 }, { 5, 5, 40, 40 } } };

    for (const auto& c : cases)
    {
        auto image = blankImage (220, 220);
        {
            juce::Graphics g (image);
            // The opaque background matters: without the full ring, the painted bounds would cover
            // only the arc.
            cmn::DrawUtils::drawSpinner (g, c.area, juce::Colours::white, 0);
        }
        EXPECT_EQ (paintedBounds (image), c.ring) << c.area.toString();
    }
}

TEST_F (Spinner, DrawsNothingInAnAreaSmallerThanFourPixels)
{
    // One short side is enough to suppress the drawing, whichever it is. The background is opaque
    // and the counter is near half a cycle, so both ring and arc would show if anything were
    // drawn.
    for (const auto area : { juce::Rectangle<int> (10, 10, 3, 40), juce::Rectangle<int> (10, 10, 40, 2),
                             juce::Rectangle<int> (10, 10, 0, 0) })
    {
        auto image = blankImage (64, 64);
        {
            juce::Graphics g (image);
            cmn::DrawUtils::drawSpinner (g, area, juce::Colours::white, 2000);
        }
        EXPECT_TRUE (paintedBounds (image).isEmpty()) << area.toString();
    }
}

//==============================================================================
TEST (DrawImageFitted, ScalesTheImageToFitCentredOnWholePixels)
{
    struct Case
    {
        int imageWidth, imageHeight;
        juce::Rectangle<float> area;
        juce::Rectangle<int> drawn;
    };
    // The scale is the smaller of the two side ratios. In the second case min(100 / 10, 90 / 30) =
    // 3 gives 30 by 90, centred at x = (100 - 30) / 2 = 35. In the third, x 10.4 becomes 10 and y
    // is 20 + (60 - 30) / 2 = 35.
    const Case cases[] = {
        { 20, 10, { 0.0f, 0.0f, 100.0f, 100.0f }, { 0, 25, 100, 50 } }, // wide: full width
        { 10, 30, { 0.0f, 0.0f, 100.0f, 90.0f }, { 35, 0, 30, 90 } },   // tall: full height
        { 20, 10, { 10.4f, 20.0f, 60.0f, 60.0f }, { 10, 35, 60, 30 } }, // rounded to whole pixels
        { 8, 8, { 0.0f, 0.0f, 4.0f, 4.0f }, { 0, 0, 4, 4 } },           // scaled down
    };

    for (const auto& c : cases)
    {
        // Created without clearing, so the fill on the next line has to cover the whole picture
        // before it is used.
        juce::Image picture (juce::Image::ARGB, c.imageWidth, c.imageHeight, false);
        picture.clear (picture.getBounds(), juce::Colours::red);
        auto image = blankImage (120, 120);
        {
            juce::Graphics g (image);
            cmn::DrawUtils::drawImageFitted (g, picture, c.area);
        }
        EXPECT_EQ (paintedBounds (image), c.drawn) << c.area.toString();
        EXPECT_TRUE (sameColour (image.getPixelAt (c.drawn.getCentreX(), c.drawn.getCentreY()), juce::Colours::red));
    }
}

TEST (DrawImageFitted, DrawsOnlyTheSourceRectangleWhenItHasASize)
{
    juce::Image picture (juce::Image::ARGB, 20, 10, false);
    // Red on the left and green on the right make it visible which part of the picture was drawn.
    picture.clear ({ 0, 0, 10, 10 }, juce::Colours::red);
    picture.clear ({ 10, 0, 10, 10 }, juce::Colours::green);

    auto part = blankImage (60, 60);
    {
        juce::Graphics g (part);
        // The source is the green half, 10 by 10, so it fills the 50-pixel square. Taking the
        // whole 20 by 10 picture would paint only 25 rows.
        cmn::DrawUtils::drawImageFitted (g, picture, { 0.0f, 0.0f, 50.0f, 50.0f }, { 10, 0, 10, 10 });
    }
    EXPECT_EQ (paintedBounds (part), juce::Rectangle<int> (0, 0, 50, 50));
    for (const auto& p : { juce::Point<int> (3, 3), juce::Point<int> (25, 25), juce::Point<int> (46, 46) })
        EXPECT_TRUE (sameColour (part.getPixelAt (p.x, p.y), juce::Colours::green)) << p.toString();

    auto whole = blankImage (60, 60);
    {
        juce::Graphics g (whole);
        // A source of zero width stands for the whole picture: scale 2.5 gives 50 by 25. The area
        // is 51 high so that the top edge, (51 - 25) / 2 = 13, is a whole number.
        cmn::DrawUtils::drawImageFitted (g, picture, { 0.0f, 0.0f, 50.0f, 51.0f }, { 10, 0, 0, 10 });
    }
    EXPECT_EQ (paintedBounds (whole), juce::Rectangle<int> (0, 13, 50, 25));
    // The colours meet at x = 25, so these two probes lie well inside their halves.
    EXPECT_TRUE (sameColour (whole.getPixelAt (5, 25), juce::Colours::red));
    EXPECT_TRUE (sameColour (whole.getPixelAt (45, 25), juce::Colours::green));
}

TEST (DrawImageFitted, DrawsNothingForANullImageOrAnEmptyArea)
{
    juce::Image picture (juce::Image::ARGB, 10, 10, false);
    picture.clear (picture.getBounds(), juce::Colours::red);

    auto image = blankImage (40, 40);
    {
        juce::Graphics g (image);
        // All four calls share one image, so a single pixel from any of them fails the test. They
        // cover a null picture, a zero width, a negative height and a source rectangle wholly
        // outside the 10 by 10 picture.
        cmn::DrawUtils::drawImageFitted (g, {}, { 0.0f, 0.0f, 40.0f, 40.0f });
        cmn::DrawUtils::drawImageFitted (g, picture, { 0.0f, 0.0f, 0.0f, 40.0f });
        cmn::DrawUtils::drawImageFitted (g, picture, { 0.0f, 0.0f, 40.0f, -5.0f });
        cmn::DrawUtils::drawImageFitted (g, picture, { 0.0f, 0.0f, 40.0f, 40.0f }, { 50, 50, 5, 5 });
    }
    EXPECT_TRUE (paintedBounds (image).isEmpty());
}

//==============================================================================
TEST (DrawDrawableFitted, KeepsTheProportionsCentredOrLeftAlignedAtTheGivenOpacity)
{
    juce::DrawablePath bar;
    juce::Path shape;
    shape.addRectangle (0.0f, 0.0f, 10.0f, 20.0f);
    bar.setPath (shape);
    bar.setFill (juce::Colours::red);

    struct Case
    {
        juce::Rectangle<float> area;
        bool alignLeft;
        juce::Rectangle<int> drawn;
    };
    // The bar is 10 by 20. In the wide area it scales by 5 to 50 by 100, which leaves 50 pixels to
    // split or to keep on the right. In the narrow area it scales by 4 to 40 by 80: no width is
    // left over, so alignment changes nothing and the bar stays centred vertically.
    const Case cases[] = { { { 0.0f, 0.0f, 100.0f, 100.0f }, false, { 25, 0, 50, 100 } },
                           { { 0.0f, 0.0f, 100.0f, 100.0f }, true, { 0, 0, 50, 100 } },
                           { { 10.0f, 0.0f, 40.0f, 100.0f }, false, { 10, 10, 40, 80 } },
                           { { 10.0f, 0.0f, 40.0f, 100.0f }, true, { 10, 10, 40, 80 } } };

    for (const auto& c : cases)
    {
        auto image = blankImage (110, 110);
        {
            juce::Graphics g (image);
            cmn::DrawUtils::drawDrawableFitted (g, bar, c.area, c.alignLeft, 1.0f);
        }
        EXPECT_EQ (paintedBounds (image), c.drawn) << c.area.toString() << (c.alignLeft ? " left" : " centred");
    }

    auto faded = blankImage (110, 110);
    {
        juce::Graphics g (faded);
        cmn::DrawUtils::drawDrawableFitted (g, bar, { 0.0f, 0.0f, 100.0f, 100.0f }, false, 0.5f);
        // An area without width must add nothing. Drawn at full opacity, it would disturb the
        // alpha or the bounds checked below.
        cmn::DrawUtils::drawDrawableFitted (g, bar, { 0.0f, 0.0f, 0.0f, 100.0f }, false, 1.0f);
    }
    EXPECT_NEAR (faded.getPixelAt (50, 50).getAlpha(), 128, 2);
    EXPECT_EQ (paintedBounds (faded), juce::Rectangle<int> (25, 0, 50, 100));
}

//==============================================================================
TEST (NoteIcon, HasTheHeadStemAndFlagsOfItsValue)
{
    struct Case
    {
        int noteValue;
        bool filledHead, stem;
        int flags;
    };
    // From 8 on, each doubling of the value adds one flag; 1 has no stem and 2 has a stem but an
    // open head.
    const Case cases[] = { { 1, false, false, 0 }, { 2, false, true, 0 }, { 4, true, true, 0 }, { 8, true, true, 1 },
                           { 16, true, true, 2 },  { 32, true, true, 3 }, { 64, true, true, 4 } };
    const auto ink = juce::Colour (0xff103070);
    constexpr float scale = 4.0f;

    for (const auto& c : cases)
    {
        juce::DrawablePath icon;
        cmn::DrawUtils::createNoteIcon (icon, c.noteValue, ink, 1.5f);

        auto image = blankImage (64, 160);
        {
            juce::Graphics g (image);
            icon.draw (g, 1.0f, juce::AffineTransform::scale (scale));
        }
        // Takes icon units and finds the pixel after scaling by 4, so (4.6, 32.5) reads pixel (18,
        // 130).
        const auto at = [&] (float x, float y) { return image.getPixelAt ((int)(x * scale), (int)(y * scale)); };

        EXPECT_TRUE (sameColour (at (0.3f, 32.6f), ink)) << "head outline of " << c.noteValue;
        EXPECT_EQ (sameColour (at (4.6f, 32.5f), ink), c.filledHead) << "head of " << c.noteValue;
        // The line above would also accept an open head filled with some other colour; this one
        // demands that nothing at all is painted there.
        EXPECT_EQ (at (4.6f, 32.5f).getAlpha() > 0, c.filledHead) << "head of " << c.noteValue;
        EXPECT_EQ (sameColour (at (9.0f, 10.0f), ink), c.stem) << "stem of " << c.noteValue;

        int flags = 0;
        // The flags sit 6 units apart, and each is probed 3 units above its foot, to the right of
        // the stem: at y 13, 19, 25 and 31.
        for (const auto foot : { 16.0f, 22.0f, 28.0f, 34.0f })
            flags += sameColour (at (10.5f, foot - 3.0f), ink) ? 1 : 0;
        EXPECT_EQ (flags, c.flags) << "flags of " << c.noteValue;

        // The bottom edge must stay between 35 and 37 units for every value, so that icons side by
        // side share a baseline.
        EXPECT_LT (icon.getDrawableBounds().getBottom(), 37.0f);
        EXPECT_GT (icon.getDrawableBounds().getBottom(), 35.0f);
    }
}
