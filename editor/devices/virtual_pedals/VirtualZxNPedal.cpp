/*
 * Simulates a pedal on a worker thread of its own. A message from the program is logged and queued
 * in incoming; the worker passes it to the dispatcher, and answers go through reply and schedule
 * into outgoing, from which the same worker sends them once they are due. Cells, files and fault
 * counters are under stateLock, the queues under queueMutex and the log under logLock. Code that
 * needs both of the first two must take stateLock before queueMutex, or the worker and a caller
 * can block each other.
 */
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"

#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/devices/virtual_pedals/VirtualZxNMessage.h"
#include "editor/document/KivClock.h"

#include <algorithm>
#include <chrono>

namespace dori
{

namespace
{
using Message = VirtualZxNMessage;

// The layouts the pedals start with. The n pedals' cells span MIDI banks of 100; the FOUR pedals' real layout
// is not known, so theirs is a plausible one (and every figure can be changed through the configuration).
const VirtualZxNPedal::Model models[] = {
    { "V5i", 0, 200, 4, 100, 9, 1, 1, 0x400000 },  { "V3e", 2, 150, 3, 100, 7, 2, 1, 0x400000 },
    { "V3Az", 3, 150, 3, 100, 7, 4, 1, 0x400000 }, { "V3i", 4, 150, 3, 100, 7, 8, 1, 0x400000 },
    { "Z1u", 12, 60, 3, 100, 5, 16, 2, 0x200000 }, { "R1Uv", 13, 60, 3, 100, 5, 32, 2, 0x200000 },
    { "V1a", 14, 60, 3, 100, 5, 64, 2, 0x200000 }, { "R1Ov", 15, 60, 3, 100, 5, 128, 2, 0x200000 },
};

constexpr int tunerReportIntervalMs = 100;

// Arrival times, due times and time-outs are compared with one another, so they must all come from
// this one clock, in milliseconds with fractions.
double getRealTime()
{
    return juce::Time::getMillisecondCounterHiRes();
}

} // namespace

//==============================================================================
const VirtualZxNPedal::Model* VirtualZxNPedal::findModel (const juce::String& name)
{
    // The result points into the static table, so it stays valid and must not be freed. An unknown
    // name gives null, to be tested before the model is handed to makeConfig.
    for (auto& m : models)
        if (name.equalsIgnoreCase (m.name))
            return &m;

    return nullptr;
}

juce::StringArray VirtualZxNPedal::getModelNames()
{
    juce::StringArray names;

    for (auto& m : models)
        names.add (m.name);

    return names;
}

VirtualZxNPedal::Config VirtualZxNPedal::makeConfig (const Model& model, const juce::String& firmware)
{
    // The patch size, tempo and reply latency keep the defaults of Config (736, 120 and 0), since
    // a model has no figures for them.
    Config c;
    c.modelName = model.name;
    c.subType = model.subType;
    c.firmware = firmware;
    c.cellCount = model.cellCount;
    c.cellsPerBank = model.cellsPerBank;
    c.cellsPerMidiBank = model.cellsPerMidiBank;
    c.maxUnits = model.maxUnits;
    c.modelMask = model.modelMask;
    c.familyType = model.familyType;
    c.totalMemory = model.totalMemory;
    return c;
}

//==============================================================================
VirtualZxNPedal::VirtualZxNPedal (std::shared_ptr<VirtualMidiPortPair> portPair, const Config& c)
    : config (c)
    , ports (std::move (portPair))
    , fileSystem (c.totalMemory, [this] (const juce::String& what) { noteWrite (what); })
{
    // Stops in debug builds only. The pair is used unconditionally further down, so the caller
    // must pass a real one.
    jassert (ports != nullptr);

    // A patch's position in the vector is its cell number. Other methods check a number against
    // config.cellCount and then index the vector, so the two sizes must agree.
    for (int cell = 0; cell < config.cellCount; ++cell)
        cells.push_back (VirtualZxNContent::makePatch (config, cell));

    // Without cells the edit buffer stays empty, because front on an empty vector is undefined.
    if (! cells.empty())
        editBuffer = cells.front();

    // The files stored here count against the total memory, so they reduce what getAvailableMemory
    // reports from the start.
    fileSystem.setFile (VirtualZxNContent::effectListName, VirtualZxNContent::makeEffectList (config));

    for (const auto& module : VirtualZxNContent::getModuleFiles (config))
        if (module.installed)
            fileSystem.setFile (module.name, module.bytes);

    tempo = config.tempo;
    replyLatency = juce::jmax (0, config.replyLatency);

    // The thread starts once the state it works on is filled, and the pair learns of the pedal
    // last, so that no request comes in before there is a worker to take it.
    worker = std::thread ([this] { run(); });
    ports->setDevice (this);
}

VirtualZxNPedal::~VirtualZxNPedal()
{
    // Detaching waits for a send in progress; after it nothing new arrives, and the thread can end.
    ports->setDevice (nullptr);

    {
        // The flag changes under the mutex, so the worker cannot test it, miss the notification
        // and then sleep for good. Messages still waiting for their due time are dropped.
        const std::lock_guard<std::mutex> lock (queueMutex);
        stopping = true;
    }

    queueCondition.notify_all();
    // The worker uses the members, so it must have ended before they are destroyed. Destroying a
    // thread that is still joinable would terminate the process.
    worker.join();
}

//==============================================================================
bool VirtualZxNPedal::isEditorMode() const
{
    const juce::ScopedLock sl (stateLock);
    return editorMode;
}

bool VirtualZxNPedal::isHoldMode() const
{
    const juce::ScopedLock sl (stateLock);
    return holdMode;
}

bool VirtualZxNPedal::isMemoryHeld() const
{
    const juce::ScopedLock sl (stateLock);
    return memoryHeld;
}

int VirtualZxNPedal::getMemoryHoldRequests() const
{
    const juce::ScopedLock sl (stateLock);
    return memoryHoldRequests;
}

int VirtualZxNPedal::getMemoryReleaseRequests() const
{
    const juce::ScopedLock sl (stateLock);
    return memoryReleaseRequests;
}

bool VirtualZxNPedal::isTunerOn() const
{
    return tunerOn.load();
}

int VirtualZxNPedal::getTempo() const
{
    const juce::ScopedLock sl (stateLock);
    return tempo;
}

int VirtualZxNPedal::getCurrentCell() const
{
    const juce::ScopedLock sl (stateLock);
    return currentCell;
}

int VirtualZxNPedal::getParameterValue (int unit, int position) const
{
    const juce::ScopedLock sl (stateLock);
    const auto it = parameters.find ({ unit, position });
    return it != parameters.end() ? it->second : -1;
}

int VirtualZxNPedal::getFlushCount() const
{
    const juce::ScopedLock sl (stateLock);
    return fileSystem.getFlushCount();
}

int VirtualZxNPedal::getOpenFileCount() const
{
    const juce::ScopedLock sl (stateLock);
    return fileSystem.getOpenFileCount();
}

juce::MemoryBlock VirtualZxNPedal::getEditBuffer() const
{
    const juce::ScopedLock sl (stateLock);
    return editBuffer;
}

juce::MemoryBlock VirtualZxNPedal::getCellPatch (int cell) const
{
    const juce::ScopedLock sl (stateLock);
    // Returns a copy made under the lock, so later writes to the cell do not reach the caller. A
    // number out of range gives an empty block.
    return juce::isPositiveAndBelow (cell, (int)cells.size()) ? cells[(size_t)cell] : juce::MemoryBlock();
}

bool VirtualZxNPedal::setCellPatch (int cell, const juce::MemoryBlock& patch)
{
    // Needs no lock, since config never changes after construction.
    if (! juce::isPositiveAndBelow (cell, config.cellCount) || (int)patch.getSize() != config.patchSize)
        return false;

    const juce::ScopedLock sl (stateLock);
    // Only the stored cell changes. The edit buffer keeps its content even when this is the
    // current cell, until the cell is selected again.
    cells[(size_t)cell] = patch;
    return true;
}

juce::StringArray VirtualZxNPedal::getFileNames() const
{
    const juce::ScopedLock sl (stateLock);
    return fileSystem.getFileNames();
}

bool VirtualZxNPedal::hasFile (const juce::String& name) const
{
    const juce::ScopedLock sl (stateLock);
    return fileSystem.hasFile (name);
}

juce::MemoryBlock VirtualZxNPedal::getFile (const juce::String& name) const
{
    const juce::ScopedLock sl (stateLock);
    return fileSystem.getFile (name);
}

void VirtualZxNPedal::setFile (const juce::String& name, const juce::MemoryBlock& content)
{
    const juce::ScopedLock sl (stateLock);
    fileSystem.setFile (name, content);
}

bool VirtualZxNPedal::removeFile (const juce::String& name)
{
    const juce::ScopedLock sl (stateLock);
    return fileSystem.removeFile (name);
}

juce::uint32 VirtualZxNPedal::getAvailableMemory() const
{
    const juce::ScopedLock sl (stateLock);
    return fileSystem.getAvailableMemory();
}

//==============================================================================
bool VirtualZxNPedal::sendFootswitchSelection (int cell)
{
    if (! juce::isPositiveAndBelow (cell, config.cellCount))
        return false;

    selectCell (cell);

    // For cell 120 with 3 cells to a bank and 100 to a MIDI bank, addressOf gives MIDI bank 1,
    // bank 6 and index 2, so the messages are B0 00 01, B0 20 06 and C0 02.
    int midiBank = 0, bank = 0, index = 0;

    {
        const juce::ScopedLock sl (stateLock);
        addressOf (cell, midiBank, bank, index);
    }

    // The MIDI bank too: without it a cell of the second hundred would be reported as one of the first.
    schedule (juce::MidiMessage::controllerEvent (1, 0x00, midiBank & 0x7F), getRealTime());
    schedule (juce::MidiMessage::controllerEvent (1, 0x20, bank & 0x7F), getRealTime());
    // The program change goes last, because it picks a cell within the bank that the two
    // controllers have set. Its due time is equal or later, so outgoing keeps this order.
    schedule (juce::MidiMessage::programChange (1, index & 0x7F), getRealTime());
    return true;
}

void VirtualZxNPedal::sendParameterReport (int unit, int position, int value)
{
    // The value is split into two 7-bit bytes, low first: 250 goes out as 7A 01. The masks keep
    // every data byte below 80, as SysEx requires.
    const auto block = Message::finished (Message::ownMessage (
        { 0x64, 0x03, 0x00, unit & 0x7F, position & 0x7F, value & 0x7F, (value >> 7) & 0x7F, 0, 0, 0 }));
    schedule (juce::MidiMessage (block.getData(), (int)block.getSize()), getRealTime());
}

void VirtualZxNPedal::sendMessage (const juce::MidiMessage& message)
{
    schedule (message, getRealTime());
}

//==============================================================================
void VirtualZxNPedal::setSilent (bool shouldBeSilent)
{
    // Stops new replies in reply and the tuner reports in run, but messages already in outgoing
    // still leave. The notification makes a sleeping worker work out its next wake-up afresh.
    silent = shouldBeSilent;
    queueCondition.notify_all();
}

void VirtualZxNPedal::setSilentFrom (int command, int after)
{
    const juce::ScopedLock sl (stateLock);
    // Shares silenceFaults with setUnpluggedAfter; the stored value tells whether the cable goes
    // before or after the request is worked on.
    silenceFaults.add (command, unpluggedBefore, 1, after);
}

void VirtualZxNPedal::setUnpluggedAfter (int command, int after)
{
    const juce::ScopedLock sl (stateLock);
    silenceFaults.add (command, unpluggedAfter, 1, after);
}

void VirtualZxNPedal::turnBeforeRequest (int requestsFirst, std::function<void()> turn)
{
    requestTurn.set (requestsFirst, std::move (turn));
}

bool VirtualZxNPedal::hasTurned() const
{
    return requestTurn.hasTurned();
}

void VirtualZxNPedal::dropNextReplies (int count)
{
    const juce::ScopedLock sl (stateLock);
    // Replaces the count still left and does not add to it, so 0 or a negative number cancels the
    // drops.
    repliesToDrop = juce::jmax (0, count);
}

void VirtualZxNPedal::setReplyLatency (int milliseconds)
{
    const juce::ScopedLock sl (stateLock);
    // The latency is added when a reply is queued, so replies already in outgoing keep their old
    // due time.
    replyLatency = juce::jmax (0, milliseconds);
}

void VirtualZxNPedal::setShortInfoReplies (int count)
{
    const juce::ScopedLock sl (stateLock);
    shortInfoReplies = juce::jmax (0, count);
}

void VirtualZxNPedal::corruptNextPatchCrcs (int count)
{
    const juce::ScopedLock sl (stateLock);
    patchCrcsToCorrupt = juce::jmax (0, count);
}

void VirtualZxNPedal::corruptNextChunkCrcs (int count)
{
    const juce::ScopedLock sl (stateLock);
    fileSystem.corruptNextChunkCrcs (count);
}

void VirtualZxNPedal::sendZeroByteChunks (int count)
{
    const juce::ScopedLock sl (stateLock);
    fileSystem.sendZeroByteChunks (count);
}

void VirtualZxNPedal::setAcknowledgementFault (int command, int code, int count, int after)
{
    const juce::ScopedLock sl (stateLock);
    acknowledgementFaults.add (command, code, count, after);
}

void VirtualZxNPedal::loseAcknowledgements (int command, int count, int after)
{
    const juce::ScopedLock sl (stateLock);
    lostAcknowledgements.add (command, 1, count, after);
}

void VirtualZxNPedal::setFileSystemFault (int subCommand, int status, int count, int after)
{
    const juce::ScopedLock sl (stateLock);
    fileSystem.setFault (subCommand, status, count, after);
}

void VirtualZxNPedal::setWriteFault (const juce::String& fileName, int status)
{
    const juce::ScopedLock sl (stateLock);
    fileSystem.setWriteFault (fileName, status);
}

void VirtualZxNPedal::setFileFault (int subCommand, const juce::String& fileName, int status)
{
    const juce::ScopedLock sl (stateLock);
    fileSystem.setFileFault (subCommand, fileName, status);
}

void VirtualZxNPedal::sendStrayBeforeReplies (Stray kind, int count)
{
    const juce::ScopedLock sl (stateLock);
    // Kind and count change under one lock, so reply cannot combine a new count with an old kind.
    strayKind = kind;
    straysToSend = juce::jmax (0, count);
}

void VirtualZxNPedal::setReportedBankSizes (int cellsInBank, int cellsInMidiBank)
{
    const juce::ScopedLock sl (stateLock);
    // 0 is a size in its own right here, so "not set" is -1. The clamp means that a negative
    // argument becomes 0 and does not bring the pedal's own sizes back.
    reportedCellsPerBank = juce::jmax (0, cellsInBank);
    reportedCellsPerMidiBank = juce::jmax (0, cellsInMidiBank);
}

void VirtualZxNPedal::setStrictMemoryHold (bool strict)
{
    const juce::ScopedLock sl (stateLock);
    strictMemoryHold = strict;
}

juce::StringArray VirtualZxNPedal::getMemoryHoldViolations() const
{
    const juce::ScopedLock sl (stateLock);
    return violations;
}

//==============================================================================
std::vector<VirtualZxNPedal::LogEntry> VirtualZxNPedal::getLog() const
{
    // The log has its own lock, so reading it does not need stateLock. The caller gets a copy that
    // later messages do not change.
    const juce::ScopedLock sl (logLock);
    return entries;
}

std::vector<juce::MidiMessage> VirtualZxNPedal::getReceivedMessages() const
{
    std::vector<juce::MidiMessage> result;
    const juce::ScopedLock sl (logLock);

    for (auto& e : entries)
        if (e.direction == Direction::received)
            result.push_back (e.message);

    return result;
}

std::vector<juce::MidiMessage> VirtualZxNPedal::getSentMessages() const
{
    std::vector<juce::MidiMessage> result;
    const juce::ScopedLock sl (logLock);

    for (auto& e : entries)
        if (e.direction == Direction::sent)
            result.push_back (e.message);

    return result;
}

int VirtualZxNPedal::getNumReceived() const
{
    const juce::ScopedLock sl (logLock);
    return (int)std::count_if (entries.begin(), entries.end(),
                               [] (const LogEntry& e) { return e.direction == Direction::received; });
}

int VirtualZxNPedal::getNumSent() const
{
    const juce::ScopedLock sl (logLock);
    return (int)std::count_if (entries.begin(), entries.end(),
                               [] (const LogEntry& e) { return e.direction == Direction::sent; });
}

void VirtualZxNPedal::clearLog()
{
    const juce::ScopedLock sl (logLock);
    entries.clear();
}

bool VirtualZxNPedal::waitUntilIdle (int timeoutMilliseconds)
{
    const auto end = getRealTime() + timeoutMilliseconds;

    for (;;)
    {
        {
            // The queues and the flag must be read together: while a batch is being handled the
            // queues can be empty and only working shows that it is unfinished. A reply held back
            // by the latency is still in outgoing and counts as unfinished too.
            const std::lock_guard<std::mutex> lock (queueMutex);

            if (incoming.empty() && outgoing.empty() && working == 0)
                return true;
        }

        // Tested after the queues, so a time-out of 0 still gets one look at them.
        if (getRealTime() >= end)
            return false;

        juce::Thread::sleep (1);
    }
}

void VirtualZxNPedal::log (Direction direction, const juce::MidiMessage& message)
{
    // The times are taken before the wait for logLock, so a busy log does not shift them.
    LogEntry entry{ direction, message, KivClock::getMillisecondCounter(), getRealTime() };

    const juce::ScopedLock sl (logLock);
    entries.push_back (std::move (entry));
}

//==============================================================================
void VirtualZxNPedal::handleMessageFromProgram (const juce::MidiMessage& message)
{
    // Logged here, on the sender's thread, so the time is that of the send itself.
    log (Direction::received, message);

    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        // The arrival time travels with the message, because the reply latency counts from here
        // and not from the moment the worker gets to it.
        incoming.emplace_back (message, getRealTime());
    }

    queueCondition.notify_all();
}

void VirtualZxNPedal::schedule (const juce::MidiMessage& message, double due)
{
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        // A due time in the past is fine: the worker sends the message on its next pass through
        // outgoing.
        outgoing.emplace (due, message);
    }

    queueCondition.notify_all();
}

void VirtualZxNPedal::run()
{
    std::unique_lock<std::mutex> lock (queueMutex);
    int tunerStep = 0;

    while (! stopping)
    {
        if (! incoming.empty())
        {
            // The whole batch is moved out, so that new requests can queue up while it is worked
            // on. The clear then gives the moved-from vector a known, empty state.
            auto requests = std::move (incoming);
            incoming.clear();
            // Set before the mutex is released; otherwise waitUntilIdle could see two empty queues
            // and report idle in the middle of a batch.
            working = 1;
            lock.unlock();

            // Runs without queueMutex, because answering a request ends in schedule, which locks
            // it. The mutex is not recursive, so holding it here would deadlock.
            for (auto& [message, arrival] : requests)
            {
                // A cable pulled by the turn never carried the request.
                if (requestTurn.runBeforeRequest() && ! ports->isConnected())
                    continue;

                dispatcher.handleRequest (message, arrival);
            }

            lock.lock();
            working = 0;
            // Starts over, so requests that came in meanwhile are worked on before any reply is
            // sent.
            continue;
        }

        const auto now = getRealTime();
        std::vector<juce::MidiMessage> due;

        // The map is sorted by due time, so the loop can stop at the first entry in the future.
        // With now at 1000, entries due at 990 and 1000 are taken and one due at 1005 stays.
        while (! outgoing.empty() && outgoing.begin()->first <= now)
        {
            due.push_back (outgoing.begin()->second);
            outgoing.erase (outgoing.begin());
        }

        // Atomics, not the state lock: handlers take the state lock first and this mutex second.
        const bool tuner = tunerOn.load() && ! silent.load();

        if (tuner && now >= nextTunerReport)
        {
            // Counted from now and not from the planned time, so a late pass is not followed by a
            // burst of reports to catch up.
            nextTunerReport = now + tunerReportIntervalMs;
            ++tunerStep;
            // The step is raised first, so the first report carries 1 and 5, and the fourth
            // carries 4 and 20 % 16 = 4.
            due.push_back (juce::MidiMessage::controllerEvent (1, 0x62, tunerStep % 12));
            due.push_back (juce::MidiMessage::controllerEvent (1, 0x63, (tunerStep * 5) % 16));
        }

        if (! due.empty())
        {
            // Covers the time in which the messages have left outgoing but are not yet sent, for
            // waitUntilIdle.
            working = 1;
            lock.unlock();

            // No lock is held here: the program's callback may send again at once, on this thread.
            for (auto& message : due)
            {
                log (Direction::sent, message);
                ports->sendToProgram (message);
            }

            lock.lock();
            working = 0;
            continue;
        }

        // -1 means that nothing is planned. Otherwise the thread sleeps until the earlier of the
        // next queued message and the next tuner report.
        auto wake = outgoing.empty() ? -1.0 : outgoing.begin()->first;

        if (tuner)
            wake = wake < 0.0 ? nextTunerReport : juce::jmin (wake, nextTunerReport);

        // With nothing planned, only a notification wakes the thread. A timed wait is rounded up
        // by a microsecond, 2.5 ms becoming 2501, so that it does not end just short of the due
        // time. An early wake-up does no harm, as the loop looks at everything again.
        if (wake < 0.0)
            queueCondition.wait (lock);
        else
            queueCondition.wait_for (lock, std::chrono::microseconds ((long long)((wake - now) * 1000.0) + 1));
    }
}

//==============================================================================
void VirtualZxNPedal::reply (const juce::MemoryBlock& bytes, double arrival)
{
    // Due times build on the arrival, so time spent on the request is part of the latency:
    // arriving at 1000 with a latency of 20, the reply is due at 1020 even if the work took 5 ms.
    double due = arrival;
    juce::MemoryBlock stray;

    {
        const juce::ScopedLock sl (stateLock);

        // Comes before the counters, so an answer that is lost anyway uses up neither a drop nor a
        // stray.
        if (silent || answersLost)
            return;

        if (repliesToDrop > 0)
        {
            --repliesToDrop;
            return;
        }

        if (VirtualZxNFaults::takeCount (straysToSend))
            stray = makeStray (strayKind, lastAskedCell);

        due += replyLatency;
    }

    // Queued before the reply with the same due time. Equal keys in the map keep their order of
    // insertion, so the stray leaves first.
    if (! stray.isEmpty())
        schedule (juce::MidiMessage (stray.getData(), (int)stray.getSize()), due);

    if (bytes.getSize() > 0)
        schedule (juce::MidiMessage (bytes.getData(), (int)bytes.getSize()), due);
}

// The command is not used: an acknowledgement carries only the code, so the program has to match
// it to its request by order.
void VirtualZxNPedal::acknowledge (int, int code, double arrival)
{
    reply (Message::finished (Message::ownMessage ({ 0x00, code & 0x7F })), arrival);
}

// Also called by the file system through the callback set in the constructor. It only records the
// violation; the write itself goes ahead.
void VirtualZxNPedal::noteWrite (const juce::String& what)
{
    // Under the state lock.
    if (strictMemoryHold && ! memoryHeld)
        violations.add (what + " outside a memory hold");
}

juce::MemoryBlock VirtualZxNPedal::makeIdentityReply() const
{
    juce::MemoryBlock bytes;

    for (auto b :
         { 0xF0, 0x7E, 0x00, 0x06, 0x02, Message::makerId, Message::deviceId, 0x00, config.subType & 0x7F, 0x00 })
        Message::appendByte (bytes, b);

    for (int i = 0; i < 4; ++i)
    {
        // The field is exactly four characters: "1.2" gets a trailing space and a longer version
        // is cut. Characters outside printable ASCII become a question mark, which keeps the bytes
        // valid as SysEx data.
        const auto c = i < config.firmware.length() ? config.firmware[i] : (juce::juce_wchar)' ';
        Message::appendByte (bytes, c < 0x20 || c > 0x7E ? '?' : (int)c);
    }

    return Message::finished (bytes);
}

juce::MemoryBlock VirtualZxNPedal::makeStray (Stray kind, int cellAskedFor) const
{
    switch (kind)
    {
        case Stray::channelMessage:
            // The length is given so that the literal's closing zero is not copied. This is a
            // plain channel message, so it has no SysEx head or end byte.
            return juce::MemoryBlock ("\xC0\x01", 2);

        case Stray::parameterReport:
            return Message::finished (
                Message::ownMessage ({ 0x64, 0x03, 0x00, 0x0A, 0x02, tempo & 0x7F, (tempo >> 7) & 0x7F, 0, 0, 0 }));

        case Stray::identityReply:
            return makeIdentityReply();

        case Stray::otherCellReport:
            // Wraps after the last cell: with 150 cells, asking for 149 gives a report of cell 0.
            return makePatchMessage ((cellAskedFor + 1) % juce::jmax (1, config.cellCount));

        case Stray::tunerReport:
            return Message::finished (Message::ownMessage ({ 0x64, 0x0B }));

        case Stray::none:
            break;
    }

    return {};
}

void VirtualZxNPedal::addressOf (int cell, int& midiBank, int& bank, int& index) const
{
    // Sizes set through setReportedBankSizes win over the pedal's own, here and in cellOf, so the
    // addresses fit what the program has been told.
    const auto perBank = reportedCellsPerBank >= 0 ? reportedCellsPerBank : config.cellsPerBank;
    const auto perMidiBank = reportedCellsPerMidiBank >= 0 ? reportedCellsPerMidiBank : config.cellsPerMidiBank;

    // With 3 and 100, cell 149 is MIDI bank 1 with 49 left over, which is bank 16, index 1. A size
    // of 0 skips its division and puts the cells into a single bank 0.
    midiBank = perMidiBank > 0 ? cell / perMidiBank : 0;
    const auto within = perMidiBank > 0 ? cell % perMidiBank : cell;
    bank = perBank > 0 ? within / perBank : 0;
    index = perBank > 0 ? within % perBank : within;
}

int VirtualZxNPedal::cellOf (int midiBank, int bank, int index) const
{
    // The inverse of addressOf, with a check that each address has one meaning. With 3 and 100,
    // bank 33 holds cell 99 only: index 1 there would be 100, past the MIDI bank, and gives -1
    // although cell 100 exists as MIDI bank 1, bank 0, index 0.
    const auto perBank = reportedCellsPerBank >= 0 ? reportedCellsPerBank : config.cellsPerBank;
    const auto perMidiBank = reportedCellsPerMidiBank >= 0 ? reportedCellsPerMidiBank : config.cellsPerMidiBank;

    // An address whose index or bank runs past its bank or MIDI bank names no cell.
    if (index < 0 || bank < 0 || midiBank < 0 || (perBank > 0 && index >= perBank) ||
        (perMidiBank > 0 && bank * perBank + index >= perMidiBank))
        return -1;

    const auto cell = index + bank * perBank + midiBank * perMidiBank;
    // The last MIDI bank may be only partly filled: MIDI bank 1, bank 16, index 2 makes 150, which
    // a pedal with 150 cells does not have.
    return juce::isPositiveAndBelow (cell, config.cellCount) ? cell : -1;
}

juce::MemoryBlock VirtualZxNPedal::makePatchMessage (int cell) const
{
    // Under the state lock.
    int midiBank = 0, bank = 0, index = 0;
    addressOf (cell, midiBank, bank, index);

    // There is no range check, so the caller must pass a cell that exists.
    const auto& patch = cells[(size_t)cell];
    auto block = Message::ownMessage ({ 0x45 });

    // For cell 149 and a patch of 736 bytes, with 3 and 100 as sizes, this appends 01 00, 10 00,
    // 01 00 and 60 05.
    for (auto value : { midiBank, bank, index, (int)patch.getSize() })
        Message::appendGroup2 (block, value);

    Message::appendBytes (
        block, ZxNUtils::encode7in8 (static_cast<const juce::uint8*> (patch.getData()), (int)patch.getSize()));
    // The CRC covers the patch as stored and not its 7-in-8 form, so a receiver has to decode
    // before it compares.
    Message::appendNumber32 (block, Message::crcOf (patch));
    return Message::finished (block);
}

void VirtualZxNPedal::selectCell (int cell)
{
    const juce::ScopedLock sl (stateLock);
    currentCell = cell;
    // A copy, so changes to the edit buffer leave the stored cell as it was. The number is not
    // checked here; callers must do that first.
    editBuffer = cells[(size_t)cell];
}

} // namespace dori
