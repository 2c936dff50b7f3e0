#pragma once

#include "common/controls/AppLabel.h"
#include "common/controls/ContextMenuButton.h"
#include "common/controls/SvgDrawableButton.h"
#include "common/panels/BaseDockingPanel.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/Vector.h"
#include "editor/param_controls/KivBaseEditor.h"
#include "editor/param_controls/KivOnOffButton.h"
#include "editor/patch_editor/KivEffectsChain.h"
#include "editor/patch_panels/KivPedalAssignEditor.h"

#include <memory>

namespace dori
{

class KivBottomSideBar;
class KivEffectFactory;
class KivEffectInfo;
class KivParamEditorBase;

/** The page of the shown patch's effects: the chain of tiles in a strip along the top and, below it, the
    selected effect's header (on/off switch, name and description, options button) over one row per parameter.
    It also shows the pedal's DSP load, opens the expression-pedal assignment editor, holds the patch volume
    panel at its top right and keeps the rhythm effect in step with the pedal's rhythm player. When the page is
    too low for the rows they move into a bar along its bottom.

    It keeps the edit road's contract: the editor view hands it every patch with setPreset and reads it back
    with getPreset on each of its change messages; the page never touches the pedal's data.
*/
class KivPresetEffectsEditor
    : public KivBaseEditor
    , public juce::ChangeListener
    , public juce::Button::Listener
    , public KivEffectsChain::Listener
    , public KivDeviceManager::Listener
    , public cmn::BaseDockingPanel::Listener
{
public:
    class ParamsPanel;

    /** The volume panel (owned by the editor view, null for a pedal without patch volume) is shown in the page. */
    KivPresetEffectsEditor (KivDeviceManager* deviceManager, KivDevice* device, juce::Component* volumeEditor);
    ~KivPresetEffectsEditor() override;

    void initialize() override;

    /** Shows the set's effects (the page keeps the set's own objects) with the effect at the index selected;
        sends no change message.
    */
    void setPreset (const KivEffectInfoSet& set, int selectedIndex);

    /** Adds the shown effects (the page's own objects) and the expression-pedal values to the caller's set, and
        gives the selected index (-1 when no tile is selected).
    */
    void getPreset (KivEffectInfoSet& set, int& selectedIndex);

    /** The chain of tiles; null until the page is initialised. */
    KivEffectsChain* getEffectsChain() const { return chain.get(); }
    /** The effect whose parameters the page shows (one of the page's own objects), null when none. */
    std::shared_ptr<KivEffectInfo>& getSelectedEffect() { return shownEffect; }
    /** Re-reads the shown effect's parameters into its rows, after the editor view changed them. */
    void refreshShownEffect();
    /** Opens the expression-pedal assignment editor pointing at target, centred when it is empty. */
    void showPedalAssignEditor (const juce::Rectangle<int>& target);
    void effectDragStarted();
    void effectDragEnded();

    //==============================================================================
    /** The rows of the shown effect in parameter order. */
    const Vector<std::shared_ptr<KivParamEditorBase>>& getParamEditors() const { return paramEditors; }
    int getShownIndex() const { return shownIndex; }
    bool isParamsDocked() const { return paramsDocked; }
    /** The rounded DSP load the bar shows; -1 when the pedal shows none. */
    int getDspPercent() const { return dspPercent; }
    /** How many of the load bar's ten segments are lit. */
    int getLitDspSegments() const;
    /** The bar's segments as the page draws them (empty ones too), in the page's coordinates. */
    juce::Rectangle<int> getDspSegmentBounds (int index) const;

    ParamsPanel* getParamsPanel() const { return paramsPanel.get(); }
    KivBottomSideBar* getBottomBar() const { return bottomBar.get(); }
    juce::Component* getVolumeEditor() const { return volumeEditor; }
    juce::Button& getPedalButton() { return pedalButton; }
    juce::Button& getOptionsButton() { return optionsButton; }
    KivOnOffButton& getOnOffSwitch() { return onOffSwitch; }
    KivOnOffButton& getRhythmSwitch() { return rhythmSwitch; }
    cmn::AppLabel& getTitleLabel() { return titleLabel; }
    cmn::AppLabel& getDspLabel() { return dspLabel; }
    cmn::AppLabel& getNameLabel() { return nameLabel; }
    cmn::AppLabel& getOnOffLabel() { return onOffLabel; }
    KivPedalAssignEditor* getPedalEditor() const { return pedalEditor.get(); }

    /** The chain strip's height for the page's size. */
    int getChainAreaHeight() const;
    /** The width the volume panel takes: 0 without one, at least 138 px with one. */
    int getVolumeEditorWidth() const;
    juce::Rectangle<int> getChainArea() const;

    /** Places the header and the rows in the parameter panel's area. */
    void layoutParams (juce::Rectangle<int> area);

    //==============================================================================
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}
    void effectsChainChanged() override;
    void selectedEffectChanged() override;
    void rhythmStateChanged() override;
    void dockingPanelBoundsChanging (cmn::BaseDockingPanel*, const juce::Rectangle<int>&, bool) override {}

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void lookAndFeelChanged() override;

private:
    void updateDspLoad();
    bool needsChainRebuild (const KivEffectInfoSet& set) const;
    void rebuildChain (const KivEffectInfoSet& set, int selectedIndex);
    /** The tile a reload selects: below 0 the first; past the last tile the tile count, which selects none. */
    int positionOf (int selectedIndex) const;
    void showEffectParams (int index, const std::shared_ptr<KivEffectInfo>& effect);
    void addParamEditor (const std::shared_ptr<KivParamInfo>& param);
    void rebindParamEditors (const std::shared_ptr<KivEffectInfo>& effect);
    void clearParamEditors (bool forgetShownEffect);
    void updateEffectHeader (const std::shared_ptr<KivEffectInfo>& effect);
    void setParamsDocked (bool docked);
    void deselectShownTile();
    bool isRhythm (const std::shared_ptr<KivEffectInfo>& effect) const;
    /** Whether the effect's parameters can be shown: it exists, fits the processing limit and is loaded. */
    static bool isUsable (const std::shared_ptr<KivEffectInfo>& effect);
    /** The parameter indices of the rows for the effect, in row order; none for an effect without parameters. */
    static std::vector<int> rowParamIndices (const KivEffectInfo& effect);
    int getTabThickness() const;
    void loadPictures();

    bool paramsDocked = false;
    std::shared_ptr<KivEffectFactory> effectFactory;
    cmn::AppLabel titleLabel;
    cmn::AppLabel dspLabel;
    int dspTextWidth = 0;
    int dspPercent = -1;
    cmn::SvgDrawableButton pedalButton;
    juce::WeakReference<KivPedalAssignEditor> pedalEditor;
    std::shared_ptr<KivEffectsChain> chain;
    int shownIndex = -1;
    std::shared_ptr<KivEffectInfo> shownEffect;
    std::unique_ptr<ParamsPanel> paramsPanel;
    cmn::ContextMenuButton optionsButton;
    cmn::AppLabel nameLabel;
    cmn::AppLabel onOffLabel;
    KivOnOffButton onOffSwitch;
    KivOnOffButton rhythmSwitch;
    Vector<std::shared_ptr<KivParamEditorBase>> paramEditors;
    static constexpr int pictureMargin = 4;
    juce::Rectangle<int> leftPictureArea, rightPictureArea;
    std::shared_ptr<KivBottomSideBar> bottomBar;
    bool inLayout = false;
    juce::Component* volumeEditor;
    std::unique_ptr<juce::Drawable> leftPicture, rightPicture;
    int pedalTarget = 0, pedalParam = 0, pedalMin = 0, pedalMax = 0;
    double lastMemoryUsage = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivPresetEffectsEditor)
};

/** The selected effect's header and rows; a child of the page, or the content of its bottom bar. */
class KivPresetEffectsEditor::ParamsPanel : public juce::Component
{
public:
    explicit ParamsPanel (KivPresetEffectsEditor& page);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void resized() override;

private:
    KivPresetEffectsEditor& page;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamsPanel)
};

} // namespace dori
