/*
 * Lies over an effect tile and turns the mouse input there into actions on the tile: select,
 * switch on or off, drag, open the menu or properties, mark as favourite, install. The tile is
 * looked up through the parent component when needed, since a drag can move or delete it. A
 * gesture runs through mouseDown, mouseDrag and mouseUp, and the dragging flag decides whether the
 * release completes a button click or goes to endDrag, which reports the tile's new place.
 * parentSizeChanged and paint derive the small buttons' visibility from the tile's role and
 * effect. Favourite and install clicks are answered later, by posted messages.
 */
#include "editor/patch_editor/KivEffectOverlay.h"

#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/patch_editor/KivEffectComp.h"
#include "editor/patch_editor/KivEffectsChain.h"
#include "editor/patch_editor/KivEffectsListEditor.h"
#include "editor/patch_editor/KivPresetEffectsEditor.h"

namespace dori
{

namespace
{
constexpr int propertiesIconResource = 21;
constexpr int installIconResource = 121;

// The two commands frame a drag: mouseDrag posts the first once the drag has begun, endDrag posts
// the second before anything else.
constexpr int effectDragStartedCommand = 10101;
constexpr int effectDragEndedCommand = 10102;

// Rounds instead of cutting off, so scaled sizes stay close to their fraction: 1.3 times a unit of
// 16 is 20.8 and gives 21, not 20.
int nearest (double x)
{
    return juce::roundToInt (x);
}

// A tile without an effect counts as one with the empty effect, so callers need only one
// comparison to rule out both.
int effectIdOf (const KivEffectComp& tile)
{
    return tile.getEffect() != nullptr ? tile.getEffect()->getId() : KivEffectInfo::emptyId;
}

/** The small buttons hand their hover to the overlay, so that the tile stays lit while the mouse is on them. */
void hoverOverlayOf (juce::Component& button, bool hover)
{
    // The overlay is found by walking up the parents; a button outside an overlay changes nothing.
    if (auto* overlay = button.findParentComponentOfClass<KivEffectOverlay>())
        overlay->setHover (hover);
}

/** Shading of a small button under the mouse or pressed. */
void shade (juce::Graphics& g, juce::Component& button, bool isDown)
{
    g.setColour (juce::Colours::black.withAlpha (isDown ? 0.25f : 0.1f));
    g.fillRect (button.getLocalBounds());
}
} // namespace

//==============================================================================
KivEffectOverlay::SvgEffectButton::SvgEffectButton (int resourceId, float normalOpacity, float overOpacity,
                                                    float downOpacity)
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
    , normalImage (cmn::BinResManager::getSvgDrawable (resourceId, normalOpacity))
    , overImage (cmn::BinResManager::getSvgDrawable (resourceId, overOpacity))
    , downImage (cmn::BinResManager::getSvgDrawable (resourceId, downOpacity))
{
    // DrawableButton makes its own copies of the three drawables.
    setImages (normalImage.get(), overImage.get(), downImage.get());
    setWantsKeyboardFocus (false);
}

KivEffectOverlay::SvgEffectButton::~SvgEffectButton() = default;

juce::MouseCursor KivEffectOverlay::SvgEffectButton::getMouseCursor()
{
    return juce::MouseCursor::PointingHandCursor;
}

void KivEffectOverlay::SvgEffectButton::mouseEnter (const juce::MouseEvent& e)
{
    // Moving from the overlay onto this button first sends the overlay a mouseExit, which clears
    // the hover; this sets it again.
    hoverOverlayOf (*this, true);
    // The button's own state follows too, so that it shows its brighter picture and shading under the mouse.
    juce::DrawableButton::mouseEnter (e);
}

void KivEffectOverlay::SvgEffectButton::mouseExit (const juce::MouseEvent& e)
{
    // If the mouse goes back to the overlay rather than off the tile, the overlay's own mouseEnter
    // follows and lights the tile again.
    hoverOverlayOf (*this, false);
    juce::DrawableButton::mouseExit (e);
}

void KivEffectOverlay::SvgEffectButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // The picture is the button's current drawable, a child painted after this.
    if (isHighlighted || isDown)
        shade (g, *this, isDown);
}

//==============================================================================
KivEffectOverlay::FavoriteEffectButton::FavoriteEffectButton()
    : juce::Button ({})
{
    setTooltip (markText);
    setWantsKeyboardFocus (false);
}

juce::MouseCursor KivEffectOverlay::FavoriteEffectButton::getMouseCursor()
{
    return juce::MouseCursor::PointingHandCursor;
}

void KivEffectOverlay::FavoriteEffectButton::mouseEnter (const juce::MouseEvent& e)
{
    hoverOverlayOf (*this, true);
    juce::Button::mouseEnter (e);
}

void KivEffectOverlay::FavoriteEffectButton::mouseExit (const juce::MouseEvent& e)
{
    hoverOverlayOf (*this, false);
    juce::Button::mouseExit (e);
}

void KivEffectOverlay::FavoriteEffectButton::paintButton (juce::Graphics& g, bool, bool isDown)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (isMouseOver (false))
        shade (g, *this, isDown);
    else if (isDown)
        shade (g, *this, true);

    // The margin is taken off both sides, and jmax stops a tiny button from yielding a negative
    // size. With a unit of 16 and a button 21 wide, the margin is 2 and the area 17 wide.
    const auto i = nearest (0.1 * cmn::AppBase::getFontHeightUnit());
    const juce::Rectangle<int> area (i, i, juce::jmax (w - 2 * i, 0), juce::jmax (h - 2 * i, 0));
    const auto width = (float)area.getWidth();

    // Both radii follow from the width alone: an area 17 wide gives an inner radius of 3.4 and an
    // outer one of 8.5, so the points just reach its sides.
    juce::Path star;
    star.addStar ({ (float)(area.getX() + area.getWidth() / 2), (float)(area.getY() + area.getHeight() / 2) }, 5,
                  0.2f * width, 0.5f * width, 0.0f);

    const juce::Colour gold (255, 210, 100);
    const auto outline = isFavorite ? gold.darker (0.5f) : cmn::AppBase::getLookAndFeel().outlineColour.brighter (0.4f);

    // An unmarked star is only an outline; it fills while pressed. A marked one is always filled
    // and darkens while pressed.
    if (isFavorite || isDown)
    {
        g.setColour (isDown ? gold.darker (0.4f) : gold);
        g.fillPath (star);
    }

    g.setColour (outline);
    g.strokePath (star, juce::PathStrokeType (1.0f));
}

//==============================================================================
KivEffectOverlay::KivEffectOverlay()
{
    // Siblings added to the tile later must not cover the overlay, or they would take its mouse
    // input.
    setAlwaysOnTop (true);
    // Enter, leave, press and release each trigger a repaint, which the hover frame in paint
    // relies on to appear and vanish.
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setWantsKeyboardFocus (false);

    // The properties picture grows more opaque under the mouse and when pressed. The install
    // picture below has one opacity throughout, so only the shading marks its hover.
    propertiesButton = std::make_unique<SvgEffectButton> (propertiesIconResource, 0.7f, 0.85f, 1.0f);
    propertiesButton->setTooltip ("Effect properties");
    installButton = std::make_unique<SvgEffectButton> (installIconResource, 1.0f, 1.0f, 1.0f);
    installButton->setTooltip ("Install to the device");
    favoriteButton = std::make_unique<FavoriteEffectButton>();

    // The casts give the list one element type. addChildComponent leaves the buttons hidden,
    // because only the tile's role and effect, not known yet, tell which ones to show.
    for (juce::Button* button : { (juce::Button*)propertiesButton.get(), (juce::Button*)installButton.get(),
                                  (juce::Button*)favoriteButton.get() })
    {
        button->addListener (this);
        addChildComponent (button);
    }
}

KivEffectOverlay::~KivEffectOverlay()
{
    installButton.reset();
    favoriteButton.reset();
    propertiesButton.reset();
}

KivEffectComp* KivEffectOverlay::getTile() const
{
    // Null while the overlay has no parent or sits in something other than a tile, so callers must
    // check.
    return dynamic_cast<KivEffectComp*> (getParentComponent());
}

KivEditorManager* KivEffectOverlay::findEditorView (KivEffectComp* tile)
{
    // Accepts null and passes it on, so a non-null result also proves that the tile is not null.
    return tile != nullptr ? tile->findParentComponentOfClass<KivEditorManager>() : nullptr;
}

//==============================================================================
void KivEffectOverlay::resized() {}

// Besides following the parent's size, this serves as the general refresh: endDrag,
// toggleTileEffect, showEffectProperties and memoryOperationFinished call it to bring the buttons
// in line with the tile's present state.
void KivEffectOverlay::parentSizeChanged()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    const auto pw = parent->getWidth();
    const auto ph = parent->getHeight();
    setBounds (0, 0, pw, ph);

    // Removing the properties button below is final, as only the constructor makes one. That is
    // why its uses elsewhere check for null.
    auto* tile = getTile();

    // The empty effect has no properties to show.
    if (tile != nullptr && effectIdOf (*tile) == KivEffectInfo::emptyId)
        propertiesButton.reset();

    const auto u = cmn::AppBase::getFontHeightUnit();
    // The button height is an eighth of the tile's, but at least 1.3 units. For a tile 100 wide
    // and 80 high and a unit of 16, s is 21, a is 6 and t is 7; the properties button starts at x
    // = 72 and the favourite button at 7, which leaves 7 pixels on either side.
    const auto s = juce::jmax (ph / 8, nearest (1.3 * u));
    const auto a = nearest (0.35 * u);
    const auto t = nearest (0.4 * u) + 1;
    // Limits the buttons' width, but not their height, to that of a narrow tile.
    const auto side = juce::jmin (s, pw);

    if (propertiesButton != nullptr)
        propertiesButton->setBounds (pw - side - a - 1, t, side, juce::jmax (s, 0));

    favoriteButton->setBounds (a + 1, t, side, juce::jmax (s, 0));

    // The install button is centred at the top edge. With a default font 20 high and a tile 100
    // wide and 80 high, i is 30 (the larger of 30 and 10) and x is 35.
    const auto i =
        juce::jmax (nearest (1.5 * cmn::AppBase::getLookAndFeel().defaultFont.getHeight()), nearest (0.125 * ph));
    const auto x = juce::jmin ((pw - i) / 2, pw);
    installButton->setBounds (x, 0, juce::jmin (pw - x, i), juce::jmax (i, 0));

    if (tile == nullptr)
        return;

    const auto inPalette = tile->overlayMode == KivEffectComp::paletteOverlay;
    favoriteButton->setVisible (! dragging && inPalette);

    // Rank changes arrive from outside the button, so its flag, tooltip and star are synchronised
    // here, and only on a real difference to avoid needless repaints.
    if (tile->isFavorite() != favoriteButton->isFavorite)
    {
        favoriteButton->isFavorite = tile->isFavorite();
        favoriteButton->setTooltip (favoriteButton->isFavorite ? favoriteButton->removeText : favoriteButton->markText);
        favoriteButton->repaint();
    }

    installButton->setVisible (! dragging && inPalette && ! tile->isEffectLoaded());
}

// Button visibility is settled here too, because overlayMode and dragImageMode can change without
// a layout. Children are painted after their parent, so the choice already holds for the same
// pass, including the snapshot taken for a drag image.
void KivEffectOverlay::paint (juce::Graphics& g)
{
    auto* tile = getTile();

    if (tile == nullptr)
    {
        if (propertiesButton != nullptr)
            propertiesButton->setVisible (false);

        return;
    }

    // Chain tiles offer the properties in their effect menu instead.
    if (propertiesButton != nullptr)
        propertiesButton->setVisible (tile->overlayMode == KivEffectComp::paletteOverlay && ! tile->dragImageMode);

    // A chain tile whose module the pedal lacks offers the installation too.
    const auto notLoaded = ! tile->isEffectLoaded();

    if (installButton->isVisible() != notLoaded)
        installButton->setVisible (notLoaded);

    // A drag image shows none of the small buttons. The next normal paint, with dragImageMode off
    // again, restores them by the rules above.
    if (tile->dragImageMode && installButton->isVisible())
        installButton->setVisible (false);

    if (tile->overlayMode == KivEffectComp::paletteOverlay)
        favoriteButton->setVisible (! tile->dragImageMode);

    // False leaves the children out: the frame goes while the mouse is on one of the small
    // buttons.
    if (tile->overlayMode == KivEffectComp::chainOverlay && isMouseOverOrDragging (false))
    {
        const auto w = getWidth();
        const auto h = getHeight();
        // The frame gets thinner on tiny tiles so that opposite sides do not meet. At a height of
        // 4 it becomes (4 - 1) / 2 = 1, which leaves two rows inside. At a width of 4 or less the
        // smaller of both limits replaces the earlier value, so a 3 by 40 tile also gets 1.
        auto thickness = 2;

        if (h < 5)
            thickness = (h - 1) / 2;

        if (w <= 4)
            thickness = juce::jmin ((w - 1) / 2, (h - 1) / 2);

        g.setColour (cmn::AppBase::getLookAndFeel().outlineColour);
        g.drawRect (getLocalBounds(), thickness);
    }
}

juce::MouseCursor KivEffectOverlay::getMouseCursor()
{
    // The indicator area is in the tile's coordinates, hence the mouse position relative to the
    // tile. While the area is empty it contains no point and the dragging hand stays.
    if (auto* tile = getTile(); tile != nullptr && tile->getIndicatorArea().contains (tile->getMouseXYRelative()))
        return juce::MouseCursor::PointingHandCursor;

    return juce::MouseCursor::DraggingHandCursor;
}

//==============================================================================
void KivEffectOverlay::setHover (bool hover)
{
    // The hover flag lives on the tile, which paints itself by it; the small buttons come through
    // here as well.
    if (auto* tile = getTile())
    {
        tile->hovered = hover;
        tile->repaint();
    }

    if (propertiesButton != nullptr)
        propertiesButton->setVisible (hover);
}

void KivEffectOverlay::mouseMove (const juce::MouseEvent&)
{
    // Lights the tile again when the hover was cleared without the mouse leaving, as
    // showEffectProperties does. Without this the tile would stay dark until the mouse left and
    // came back.
    if (auto* tile = getTile(); tile != nullptr && isMouseOver (true) && ! tile->hovered)
    {
        tile->hovered = true;
        tile->repaint();
    }
}

void KivEffectOverlay::mouseEnter (const juce::MouseEvent&)
{
    setHover (true);
}

void KivEffectOverlay::mouseExit (const juce::MouseEvent&)
{
    setHover (false);
}

void KivEffectOverlay::focusLost (juce::Component::FocusChangeType)
{
    setHover (false);
}

//==============================================================================
void KivEffectOverlay::toggleTileEffect (KivEffectComp& tile, KivEffectsChain& chain)
{
    // The refresh comes before the chain call, and both callers finish right after it, so nothing
    // here touches the tile or the overlay once the chain has acted.
    parentSizeChanged();
    repaint();
    chain.toggleEffectOnOff (&tile);
}

void KivEffectOverlay::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    // mouseDrag measures from this point to decide when a press becomes a drag.
    mouseDownX = e.x;
    mouseDownY = e.y;

    auto* tile = getTile();

    if (tile == nullptr)
        return;

    // A right press is left out, so that it opens the menu even on the indicator.
    if (tile->overlayMode == KivEffectComp::chainOverlay && ! e.mods.isRightButtonDown())
    {
        auto* chain = dynamic_cast<KivEffectsChain*> (tile->getParentComponent());

        // The event is converted because the area is in tile coordinates. Returning here keeps the
        // press from the tile's button, so the release that mouseUp passes on later does not count
        // as a click.
        if (chain != nullptr && tile->getIndicatorArea().contains (e.getEventRelativeTo (tile).getPosition()))
        {
            // The indicator switches the effect without selecting the tile.
            toggleTileEffect (*tile, *chain);
            return;
        }
    }

    // The tile is a button: the press (and later the release) selects it as a click would.
    static_cast<juce::Component*> (tile)->mouseDown (e.getEventRelativeTo (tile));

    if (e.mods.isRightButtonDown() && tile->findParentComponentOfClass<KivEffectsChain>() != nullptr)
    {
        // Later, so that the press and its release finish before the menu runs.
        juce::Component::SafePointer<KivEffectOverlay> self (this);
        // The overlay can be deleted before the message runs; the SafePointer is then null and the
        // menu is dropped.
        juce::MessageManager::callAsync (
            [self]
            {
                auto* overlay = self.getComponent();

                if (overlay == nullptr)
                    return;

                if (auto* chain = overlay->findParentComponentOfClass<KivEffectsChain>())
                    chain->repaint();

                auto* t = overlay->getTile();

                // The tile is looked up only now and may be null, but then the view is null too
                // and the condition stops before t is used.
                if (auto* view = findEditorView (t); view != nullptr && t->getEffect() != nullptr)
                    view->showEffectMenu (t->getEffect());
            });
    }
}

void KivEffectOverlay::mouseDrag (const juce::MouseEvent& e)
{
    auto* tile = getTile();

    if (tile == nullptr)
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    // Distances count in both directions. In a palette tile 120 wide the drag begins beyond 40
    // pixels across; in a chain tile of 120 by 80, beyond 15 across or 10 up or down.
    const auto dx = std::abs (e.x - mouseDownX);
    const auto dy = std::abs (e.y - mouseDownY);
    bool begins;

    if (tile->overlayMode == KivEffectComp::paletteOverlay)
        begins = dx > w / 3; // a palette scrolls up and down: only a move across takes an effect out
    else if (tile->overlayMode == KivEffectComp::chainOverlay)
        begins = dx > w / 8 || dy > h / 8;
    else
        begins = e.mouseWasDraggedSinceMouseDown();

    // A drag starts once; while it runs, later moves end here.
    if (! begins || dragging)
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // Without a container no drag starts, so none may end at the release either.
    if (container == nullptr)
        return;

    dragging = true;

    // The picture must be taken before a chain tile is hidden below.
    const auto image = createDragImage (*tile);
    container->startDragging (KivEffectsChain::dragDescription, tile, juce::ScaledImage (image), true, nullptr,
                              nullptr);

    cmn::AppBase::postCommand (effectDragStartedCommand, true);
    tile->beingDragged = true;
    // Remembers where the tile started, for endDrag to compare with where it ends. For a palette
    // tile the chain is null, which later marks it as newly inserted.
    dragChain = dynamic_cast<KivEffectsChain*> (tile->getParentComponent());

    if (dragChain != nullptr)
        dragIndex = dragChain->indexOf (tile);

    // The chain keeps the tile's place; the drag image stands for it.
    if (tile->overlayMode == KivEffectComp::chainOverlay)
        tile->setVisible (false);
}

juce::Image KivEffectOverlay::createDragImage (KivEffectComp& tile) const
{
    auto* source = &tile;
    std::unique_ptr<KivEffectComp> stand;
    auto width = tile.getWidth();
    auto height = tile.getHeight();

    if (tile.overlayMode == KivEffectComp::paletteOverlay && tile.getEffect() != nullptr)
    {
        // The effect is shown as the chain tile it will become, at the size it will have there.
        stand = std::make_unique<KivEffectComp> (tile.getEffect());
        stand->setOverlayMode (tile.overlayMode);
        stand->setEffectImage (tile.getEffectImage());
        stand->setTileStyle (tile.getTileStyle());
        stand->setVisible (true);

        // Any missing link on the way to the chain, or a chain without a size yet, leaves the
        // palette tile's own size in force.
        KivEffectsChain* chain = nullptr;

        if (auto* view = findEditorView (&tile))
            if (auto* page = view->getEffectsEditor())
                chain = page->getEffectsChain();

        if (chain != nullptr && chain->getWidth() > 0 && chain->getHeight() > 0)
        {
            width = chain->getCellHeight() * tile.getEffect()->getSlotsInChain();
            height = chain->getCellWidth();
        }

        stand->setSize (width, height);
        source = stand.get();
    }

    // The flag has to enclose the snapshot, which paints at once. It must be cleared afterwards
    // because a chain tile is rendered itself, not as a copy, and would otherwise keep its drag
    // look on screen.
    source->dragImageMode = true;
    auto image =
        source->createComponentSnapshot ({ 0, 0, width, height }, true, 1.0f).convertedToFormat (juce::Image::ARGB);
    // Fading needs an alpha channel, which the snapshot of an opaque component lacks; hence the
    // conversion to ARGB first.
    image.multiplyAllAlphas (0.6f);
    source->dragImageMode = false;
    return image;
}

void KivEffectOverlay::mouseUp (const juce::MouseEvent& e)
{
    auto* tile = getTile();

    // Without a drag, the release completes the press that mouseDown handed to the tile, and the
    // tile's button turns the pair into a click.
    if (! dragging)
    {
        if (tile != nullptr)
            static_cast<juce::Component*> (tile)->mouseUp (e.getEventRelativeTo (tile));

        return;
    }

    // Cleared before endDrag, whose call of parentSizeChanged would otherwise keep the favourite
    // and install buttons hidden.
    dragging = false;

    // After a false answer the tile and this overlay are gone.
    if (endDrag() && tile != nullptr)
        static_cast<juce::Component*> (tile)->mouseUp (e.getEventRelativeTo (tile));
}

// Compares the tile's present chain and index with those noted at the start and reports an
// insertion, a move or a removal. The answer is false only when the tile has been deleted.
bool KivEffectOverlay::endDrag()
{
    cmn::AppBase::postCommand (effectDragEndedCommand, true);
    auto* tile = getTile();

    if (tile == nullptr)
    {
        dragChain = nullptr;
        dragIndex = -1;
        return true;
    }

    tile->beingDragged = false;
    auto* chain = dynamic_cast<KivEffectsChain*> (tile->getParentComponent());

    // A palette tile that a chain took changed its role during the drag: its buttons follow.
    parentSizeChanged();

    // A tile without the chain role was not taken by a chain, so there is nothing to report; only
    // the notes are cleared.
    if (tile->overlayMode != KivEffectComp::chainOverlay)
    {
        dragChain = nullptr;
        dragIndex = -1;

        if (chain != nullptr)
            chain->layoutItems (true);

        return true;
    }

    if (chain != nullptr)
    {
        // The chain has already placed the tile, so this is its final index. A tile that went from
        // 2 to 4 is reported as itemMoved (tile, 2, 4); one back at 2 is not reported.
        const auto i = chain->indexOf (tile);

        if (dragChain == nullptr)
            chain->itemDroppedIn (tile, i); // it came from the palette
        else if (dragChain == chain && dragIndex != i)
            chain->itemMoved (tile, dragIndex, i);
    }
    else if (dragChain != nullptr)
    {
        // The tile is in no chain now, so its former chain learns which index it left.
        dragChain->itemDraggedOut (tile, dragIndex);
    }

    dragChain = nullptr;
    dragIndex = -1;

    if (chain != nullptr)
    {
        chain->layoutItems (true);
        return true;
    }

    // A tile that another component holds is not ours to delete; one that nobody holds goes, and this overlay
    // with it.
    if (tile->getParentComponent() != nullptr)
        return true;

    // The tile owns this overlay, so the delete ends this object too. After it no member may be
    // touched, here or in mouseUp; only the constant goes back.
    delete tile;
    return false;
}

void KivEffectOverlay::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* tile = getTile();

    if (tile == nullptr || dragging || ! e.mods.isLeftButtonDown())
        return;

    // Outside a chain a double click opens the properties; in a chain it switches the effect on or
    // off.
    if (tile->overlayMode != KivEffectComp::chainOverlay)
    {
        showEffectProperties();
        return;
    }

    if (auto* chain = dynamic_cast<KivEffectsChain*> (tile->getParentComponent()))
        toggleTileEffect (*tile, *chain);
}

// False means that there is no effect to show. True says only that there is one, even if no editor
// view was found to show it.
bool KivEffectOverlay::showEffectProperties()
{
    auto* tile = getTile();

    if (tile == nullptr || effectIdOf (*tile) == KivEffectInfo::emptyId)
        return false;

    if (auto* view = findEditorView (tile))
    {
        // The tile's hover look is cleared before the view takes over, so it does not stay lit
        // behind the properties; mouseMove restores it.
        parentSizeChanged();
        tile->hovered = false;
        tile->repaint();

        if (propertiesButton != nullptr)
            propertiesButton->setVisible (false);

        repaint();
        view->showEffectPropertiesOf (tile);
    }

    return true;
}

//==============================================================================
void KivEffectOverlay::buttonClicked (juce::Button* button)
{
    // Both answers run later, when the click has finished; by then the tile or the overlay may be gone.
    struct RankCallback : public juce::CallbackMessage
    {
        RankCallback (KivEffectComp* tileToRank, int newRank)
            : tile (tileToRank)
            , rank (newRank)
        {
        }

        void messageCallback() override
        {
            // The list editor is looked up when the message runs; a tile that has been deleted or
            // has left the list is skipped.
            if (auto* t = tile.getComponent())
                if (auto* list = t->findParentComponentOfClass<KivEffectsListEditor>())
                    list->setTileEffectRank (t, rank);
        }

        juce::Component::SafePointer<KivEffectComp> tile;
        int rank;
    };

    struct InstallCallback : public juce::CallbackMessage
    {
        explicit InstallCallback (KivEffectOverlay* overlayToAnswer)
            : overlay (overlayToAnswer)
        {
        }

        void messageCallback() override
        {
            auto* o = overlay.getComponent();

            if (o == nullptr)
                return;

            auto* t = o->getTile();
            auto* view = findEditorView (t);

            // Tile, view and device are checked at this moment, not at the click, because each may
            // have changed in between.
            if (t == nullptr || view == nullptr || view->getDevice() == nullptr)
                return;

            // A chain tile leaves the report to the device: its overlay may go with the next patch.
            auto* handler = t->overlayMode == KivEffectComp::chainOverlay ? nullptr : o;
            view->getDevice()->installEffect (effectIdOf (*t), handler);
        }

        juce::Component::SafePointer<KivEffectOverlay> overlay;
    };

    // A removed properties button compares as null and so never matches the clicked one.
    if (button == propertiesButton.get())
    {
        showEffectProperties();
    }
    else if (button == favoriteButton.get())
    {
        // The new rank is fixed at the click. Any rank above 0 counts as favourite, so a tile with
        // rank 3 goes to 0, and one with rank 0 goes to 1. The message queue takes over the posted
        // object and deletes it.
        if (auto* tile = getTile())
            (new RankCallback (tile, tile->isFavorite() ? 0 : 1))->post();
    }
    else if (button == installButton.get())
    {
        (new InstallCallback (this))->post();
    }
}

void KivEffectOverlay::memoryOperationFinished (bool, const juce::Result& result)
{
    // Reads the loaded state again, so the install button disappears once the effect is in the
    // pedal's memory.
    parentSizeChanged();
    // Takes the hover from where the mouse is now, since the state kept from before the operation
    // may be out of date.
    setHover (isMouseOver (true));
    repaint();

    // The display is brought up to date after a failure too; the message needs an existing
    // application object and is skipped without one.
    if (result.failed())
        if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
            app->showErrorMessage (result, nullptr);
}

} // namespace dori
