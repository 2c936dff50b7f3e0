#include "editor/patch_editor/KivEditorManager.h"

#include "common/app/AppBase.h"
#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivOnlineBrowser.h"
#include "editor/param_controls/KivBaseEditor.h"
#include "editor/toolbars/KivEditorToolbar.h"

namespace dori
{

namespace
{
KivEditorManager::SaveQuestionSeam& saveQuestionSeam()
{
    static KivEditorManager::SaveQuestionSeam seam;
    return seam;
}

/** The restore's context: it goes when the restore has ended (or the user chose no file) and then selects
    the cell that was current before, so the user is back where they were.
*/
class CellReselector : public juce::Component
{
public:
    CellReselector (KivDevice& restoredDevice, int cellBefore)
        : device (&restoredDevice)
        , cell (cellBefore)
    {
    }

    ~CellReselector() override
    {
        if (auto* target = device.get(); target != nullptr && target->isDeviceOpen() && cell >= 0 &&
                                         cell < target->getCellCount() && target->getCurrentCell() != cell)
            target->selectCell (cell, true);
    }

private:
    juce::WeakReference<KivDevice> device;
    const int cell;
};

std::shared_ptr<KivRawPresetData> copyOf (const std::shared_ptr<KivRawPresetData>& data)
{
    return data != nullptr ? KivRawPresetData::clone (*data) : nullptr;
}
} // namespace

void KivEditorManager::setSaveQuestionSeam (SaveQuestionSeam seam)
{
    saveQuestionSeam() = std::move (seam);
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
{
    setOpaque (true);
    takeSavedCopy();

    toolbar = std::make_unique<KivEditorToolbar> (deviceManager, 0);
    toolbar->showApplyRevertButtons (false);
    addAndMakeVisible (*toolbar);

    if (deviceManager != nullptr)
        deviceManager->addListener (this);
}

KivEditorManager::~KivEditorManager()
{
    if (deviceManager != nullptr)
        deviceManager->removeListener (this);

    // The browser and the toolbar listen to the device manager too; they go while it surely lives.
    onlineBrowser.reset();
    toolbar.reset();
}

//==============================================================================
void KivEditorManager::setEditorMode (int newMode, bool)
{
    if (newMode == mode || (newMode != patchEditorMode && newMode != onlineMode))
        return;

    mode = newMode;

    if (mode == onlineMode)
    {
        onlineBrowser =
            std::make_unique<KivOnlineBrowser> (deviceManager != nullptr ? deviceManager->getForumManager() : nullptr);
        addAndMakeVisible (*onlineBrowser);
    }
    else
    {
        onlineBrowser.reset();
    }

    resized();
    repaint();
    sendChangeMessage();
}

bool KivEditorManager::canClose (bool noCancel)
{
    if (mode == onlineMode)
    {
        if (onlineBrowser != nullptr)
            onlineBrowser->endSoundCheck();

        return true;
    }

    return askToSaveChanges (noCancel);
}

bool KivEditorManager::askToSaveChanges (bool noCancel)
{
    if (! modified || device == nullptr || ! device->isDeviceOpen())
        return true;

    const auto question = "The patch \"" + getPatchNameText() + "\" was changed. Do you want to save the changes?";
    int answer = saveAnswerCancel;

    if (auto& seam = saveQuestionSeam())
    {
        answer = seam (question, ! noCancel);
    }
    else if (noCancel)
    {
        answer = juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Save changes", question,
                                                     "Save", "Don't save", this)
                     ? saveAnswerSave
                     : saveAnswerDiscard;
    }
    else
    {
        // The box's own numbering: 1 first button, 2 second, 0 the third (cancel).
        answer = juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, "Save changes",
                                                        question, "Save", "Don't save", "Cancel", this);
    }

    if (answer == saveAnswerSave)
    {
        applyChanges();
        return true;
    }

    if (answer == saveAnswerDiscard || noCancel)
    {
        discardChanges (true);
        return true;
    }

    return false;
}

//==============================================================================
void KivEditorManager::takeSavedCopy()
{
    if (device == nullptr)
        return;

    const auto cell = device->getCurrentCell();
    savedCopy = copyOf (device->getCellRawData (cell));
    savedDescription = device->getCellDescription (cell);
}

void KivEditorManager::setModified (bool shouldBeModified)
{
    if (modified == shouldBeModified)
        return;

    modified = shouldBeModified;

    if (toolbar != nullptr)
        toolbar->showApplyRevertButtons (modified);

    sendChangeMessage();
}

void KivEditorManager::writeToCurrentCell (const std::shared_ptr<KivRawPresetData>& data,
                                           const juce::String& description)
{
    // A patch without bytes is no patch: stored, it would end up in the next backup as an unreadable cell.
    if (device == nullptr || ! device->isDeviceOpen() || ! device->isCurrentCellValid() || data == nullptr ||
        data->isEmpty())
        return;

    const auto cell = device->getCurrentCell();
    auto written = copyOf (data);
    device->setCellRawData (cell, written);
    device->setCellDescription (cell, description);
    device->sendPatchData (true, written);
    setModified (true);
    repaint();
}

void KivEditorManager::applyChanges()
{
    if (device == nullptr || ! device->isDeviceOpen())
        return;

    if (modified)
        device->storeCurrentCell (true);

    takeSavedCopy();
    setModified (false);
}

void KivEditorManager::discardChanges (bool resendToDevice)
{
    if (device == nullptr)
        return;

    if (modified && savedCopy != nullptr && device->isCurrentCellValid())
    {
        const auto cell = device->getCurrentCell();
        auto restored = copyOf (savedCopy);
        device->setCellRawData (cell, restored);
        device->setCellDescription (cell, savedDescription);

        if (resendToDevice && device->isDeviceOpen())
            device->sendPatchData (true, restored);
    }

    setModified (false);
    repaint();
}

void KivEditorManager::copyPatch()
{
    if (device == nullptr || ! device->isCurrentCellValid())
        return;

    const auto cell = device->getCurrentCell();

    if (device->getCellRawData (cell) == nullptr)
        return;

    copiedPatch = copyOf (device->getCellRawData (cell));
    copiedDescription = device->getCellDescription (cell);
    juce::SystemClipboard::copyTextToClipboard (device->getDeviceName() + " " + device->getCellNumberText (cell) +
                                                ": " + device->getCellName (cell));
    sendChangeMessage();
}

void KivEditorManager::cutPatch()
{
    copyPatch();

    if (copiedPatch != nullptr)
        clearCurrentPatch();
}

void KivEditorManager::pastePatch()
{
    if (copiedPatch != nullptr)
        writeToCurrentCell (copiedPatch, copiedDescription);
}

void KivEditorManager::clearCurrentPatch()
{
    if (device == nullptr || ! device->isDeviceOpen())
        return;

    // The empty patch of a model is its catalogue's default patch; a model the catalogue has none for answers an
    // empty pointer or one without bytes, and the cell is left as it is.
    if (auto& catalogue = device->getEffectFactory())
        writeToCurrentCell (catalogue->createDefaultPatch (device->getDeviceId()), {});
}

void KivEditorManager::importPatch()
{
    if (! askToSaveChanges (false) || device == nullptr || ! device->isDeviceOpen())
        return;

    if (auto* files = device->getFileManager())
        files->importCurrentPatchFromFile();
}

void KivEditorManager::exportCurrentPatch()
{
    if (device == nullptr || ! device->isDeviceOpen())
        return;

    if (auto* files = device->getFileManager())
        files->exportCurrentPatchToFile();
}

void KivEditorManager::selectNeighbour (int step)
{
    if (device == nullptr || ! device->isDeviceOpen())
        return;

    const auto target = device->getCurrentCell() + step;

    if (target < 0 || target >= device->getCellCount())
        return;

    if (mode == onlineMode && onlineBrowser != nullptr)
        onlineBrowser->endSoundCheck();
    else if (! askToSaveChanges (false))
        return;

    device->selectCell (target, true);
}

void KivEditorManager::selectNextPatch()
{
    selectNeighbour (1);
}

void KivEditorManager::selectPreviousPatch()
{
    selectNeighbour (-1);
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

void KivEditorManager::createDeviceBackup()
{
    if (device == nullptr || ! device->isDeviceOpen())
        return;

    if (auto* files = device->getFileManager())
        files->createDeviceBackup();
}

void KivEditorManager::handleRestoreBackup (const cmn::FileURL& location)
{
    if (device == nullptr || ! device->isDeviceOpen())
        return;

    if (auto* files = device->getFileManager())
        files->restoreDeviceBackup (new CellReselector (*device, device->getCurrentCell()), location);
}

void KivEditorManager::memoryOperationFinished (bool, const juce::Result&)
{
    takeSavedCopy();
    repaint();
}

//==============================================================================
void KivEditorManager::browserBack()
{
    if (onlineBrowser != nullptr)
        onlineBrowser->goBack();
}

void KivEditorManager::browserForward()
{
    if (onlineBrowser != nullptr)
        onlineBrowser->goForward();
}

void KivEditorManager::browserRefresh()
{
    if (onlineBrowser != nullptr)
        onlineBrowser->refresh();
}

void KivEditorManager::browserShowPatchList()
{
    if (onlineBrowser != nullptr)
        onlineBrowser->showPatchList();
}

//==============================================================================
void KivEditorManager::installPatchToCell (int cell, std::shared_ptr<KivPresetInfo> patch)
{
    if (device == nullptr || patch == nullptr || cell < 0 || cell >= device->getCellCount())
        return;

    pendingInstallCell = cell;
    pendingInstallPatch = std::move (patch);

    if (device->getCurrentCell() == cell)
        writePendingInstall();
    else
        device->selectCell (cell, true);
}

void KivEditorManager::writePendingInstall()
{
    const auto patch = std::move (pendingInstallPatch);
    pendingInstallCell = -1;

    if (patch != nullptr && patch->getRawData() != nullptr)
        writeToCurrentCell (patch->getRawData(), patch->getDescription());
}

void KivEditorManager::retargetEditsToCell (int)
{
    // Moving the edited set to another cell needs the chain panels, which own that set; until they exist
    // nothing moves, so a later Apply can only store the current cell's own patch into its own cell.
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

void KivEditorManager::currentCellChanged()
{
    if (device == nullptr || deviceManager == nullptr || deviceManager->getCurrentDevice() != device)
        return;

    if (! modified)
        takeSavedCopy();

    if (pendingInstallPatch != nullptr && device->getCurrentCell() == pendingInstallCell)
        writePendingInstall();

    repaint();
}

void KivEditorManager::patchChangedOnDevice()
{
    repaint();
}

void KivEditorManager::paint (juce::Graphics& g)
{
    const auto& lf = cmn::AppBase::getLookAndFeel();
    g.fillAll (lf.windowBackgroundColour);

    if (mode == onlineMode)
        return;

    auto area = getLocalBounds().withTrimmedTop (toolbar->getThickness()).reduced (lf.fontHeightUnit);
    g.setColour (lf.contentBackgroundColour);
    g.fillRect (area);
    g.setColour (lf.outlineColour);
    g.drawRect (area);

    auto text = area.withSizeKeepingCentre (area.getWidth(), lf.fontHeightUnit * 8);
    g.setColour (lf.textColour);
    g.setFont (lf.defaultFont.withHeight ((float)lf.fontHeightUnit * 2.0f));
    g.drawText (getCellText(), text.removeFromTop (text.getHeight() / 2), juce::Justification::centredBottom);
    g.setFont (lf.boldFont.withHeight ((float)lf.fontHeightUnit * 1.5f));
    g.drawText (getPatchNameText(), text, juce::Justification::centredTop);
}

void KivEditorManager::resized()
{
    auto area = getLocalBounds();

    // The online browser brings its own toolbar.
    toolbar->setVisible (mode == patchEditorMode);
    toolbar->setBounds (area.removeFromTop (toolbar->getThickness()));

    if (mode == onlineMode)
        area = getLocalBounds();

    if (onlineBrowser != nullptr)
        onlineBrowser->setBounds (area);
}

} // namespace dori
