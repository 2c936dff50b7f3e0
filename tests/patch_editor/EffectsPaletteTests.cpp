#include "common/ui/BaseLookAndFeel.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivParamInfo.h"
#include "editor/patch_editor/KivEffectComp.h"
#include "editor/patch_editor/KivEffectsChain.h"
#include "editor/patch_editor/KivEffectsListEditor.h"
#include "editor/patch_editor/KivEffectsPalette.h"
#include "editor/patch_editor/KivLeftSideBar.h"
#include "editor/patch_editor/KivRightSideBar.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/Snapshot.h"

#include <map>
#include <memory>
#include <vector>

namespace
{

/** The software renderer, noting the number of every glyph it draws, in order. */
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph (int number, const juce::AffineTransform& t) override
    {
        glyphs.push_back ({ number, stack->font.getHeight() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (number, t);
    }

    struct Glyph
    {
        int number;
        float height;
    };

    std::vector<Glyph> glyphs;
};

/** The glyphs a paint of the component drew. */
std::vector<GlyphRecorder::Glyph> glyphsOf (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true, juce::SoftwareImageType());
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        component.paintEntireComponent (g, true);
    }
    return recorder.glyphs;
}

/** The height of the first run of glyphs that spells the text (spaces are not drawn) in the font's typeface; 0
    when it was not drawn.
*/
float heightOfText (const std::vector<GlyphRecorder::Glyph>& glyphs, const juce::String& text, const juce::Font& font)
{
    juce::Array<int> numbers;
    juce::Array<float> offsets;
    font.getGlyphPositions (text.removeCharacters (" "), numbers, offsets);

    for (size_t i = 0; i + (size_t)numbers.size() <= glyphs.size(); ++i)
    {
        auto matches = true;

        for (int k = 0; k < numbers.size() && matches; ++k)
            matches = glyphs[i + (size_t)k].number == numbers[k];

        if (matches)
            return glyphs[i].height;
    }

    return 0.0f;
}

/** The ranks the rank file on disk names, by effect id; empty when there is no file. */
std::map<int, int> ranksOnDisk (const juce::File& file)
{
    std::map<int, int> ranks;
    const auto root = juce::parseXML (file);

    if (root == nullptr)
        return ranks;

    EXPECT_TRUE (root->hasTagName ("known_values"));

    for (auto* child : root->getChildWithTagNameIterator ("rank"))
        ranks[(int)child->getStringAttribute ("uid").getHexValue32()] = child->getIntAttribute ("value");

    return ranks;
}

/** The main window on a virtual pedal with its editor view shown; the effects list page of its right side bar is
    what the tests look at.
*/
class EffectsPalette : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        test::MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
    }

    void TearDown() override
    {
        device.reset();
        test::MainWindowFixture::TearDown();
    }

    /** Opens the window on a new pedal (an n/FOUR V3i or a classic R1ad) and waits for its first palette. */
    bool openOn (bool nFour)
    {
        const auto added =
            nFour ? layer->addZxNPedal ("V3i", "2.20") != nullptr : layer->addPedal ("R1ad", "1.30") != nullptr;

        if (! added)
            return false;

        openWindow();

        if (! waitForEditorOf (nFour ? "Vora V3i" : "Vora R1ad", 60000))
            return false;

        closeBoxes();
        device = client->getShownDevice();
        catalogue = device->getEffectFactory();
        return catalogue != nullptr && test::pumpMessagesUntil ([this] { return palette() != nullptr; }, 5000);
    }

    /** Closes the window and the pedal, so that the next one can be opened. */
    void closePedal()
    {
        device.reset();
        catalogue.reset();
        window.reset();
        closeBoxes();
        layer->removePortPair (layer->getInputNames()[0]);
        test::pumpMessages (100);
    }

    dori::KivEffectsListEditor& page() const { return *editor()->getRightSideBar()->getEffectsPage(); }
    dori::KivEffectsPalette* palette() const { return page().getPalette(); }

    /** The user chooses the category item, as a pick in the box does. */
    void choose (int itemIndex)
    {
        page().getCategoryBox().setSelectedItemIndex (itemIndex, juce::sendNotificationSync);
    }

    juce::Array<int> tileIds() const
    {
        juce::Array<int> ids;

        for (int i = 0; i < palette()->getNumTiles(); ++i)
            ids.add (palette()->getTile (i)->getEffectId());

        return ids;
    }

    juce::Array<int> sortedIds (int groupId) const
    {
        juce::Array<int> ids;
        catalogue->getSortedEffectIds (groupId, ids);
        return ids;
    }

    /** The first category item with at least the given number of effects; -1 when none has. */
    int categoryWithAtLeast (int count) const
    {
        auto& box = page().getCategoryBox();

        for (int i = 0; i < box.getNumItems(); ++i)
            if (sortedIds (box.getItemId (i)).size() >= count)
                return i;

        return -1;
    }

    /** The value the settings file on disk holds under the key; empty when it holds none. */
    juce::String settingOnDisk (const juce::String& key) const
    {
        if (const auto root = juce::parseXML (app->getSettings()->getFile()))
            for (auto* value : root->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == key)
                    return value->getStringAttribute ("val");

        return {};
    }

    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEffectFactory> catalogue;
};

} // namespace

//==============================================================================
TEST_F (EffectsPalette, OffersEveryCategoryButBypassInCatalogueOrderAndShowsTheChosenOnesEffectsAsPaletteTiles)
{
    for (const auto nFour : { true, false })
    {
        SCOPED_TRACE (nFour ? "V3i" : "R1ad");
        ASSERT_TRUE (openOn (nFour));

        juce::Array<int> groups;
        catalogue->getGroupIds (groups);
        ASSERT_GT (groups.size(), 2);
        EXPECT_FALSE (groups.contains (0));

        auto& box = page().getCategoryBox();
        EXPECT_EQ (box.getTooltip(), "Effect categories");
        ASSERT_EQ (box.getNumItems(), groups.size());

        for (int i = 0; i < groups.size(); ++i)
        {
            EXPECT_EQ (box.getItemId (i), groups[i]);
            EXPECT_EQ (box.getItemText (i), catalogue->getGroupName (groups[i]));
        }

        // A first start shows the first category.
        EXPECT_EQ (box.getSelectedItemIndex(), 0);
        EXPECT_EQ (palette()->getGroupId(), groups[0]);

        for (const auto index : { groups.size() - 1, 1 })
        {
            SCOPED_TRACE (index);
            choose (index);
            ASSERT_NE (palette(), nullptr);
            EXPECT_EQ (palette()->getGroupId(), groups[index]);
            EXPECT_EQ (palette()->getParentComponent(), &page());
            EXPECT_EQ (tileIds(), sortedIds (groups[index]));

            for (int i = 0; i < palette()->getNumTiles(); ++i)
            {
                auto* tile = palette()->getTile (i);
                EXPECT_EQ (tile->overlayMode, dori::KivEffectComp::paletteOverlay);
                EXPECT_EQ (tile->getTileStyle(), catalogue->getEffectTileStyle());
                EXPECT_TRUE (tile->isVisible());
                EXPECT_NE (tile->getEffect(), catalogue->getEffectInfo (tile->getEffectId()))
                    << "a palette tile shows a copy, never the catalogue's own entry";
            }
        }

        closePedal();
    }
}

TEST_F (EffectsPalette, OffersEveryEffectWithItsParametersAtTheirDefaults)
{
    ASSERT_TRUE (openOn (true));

    // The catalogue entry with values away from its defaults, as a module read from the pedal may leave it.
    const auto index = categoryWithAtLeast (1);
    ASSERT_GE (index, 0);
    const auto groupId = page().getCategoryBox().getItemId (index);
    std::shared_ptr<dori::KivEffectInfo> entry;

    for (const auto id : sortedIds (groupId))
        if (catalogue->getEffectInfo (id)->getNumParams() > 0)
            entry = catalogue->getEffectInfo (id);

    ASSERT_NE (entry, nullptr) << "a category of the V3i has an effect with parameters";
    auto param = entry->getParams().front();
    param->setValue (param->getValue() == param->getDefault() ? param->getDefault() + 1 : param->getValue());
    ASSERT_NE (param->getValue(), param->getDefault());

    choose (index);
    dori::KivEffectComp* tile = nullptr;

    for (int i = 0; i < palette()->getNumTiles(); ++i)
        if (palette()->getTile (i)->getEffectId() == entry->getId())
            tile = palette()->getTile (i);

    ASSERT_NE (tile, nullptr);

    for (const auto& p : tile->getEffect()->getParams())
        EXPECT_EQ (p->getValue(), p->getDefault()) << p->getName();

    param->setValue (param->getDefault());
}

//==============================================================================
TEST_F (EffectsPalette, KeepsTheChosenCategoryIndexUnderTheModelCodeInTheSettingsFileAndChoosesItAgainOnTheNextStart)
{
    ASSERT_TRUE (openOn (true));
    auto* settings = app->getSettings();
    const auto key = page().getCategorySettingsKey();
    EXPECT_EQ (key, device->getModelCode() + "_cat");
    EXPECT_FALSE (device->getModelCode().isEmpty());

    // The index is written, not the group id, and the file on disk holds it at once.
    auto& box = page().getCategoryBox();
    ASSERT_GT (box.getNumItems(), 3);
    ASSERT_NE (box.getItemId (2), 2) << "the V3i's third category must not have id 2, or index and id look alike";
    choose (2);
    EXPECT_EQ (settings->getIntValue (key, -1), 2);
    EXPECT_EQ (settingOnDisk (key), "2");

    // Another model's index is its own.
    settings->setValue ("R1ad_cat", 1);

    struct Case
    {
        int stored;
        int chosen; // -1: nothing chosen, no palette
    };

    const auto count = box.getNumItems();

    for (const auto& c : { Case{ 3, 3 }, Case{ -4, 0 }, Case{ count - 1, count - 1 }, Case{ count, -1 },
                           Case{ count + 7, -1 }, Case{ 2, 2 } })
    {
        SCOPED_TRACE (c.stored);
        settings->setValue (key, c.stored);

        // A page of the next start, as the right side bar makes and initialises it.
        dori::KivEffectsListEditor next (manager, device.get());
        next.setBounds (page().getBounds());
        next.initialize();
        EXPECT_EQ (next.getPalette(), nullptr) << "the palette comes with the next message";
        test::pumpMessages (50);

        EXPECT_EQ (next.getCategoryBox().getSelectedItemIndex(), c.chosen);

        if (c.chosen < 0)
        {
            EXPECT_EQ (next.getPalette(), nullptr);
        }
        else
        {
            ASSERT_NE (next.getPalette(), nullptr);
            EXPECT_EQ (next.getPalette()->getGroupId(), box.getItemId (c.chosen));
            EXPECT_EQ (next.getPalette()->getHeight(), next.getHeight() - 2 * dori::KivBaseEditor::getSpacing() -
                                                           next.getCategoryBox().getHeight() - 2);
        }

        // The choice made on restoring is kept like any other; choosing nothing keeps what was stored.
        EXPECT_EQ (settings->getIntValue (key), c.chosen >= 0 ? c.chosen : c.stored);
    }

    EXPECT_EQ (settings->getIntValue ("R1ad_cat"), 1);
}

//==============================================================================
TEST_F (EffectsPalette, PutsFavouritesOnTopAndShowsARankSetThroughATilesStarAtOnceInTheSameCategory)
{
    ASSERT_TRUE (openOn (true));
    const auto index = categoryWithAtLeast (4);
    ASSERT_GE (index, 0);
    choose (index);
    const auto groupId = palette()->getGroupId();
    const auto rankFile = catalogue->getRankFile();
    auto& listPage = page();

    /** The tile of the effect in the palette shown now; null when it is not there. */
    const auto tileOf = [this] (int id) -> dori::KivEffectComp*
    {
        for (int i = 0; i < palette()->getNumTiles(); ++i)
            if (palette()->getTile (i)->getEffectId() == id)
                return palette()->getTile (i);

        return nullptr;
    };

    /** Every tile before the effect's is ranked at least as high, every tile after it at most as high. */
    const auto sitsByRank = [this, &tileOf] (int id)
    {
        const auto at = tileIds().indexOf (id);
        const auto rank = catalogue->getRank (id);

        for (int i = 0; i < palette()->getNumTiles(); ++i)
        {
            const auto other = palette()->getTile (i)->getEffectId();

            if (other == dori::KivEffectInfo::rhythmId)
                continue;

            if ((i < at && catalogue->getRank (other) < rank) || (i > at && catalogue->getRank (other) > rank))
                return false;
        }

        return tileOf (id) != nullptr;
    };

    // The last effect of the category: unranked, or the lowest of all.
    const auto id = tileIds().getLast();
    ASSERT_TRUE (listPage.setEffectRank (id, 0) || catalogue->getRank (id) == 0);
    ASSERT_EQ (tileIds().getLast(), id);

    struct Step
    {
        const char* what;
        int rank;     // given
        bool byStar;  // through the tile, as its star does; else through the editor view's toggle
        int expected; // the catalogue's rank afterwards
    };

    for (const auto& step : { Step{ "marked by its star", 1, true, 1 }, Step{ "raised by the view", 3, false, 3 },
                              Step{ "unmarked by its star", 0, true, 0 }, Step{ "marked again", 1, true, 1 } })
    {
        SCOPED_TRACE (step.what);
        const juce::Component::SafePointer<dori::KivEffectsPalette> before (palette());
        auto* tile = tileOf (id);
        ASSERT_NE (tile, nullptr);

        if (step.byStar)
            listPage.setTileEffectRank (tile, step.rank);
        else
            EXPECT_TRUE (listPage.setEffectRank (id, step.rank));

        EXPECT_EQ (catalogue->getRank (id), step.expected);
        EXPECT_EQ (before.getComponent(), nullptr) << "a new palette shows the new order";
        ASSERT_NE (palette(), nullptr);
        EXPECT_EQ (palette()->getGroupId(), groupId);
        EXPECT_EQ (listPage.getCategoryBox().getSelectedItemIndex(), index);
        EXPECT_EQ (tileIds(), sortedIds (groupId));
        EXPECT_TRUE (sitsByRank (id));
        EXPECT_GT (palette()->getHeight(), 0) << "the new palette is laid out";

        if (step.expected > 0)
        {
            EXPECT_NE (tileIds().indexOf (id), tileIds().size() - 1);
        }

        // The file the catalogue wrote says the same; an unranked effect is left out of it.
        ASSERT_TRUE (rankFile.existsAsFile());
        const auto ranks = ranksOnDisk (rankFile);
        EXPECT_EQ (ranks.count (id) > 0 ? ranks.at (id) : 0, step.expected);
    }

    // The same rank again, a component that is no tile and none at all change nothing: same palette, same file.
    const auto written = rankFile.loadFileAsString();
    const juce::Component::SafePointer<dori::KivEffectsPalette> kept (palette());
    EXPECT_FALSE (listPage.setEffectRank (id, 1));
    listPage.setTileEffectRank (tileOf (id), 1);
    juce::Label notATile;
    listPage.setTileEffectRank (&notATile, 5);
    listPage.setTileEffectRank (nullptr, 5);
    EXPECT_EQ (kept.getComponent(), palette());
    EXPECT_EQ (rankFile.loadFileAsString(), written);
    EXPECT_EQ (catalogue->getRank (id), 1);

    listPage.setEffectRank (id, 0);
}

//==============================================================================
TEST_F (EffectsPalette, GivesUpAnAdoptedTileAndKeepsAFreshDefaultCopyOfTheSameEffectInItsPlace)
{
    ASSERT_TRUE (openOn (true));
    const auto index = categoryWithAtLeast (3);
    ASSERT_GE (index, 0);
    choose (index);
    auto* shown = palette();
    const auto ids = tileIds();

    /** Checks the tile now at the place: another object of the same effect, fresh, laid out where the old one
        was.
    */
    const auto expectFreshCopyAt = [&] (int at, dori::KivEffectComp* old, juce::Rectangle<int> oldBounds)
    {
        auto* fresh = palette()->getTile (at);
        ASSERT_NE (fresh, nullptr);
        EXPECT_NE (fresh, old);
        EXPECT_EQ (palette()->getNumTiles(), ids.size());
        EXPECT_EQ (tileIds(), ids);
        EXPECT_NE (fresh->getEffect(), old->getEffect());
        EXPECT_EQ (fresh->overlayMode, dori::KivEffectComp::paletteOverlay);
        EXPECT_EQ (fresh->getBounds(), oldBounds);
        EXPECT_TRUE (fresh->isVisible());
        EXPECT_EQ (fresh->getParentComponent(), palette()->getViewport().getViewedComponent());

        for (const auto& p : fresh->getEffect()->getParams())
            EXPECT_EQ (p->getValue(), p->getDefault());
    };

    // Handed over directly: the test owns the tile afterwards.
    {
        auto* tile = palette()->getTile (1);
        const auto bounds = tile->getBounds();

        if (tile->getEffect()->getNumParams() > 0)
        {
            const auto& p = tile->getEffect()->getParams().front();
            p->setValue (p->getDefault() + 1);
        }

        palette()->replaceTile (tile);
        std::unique_ptr<dori::KivEffectComp> owned (tile);
        expectFreshCopyAt (1, tile, bounds);
    }

    // A tile the palette does not hold changes nothing.
    {
        std::unique_ptr<dori::KivEffectComp> stranger (catalogue->createEffectCompById (ids[0]));
        const auto first = palette()->getTile (0);
        palette()->replaceTile (stranger.get());
        palette()->replaceTile (nullptr);
        EXPECT_EQ (palette()->getTile (0), first);
        EXPECT_EQ (tileIds(), ids);
    }

    // Dragged into an editable chain with a free slot: the chain takes the last tile and the palette keeps a
    // copy.
    {
        dori::KivEffectsChain chain (device.get());
        chain.setEditable (true);
        chain.setBounds (0, 0, 900, 150);
        auto* tile = palette()->getTile (ids.size() - 1);
        const auto bounds = tile->getBounds();

        chain.itemDragMove (
            juce::DragAndDropTarget::SourceDetails (dori::KivEffectsChain::dragDescription, tile, { 100, 70 }));

        EXPECT_EQ (chain.indexOf (tile), chain.getNumItems() - 1);
        EXPECT_EQ (tile->getParentComponent(), &chain);
        expectFreshCopyAt (ids.size() - 1, tile, bounds);
    }

    EXPECT_EQ (palette(), shown);
}

//==============================================================================
TEST_F (EffectsPalette, LaysItsTilesOutAsSquaresCentredInTheColumnBelowTheCategoryBox)
{
    ASSERT_TRUE (openOn (true));
    const auto index = categoryWithAtLeast (3);
    ASSERT_GE (index, 0);
    choose (index);
    auto& listPage = page();
    const auto s = dori::KivBaseEditor::getSpacing();
    const auto h = juce::roundToInt (1.7 * cmn::AppBase::getFontHeightUnit());

    struct Case
    {
        int width, height;
        juce::Rectangle<int> box, palette;
    };

    for (const auto& c : {
             Case{ 240, 600, { s, s, 240 - 2 * s, h }, { s, s + h + 2, 240 - 2 * s, 600 - 2 * s - h - 2 } },
             Case{ 180, 2 * s + h + 2, { s, s, 180 - 2 * s, h }, { s, s + h + 2, 180 - 2 * s, 0 } },
             Case{ 180, 2 * s + h + 1, { s, s, 180 - 2 * s, h }, { s, s + h, 180 - 2 * s, 0 } },
             Case{ 180, 2 * s + h - 4, { s, s, 180 - 2 * s, h - 4 }, { s, s + h - 4, 180 - 2 * s, 0 } },
             Case{ 2 * s - 3, 2 * s - 3, { s, s, 0, 0 }, { s, s, 0, 0 } },
         })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        listPage.setSize (c.width, c.height);
        EXPECT_EQ (listPage.getCategoryBox().getBounds(), c.box);
        EXPECT_EQ (palette()->getBounds(), c.palette);
    }

    listPage.setSize (240, 700);
    auto* shown = palette();
    auto& viewport = shown->getViewport();
    EXPECT_EQ (viewport.getBounds(), shown->getLocalBounds().reduced (1));

    const auto cw = viewport.getWidth() - viewport.getScrollBarThickness() - 8;
    const auto th = cw * 4 / 5;
    ASSERT_GT (th, 0);

    for (int i = 0; i < shown->getNumTiles(); ++i)
        EXPECT_EQ (shown->getTile (i)->getBounds(), juce::Rectangle<int> (8 + (cw - th) / 2, 8 + i * (th + 8), th, th))
            << i;

    const auto n = shown->getNumTiles();
    EXPECT_EQ (viewport.getViewedComponent()->getBounds().getWidth(), cw);
    EXPECT_EQ (viewport.getViewedComponent()->getHeight(), 8 + (n - 1) * (th + 8) + th + 8);
    EXPECT_TRUE (viewport.isVerticalScrollBarShown())
        << "a category of three or more tiles of side " << th << " does not fit into " << viewport.getHeight();

    // A category without effects: one empty place.
    dori::KivEffectsPalette empty (catalogue, 0x7fff);
    empty.setBounds (shown->getBounds());
    EXPECT_EQ (empty.getNumTiles(), 0);
    EXPECT_EQ (empty.getViewport().getViewedComponent()->getHeight(), 8 + th + 8);
}

//==============================================================================
TEST_F (EffectsPalette, ShowsTheDspLoadOfEachPaletteTileAsAWholePercent)
{
    for (const auto nFour : { true, false })
    {
        SCOPED_TRACE (nFour ? "V3i" : "R1ad");
        ASSERT_TRUE (openOn (nFour));
        auto& lf = cmn::AppBase::getLookAndFeel();
        auto& box = page().getCategoryBox();
        auto withLoad = 0;

        for (int item = 0; item < box.getNumItems(); ++item)
        {
            choose (item);

            for (int i = 0; i < palette()->getNumTiles(); ++i)
            {
                auto* tile = palette()->getTile (i);
                const auto load = tile->getEffect()->getDspLoad();
                SCOPED_TRACE (tile->getEffect()->getName() + ", " + juce::String (load));
                const auto glyphs = glyphsOf (*tile);
                const auto dsp =
                    heightOfText (glyphs, "DSP: " + juce::String (juce::roundToInt (load)) + "%", lf.boldFont);

                if (load > 0.0)
                {
                    ++withLoad;
                    EXPECT_GT (dsp, 0.0f);
                }
                else
                {
                    EXPECT_EQ (heightOfText (glyphs, "DSP:", lf.boldFont), 0.0f);
                }
            }
        }

        // Every n/FOUR effect needs some of the pedal's processing; the classic catalogues give no figure.
        EXPECT_EQ (withLoad > 0, nFour);

        closePedal();
    }
}

TEST_F (EffectsPalette, DrawsTheDspLoadOfANameOnlyTileNoBiggerThanItsName)
{
    ASSERT_TRUE (openOn (true));
    auto& lf = cmn::AppBase::getLookAndFeel();
    const auto index = categoryWithAtLeast (1);
    ASSERT_GE (index, 0);
    choose (index);
    auto* tile = palette()->getTile (0);
    const auto& effect = tile->getEffect();
    ASSERT_GT (effect->getDspLoad(), 0.0);
    const auto dspText = "DSP: " + juce::String (juce::roundToInt (effect->getDspLoad())) + "%";

    for (const auto style : { dori::KivEffectComp::pictureAndNameStyle, dori::KivEffectComp::nameStyle })
    {
        for (const auto side : { 90, 150, 240 })
        {
            SCOPED_TRACE (juce::String (style) + ", " + juce::String (side));
            tile->setTileStyle (style);
            tile->setSize (side, side);
            const auto glyphs = glyphsOf (*tile);
            ASSERT_FALSE (glyphs.empty());
            // The name comes first; it may be cut short on a small tile, so its first glyph tells its height.
            const auto name = glyphs.front().height;
            const auto dsp = heightOfText (glyphs, dspText, lf.boldFont);
            EXPECT_GT (dsp, 0.0f);
            EXPECT_LE (dsp, name);
        }
    }
}

//==============================================================================
TEST_F (EffectsPalette, FoldsTheFloatingSideBarsWhenADragStartsFromIt)
{
    ASSERT_TRUE (openOn (false));
    auto view = editor();
    auto* left = view->getLeftSideBar();
    auto* right = view->getRightSideBar();

    // Narrow enough for both bars to float over the page, both open.
    view->setSize (left->getThickness() + right->getThickness() + 600, 700);
    ASSERT_TRUE (test::pumpMessagesUntil ([right] { return right->isFloating(); }, 10000));
    left->expand();
    right->expand();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return left->getState() != 3 && right->getState() != 3; }, 10000));

    auto* tile = palette()->getTile (0);
    ASSERT_NE (tile, nullptr);
    palette()->dragOperationStarted (
        juce::DragAndDropTarget::SourceDetails (dori::KivEffectsChain::dragDescription, tile, {}));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return left->getState() == 3 && right->getState() == 3; }, 10000))
        << "left " << left->getState() << ", right " << right->getState();
}

//==============================================================================
/** Pictures of the page for people to look at, and the palette's face in each theme. */
TEST_F (EffectsPalette, PaintsThePageOnAnNFourAndAClassicPedalInBothThemes)
{
    for (const auto nFour : { true, false })
    {
        SCOPED_TRACE (nFour ? "V3i" : "R1ad");
        ASSERT_TRUE (openOn (nFour));
        choose (juce::jmax (categoryWithAtLeast (4), 0));

        for (const auto dark : { false, true })
        {
            app->applyTheme (dark);
            test::pumpMessages (50);
            auto& lf = cmn::AppBase::getLookAndFeel();
            EXPECT_EQ (lf.isDarkTheme(), dark);

            auto* shown = palette();
            ASSERT_NE (shown, nullptr);
            ASSERT_GT (shown->getHeight(), 0);
            const auto image = test::snapshotOf (page());

            // Beside the tiles the palette shows its face; the page around it is the window background.
            const auto at = shown->getBounds().getPosition() + juce::Point<int> (3, 3);
            EXPECT_EQ (image.getPixelAt (at.x, at.y), lf.controlColour);
            EXPECT_EQ (image.getPixelAt (1, page().getHeight() - 2), lf.windowBackgroundColour);

            test::writeSnapshot (image, juce::String ("effects palette ") + (nFour ? "V3i" : "R1ad") +
                                            (dark ? " dark" : " light"));
        }

        app->applyTheme (false);
        closePedal();
    }
}
