#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivEditorManager;
class KivEffectFactory;
class KivEffectInfo;
class KivEffectInfoSet;
class KivPresetEffectsEditor;

/** The effect commands of one editor view: appending, removing, resetting and replacing effects, the effect
    menu, the properties call-out, module installation, favourites, the expression-pedal editor and the ends of
    an effect drag.

    None of them writes to the pedal. They change what the view's effects page shows and let the page send its
    change message, so that every change takes the patch's one edit road through the view. The view owns its
    commands and outlives them.
*/
class KivEditorEffectCommands
{
public:
    /** The results of the effect menu that are not effect ids; a replacing effect's id is its own result. */
    enum MenuItem
    {
        resetItem = 2,
        pedalAssignmentItem = 3,
        removeItem = 4,
        propertiesItem = 5
    };

    explicit KivEditorEffectCommands (KivEditorManager& view);

    /** The catalogue's menu of every effect at the mouse; a chosen effect is appended. */
    void showAppendEffectMenu();

    /** Appends a switched-on copy of the catalogue entry with default parameters and selects it, while the
        chain has a free slot. The slots of the appended effect are not counted: the pedal family decides
        when the chain is written whether a two-slot effect still fits.
    */
    void appendEffect (int effectId);
    void removeSelectedEffect();
    void resetSelectedEffect();

    /** A copy of the catalogue entry with default parameters takes the selected effect's place and keeps its
        on/off state.
    */
    void replaceSelectedEffect (int effectId);

    /** The effect menu of the page's selected effect (the patch menu when none is selected). */
    void showSelectedEffectMenu();

    /** The page's expression-pedal editor, centred; always true. */
    bool showPedalAssignment();

    /** The effect menu at the mouse; without an effect or a catalogue the patch menu instead. */
    void showEffectMenu (const std::shared_ptr<KivEffectInfo>& effect);

    /** The effect menu as showEffectMenu shows it for an effect; empty without an effect or a catalogue. */
    juce::PopupMenu createEffectMenu (const std::shared_ptr<KivEffectInfo>& effect) const;

    /** The effect's properties in a call-out pointing at the screen area, centred when the area is empty. */
    void showEffectProperties (const std::shared_ptr<KivEffectInfo>& effect, const juce::Rectangle<int>& targetArea);

    /** The properties of an effect tile's effect, pointing at the tile. */
    void showEffectPropertiesOf (juce::Component* tile);

    /** Installs or removes the module in the pedal's memory; the view hears how it ended. */
    void setEffectInstalled (int effectId, bool install);

    /** An effect that is no favourite (rank 0) becomes one with rank 1; any other rank becomes 0. */
    void toggleFavoriteEffect (int effectId);

    void effectDragStarted();
    void effectDragEnded();

private:
    KivPresetEffectsEditor* getPage() const;
    KivEffectFactory* getCatalogue() const;

    /** The page's selected effect, one of the page's own objects; null when none. */
    std::shared_ptr<KivEffectInfo> getSelectedEffect() const;

    /** The position of the effect object itself in the set; -1 when the set does not hold it. */
    static int indexOf (const KivEffectInfoSet& set, const std::shared_ptr<KivEffectInfo>& effect);

    /** The page shows the set and tells the view, which writes it to the pedal. */
    void showAndSend (const KivEffectInfoSet& set, int selectedIndex);

    KivEditorManager& view;

    JUCE_DECLARE_NON_COPYABLE (KivEditorEffectCommands)
};

} // namespace dori
