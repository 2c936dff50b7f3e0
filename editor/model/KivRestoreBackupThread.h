#pragma once

#include "common/base/FileURL.h"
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
    pedal went to, which may hold the record; those cells are read again, so that they show what the pedal holds. The
   restore stops at the first cell whose store the device reports as not taken (refused, or unanswered by a pedal that
   went silent), puts that cell's bytes and description in the device back as they were, and ends with an error naming
   it; a pedal that no longer reports the cells it is told to select ends it too. Either way the cells from there on are
   as they were on the pedal and in the program, and the message counts the cells written. A cancel ends it once the
   cell in hand is stored. Every message's count of cells written counts only the cells the pedal took; "successfully
   restored" is said only when it took every one.

    The worker keeps the device alive until it is deleted (its guards refer to the device weakly, but every
    step calls it directly). It deletes itself after its completion has run on the message thread.
*/
class KivRestoreBackupThread
    : public juce::ThreadWithProgressWindow
    , private juce::Thread::Listener
{
public:
    using PresetList = Vector<std::shared_ptr<KivPresetInfo>>;

    /** Sees the message a restore ends with, in place of the message box. */
    using MessageSeam = std::function<void (bool isError, const juce::String& text)>;

    static constexpr int cancelWaitMs = 500;
    /** How long after a cancel the pedal's answer for the cell in hand is still waited for. */
    static constexpr int cancelGraceMs = 250;

    /** How long a wait for the pedal may last, in waits of a little more than a second each, before the
        pedal counts as gone silent.
    */
    static constexpr int maxWaitRetries = 3;

    /** Sets the device's restoring flag and tells the device a restore begins. The context slot (the file
        manager's) keeps its component until this worker is deleted.
    */
    KivRestoreBackupThread (KivDevice* device, const PresetList& patches, const cmn::FileURL& location,
                            std::unique_ptr<juce::Component>& contextSlot);

    /** Clears the restoring flag, tells the device the restore ended and deletes the context component. */
    ~KivRestoreBackupThread() override;

    /** Shows the window modally and starts the worker. Message thread only. */
    void launch();

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    /** Whether the last run stopped at a cell the pedal did not take, or because it went silent. */
    bool hasFailed() const { return failed.load() || refusedCell.load() >= 0; }

    static void setMessageSeam (MessageSeam seam);

    static juce::String getWindowTitle (const juce::String& deviceName);
    static juce::String getCancelledText (const juce::String& deviceName);
    /** The line under the cancelled text: how many of the pedal's cells the restore wrote. */
    static juce::String getWrittenText (int written, int total);
    static juce::String getCompletedText (const cmn::FileURL& location);
    static juce::String getSilenceText (const juce::String& deviceName);
    /** The error of a restore that stopped at a cell the pedal did not take (the cell's number text). */
    static juce::String getRefusedText (const juce::String& deviceName, const juce::String& cell);
    /** The error of a restore that stopped because the pedal reported other cells while a record was on its way. */
    static juce::String getCrossedText (const juce::String& deviceName, const juce::String& cell,
                                        const juce::StringArray& others);
    /** The line of a restore that ended before the pedal confirmed the cell in hand. */
    static juce::String getUnconfirmedText (const juce::String& cell);

private:
    void exitSignalSent() override;

    /** Pauses on the worker thread; a cancel cuts the pause short. */
    void pause (int milliseconds);

    /** Waits until the pedal reports the cell as current; false on a cancel or when the pedal is silent. */
    bool waitForCell (int cell, int stepPause);

    /** Selects the cell until the pedal's own word, asked after the program took its report, names it; unanswered
        on a cancel, when the pedal is silent (failed) or when it does not stay on the cell (refusedCell).
    */
    KivDevice::PedalsWord waitUntilOnCell (int cell, int stepPause);

    /** The device's cell takes back what the program knew of it. */
    void putBack (int cell, const std::shared_ptr<KivRawPresetData>& bytes, const juce::String& description);

    KivDevice* device;
    std::shared_ptr<KivDevice> deviceKeeper;
    PresetList patches;
    cmn::FileURL location;
    std::unique_ptr<juce::Component>& contextSlot;
    std::atomic<bool> failed{ false };
    std::atomic<int> refusedCell{ -1 };
    std::atomic<int> cellsWritten{ 0 };
    const std::function<bool()> shouldStop = [this] { return threadShouldExit(); };

    // Set by the worker before it ends, read by the completion after it: the cell a record was meant for with the
    // cells the pedal reported while it was on its way, and every cell a record may have reached unconfirmed.
    juce::Array<int> crossedCells;
    juce::Array<int> cellsInDoubt;

    JUCE_DECLARE_NON_COPYABLE (KivRestoreBackupThread)
};

} // namespace dori
