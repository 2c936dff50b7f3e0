#include "editor/model/KivRestoreBackupThread.h"

#include "common/app/AppBase.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"

namespace dori
{

namespace
{
KivRestoreBackupThread::MessageSeam& messageSeam()
{
    static KivRestoreBackupThread::MessageSeam seam;
    return seam;
}

void show (bool isError, const juce::String& text)
{
    if (auto& seam = messageSeam())
    {
        seam (isError, text);
        return;
    }

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
    {
        if (isError)
            app->showErrorMessage (juce::Result::fail (text));
        else
            app->showMessage (text);
    }
}

// The n and FOUR pedals take their messages ten times faster than the classic ones.
constexpr juce::uint8 fastFamilyId = 0x6E;
} // namespace

//==============================================================================
KivRestoreBackupThread::KivRestoreBackupThread (KivDevice* deviceToRestore, const PresetList& patchesToWrite,
                                                const cmn::FileURL& backupLocation,
                                                std::unique_ptr<juce::Component>& slot)
    : juce::ThreadWithProgressWindow (getWindowTitle (deviceToRestore->getDeviceName()), true, true, cancelWaitMs, {},
                                      nullptr)
    , device (deviceToRestore)
    , deviceKeeper (std::static_pointer_cast<KivDevice> (deviceToRestore->weak_from_this().lock()))
    , patches (patchesToWrite)
    , location (backupLocation)
    , contextSlot (slot)
{
    device->setRestoring (true);
    device->beginBackupRestore();
    addListener (this);
}

KivRestoreBackupThread::~KivRestoreBackupThread()
{
    removeListener (this);
    device->setRestoring (false);
    device->endBackupRestore();

    // The editor view's component re-selects, as it goes, the cell that was current before the restore.
    contextSlot.reset();
}

void KivRestoreBackupThread::launch()
{
    JUCE_ASSERT_MESSAGE_THREAD
    launchThread (juce::Thread::Priority::normal);
}

void KivRestoreBackupThread::setMessageSeam (MessageSeam seam)
{
    messageSeam() = std::move (seam);
}

juce::String KivRestoreBackupThread::getWindowTitle (const juce::String& deviceName)
{
    return juce::String ("Restoring \"_DEV_\" backup...").replace ("_DEV_", deviceName);
}

juce::String KivRestoreBackupThread::getCancelledText (const juce::String& deviceName)
{
    return juce::String ("Reading \"_DEVICE_\": canceled by user").replace ("_DEVICE_", deviceName);
}

juce::String KivRestoreBackupThread::getWrittenText (int written, int total)
{
    const auto others = juce::jmax (0, total - written);
    return juce::String (written) + " of " + juce::String (total) + (written == 1 ? " cell was" : " cells were") +
           " written; the other " + juce::String (others) + (others == 1 ? " keeps its" : " keep their") +
           " former patch" + (others == 1 ? "." : "es.");
}

juce::String KivRestoreBackupThread::getCompletedText (const cmn::FileURL& backupLocation)
{
    return juce::String ("The backup \"_FILE_NAME_\" is successfully restored.")
        .replace ("_FILE_NAME_", backupLocation.getFileNameWithoutExtension());
}

juce::String KivRestoreBackupThread::getRefusedText (const juce::String& deviceName, const juce::String& cell)
{
    return juce::String ("Restoring \"_DEVICE_\" stopped: the pedal did not take cell _CELL_ (it refused it or does "
                         "not answer). That cell and the ones after it keep their patches.")
        .replace ("_DEVICE_", deviceName)
        .replace ("_CELL_", cell);
}

juce::String KivRestoreBackupThread::getSilenceText (const juce::String& deviceName)
{
    return juce::String ("Restoring \"_DEVICE_\": the pedal does not answer. The cells from the first one not "
                         "restored on keep their patches.")
        .replace ("_DEVICE_", deviceName);
}

//==============================================================================
void KivRestoreBackupThread::pause (int milliseconds)
{
    if (! threadShouldExit())
        wait (milliseconds);
}

void KivRestoreBackupThread::exitSignalSent()
{
    // The window gives the thread only a short time after a cancel: a pause must not outlast it.
    notify();
}

bool KivRestoreBackupThread::waitForCell (int cell, int stepPause)
{
    const int checkPause = stepPause / 2;
    int waited = 0;
    int retries = 0;

    while (device->getCurrentCell() != cell)
    {
        pause (checkPause);

        if (threadShouldExit())
            return false;

        waited += checkPause;

        if (waited > 1000)
        {
            // A pedal that answers neither the selection nor the question for its cell has gone silent:
            // waiting on would only keep the user from learning it.
            if (retries == maxWaitRetries)
            {
                failed = true;
                return false;
            }

            ++retries;
            device->requestCurrentCellNumber (true);
            pause (5 * stepPause);
            device->selectCell (cell, true);
            waited = 0;
        }
    }

    return true;
}

void KivRestoreBackupThread::run()
{
    failed = false;
    refusedCell = -1;
    cellsWritten = 0;

    const bool fastFamily = device->getDeviceId() == fastFamilyId;
    const int stepPause = fastFamily ? 5 : 50;
    const auto count = (int)patches.size();

    {
        const KivDevice::ScopedMemoryLock memoryLock (device);
        const auto busy = fastFamily ? device->holdBusyState() : std::shared_ptr<void>();

        device->setEditorMode (true);

        std::unique_ptr<KivDevice::ScopedEditorMode> editorModeHold;

        if (fastFamily)
            editorModeHold = std::make_unique<KivDevice::ScopedEditorMode> (device);

        pause (fastFamily ? 10 : 100);

        for (int k = 0; k < count; ++k)
        {
            setProgress ((double)k / (double)count);

            if (threadShouldExit())
                break;

            const auto& record = patches[(size_t)k];
            const auto cell = record != nullptr ? record->getIndex() : -1;

            if (cell >= 0 && cell < device->getCellCount())
            {
                if (device->getCurrentCell() != cell)
                {
                    device->selectCell (cell, true);
                    pause (stepPause);
                }

                if (! waitForCell (cell, stepPause))
                    break;

                // The program's copy must take the record for the pedal to be sent it; it goes back to what it was
                // if the pedal does not take it.
                std::shared_ptr<KivRawPresetData> formerBytes;
                juce::String formerDescription;

                {
                    const juce::ScopedLock sl (device->getLock());
                    formerBytes = device->getCellRawData (cell);
                    formerDescription = device->getCellDescription (cell);
                    device->setCellRawData (cell, record->getRawData());
                    device->setCellDescription (cell, record->getDescription());
                    device->sendPatchData (true, record->getRawData());
                }

                // A cell once sent is finished even when the user cancels now: some pedals take the patch into
                // the cell as it arrives, others only with the store.
                pause (stepPause);

                bool stored = false;

                {
                    const juce::ScopedLock sl (device->getLock());
                    stored = device->storeCurrentCell (true);

                    if (! stored)
                    {
                        if (formerBytes != nullptr)
                            device->setCellRawData (cell, formerBytes);

                        device->setCellDescription (cell, formerDescription);
                    }
                }

                // Only a cell the pedal took counts as written, so the message's count is what the pedal holds.
                if (! stored)
                {
                    refusedCell = cell;
                    break;
                }

                ++cellsWritten;
            }

            pause (stepPause);
        }

        // Released in reverse order of taking: editor-mode hold, busy state, memory lock.
        editorModeHold.reset();
    }
}

void KivRestoreBackupThread::threadComplete (bool userPressedCancel)
{
    const auto written = getWrittenText (cellsWritten.load(), device->getCellCount());

    if (refusedCell.load() >= 0)
        show (true, getRefusedText (device->getDeviceName(), device->getCellNumberText (refusedCell.load())) + "\n" +
                        written);
    else if (failed.load())
        show (true, getSilenceText (device->getDeviceName()) + "\n" + written);
    else if (userPressedCancel)
        show (false, getCancelledText (device->getDeviceName()) + "\n" + written);
    else
        show (false, getCompletedText (location));

    delete this;
}

} // namespace dori
