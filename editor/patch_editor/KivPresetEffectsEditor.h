#pragma once

#include "editor/model/KivEffectInfoSet.h"
#include "editor/param_controls/KivBaseEditor.h"

namespace dori
{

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

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Component* volumeEditor;
    KivEffectInfoSet shown;
    int selected = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivPresetEffectsEditor)
};

} // namespace dori
