/*
 * Checks drawing helpers by painting red shapes on a black 100 x 100 canvas and reading the pixels
 * back, then checks the colours they hand out and the shape of note icons. The fitting tests draw
 * inside an inner scope, so that the Graphics context is finished before the image is read. The
 * colour tests work on a theme object or, for the indicators, on the program object. Note icons
 * are not drawn; their path, fill and stroke are queried directly.
 */
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivDrawUtils.h"
#include "editor/app/KivMain.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

const juce::Colour canvas (0xFF000000);
const juce::Colour paint (0xFFFF0000);

juce::Image blankCanvas()
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    image.clear (image.getBounds(), canvas);
    return image;
}

/** The columns (x) or rows (y) of the canvas through its middle that the paint reached, as [first, last]. */
std::pair<int, int> paintedSpan (const juce::Image& image, bool alongX, int through)
{
    int first = -1, last = -1;

    // The width bounds the scan in both directions, which holds because the canvas is square.
    for (int i = 0; i < image.getWidth(); ++i)
    {
        const auto pixel = alongX ? image.getPixelAt (i, through) : image.getPixelAt (through, i);

        // More than half red counts as painted, so faint smoothed edge pixels do not widen the
        // span. If none is found, both ends stay -1; a gap between first and last goes unnoticed.
        if (pixel.getRed() > 128)
        {
            if (first < 0)
                first = i;
            last = i;
        }
    }

    return { first, last };
}

bool anythingPainted (const juce::Image& image)
{
    // Compares exactly, so even a faint trace counts, unlike the half-red limit in paintedSpan.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != canvas)
                return true;
    return false;
}

juce::Image solidImage (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), paint);
    return image;
}

std::unique_ptr<juce::DrawablePath> solidDrawable (float w, float h)
{
    auto drawable = std::make_unique<juce::DrawablePath>();
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, w, h);
    drawable->setPath (p);
    drawable->setFill (paint);
    return drawable;
}

} // namespace

TEST (FittedImage, KeepsTheProportionsAndCentresInTheArea)
{
    struct Case
    {
        int imageW, imageH;
        juce::Rectangle<float> area;
        std::pair<int, int> columns, rows;
    };

    // The scale is the smaller of the two ratios. For 400 x 100 in 100 x 51 they are 0.25 and
    // 0.51, giving 100 x 25; the 26 rows left over split evenly, so the picture covers rows 13 to
    // 37. The odd height 51 keeps the edges on whole pixels.
    for (const auto& c : std::vector<Case>{
             { 20, 10, { 0, 0, 100, 100 }, { 0, 99 }, { 25, 74 } },  // wider than the area's shape
             { 10, 20, { 0, 0, 100, 100 }, { 25, 74 }, { 0, 99 } },  // taller
             { 5, 5, { 10, 20, 60, 40 }, { 20, 59 }, { 20, 59 } },   // small images grow
             { 400, 100, { 0, 0, 100, 51 }, { 0, 99 }, { 13, 37 } }, // large ones shrink
         })
    {
        auto image = blankCanvas();
        {
            juce::Graphics g (image);
            dori::KivDrawUtils::drawImageFitted (g, solidImage (c.imageW, c.imageH), c.area);
        }

        const auto middleRow = (c.rows.first + c.rows.second) / 2;
        const auto middleColumn = (c.columns.first + c.columns.second) / 2;
        EXPECT_EQ (paintedSpan (image, true, middleRow), c.columns) << c.imageW << " x " << c.imageH;
        EXPECT_EQ (paintedSpan (image, false, middleColumn), c.rows) << c.imageW << " x " << c.imageH;
    }
}

TEST (FittedImage, DrawsNothingForANullImageOrAnEmptyArea)
{
    auto image = blankCanvas();
    {
        juce::Graphics g (image);
        dori::KivDrawUtils::drawImageFitted (g, juce::Image(), { 0, 0, 100, 100 });
        dori::KivDrawUtils::drawImageFitted (g, solidImage (4, 4), { 10, 10, 0, 50 });
        // A negative height counts as empty too. All three calls paint on the same canvas, so one
        // check covers them.
        dori::KivDrawUtils::drawImageFitted (g, solidImage (4, 4), { 10, 10, 50, -1 });
    }
    EXPECT_FALSE (anythingPainted (image));
}

TEST (FittedDrawable, CentresOrAlignsLeftKeepingTheProportions)
{
    for (bool alignLeft : { false, true })
    {
        auto image = blankCanvas();
        auto drawable = solidDrawable (10.0f, 20.0f);
        {
            juce::Graphics g (image);
            dori::KivDrawUtils::drawDrawableFitted (g, *drawable, { 0, 0, 100, 100 }, alignLeft, 1.0f);
        }

        // 10 x 20 scales by 5 to 50 x 100, leaving 50 columns: split as 25 on each side, or all on
        // the right. Left-aligned, column 50 is just outside the picture, hence the probe at 20
        // below.
        EXPECT_EQ (paintedSpan (image, true, 50), alignLeft ? std::pair (0, 49) : std::pair (25, 74));
        EXPECT_EQ (paintedSpan (image, false, alignLeft ? 20 : 50), std::pair (0, 99));
    }

    // A wide drawable fills the width and is centred vertically, left-aligned or not.
    auto image = blankCanvas();
    auto wide = solidDrawable (50.0f, 10.0f);
    {
        juce::Graphics g (image);
        dori::KivDrawUtils::drawDrawableFitted (g, *wide, { 0, 0, 100, 100 }, true, 1.0f);
    }
    // 50 x 10 doubles to 100 x 20, so no width is left to align and the 80 spare rows split into
    // 40 above and 40 below.
    EXPECT_EQ (paintedSpan (image, true, 50), std::pair (0, 99));
    EXPECT_EQ (paintedSpan (image, false, 50), std::pair (40, 59));
}

TEST (FittedDrawable, DrawsWithTheOpacityGiven)
{
    auto image = blankCanvas();
    auto drawable = solidDrawable (10.0f, 10.0f);
    {
        juce::Graphics g (image);
        dori::KivDrawUtils::drawDrawableFitted (g, *drawable, { 0, 0, 100, 100 }, false, 0.5f);
    }
    EXPECT_NEAR (image.getPixelAt (50, 50).getRed(), 128, 2);
}

TEST (FittedDrawable, DrawsNothingForAnEmptyAreaOrAnEmptyDrawable)
{
    auto image = blankCanvas();
    auto drawable = solidDrawable (10.0f, 10.0f);
    juce::DrawablePath empty;
    {
        juce::Graphics g (image);
        dori::KivDrawUtils::drawDrawableFitted (g, *drawable, { 0, 0, 0, 100 }, false, 1.0f);
        dori::KivDrawUtils::drawDrawableFitted (g, *drawable, { 0, 0, 100, 0 }, true, 1.0f);
        dori::KivDrawUtils::drawDrawableFitted (g, empty, { 0, 0, 100, 100 }, false, 1.0f);
    }
    EXPECT_FALSE (anythingPainted (image));
}

TEST (EffectColour, FollowsTheLightThemesWindowBackground)
{
    cmn::StandardLookAndFeel light;
    // The reference matters: a copied Colour would keep the old value after the change below.
    const auto& colour = dori::KivDrawUtils::getEffectColour (light);
    EXPECT_EQ (colour, light.windowBackgroundColour);

    light.windowBackgroundColour = juce::Colour (0xFF123456);
    EXPECT_EQ (colour, juce::Colour (0xFF123456)); // the palette's own entry, not a copy
}

TEST (EffectColour, IsAFixedSlateGreyInTheDarkTheme)
{
    cmn::DarkGrayLookAndFeel dark;
    const auto colour = dori::KivDrawUtils::getEffectColour (dark);
    dark.windowBackgroundColour = juce::Colour (0xFF654321);

    EXPECT_EQ (dori::KivDrawUtils::getEffectColour (dark), colour);
    EXPECT_NE (colour, dark.windowBackgroundColour);
    // brighter() moves each channel towards white: 99 becomes about 255 - 156 / 1.2 = 125.
    EXPECT_EQ (colour, juce::Colour (99, 108, 118).brighter (0.2f));
    EXPECT_GT (colour.getBrightness(), juce::Colour (99, 108, 118).getBrightness());
}

TEST (EffectColour, ShadowIsDarkerThanTheDarkBackgrounds)
{
    const auto& shadow = dori::KivDrawUtils::getEffectShadowColour();
    // Equal addresses show that both calls return the same lasting object.
    EXPECT_EQ (&shadow, &dori::KivDrawUtils::getEffectShadowColour());
    EXPECT_TRUE (shadow.isOpaque());
    EXPECT_LT (shadow.getBrightness(), juce::Colour (26, 30, 36).getBrightness());
}

/** The indicator colours read the program's setting, so these tests run with the program object. */
class IndicatorColours : public ::testing::Test
{
protected:
    void SetUp() override
    {
        adapter = dori::KivMain::getAppAdapter();
        dori::KivMain::getInstance()->getSettings(); // loading them later would reset what a test sets
    }
    // Deleting the program object after each test lets the next SetUp start with a new one, so a
    // setting changed in memory is not carried over.
    void TearDown() override { dori::KivMain::deleteInstance(); }

    dori::KivAppAdapter* adapter = nullptr;
};

TEST_F (IndicatorColours, AreWarmWhileTheSettingSaysSo)
{
    ASSERT_TRUE (adapter->getWarmIndicatorsColor());

    juce::Colour on, off;
    dori::KivDrawUtils::getIndicatorColours (on, off);
    EXPECT_EQ (on, juce::Colour (0xFFEEE8AA));
    EXPECT_EQ (off, juce::Colour (0xFFBDB76B));
}

TEST_F (IndicatorColours, TurnCoolAtOnceWhenTheSettingChanges)
{
    adapter->setWarmIndicatorsColor (false);

    juce::Colour on, off;
    dori::KivDrawUtils::getIndicatorColours (on, off);
    EXPECT_EQ (on, juce::Colour (216, 247, 255).brighter (0.5f));
    EXPECT_EQ (off, on.darker (0.2f));
    EXPECT_GT (on.getBrightness(), off.getBrightness());
    EXPECT_GT (on.getBlue(), on.getRed()); // cool: blue over red, where the warm pair is the other way

    adapter->setWarmIndicatorsColor (true);
    // Asked again, because the two colours are plain copies that do not follow the setting.
    dori::KivDrawUtils::getIndicatorColours (on, off);
    EXPECT_EQ (on, juce::Colour (0xFFEEE8AA));
}

namespace
{

struct NoteIcon
{
    int noteValue;
    bool filled;
    bool stem;
    int flags;
};

const juce::Point<float> headCentre (4.655f, 32.5f);
const juce::Point<float> upperStem (9.0f, 5.0f);
// The y of each flag's foot, 6 apart; insideFlag probes 4 above each, to the right of the stem, at
// y 12, 18, 24 and 30.
constexpr float flagFeet[] = { 16.0f, 22.0f, 28.0f, 34.0f };

juce::Point<float> insideFlag (float footY)
{
    return { 10.8f, footY - 4.0f };
}

} // namespace

TEST (NoteIcons, DrawTheNoteValuesFromWholeToSixtyFourth)
{
    const juce::Colour colour (0xFF336699);

    // The icon changes at 2, 4, 8, 16, 32 and 64, and the values between that are tried keep the
    // lower icon: 7 is drawn as 4 and 15 as 8. Filling starts at 4.
    for (const auto& n : std::vector<NoteIcon>{
             { 1, false, false, 0 },
             { 2, false, true, 0 },
             { 4, true, true, 0 },
             { 7, true, true, 0 },
             { 8, true, true, 1 },
             { 15, true, true, 1 },
             { 16, true, true, 2 },
             { 32, true, true, 3 },
             { 64, true, true, 4 },
         })
    {
        SCOPED_TRACE ("note value " + std::to_string (n.noteValue));
        juce::DrawablePath icon;
        dori::KivDrawUtils::createNoteIcon (icon, n.noteValue, colour, 1.5f);
        const auto& path = icon.getPath();

        if (n.filled)
        {
            EXPECT_EQ (icon.getFill().colour, colour);
            EXPECT_TRUE (icon.getStrokeFill().colour.isTransparent());
            EXPECT_EQ (icon.getStrokeType().getStrokeThickness(), 0.0f);
            EXPECT_TRUE (path.contains (headCentre));
            EXPECT_TRUE (path.contains (upperStem));

            // Flags are added from the top down: a sixteenth has the probes at y 12 and 18 inside
            // and those at 24 and 30 outside.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ (path.contains (insideFlag (flagFeet[i])), i < n.flags) << "flag at " << flagFeet[i];
        }
        else
        {
            EXPECT_TRUE (icon.getFill().colour.isTransparent());
            EXPECT_EQ (icon.getStrokeFill().colour, colour);
            EXPECT_EQ (icon.getStrokeType().getStrokeThickness(), 1.5f);

            // Outlined: the stroke runs round the head, and a half note adds its stem as a line.
            juce::Path outline;
            // path.contains() treats the head as filled, so the outline has to be built from the
            // stroke to tell a hollow head. The stroke reaches 0.75 to each side of the line,
            // which covers the head's top edge at y 29 but not its centre.
            icon.getStrokeType().createStrokedPath (outline, path);
            EXPECT_FALSE (outline.contains (headCentre));
            EXPECT_TRUE (outline.contains ({ 4.655f, 29.0f }));
            EXPECT_EQ (outline.contains (upperStem), n.stem);
        }

        const auto bounds = path.getBounds();
        // The stem, not the flags, lifts the top from 29 to 0; every icon here shares the same
        // bottom and left edge.
        EXPECT_NEAR (bounds.getBottom(), 36.0f, 0.01f);
        EXPECT_NEAR (bounds.getY(), n.stem ? 0.0f : 29.0f, 0.01f);
        EXPECT_NEAR (bounds.getX(), 0.0f, 0.01f);
    }
}
