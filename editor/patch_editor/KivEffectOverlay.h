#pragma once

#include "common/controls/IDraggableComponent.h"
#include "editor/document/KivDevice.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivEditorManager;
class KivEffectComp;
class KivEffectsChain;

/** The transparent cover of an effect tile with an editing role, in an editable chain or in the effects
    palette. The tile makes it when it gets an overlay mode and deletes it when the mode goes back to none.

    It turns the mouse input on the tile into the editor's gestures: a click selects the tile, a click on the
    on/off indicator or a double click switches a chain tile's effect, a double click opens a palette effect's
    properties, a right click opens the effect menu, and a drag carries the effect ("_EffectItem_") from the
    palette into the chain, within the chain or out of it. Small buttons offer the properties, the favourite
    star and the installation of a module the pedal does not hold. The overlay never changes a patch itself:
    the chain and the editor view do, on its word.
*/
class KivEffectOverlay
    : public juce::Component
    , public juce::SettableTooltipClient
    , public juce::Button::Listener
    , public KivDevice::IDeviceMemoryHandler
    , public cmn::IDraggableComponent
{
public:
    /** An icon button drawn from one embedded SVG picture at three opacities: normal, under the mouse, pressed. */
    class SvgEffectButton : public juce::DrawableButton
    {
    public:
        SvgEffectButton (int resourceId, float normalOpacity, float overOpacity, float downOpacity);
        ~SvgEffectButton() override;

        juce::MouseCursor getMouseCursor() override;
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;

    protected:
        void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    private:
        std::unique_ptr<juce::Drawable> normalImage, overImage, downImage;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgEffectButton)
    };

    /** The star that marks a palette effect as a favourite. */
    class FavoriteEffectButton : public juce::Button
    {
    public:
        FavoriteEffectButton();

        juce::MouseCursor getMouseCursor() override;
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;

        /** Whether the star shows a favourite; the overlay's layout keeps it in step with the tile. */
        bool isFavorite = false;
        /** The tooltip while the effect is a favourite, and while it is not. */
        const juce::String removeText{ "Remove from favorites" };
        const juce::String markText{ "Mark as favorite (will be moved on top of the list)" };

    protected:
        void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavoriteEffectButton)
    };

    KivEffectOverlay();
    ~KivEffectOverlay() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;
    void focusLost (juce::Component::FocusChangeType cause) override;
    void resized() override;

    /** The layout: the overlay covers its parent tile and places its buttons on it. */
    void parentSizeChanged() override;

    /** Sets the tile's hover state, repaints the tile and shows the properties button while hovered. */
    void setHover (bool hover);

    void buttonClicked (juce::Button* button) override;

    /** The end of a module installation that this overlay started. */
    void memoryOperationFinished (bool cancelled, const juce::Result& result) override;

    /** Whether a drag of the tile is running. */
    bool isDragging() const { return dragging; }

private:
    KivEffectComp* getTile() const;
    static KivEditorManager* findEditorView (KivEffectComp* tile);

    /** The tile as a picture to drag: a palette tile as the chain tile it will become. */
    juce::Image createDragImage (KivEffectComp& tile) const;

    /** Reports the end of a drag to the chains; false when the tile (and this overlay with it) was deleted. */
    bool endDrag();

    /** False for the empty effect. */
    bool showEffectProperties();

    /** The tile's effect changed between on and off, as a click on its indicator or a double click asks. */
    void toggleTileEffect (KivEffectComp& tile, KivEffectsChain& chain);

    bool dragging = false;
    int mouseDownX = 0, mouseDownY = 0;
    // The chain may go while a drag runs (a patch arriving from the pedal rebuilds it).
    juce::Component::SafePointer<KivEffectsChain> dragChain;
    int dragIndex = -1;
    std::unique_ptr<SvgEffectButton> propertiesButton;
    std::unique_ptr<FavoriteEffectButton> favoriteButton;
    std::unique_ptr<SvgEffectButton> installButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivEffectOverlay)
};

} // namespace dori
