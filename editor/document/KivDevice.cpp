#include "editor/document/KivDevice.h"

#include "editor/document/KivClock.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/document/KivDocumentParts.h"

namespace dori
{

namespace
{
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
    // A restore context still held selects a cell on the device when it goes: before the rest.
    fileManager.reset();
    forgetIdentity();

    // The store writes its file at the end, with this device's name and under its lock: it goes first.
    descManager.reset();
    effectFactory.reset();
    masterReference.clear();
}

//==============================================================================
std::shared_ptr<KivEffectFactory> KivDevice::createEffectFactory()
{
    return {};
}

std::shared_ptr<KivDescManager> KivDevice::createDescManager()
{
    return KivDocumentParts::get()->createDescManager (*this);
}

juce::Result KivDevice::openDevice (int, int, bool)
{
    return juce::Result::fail ("Unable to open \"" + deviceName + "\" for reading");
}

void KivDevice::closeDevice()
{
    forgetIdentity();
}

juce::String KivDevice::getPatchNameCharacters() const
{
    return "0123456789!#$%&'()+,-.:=@[]^_~{} ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
}

bool KivDevice::isCurrentCellValid() const
{
    const auto cell = getCurrentCell();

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

    if (cell < 0 || cell >= getCellCount() || descManager == nullptr)
        return {};

    return KivDocumentParts::get()->getDescription (*descManager, cell);
}

void KivDevice::setCellDescription (int cell, const juce::String& description)
{
    const juce::ScopedLock sl (deviceLock);

    if (cell >= 0 && cell < getCellCount())
        if (auto& store = getDescManager())
            KivDocumentParts::get()->setDescription (*store, cell, description);
}

void KivDevice::setCellRawData (int cell, const std::shared_ptr<KivRawPresetData>& data)
{
    const juce::ScopedLock sl (deviceLock);

    // A device without a MIDI side keeps a cell for every index of its count; the pedal classes keep only
    // the list made at opening.
    if (cell < 0 || cell >= getCellCount())
        return;

    while (cells.size() <= cell)
        cells.add (nullptr);

    cells.set (cell, data);
}

const std::shared_ptr<KivRawPresetData>& KivDevice::getCellRawData (int cell)
{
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

    if (effectFactory == nullptr)
    {
        effectFactory = createEffectFactory();

        if (effectFactory != nullptr)
            KivDocumentParts::get()->prepareEffectFactory (*effectFactory);
    }

    return effectFactory;
}

KivFileManager* KivDevice::getFileManager()
{
    const juce::ScopedLock sl (deviceLock);

    if (fileManager == nullptr)
        fileManager = KivDocumentParts::get()->createFileManager (*this);

    return fileManager.get();
}

std::shared_ptr<KivDescManager>& KivDevice::getDescManager()
{
    const juce::ScopedLock sl (deviceLock);

    if (descManager == nullptr)
    {
        descManager = createDescManager();
        initDescManager (descManager);

        // Without this the store would write empty texts over the user's saved descriptions at closing.
        if (descManager != nullptr)
            KivDocumentParts::get()->loadDescriptions (*descManager);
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

    if (perBank < 2)
    {
        selectPreviousCell (index);
        return;
    }

    const auto bank = index / perBank;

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

    if (bank < banks - 1)
        selectCell (perBank * (bank + 1), false);
}

void KivDevice::selectCellInCurrentBank (int position)
{
    const auto perBank = juce::jmax (1, getCellsPerBank());
    const auto current = getCurrentCell();
    const auto target = position + (current / perBank) * perBank;

    if (target != current)
        selectCell (target, false);
}

//==============================================================================
void KivDevice::notifyDeviceManagerAsync (int code)
{
    juce::WeakReference<KivDevice> weakThis (this);

    juce::MessageManager::callAsync (
        [weakThis, code]
        {
            auto* device = weakThis.get();

            if (device == nullptr)
                return;

            auto* manager = device->getDeviceManager();

            if (manager == nullptr)
                return;

            // A connection lost by a device that is not the manager's current one (a pedal still being read as it
            // opens) is that device's own: the manager would close its current device, another pedal, as lost.
            if (code == connectionLost && manager->getCurrentDevice().get() != device)
                return;

            // The manager asks its own current device whether it is open, not the one that posted.
            manager->handleDeviceNotification (code);
        });
}

bool KivDevice::isBusy() const
{
    return busyState->count.load() > 0;
}

void KivDevice::changeBusyCount (int delta)
{
    busyState->count += delta;
    lastActivityTime = KivClock::getMillisecondCounter();
}

std::shared_ptr<void> KivDevice::holdBusyState (std::shared_ptr<BusyState> state)
{
    if (state == nullptr)
        return {};

    ++state->count;
    state->lastActivity = KivClock::getMillisecondCounter();
    auto* held = state.get();

    return std::shared_ptr<void> (held,
                                  [state = std::move (state)] (void*)
                                  {
                                      --state->count;
                                      state->lastActivity = KivClock::getMillisecondCounter();
                                  });
}

std::shared_ptr<void> KivDevice::holdJob() const
{
    return holdJob (busyState);
}

std::shared_ptr<void> KivDevice::holdJob (std::shared_ptr<BusyState> state)
{
    if (state == nullptr)
        return {};

    auto busy = holdBusyState (state);
    ++state->jobs;
    auto* held = state.get();

    return std::shared_ptr<void> (held,
                                  [state = std::move (state), busy = std::move (busy)] (void*) mutable
                                  {
                                      --state->jobs;
                                      busy.reset();
                                  });
}

//==============================================================================
juce::uint32 KivDevice::askPedalsWord (int, bool, juce::uint32)
{
    return 0;
}

KivDevice::PedalsWord KivDevice::getPedalsWord (juce::uint32) const
{
    return {};
}

KivDevice::PedalsWord KivDevice::awaitPedalsWord (int cell, bool readCell, juce::uint32 since,
                                                  const std::function<bool()>& shouldStop)
{
    std::vector<juce::uint32> asked;
    PedalsWord answer;

    // Every ask left after the same point: the answer to any of them, a late one too, tells what the pedal did.
    const auto firstAnswer = [this, &asked]
    {
        for (auto question : asked)
            if (auto word = getPedalsWord (question); word.answered)
                return word;

        return PedalsWord();
    };

    for (int ask = 0; ask < pedalsWordAsks && ! answer.answered; ++ask)
    {
        const auto question = askPedalsWord (cell, readCell, since);

        if (question == 0)
        {
            answer.answered = true;
            answer.cellNow = cell;
            break;
        }

        asked.push_back (question);

        // Real time: the worker's own wait, which a clock standing still in a test must not make endless.
        const auto askedAt = juce::Time::getMillisecondCounter();

        while (juce::Time::getMillisecondCounter() - askedAt < (juce::uint32)pedalsWordRetryMs)
        {
            answer = firstAnswer();

            if (answer.answered || (shouldStop != nullptr && shouldStop()) || ! isDeviceOpen())
                break;

            juce::Thread::sleep (2);
        }

        if (! answer.answered && ((shouldStop != nullptr && shouldStop()) || ! isDeviceOpen()))
            break;
    }

    for (auto question : asked)
        forgetPedalsWord (question);

    return answer;
}

KivDevice::StoreAnswer KivDevice::storeCurrentCellAnswered (bool immediate)
{
    return storeCurrentCell (immediate) ? StoreAnswer::taken : StoreAnswer::notTaken;
}

//==============================================================================
void KivDevice::forgetIdentity()
{
    const juce::ScopedLock sl (deviceLock);

    deviceId = 0;
    deviceSubType = 255;
    firmwareVersion = {};
    inputIndex = -1;
    outputIndex = -1;
}

} // namespace dori
