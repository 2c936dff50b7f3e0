#pragma once

#include "editor/patch_editor/IEffectsChainItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivEffectInfo;
class KivEffectOverlay;

/** The tile that stands for one effect, in the effects chain of the shown patch and in the effects palette.

    It is a button, so that the chain can select a tile by a click, and it paints everything itself from the
    effect it shows: background, picture, name, the on/off indicator of chain tiles, the DSP load of palette
    tiles and a warning banner on chain tiles whose effect the pedal cannot run. It changes the effect only when
    asked to. Each pedal family's catalogue makes its own tiles, which derive from this one.

    While the tile has an editing role (its overlay mode is not 0) a hover overlay covers it and takes its mouse
    input.
*/
class KivEffectComp
    : public juce::Button
    , public IEffectsChainItem
{
public:
    /** No overlay: a tile that is only shown. */
    static constexpr int noOverlay = 0;
    /** A tile of an editable chain. */
    static constexpr int chainOverlay = 1;
    /** A tile of the effects palette. */
    static constexpr int paletteOverlay = 2;

    /** The picture fills the tile, without a name. */
    static constexpr int pictureStyle = 0;
    /** The picture in the upper part of the tile, the name below it. */
    static constexpr int pictureAndNameStyle = 1;
    /** No picture: the name fills the tile. */
    static constexpr int nameStyle = 2;

    explicit KivEffectComp (const std::shared_ptr<KivEffectInfo>& effect);
    ~KivEffectComp() override;

    juce::Component* getComponent() override;

    /** The tile style (pictureStyle, pictureAndNameStyle or nameStyle). */
    virtual void setTileStyle (const int& style);
    int getTileStyle() const { return tileStyle; }

    /** The tile's size along the chain for the chain's unit: one unit per slot that the effect takes in a
        horizontal chain, one unit in a vertical one; all three outputs are set and the answer is true.
    */
    virtual bool getLayoutSize (int unit, bool vertical, int& size, int& minimum, int& maximum);

    //==============================================================================
    const std::shared_ptr<KivEffectInfo>& getEffect() const { return effect; }
    /** Shows another effect object (a new copy of the same effect). */
    void setEffect (const std::shared_ptr<KivEffectInfo>& newEffect);

    /** The effect's id; the tile must have an effect. */
    int getEffectId() const;
    /** Whether the effect is in the pedal's memory; false without an effect. */
    bool isEffectLoaded() const;
    /** Whether the effect's usage rank is above 0. */
    bool isFavorite() const;
    /** Sets the effect's parameters to their defaults, when there is an effect. */
    void resetEffectToDefaults();

    /** noOverlay, chainOverlay or paletteOverlay; the tile makes or deletes its overlay to match. */
    void setOverlayMode (int mode);

    /** Lets the overlay lay itself out again and take the current hover state. */
    void refreshOverlay();

    /** Whether the tile paints its background before its content. */
    void setDrawBackground (bool shouldDraw);
    bool getDrawBackground() const { return backgroundVisible; }

    /** The effect's picture; the tile holds a copy of the image handle. */
    void setEffectImage (const juce::Image& image);
    const juce::Image& getEffectImage() const { return picture; }

    /** The picture area, set by the layout. */
    juce::Rectangle<int> getContentArea() const { return contentArea; }
    /** The area where a press counts as a click on the on/off indicator; set when the indicator is painted. */
    juce::Rectangle<int> getIndicatorArea() const { return indicatorArea; }

    //==============================================================================
    /** 0 (no overlay), 1 (editable chain) or 2 (palette); read by the overlay and the chain, set through
        setOverlayMode.
    */
    int overlayMode = noOverlay;
    /** Hover state that the overlay keeps for the tile; whoever changes it repaints the tile. */
    bool hovered = false;
    /** Set by the overlay while it renders the tile as a drag image: the tile paints as an active chain tile. */
    bool dragImageMode = false;
    /** Set by the chain's layout: the tile took part in the last layout. */
    bool inLayout = true;
    /** Set by the overlay while the tile is dragged; the chain hides such a tile. */
    bool beingDragged = false;
    /** Set by the chain while a drop into a full chain would push the tile out. */
    bool slidOut = false;

protected:
    virtual void drawBackground (juce::Graphics& g, int width, int height, bool isHighlighted, bool isDown);
    virtual void drawPicture (juce::Graphics& g, int width, int height, bool isHighlighted, bool isDown);
    virtual void drawName (juce::Graphics& g, int x, int y, int width, int height, const juce::String& name);
    /** The warning banner or the on/off indicator; width and height are the content area's. */
    virtual void drawStatus (juce::Graphics& g, int width, int height);
    /** Called after every layout of the tile. */
    virtual void contentAreaChanged (const juce::Rectangle<int>& area);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void resized() override;

    /** Whether the effect shows as on: by its external on state when it has one, else by its on state when it
        can be switched off.
    */
    bool showsEffectAsOn() const;
    /** Whether the pedal can run the effect: within the processing limit and loaded. */
    bool isEffectUsable() const;

    /** The look of a chain tile: in an editable chain, or drawn as a drag image. */
    bool hasChainLook() const { return dragImageMode || overlayMode == chainOverlay; }

    std::shared_ptr<KivEffectInfo> effect;

private:
    void drawBanner (juce::Graphics& g, int width, int height);
    void drawIndicator (juce::Graphics& g);

    int tileStyle = pictureStyle;
    std::unique_ptr<KivEffectOverlay> overlay;
    bool backgroundVisible = true;
    juce::Rectangle<int> contentArea, indicatorArea;
    juce::Image picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivEffectComp)
};

} // namespace dori
