#pragma once

#include "common/base/ProgressWindowThread.h"
#include "editor/devices/core/KivHrdwDevice.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace dori
{

/** Reads the patch of every cell of a device that has just been opened, on a worker thread behind a modal
    progress window, and then hands the device to its manager: ready (editor mode on, timer running) or
    closed with the reason.

    Once every cell is read, what the device reads after them (readAfterCells, the n/FOUR memory figures) is read
    here too; a pedal lost meanwhile fails the reading. Each cell is asked for at once and waited for up to 2000 ms
    of the pedal's silence (a reply that came by then is taken once the message thread has handled it);
    a cell without reply, or a lost connection, ends the reading as failed. A reply of the wrong length is no answer:
    the cell is asked for once more, and a second one ends the reading as failed, so no cell is ever kept from a reply
    cut short. Cancelling wakes the wait at once, so the reading ends at once, and its window with it.

    The object deletes itself after its completion has run on the message thread.
*/
class KivHrdwDevice::LoadDeviceDataThread
    : public cmn::ProgressWindowThread
    , private juce::Thread::Listener
{
public:
    /** On the message thread once the thread has ended: whether the user cancelled, and whether a cell failed. */
    using Completion = std::function<void (bool cancelled, bool failed)>;

    static constexpr int cellReplyWaitMs = 2000;
    static constexpr int requestsPerCell = 2;
    /** How long a reply that reached the input in time may wait for the message thread to handle it. */
    static constexpr int receivedReplyWaitMs = 30000;

    /** The device must live until the completion has run; the manager keeps it as its opening device.
        Takes the busy guard, the loading flag and the editor-mode hold at once; the thread gives them up.
    */
    LoadDeviceDataThread (KivHrdwDevice* device, Completion completion);
    ~LoadDeviceDataThread() override;

    /** Starts reading the device's cells behind the progress window, with the completion that tells the
        device's manager (handleDeviceOpened). Message thread only.
    */
    static void launch (KivHrdwDevice& device);

    /** The completion that launch gives: it closes the device on a cancel or a failure and makes it ready
        otherwise, then calls the manager's handleDeviceOpened with the device's shared pointer (empty for a
        device that is not shared) and the result.
    */
    static Completion makeDefaultCompletion (KivHrdwDevice& device);

    /** "Loading "<name>" data...", with the port's name when the device has none. */
    static juce::String getWindowTitle (const KivHrdwDevice& device);

    /** The failures the manager is given; both name the device. */
    static juce::String getCancelledText (const juce::String& deviceName);
    static juce::String getFailedText (const juce::String& deviceName);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    void exitSignalSent() override;

    /** Gives up the holds in the order they were taken in reverse: editor mode, loading, busy. */
    void releaseHolds();

    enum class CellOutcome
    {
        read,
        failed,
        cancelled
    };

    /** Asks for the cell until a reply is stored, as often as requestsPerCell allows. */
    CellOutcome readCell (int cell);

    /** After the reply wait ran out: waits while a reply that came since the count was taken waits for its handling.
        True once it is handled.
    */
    bool awaitReceivedReply (juce::uint32 receivedBefore);

    KivHrdwDevice* device;
    std::atomic<bool> failed{ false };
    Completion completion;

    // Taken on the message thread before the thread starts, while opening still holds the editor mode: were
    // the thread to take them itself, opening could let go first, and the pedal would see its editor mode
    // switched off and on again before the first cell. The thread gives them up as it ends.
    std::unique_ptr<ScopedBusyState> busy;
    std::unique_ptr<KivDevice::ScopedEditorMode> editorModeHold;

    JUCE_DECLARE_NON_COPYABLE (LoadDeviceDataThread)
};

} // namespace dori
