#pragma once

#include "common/controls/SvgDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace dori
{

class KivDevice;
class KivEffectComp;

/** The row of effect tiles that shows the effects of the shown patch in chain order.

    It shows a well for every effect slot of the pedal, lays the tiles out from left to right with a short
    animation, offers the append button in the first free well and keeps one tile selected. It is the target of
    every effect drag: a tile of the chain can be moved or dragged out (which removes the effect), and an effect
    from the palette can be dropped in, replacing effects when the chain is full. It reports every change the
    user makes to its listeners and never writes the patch itself; the patch effects page owns it, fills it and
    reads the edited chain back.
*/
class KivEffectsChain
    : public juce::Component
    , public juce::DragAndDropContainer
    , public juce::DragAndDropTarget
    , public juce::Button::Listener
{
public:
    /** Told of the user's changes; called from the last listener added to the first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The order, an on/off state, a removal or a drop changed the chain's content. */
        virtual void effectsChainChanged() = 0;
        /** Another tile became the selected one. */
        virtual void selectedEffectChanged() = 0;
    };

    /** The description every effect drag carries. */
    static const juce::String dragDescription;
    /** The radio group the selectable tiles share. */
    static constexpr int radioGroup = 402852;

    /** The slot count comes from the device; a chain always has at least one slot. */
    explicit KivEffectsChain (KivDevice* device);
    ~KivEffectsChain() override;

    //==============================================================================
    void setVertical (bool shouldBeVertical);
    bool isVertical() const { return vertical; }

    /** An editable chain accepts effect drags and gives its tiles the chain overlay. */
    void setEditable (bool shouldBeEditable);
    bool isEditable() const { return editable; }

    /** The tile style every tile gets at layout. */
    void setTileStyle (const int& style);
    int getTileStyle() const { return tileStyle; }

    //==============================================================================
    /** Deletes every tile, last first. */
    void removeAllItems();

    /** Takes the tile (the chain owns it from now on) at the index, at the end when the index is negative or
        not below the count, and makes it selectable and visible; does not lay out.
    */
    void insertItem (KivEffectComp* tile, int index);

    int getNumItems() const { return items.size(); }
    /** Null outside 0..count-1. */
    KivEffectComp* getItem (int index) const { return items[index]; }
    /** -1 when the component is not one of the tiles. */
    int indexOf (juce::Component* component) const;

    /** The first tile whose toggle state is on; -1 when none. */
    int getSelectedIndex() const;
    /** Ignored outside the tiles. */
    void setSelectedIndex (int index, juce::NotificationType notification);

    /** The first tile whose effect has the id, else null. */
    KivEffectComp* findItemByEffectId (int effectId) const;

    /** The number of effect slots. */
    int getSlotCount() const { return capacity; }
    /** The sum of the slots the tiles' effects take. */
    int getUsedSlots() const;

    /** The first well's size, or without wells the chain's height (width when vertical). */
    int getCellWidth() const;
    int getCellHeight() const;

    /** The wells, one per slot, made by resized. */
    const juce::Array<juce::Rectangle<int>>& getSlotRects() const { return slotRects; }

    /** Places the tiles; with animate they glide to their places over 200 ms. Nothing while the chain has no
        area.
    */
    void layoutItems (bool animate);

    /** The index among the dragged tile's possible places in a full chain for a point in the chain's
        coordinates; -1 when the point is over none or the tile fits at none up to there.
    */
    int getDropIndex (juce::Point<int> position, KivEffectComp* dragged) const;

    //==============================================================================
    /** Any effect drag began: the append button hides for its length. */
    void effectDragStarted();
    /** The effect drag ended: the append button shows again when a slot is free. */
    void effectDragEnded();

    /** Switches the tile's effect on or off; the rhythm of a pedal with a rhythm opens the drums popup
        instead.
    */
    void toggleEffectOnOff (KivEffectComp* tile);

    /** The end of a drag that brought the tile in from outside: it becomes the selected tile. */
    void itemDroppedIn (KivEffectComp* tile, int index);
    /** The end of a drag that took the tile out of this chain: when it was selected, the tile now at its former
        place (or the last one) is.
    */
    void itemDraggedOut (KivEffectComp* tile, int formerIndex);
    /** The end of a drag that moved the tile within this chain. */
    void itemMoved (KivEffectComp* tile, int from, int to);

    /** Ignores null and a listener already added. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //==============================================================================
    /** While an effect drag is over the chain: whether the drop marker shows, and the slot it frames. */
    bool isDropMarkerShown() const { return showDropMarker; }
    int getDropSlot() const { return dropSlot; }

    /** While a palette effect is over a full chain: the index it would be put at (-1 = none), and the tiles
        the drop would replace.
    */
    int getInsertIndex() const { return insertIndex; }
    const juce::Array<KivEffectComp*>& getSlidOutItems() const { return slidOutItems; }

    juce::Button& getAppendButton() { return appendButton; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button* button) override;

private:
    static KivEffectComp* draggedTileOf (const SourceDetails& details);
    static int slotsOf (const KivEffectComp* tile);

    /** Makes the tile a selectable child at the index in the tiles and listens to it. */
    void adoptItem (KivEffectComp* tile, int index);
    /** Takes the tile out of the tiles and the children without deleting it. */
    void releaseItem (KivEffectComp* tile);
    void bringBackSlidOutItems();

    /** Moves the tile within the chain while the pointer passes its neighbours. */
    void followPointer (KivEffectComp* dragged, int px);
    /** Shows the drop marker at the first slot of the place at the item index. */
    void showDropMarkerAt (int itemIndex);
    void hideDropMarker();

    void updateAppendButton();

    KivDevice* device;
    bool vertical = false;
    bool editable = false;
    bool showDropMarker = false;
    int dropSlot = 0;
    int tileStyle = 0;
    juce::OwnedArray<KivEffectComp> items;
    // Kept safe: a tile that was once selected may be deleted by the drag that takes it out.
    juce::Component::SafePointer<KivEffectComp> lastSelected;
    int capacity = 1;
    juce::Array<juce::Rectangle<int>> slotRects;
    int insertIndex = -1;
    juce::Array<KivEffectComp*> slidOutItems;
    cmn::SvgDrawableButton appendButton;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivEffectsChain)
};

} // namespace dori
