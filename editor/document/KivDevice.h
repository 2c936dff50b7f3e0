#pragma once

#include "common/app/DocBase.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace dori
{

class KivDescManager;
class KivDeviceManager;
class KivEffectFactory;
class KivEffectInfoSet;
class KivFileManager;
class KivRawPresetData;

/** The abstract pedal document: the one interface through which editors, files, backups and online
    sharing talk to a pedal of any family.

    It sits below the model, which works on it: the model library talks to a device only through the
    operations declared here. The parts the model makes for a device (its description store, catalogue
    set-up and file manager) are reached through KivDocumentParts, which the model installs.

    Every virtual operation has a body here, so that a small device (a test's, the model's) can be made
    without the MIDI side; the pedal classes derive KivHrdwDevice, which owns the ports and gives the
    transport its bodies.
    The virtual operations are kept in a fixed order (families rely on it): do not insert between them.
*/
class KivDevice : public cmn::DocBase
{
public:
    /** Told on the message thread when a job on the pedal's memory (a module install or removal) ends. */
    class IDeviceMemoryHandler
    {
    public:
        virtual ~IDeviceMemoryHandler() = default;

        /** Called after the job has ended, with its result (what the user is shown when it failed). */
        virtual void memoryOperationFinished (bool cancelled, const juce::Result& result) = 0;

    private:
        // A job outlives the panel that started it when the panel closes meanwhile; it holds its handler
        // weakly, so that it never tells a deleted one.
        JUCE_DECLARE_WEAK_REFERENCEABLE (IDeviceMemoryHandler)
    };

    /** Locks the pedal's memory for its lifetime (lockDeviceMemory); does nothing at its end when the
        device has gone.
    */
    class ScopedMemoryLock
    {
    public:
        explicit ScopedMemoryLock (KivDevice* device);
        ~ScopedMemoryLock();

    private:
        juce::WeakReference<KivDevice> device;
        JUCE_DECLARE_NON_COPYABLE (ScopedMemoryLock)
    };

    /** Holds the pedal's editor mode for its lifetime (holdEditorMode); does nothing at its end when the
        device has gone.
    */
    class ScopedEditorMode
    {
    public:
        explicit ScopedEditorMode (KivDevice* device);
        ~ScopedEditorMode();

    private:
        juce::WeakReference<KivDevice> device;
        JUCE_DECLARE_NON_COPYABLE (ScopedEditorMode)
    };

    /** Codes of notifyDeviceManagerAsync: each reaches one operation of the device manager. */
    enum NotificationCode
    {
        connectionLost = 1,
        currentCellChanged = 2,
        patchChangedOnDevice = 3,
        tunerStateChanged = 4,
        rhythmStateChanged = 5,
        tapTempoStateChanged = 6,
        memoryUsageChanged = 7
    };

    /** The device id is the SysEx id of the model; the name is the MIDI port name. Made closed. */
    KivDevice (KivDeviceManager* manager, const juce::String& deviceName, juce::uint8 deviceId);
    ~KivDevice() override;

    //==============================================================================
    // Virtual operations, in their fixed order.

    virtual int getDeviceType() const { return deviceId; }
    virtual std::shared_ptr<KivEffectFactory> createEffectFactory();
    virtual std::shared_ptr<KivDescManager> createDescManager();
    virtual void initDescManager (std::shared_ptr<KivDescManager>&) {}

    /** Opens the pedal on the ports with these indices of the port layer's lists. A device without a MIDI
        side cannot be opened.
    */
    virtual juce::Result openDevice (int outputIndex, int inputIndex, bool probeOnly);

    /** Forgets the identity; the MIDI side also closes its ports. */
    virtual void closeDevice();

    /** True when the pedal's ports are open; a document without a MIDI side never is. */
    virtual bool isDeviceOpen() const { return false; }

    virtual void handleDeviceDataLoaded() {}
    virtual void broadcastDeviceChange() {}
    virtual void beginBackupRestore() {}
    virtual void endBackupRestore() {}
    virtual void setEditorMode (bool) {}
    virtual bool isEditorMode() const { return false; }

    virtual int getModelIndex() const { return 0; }
    virtual juce::String getManufacturerName() const { return {}; }
    virtual juce::String getModelCode() const { return {}; }
    virtual juce::String getPatchFamilyCode() const { return {}; }
    virtual juce::StringArray getCompatibleModelCodes() const { return {}; }
    virtual int getCellCount() const { return 0; }
    virtual int getCellsPerBank() const { return 1; }
    virtual int getMaxEffects() const { return 0; }
    virtual int getChainSlotCount() const { return getMaxEffects(); }
    virtual int getPatchNameLength() const { return 0; }
    virtual juce::String getPatchNameCharacters() const;

    virtual int getCurrentCell() const { return currentCell; }
    virtual bool isCurrentCellValid() const;
    virtual int getExtraCellIndex() const { return -100; }
    virtual bool isExtraCell (int) const { return false; }
    virtual bool isCurrentCellExtra() const { return false; }
    virtual juce::String getCellNumberText (int cell) const { return juce::String (cell); }
    virtual juce::String getCellName (int cell);
    virtual void setCellName (int, const juce::String&) {}
    virtual juce::String getCellDescription (int cell);
    virtual void setCellDescription (int cell, const juce::String& description);

    /** Stores the patch of a cell; a cell outside the device's cells is ignored. */
    virtual void setCellRawData (int cell, const std::shared_ptr<KivRawPresetData>& data);

    /** The cell's patch; a shared empty pointer for a cell outside the list. */
    virtual const std::shared_ptr<KivRawPresetData>& getCellRawData (int cell);

    virtual bool isCellLoaded (int) { return true; }
    virtual void getCellEffects (int, KivEffectInfoSet&, int*) {}
    virtual bool setCellEffects (int, const KivEffectInfoSet&, int) { return false; }

    virtual bool isEffectInstallable (int) { return false; }
    /** Starts installing or removing the effect's module; false when nothing was started. The handler, when
        given, is told on the message thread when the job ends.
    */
    virtual bool installEffect (int, IDeviceMemoryHandler*) { return false; }
    virtual bool uninstallEffect (int, IDeviceMemoryHandler*) { return false; }
    virtual bool supportsEffectInstall() const { return false; }
    virtual double getMemoryUsagePercent() const { return 0.0; }
    virtual bool hasPatchVolume() const { return false; }
    virtual bool hasExpressionPedal() const { return false; }
    virtual bool hasTuner() const { return false; }
    virtual bool isTunerOn() const { return false; }
    virtual void toggleTuner (juce::Component*) {}
    virtual bool hasRhythm() const { return false; }
    virtual bool isRhythmOn() const { return false; }
    virtual void toggleRhythm (juce::Component*) {}

    /** The two values the rhythm popup stored when it last closed (both 0 until then), for every device. */
    virtual void getLastRhythmSettings (int& first, int& second) const;

    virtual bool hasTapTempo() const { return false; }
    virtual bool isTapTempoOn() const { return false; }
    virtual void toggleTapTempo (juce::Component*) {}
    virtual bool hasDspLoad() const { return getMaxDspLoad() > 0; }
    virtual double getMaxDspLoad() const { return 0.0; }
    virtual double getCellDspLoad (int) const { return 0.0; }

    virtual void sendIdentityRequest (bool) {}

    /** setEditorMode (on), then success; families whose switch is a request with a reply replace it. */
    virtual juce::Result switchEditorMode (bool on, bool immediate);

    virtual void lockDeviceMemory (bool) {}
    virtual void selectCell (int, bool) {}
    virtual void requestCurrentCellNumber (bool) {}
    virtual void sendPatchData (bool, std::shared_ptr<KivRawPresetData>) {}
    /** Makes the pedal keep the current cell's patch; false when it did not (the family tells the user). */
    virtual bool storeCurrentCell (bool) { return true; }
    virtual void swapPatches (int) {}
    virtual void insertCellToCurrentCellPos (int) {}
    virtual void reservedCellHook() {}

    /** Raises the device's busy state for as long as the returned handle lives (the MIDI side counts it,
        see KivHrdwDevice::ScopedBusyState); an empty handle for a device without one. Lets code below the
        device library hold the state without making the guard itself.
    */
    virtual std::shared_ptr<void> holdBusyState() { return {}; }

    /** The busy count with the time of the last sign of activity, shared with the holds made of it: a hold may
        end on any thread, after the device has gone, without reaching into the device.
    */
    struct BusyState
    {
        std::atomic<int> count{ 0 };
        std::atomic<juce::uint32> lastActivity{ 0 };
        /** Jobs on several cells under way (holdJob). */
        std::atomic<int> jobs{ 0 };
    };

    /** Taken on the message thread by code whose worker must raise the busy state without the device, which the
        message thread may destroy meanwhile.
    */
    std::shared_ptr<BusyState> getBusyState() const { return busyState; }

    /** Raises the busy state for as long as the returned handle lives, on any thread; empty for no state. */
    static std::shared_ptr<void> holdBusyState (std::shared_ptr<BusyState> state);

    /** Raises the busy state and counts a job on several cells (a swap, a move, a restore, a module install) for as
        long as the handle lives; it may end on any thread, after the device has gone. While a job runs, the silence
        check and the keepalive stand still and an answer lost in one of its exchanges is not reported as a lost
        connection: the job's own wait decides when the pedal is gone, puts back what it can and gives the account the
        guitarist reads. Once it has ended, those checks find a pedal that is still silent.
    */
    std::shared_ptr<void> holdJob() const;
    static std::shared_ptr<void> holdJob (std::shared_ptr<BusyState> state);

    /** Whether a job holds the device (holdJob). Any thread. */
    bool isRunningJob() const { return busyState->jobs.load() > 0; }

    /** The length of every whole patch message of the model (a classic cell: F0 52 00 dd 28 ... F7); 0 for a
        family whose patches have no one length. A reply or a cell of another length holds no patch.
    */
    virtual int getPatchMessageLength() const { return 0; }

    /** Whether the pedal saves every patch written to it into its current cell at once (the classic families),
        rather than holding it in an edit memory until a store. On such a pedal no write can be taken back
        for sure: a crash or a foot switch between a write and its undoing leaves the written patch stored.
    */
    virtual bool keepsEveryPatchWrite() const { return false; }

    /** What a pedal that keeps every write said in answer to a question of the program (askPedalsWord). */
    struct PedalsWord
    {
        bool answered = false;
        /** The cell the pedal had last reported when it answered: the cell it was on then. */
        int cellNow = -1;
        /** The cells it reported from the question's point on, oldest first: every switch it made meanwhile. */
        std::vector<int> reported;
        /** The patch it sent back for the question's cell, when a read was asked and its reply was whole. */
        std::shared_ptr<KivRawPresetData> held;
        /** Where the answer stands among what the pedal said: a later question may count the reports from here. */
        juce::uint32 point = 0;

        /** Whether the pedal was on the cell when it answered, having reported no other since the point. */
        bool stayedOn (int cell) const
        {
            return answered && cellNow == cell &&
                   std::all_of (reported.begin(), reported.end(),
                                [cell] (int reportedCell) { return reportedCell == cell; });
        }
    };

    /** Asks a pedal that keeps every write which cell it is on and, with readCell, what that cell holds; reports of
        other cells count from the point given (0: from the question on). 0 for a family whose writes need no such
        word: nothing is sent then. Any thread.
    */
    virtual juce::uint32 askPedalsWord (int cell, bool readCell, juce::uint32 since);

    /** Where the pedal's word stands now; with a cell, the point of the last report of that cell received after since
        (0 when none came): a question asked with that point counts the reports that came after it. 0 for a family
        whose writes need no word. Any thread.
    */
    virtual juce::uint32 getPedalsWordPoint (int = -1, juce::uint32 = 0) const { return 0; }

    /** The answer to a question of askPedalsWord, unanswered until it has come. Any thread. */
    virtual PedalsWord getPedalsWord (juce::uint32 question) const;

    /** The asker no longer waits for the question: its record may go. An answer still to come answers no other. */
    virtual void forgetPedalsWord (juce::uint32) {}

    static constexpr int pedalsWordRetryMs = 2000;
    static constexpr int pedalsWordAsks = 3;

    /** On a worker thread: asks, and waits for the answer, asking again every two seconds, three times in all; the
        answer to any of the asks counts, a late one too. An answer that did not come is returned unanswered, and so
        is one cut short by shouldStop. A family that needs no word is answered at once, on the cell asked of.
    */
    PedalsWord awaitPedalsWord (int cell, bool readCell, juce::uint32 since, const std::function<bool()>& shouldStop);

    //==============================================================================
    // Virtual so that the model library, which calls them, reaches them through the device and links none of
    // the device library's code.

    /** The catalogue: made on first use (initialised and its ranks loaded); empty for a family without one. */
    virtual std::shared_ptr<KivEffectFactory>& getEffectFactory();

    /** The description store: made on first use and loaded from its file. */
    virtual std::shared_ptr<KivDescManager>& getDescManager();

    /** Writes and reads the device's patch and backup files: made on first use, destroyed with the device. */
    virtual KivFileManager* getFileManager();

    /** What a store told of the pedal's current cell (storeCurrentCellAnswered). */
    enum class StoreAnswer
    {
        taken,    ///< the pedal confirmed it, or its family's stores get no answer: the cell holds the patch
        notTaken, ///< the pedal refused it, or nothing went out (a pedal silent or closed): the cell holds what it held
        unanswered ///< it went out and no answer came: the cell may hold either
    };

    /** storeCurrentCell for a job that tells the guitarist itself what became of the cell: a refusal is told from an
        answer that never came, which may have followed a store the pedal made. Worker thread. The default takes
        storeCurrentCell's word: a family whose stores get no answer has no store in doubt.
    */
    virtual StoreAnswer storeCurrentCellAnswered (bool immediate);

    /** On a worker thread: reads the cell from the pedal into the program's copy, within the family's reply wait;
        false when no whole answer came. A family that reads a cell back through the pedal's word (askPedalsWord)
        reads nothing here.
    */
    virtual bool readCellFromPedal (int) { return false; }

    KivDeviceManager* getDeviceManager() const { return deviceManager.get(); }
    const juce::String& getDeviceName() const { return deviceName; }
    void setDeviceName (const juce::String& name) { deviceName = name; }
    juce::uint8 getDeviceId() const { return deviceId; }
    juce::uint8 getDeviceSubType() const { return deviceSubType; }
    const juce::String& getFirmwareVersion() const { return firmwareVersion; }
    int getInputIndex() const { return inputIndex; }
    int getOutputIndex() const { return outputIndex; }

    /** Guards the cell data, the current cell, the identity fields and the send queue. Recursive. Code
        outside the device that changes a cell in several steps holds it around all of them.
    */
    juce::CriticalSection& getLock() const { return deviceLock; }

    /** Told by a job that rearranges the pedal's patches (a move, a swap) when it gives the program's copy of the
        cell another cell's patch; under the device lock. A copy of the cell taken before is of a patch that now
        lives in another cell: written back, it would replace the patch the cell holds.
    */
    void notePatchMovedInto (int cell) { ++patchesMovedInto[cell]; }

    /** How many times another cell's patch was moved into the cell (notePatchMovedInto); under the device lock. */
    int getPatchesMovedInto (int cell) const
    {
        const auto found = patchesMovedInto.find (cell);
        return found != patchesMovedInto.end() ? found->second : 0;
    }

    //==============================================================================
    void selectPreviousCell (int index);
    void selectNextCell (int index);
    void selectPreviousBank (int index);
    void selectNextBank (int index);
    void selectCellInCurrentBank (int position);

    /** Counted hold of the pedal's editor mode: the first hold switches it on, the last release off. A
        switch that fails is undone, so the next hold tries again; a release without a hold does nothing.
    */
    void holdEditorMode (bool hold, bool immediate);
    int getEditorModeHoldCount() const { return editorModeHoldCount.load(); }

    /** Tells the device manager of an event (a NotificationCode) on the message thread, later; safe from
        any thread. Dropped when the device has gone by then or the manager's current device is not open.
    */
    void notifyDeviceManagerAsync (int code);

    /** Set by a backup restore while it runs on this device. */
    bool isRestoring() const { return restoring.load(); }
    void setRestoring (bool shouldBeRestoring) { restoring = shouldBeRestoring; }

    /** True while a busy guard exists: the silence check and the keepalive probes stand still. */
    bool isBusy() const;

    /** Milliseconds of KivClock: the last send to the pedal, and the last sign of life from it. */
    juce::uint32 getLastSendTime() const { return lastSendTime.load(); }
    juce::uint32 getLastActivityTime() const { return lastActivityTime.load(); }

    /** Kept by the rhythm popup when it closes. */
    static void setLastRhythmSettings (int first, int second);

protected:
    /** Busy guards count here; the last-activity time is stamped with every change. */
    void changeBusyCount (int delta);

    /** Forgets the identity and the port indices, under the device lock. */
    void forgetIdentity();

    /** Cells as the default operations keep them; families that hold more keep their own. */
    juce::Array<std::shared_ptr<KivRawPresetData>> cells;

    std::atomic<int> editorModeHoldCount{ 0 };
    // A job or a completion still under way may keep a device past its manager, at a quit: it finds no manager
    // then, not a freed one.
    juce::WeakReference<KivDeviceManager> deviceManager;
    std::shared_ptr<KivEffectFactory> effectFactory;
    std::shared_ptr<KivDescManager> descManager;
    std::shared_ptr<KivFileManager> fileManager;

    int inputIndex = -1;
    int outputIndex = -1;

    juce::uint8 deviceId;
    juce::uint8 deviceSubType = 255;
    juce::String firmwareVersion;
    juce::String deviceName;
    mutable juce::CriticalSection deviceLock;
    std::atomic<bool> restoring{ false };
    std::atomic<juce::uint32> lastSendTime{ 0 };
    const std::shared_ptr<BusyState> busyState = std::make_shared<BusyState>();
    std::atomic<juce::uint32>& lastActivityTime = busyState->lastActivity;

    std::atomic<int> currentCell{ -1 };
    std::map<int, int> patchesMovedInto;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivDevice)
    JUCE_DECLARE_NON_COPYABLE (KivDevice)
};

//==============================================================================
// The guards and the hold they use are inline, so that the model library can use them without linking
// the device library.

inline KivDevice::ScopedMemoryLock::ScopedMemoryLock (KivDevice* d)
    : device (d)
{
    if (d != nullptr)
        d->lockDeviceMemory (false);
}

inline KivDevice::ScopedMemoryLock::~ScopedMemoryLock()
{
    if (auto* d = device.get())
        d->lockDeviceMemory (true);
}

inline KivDevice::ScopedEditorMode::ScopedEditorMode (KivDevice* d)
    : device (d)
{
    if (d != nullptr)
        d->holdEditorMode (true, false);
}

inline KivDevice::ScopedEditorMode::~ScopedEditorMode()
{
    if (auto* d = device.get())
        d->holdEditorMode (false, false);
}

inline void KivDevice::holdEditorMode (bool hold, bool immediate)
{
    const auto step = [hold] (int count) { return juce::jmax (0, hold ? count + 1 : count - 1); };

    auto old = editorModeHoldCount.load();
    int count = 0;

    do
        count = step (old);
    while (! editorModeHoldCount.compare_exchange_weak (old, count));

    if ((count > 0) == (old > 0))
        return;

    if (switchEditorMode (hold, immediate).failed())
    {
        // Undo the step, so that the next hold tries the switch again.
        auto now = editorModeHoldCount.load();
        int undone = 0;

        do
            undone = juce::jmax (0, hold ? now - 1 : now + 1);
        while (! editorModeHoldCount.compare_exchange_weak (now, undone));
    }
}

} // namespace dori
