/*
 * Shows a patch's effects as a row of tiles, with parameter rows for the selected one, and passes
 * user edits on as change messages. initialize() must follow construction, since it makes the
 * chain, the parameter panel and the bottom bar. setPreset() then fills the page and getPreset()
 * reads it back, both sharing the effect objects with the tiles. shownIndex and shownEffect record
 * which tile the rows belong to, and the chain's callbacks compare against them to choose between
 * a header refresh and new rows. The panel lies in the page while there is height for it and moves
 * into the bottom bar otherwise, a switch that resized() starts asynchronously.
 */
#include "editor/patch_editor/KivPresetEffectsEditor.h"

#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/controls/CallOutDialog.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivParamEditorBase.h"
#include "editor/patch_editor/KivBottomSideBar.h"
#include "editor/patch_editor/KivEffectComp.h"

namespace dori
{

namespace
{
// This id serves here as a key for the description text of the button's tooltip and the dialog's
// title; the two ids after it are posted as commands.
constexpr int pedalAssignmentCommand = 10025;
constexpr int effectOptionsCommand = 10026;
constexpr int drumsPopupCommand = 10044;

constexpr int pedalIconResource = 10;
constexpr int leftPictureResource = 101;
constexpr int rightPictureResource = 103;

// Also the full width given to a volume component that is not a KivBaseEditor and so has no title
// to measure.
constexpr int minimumVolumeEditorWidth = 138;
constexpr int dspSegments = 10;

// Indexed by segment from left to right, so the array must keep dspSegments entries. The last, red
// entry lights from a load of 90 percent.
const juce::Colour dspSegmentColours[dspSegments] = { juce::Colour (1, 225, 4),    juce::Colour (1, 225, 4),
                                                      juce::Colour (1, 225, 4),    juce::Colour (65, 255, 1),
                                                      juce::Colour (67, 254, 1),   juce::Colour (169, 255, 0),
                                                      juce::Colour (252, 255, 64), juce::Colour (255, 168, 0),
                                                      juce::Colour (255, 121, 0),  juce::Colour (254, 0, 0) };

// Looked up afresh on each call, since there may be no adapter; callers must accept null.
juce::PropertiesFile* findSettings()
{
    auto* adapter = KivMain::findAppAdapter();
    return adapter != nullptr ? adapter->getSettings() : nullptr;
}

bool readFlatControls()
{
    auto* adapter = KivMain::findAppAdapter();
    return adapter != nullptr && adapter->getFlatEffectControls();
}

juce::String commandDescription (int commandId)
{
    auto* app = cmn::AppBase::getInstanceWithoutCreating();
    return app != nullptr ? app->getCommandDescription (commandId) : juce::String();
}

// A font height unit of 10 gives a row of 17 pixels.
int textRowHeight()
{
    return juce::roundToInt (1.7 * cmn::AppBase::getFontHeightUnit());
}
} // namespace

//==============================================================================
KivPresetEffectsEditor::ParamsPanel::ParamsPanel (KivPresetEffectsEditor& owner)
    : page (owner)
{
    // An opaque component gets nothing painted behind it by JUCE, so paint() has to cover the
    // whole panel.
    setOpaque (true);
}

void KivPresetEffectsEditor::ParamsPanel::paint (juce::Graphics& g)
{
    KivBaseEditor::paintBackground (g, this, false);
}

void KivPresetEffectsEditor::ParamsPanel::mouseDown (const juce::MouseEvent& event)
{
    // Posts the same command as the options button. A right click on the page outside the panel
    // opens the patch menu instead.
    if (event.mods.isRightButtonDown())
        cmn::AppBase::postCommand (effectOptionsCommand, true);
}

void KivPresetEffectsEditor::ParamsPanel::resized()
{
    auto area = getLocalBounds();
    // The margin is capped at the panel's height, so a very low panel passes on an empty area, not
    // a negative one. The page does the layout because it holds the rows and the header controls.
    area.removeFromTop (juce::jmin (area.getHeight(), KivBaseEditor::getSpacing()));
    page.layoutParams (area);
}

//==============================================================================
KivPresetEffectsEditor::KivPresetEffectsEditor (KivDeviceManager* manager, KivDevice* shownDevice,
                                                juce::Component* volume)
    : KivBaseEditor (manager, shownDevice)
    , pedalButton (pedalIconResource, juce::DrawableButton::ImageFitted, false, 0.2f, 0.75f)
    , optionsButton (false)
    , volumeEditor (volume)
{
    // Without a device the factory stays null, and rebuildChain() then makes no tiles.
    if (device != nullptr)
        effectFactory = device->getEffectFactory();

    // A settings change arrives in changeListenerCallback(), which updates the style of the two
    // switches.
    if (auto* settings = findSettings())
        settings->addChangeListener (this);

    optionsButton.addListener (this);
    pedalButton.addListener (this);
    pedalButton.setTooltip (commandDescription (pedalAssignmentCommand));
    pedalButton.setWantsKeyboardFocus (false);
    // Added hidden: resized() shows it once there is a chain and the device has an expression
    // pedal.
    addChildComponent (pedalButton);

    // The component belongs to the caller; the page just parents it and detaches it again in the
    // destructor.
    if (volumeEditor != nullptr)
        addAndMakeVisible (volumeEditor);

    loadPictures();

    if (deviceManager != nullptr)
        deviceManager->addListener (this);

    setWantsKeyboardFocus (true);
}

KivPresetEffectsEditor::~KivPresetEffectsEditor()
{
    // Listeners go first, so that taking the parts down does not call back into a half-destroyed
    // page.
    if (bottomBar != nullptr)
        bottomBar->removeListener (this);

    optionsButton.removeListener (this);
    pedalButton.removeListener (this);

    if (deviceManager != nullptr)
        deviceManager->removeListener (this);

    if (auto* settings = findSettings())
        settings->removeChangeListener (this);

    onOffSwitch.removeListener (this);
    rhythmSwitch.removeListener (this);

    // Must run while the panel and the bar still exist, because it takes the rows out of the panel
    // and refreshes the header, which touches both.
    clearParamEditors (true);

    if (chain != nullptr)
    {
        // Detached before the tiles are deselected and removed, so that neither step arrives here
        // as a selection change or an edit.
        chain->removeListener (this);
        deselectShownTile();
        chain->removeAllItems();
    }

    // The bar refers to the panel by plain pointer, so it lets go of it before the panel is
    // destroyed below.
    if (bottomBar != nullptr)
        bottomBar->setContent (nullptr);

    if (volumeEditor != nullptr)
        removeChildComponent (volumeEditor);

    effectFactory.reset();
    chain.reset();
    paramsPanel.reset();
    bottomBar.reset();
}

//==============================================================================
void KivPresetEffectsEditor::initialize()
{
    // Held for the whole set-up, so that childBoundsChanged() does not answer the docking of the
    // bar with a layout of a half-built page.
    const juce::ScopedValueSetter<bool> layingOut (inLayout, true);

    titleLabel.setOpaque (false);
    titleLabel.setText (juce::String ("Effects chain") + ":", juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    dspLabel.setOpaque (false);
    dspLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (dspLabel);

    chain = std::make_shared<KivEffectsChain> (device);
    chain->setVertical (false);
    chain->setEditable (true);
    chain->setTileStyle (effectFactory != nullptr ? effectFactory->getEffectTileStyle() : 0);
    addAndMakeVisible (*chain);
    chain->addListener (this);

    paramsPanel = std::make_unique<ParamsPanel> (*this);
    // The header controls are added hidden; updateEffectHeader() decides which of them the shown
    // effect needs.
    paramsPanel->addChildComponent (optionsButton);

    nameLabel.setOpaque (false);
    nameLabel.setMinimumHorizontalScale (1.0f);
    nameLabel.setText ({}, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centredTop);
    paramsPanel->addChildComponent (nameLabel);

    onOffLabel.setText ("On/Off:", juce::dontSendNotification);
    paramsPanel->addChildComponent (onOffLabel);

    const auto flat = readFlatControls();

    for (auto* toggle : { &onOffSwitch, &rhythmSwitch })
    {
        toggle->flatStyle = flat;
        toggle->setRedWhenOn (true);
        toggle->addListener (this);
        paramsPanel->addChildComponent (toggle);
    }

    bottomBar = std::make_shared<KivBottomSideBar> (this);
    bottomBar->dock (3, false, 0);
    bottomBar->setOverlapMode (true, true);
    bottomBar->addListener (this);

    // Starts with the panel in the page. The layout this triggers asks for the bottom bar if the
    // page turns out too low.
    setParamsDocked (false);
}

//==============================================================================
void KivPresetEffectsEditor::setPreset (const KivEffectInfoSet& set, int selectedIndex)
{
    // Stays set through each return below, covering the selection changes that can come back
    // through selectedEffectChanged().
    const juce::ScopedValueSetter<bool> held (changeMessagesHeld, true);

    updateDspLoad();

    // Taken over before the check for a chain, so that getPreset() returns the assignment even
    // when there are no tiles. An open pedal dialog is brought up to date as well.
    pedalTarget = set.pedalTarget;
    pedalParam = set.pedalParameter;
    pedalMin = set.pedalMinimum;
    pedalMax = set.pedalMaximum;

    if (auto* editor = pedalEditor.get())
        editor->setValues (pedalTarget, pedalParam, pedalMin, pedalMax);

    if (chain == nullptr)
        return;

    const auto memoryUsage = device != nullptr ? device->getMemoryUsagePercent() : 0.0;

    // Any difference in memory usage forces new tiles, even when the effects themselves are the
    // same.
    if (memoryUsage != lastMemoryUsage)
    {
        lastMemoryUsage = memoryUsage;
        rebuildChain (set, selectedIndex);
        return;
    }

    if (needsChainRebuild (set))
    {
        rebuildChain (set, selectedIndex);
        return;
    }

    // The tiles are reused and just get the new objects; needsChainRebuild() has made sure the
    // counts match, so the index is valid. shownEffect must follow, or the pointer comparisons in
    // the chain's callbacks would take the unchanged tile for a different one.
    for (int i = 0; i < chain->getNumItems(); ++i)
    {
        const auto& info = set.effects[(size_t)i];
        chain->getItem (i)->setEffect (info);

        if (i == shownIndex)
            shownEffect = info;
    }

    const auto count = chain->getNumItems();
    const auto target = positionOf (selectedIndex);

    // With four tiles, a position of 6 becomes 4, which names no tile; if tile 2 is shown, it
    // stays selected and its rows are rebound.
    if (target == shownIndex || (target == count && juce::isPositiveAndBelow (shownIndex, count)))
    {
        // A position past the last tile leaves the selection as it is; the rows then follow the new object of
        // the tile that stays selected, so that they never edit a copy the page no longer shows.
        chain->repaint();

        if (shownEffect == nullptr || isUsable (shownEffect))
            rebindParamEditors (juce::isPositiveAndBelow (shownIndex, count) ? set.effects[(size_t)shownIndex]
                                                                             : nullptr);
        else
            clearParamEditors (true);
    }
    else
    {
        // The notification leads to selectedEffectChanged(), which builds the rows for the new
        // tile.
        chain->setSelectedIndex (target, juce::sendNotification);
    }
}

// The effects are appended, so the caller must pass a set whose list is empty. The entries point
// to the objects the tiles use, not to copies, so later edits on the page show through them.
void KivPresetEffectsEditor::getPreset (KivEffectInfoSet& set, int& selectedIndex)
{
    selectedIndex = chain != nullptr ? chain->getSelectedIndex() : -1;

    // The assignment belongs to the patch, not to the selected tile: a set without it would clear the pedal's.
    set.pedalTarget = pedalTarget;
    set.pedalParameter = pedalParam;
    set.pedalMinimum = pedalMin;
    set.pedalMaximum = pedalMax;

    if (chain == nullptr)
        return;

    for (int i = 0; i < chain->getNumItems(); ++i)
        set.effects.push_back (chain->getItem (i)->getEffect());
}

void KivPresetEffectsEditor::updateDspLoad()
{
    if (device != nullptr && device->getMaxDspLoad() > 0)
    {
        dspPercent = juce::roundToInt (device->getCellDspLoad (device->getCurrentCell()));
        const auto text = juce::String ("DSP Load") + ": " + juce::String (dspPercent) + "%";
        dspLabel.setText (text, juce::dontSendNotification);
        // The width of the text is also the width of the load bar under it, so it is measured
        // again with each new text.
        dspTextWidth = cmn::AppBase::getLookAndFeel().getDefaultFont().getStringWidth (text);

        // The load bar lies just below the label, two pixels high, so the repainted area reaches
        // past the label's bottom.
        if (dspTextWidth > 0)
            repaint (dspLabel.getBounds().withHeight (dspLabel.getHeight() + 3));
    }
    else
    {
        dspLabel.setText ({}, juce::dontSendNotification);
        dspTextWidth = 0;
        // Makes getLitDspSegments() return 0, so no load bar is drawn.
        dspPercent = -1;
    }
}

// Expects a chain. True when the tiles cannot simply take the new objects: a different count, a
// missing effect on either side, another id or another over-limit state. Differing parameter
// values alone do not count.
bool KivPresetEffectsEditor::needsChainRebuild (const KivEffectInfoSet& set) const
{
    if (chain->getNumItems() != (int)set.effects.size())
        return true;

    for (int i = 0; i < chain->getNumItems(); ++i)
    {
        const auto& shown = chain->getItem (i)->getEffect();
        const auto& given = set.effects[(size_t)i];

        if (shown == nullptr || given == nullptr || shown->getId() != given->getId() ||
            shown->isOverProcessingLimit() != given->isOverProcessingLimit())
            return true;
    }

    return false;
}

void KivPresetEffectsEditor::rebuildChain (const KivEffectInfoSet& set, int selectedIndex)
{
    // The old selection and the record of it are dropped before the tiles go, so no later
    // comparison can match a removed tile.
    deselectShownTile();
    shownIndex = -1;
    shownEffect.reset();
    chain->removeAllItems();
    clearParamEditors (true);

    // An effect for which the factory makes no tile is skipped. The chain is then shorter than the
    // set, and the next setPreset() rebuilds it again.
    if (effectFactory != nullptr)
        for (const auto& info : set.effects)
            if (auto* tile = effectFactory->createEffectComp (info))
                chain->insertItem (tile, -1);

    // A position past the last tile selects nothing: the rows stay empty, and no selection is made that the
    // edit road would write back as the patch's own.
    if (chain->getNumItems() > 0)
        chain->setSelectedIndex (positionOf (selectedIndex), juce::sendNotification);

    // Adding tiles does not change the chain's own bounds, so its layout has to be asked for.
    chain->resized();
}

// A negative position becomes 0, the first tile; with six tiles, 9 becomes 6.
int KivPresetEffectsEditor::positionOf (int selectedIndex) const
{
    // The pedal's position, or an effect command's after removing the selected last effect, may lie past the
    // last tile: it is kept as the tile count, which names no tile.
    return juce::jlimit (0, chain != nullptr ? chain->getNumItems() : 0, selectedIndex);
}

void KivPresetEffectsEditor::deselectShownTile()
{
    if (chain == nullptr)
        return;

    // Done without notification, so that clearing the toggles is not taken for a choice by the
    // user.
    for (int i = 0; i < chain->getNumItems(); ++i)
        if (auto* tile = chain->getItem (i); tile->getToggleState())
            tile->setToggleState (false, juce::dontSendNotification);
}

//==============================================================================
void KivPresetEffectsEditor::effectsChainChanged()
{
    // Position and object are both compared below, because a move can bring the same effect to
    // another place or another effect to the same place. If both match, the rows are still right
    // and refreshing the header is enough.
    const auto selected = chain->getSelectedIndex();
    auto* tile = chain->getItem (selected);

    if (tile == nullptr)
    {
        clearParamEditors (true);
    }
    else if (selected == shownIndex && tile->getEffect() == shownEffect)
    {
        updateEffectHeader (shownEffect);
    }
    else
    {
        // showEffectParams() appends rows, so the old ones must go first.
        clearParamEditors (true);
        showEffectParams (selected, tile->getEffect());
    }

    // An edit of the chain drops the over-limit marks of an earlier state. They sit on the shared
    // effect objects, so getPreset() returns them cleared too.
    bool cleared = false;

    for (int i = 0; i < chain->getNumItems(); ++i)
        if (const auto& info = chain->getItem (i)->getEffect(); info != nullptr && info->isOverProcessingLimit())
        {
            info->setOverProcessingLimit (false);
            cleared = true;
        }

    if (cleared)
        chain->repaint();

    markModified();
}

void KivPresetEffectsEditor::selectedEffectChanged()
{
    const auto selected = chain->getSelectedIndex();
    auto* tile = chain->getItem (selected);

    // A position without a tile keeps the present rows, and choosing the shown tile again is no
    // edit, so neither marks the patch as modified.
    if (tile == nullptr || (selected == shownIndex && tile->getEffect() == shownEffect))
        return;

    clearParamEditors (true);
    showEffectParams (selected, tile->getEffect());
    markModified();
}

//==============================================================================
bool KivPresetEffectsEditor::isUsable (const std::shared_ptr<KivEffectInfo>& info)
{
    // The condition for an effect to have parameter rows; null is allowed and gives false.
    return info != nullptr && ! info->isOverProcessingLimit() && info->isLoaded();
}

// Gives the parameters to show, in row order. An effect with two or more sets stores them one
// after another, followed by a selector whose value, counted from 0, picks the set on show.
std::vector<int> KivPresetEffectsEditor::rowParamIndices (const KivEffectInfo& info)
{
    std::vector<int> indices;
    const auto count = info.getNumParams();
    const auto sets = info.getPset();

    if (sets < 2)
    {
        for (int i = 0; i < count; ++i)
            indices.push_back (i);

        return indices;
    }

    // Two sets need their selector, the last parameter: a malformed entry without parameters has no rows.
    if (count == 0)
        return indices;

    // With nine parameters in two sets, each set has (9 - 1) / 2 = 4. A selector value of 1 gives
    // rows 4 to 7, and 8, the selector itself, follows. A value outside the sets is moved to the
    // nearest one.
    const auto perSet = (count - 1) / sets;
    const auto shownSet = juce::jlimit (0, sets - 1, info.getParamValue (count - 1));

    for (int i = 0; i < perSet; ++i)
        indices.push_back (shownSet * perSet + i);

    // Starts right after the last set, so parameters left over by the division are shown along
    // with the selector. Ten parameters in two sets add 8 and 9.
    for (int i = perSet * sets; i < count; ++i)
        indices.push_back (i);

    return indices;
}

void KivPresetEffectsEditor::showEffectParams (int index, const std::shared_ptr<KivEffectInfo>& info)
{
    // Both are set before the rows are made, so the callbacks can recognise the tile as the shown
    // one.
    shownIndex = juce::jlimit (0, chain->getNumItems(), index);
    shownEffect = info;

    if (isUsable (info))
    {
        for (const auto i : rowParamIndices (*info))
            addParamEditor (info->getParam (i));

        updateEffectHeader (info);
    }
    else
    {
        // Keeps the tile on record although it has no rows, so that it still counts as shown. The
        // header call comes second because clearing resets the header; with the effect passed
        // again, its options button and tab name return.
        clearParamEditors (false);
        updateEffectHeader (info);
    }
}

void KivPresetEffectsEditor::addParamEditor (const std::shared_ptr<KivParamInfo>& param)
{
    auto row = KivParamInfo::createEditor (param);

    // A parameter without an editor gets no row.
    if (row == nullptr)
        return;

    row->addChangeListener (this);
    paramEditors.push_back (row);

    // An invisible parameter still gets a row, hidden, so that the rows keep their order against
    // rowParamIndices(). layoutParams() leaves it out.
    if (param->isInvisible())
        paramsPanel->addChildComponent (*row);
    else
        paramsPanel->addAndMakeVisible (*row);
}

void KivPresetEffectsEditor::rebindParamEditors (const std::shared_ptr<KivEffectInfo>& info)
{
    if (info != nullptr)
    {
        const auto indices = rowParamIndices (*info);
        // Rows are reused, not made anew, which also serves a change of set: with nine parameters
        // in two sets, both sets need five rows, and 0, 1, 2, 3, 8 become 4, 5, 6, 7, 8. The
        // smaller count guards both lists against an index past their end.
        const auto bound = juce::jmin (paramEditors.size(), indices.size());

        for (size_t i = 0; i < bound; ++i)
            paramEditors[i]->setParamInfo (info->getParam (indices[i]));
    }

    updateEffectHeader (info);
}

void KivPresetEffectsEditor::clearParamEditors (bool forgetShownEffect)
{
    // The dialog was opened with a list of the chain's effects, which may no longer hold once the
    // rows go, so it closes with them.
    if (auto* editor = pedalEditor.get())
        editor->closeDialog();

    // False keeps the record of the tile, for an effect that is selected but cannot show rows.
    if (forgetShownEffect)
    {
        shownIndex = -1;
        shownEffect.reset();
    }

    for (auto& row : paramEditors)
    {
        // The row is shared and may outlive this list, so it must not keep the page as a listener.
        row->removeChangeListener (this);

        if (paramsPanel != nullptr)
            paramsPanel->removeChildComponent (row.get());
    }

    paramEditors.clear();
    updateEffectHeader (nullptr);
}

void KivPresetEffectsEditor::updateEffectHeader (const std::shared_ptr<KivEffectInfo>& info)
{
    if (isUsable (info))
    {
        // The two switches share one place, so at most one is visible: the on/off switch if the
        // effect can be switched off, otherwise the rhythm switch if it has an external state.
        const auto switchable = info->canBeSwitchedOff();
        onOffLabel.setVisible (switchable);
        onOffSwitch.setVisible (switchable);
        rhythmSwitch.setVisible (info->hasExternalOnState() && ! switchable);

        // The switch still holds the state shown last. Comparing it with the effect's state
        // further down tells whether the chain needs a repaint.
        const auto wasOn = onOffSwitch.getToggleState();
        onOffSwitch.setToggleState (info->getOnState() != 0, juce::dontSendNotification);
        rhythmSwitch.setToggleState (info->getExternalOnState(), juce::dontSendNotification);

        if (info->getId() != 0)
        {
            nameLabel.setText (info->getName() + ":  " + info->getDescription(), juce::dontSendNotification);
            nameLabel.setVisible (true);
        }

        if ((info->getOnState() == 1) != wasOn && chain != nullptr)
            chain->repaint();
    }
    else
    {
        onOffLabel.setVisible (false);
        onOffSwitch.setVisible (false);
        rhythmSwitch.setVisible (false);
        nameLabel.setVisible (false);
    }

    // Decided apart from usability, so an effect that is over the limit or not loaded still offers
    // its options, though its name and switches are hidden.
    optionsButton.setVisible (info != nullptr && info->getId() != 0);

    if (bottomBar != nullptr)
    {
        // Showing or hiding the bar changes the height left for the page, so a new layout is
        // needed just when its visibility has really changed.
        const auto wasVisible = bottomBar->isVisible();
        bottomBar->setVisible (paramsDocked);
        bottomBar->setTabName (0, info != nullptr ? info->getName() + " parameters" : juce::String ("No parameters"));

        if (wasVisible != paramsDocked)
        {
            resized();
            repaint();
        }
    }

    // The panel's size may be the same while its rows are not, and JUCE lays out by itself on a
    // change of size alone, so the layout is called directly.
    if (paramsPanel != nullptr)
        paramsPanel->resized();
}

void KivPresetEffectsEditor::refreshShownEffect()
{
    // With no shown effect, this just resets the header. An effect that has become unusable loses
    // its rows and is forgotten.
    if (shownEffect == nullptr || isUsable (shownEffect))
        rebindParamEditors (shownEffect);
    else
        clearParamEditors (true);
}

//==============================================================================
void KivPresetEffectsEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // findSettings() can return null, so a null source would otherwise pass for the settings.
    if (source == nullptr)
        return;

    if (source == findSettings())
    {
        const auto flat = readFlatControls();

        for (auto* toggle : { &onOffSwitch, &rhythmSwitch })
        {
            toggle->flatStyle = flat;
            toggle->repaint();
        }

        return;
    }

    if (auto* editor = pedalEditor.get(); editor != nullptr && source == editor)
    {
        // The dialog's values are copied to the page first, so that whoever answers the change
        // message with getPreset() reads the new assignment.
        editor->getValues (pedalTarget, pedalParam, pedalMin, pedalMax);
        sendChangeMessage();
        return;
    }

    // Messages from a source that is not a current row are ignored.
    for (const auto& row : paramEditors)
        if (source == row.get())
        {
            sendChangeMessage();
            return;
        }
}

bool KivPresetEffectsEditor::isRhythm (const std::shared_ptr<KivEffectInfo>& info) const
{
    // The id alone is not enough: without a device that has a rhythm, the effect is treated like
    // an ordinary one.
    return info != nullptr && info->getId() == KivEffectInfo::rhythmId && device != nullptr && device->hasRhythm();
}

void KivPresetEffectsEditor::buttonClicked (juce::Button* button)
{
    if (button == &rhythmSwitch)
    {
        if (isRhythm (shownEffect))
            cmn::AppBase::postCommand (drumsPopupCommand, true);
    }
    else if (button == &onOffSwitch)
    {
        if (shownEffect == nullptr)
            return;

        // For the rhythm, the popup command is posted and the effect's own on state is left alone.
        // The rhythm's state comes from the device, through rhythmStateChanged().
        if (isRhythm (shownEffect))
        {
            cmn::AppBase::postCommand (drumsPopupCommand, true);
            return;
        }

        shownEffect->setOnState (onOffSwitch.getToggleState() ? 1 : 0);

        if (chain != nullptr)
            chain->repaint();

        markModified();
    }
    else if (button == &pedalButton)
    {
        // The empty rectangle gives the dialog no particular area to point at.
        showPedalAssignEditor ({});
    }
    else if (button == &optionsButton)
    {
        cmn::AppBase::postCommand (effectOptionsCommand, true);
    }
}

void KivPresetEffectsEditor::rhythmStateChanged()
{
    if (device == nullptr || ! device->hasRhythm())
        return;

    const auto rhythmOn = device->isRhythmOn();
    auto* tile = chain != nullptr ? chain->findItemByEffectId (KivEffectInfo::rhythmId) : nullptr;

    // Without a rhythm tile there is no effect to update, so just the switch follows the device.
    if (tile == nullptr || tile->getEffect() == nullptr)
    {
        rhythmSwitch.setToggleState (rhythmOn, juce::dontSendNotification);
        return;
    }

    const auto& info = tile->getEffect();
    info->setExternalOnState (rhythmOn);

    // When the rhythm stops, the device's last two settings go into parameters 0 and 3, hence the
    // need for at least four. Values that already match are not written, so that stopping an
    // unchanged rhythm does not mark the patch as modified.
    if (! rhythmOn && info->getNumParams() >= 4)
    {
        int first = 0, second = 0;
        device->getLastRhythmSettings (first, second);
        bool changed = false;

        for (const auto& [index, value] : { std::pair{ 0, first }, std::pair{ 3, second } })
            if (index < info->getNumParams() && info->getParamValue (index) != value)
            {
                info->setParamValue (index, value);
                changed = true;
            }

        if (changed)
            setModified (true);
    }

    if (! rhythmOn)
        tile->refreshOverlay();

    chain->repaint();
    rhythmSwitch.setToggleState (rhythmOn, juce::dontSendNotification);
}

void KivPresetEffectsEditor::showPedalAssignEditor (const juce::Rectangle<int>& target)
{
    // Without tiles there is nothing to assign the pedal to, so no dialog opens.
    if (chain == nullptr || chain->getNumItems() == 0)
        return;

    Vector<std::shared_ptr<KivEffectInfo>> effects;

    for (int i = 0; i < chain->getNumItems(); ++i)
        effects.push_back (chain->getItem (i)->getEffect());

    auto* editor = new KivPedalAssignEditor (effects);
    // Remembered so that setPreset() can update the open dialog, clearParamEditors() can close it
    // and changeListenerCallback() can recognise it as a source.
    pedalEditor = editor;
    // The values go in before the page starts listening, so that filling the dialog is not taken
    // for an edit.
    editor->setValues (pedalTarget, pedalParam, pedalMin, pedalMax);
    editor->addChangeListener (this);
    cmn::CallOutDialog::launch (commandDescription (pedalAssignmentCommand), editor, target);
}

void KivPresetEffectsEditor::effectDragStarted()
{
    if (chain != nullptr)
        chain->effectDragStarted();
}

void KivPresetEffectsEditor::effectDragEnded()
{
    if (chain != nullptr)
        chain->effectDragEnded();
}

//==============================================================================
void KivPresetEffectsEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
    {
        showPatchMenu();
        return;
    }

    // Any other click on the page itself brings a visible bar back to state 3, unless it is there
    // already.
    if (bottomBar != nullptr && bottomBar->isVisible() && bottomBar->getState() != 3)
        bottomBar->setState (3, true, true);
}

void KivPresetEffectsEditor::childBoundsChanged (juce::Component* child)
{
    // The bar changed its own size, so the page must fit around it. While the page lays out,
    // inLayout is set and this call is ignored; otherwise placing the bar would start the layout
    // again without end.
    if (child != nullptr && child == bottomBar.get() && ! inLayout)
    {
        resized();
        repaint();
    }
}

void KivPresetEffectsEditor::lookAndFeelChanged()
{
    // The end pictures carry the text colour, which a theme change replaces.
    loadPictures();
    repaint();
}

void KivPresetEffectsEditor::loadPictures()
{
    const auto& laf = cmn::AppBase::getLookAndFeel();
    leftPicture.reset (cmn::BinResManager::getRecolouredDrawable (leftPictureResource, laf.textColour));
    rightPicture.reset (cmn::BinResManager::getRecolouredDrawable (rightPictureResource, laf.textColour));
}

//==============================================================================
int KivPresetEffectsEditor::getTabThickness() const
{
    // A hidden bar takes no height, so the result depends on the bar's visibility at the moment of
    // the call.
    return bottomBar != nullptr && bottomBar->isVisible() ? cmn::BaseDockingPanel::getTabStripThickness() : 0;
}

int KivPresetEffectsEditor::getChainAreaHeight() const
{
    const auto w = getWidth(), h = getHeight();

    // With the parameters in the bar, the chain area takes all the height above the tab strip.
    if (paramsDocked)
        return h - juce::jmin (h, getTabThickness());

    // At least one slot, to avoid dividing by zero. A width of 1200 with 9 slots gives 200 pixels,
    // but a page 450 high limits the area to a third, 150.
    const auto slots = juce::jmax (1, device != nullptr ? device->getChainSlotCount() : 1);
    return juce::jmin (h / 3, juce::roundToInt (w * 1.5 / slots));
}

int KivPresetEffectsEditor::getVolumeEditorWidth() const
{
    if (volumeEditor == nullptr)
        return 0;

    auto* editor = dynamic_cast<KivBaseEditor*> (volumeEditor);

    if (editor == nullptr)
        return minimumVolumeEditorWidth;

    // With a spacing of 4, a title 120 pixels wide gives 152, while one of 80 would give 112 and
    // gets the minimum of 138.
    const auto titleWidth = cmn::AppBase::getLookAndFeel().getDefaultFont().getStringWidth (editor->getTitle());
    return juce::jmax (minimumVolumeEditorWidth, titleWidth + 8 * getSpacing());
}

juce::Rectangle<int> KivPresetEffectsEditor::getChainArea() const
{
    const auto w = getWidth(), h = getHeight();
    return { 0, 0, w - juce::jmin (w, getVolumeEditorWidth()),
             juce::jmin (getChainAreaHeight(), h - juce::jmin (h, getTabThickness())) };
}

void KivPresetEffectsEditor::resized()
{
    // Hidden before sizes are taken, because getTabThickness() counts a visible bar.
    if (! paramsDocked && bottomBar != nullptr)
        bottomBar->setVisible (false);

    const juce::ScopedValueSetter<bool> layingOut (inLayout, true);

    const auto w = getWidth(), h = getHeight();
    const auto s = getSpacing();
    const auto rowHeight = textRowHeight();
    const auto unit = cmn::AppBase::getFontHeightUnit();

    if (volumeEditor != nullptr)
    {
        const auto vw = juce::jmin (w, getVolumeEditorWidth());
        // Placed before the early returns below, so it has its bounds even when this layout stops
        // to switch the panel.
        volumeEditor->setBounds (w - vw, 0, vw, juce::jmin (h, getChainAreaHeight()));
    }

    // The switch between the page and the bottom bar runs after this layout, which may have been started by
    // the bar itself.
    const auto slots = juce::jmax (1, device != nullptr ? device->getChainSlotCount() : 1);
    // Worked out here rather than with getChainAreaHeight(), whose result depends on where the
    // panel is. The same number for both directions keeps the page from switching back and forth.
    // With a unit of 10, the parameters need 150 pixels: a strip of 80 in a height of 240 leaves
    // 160 and the panel stays in the page, while 70 in 210 leaves 140 and it moves to the bar.
    const auto strip = juce::jmin (h / 3, juce::roundToInt (w * 1.5 / slots));
    const auto needed = 15 * unit;

    if (h - strip < needed && ! paramsDocked)
    {
        // The safe pointer covers a page deleted before the message is handled. The rest of this
        // layout is skipped because setParamsDocked() runs a new one.
        juce::MessageManager::callAsync (
            [page = juce::Component::SafePointer<KivPresetEffectsEditor> (this)]
            {
                if (page != nullptr)
                    page->setParamsDocked (true);
            });
        return;
    }

    if (h - strip >= needed && paramsDocked)
    {
        juce::MessageManager::callAsync (
            [page = juce::Component::SafePointer<KivPresetEffectsEditor> (this)]
            {
                if (page != nullptr)
                    page->setParamsDocked (false);
            });
        return;
    }

    const auto chainArea = getChainArea();
    const auto h2 = h - juce::jmin (h, getTabThickness());
    const auto ch = juce::jmin (h2, chainArea.getHeight());
    const juce::Rectangle<int> paramArea (2 * s, ch + 2 * s, juce::jmax (0, w - 4 * s),
                                          juce::jmax (0, h2 - ch - 4 * s));

    const auto left = chainArea.getX() + 2 * s;
    const auto innerWidth = juce::jmax (0, chainArea.getWidth() - 4 * s);
    auto remaining = chainArea.getHeight();
    auto top = chainArea.getY();
    const auto topGap = juce::jmin (remaining, s);
    top += topGap;
    remaining -= topGap;
    // Two more spacings are kept free at the bottom; the clamp stops a very low area from giving
    // negative heights.
    remaining = juce::jmax (0, remaining - 2 * s);
    const auto titleHeight = juce::jmin (rowHeight, remaining);
    titleLabel.setBounds (left, top, innerWidth / 2, titleHeight);

    if (chain != nullptr)
    {
        // The largest tile that fits under the title. The pictures are sized from it too, a third
        // of it on the left and a quarter on the right, so their room is reserved before the tile
        // size is known.
        const auto largest = juce::jmax (0, remaining - titleHeight - s);
        const auto leftReserve = juce::jmin (innerWidth, 2 * pictureMargin + largest / 3);
        const auto rightReserve = juce::jmin (innerWidth - leftReserve, 2 * pictureMargin + largest / 4);
        const auto free = innerWidth - leftReserve - rightReserve;
        const auto capacity = chain->getSlotCount();
        // Tiles are square, so the tighter direction decides: 900 free pixels for 9 slots give
        // tiles of 100 even if the height would allow 167. With a capacity of 0 the condition is
        // false and nothing is divided.
        const auto tile = free < capacity * largest ? free / capacity : largest;

        auto y = top + titleHeight;

        // In the page, the row is centred in the chain area but kept below the title; with the
        // panel in the bar, it sits directly under the title.
        if (! paramsDocked)
            y = juce::jmax (y, chainArea.getY() + (chainArea.getHeight() - tile) / 2);

        chain->setBounds (left + leftReserve + (free - capacity * tile) / 2, y, capacity * tile, tile);

        const auto cx = chain->getX(), cy = chain->getY(), cw = chain->getWidth(), chh = chain->getHeight();

        const auto leftSide = largest / 3;
        auto lx = cx - leftSide - pictureMargin;

        // With room to spare, the picture moves towards the middle of the gap, but no further than
        // the centre of a tile-sized square beside the chain. With left at 8, lx at 130 and a side
        // of 60, a chain at 200 and 90 high gives a middle of 69 and a limit of 125, so the
        // picture goes to 125.
        if (left < lx)
            lx = juce::jmax ((left + lx) / 2, cx - chh + (chh - leftSide) / 2);

        leftPictureArea = { lx, cy + (chh - leftSide) / 2, leftSide, leftSide };

        const auto rightSide = largest / 4;
        auto rx = cx + cw + pictureMargin;

        // The same rule mirrored: half the spare width to the right, limited by the centre of a
        // tile-sized square after the chain.
        if (rx + rightSide < left + innerWidth)
            rx = juce::jmin (rx + (left + innerWidth - (rx + rightSide)) / 2, cx + cw + (chh - rightSide) / 2);

        rightPictureArea = { rx, cy + (chh - rightSide) / 2, rightSide, rightSide };

        // Ends one spacing above the chain, which leaves the gap where the load bar is drawn.
        // getDspSegmentBounds() relies on the text being centred here.
        dspLabel.setBounds (cx, cy - s - rowHeight, cw, rowHeight);
        dspLabel.setJustificationType (juce::Justification::centred);
        dspLabel.setVisible (true);

        if (device != nullptr && device->hasExpressionPedal())
        {
            const auto buttonWidth = juce::roundToInt (2.6 * rowHeight);
            pedalButton.setBounds (cx + cw - buttonWidth - 2, cy - rowHeight - 2, buttonWidth, rowHeight);
            pedalButton.setVisible (true);
        }
        else
        {
            pedalButton.setVisible (false);
        }
    }
    else
    {
        dspLabel.setVisible (false);
        pedalButton.setVisible (false);
    }

    if (! paramsDocked)
    {
        if (paramsPanel != nullptr)
            paramsPanel->setBounds (paramArea);
    }
    else if (bottomBar != nullptr)
    {
        auto area = getLocalBounds();
        // A bar that already has a height keeps it when the page is resized; one not laid out yet
        // starts from its thickness.
        const auto thickness = bottomBar->getHeight() > 0 ? bottomBar->getHeight() : bottomBar->getThickness();
        bottomBar->layoutIn (area, thickness);
    }
}

void KivPresetEffectsEditor::setParamsDocked (bool docked)
{
    // Set before the panel moves, because the layout at the end reads it to decide who places the
    // panel.
    paramsDocked = docked;

    if (paramsPanel != nullptr && bottomBar != nullptr)
    {
        if (docked)
        {
            // The panel has one parent at a time, so it leaves the old one before the other takes
            // it; the opposite case keeps the same order.
            removeChildComponent (paramsPanel.get());
            bottomBar->setContent (paramsPanel.get());
            bottomBar->setVisible (true);
        }
        else
        {
            bottomBar->setContent (nullptr);
            bottomBar->setVisible (false);
            addAndMakeVisible (*paramsPanel);
        }
    }

    resized();
    repaint();
}

void KivPresetEffectsEditor::layoutParams (juce::Rectangle<int> area)
{
    const auto s = getSpacing();
    const auto unit = cmn::AppBase::getFontHeightUnit();
    const auto rowHeight = textRowHeight();
    const auto font = cmn::AppBase::getLookAndFeel().getDefaultFont();

    const auto headerHeight = juce::jmin (area.getHeight(), juce::roundToInt (rowHeight * 1.2));
    const auto header = area.withHeight (headerHeight);
    const auto innerWidth = juce::jmax (0, area.getWidth() - 2 * s);
    auto x = area.getX() + s;
    // The width still free in the header. Each control takes at most that much, so a narrow panel
    // yields empty controls rather than negative widths.
    auto left = innerWidth;

    const auto labelWidth = juce::jmin (left, unit + font.getStringWidth (onOffLabel.getText()));
    onOffLabel.setBounds (x, header.getY(), labelWidth, headerHeight);
    x += labelWidth;
    left -= labelWidth;

    const auto switchWidth = juce::jmin (left, juce::roundToInt (unit * 3.9));
    const auto switchHeight = juce::jmax (0, juce::roundToInt (rowHeight * 1.25));
    onOffSwitch.setBounds (x, header.getY(), switchWidth, switchHeight);
    // Both switches get the same place, since updateEffectHeader() shows at most one of them.
    rhythmSwitch.setBounds (onOffSwitch.getBounds());
    x += switchWidth;
    left -= switchWidth;

    const auto gap = juce::jmin (left, s);
    x += gap;
    left -= gap;

    const auto optionsWidth = juce::jmin (left, rowHeight);
    optionsButton.setBounds (area.getX() + s + innerWidth - optionsWidth, header.getY(), optionsWidth, rowHeight);
    left -= optionsWidth;

    // Leaves as much room to the right of the name as the switch and gap take on its left, so the
    // name is centred in the space after the label. With a unit of 10, a spacing of 4 and a row of
    // 17, that is 43 on the left, and 26 plus the options button's 17 on the right.
    const auto nameWidth = left - juce::jmin (left, juce::roundToInt (unit * 3.9) + s - rowHeight);
    nameLabel.setBounds (x, header.getY(), nameWidth, 2 * rowHeight);

    area.removeFromTop (headerHeight);
    area.removeFromTop (juce::jmin (area.getHeight(), s));

    juce::Array<juce::Component*> visibleRows;

    for (const auto& row : paramEditors)
        if (row->isVisible())
            visibleRows.add (row.get());

    const auto count = visibleRows.size();

    if (count == 0)
        return;

    // Three cells to a row, rounded up: seven visible rows need three grid rows.
    const auto gridRows = (count + 2) / 3;
    const auto cellWidth = (area.getWidth() - 4 * s) / 3;
    // Cells are never higher than three grid rows would make them, so a few parameters do not
    // stretch. In a height of 200 with a spacing of 4, one grid row gives 61, and five give 35.
    const auto cellHeight =
        juce::jmin ((area.getHeight() - 4 * s) / 3, (area.getHeight() - (gridRows + 1) * s) / gridRows);
    int next = 0;

    for (int j = 0; j < gridRows; ++j)
    {
        const auto cells = juce::jmin (count - next, 3);
        // Cells keep the width of a three-column grid and a shorter last row is centred. In a
        // width of 316 with cells of 100, three leave gaps of 4 and a single one has 108 on each
        // side.
        const auto gridGap = (area.getWidth() - cells * cellWidth) / (cells + 1);

        for (int k = 0; k < cells; ++k)
            visibleRows[next++]->setBounds (area.getX() + gridGap * (k + 1) + cellWidth * k,
                                            area.getY() + s * (j + 1) + cellHeight * j, cellWidth, cellHeight);
    }
}

//==============================================================================
int KivPresetEffectsEditor::getLitDspSegments() const
{
    if (dspPercent <= 0 || ! dspLabel.isVisible() || dspLabel.getText().isEmpty())
        return 0;

    int lit = 0;

    // A segment lights as soon as its tenth begins: 1 percent lights one, 35 lights four, and 90
    // or more lights all ten.
    for (int i = 0; i < dspSegments; ++i)
        if (dspPercent >= 10 * i)
            ++lit;

    return lit;
}

juce::Rectangle<int> KivPresetEffectsEditor::getDspSegmentBounds (int index) const
{
    // Whole pixels per segment, so the bar can end a little short of the text: 73 pixels of text
    // give segments of 7 and a bar of 70.
    const auto width = dspTextWidth / dspSegments;
    const auto x = dspLabel.getX() + (dspLabel.getWidth() - dspTextWidth) / 2;
    return { x + index * width, dspLabel.getBottom(), width, 2 };
}

void KivPresetEffectsEditor::paint (juce::Graphics& g)
{
    paintBackground (g, this, false);

    const auto chainArea = getChainArea();
    drawFrame (g, chainArea);

    const auto h = getHeight();
    const auto bottom = h - juce::jmin (h, getTabThickness());
    // The frame of the parameter area, from the chain area down to the tab strip. It has no height
    // when the parameters are in the bar, as the chain area then reaches that far.
    drawFrame (g, { 0, chainArea.getBottom(), getWidth(), juce::jmax (0, bottom - chainArea.getBottom()) });

    const auto drawPicture = [&g] (juce::Drawable* picture, const juce::Rectangle<int>& area)
    {
        // A picture may fail to load, and its area is empty until the first full layout.
        if (picture != nullptr && area.getWidth() > 0 && area.getHeight() > 0)
            picture->drawWithin (g, area.toFloat(), juce::RectanglePlacement::stretchToFit, 0.45f);
    };

    drawPicture (leftPicture.get(), leftPictureArea);
    drawPicture (rightPicture.get(), rightPictureArea);

    const auto lit = getLitDspSegments();

    for (int i = 0; i < lit; ++i)
    {
        g.setColour (dspSegmentColours[i]);
        g.fillRect (getDspSegmentBounds (i));
    }
}

} // namespace dori
