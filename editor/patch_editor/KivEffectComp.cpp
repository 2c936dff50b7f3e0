/*
 * Draws one effect as a button tile and keeps the few pictures that such tiles share. resized()
 * works out contentArea from the tile style and height, and the painting methods read it, so a
 * change of style has to lay the tile out again as well as repaint it. paintButton() goes from
 * back to front: background, name, picture, then a warning banner or an on/off indicator. What
 * appears also depends on the overlay mode, which adds or removes a child component over the tile,
 * and on the state of the effect, which is held by shared pointer and may be null.
 */
#include "editor/patch_editor/KivEffectComp.h"

#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivDrawUtils.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/patch_editor/KivEffectOverlay.h"

namespace dori
{

namespace
{
constexpr int offIndicatorResource = 55;
constexpr int onIndicatorResource = 56;
constexpr int statusIconResource = 156;

const juce::Colour bannerRed (0xFFFF0000);
const juce::Colour panelFrame (26, 30, 36);

/** The pictures every tile shares. The indicators are held only while a tile lives, so that a program that
    shows no tiles keeps none of them; the next tile loads them again.
*/
struct SharedPictures
{
    juce::Image offIndicator, onIndicator;
    // Raised by each tile's constructor and lowered by its destructor; at 0 both indicator images
    // are empty.
    int indicatorUsers = 0;
    std::unique_ptr<juce::Drawable> statusIcon;
    int statusIconUsers = 0;
};

// Built on the first call, so no picture exists before a tile asks for one. The counters are plain
// ints without a lock: tiles must be created and destroyed on one thread, the message thread as
// for other JUCE components.
SharedPictures& shared()
{
    static SharedPictures pictures;
    return pictures;
}
} // namespace

KivEffectComp::KivEffectComp (const std::shared_ptr<KivEffectInfo>& shownEffect)
    : juce::Button ({})
    , effect (shownEffect)
{
    auto& pictures = shared();

    // Tested by pointer and not by the count: if the icon could not be loaded, the next tile tries
    // again. The unique_ptr takes ownership of the drawable.
    if (pictures.statusIcon == nullptr)
        pictures.statusIcon.reset (cmn::BinResManager::getSvgDrawable (statusIconResource, 1.0f));

    ++pictures.statusIconUsers;

    if (effect != nullptr)
        setTooltip (effect->getDescription());

    // The old count decides: the first tile finds 0 and loads the images, the second finds 1 and
    // uses them as they are.
    if (pictures.indicatorUsers++ == 0)
    {
        pictures.offIndicator = cmn::BinResManager::getImage (offIndicatorResource);
        pictures.onIndicator = cmn::BinResManager::getImage (onIndicatorResource);
    }

    setWantsKeyboardFocus (false);
}

KivEffectComp::~KivEffectComp()
{
    // The overlay is a child component, so it goes first and detaches itself while the tile is
    // still whole.
    overlay.reset();
    auto& pictures = shared();

    // The new count decides here, matching the constructor: the last tile takes it from 1 to 0 and
    // frees the images.
    if (--pictures.indicatorUsers == 0)
    {
        pictures.offIndicator = {};
        pictures.onIndicator = {};
    }

    if (--pictures.statusIconUsers == 0)
        pictures.statusIcon.reset();

    picture = {};
    effect.reset();
}

juce::Component* KivEffectComp::getComponent()
{
    return this;
}

void KivEffectComp::setTileStyle (const int& style)
{
    if (style == tileStyle)
        return;

    // The check holds only while pictureStyle is the lowest and nameStyle the highest of the style
    // values; a new style belongs between them, or the check must change.
    if (style < pictureStyle || style > nameStyle)
    {
        jassertfalse; // no such tile style
        return;
    }

    tileStyle = style;
    repaint();
    // The bounds have not changed, so JUCE would not call this by itself, and contentArea would
    // still be that of the former style.
    resized();
}

// Gives one fixed size along the layout direction, as minimum and maximum equal the preferred
// size. Only a horizontal chain widens for an effect of several slots: with a unit of 80 and 2
// slots the tile is 160 wide, while a vertical layout gives it 80. Without an effect it counts as
// one slot.
bool KivEffectComp::getLayoutSize (int unit, bool vertical, int& size, int& minimum, int& maximum)
{
    const auto slots = effect != nullptr ? effect->getSlotsInChain() : 1;
    size = minimum = maximum = vertical ? unit : unit * slots;
    return true;
}

//==============================================================================
void KivEffectComp::setEffect (const std::shared_ptr<KivEffectInfo>& newEffect)
{
    // Null is accepted: the tile then has no name and no status. The picture is held apart from
    // the effect and stays until setEffectImage() replaces it.
    effect = newEffect;
    repaint();
}

int KivEffectComp::getEffectId() const
{
    // A debug build stops here for a tile without an effect; a release build goes on and answers
    // the empty id.
    jassert (effect != nullptr);
    return effect != nullptr ? effect->getId() : KivEffectInfo::emptyId;
}

bool KivEffectComp::isEffectLoaded() const
{
    return effect != nullptr && effect->isLoaded();
}

bool KivEffectComp::isFavorite() const
{
    return effect != nullptr && effect->getRank() > 0;
}

void KivEffectComp::resetEffectToDefaults()
{
    if (effect != nullptr)
        effect->resetParamsToDefaults();
}

// Creates the overlay on leaving noOverlay and destroys it on returning there. A switch between
// the chain and palette modes keeps the same overlay object.
void KivEffectComp::setOverlayMode (int mode)
{
    if (mode == overlayMode)
        return;

    // Needs noOverlay to stay the lowest and paletteOverlay the highest of the mode values.
    if (mode < noOverlay || mode > paletteOverlay)
    {
        jassertfalse; // no such overlay mode
        return;
    }

    overlayMode = mode;
    repaint();

    if (mode == noOverlay)
    {
        overlay.reset();
    }
    else if (overlay == nullptr)
    {
        overlay = std::make_unique<KivEffectOverlay>();
        // The overlay covers the tile, so it carries the effect's description for the tooltip window.
        overlay->setTooltip (getTooltip());
        addAndMakeVisible (*overlay);
        // Called by hand, after the overlay has its parent: the tile already has its size, so JUCE
        // sends no such call until the next resize.
        overlay->parentSizeChanged();
    }

    resized();
}

void KivEffectComp::refreshOverlay()
{
    if (overlay == nullptr)
        return;

    overlay->parentSizeChanged();
    // Asks where the mouse is now instead of waiting for an enter or exit event; true counts the
    // overlay's own children too.
    overlay->setHover (overlay->isMouseOver (true));
    overlay->repaint();
}

void KivEffectComp::setDrawBackground (bool shouldDraw)
{
    if (backgroundVisible == shouldDraw)
        return;

    backgroundVisible = shouldDraw;
    repaint();
}

void KivEffectComp::setEffectImage (const juce::Image& image)
{
    // A juce::Image is a counted handle, so this shares the caller's pixels and does not copy
    // them.
    picture = image;
    repaint();
}

// An external on state, where the effect has one, overrides the effect's own. Otherwise an effect
// that cannot be switched off counts as on whatever its on state says, and for the rest any value
// but 0 is on.
bool KivEffectComp::showsEffectAsOn() const
{
    if (effect == nullptr)
        return false;

    if (effect->hasExternalOnState())
        return effect->getExternalOnState();

    return ! effect->canBeSwitchedOff() || effect->getOnState() != 0;
}

bool KivEffectComp::isEffectUsable() const
{
    return effect != nullptr && ! effect->isOverProcessingLimit() && effect->isLoaded();
}

//==============================================================================
void KivEffectComp::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (tileStyle == nameStyle)
    {
        // Empty and at the origin: paintButton() then gets a margin of 0 and skips the picture.
        contentArea = {};
    }
    else
    {
        // A tile of 160 by 100 has a margin of 8 and a content area 144 wide. With a name below,
        // the area is 55 high and ends at 63; with the picture alone it is 84 high. The limits at
        // 0 keep a very small tile from getting a negative size.
        const auto m = juce::roundToInt (0.08 * h);
        const auto contentHeight = tileStyle == pictureAndNameStyle ? juce::roundToInt (0.55 * h) : h - 2 * m;
        contentArea = { m, m, juce::jmax (w - 2 * m, 0), juce::jmax (contentHeight, 0) };
    }

    // Runs on each layout, also when the area is unchanged or empty.
    contentAreaChanged (contentArea);
}

void KivEffectComp::contentAreaChanged (const juce::Rectangle<int>&) {}

void KivEffectComp::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (backgroundVisible)
        drawBackground (g, w, h, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    if (tileStyle != pictureStyle)
    {
        // In the name style the content area is empty, so the name fills the tile.
        const auto m = contentArea.getX();
        const auto name = effect != nullptr ? effect->getName() : juce::String();

        // In the 160 by 100 tile the name starts at 63 + 4 = 67 and gets 100 - 16 - 55 = 29 pixels
        // of height, ending at 96.
        if (tileStyle == pictureAndNameStyle)
            drawName (g, m, contentArea.getBottom() + m / 2, w - 2 * m, h - 2 * m - contentArea.getHeight(), name);
        else
            drawName (g, m, m, w - 2 * m, h - 2 * m, name);
    }

    if (contentArea.getWidth() > 0 && contentArea.getHeight() > 0)
    {
        // Undoes the shifted origin at the end of this block, as drawStatus() below works in the
        // tile's own coordinates.
        juce::Graphics::ScopedSaveState state (g);
        // Only across: the panel of a chain tile starts at the tile's top edge.
        g.setOrigin (contentArea.getX(), 0);
        drawPicture (g, contentArea.getWidth(), contentArea.getHeight(), shouldDrawButtonAsHighlighted,
                     shouldDrawButtonAsDown);
    }

    // Last, so that the banner and the indicator lie over the picture. The size passed is the
    // content area's, not the tile's.
    drawStatus (g, contentArea.getWidth(), contentArea.getHeight());
}

void KivEffectComp::drawBackground (juce::Graphics& g, int w, int h, bool, bool)
{
    auto& lf = cmn::AppBase::getLookAndFeel();

    // A chain tile has no face of its own: it gets only a translucent wash when toggled on and a
    // one-pixel frame under the mouse.
    if (hasChainLook())
    {
        if (getToggleState())
        {
            g.setColour (lf.accentColour.withAlpha (0.45f));
            g.fillRect (0, 0, w, h);
        }

        // The mouse may be over the overlay and not the button itself; isMouseOver (true) counts
        // child components, which keeps the frame shown.
        if (isMouseOver (true))
        {
            g.setColour (lf.accentColour);
            g.fillRect (0, 0, 1, h);
            g.fillRect (w - 1, 0, 1, h);
            g.fillRect (0, 0, w, 1);
            g.fillRect (0, h - 1, w, 1);
        }

        return;
    }

    const auto u = (float)cmn::AppBase::getFontHeightUnit();
    const auto inset = juce::roundToInt (0.3f * u);
    const juce::Rectangle<int> face (inset, inset, juce::jmax (w - 2 * inset, 0), juce::jmax (h - 2 * inset, 0));

    g.setColour (KivDrawUtils::getEffectColour (lf).brighter (2.0f));
    g.fillRoundedRectangle (face.toFloat(), 0.3f * u);
    g.setColour (KivDrawUtils::getEffectShadowColour().darker (0.4f));
    g.drawRoundedRectangle (face.toFloat(), 0.3f * u, 2.0f);

    if (isMouseOver (true))
    {
        g.setColour (lf.accentColour);
        g.drawRect (1, 1, juce::jmax (w - 2, 0), juce::jmax (h - 2, 0), 1);
    }
}

void KivEffectComp::drawPicture (juce::Graphics& g, int w, int h, bool, bool)
{
    auto& lf = cmn::AppBase::getLookAndFeel();
    const auto e = h / 8;
    auto px = e - 1;
    auto py = e + 6;

    if (hasChainLook())
    {
        const auto corner = 0.2f * (float)cmn::AppBase::getFontHeightUnit();
        const juce::Rectangle<float> panel (0.0f, 0.0f, (float)w, (float)h);
        juce::Colour lit, unlit;
        KivDrawUtils::getIndicatorColours (lit, unlit);

        // A drag image always shows the effect working: it is where the effect is going, not its state.
        if (dragImageMode || (showsEffectAsOn() && isEffectUsable()))
            g.setGradientFill (juce::ColourGradient (lit, 0.0f, 0.0f, unlit, 0.0f, (float)h, false));
        else
            g.setColour (KivDrawUtils::getEffectColour (lf));

        g.fillRoundedRectangle (panel, corner);

        const auto frame = lf.isDarkTheme() ? panelFrame : panelFrame.brighter (0.4f);
        g.setColour (frame);
        g.drawRoundedRectangle (juce::Rectangle<int> (1, 1, juce::jmax (w - 2, 0), juce::jmax (h - 2, 0)).toFloat(),
                                corner, 3.0f);
        g.setColour (frame.brighter (0.4f));
        g.drawRoundedRectangle (juce::Rectangle<int> (2, 2, juce::jmax (w - 4, 0), juce::jmax (h - 4, 0)).toFloat(),
                                corner, 1.0f);
        px = py = e;
    }

    // Also keeps the divisions below from a width or height of 0, which a null image has.
    if (! picture.isValid())
        return;

    const auto iw = picture.getWidth();
    const auto ih = picture.getHeight();
    const auto aw = juce::jmax (w - 2 * e, 0);
    const auto ah = juce::jmax (h - 2 * e, 0);
    // Fits the width first and falls back to the height, keeping the proportions. With w = 144 and
    // h = 55, e is 6 and the room is 132 by 43: a 200 by 100 picture would be 66 high at scale
    // 0.66, so the scale becomes 0.43 and it is drawn 86 by 43, centred 23 pixels in.
    auto scale = (double)aw / iw;
    auto dh = juce::roundToInt (ih * scale);

    if (dh > ah)
    {
        scale = (double)ah / ih;
        dh = juce::roundToInt (ih * scale);
    }

    const auto dw = juce::roundToInt (iw * scale);
    g.drawImage (picture, px + (aw - dw) / 2, py + (ah - dh) / 2, dw, dh, 0, 0, iw, ih);
}

void KivEffectComp::drawName (juce::Graphics& g, int x, int y, int w, int h, const juce::String& name)
{
    if (w <= 0 || h <= 0)
        return;

    auto& lf = cmn::AppBase::getLookAndFeel();
    // Includes the null test that the DSP text below relies on when it reads the load from the
    // effect.
    const auto withDsp =
        overlayMode == paletteOverlay && effect != nullptr && effect->getDspLoad() > 0.0 && ! dragImageMode;
    const auto overLimit = effect != nullptr && effect->isOverProcessingLimit();
    // An effect over the limit, one not loaded and a disabled tile all get the same faint name.
    const auto alpha = ! overLimit && isEffectLoaded() && isEnabled() ? 1.0f : 0.25f;
    const auto colour = hasChainLook() ? lf.textColour : KivDrawUtils::getEffectShadowColour();
    g.setColour (colour.withAlpha (alpha));

    if (withDsp)
    {
        // For h = 100 the name is 32 high and its box moves up by 33. The DSP line is then the
        // smaller of 51 and 24, so 24 high, in a box from y + 63 to y + 87, its lower edge near
        // seven eighths of the height.
        const auto nameHeight = juce::jmin (0.5f * (float)h, 32.0f);
        g.setFont (lf.boldFont.withHeight (nameHeight));
        g.drawFittedText (name, x, y - h / 3, w, h, juce::Justification::centred, 1, 0.5f);

        // The name stops growing at 32 pixels; without a bound the DSP line would keep growing below it, up to
        // three times the name's size on a tile without a picture, and be cut to "D...".
        const auto dspHeight = juce::jmin (0.75f * ((float)h - nameHeight), 0.75f * nameHeight);
        g.setFont (lf.boldFont.withHeight (dspHeight));
        g.drawFittedText ("DSP: " + juce::String (juce::roundToInt (effect->getDspLoad())) + "%", x,
                          (int)((float)y + 7.0f * (float)h / 8.0f - dspHeight), w, (int)dspHeight,
                          juce::Justification::centred, 1, 0.0f);
        return;
    }

    g.setFont (lf.boldFont.withHeight (juce::jmin (0.6f * (float)h, 32.0f)));
    // A palette tile's name sits a little higher, clear of the tile's lower frame.
    const auto top = overlayMode == paletteOverlay ? y - 6 : y + h / 5;
    g.drawFittedText (name, x, top, w, h, juce::Justification::centred, 1, 0.5f);
}

void KivEffectComp::drawStatus (juce::Graphics& g, int w, int h)
{
    if (effect == nullptr)
        return;

    // A warning takes the place of the indicator: such an effect shows no on/off state in any
    // mode, and outside the chain it shows no banner either.
    if (effect->isOverProcessingLimit() || ! effect->isLoaded())
    {
        if (overlayMode == chainOverlay)
            drawBanner (g, w, h);

        return;
    }

    // Drag images and the empty effect get no indicator.
    if (overlayMode == chainOverlay && ! dragImageMode && effect->getId() != KivEffectInfo::emptyId)
        drawIndicator (g);
}

// Text sizes follow the content height h, while the icon and the hints are placed by the whole
// tile.
void KivEffectComp::drawBanner (juce::Graphics& g, int w, int h)
{
    juce::ignoreUnused (w);
    auto& lf = cmn::AppBase::getLookAndFeel();
    const auto tileWidth = getWidth();
    const auto tileHeight = getHeight();

    // An effect that is both over the limit and not loaded gets both warnings, the limit first.
    juce::StringArray headlines, hints;

    if (effect->isOverProcessingLimit())
    {
        headlines.add ("PROCESSING LIMIT!");
        hints.add ("Change or remove the effect");
    }

    if (! effect->isLoaded())
    {
        headlines.add ("EFFECT NOT LOADED!");
        hints.add ("Change or load the effect");
    }

    if (auto* icon = shared().statusIcon.get())
    {
        const auto inset = juce::jmax ((float)tileHeight / 20.0f, 2.0f);
        const auto side = (float)tileHeight / 6.0f;
        icon->drawWithin (g, { (float)tileWidth - side - inset, inset, side, side }, juce::RectanglePlacement::centred,
                          1.0f);
    }

    // With a content height of 55 in a tile 100 high, the hint text is 8.25 high in a box of 11.
    // The headline takes a quarter of the content height, 13.75, but never less than the bold
    // font's own height.
    const auto hintHeight = 0.15f * (float)h;
    const auto hintBox = juce::jmin (tileHeight, juce::roundToInt (1.35f * hintHeight));
    const auto headlineHeight = juce::jmax (0.25f * (float)h, lf.boldFont.getHeight());
    auto headlineBox = juce::roundToInt (1.15f * headlineHeight);

    // Two headlines go into one text that takes the room between the picture and the hints, which stack up
    // from the bottom edge: one box below the other would run into the hints.
    if (headlines.size() > 1)
        headlineBox = juce::jmax (headlineBox, tileHeight - hints.size() * hintBox - contentArea.getBottom());

    g.setFont (lf.boldFont.withHeight (headlineHeight));
    g.setColour (bannerRed);
    // The line limit is the number of headline heights that fit into h, here 55 / 13 = 4; the
    // inner limit of 1 prevents a division by zero.
    g.drawFittedText (headlines.joinIntoString (" "), contentArea.getX(), contentArea.getBottom(),
                      contentArea.getWidth(), headlineBox, juce::Justification::centredTop,
                      juce::jmax (h / juce::jmax ((int)headlineHeight, 1), 1), 0.0f);

    // The last hint ends at the tile's bottom edge and earlier ones stack above it: two hints with
    // boxes of 11 in a tile of 100 start at 78 and 89.
    g.setFont (lf.defaultFont.withHeight (hintHeight));
    g.setColour (lf.textColour);

    for (int i = 0; i < hints.size(); ++i)
        g.drawFittedText (hints[i], 0, tileHeight - (hints.size() - i) * hintBox, tileWidth, hintBox,
                          juce::Justification::centredTop, 1, 0.0f);
}

void KivEffectComp::drawIndicator (juce::Graphics& g)
{
    auto& pictures = shared();
    const auto& image = showsEffectAsOn() ? pictures.onIndicator : pictures.offIndicator;

    if (! image.isValid())
        return;

    // The indicator grows with the tile's margin and hangs from the content area's bottom edge.
    const auto d = 12 * contentArea.getX() - 12;
    auto x = 0, y = 0, size = 0;

    // Below 5 the size would round to 0. A margin of 1 gives d = 0 and the name style gives -12,
    // so neither draws an indicator.
    if (d > 4)
    {
        // For the 160 by 100 tile with a name, the margin of 8 gives d = 84 and a size of 16. The
        // image starts at x = 8 + 72 - 8 = 72, centred on the tile, and at y = 63 - 4 = 59, across
        // the content area's bottom edge.
        size = d / 5;
        x = contentArea.getX() + contentArea.getWidth() / 2 - d / 10;
        y = contentArea.getBottom() - d / 20;
        g.drawImage (image, x, y, size, size, 0, 0, image.getWidth(), image.getHeight());
    }

    // Wider than the image by half its size on each side and taller by a quarter above and below:
    // the image at 72, 59 of size 16 gives an area at 64, 55 of 32 by 24. It is set while
    // painting, so it follows a new layout only once the indicator is drawn again.
    indicatorArea = { x - size / 2, y - size / 4, juce::jmax (size + 2 * (size / 2), 0),
                      juce::jmax (size + 2 * (size / 4), 0) };
}

} // namespace dori
