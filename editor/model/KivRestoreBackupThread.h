#pragma once

#include "common/base/FileURL.h"
#include "common/base/ProgressWindowThread.h"
#include "editor/document/KivDevice.h"
#include "editor/model/Vector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace dori
{

class KivPresetInfo;
class KivRawPresetData;

/** Writes every record of a backup into its cell on the pedal, on a worker thread behind a modal progress
    window with a cancel button.

    For each record the pedal is told to select the cell and waited for until it reports it as current, and a
    pedal that saves every write into the cell it is on must also name that cell when asked (askPedalsWord): the
    program's current cell may be one the guitarist has left. Then the bytes and the description go into the
    device's cell, the bytes to the pedal's edit buffer, and the pedal stores them; on such a pedal the cell counts
    as written only once the pedal, asked again, has reported no other cell since its word and sends the record back
    from the cell. A switch reported meanwhile stops the restore with an error naming the cell and the cells the
    pedal went to, which may hold the record; those cells are read again, so that they show what the pedal holds. A
    pedal that stops answering after a write, or a device closed then, still has the cells it reported since its word
    named, as cells that may hold the record or what they held before.

    The restore stops at the first cell whose store the pedal refused, or that never went out, puts that cell's bytes
    and description in the device back as they were, and ends with an error naming it; a pedal that no longer reports
    the cells it is told to select ends it too, and so does a device closed under it. A store or a confirmation that
    went out and was never answered is no refusal: the pedal may have taken the record. That cell is named as one that
    may hold its record or its former patch; the program's copy shows what the pedal holds when it can still be read
    back, and otherwise keeps the record rather than claim the former patch. Every message counts only the cells the
    pedal took as written, and of the others says "keep their former patches" only of those the restore never wrote;
    "successfully restored" is said only when it took every one. A cancel ends it once the cell in hand is stored.

    The restore holds the device's job (KivDevice::holdJob) from its start until its account has been given: the
    device's own silence checks stand still meanwhile, so that the restore's waits decide when the pedal is gone and
    the device is not closed as lost before the guitarist reads what stands where.

    The worker keeps the device alive until it is deleted (its guards refer to the device weakly, but every
    step calls it directly). It deletes itself after its completion has run on the message thread.
*/
class KivRestoreBackupThread
    : public cmn::ProgressWindowThread
    , private juce::Thread::Listener
{
public:
    using PresetList = Vector<std::shared_ptr<KivPresetInfo>>;

    /** Sees the message a restore ends with, in place of the message box. */
    using MessageSeam = std::function<void (bool isError, const juce::String& text)>;

    /** How long after a cancel the pedal's answer for the cell in hand is still waited for. */
    static constexpr int cancelGraceMs = 250;

    /** How long a wait for the pedal may last, in waits of a little more than a second each, before the
        pedal counts as gone silent.
    */
    static constexpr int maxWaitRetries = 3;

    /** Sets the device's restoring flag, holds its job and tells the device a restore begins. The context slot (the
        file manager's) keeps its component until this worker is deleted.
    */
    KivRestoreBackupThread (KivDevice* device, const PresetList& patches, const cmn::FileURL& location,
                            std::unique_ptr<juce::Component>& contextSlot);

    /** Clears the restoring flag, tells the device the restore ended, lets go of its job and deletes the context
        component.
    */
    ~KivRestoreBackupThread() override;

    /** Shows the window modally and starts the worker. Message thread only. */
    void launch();

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    /** Whether the last run stopped at a cell the pedal did not take or did not answer, or because it went silent. */
    bool hasFailed() const { return failed.load() || refusedCell.load() >= 0 || unansweredCell.load() >= 0; }

    static void setMessageSeam (MessageSeam seam);

    static juce::String getWindowTitle (const juce::String& deviceName);
    static juce::String getCancelledText (const juce::String& deviceName);
    /** The line under every other message: how many of the pedal's cells the restore wrote; the cells in doubt, named
        on lines of their own, are not among those that keep their former patches.
    */
    static juce::String getWrittenText (int written, int total, int inDoubt = 0);
    static juce::String getCompletedText (const cmn::FileURL& location);
    /** The error of a restore that stopped because the pedal did not answer it. */
    static juce::String getSilenceText (const juce::String& deviceName);
    /** The error of a restore whose device was closed under it: the pedal may still be there. */
    static juce::String getClosedText (const juce::String& deviceName);
    /** The error of a restore that stopped at a cell the pedal did not take (the cell's number text). */
    static juce::String getRefusedText (const juce::String& deviceName, const juce::String& cell);
    /** The error of a restore that stopped because the pedal did not answer the store of a cell. */
    static juce::String getUnansweredText (const juce::String& deviceName, const juce::String& cell);
    /** The error of a restore that stopped because the pedal reported other cells while a record was on its way. */
    static juce::String getCrossedText (const juce::String& deviceName, const juce::String& cell,
                                        const juce::StringArray& others);
    /** The line of a restore that ended before the pedal confirmed the cell in hand. */
    static juce::String getUnconfirmedText (const juce::String& cell);
    /** The line of such a restore for a cell the pedal reported, before it said no more, while the record of
        recordCell was on its way: the pedal may have saved the record there.
    */
    static juce::String getWentToText (const juce::String& cell, const juce::String& recordCell);

private:
    void exitSignalSent() override;

    /** Pauses on the worker thread; a cancel cuts the pause short. */
    void pause (int milliseconds);

    /** Waits until the pedal reports the cell as current; false on a cancel, when the pedal is silent or when the
        device was closed.
    */
    bool waitForCell (int cell, int stepPause);

    /** Whether the device, open when the run began, has been closed since (by the manager, by the port scan). */
    bool isClosedUnder() const { return openAtStart && ! device->isDeviceOpen(); }

    /** Selects the cell until the pedal's own word, asked after the program took its report, names it; unanswered
        on a cancel, when the pedal is silent (failed) or when it does not stay on the cell (refusedCell).
    */
    KivDevice::PedalsWord waitUntilOnCell (int cell, int stepPause);

    /** The device's cell takes back what the program knew of it. */
    void putBack (int cell, const std::shared_ptr<KivRawPresetData>& bytes, const juce::String& description);

    /** A store that went out and was never answered: the cell is in doubt, and its copy shows what the pedal holds
        when it can still be read, else the record.
    */
    void storeUnanswered (int cell, const KivPresetInfo& record, const juce::String& formerDescription);

    KivDevice* device;
    std::shared_ptr<KivDevice> deviceKeeper;
    PresetList patches;
    cmn::FileURL location;
    std::unique_ptr<juce::Component>& contextSlot;

    // Taken while the device is open: a device closed under the restore forgets its identity.
    const bool fastFamily;
    const int cellCount;
    std::shared_ptr<void> job;
    bool openAtStart = false;
    /** Set by the worker as it ends: the device was closed under the run. */
    bool closedUnder = false;

    std::atomic<bool> failed{ false };
    std::atomic<int> refusedCell{ -1 };
    std::atomic<int> unansweredCell{ -1 };
    std::atomic<int> cellsWritten{ 0 };
    const std::function<bool()> shouldStop = [this] { return threadShouldExit(); };

    // Set by the worker before it ends, read by the completion after it: the cell a record was meant for with the
    // cells the pedal reported while it was on its way, every cell a record may have reached unconfirmed, and the
    // cells the pedal took.
    juce::Array<int> crossedCells;
    juce::Array<int> cellsInDoubt;
    juce::Array<int> writtenCells;

    JUCE_DECLARE_NON_COPYABLE (KivRestoreBackupThread)
};

} // namespace dori
