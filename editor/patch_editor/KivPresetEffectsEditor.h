#pragma once

#include "editor/model/KivEffectInfoSet.h"
#include "editor/param_controls/KivBaseEditor.h"

namespace dori
{
class KivEffectsChain;

/** The page of the shown patch's effects. For now it lists the chain by name and holds the patch volume panel;
    the tiles, the parameter rows and the effect commands come with the effects page itself. It already keeps
    the edit road's contract: the editor view hands it every patch with setPreset and reads it back with
    getPreset, and the page never touches the pedal's data.
*/
class KivPresetEffectsEditor : public KivBaseEditor
{
public:
    /** The volume panel (owned by the editor view, null for a pedal without patch volume) is shown in the page. */
    KivPresetEffectsEditor (KivDeviceManager* deviceManager, KivDevice* device, juce::Component* volumeEditor);
    ~KivPresetEffectsEditor() override;

    void initialize() override;

    /** Shows the set (a copy is kept) with its selected effect; sends no change message. */
    void setPreset (const KivEffectInfoSet& set, int selectedIndex);

    /** Adds the shown effects (the page's own objects) to the caller's set, with the selected index and, when one
        is selected, the expression-pedal values.
    */
    void getPreset (KivEffectInfoSet& set, int& selectedIndex);

    /** The chain of tiles; null until the page has one. */
    KivEffectsChain* getEffectsChain() const { return nullptr; }
    /** The effect whose parameters the page shows (one of the page's own objects), null when none. */
    std::shared_ptr<KivEffectInfo>& getSelectedEffect() { return shownEffect; }
    /** Re-reads the shown effect's parameters into its rows, after the editor view changed them. */
    void refreshShownEffect() {}
    /** Opens the expression-pedal assignment editor pointing at target, centred when it is empty. */
    void showPedalAssignEditor (const juce::Rectangle<int>& target) { juce::ignoreUnused (target); }
    void effectDragStarted() {}
    void effectDragEnded() {}

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Component* volumeEditor;
    KivEffectInfoSet shown;
    int selected = -1;
    std::shared_ptr<KivEffectInfo> shownEffect;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivPresetEffectsEditor)
};

} // namespace dori
