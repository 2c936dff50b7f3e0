/*
 * Checks how effect tiles lay themselves out and what they paint for each style, overlay mode and
 * state of their effect. Most tests build an effect, put it on a tile and paint that into a
 * Painting, which keeps the pixels and also each glyph and image handed to the renderer. A test
 * can thus ask whether a text was drawn, in which colour and where, without comparing whole
 * pictures. The overlay modes are 0 for a tile that is only shown, 1 for one in a chain and 2 for
 * one in the palette; the styles run from 0 to 2. The mouse test needs a real window, and the last
 * test writes sheets for people to look at.
 */
#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivDrawUtils.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/patch_editor/DoriEffect.h"
#include "editor/patch_editor/DoriEffectTileMaker.h"
#include "editor/patch_editor/KivEffectOverlay.h"
#include "editor/patch_editor/ZxNEffect.h"
#include "editor/patch_editor/ZxNEffectTileMaker.h"
#include "tests/shell/LobbyPagesFixture.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

/** The software renderer, noting besides every glyph and image it draws: glyph number, font height, colour and
    place of each glyph, and each image with the area it lands in, in the painted component's coordinates.
*/
class RecordingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Glyph
    {
        // The glyph's index in its typeface, not a character code, which is why Painting::find()
        // translates its text first.
        int number;
        float height;
        juce::Colour colour;
        // The translation part of the glyph's full transform, which is the point the glyph is
        // drawn from; y grows downwards.
        juce::Point<float> at;
    };

    struct Picture
    {
        // An image shares its pixels when copied, so keeping it here is cheap and it stays valid
        // after the tile is gone.
        juce::Image image;
        juce::Rectangle<float> area;
    };

    explicit RecordingRenderer (const juce::Image& target)
        : juce::LowLevelGraphicsSoftwareRenderer (target)
    {
    }

    void drawGlyph (int number, const juce::AffineTransform& t) override
    {
        // The base renderer's current state holds the offsets of the nested components. Applying
        // it after the glyph's own transform gives places in the painted component: a glyph at 5
        // in a child placed at 10 is noted at 15.
        const auto where = stack->transform.getTransformWith (t);
        glyphs.push_back ({ number,
                            stack->font.getHeight(),
                            stack->fillType.colour,
                            { where.getTranslationX(), where.getTranslationY() } });
        // The base still draws, so that the pixels and the notes describe the same paint.
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (number, t);
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        // The area is the image's own rectangle sent through the full transform, so scaling is
        // included: a 20 x 20 image drawn at 0.8 is noted as 16 x 16.
        pictures.push_back (
            { image, image.getBounds().toFloat().transformedBy (stack->transform.getTransformWith (t)) });
        juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
    }

    // Both lists are in drawing order. Tests rely on that when they compare the positions of two
    // glyphs in the list.
    std::vector<Glyph> glyphs;
    std::vector<Picture> pictures;
};

/** What one paint of a component drew: its pixels, and its texts and images as the renderer was handed them. */
struct Painting
{
    // A side of 0 is raised to 1, since an image needs at least one pixel. The image starts out
    // transparent, so an alpha of 0 later means that nothing was painted there. The software image
    // type gives the renderer plain memory to draw into.
    explicit Painting (juce::Component& component)
        : image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true,
                 juce::SoftwareImageType())
    {
        RecordingRenderer renderer (image);
        {
            juce::Graphics g (renderer);
            // Paints the children as well, so a tile's overlay is part of the result. The flag
            // ignores the component's own alpha.
            component.paintEntireComponent (g, true);
        }
        glyphs = renderer.glyphs;
        pictures = renderer.pictures;
    }

    /** The first glyph of the text (spaces are not drawn) in the font's typeface, or null when it was not drawn. */
    const RecordingRenderer::Glyph* find (const juce::String& text, const juce::Font& font) const
    {
        // The text is turned into glyph numbers with the given font, so it must have the typeface
        // the tile painted with; the font's height plays no part. "DSP: 25%" is looked for as the
        // seven glyphs of "DSP:25%".
        juce::Array<int> numbers;
        juce::Array<float> offsets;
        font.getGlyphPositions (text.removeCharacters (" "), numbers, offsets);

        // Looks for the numbers as one unbroken run. Adding on the left instead of subtracting on
        // the right keeps the unsigned numbers from wrapping: with seven glyphs wanted and five
        // drawn, 0 + 7 <= 5 is false and the loop never starts.
        for (size_t i = 0; i + (size_t)numbers.size() <= glyphs.size(); ++i)
        {
            auto matches = true;

            for (int k = 0; k < numbers.size() && matches; ++k)
                matches = glyphs[i + (size_t)k].number == numbers[k];

            // The pointer leads into this Painting's list, so it is valid only as long as the
            // Painting is. Of two such pointers the greater one was drawn later.
            if (matches)
                return &glyphs[i];
        }

        return nullptr;
    }

    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }

    juce::Image image;
    std::vector<RecordingRenderer::Glyph> glyphs;
    std::vector<RecordingRenderer::Picture> pictures;
};

bool near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The tolerance applies to each channel separately, alpha included. The channels are small
    // unsigned numbers that become int before the subtraction, so a negative difference is
    // possible and abs() is needed.
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance &&
           std::abs (actual.getGreen() - expected.getGreen()) <= tolerance &&
           std::abs (actual.getBlue() - expected.getBlue()) <= tolerance &&
           std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

bool isWarningRed (juce::Colour c)
{
    // Wide limits, so that a slightly blended red still counts: pure red passes, while a pixel
    // with an alpha of exactly 200 does not.
    return c.getAlpha() > 200 && c.getRed() > 180 && c.getGreen() < 90 && c.getBlue() < 90;
}

/** A picture from one of the embedded archives of effect pictures. */
juce::Image pictureFrom (int archiveId, const juce::String& entryName)
{
    // The archive is owned here and closed on return. A missing archive, entry or stream each
    // gives an invalid image instead of an error.
    std::unique_ptr<juce::ZipFile> archive (cmn::BinResManager::getZipFile (archiveId));

    if (archive == nullptr)
        return {};

    const auto index = archive->getIndexOfFileName (entryName);

    if (index < 0)
        return {};

    // Declared after the archive, so it is destroyed first; the stream reads through the archive
    // and must not outlive it.
    std::unique_ptr<juce::InputStream> in (archive->createStreamForEntry (index));
    return in != nullptr ? juce::ImageFileFormat::loadFrom (*in) : juce::Image();
}

/** Records every layout of its content area. */
class AreaRecordingTile : public dori::KivEffectComp
{
public:
    using dori::KivEffectComp::KivEffectComp;

    // Only notes the area, so the number of entries is the number of layouts and the last entry is
    // the one in force.
    void contentAreaChanged (const juce::Rectangle<int>& area) override { areas.push_back (area); }

    std::vector<juce::Rectangle<int>> areas;
};

class EffectTile : public test::ProgramObjectTest
{
protected:
    // Any id but 0 would serve most tests; 0 stands for an empty slot, as the indicator cases
    // show.
    static constexpr int compId = 0x00000011;

    /** A loaded effect of one slot, switched on, with a description and a DSP load. */
    static std::shared_ptr<dori::KivEffectInfo> effect (const juce::String& name = "Comp", int id = compId)
    {
        // Each call makes a separate effect, so tests can change its state freely. The loaded flag
        // is not set here, because a new effect starts out loaded.
        auto e = std::make_shared<dori::KivEffectInfo>();
        e->setId (id);
        e->setName (name);
        e->setDescription ("Evens out the level of " + name);
        e->setOnState (1);
        e->setDspLoad (25.0);
        return e;
    }

    /** A classic tile as its catalogue makes it: background on, the picture of a real catalogue effect. */
    static std::unique_ptr<dori::KivEffectComp> tile (const std::shared_ptr<dori::KivEffectInfo>& e, int mode,
                                                      int style, int width = 100, int height = 100)
    {
        // The maker hands over a bare pointer, which is taken into ownership at once. Callers set
        // the effect's state before or after this, but always before painting.
        std::unique_ptr<dori::KivEffectComp> t (
            dori::DoriEffectTileMaker::createEffectComp (e, pictureFrom (40, "Amber Crunch.png")));
        t->setBounds (0, 0, width, height);
        t->setOverlayMode (mode);
        t->setTileStyle (style);
        return t;
    }

    static cmn::BaseLookAndFeel& lf() { return cmn::AppBase::getLookAndFeel(); }
};

//==============================================================================
TEST_F (EffectTile, StartsAsAShownTileThatAnswersForItsEffect)
{
    auto e = effect();
    auto param = std::make_shared<dori::KivParamInfo>();
    param->setMax (100);
    param->setDefault (40);
    e->addParam (param);
    dori::DoriEffect t (e);

    EXPECT_EQ (t.getComponent(), &t);
    // Asked once more through the chain item interface, since a chain reaches the tile that way
    // and must get the same component.
    EXPECT_EQ (dynamic_cast<dori::IEffectsChainItem*> (&t)->getComponent(), &t);
    EXPECT_TRUE (t.getName().isEmpty());
    EXPECT_EQ (t.getTooltip(), "Evens out the level of Comp");
    EXPECT_FALSE (t.getWantsKeyboardFocus());
    EXPECT_EQ (t.overlayMode, 0);
    EXPECT_EQ (t.getTileStyle(), 0);
    EXPECT_TRUE (t.getDrawBackground());
    EXPECT_EQ (t.getNumChildComponents(), 0) << "no overlay without an editing role";
    EXPECT_FALSE (t.hovered || t.dragImageMode || t.beingDragged || t.slidOut);
    EXPECT_TRUE (t.inLayout);

    EXPECT_EQ (t.getEffectId(), compId);
    EXPECT_TRUE (t.isEffectLoaded());
    // The tile is not told of the change. It must read the flag from the effect each time it is
    // asked, as it must with the rank below.
    e->setLoaded (false);
    EXPECT_FALSE (t.isEffectLoaded());

    EXPECT_FALSE (t.isFavorite());
    e->setRank (1);
    EXPECT_TRUE (t.isFavorite());

    // The value is moved off its default first, so that the 40 read afterwards can only come from
    // the reset.
    e->setParamValue (0, 7);
    t.resetEffectToDefaults();
    EXPECT_EQ (e->getParamValue (0), 40);

    auto copy = effect ("Other", 0x22);
    t.setEffect (copy);
    EXPECT_EQ (t.getEffect(), copy);
    EXPECT_EQ (t.getEffectId(), 0x22);

    // With a null effect the questions answer false, the reset does nothing, and layout, overlay
    // and painting must all do without an effect to ask.
    dori::ZxNEffect empty (nullptr);
    EXPECT_FALSE (empty.isEffectLoaded());
    EXPECT_FALSE (empty.isFavorite());
    empty.resetEffectToDefaults();
    empty.setBounds (0, 0, 100, 100);
    empty.setTileStyle (1);
    empty.setOverlayMode (1);
    EXPECT_TRUE (Painting (empty).glyphs.empty()) << "a tile without an effect paints no texts";
}

TEST_F (EffectTile, LaysOutItsPictureAreaByStyleAfterEveryChange)
{
    struct Case
    {
        int style, width, height;
        juce::Rectangle<int> area;
    };

    // The margin in these cases is about 8 percent of the height: 100 gives 8, 60 gives 5 and 140
    // gives 11. Style 0 fills the rest, 100 - 2 * 8 = 84. Style 1 gives the picture about 65
    // percent of that inner height, so 84 becomes 55, 50 becomes 33 and 118 becomes 77. Style 2
    // has no picture, so its area is empty.
    const Case cases[] = {
        { 0, 100, 100, { 8, 8, 84, 84 } },    { 1, 200, 100, { 8, 8, 184, 55 } }, { 2, 200, 100, {} },
        { 0, 60, 60, { 5, 5, 50, 50 } },      { 1, 60, 60, { 5, 5, 50, 33 } },    { 2, 60, 60, {} },
        { 1, 300, 140, { 11, 11, 278, 77 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("style " + juce::String (c.style) + ", " + juce::String (c.width) + " x " +
                      juce::String (c.height));
        AreaRecordingTile t (effect());
        t.setSize (c.width, c.height);
        t.setTileStyle (c.style);
        EXPECT_EQ (t.getContentArea(), c.area);
        ASSERT_FALSE (t.areas.empty());
        EXPECT_EQ (t.areas.back(), c.area) << "told after the layout";

        // Bad input changes nothing.
        const auto layouts = t.areas.size();
        // On purpose: no such style, which the tile's own assertion (KivEffectComp.cpp) reports.
        t.setTileStyle (3);
        // Sets the style the tile already has. The count of layouts taken above covers both calls,
        // so neither the refused style nor the repeated one may lay out again.
        t.setTileStyle (c.style);
        EXPECT_EQ (t.getTileStyle(), c.style);
        EXPECT_EQ (t.areas.size(), layouts) << "an unchanged style lays nothing out";
    }
}

TEST_F (EffectTile, TakesOneUnitPerSlotAlongAHorizontalChainAndOneUnitDownAVerticalOne)
{
    struct Case
    {
        int slots, slotsOverride;
        bool vertical;
        int unit, size;
    };

    // An override of -1 leaves the effect's own slot count in force, and any other value here
    // replaces it: two slots overridden to one take 70 at a unit of 70. In a vertical list the
    // slots do not count, so even two slots take a single unit.
    const Case cases[] = {
        { 1, -1, false, 90, 90 }, { 2, -1, false, 90, 180 }, { 2, -1, true, 90, 90 },
        { 1, 2, false, 70, 140 }, { 2, 1, false, 70, 70 },   { 1, 2, true, 70, 70 },
    };

    for (const auto& c : cases)
    {
        auto e = effect();
        e->setSlots (c.slots);
        e->setSlotsOverride (c.slotsOverride);
        dori::DoriEffect t (e);
        // Starts at 1, which is none of the expected sizes, so an output the tile forgot to set
        // would be noticed.
        int size = 1, minimum = 1, maximum = 1;
        EXPECT_TRUE (t.getLayoutSize (c.unit, c.vertical, size, minimum, maximum));
        // Size, minimum and maximum must all be equal, which means the layout can neither stretch
        // nor shrink the tile.
        EXPECT_EQ (std::vector<int> ({ size, minimum, maximum }), std::vector<int> (3, c.size))
            << c.slots << " slots, override " << c.slotsOverride << (c.vertical ? ", vertical" : ", horizontal");
    }
}

TEST_F (EffectTile, HasAnOverlayCoveringItExactlyWhileItHasAnEditingRole)
{
    auto t = tile (effect(), 0, 1, 120, 90);
    // Asks for the child afresh on each call, and gives null when there is no child or it is no
    // overlay.
    const auto overlayOf = [&t] { return dynamic_cast<dori::KivEffectOverlay*> (t->getChildComponent (0)); };

    // The order walks through creating the overlay, changing its role, removing it and creating it
    // again straight in the other role.
    for (const auto mode : { 1, 2, 0, 2, 0 })
    {
        t->setOverlayMode (mode);
        EXPECT_EQ (t->overlayMode, mode);
        ASSERT_EQ (t->getNumChildComponents(), mode == 0 ? 0 : 1) << "mode " << mode;

        if (mode != 0)
        {
            EXPECT_EQ (overlayOf()->getBounds(), t->getLocalBounds());
            EXPECT_TRUE (overlayOf()->isVisible());
            EXPECT_EQ (overlayOf()->getTooltip(), "Evens out the level of Comp") << "the overlay shows the description";
        }
    }

    t->setOverlayMode (1);
    auto* overlay = overlayOf();
    t->setOverlayMode (2);
    EXPECT_EQ (overlayOf(), overlay) << "a change between editing roles keeps the overlay";
    // On purpose: no such mode, which the tile's own assertion (KivEffectComp.cpp) reports.
    t->setOverlayMode (7);
    EXPECT_EQ (t->overlayMode, 2) << "no such mode";

    t->setSize (200, 100);
    EXPECT_EQ (overlay->getBounds(), t->getLocalBounds()) << "it follows the tile's size";

    // The flag is set by hand, as if the mouse had left unnoticed; refreshing must correct it from
    // where the pointer really is.
    t->hovered = true;
    t->refreshOverlay();
    EXPECT_FALSE (t->hovered) << "the mouse is nowhere near";
}

TEST_F (EffectTile, ShowsItsOnOffIndicatorOnlyOnChainTilesOfEffectsThePedalRuns)
{
    enum Shown
    {
        none,
        on,
        off
    };

    struct Case
    {
        const char* what;
        int mode;
        bool dragImage;
        int id;
        bool alwaysOn, external, externalOn;
        int onState;
        bool overLimit, loaded;
        Shown shown;
    };

    // The cases show which state wins. An effect that is always on shows "on" with its own state
    // at 0. One with an external state follows that alone, so it shows "off" although its own
    // state is 1. An empty slot, a drag image, an effect that cannot run and any mode but 1 show
    // no indicator.
    const Case cases[] = {
        { "chain, switched on", 1, false, compId, false, false, false, 1, false, true, on },
        { "chain, switched off", 1, false, compId, false, false, false, 0, false, true, off },
        { "chain, always on", 1, false, compId, true, false, false, 0, false, true, on },
        { "chain, pedal says on", 1, false, compId, false, true, true, 0, false, true, on },
        { "chain, pedal says off", 1, false, compId, false, true, false, 1, false, true, off },
        { "chain, empty slot", 1, false, 0, false, false, false, 1, false, true, none },
        { "chain, drag image", 1, true, compId, false, false, false, 1, false, true, none },
        { "chain, over the limit", 1, false, compId, false, false, false, 1, true, true, none },
        { "chain, not loaded", 1, false, compId, false, false, false, 1, false, false, none },
        { "palette", 2, false, compId, false, false, false, 1, false, true, none },
        { "shown only", 0, false, compId, false, false, false, 1, false, true, none },
    };

    const auto onImage = cmn::BinResManager::getImage (56);
    const auto offImage = cmn::BinResManager::getImage (55);
    ASSERT_TRUE (onImage.isValid() && offImage.isValid());
    // Compares the size and the pixel at (10, 10), near the middle of a 20 x 20 picture, which is
    // enough to tell the two indicators apart without comparing all pixels.
    const auto sameAs = [] (const juce::Image& a, const juce::Image& b)
    { return a.getBounds() == b.getBounds() && a.getPixelAt (10, 10) == b.getPixelAt (10, 10); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto e = effect ("Comp", c.id);
        e->setAlwaysOn (c.alwaysOn);
        e->setHasExternalOnState (c.external);
        e->setExternalOnState (c.externalOn);
        e->setOnState (c.onState);
        e->setOverProcessingLimit (c.overLimit);
        e->setLoaded (c.loaded);
        auto t = tile (e, c.mode, 0);
        t->dragImageMode = c.dragImage;

        const Painting painting (*t);
        std::vector<juce::Image> indicators;

        // The indicator is recognised by its place. It is centred across the tile, 42 + 16 + 42 =
        // 100, and on the bottom margin from 92 to 100, so its middle is at 96 and it reaches to
        // 104. The notes hold the full square although the image ends at 100.
        for (const auto& p : painting.pictures)
            if (p.area == juce::Rectangle<float> (42.0f, 88.0f, 16.0f, 16.0f))
                indicators.push_back (p.image);

        if (c.shown == none)
        {
            EXPECT_TRUE (indicators.empty());
            EXPECT_TRUE (t->getIndicatorArea().isEmpty());
            continue;
        }

        ASSERT_EQ (indicators.size(), 1u);
        EXPECT_TRUE (sameAs (indicators[0], c.shown == on ? onImage : offImage));
        // Clickable beyond the picture by half its size across and a quarter up and down.
        EXPECT_EQ (t->getIndicatorArea(), juce::Rectangle<int> (34, 84, 32, 24));
    }
}

TEST_F (EffectTile, SizesItsIndicatorByItsMarginAndShowsNoneOnASmallOrNameOnlyTile)
{
    struct Case
    {
        int style, width, height;
        juce::Rectangle<float> square;
        juce::Rectangle<int> clickable;
    };

    // The square is centred across and sits just below the picture area: on the 160 wide tile 72 +
    // 16 + 72 = 160. The clickable area adds whole-number halves and quarters of the side: 9 / 2 =
    // 4 on the left and right makes 26 into 22 and 9 into 17, and 9 / 4 = 2 above and below makes
    // 53 into 51 and 9 into 13.
    const Case cases[] = {
        { 1, 160, 100, { 72, 59, 16, 16 }, { 64, 55, 32, 24 } },
        { 0, 60, 60, { 26, 53, 9, 9 }, { 22, 51, 17, 13 } },
        { 0, 12, 12, {}, {} },
        { 2, 160, 100, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("style " + juce::String (c.style) + ", " + juce::String (c.width) + " x " +
                      juce::String (c.height));
        auto t = tile (effect(), 1, c.style, c.width, c.height);
        const Painting painting (*t);
        std::vector<juce::Rectangle<float>> indicators;

        // Here the place is what is being tested, so the indicator is recognised by its original
        // size instead, which scaling does not change in the notes.
        for (const auto& p : painting.pictures)
            if (p.image.getWidth() == 20 && p.image.getHeight() == 20)
                indicators.push_back (p.area);

        if (c.square.isEmpty())
            EXPECT_TRUE (indicators.empty());
        else
            EXPECT_EQ (indicators, std::vector<juce::Rectangle<float>> (1, c.square));

        EXPECT_EQ (t->getIndicatorArea(), c.clickable);
    }
}

TEST_F (EffectTile, LoadsTheSharedIndicatorsAgainForTheFirstTileAfterAllWereGone)
{
    const auto indicatorsDrawn = [] (dori::KivEffectComp& t)
    {
        auto count = 0;

        // The loop holds a reference to a member of the temporary, which keeps the whole Painting
        // alive until the loop ends.
        for (const auto& p : Painting (t).pictures)
            count += p.image.getWidth() == 20 ? 1 : 0;

        return count;
    };

    // At the end of the first round both tiles are destroyed. The second round then starts with no
    // tile left, so its first tile has to get the indicators anew.
    for (int round = 0; round < 2; ++round)
    {
        auto first = tile (effect(), 1, 0);
        auto second = tile (effect(), 1, 0);
        EXPECT_EQ (indicatorsDrawn (*first), 1);
        first.reset();
        EXPECT_EQ (indicatorsDrawn (*second), 1) << "one tile gone, the other still shows it";
    }
}

TEST_F (EffectTile, WarnsOnAChainTileWhenThePedalCannotRunTheEffect)
{
    struct Case
    {
        const char* what;
        bool overLimit, loaded;
        int mode, style;
        std::vector<const char*> headlines, hints;
        bool icon;
    };

    // Headlines and hints are listed in the order they must appear. An effect that is both over
    // the limit and not loaded gets both pairs; the name style has no texts but keeps the icon,
    // and outside a chain there is no warning at all.
    const std::vector<Case> cases = {
        { "over the limit", true, true, 1, 1, { "PROCESSING LIMIT!" }, { "Change or remove the effect" }, true },
        { "not loaded", false, false, 1, 1, { "EFFECT NOT LOADED!" }, { "Change or load the effect" }, true },
        { "both",
          true,
          false,
          1,
          1,
          { "PROCESSING LIMIT!", "EFFECT NOT LOADED!" },
          { "Change or remove the effect", "Change or load the effect" },
          true },
        { "picture style", true, true, 1, 0, { "PROCESSING LIMIT!" }, { "Change or remove the effect" }, true },
        { "name style: the icon alone", true, false, 1, 2, {}, {}, true },
        { "usable", false, true, 1, 1, {}, {}, false },
        { "palette", true, false, 2, 1, {}, {}, false },
        { "shown only", true, false, 0, 1, {}, {}, false },
    };

    const juce::StringArray allTexts (
        { "PROCESSING LIMIT!", "EFFECT NOT LOADED!", "Change or remove the effect", "Change or load the effect" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto e = effect();
        e->setOverProcessingLimit (c.overLimit);
        e->setLoaded (c.loaded);
        auto t = tile (e, c.mode, c.style, 160, 100);
        const Painting painting (*t);

        // Points to the headline found before, so that the order can be checked. Both pointers lie
        // in the same list, where the greater one was drawn later.
        const RecordingRenderer::Glyph* previous = nullptr;

        for (const auto* headline : c.headlines)
        {
            const auto* glyph = painting.find (headline, lf().boldFont);
            ASSERT_NE (glyph, nullptr) << headline;
            EXPECT_EQ (glyph->colour, juce::Colour (0xFFFF0000)) << headline;
            EXPECT_TRUE (previous == nullptr || glyph > previous) << headline << " follows";
            previous = glyph;
        }

        // Starts over for the hints. They are compared by height on the tile, since each must
        // stand on a line below the one before.
        previous = nullptr;

        for (const auto* hint : c.hints)
        {
            const auto* glyph = painting.find (hint, lf().defaultFont);
            ASSERT_NE (glyph, nullptr) << hint;
            EXPECT_EQ (glyph->colour, lf().textColour) << hint;
            EXPECT_TRUE (previous == nullptr || glyph->at.y > previous->at.y) << hint << " below";
            previous = glyph;
        }

        auto texts = 0;

        // Each text is tried in both typefaces and counted once, so a warning painted in the wrong
        // one is still noticed.
        for (const auto& text : allTexts)
            texts += painting.find (text, lf().boldFont) != nullptr || painting.find (text, lf().defaultFont) ? 1 : 0;

        // With both warnings this is 2 + 2 = 4; with none, or with the icon alone, it is 0.
        EXPECT_EQ (texts, (int)(c.headlines.size() + c.hints.size())) << "no other warning";

        // The sign's red left flank in the tile's top right corner.
        EXPECT_EQ (isWarningRed (painting.at (143, 17)), c.icon);
    }
}

TEST_F (EffectTile, ShowsTheDspLoadOnlyOnPaletteTilesAsAWholePercentBelowTheName)
{
    struct Case
    {
        int mode;
        double load;
        bool dragImage;
        const char* text;
    };

    // The load is rounded, so 24.6 reads 25%. Whether it is shown depends on the unrounded value:
    // 0.4 is above 0 and appears as 0%, while 0.0 and -1.0 show nothing. Drag images and the other
    // modes leave it out as well.
    const Case cases[] = {
        { 2, 24.6, false, "DSP: 25%" }, { 2, 100.0, false, "DSP: 100%" }, { 2, 0.4, false, "DSP: 0%" },
        { 2, 0.0, false, nullptr },     { 2, -1.0, false, nullptr },      { 2, 25.0, true, nullptr },
        { 1, 25.0, false, nullptr },    { 0, 25.0, false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + juce::String (c.mode) + ", load " + juce::String (c.load) +
                      (c.dragImage ? ", drag image" : ""));
        auto e = effect ("Comp");
        e->setDspLoad (c.load);
        auto t = tile (e, c.mode, 1);
        t->dragImageMode = c.dragImage;
        const Painting painting (*t);

        const auto* name = painting.find ("Comp", lf().boldFont);
        ASSERT_NE (name, nullptr);
        // Looks for the prefix alone, so that a load shown with any number at all is found in the
        // cases that must have none.
        const auto* dsp = painting.find ("DSP:", lf().boldFont);

        if (c.text == nullptr)
        {
            EXPECT_EQ (dsp, nullptr);
            continue;
        }

        EXPECT_NE (painting.find (c.text, lf().boldFont), nullptr);
        ASSERT_NE (dsp, nullptr);
        EXPECT_GT (dsp->at.y, name->at.y);
    }
}

TEST_F (EffectTile, DimsTheNameOfAnEffectThePedalCannotRunOrOfADisabledTile)
{
    struct Case
    {
        int mode;
        bool enabled, loaded, overLimit;
        float alpha;
    };

    // Being disabled, not loaded or over the limit each dims the name to a quarter by itself, and
    // a tile that is only shown follows the same rule.
    const Case cases[] = {
        { 1, true, true, false, 1.0f },   { 1, false, true, false, 0.25f }, { 1, true, false, false, 0.25f },
        { 1, true, true, true, 0.25f },   { 2, true, true, false, 1.0f },   { 2, true, false, false, 0.25f },
        { 2, false, true, false, 0.25f }, { 0, true, true, true, 0.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + juce::String (c.mode) + (c.enabled ? "" : ", disabled") +
                      (c.loaded ? "" : ", not loaded") + (c.overLimit ? ", over the limit" : ""));
        auto e = effect ("Comp");
        // Without a load the palette tile paints no DSP text, which leaves the name to be judged
        // alone.
        e->setDspLoad (0.0);
        e->setLoaded (c.loaded);
        e->setOverProcessingLimit (c.overLimit);
        auto t = tile (e, c.mode, 1);
        t->setEnabled (c.enabled);

        const Painting painting (*t);
        const auto* name = painting.find ("Comp", lf().boldFont);
        ASSERT_NE (name, nullptr);
        // The chain look writes in the theme's text colour, the palette's light face in the shadow colour.
        const auto colour = c.mode == 1 ? lf().textColour : dori::KivDrawUtils::getEffectShadowColour();
        // Compared exactly, without a tolerance, because the renderer noted the colour it was
        // given and not the blended pixel.
        EXPECT_EQ (name->colour, colour.withAlpha (c.alpha));
    }
}

TEST_F (EffectTile, FillsOnlyTheSelectedTileOfAChainWithTheAccentColour)
{
    struct Case
    {
        int mode;
        bool dragImage, selected, filled;
    };

    // Selection fills a chain tile, and a shown-only tile while it serves as the drag image. It
    // does not fill a palette tile, nor a shown-only tile otherwise.
    const Case cases[] = {
        { 1, false, true, true },  { 1, false, false, false }, { 0, true, true, true },
        { 2, false, true, false }, { 0, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + juce::String (c.mode) + (c.dragImage ? ", drag image" : "") +
                      (c.selected ? ", selected" : ""));
        auto t = tile (effect(), c.mode, 0);
        t->dragImageMode = c.dragImage;
        // Set without a notification, since only the painted state matters here.
        t->setToggleState (c.selected, juce::dontSendNotification);

        // The margin left of the panel, where only the background paints.
        const auto pixel = Painting (*t).at (2, 50);

        // The image stores colours multiplied by their alpha, so an accent at 45 percent comes
        // back slightly rounded; the tolerance of 3 allows for that. A tile that is not filled
        // must leave the margin fully transparent.
        if (c.filled)
            EXPECT_TRUE (near (pixel, lf().accentColour.withAlpha (0.45f), 3)) << pixel.toDisplayString (true);
        else
            EXPECT_EQ (pixel.getAlpha(), 0) << pixel.toDisplayString (true);
    }
}

TEST_F (EffectTile, FramesATileUnderTheMouseInTheAccentColour)
{
    // A real window on the desktop, since mouse events reach a component only through one. The
    // tile takes 10 to 110 across and the second component starts at 220, so moving the mouse
    // there takes it clearly off the tile.
    juce::Component window;
    window.setBounds (100, 100, 330, 120);
    juce::Component away;
    window.addAndMakeVisible (away);
    away.setBounds (220, 10, 100, 100);
    window.addToDesktop (0);
    window.setVisible (true);

    for (const auto mode : { 1, 2 })
    {
        SCOPED_TRACE ("mode " + juce::String (mode));
        auto t = tile (effect(), mode, 0);
        window.addAndMakeVisible (*t);
        t->setTopLeftPosition (10, 10);

        // The chain frames the tile's edge, the palette one pixel inside it. The framework asks the window system
        // where the pointer is, so the pointer itself goes there as well as the window's report of it.
        const auto edge = mode == 1 ? 0 : 1;
        // The centre of the tile, far from the edge that is looked at, so the frame must come from
        // the tile being hovered as a whole.
        juce::Desktop::setMousePosition (t->getScreenBounds().getCentre());
        ASSERT_TRUE (test::PeerInput::moveOnto (*t));

        // The overlay of a chain tile draws its own frame over the tile's: the tile is looked at by itself.
        juce::Image own (juce::Image::ARGB, t->getWidth(), t->getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (own);
            // Calls paint() alone, which leaves out the children and so the overlay.
            static_cast<juce::Component&> (*t).paint (g);
        }
        EXPECT_EQ (own.getPixelAt (edge, 50), lf().accentColour);
        // Painted with its children, the chain tile shows the overlay's outline on top of its own
        // frame, while the palette tile still shows the accent colour.
        EXPECT_EQ (Painting (*t).at (edge, 50), mode == 1 ? lf().outlineColour : lf().accentColour);

        // The mouse moves off again to check that the frame does not stay behind.
        juce::Desktop::setMousePosition (away.getScreenBounds().getCentre());
        ASSERT_TRUE (test::PeerInput::moveOnto (away));
        EXPECT_NE (Painting (*t).at (edge, 50), lf().accentColour);
        window.removeChildComponent (t.get());
    }
}

TEST_F (EffectTile, LightsThePanelOfAChainTileOnlyWhileItsEffectRuns)
{
    struct Case
    {
        int onState;
        bool loaded, dragImage, lit;
    };

    // A chain tile is lit only when its effect is both switched on and loaded. A drag image is lit
    // regardless, even with the effect switched off and not loaded.
    const Case cases[] = {
        { 1, true, false, true },
        { 0, true, false, false },
        { 1, false, false, false },
        { 0, false, true, true },
    };

    juce::Colour lit, unlit;
    // Fills both colours by reference; the lit one is the one compared below.
    dori::KivDrawUtils::getIndicatorColours (lit, unlit);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("on state " + juce::String (c.onState) + (c.loaded ? "" : ", not loaded") +
                      (c.dragImage ? ", drag image" : ""));
        auto e = effect();
        e->setOnState (c.onState);
        e->setLoaded (c.loaded);
        auto t = tile (e, 1, 0);
        t->dragImageMode = c.dragImage;

        // Near the panel's top edge, above the picture and beside the install button of a module not loaded.
        const auto pixel = Painting (*t).at (25, 5);
        const auto expected = c.lit ? lit : dori::KivDrawUtils::getEffectColour (lf());
        EXPECT_TRUE (near (pixel, expected, 12)) << pixel.toDisplayString (true);
    }
}

//==============================================================================
/** Sheets of tiles of one family in one theme, every style down, every state across, for people to look at. */
TEST_F (EffectTile, PaintsEveryStyleAndStateOfBothFamiliesInBothThemes)
{
    // One column of the sheet. The flags are named for the exception, so a plain tile has them all
    // false.
    struct State
    {
        const char* name;
        int mode;
        bool selected, dragImage, off, overLimit, notLoaded, twoSlots;
    };

    const State states[] = {
        { "palette", 2, false, false, false, false, false, false },
        { "chain on", 1, false, false, false, false, false, false },
        { "chain off", 1, false, false, true, false, false, false },
        { "selected", 1, true, false, false, false, false, false },
        { "over limit", 1, false, false, false, true, false, false },
        { "not loaded", 1, false, false, false, false, true, false },
        { "both", 1, false, false, false, true, true, false },
        { "drag image", 1, false, true, true, false, false, false },
        { "shown only", 0, false, false, false, false, false, false },
        { "two slots", 1, true, false, false, false, false, true },
    };

    // About the height the patch effects page gives its chain on a common screen.
    constexpr int cell = 150, gap = 8;

    for (const auto dark : { false, true })
    {
        app->applyTheme (dark);

        for (const auto classic : { true, false })
        {
            // Ten states give 8 + 10 * 158 + 150 = 1738. The additional cell at the end is for the
            // two-slot tile, which is twice as wide as the others. Three styles make the sheet 8 +
            // 3 * 158 = 482 high.
            const auto width = gap + (int)std::size (states) * (cell + gap) + cell;
            juce::Image sheet (juce::Image::ARGB, width, gap + 3 * (cell + gap), true);
            juce::Graphics g (sheet);
            g.fillAll (lf().windowBackgroundColour);
            auto x = gap;

            for (const auto& s : states)
            {
                for (int style = 0; style < 3; ++style)
                {
                    auto e = effect (classic ? "Amber Crunch" : "Squeeze", classic ? compId : 0x01000010);
                    e->setOnState (s.off ? 0 : 1);
                    e->setOverProcessingLimit (s.overLimit);
                    e->setLoaded (! s.notLoaded);
                    e->setSlots (s.twoSlots ? 2 : 1);

                    const auto picture = classic ? pictureFrom (40, s.twoSlots ? "Ash Combo.png" : "Amber Crunch.png")
                                                 : pictureFrom (51, s.twoSlots ? "4000010.png" : "1000010.png");
                    // Each family's own maker builds the tile, so the sheets show what the
                    // editor's two catalogues would produce.
                    std::unique_ptr<dori::KivEffectComp> t (
                        classic ? dori::DoriEffectTileMaker::createEffectComp (e, picture)
                                : dori::ZxNEffectTileMaker::createEffectComp (e, picture));
                    int w = cell, ignored = 0;
                    // Only the width is of use here. Palette tiles are measured as in a vertical
                    // list and stay one cell wide, while a two-slot chain tile gets 2 * 150 = 300.
                    t->getLayoutSize (cell, s.mode == 2, w, ignored, ignored);
                    t->setBounds (0, 0, w, cell);
                    t->setOverlayMode (s.mode);
                    t->setTileStyle (style);
                    t->setToggleState (s.selected, juce::dontSendNotification);
                    t->dragImageMode = s.dragImage;

                    const auto y = gap + style * (cell + gap);
                    // A plain backing behind each tile, so that its transparent parts can be made
                    // out on the sheet.
                    g.setColour (lf().controlColour);
                    g.fillRect (x, y, w, cell);
                    const auto painted = test::snapshotOf (*t);
                    g.drawImageAt (painted, x, y);

                    auto opaque = 0;

                    // Samples every fourth pixel in both directions. This only catches a tile that
                    // painted nothing; how it looks is judged on the sheet.
                    for (int py = 0; py < painted.getHeight(); py += 4)
                        for (int px = 0; px < painted.getWidth(); px += 4)
                            opaque += painted.getPixelAt (px, py).getAlpha() > 0 ? 1 : 0;

                    EXPECT_GT (opaque, 0) << s.name << ", style " << style;
                }

                // Moves on by the width just used plus the gap: 158 after a normal column and 308
                // after the two-slot one.
                x += (s.twoSlots ? 2 * cell : cell) + gap;
            }

            test::writeSnapshot (sheet, juce::String ("effect tiles ") + (classic ? "classic" : "n-four") +
                                            (dark ? " dark" : " light"));
        }
    }

    // Puts the light theme back, since the last round leaves the dark one on.
    app->applyTheme (false);
}

} // namespace
