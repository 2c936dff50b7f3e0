/*
 * Keeps effect tiles in a row of slots and lets drags change that row, telling its listeners about
 * the result. While a drag is over the chain, itemDragMove takes the tile in and then either moves
 * it among its neighbours or, when the slots no longer suffice, marks tiles that would have to go.
 * itemDragExit takes this back and itemDropped carries it out; insertIndex and slidOutItems hold
 * the pending state between the calls. Tiles enter through adoptItem and leave through
 * releaseItem, and neither lays out the chain, so a layout has to follow.
 */
#include "editor/patch_editor/KivEffectsChain.h"

#include "common/app/AppBase.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/param_controls/KivPopupMenus.h"
#include "editor/patch_editor/IEffectsChainItem.h"
#include "editor/patch_editor/KivEffectComp.h"
#include "editor/patch_editor/KivEffectsPalette.h"

namespace dori
{

namespace
{
constexpr int appendIconResource = 28;
constexpr int appendEffectCommand = 10023;
constexpr int drumsPopupCommand = 10044;

constexpr int animationMilliseconds = 200;
const juce::Colour dropMarkerRed (0xFFFF0000);
constexpr float dropMarkerThickness = 1.5f;

/** Tiles of these ids are placeholders that cannot be chosen. */
bool isSelectableId (int id)
{
    return id != -1 && id != -2 && id != -3;
}
} // namespace

const juce::String KivEffectsChain::dragDescription ("_EffectItem_");

// The capacity is at least 1, also without a pedal, because resized divides the width by it.
KivEffectsChain::KivEffectsChain (KivDevice* pedal)
    : device (pedal)
    , capacity (juce::jmax (1, pedal != nullptr ? pedal->getChainSlotCount() : 1))
    , appendButton (appendIconResource, juce::DrawableButton::ImageFitted, false, 0.15f, 0.75f)
{
    appendButton.setTooltip ("Append an effect");
    appendButton.setWantsKeyboardFocus (false);
    appendButton.addListener (this);
    addAndMakeVisible (appendButton);
    setOpaque (true);
}

KivEffectsChain::~KivEffectsChain()
{
    appendButton.removeListener (this);
    // These pointers refer to tiles that items owns, so the list is just emptied; the next line
    // deletes the tiles.
    slidOutItems.clear();
    items.clear (true);
}

//==============================================================================
void KivEffectsChain::setVertical (bool shouldBeVertical)
{
    if (vertical == shouldBeVertical)
        return;

    vertical = shouldBeVertical;
    resized();
}

void KivEffectsChain::setEditable (bool shouldBeEditable)
{
    if (editable == shouldBeEditable)
        return;

    editable = shouldBeEditable;
    layoutItems (false);
}

void KivEffectsChain::setTileStyle (const int& style)
{
    if (tileStyle == style)
        return;

    tileStyle = style;
    layoutItems (false);
}

//==============================================================================
void KivEffectsChain::removeAllItems()
{
    // A pending drop is forgotten first, as its list points to tiles deleted below.
    slidOutItems.clear();
    insertIndex = -1;

    // Runs backwards because releaseItem shortens items. It takes the tile out without deleting
    // it, hence the explicit delete.
    for (int i = items.size(); --i >= 0;)
    {
        auto* tile = items[i];
        releaseItem (tile);
        delete tile;
    }

    lastSelected = nullptr;
    resized();
}

// Takes over the tile but gives it no bounds; those come with the next layout.
void KivEffectsChain::insertItem (KivEffectComp* tile, int index)
{
    if (tile == nullptr)
        return;

    adoptItem (tile, index);
    tile->setVisible (true);
}

int KivEffectsChain::indexOf (juce::Component* component) const
{
    for (int i = 0; i < items.size(); ++i)
        if (items.getUnchecked (i) == component)
            return i;

    return -1;
}

int KivEffectsChain::getSelectedIndex() const
{
    for (int i = 0; i < items.size(); ++i)
        if (items.getUnchecked (i)->getToggleState())
            return i;

    return -1;
}

void KivEffectsChain::setSelectedIndex (int index, juce::NotificationType notification)
{
    if (auto* tile = items[index]; tile != nullptr && ! tile->getToggleState())
        tile->setToggleState (true, notification);
}

KivEffectComp* KivEffectsChain::findItemByEffectId (int effectId) const
{
    for (auto* tile : items)
        if (tile->getEffect() != nullptr && tile->getEffect()->getId() == effectId)
            return tile;

    return nullptr;
}

// Tiles without an effect count as nothing here, while slotsOf counts them as one slot. The sum
// can exceed the capacity during a drag.
int KivEffectsChain::getUsedSlots() const
{
    auto used = 0;

    for (auto* tile : items)
        if (tile->getEffect() != nullptr)
            used += tile->getEffect()->getSlotsInChain();

    return used;
}

int KivEffectsChain::getCellWidth() const
{
    if (slotRects.isEmpty())
        return vertical ? getWidth() : getHeight();

    return slotRects.getReference (0).getWidth();
}

int KivEffectsChain::getCellHeight() const
{
    if (slotRects.isEmpty())
        return vertical ? getWidth() : getHeight();

    return slotRects.getReference (0).getHeight();
}

//==============================================================================
void KivEffectsChain::resized()
{
    const auto cellWidth = getWidth() / capacity;
    slotRects.clearQuick();

    for (int i = 0; i < capacity; ++i)
        slotRects.add ({ i * cellWidth, 0, cellWidth, getHeight() });

    layoutItems (false);
    updateAppendButton();
}

// Works in two passes: the first collects the size limits of the tiles, the second places them one
// after another with the sizes the resizer found.
void KivEffectsChain::layoutItems (bool animate)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Without an area the tiles also miss their overlay mode and style; the resize that gives the
    // chain an area makes up for it.
    if (w <= 0 || h <= 0)
        return;

    // A vertical chain stacks its tiles downwards, with the chain's width as the unit.
    const auto unit = vertical ? w : h;
    const auto length = vertical ? h : w;

    juce::StretchableObjectResizer resizer;

    for (auto* tile : items)
    {
        tile->setOverlayMode (editable ? KivEffectComp::chainOverlay : KivEffectComp::noOverlay);
        tile->setTileStyle (tileStyle);
        int size = 1, minimum = 1, maximum = 1;
        tile->inLayout = tile->getLayoutSize (unit, vertical, size, minimum, maximum);

        // A tile left out here has no entry in the resizer, so the second pass has to skip it too,
        // or the sizes would shift to the wrong tiles.
        if (tile->inLayout)
            resizer.addItem (size, minimum, maximum, 2);
        else
            tile->setVisible (false);
    }

    resizer.resizeToFit (length);

    auto& animator = juce::Desktop::getInstance().getAnimator();
    auto pos = 0;
    auto item = 0;

    for (auto* tile : items)
    {
        if (! tile->inLayout)
            continue;

        const auto size = (int)resizer.getItemSize (item++);
        // A tile that a pending drop would replace waits just outside the visible area.
        const auto target = vertical ? juce::Rectangle<int> (tile->slidOut ? w : 0, pos, w, size)
                                     : juce::Rectangle<int> (pos, tile->slidOut ? h : 0, size, h);

        if (animate)
        {
            animator.animateComponent (tile, target, 1.0f, animationMilliseconds, false, 3.0, 0.0);
        }
        else
        {
            // An animation still running would pull the tile away from the bounds set next.
            animator.cancelAnimation (tile, false);
            tile->setBounds (target);
        }

        // Added before the visibility test, so that pos is the tile's far end: with a length of
        // 500, a tile reaching 480 can show and one reaching 600 is hidden.
        pos += size;
        // The dragged tile keeps its place but is not shown there; the drag image stands for it.
        tile->setVisible (pos <= length &&
                          (! tile->beingDragged || tile->overlayMode == KivEffectComp::paletteOverlay));
    }
}

void KivEffectsChain::updateAppendButton()
{
    const auto used = getUsedSlots();

    if (used >= capacity)
    {
        appendButton.setVisible (false);
        return;
    }

    appendButton.setVisible (true);
    const auto r =
        juce::isPositiveAndBelow (used, slotRects.size()) ? slotRects.getReference (used) : juce::Rectangle<int>();
    // A third of the well, but not below 1.8 font units, then cut to the well: a well of 90 by 60
    // and a unit of 10 give a side of 30.
    const auto s = juce::jmax (r.getWidth() / 3, juce::roundToInt (1.8 * cmn::AppBase::getFontHeightUnit()));
    const auto bw = juce::jmin (r.getWidth(), s);
    const auto bh = juce::jmin (r.getHeight(), s);
    appendButton.setBounds (r.getX() + (r.getWidth() - bw) / 2, r.getY() + (r.getHeight() - bh) / 2, bw, bh);
}

//==============================================================================
void KivEffectsChain::paint (juce::Graphics& g)
{
    const auto& lf = cmn::AppBase::getLookAndFeel();
    g.fillAll (lf.windowBackgroundColour);

    // Each well gives up a pixel on either side, so neighbouring wells stand 2 pixels apart.
    g.setColour (lf.controlColour);

    for (const auto& r : slotRects)
        g.fillRect (r.getX() + 1, r.getY(), juce::jmax (r.getWidth() - 2, 0), juce::jmax (r.getHeight(), 0));

    if (showDropMarker && juce::isPositiveAndBelow (dropSlot, slotRects.size()))
    {
        const auto r = slotRects.getReference (dropSlot).toFloat();
        const auto t = juce::jmin (dropMarkerThickness, r.getWidth(), r.getHeight());
        g.setColour (dropMarkerRed);
        g.fillRect (r.withHeight (t));
        g.fillRect (r.withTop (r.getBottom() - t));
        g.fillRect (r.withWidth (t));
        g.fillRect (r.withLeft (r.getRight() - t));
    }
}

void KivEffectsChain::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && device != nullptr)
        KivPopupMenus::showPatchPopupMenu (device->hasExpressionPedal(), device->isCurrentCellExtra());
}

void KivEffectsChain::buttonClicked (juce::Button* button)
{
    if (button == &appendButton)
        cmn::AppBase::postCommand (appendEffectCommand, true);
}

void KivEffectsChain::buttonStateChanged (juce::Button* button)
{
    // Tiles also report hovering and pressing, and the tile that lost the selection reports too. A
    // tile has to be on and differ from the last one selected to get through, which gives one
    // message per change.
    if (! button->getToggleState() || button == lastSelected.getComponent())
        return;

    auto* tile = dynamic_cast<KivEffectComp*> (button);

    if (tile == nullptr)
        return;

    lastSelected = tile;
    listeners.call ([] (Listener& l) { l.selectedEffectChanged(); });
}

//==============================================================================
KivEffectComp* KivEffectsChain::draggedTileOf (const SourceDetails& details)
{
    if (auto* item = dynamic_cast<IEffectsChainItem*> (details.sourceComponent.get()))
        return dynamic_cast<KivEffectComp*> (item->getComponent());

    return nullptr;
}

int KivEffectsChain::slotsOf (const KivEffectComp* tile)
{
    return tile->getEffect() != nullptr ? tile->getEffect()->getSlotsInChain() : 1;
}

// Finds the place under the pointer as an index into the chain without the dragged tile, or -1
// when there is none. If six slots of 100 pixels hold tiles of 1, 2, 1 and 2 slots, the places
// start at 0, 100, 300 and 400, with an empty one at 600. At x = 550 the index is 3.
int KivEffectsChain::getDropIndex (juce::Point<int> position, KivEffectComp* dragged) const
{
    const auto cw = getCellWidth();
    const auto ch = getCellHeight();
    const auto total = capacity * cw;
    const auto n = dragged != nullptr ? slotsOf (dragged) : 1;

    juce::Array<juce::Rectangle<int>> places;
    auto x = 0;

    for (auto* tile : items)
    {
        if (tile == dragged)
            continue;

        const auto width = slotsOf (tile) * cw;
        places.add ({ x, 0, width, ch });
        x += width;
    }

    // Empty wells after the tiles, at least one, so that the end of the chain is a place too.
    do
    {
        places.add ({ x, 0, cw, ch });
        x += cw;
    } while (x < total && cw > 0);

    auto k = -1;

    for (int i = 0; i < places.size() && k < 0; ++i)
        if (places.getReference (i).contains (position))
            k = i;

    // Steps back until the dragged tile ends inside the chain. Three slots from 400 would end at
    // 700, beyond 600; from 300 they end at 600, so index 3 becomes 2.
    while (k >= 0 && places.getReference (k).getX() + n * cw > total)
        --k;

    return k;
}

bool KivEffectsChain::isInterestedInDragSource (const SourceDetails& details)
{
    return editable && details.description.toString() == dragDescription;
}

void KivEffectsChain::itemDragMove (const SourceDetails& details)
{
    auto* dragged = draggedTileOf (details);

    if (dragged == nullptr)
        return;

    if (! items.contains (dragged))
    {
        // A chain that the pedal's data already overfills takes nothing more. Only a tile that is taken is
        // handed over: the palette would otherwise give up a tile that nobody owns.
        if (getUsedSlots() > capacity)
            return;

        if (dragged->overlayMode == KivEffectComp::paletteOverlay)
        {
            // The palette is found through the tile's parents, so this has to come before
            // adoptItem makes the chain its parent.
            if (auto* palette = dragged->findParentComponentOfClass<KivEffectsPalette>())
                palette->replaceTile (dragged);

            if (dragged->getEffect() != nullptr)
                dragged->getEffect()->setOnState (1);
        }

        // Appended for now; the code below moves it or picks its place. From here on getUsedSlots
        // includes it.
        adoptItem (dragged, -1);
        layoutItems (true);
    }

    const auto idx = items.indexOf (dragged);
    const auto used = getUsedSlots();

    if (used > capacity)
    {
        const auto k = getDropIndex (details.localPosition, dragged);

        if (k < 0 || k >= capacity)
        {
            showDropMarkerAt (idx);
            return;
        }

        const auto n = slotsOf (dragged);
        const auto ins = k + n <= capacity ? k : capacity - n;

        // Skipped while the place is unchanged, otherwise pointer moves within one place would
        // keep restarting the animations.
        if (ins != insertIndex)
        {
            bringBackSlidOutItems();
            insertIndex = ins;
            // With a three-slot tile over index 2 of tiles of 1, 2, 1 and 2 slots, 9 slots are
            // used and 3 are too many: the third tile frees 1 and the fourth 2, and the loop ends.
            const auto excess = used - capacity;
            auto freed = 0;

            for (int j = ins; j < items.size(); ++j)
            {
                auto* tile = items.getUnchecked (j);

                if (tile != dragged && tile->getEffect() != nullptr)
                {
                    tile->slidOut = true;
                    slidOutItems.add (tile);
                    freed += slotsOf (tile);
                }

                if (freed >= excess)
                    break;
            }

            layoutItems (true);
        }

        showDropMarkerAt (ins);
        return;
    }

    followPointer (dragged, details.localPosition.x);
    showDropMarkerAt (items.indexOf (dragged));
}

// Moves the tile past a neighbour once the pointer is nearer to the neighbour's far edge than to
// the tile's own opposite edge, with 10 pixels of leeway. With the neighbour at 0 to 100 and the
// tile at 100 to 200, x = 90 compares 80 with 100 and swaps them; x = 150 compares 140 with 40 and
// does not.
void KivEffectsChain::followPointer (KivEffectComp* dragged, int px)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // One fast move may pass several neighbours. The number of rounds is bounded, so tiles of
    // unequal widths cannot swap back and forth endlessly.
    for (int round = items.size(); --round >= 0;)
    {
        const auto idx = items.indexOf (dragged);
        // The destination is used because the tile may still be gliding; its present bounds would
        // make the result depend on timing.
        const auto cur = animator.getComponentDestination (dragged);
        auto target = idx;

        auto prev = idx - 1;

        while (prev >= 0 && ! items.getUnchecked (prev)->inLayout)
            --prev;

        if (prev >= 0)
        {
            const auto before = animator.getComponentDestination (items.getUnchecked (prev));

            if (std::abs ((px - 10) - before.getX()) < std::abs ((px + 10) - cur.getRight()))
                target = prev;
        }

        auto next = target + 1;

        while (next < items.size() && (items.getUnchecked (next) == dragged || ! items.getUnchecked (next)->inLayout))
            ++next;

        if (next < items.size())
        {
            const auto after = animator.getComponentDestination (items.getUnchecked (next));

            // Right after next, counted without the dragged tile, which stands before it.
            if (std::abs ((px - 10) - cur.getX()) > std::abs ((px + 10) - after.getRight()))
                target = next > idx ? next : next + 1;
        }

        if (target == idx)
            return;

        // Released first, as target counts the positions without the dragged tile.
        releaseItem (dragged);
        adoptItem (dragged, target);
        layoutItems (true);
    }
}

void KivEffectsChain::itemDragExit (const SourceDetails& details)
{
    // The parent test spares a tile that the chain did not take in because it was already
    // overfull.
    if (auto* dragged = draggedTileOf (details); dragged != nullptr && dragged->getParentComponent() == this)
    {
        // Nobody owns the tile now: the drag deletes it at its end unless it is dropped into a chain again.
        releaseItem (dragged);
        bringBackSlidOutItems();
        insertIndex = -1;
        layoutItems (true);
    }

    hideDropMarker();
}

void KivEffectsChain::itemDropped (const SourceDetails& details)
{
    if (auto* dragged = draggedTileOf (details))
    {
        dragged->setState (juce::Button::buttonNormal);

        // The index is set when tiles had to give way. Otherwise the tile already stands where
        // followPointer left it.
        if (juce::isPositiveAndBelow (insertIndex, capacity))
        {
            // Now the pushed-out tiles go for good. With tiles of 1, 2, 1 and 2 slots the last two
            // are deleted, and a three-slot tile dropped at index 2 fills the chain to 6.
            for (auto* tile : slidOutItems)
            {
                releaseItem (tile);
                delete tile;
            }

            slidOutItems.clear();
            releaseItem (dragged);
            adoptItem (dragged, insertIndex);
            // It grows into its place from the drop point in the following layout.
            dragged->setBounds (details.localPosition.x, details.localPosition.y, 1, 1);
            insertIndex = -1;
        }
    }

    layoutItems (true);
    hideDropMarker();
}

//==============================================================================
void KivEffectsChain::toggleEffectOnOff (KivEffectComp* tile)
{
    if (tile == nullptr || tile->getEffect() == nullptr)
        return;

    auto& info = *tile->getEffect();

    if (info.getId() == KivEffectInfo::rhythmId && device != nullptr && device->hasRhythm())
    {
        cmn::AppBase::postCommand (drumsPopupCommand, true);
        return;
    }

    info.setOnState (info.getOnState() == 0 ? 1 : 0);
    tile->repaint();
    listeners.call ([] (Listener& l) { l.effectsChainChanged(); });
}

void KivEffectsChain::itemDroppedIn (KivEffectComp* tile, int)
{
    if (tile != nullptr)
    {
        // A silent change does not reach buttonStateChanged, so lastSelected is set by hand and
        // listeners hear just of the changed chain.
        tile->setToggleState (true, juce::dontSendNotification);
        lastSelected = tile;
    }

    listeners.call ([] (Listener& l) { l.effectsChainChanged(); });
}

void KivEffectsChain::itemDraggedOut (KivEffectComp* tile, int formerIndex)
{
    // Expects the tile to be out of items already. The selection passes to the tile now at its
    // index, or to the last one: with index 3 gone from four tiles, index 2 is selected.
    if (tile != nullptr && tile->getToggleState())
    {
        if (items.isEmpty())
        {
            lastSelected = nullptr;
        }
        else
        {
            auto* next = items.getUnchecked (juce::jlimit (0, items.size() - 1, formerIndex));
            lastSelected = next;
            next->setToggleState (true, juce::dontSendNotification);
        }
    }

    listeners.call ([] (Listener& l) { l.effectsChainChanged(); });
}

void KivEffectsChain::itemMoved (KivEffectComp*, int, int)
{
    listeners.call ([] (Listener& l) { l.effectsChainChanged(); });
}

void KivEffectsChain::effectDragStarted()
{
    appendButton.setVisible (false);
}

void KivEffectsChain::effectDragEnded()
{
    updateAppendButton();
}

void KivEffectsChain::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void KivEffectsChain::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
void KivEffectsChain::adoptItem (KivEffectComp* tile, int index)
{
    if (! juce::isPositiveAndBelow (index, items.size()))
        index = items.size();

    items.insert (index, tile);

    // The radio group lets one tile be on at a time. Placeholders are not entered in it, so that a
    // click does not select them.
    if (tile->getEffect() == nullptr || isSelectableId (tile->getEffect()->getId()))
    {
        tile->setClickingTogglesState (true);
        tile->setRadioGroupId (radioGroup, juce::dontSendNotification);
    }

    addChildComponent (tile, index);
    tile->addListener (this);
}

// Gives up ownership without deleting. The caller must adopt the tile again, delete it or leave it
// to the drag.
void KivEffectsChain::releaseItem (KivEffectComp* tile)
{
    tile->removeListener (this);
    removeChildComponent (tile);
    items.removeObject (tile, false);
}

void KivEffectsChain::bringBackSlidOutItems()
{
    for (auto* tile : slidOutItems)
        tile->slidOut = false;

    slidOutItems.clear();
}

void KivEffectsChain::showDropMarkerAt (int itemIndex)
{
    if (! showDropMarker)
    {
        showDropMarker = true;
        repaint();
    }

    // The first slot of the place: every tile before it takes its slots.
    auto slot = itemIndex;

    // For index 2 behind tiles of 1 and 2 slots this gives 2 + 0 + 1 = 3, the fourth well.
    for (int i = 0; i < itemIndex && i < items.size(); ++i)
        slot += slotsOf (items.getUnchecked (i)) - 1;

    if (slot != dropSlot)
    {
        dropSlot = slot;
        repaint();
    }
}

void KivEffectsChain::hideDropMarker()
{
    if (showDropMarker)
    {
        showDropMarker = false;
        repaint();
    }
}

} // namespace dori
