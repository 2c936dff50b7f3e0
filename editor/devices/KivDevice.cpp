/*
 * Supplies the default behaviour of a pedal device: it keeps raw cell data, steps the selection
 * through cells and banks, and owns the MIDI ports. The effect catalogue, file manager and
 * description store are built on first request, under the device lock. Ports arrive through
 * setPorts and leave through closePorts, which also forgets the device's identity. Where both
 * locks are needed, the output lock is taken inside the device lock.
 */
#include "editor/devices/KivDevice.h"

#include "editor/devices/KivClock.h"
#include "editor/devices/KivDeviceManager.h"
#include "editor/devices/MidiInputPort.h"
#include "editor/devices/MidiOutputPort.h"
#include "editor/model/KivDescManager.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivRawPresetData.h"

namespace dori
{

namespace
{
// Kept outside the class, so every device shares these values and they outlive each one.
std::atomic<int> lastRhythmFirst{ 0 };
std::atomic<int> lastRhythmSecond{ 0 };
} // namespace

//==============================================================================
KivDevice::KivDevice (KivDeviceManager* manager, const juce::String& name, juce::uint8 id)
    : deviceManager (manager)
    , deviceId (id)
    , deviceName (name)
{
    // The master is made here, once, so that the MIDI thread and workers only ever copy it: making it on
    // first use from two threads at once would race.
    masterReference.getSharedPointer (this);
}

KivDevice::~KivDevice()
{
    // A restore context still held selects a cell on the device when it goes: while the device is whole.
    fileManager.reset();
    // This resets the id and firmware version but leaves deviceName, which the description store
    // still needs below.
    closePorts();

    // The store writes its file at the end, with this device's name and under its lock: it goes first.
    descManager.reset();
    effectFactory.reset();
    // From here weak references yield null, so notifications still queued by
    // notifyDeviceManagerAsync do nothing.
    masterReference.clear();
}

//==============================================================================
std::shared_ptr<KivEffectFactory> KivDevice::createEffectFactory()
{
    // With no factory made here, getEffectFactory returns an empty pointer and asks again on each
    // call.
    return {};
}

std::shared_ptr<KivDescManager> KivDevice::createDescManager()
{
    return std::make_shared<KivDescManager> (this);
}

juce::Result KivDevice::openDevice (int, int, bool)
{
    return juce::Result::fail ("Unable to open \"" + deviceName + "\" for reading");
}

void KivDevice::closeDevice()
{
    closePorts();
}

bool KivDevice::isDeviceOpen() const
{
    // Needs no device lock: the input is read through its atomic raw pointer, the output under its
    // own spin lock.
    return midiInputRaw.load() != nullptr && getOutputPort() != nullptr;
}

juce::String KivDevice::getPatchNameCharacters() const
{
    return "0123456789!#$%&'()+,-.:=@[]^_~{} ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
}

bool KivDevice::isCurrentCellValid() const
{
    const auto cell = getCurrentCell();

    // The initial cell of -1 fails this test, leaving the answer to isCurrentCellExtra.
    if (cell >= 0 && cell < getCellCount())
        return true;

    return isCurrentCellExtra();
}

juce::String KivDevice::getCellName (int cell)
{
    return "Cell " + getCellNumberText (cell) + " name";
}

juce::String KivDevice::getCellDescription (int cell)
{
    const juce::ScopedLock sl (deviceLock);

    // Tests the member instead of calling getDescManager, so reading a description never creates
    // the store; until something else has, the text is empty.
    if (cell < 0 || cell >= getCellCount() || descManager == nullptr)
        return {};

    return descManager->getDescription (cell);
}

void KivDevice::setCellDescription (int cell, const juce::String& description)
{
    const juce::ScopedLock sl (deviceLock);

    // Unlike the getter, this creates the store when needed. The nested locking in getDescManager
    // works because the device lock is recursive.
    if (cell >= 0 && cell < getCellCount())
        if (auto& store = getDescManager())
            store->setDescription (cell, description);
}

void KivDevice::setCellRawData (int cell, const std::shared_ptr<KivRawPresetData>& data)
{
    const juce::ScopedLock sl (deviceLock);

    // A device without a MIDI side keeps a cell for every index of its count; the pedal classes keep only
    // the list made at opening.
    if (cell < 0 || cell >= getCellCount())
        return;

    // Fills the gap with null entries: storing cell 5 in an empty list first makes six entries.
    while (cells.size() <= cell)
        cells.add (nullptr);

    cells.set (cell, data);
}

const std::shared_ptr<KivRawPresetData>& KivDevice::getCellRawData (int cell)
{
    // Gives the out-of-range case something lasting to refer to. Otherwise the reference points
    // into the cell list, which setCellRawData may grow, so a caller should hold the device lock
    // while using it.
    static const std::shared_ptr<KivRawPresetData> none;
    const juce::ScopedLock sl (deviceLock);

    if (cell < 0 || cell >= getCellCount() || cell >= cells.size())
        return none;

    return cells.getReference (cell);
}

void KivDevice::getLastRhythmSettings (int& first, int& second) const
{
    first = lastRhythmFirst.load();
    second = lastRhythmSecond.load();
}

void KivDevice::setLastRhythmSettings (int first, int second)
{
    lastRhythmFirst = first;
    lastRhythmSecond = second;
}

juce::Result KivDevice::switchEditorMode (bool on, bool)
{
    setEditorMode (on);
    return juce::Result::ok();
}

//==============================================================================
std::shared_ptr<KivEffectFactory>& KivDevice::getEffectFactory()
{
    const juce::ScopedLock sl (deviceLock);

    // Testing and creating under one lock keeps two threads from building two catalogues.
    if (effectFactory == nullptr)
    {
        effectFactory = createEffectFactory();

        if (effectFactory != nullptr)
        {
            effectFactory->initialize();
            effectFactory->loadRanks();
        }
    }

    return effectFactory;
}

KivFileManager* KivDevice::getFileManager()
{
    const juce::ScopedLock sl (deviceLock);

    if (fileManager == nullptr)
        fileManager = std::make_unique<KivFileManager> (this);

    return fileManager.get();
}

std::shared_ptr<KivDescManager>& KivDevice::getDescManager()
{
    const juce::ScopedLock sl (deviceLock);

    if (descManager == nullptr)
    {
        descManager = createDescManager();
        // Called even when createDescManager returned null, so an override must cope with that. It
        // receives the pointer by reference and may replace it, hence the null test afterwards.
        initDescManager (descManager);

        // Without this the store would write empty texts over the user's saved descriptions at closing.
        if (descManager != nullptr)
            descManager->loadDescriptions();
    }

    return descManager;
}

//==============================================================================
void KivDevice::selectPreviousCell (int index)
{
    if (index > 0)
        selectCell (index - 1, false);
}

void KivDevice::selectNextCell (int index)
{
    if (index < getCellCount() - 1)
        selectCell (index + 1, false);
}

void KivDevice::selectPreviousBank (int index)
{
    const auto perBank = getCellsPerBank();

    // Without real banks a bank step becomes a single cell step.
    if (perBank < 2)
    {
        selectPreviousCell (index);
        return;
    }

    const auto bank = index / perBank;

    // Lands on the first cell of the previous bank, not the same position in it: with 10 per bank,
    // index 37 is in bank 3 and selects 20. In bank 0 nothing happens.
    if (bank >= 1)
        selectCell (perBank * (bank - 1), false);
}

void KivDevice::selectNextBank (int index)
{
    const auto perBank = getCellsPerBank();

    if (perBank < 2)
    {
        if (index < getCellCount() - 1)
            selectCell (index + 1, false);

        return;
    }

    const auto bank = index / perBank;
    const auto banks = getCellCount() / perBank;

    // With 100 cells in banks of 10, index 37 selects 40, while index 95 is in bank 9, the last,
    // and stays.
    if (bank < banks - 1)
        selectCell (perBank * (bank + 1), false);
}

void KivDevice::selectCellInCurrentBank (int position)
{
    // The lower limit of 1 prevents a division by zero for devices that report no banks.
    const auto perBank = juce::jmax (1, getCellsPerBank());
    const auto current = getCurrentCell();
    // Integer division finds the bank's first cell: position 4 with current cell 37 and 10 per
    // bank gives 4 + 30 = 34.
    const auto target = position + (current / perBank) * perBank;

    if (target != current)
        selectCell (target, false);
}

//==============================================================================
void KivDevice::notifyDeviceManagerAsync (int code)
{
    // The callback runs later on the message thread, when the device may be gone, so it holds a
    // weak reference rather than this.
    juce::WeakReference<KivDevice> weakThis (this);

    juce::MessageManager::callAsync (
        [weakThis, code]
        {
            auto* device = weakThis.get();

            if (device == nullptr)
                return;

            // The manager asks its own current device whether it is open, not the one that posted.
            if (auto* manager = device->getDeviceManager())
                manager->handleDeviceNotification (code);
        });
}

bool KivDevice::isBusy() const
{
    const juce::ScopedLock sl (busyLock);
    return busyCount > 0;
}

void KivDevice::changeBusyCount (int delta)
{
    const juce::ScopedLock sl (busyLock);
    busyCount += delta;
    // Refreshed when the count falls as well as when it rises, so the time also marks the end of
    // work.
    lastActivityTime = KivClock::getMillisecondCounter();
}

//==============================================================================
void KivDevice::setPorts (int newInputIndex, std::unique_ptr<MidiInputPort> input, int newOutputIndex,
                          std::shared_ptr<MidiOutputPort> output)
{
    const juce::ScopedLock sl (deviceLock);

    inputIndex = newInputIndex;
    outputIndex = newOutputIndex;

    midiInput = std::move (input);
    // Mirrors the owning pointer for isDeviceOpen; it must change together with midiInput.
    midiInputRaw = midiInput.get();

    const juce::SpinLock::ScopedLockType ol (outputLock);
    midiOutput = std::move (output);
}

std::shared_ptr<MidiOutputPort> KivDevice::getOutputPort() const
{
    const juce::SpinLock::ScopedLockType ol (outputLock);
    // The returned copy shares ownership, so a sender can finish with the port even if closePorts
    // lets go of it meanwhile.
    return midiOutput;
}

void KivDevice::closePorts()
{
    std::unique_ptr<MidiInputPort> input;
    std::shared_ptr<MidiOutputPort> output;

    {
        const juce::ScopedLock sl (deviceLock);

        // Moving the ports out leaves the members null, so a second call, as from the destructor
        // after closeDevice, finds nothing to stop.
        input = std::move (midiInput);
        midiInputRaw = nullptr;

        {
            const juce::SpinLock::ScopedLockType ol (outputLock);
            output = std::move (midiOutput);
        }

        deviceId = 0;
        deviceSubType = 255;
        firmwareVersion = {};
        inputIndex = -1;
        outputIndex = -1;
    }

    // The input is stopped and deleted outside the device lock: its thread may be waiting for that lock in
    // a reply handler, and stopping may wait for that thread.
    if (input != nullptr)
    {
        // Holds the caller for at least 30 ms, plus the time stop takes; without an input both are
        // skipped.
        juce::Thread::sleep (30);
        input->stop();
    }

    input.reset();
    // Drops only this share of the output, which is deleted once the last copy from getOutputPort
    // goes.
    output.reset();
}

} // namespace dori
