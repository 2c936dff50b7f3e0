#include "editor/patch_editor/KivEditorManager.h"

#include "common/app/AppBase.h"
#include "common/app/ClientWndBase.h"
#include "common/app/ScopedWaitCursor.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivOnlineBrowser.h"
#include "editor/param_controls/KivBaseEditor.h"
#include "editor/patch_editor/KivLeftSideBar.h"
#include "editor/patch_editor/KivPresetEffectsEditor.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "editor/patch_editor/KivRightSideBar.h"
#include "editor/patch_editor/KivSavePrompt.h"
#include "editor/patch_panels/KivPresetInfoEditor.h"
#include "editor/patch_panels/KivPresetVolumeEditor.h"

#include <atomic>
#include <utility>

namespace dori
{

namespace
{
std::shared_ptr<KivRawPresetData> copyOf (const std::shared_ptr<KivRawPresetData>& data)
{
    return data != nullptr && ! data->isEmpty() ? KivRawPresetData::clone (*data) : nullptr;
}

} // namespace

//==============================================================================
void KivEditorManager::setSaveQuestionSeam (SaveQuestionSeam seam)
{
    KivSavePrompt::setSeam (std::move (seam));
}

void KivEditorManager::install()
{
    KivBaseEditor::editorManagerFinder().install (
        [] (juce::Component* component) -> KivEditorManager*
        {
            if (auto* view = dynamic_cast<KivEditorManager*> (component))
                return view;

            return component->findParentComponentOfClass<KivEditorManager>();
        });
}

KivEditorManager::KivEditorManager (KivDeviceManager* manager, const std::shared_ptr<KivDevice>& shownDevice)
    : cmn::EditorViewBase (shownDevice)
    , deviceManager (manager)
    , device (shownDevice)
    , toolbar (manager, 1)
{
    const juce::ScopedValueSetter<bool> layingOut (layoutInProgress, true);

    addAndMakeVisible (toolbar);

    infoEditor = std::make_shared<KivPresetInfoEditor> (deviceManager, device.get());
    infoEditor->initialize();
    addAndMakeVisible (*infoEditor);
    infoEditor->addChangeListener (this);

    listEditor = std::make_shared<KivPresetListEditor> (this, deviceManager, device.get());
    listEditor->initialize();
    listEditor->addChangeListener (this);

    if (device != nullptr && device->hasPatchVolume())
    {
        volumeEditor = std::make_shared<KivPresetVolumeEditor> (deviceManager, device.get());
        volumeEditor->initialize();
        volumeEditor->addChangeListener (this);
    }

    effectsEditor = std::make_shared<KivPresetEffectsEditor> (deviceManager, device.get(), volumeEditor.get());
    effectsEditor->initialize();
    addAndMakeVisible (*effectsEditor);
    effectsEditor->addChangeListener (this);

    leftSideBar = std::make_shared<KivLeftSideBar> (this, listEditor);
    leftSideBar->dock (0, false, 0);
    leftSideBar->addListener (this);

    rightSideBar = std::make_shared<KivRightSideBar> (this, deviceManager, device.get());
    rightSideBar->dock (1, false, 0);
    rightSideBar->addListener (this);
    listEditor->updateContent();

    if (device != nullptr)
    {
        device->addChangeListener (this);

        if (auto* files = device->getFileManager())
        {
            files->removeListener (this);
            files->addListener (this);
        }
    }

    animator.addChangeListener (this);
    setOpaque (true);

    if (device != nullptr)
    {
        device->broadcastDeviceChange();

        // Only the n/FOUR pedals answer the broadcast; the others show their current cell from here.
        if (canReload())
            reloadFromDevice();
    }
}

KivEditorManager::~KivEditorManager()
{
    if (leftSideBar != nullptr)
        leftSideBar->removeListener (this);

    if (rightSideBar != nullptr)
        rightSideBar->removeListener (this);

    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);

    if (device != nullptr)
    {
        if (auto* files = device->getFileManager())
            files->removeListener (this);

        device->removeChangeListener (this);
    }

    // The bars and the browser hold panels and listen to the device manager: they go before the panels, and all
    // of them while the manager surely lives.
    onlineBrowser.reset();
    leftSideBar.reset();
    rightSideBar.reset();
    effectsEditor.reset();
    volumeEditor.reset();
    listEditor.reset();
    infoEditor.reset();
}

bool KivEditorManager::isValidCell (int cell) const
{
    return device != nullptr && (unsigned int)cell < (unsigned int)device->getCellCount();
}

bool KivEditorManager::canReload() const
{
    return device != nullptr && ! restoring && device->isDeviceOpen();
}

void KivEditorManager::takePanelEditsNow()
{
    if (! canReload() || ! isValidCell (shownCell) || shownCell != device->getCurrentCell())
        return;

    for (juce::ChangeBroadcaster* panel : { static_cast<juce::ChangeBroadcaster*> (volumeEditor.get()),
                                            static_cast<juce::ChangeBroadcaster*> (effectsEditor.get()),
                                            static_cast<juce::ChangeBroadcaster*> (infoEditor.get()) })
        if (panel != nullptr)
            panel->dispatchPendingMessages();
}

//==============================================================================
void KivEditorManager::setEditorMode (int newMode, bool animate)
{
    if (newMode == mode || (newMode != patchEditorMode && newMode != onlineMode))
        return;

    // A second request for the mode a running slide already heads for changes nothing.
    if (isSwitchingMode() && newMode == pendingMode)
        return;

    pendingMode = newMode;
    const auto w = getWidth(), h = getHeight();
    juce::Rectangle<int> target;

    if (newMode == patchEditorMode)
    {
        if (onlineBrowser != nullptr)
            onlineBrowser->endSoundCheck();

        target = { 0, -h, w, h };
    }
    else
    {
        auto* forum = deviceManager != nullptr ? deviceManager->getForumManager() : nullptr;

        if (forum == nullptr || device == nullptr)
        {
            pendingMode = mode;
            return;
        }

        if (onlineBrowser != nullptr)
            removeChildComponent (onlineBrowser.get());

        // The web view's process starts inside the constructor and holds the message thread meanwhile.
        const cmn::ScopedWaitCursor wait;
        onlineBrowser = std::make_shared<KivOnlineBrowser> (*forum, device.get());
        onlineBrowser->setBounds (0, -h, w, h);
        addAndMakeVisible (*onlineBrowser);
        onlineBrowser->toFront (true);
        target = { 0, 0, w, h };
    }

    if (isShowing() && onlineBrowser != nullptr && animate)
        animator.animateComponent (onlineBrowser.get(), target, 1.0f, slideMilliseconds, true, 12.0, 0.0);
    else
        finishModeSwitch();
}

bool KivEditorManager::isSwitchingMode() const
{
    return pendingMode != mode;
}

void KivEditorManager::finishModeSwitch()
{
    if (pendingMode == patchEditorMode)
    {
        if (onlineBrowser != nullptr)
        {
            onlineBrowser->setVisible (false);
            removeChildComponent (onlineBrowser.get());
            onlineBrowser.reset();
        }
    }
    else if (onlineBrowser != nullptr)
    {
        onlineBrowser->setVisible (true);
        onlineBrowser->toFront (true);
        onlineBrowser->setBounds (getLocalBounds());
    }

    mode = pendingMode;
    toolbar.setVisible (mode == patchEditorMode);
    resized();

    if (auto* adapter = KivMain::findAppAdapter())
        if (auto* commands = adapter->getCommandManager())
            commands->commandStatusChanged();

    sendChangeMessage();

    notifyClientWindow();
}

void KivEditorManager::notifyClientWindow()
{
    if (auto* client = findParentComponentOfClass<cmn::ClientWndBase>())
        if (auto* broadcaster = dynamic_cast<juce::ChangeBroadcaster*> (client))
            broadcaster->sendChangeMessage();
}

void KivEditorManager::collapseFloatingSideBars()
{
    if (leftSideBar != nullptr)
        leftSideBar->collapseFloating();

    if (rightSideBar != nullptr)
        rightSideBar->collapseFloating();
}

void KivEditorManager::lobbyVisibilityChanged (bool lobbyShown)
{
    if (mode == onlineMode && onlineBrowser != nullptr)
        onlineBrowser->showWebComponent (! lobbyShown);
}

//==============================================================================
void KivEditorManager::paint (juce::Graphics& g)
{
    KivBaseEditor::paintBackground (g, this, false);
}

void KivEditorManager::resized()
{
    const juce::ScopedValueSetter<bool> layingOut (layoutInProgress, true);
    auto area = getLocalBounds();

    if (toolbar.isVisible())
    {
        auto* app = cmn::AppBase::getInstanceWithoutCreating();
        const auto height = app != nullptr ? app->getToolbarHeight() : toolbar.getThickness();
        toolbar.setBounds (area.removeFromTop (juce::jmin (height, area.getHeight())));
    }

    if (area != lastLayoutArea)
    {
        lastLayoutArea = area;
        applyOverlapRule (nullptr, 0);
    }

    if (leftSideBar != nullptr)
        leftSideBar->layoutIn (area, leftSideBar->getThickness());

    if (rightSideBar != nullptr)
        rightSideBar->layoutIn (area, rightSideBar->getThickness());

    if (infoEditor != nullptr)
        infoEditor->setBounds (area.removeFromTop (juce::jmin (infoEditor->getPreferredHeight(), area.getHeight())));

    if (effectsEditor != nullptr)
        effectsEditor->setBounds (area);

    // A resize during a slide ends it: the browser is where it was heading, or gone. (While it slides the browser
    // itself is hidden behind the animator's picture of it.)
    if (onlineBrowser != nullptr && animator.isAnimating())
    {
        animator.cancelAllAnimations (false);
        finishModeSwitch();
    }
    else if (onlineBrowser != nullptr && onlineBrowser->isVisible())
    {
        onlineBrowser->setBounds (getLocalBounds());
    }
}

void KivEditorManager::childBoundsChanged (juce::Component* child)
{
    if (! layoutInProgress && child != nullptr && (child == leftSideBar.get() || child == rightSideBar.get()))
        resized();
}

void KivEditorManager::applyOverlapRule (cmn::BaseDockingPanel* changing, int newWidth)
{
    if (leftSideBar == nullptr || rightSideBar == nullptr)
        return;

    int width = getWidth();

    if (changing == nullptr)
        width -= leftSideBar->getThickness() + rightSideBar->getThickness();
    else if (changing == leftSideBar.get())
        width -= newWidth + rightSideBar->getThickness();
    else if (changing == rightSideBar.get())
        width -= leftSideBar->getThickness() + newWidth;
    else
        return;

    const auto floating = width < floatingWidthLimit;
    leftSideBar->setOverlapMode (floating, true);
    rightSideBar->setOverlapMode (floating, true);
}

void KivEditorManager::dockingPanelBoundsChanging (cmn::BaseDockingPanel* panel, const juce::Rectangle<int>& newBounds,
                                                   bool)
{
    applyOverlapRule (panel, newBounds.getWidth());
}

//==============================================================================
void KivEditorManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    cmn::EditorViewBase::changeListenerCallback (source);

    if (source == &animator)
    {
        if (! animator.isAnimating() && isSwitchingMode())
            finishModeSwitch();
    }
    else if (device != nullptr && source == device.get())
    {
        // A panel's edit reaches the view by a message of its own: a report of the pedal that comes first would
        // put the cell's former values back into the panel, and the edit would then read them and be lost (a
        // volume turned as a loaded patch appeared went back to the loaded one's, in the pedal too). The edit
        // goes first.
        takePanelEditsNow();

        if (canReload())
            reloadFromDevice();

        patchCommands.finishRetarget();

        // A close waiting for the edits to reach their cell (settleRetarget) waits no longer once they have, or
        // once the pedal is gone.
        if (retargetEnded != nullptr && (! retargeter.isPending() || ! device->isDeviceOpen()))
            retargetEnded->signal();
    }
    else if ((listEditor != nullptr && source == listEditor.get()) ||
             (infoEditor != nullptr && source == infoEditor.get()) ||
             (effectsEditor != nullptr && source == effectsEditor.get()) ||
             (volumeEditor != nullptr && source == volumeEditor.get()))
    {
        handleEditorChange (source);
    }
}

void KivEditorManager::patchImported()
{
    // The panels show the imported patch before the modified state is judged from them. They went on showing the
    // patch it replaced until the pedal's next report: an edit made meanwhile wrote that patch's chain over the
    // imported one, and an import that changed only effects counted as no change. The reload sends nothing.
    if (canReload())
        reloadFromDevice();

    updateModifiedState();
}

void KivEditorManager::memoryOperationFinished (bool, const juce::Result& result)
{
    if (rightSideBar != nullptr)
        rightSideBar->repaint();

    if (result.failed())
        if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
            app->showErrorMessage (result);
}

void KivEditorManager::appendEffectMenuCallback (int result, KivEditorManager* view)
{
    if (view != nullptr && result != 0)
        view->appendEffect (result);
}

void KivEditorManager::effectMenuCallback (int result, KivEditorManager* view)
{
    using Item = KivEditorEffectCommands::MenuItem;

    if (view == nullptr || result == 0)
        return;

    if (result == Item::resetItem)
    {
        view->resetSelectedEffect();
    }
    else if (result == Item::pedalAssignmentItem || result == Item::removeItem)
    {
        if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
            app->invokeCommand (result == Item::removeItem ? 10024 : 10025, false);
    }
    else if (result == Item::propertiesItem)
    {
        if (view->effectsEditor != nullptr)
            view->showEffectProperties (view->effectsEditor->getSelectedEffect(), {});
    }
    else
    {
        view->replaceSelectedEffect (result);
    }
}

//==============================================================================
void KivEditorManager::setModified (bool value)
{
    if (modified != value)
    {
        modified = value;

        notifyClientWindow();
    }

    toolbar.hideApplyRevertButtons (value);
}

void KivEditorManager::readPatch (int cell, juce::String& numberText, juce::String& name, juce::String& description,
                                  KivEffectInfoSet& effects, int& selectedEffect)
{
    if (device == nullptr)
        return;

    const juce::ScopedLock sl (device->getLock());
    device->getCellEffects (cell, effects, &selectedEffect);
    numberText = device->getCellNumberText (cell);
    name = device->getCellName (cell);
    description = device->getCellDescription (cell);
}

void KivEditorManager::takeSavedCopy (int cell, const juce::String& numberText, const juce::String& name,
                                      const juce::String& description, const KivEffectInfoSet& effects,
                                      int selectedEffect)
{
    savedCell = cell;
    savedNumberText = numberText;
    savedName = name;
    savedDescription = description;
    savedEffects.copyFrom (effects);
    savedSelectedEffect = selectedEffect;
    savedRawData = device != nullptr ? copyOf (device->getCellRawData (cell)) : nullptr;
    savedPatchesMovedInto = device != nullptr ? device->getPatchesMovedInto (cell) : 0;
}

bool KivEditorManager::isSavedCopyOfItsCell() const
{
    if (device == nullptr)
        return false;

    const juce::ScopedLock sl (device->getLock());
    return device->getPatchesMovedInto (savedCell) == savedPatchesMovedInto;
}

void KivEditorManager::forgetSavedCopy()
{
    savedCell = -1;
    savedNumberText.clear();
    savedName.clear();
    savedDescription.clear();
    savedEffects.clear();
    savedSelectedEffect = 0;
    savedRawData.reset();
    savedPatchesMovedInto = 0;
    shownCell = -1;
}

void KivEditorManager::leaveOldCellAsThePedalHoldsIt (int newCell)
{
    // A pedal that holds an edit in its edit memory drops it when it leaves the cell by itself: the model of that
    // cell gets the saved copy back (nothing is sent), so that the list, a later backup and the prompt never show
    // an edit the pedal lacks. A pedal that saves every write kept the edit, and the program's copy with it (the
    // device reads the cell again where a write of it was dropped).
    if (modified && ! suppressNextSnapshot && savedCell != newCell && isValidCell (savedCell) &&
        ! device->keepsEveryPatchWrite())
        restoreSnapshotToDevice();
}

void KivEditorManager::reloadFromDevice()
{
    if (device == nullptr)
        return;

    if (storing)
    {
        reloadAfterStore = true;
        return;
    }

    const cmn::ScopedWaitCursor waitCursor;
    const juce::ScopedLock sl (device->getLock());

    // A move or a swap gave the saved copy's cell another patch, and took the shown patch, its edit with it, into
    // the cell it went to and stored it there. Written back now (the pedal leaving the cell, a discard) the copy
    // would replace the patch the cell holds: it is forgotten, and taken afresh of the cell the pedal is on.
    if (isValidCell (savedCell) && ! isSavedCopyOfItsCell())
        forgetSavedCopy();

    const auto cell = device->getCurrentCell();
    juce::String number, name, description;
    KivEffectInfoSet effects;
    int selected = 0;

    if (cell != shownCell)
    {
        leaveOldCellAsThePedalHoldsIt (cell);

        // The pedal went elsewhere before the cell a file was dropped on: that cell's next visit is the
        // guitarist's own, perhaps much later, and must not bring the file in.
        if (pendingImportPath.isNotEmpty() && cell != pendingImportCell)
            dropPendingImport ("the pedal went to another cell first");

        if (pendingInstallPatch != nullptr && cell != pendingInstallCell)
            dropPendingInstall ("the pedal went to another cell first");
    }

    readPatch (cell, number, name, description, effects, selected);

    if (cell != shownCell)
    {
        shownCell = cell;

        if (listEditor != nullptr)
            listEditor->setSelectedCell (cell, false);

        if (! suppressNextSnapshot)
        {
            takeSavedCopy (cell, number, name, description, effects, selected);
            setModified (false);
        }

        if (infoEditor != nullptr)
        {
            infoEditor->setNumberText (device->isExtraCell (cell) ? juce::String() : number);
            infoEditor->setName (savedName, false);
            infoEditor->setDescription (savedDescription, false);
        }
    }

    if (effectsEditor != nullptr)
        effectsEditor->setPreset (effects, selected);

    if (volumeEditor != nullptr)
        volumeEditor->setValue (effects.volume);

    if (infoEditor != nullptr)
    {
        if (infoEditor->getName() != name.trim() || infoEditor->getDescription() != description.trim())
        {
            infoEditor->setName (name, false);
            infoEditor->setDescription (description, false);

            if (listEditor != nullptr)
                listEditor->repaint();
        }

        infoEditor->setModified (false);
    }

    if (listEditor != nullptr)
    {
        listEditor->setModified (false);
        listEditor->repaint();
    }

    if (effectsEditor != nullptr)
        effectsEditor->setModified (false);

    if (shownCell == pendingImportCell && pendingImportPath.isNotEmpty())
    {
        const auto path = pendingImportPath;
        pendingImportCell = -1;
        pendingImportPath.clear();

        if (auto* files = device->getFileManager())
            files->importPatchToCell (cmn::FileURL (path), -1);
    }
    else if (shownCell == pendingInstallCell && pendingInstallPatch != nullptr &&
             juce::Time::getMillisecondCounter() - pendingInstallAt > (juce::uint32)importSelectionWaitMs)
    {
        // As a dropped file, the patch waits for its cell no longer than a pedal takes to answer: a much later visit
        // is the guitarist's own, and must not write it into the cell.
        dropPendingInstall ("the pedal did not go to its cell in time");
    }
    else if (shownCell == pendingInstallCell && pendingInstallPatch != nullptr)
    {
        const auto patch = std::move (pendingInstallPatch);
        pendingInstallCell = -1;

        if (auto data = copyOf (patch->getRawData()))
        {
            // The model holds the loaded patch before the send, which not every family does by itself.
            device->setCellRawData (shownCell, data);
            device->setCellDescription (shownCell, patch->getDescription());
            device->sendPatchData (false, data);
            setModified (true);

            // The panels show the loaded patch, not the one it replaced: an edit made before the pedal's next
            // report would otherwise write the old patch's chain and volume over the loaded one. Read into a set of
            // its own, the loaded chain never follows the replaced one.
            KivEffectInfoSet loaded;
            readPatch (shownCell, number, name, description, loaded, selected);

            if (effectsEditor != nullptr)
                effectsEditor->setPreset (loaded, selected);

            if (volumeEditor != nullptr)
                volumeEditor->setValue (loaded.volume);

            if (infoEditor != nullptr)
            {
                infoEditor->setName (name, false);
                infoEditor->setDescription (description, false);
            }

            if (listEditor != nullptr)
                listEditor->repaint();
        }
    }

    suppressNextSnapshot = false;
}

void KivEditorManager::fillFromPanels (KivEffectInfoSet& effects, int& selectedEffect)
{
    if (effectsEditor != nullptr)
        effectsEditor->getPreset (effects, selectedEffect);

    // Without a volume panel the family keeps no patch volume: the shown patch's own value stands.
    effects.volume = volumeEditor != nullptr ? volumeEditor->getValue() : savedEffects.volume;
}

bool KivEditorManager::keepsChainOf (int cell, const KivEffectInfoSet& sent)
{
    KivEffectInfoSet kept;
    int position = 0;

    {
        const juce::ScopedLock sl (device->getLock());
        device->getCellEffects (cell, kept, &position);
    }

    if (kept.effects.size() != sent.effects.size())
        return false;

    for (size_t i = 0; i < kept.effects.size(); ++i)
    {
        const auto& a = kept.effects[i];
        const auto& b = sent.effects[i];

        if ((a == nullptr) != (b == nullptr) || (a != nullptr && a->getId() != b->getId()))
            return false;
    }

    return true;
}

void KivEditorManager::handleEditorChange (juce::ChangeBroadcaster* source)
{
    if (device == nullptr)
        return;

    if (listEditor != nullptr && source == listEditor.get())
    {
        const auto newCell = listEditor->getSelectedCell();

        // Edits on their way to another cell get there first (canClose), or are given up there.
        if (! canClose (false))
        {
            listEditor->setSelectedCell (shownCell, false);
            pendingImportCell = -1;
            pendingImportPath.clear();
            return;
        }

        if (device->isDeviceOpen() && isValidCell (newCell))
            device->selectCell (newCell, false);

        return;
    }

    if ((effectsEditor != nullptr && source == effectsEditor.get()) ||
        (volumeEditor != nullptr && source == volumeEditor.get()))
    {
        KivEffectInfoSet effects;
        int selected = -1;
        fillFromPanels (effects, selected);
        bool changed = false;

        {
            const juce::ScopedLock sl (device->getLock());
            changed = device->setCellEffects (shownCell, effects, selected);

            if (changed)
                device->sendPatchData (false, nullptr);
        }

        if (effectsEditor != nullptr)
            effectsEditor->setModified (false);

        if (changed)
            setModified (true);

        // A chain the family refused (a second rhythm, too many units) stays on the pedal as it was: the page
        // takes back what the pedal kept, or it would show a chain the pedal lacks and every later edit would be
        // refused with it. The reload sends nothing.
        if ((effects.effects.empty() || ! keepsChainOf (shownCell, effects)) && canReload())
            reloadFromDevice();

        return;
    }

    if (infoEditor != nullptr && source == infoEditor.get())
    {
        const auto name = infoEditor->getName();
        const auto description = infoEditor->getDescription();

        {
            const juce::ScopedLock sl (device->getLock());
            device->setCellDescription (shownCell, description);
            device->setCellName (shownCell, name);
            device->sendPatchData (false, nullptr);
        }

        infoEditor->setModified (false);
        setModified (true);

        if (listEditor != nullptr)
            listEditor->repaint();
    }
}

bool KivEditorManager::isCurrentPatchModified()
{
    if (device == nullptr)
        return false;

    const juce::ScopedLock sl (device->getLock());

    if (device->getCellName (shownCell) != savedName || device->getCellDescription (shownCell) != savedDescription)
        return true;

    KivEffectInfoSet effects;
    int selected = -1;
    fillFromPanels (effects, selected);

    if (effects.volume != savedEffects.volume || effects.effects.size() != savedEffects.effects.size())
        return true;

    for (size_t i = 0; i < effects.effects.size(); ++i)
    {
        const auto& item = effects.effects[i];

        if (item == nullptr || ! item->isEqual (savedEffects.effects[i]))
            return true;
    }

    return false;
}

bool KivEditorManager::hasUnsavedChanges()
{
    return device != nullptr && isValidCell (shownCell) && isCurrentPatchModified();
}

void KivEditorManager::updateModifiedState()
{
    setModified (hasUnsavedChanges());
}

bool KivEditorManager::restoreSnapshotToDevice()
{
    if (device == nullptr)
        return false;

    const juce::ScopedLock sl (device->getLock());

    if (! device->isDeviceOpen() || (! isValidCell (savedCell) && savedCell != device->getExtraCellIndex()))
        return false;

    // A copy of a patch moved elsewhere since would replace the one its cell holds now.
    if (! isSavedCopyOfItsCell())
        return false;

    if (savedRawData != nullptr)
    {
        device->setCellRawData (savedCell, KivRawPresetData::clone (*savedRawData));
        device->setCellDescription (savedCell, savedDescription);
    }
    else
    {
        device->setCellName (savedCell, savedName);
        device->setCellDescription (savedCell, savedDescription);
        device->setCellEffects (savedCell, savedEffects, savedSelectedEffect);
    }

    return true;
}

void KivEditorManager::snapshotCell (int cell)
{
    const juce::ScopedLock sl (device->getLock());
    juce::String number, name, description;
    KivEffectInfoSet effects;
    int selected = 0;
    readPatch (cell, number, name, description, effects, selected);
    takeSavedCopy (cell, number, name, description, effects, selected);
}

void KivEditorManager::takePatchSnapshot()
{
    if (device == nullptr)
        return;

    snapshotCell (savedCell);
    setModified (false);
}

bool KivEditorManager::applyChanges()
{
    // Edits on their way to another cell are stored there, once the pedal reports it; stored now they would go into
    // the cell being left.
    if (retargeter.isPending())
    {
        if (! patchCommands.settleRetarget())
            return false;

        if (! modified)
            return true;
    }

    if (device == nullptr || ! device->isDeviceOpen() ||
        (! isValidCell (savedCell) && savedCell != device->getExtraCellIndex()))
    {
        setModified (false);
        return true;
    }

    const cmn::ScopedWaitCursor waitCursor;

    // An edit typed just before the Save is part of it: taken up during the store's wait, it would reach the pedal's
    // edit memory after the store and the saved copy taken after it, and count as stored while the cell lacks it.
    takePanelEditsNow();

    // A store that waits on the pedal runs the message loop behind its window: this view and its device stay
    // while it does, whatever closes meanwhile.
    const auto self = weak_from_this().lock();
    const auto keep = device;
    const auto cell = device->getCurrentCell();

    // A cell the pedal goes to meanwhile is taken up once the store has ended, as it was when the store held the
    // message thread: taken up now, the edit still unsaved, the cell left would get its saved copy back while the
    // pedal stores the edit there.
    const auto wasStoring = std::exchange (storing, true);

    // The store is a request to the pedal that waits for its answer: the device lock is not held across it,
    // since the pedal's reports that arrive meanwhile are taken under that lock on the port's thread.
    const auto stored = keep->storeCurrentCell (true);
    storing = wasStoring;

    if (stored)
    {
        snapshotCell (cell);
        setModified (false);
    }
    else
    {
        // The pedal did not keep the patch (the device has told the user): it stays modified, and the saved
        // copy is still what the pedal's memory holds.
        setModified (true);
    }

    if (! storing && std::exchange (reloadAfterStore, false))
        reloadFromDevice();

    return stored;
}

void KivEditorManager::discardChanges()
{
    // The saved copy would be sent to a pedal on its way to the cell the edits were saved as, and stored there: the
    // save is ended first. Given up, the pedal's cell is not known and nothing is sent.
    if (! patchCommands.settleRetarget())
        return;

    // An edit typed just before the Discard is discarded with the rest: taken up while the send or the store below
    // waits for the pedal, it would write itself over the restored copy, and the store would keep it in the cell.
    takePanelEditsNow();

    if (device != nullptr && restoreSnapshotToDevice())
    {
        // Sent and stored outside the lock: both wait for the pedal, whose reports are taken under it.
        device->sendPatchData (true, nullptr);
        device->storeCurrentCell (true);
    }

    setModified (false);

    if (canReload())
        reloadFromDevice();

    if (effectsEditor != nullptr)
        effectsEditor->repaint();
}

bool KivEditorManager::askToSaveChanges (bool noCancel)
{
    if (listEditor != nullptr)
        listEditor->repaint();

    auto* adapter = KivMain::findAppAdapter();

    if (adapter != nullptr && adapter->getAutoSaveChanges())
    {
        const auto stored = applyChanges();
        repaint();
        return stored;
    }

    SaveQuestion question;
    question.cellLabel = savedNumberText;
    question.message =
        juce::String ("Do you want to save changes to patch \"CELLID\"?").replace ("CELLID", savedNumberText);
    question.withCancel = ! noCancel;
    question.autoSave = adapter != nullptr && adapter->getAutoSaveChanges();

    const auto answer = KivSavePrompt::ask (question);

    if (answer == saveAnswerSave)
    {
        if (adapter != nullptr)
            adapter->setAutoSaveChanges (question.autoSave);

        const auto stored = applyChanges();
        repaint();
        return stored;
    }

    if (answer == saveAnswerDiscard)
    {
        discardChanges();
        repaint();
        return true;
    }

    return false;
}

void KivEditorManager::endSoundCheck()
{
    if (onlineBrowser == nullptr)
        return;

    const auto wasActive = onlineBrowser->isSoundCheckActive();
    onlineBrowser->endSoundCheck();

    // The panels still show the trial patch until the device's change message comes: a save question asked
    // meanwhile would be about a patch the guitarist only tried, not about what the cell holds again.
    if (wasActive && ! onlineBrowser->isSoundCheckActive() && canReload())
        reloadFromDevice();
}

bool KivEditorManager::canClose (bool noCancel)
{
    // The browser only lies over the patch: an edit of it is as unsaved online as on the editor page.
    endSoundCheck();

    // Edits on their way to another cell ("save as") are stored there first: asked now, the question would be about
    // the cell being left, whose Save stored them into it, and the cell chosen would never get them.
    if (! patchCommands.settleRetarget())
        return false;

    // A name or value typed just before the close has its message to the view still queued: taken after the close,
    // it was never asked about, and a pedal that keeps every write kept it.
    takePanelEditsNow();

    if (device != nullptr && isValidCell (shownCell) && isCurrentPatchModified())
        return askToSaveChanges (noCancel);

    return true;
}

bool KivEditorManager::retargetEditsToCell (int cell)
{
    return patchCommands.retargetEditsToCell (cell);
}

void KivEditorManager::installPatchToCell (int cell, std::shared_ptr<KivPresetInfo> patch)
{
    if (patch == nullptr || ! isValidCell (cell))
        return;

    pendingInstallCell = cell;
    pendingInstallPatch = std::move (patch);
    pendingInstallAt = juce::Time::getMillisecondCounter();

    if (cell != shownCell)
    {
        device->selectCell (cell, false);
    }
    else
    {
        // An unsaved edit of the shown patch is no saved patch: the saved copy stays, so that a Revert of the loaded
        // patch brings back what the cell stores, not the edit. Without one, the copy is taken afresh of the cell.
        if (! ((modified || hasUnsavedChanges()) && savedCell == cell && isSavedCopyOfItsCell()))
            shownCell = -1;

        if (canReload())
            reloadFromDevice();
    }
}

void KivEditorManager::dropPendingImport (const juce::String& reason)
{
    const auto name = juce::File::isAbsolutePath (pendingImportPath) ? juce::File (pendingImportPath).getFileName()
                                                                     : pendingImportPath;
    pendingImportCell = -1;
    pendingImportPath.clear();

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        app->showWarningMessage (juce::Result::fail ("\"" + name + "\" was not imported: " + reason + "."));
}

void KivEditorManager::dropPendingInstall (const juce::String& reason)
{
    const auto name = pendingInstallPatch != nullptr ? pendingInstallPatch->getName().trim() : juce::String();
    pendingInstallCell = -1;
    pendingInstallPatch = nullptr;

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        app->showWarningMessage (
            juce::Result::fail ("The patch \"" + name + "\" was not loaded into the pedal: " + reason + "."));
}

void KivEditorManager::importFileToCell (const juce::String& path, int cell)
{
    auto* files = device != nullptr ? device->getFileManager() : nullptr;

    if (files == nullptr || ! files->isPresetFile (path))
        return;

    // Only the cell the view shows and the pedal is on takes the file at once, with no other row picked meanwhile:
    // the import writes into the pedal's current cell. A row picked just before the drop is selected in the list
    // while the pedal is still on the cell being left, and the file written at once went there (the report of the
    // picked cell then dropped the write and blamed a foot switch).
    bool here = false;

    {
        const juce::ScopedLock sl (device->getLock());
        here = cell == shownCell && cell == device->getCurrentCell();
    }

    if (listEditor != nullptr && (unsigned int)cell < (unsigned int)listEditor->getNumRows() &&
        (! here || cell != listEditor->getSelectedCell()))
    {
        pendingImportPath = path;
        pendingImportCell = cell;
        const auto serial = ++pendingImportSerial;

        // A row already picked has its selection on the way to the pedal: the file waits for its report.
        if (cell != listEditor->getSelectedCell())
            listEditor->setSelectedCell (cell, true);

        // A selection that never arrives leaves the file waiting for no longer than a pedal takes to answer.
        juce::Component::SafePointer<KivEditorManager> self (this);
        juce::Timer::callAfterDelay (importSelectionWaitMs,
                                     [self, serial]
                                     {
                                         if (self != nullptr && self->pendingImportSerial == serial &&
                                             self->pendingImportPath.isNotEmpty())
                                             self->dropPendingImport ("the pedal did not go to its cell");
                                     });
        return;
    }

    files->importPatchToCell (cmn::FileURL (path), -1);
}

//==============================================================================
void KivEditorManager::toggleDeviceTuner (juce::Component* anchor)
{
    if (device != nullptr && device->isDeviceOpen() && device->hasTuner())
        device->toggleTuner (anchor);
}

void KivEditorManager::toggleTapTempo (juce::Component* anchor)
{
    if (device != nullptr && device->isDeviceOpen() && device->hasTapTempo())
        device->toggleTapTempo (anchor);
}

//==============================================================================
void KivEditorManager::browserBack()
{
    if (onlineBrowser != nullptr)
        onlineBrowser->handleBackCmd();
}

void KivEditorManager::browserForward()
{
    if (onlineBrowser != nullptr)
        onlineBrowser->handleForwardCmd();
}

void KivEditorManager::browserRefresh()
{
    if (onlineBrowser != nullptr)
        onlineBrowser->handleRefreshCmd();
}

void KivEditorManager::browserShowPatchList()
{
    if (onlineBrowser != nullptr)
        onlineBrowser->showPatchList();
}

//==============================================================================
juce::String KivEditorManager::getCellText() const
{
    if (device == nullptr || ! device->isCurrentCellValid())
        return {};

    return device->getCellNumberText (device->getCurrentCell());
}

juce::String KivEditorManager::getPatchNameText() const
{
    if (device == nullptr || ! device->isCurrentCellValid())
        return {};

    return device->getCellName (device->getCurrentCell()).trim();
}

} // namespace dori
