/*
 * Simulates a classic pedal at the far end of a port pair, including faults that can be set up for
 * tests. Messages from the program are logged and queued on the sender's thread; a worker thread
 * interprets them, changes the pedal's state and puts answers with a due time in the outgoing
 * queue, from which it delivers them. Presses and other messages started by the pedal join the
 * same queue. stateLock guards the pedal's state and fault settings, queueLock both queues and the
 * working flag, logLock the log; none of them is held while a message is delivered to the program.
 */
#include "editor/devices/virtual_pedals/VirtualPedal.h"

#include "editor/devices/virtual_pedals/ClassicFactorySet.h"
#include "editor/document/KivClock.h"

#include <algorithm>
#include <cmath>

namespace dori
{

namespace
{
// Cell counts and patch-message lengths are those of the families: 1on 100 cells of 134 bytes; the
// ZivuvOzoru models 50 cells of 146 or 105 bytes. The n/FOUR models have a protocol of their own, which
// this pedal does not speak: they answer the identity request only.
const VirtualPedal::Model models[] = {
    { "R1ad", 0x65, 0, 100, 134 },  { "D1Uva", 0x66, 0, 100, 134 }, { "V1id-IV", 0x71, 0, 100, 134 },
    { "Z1ed", 0x63, 0, 100, 134 },  { "Z1Are", 0x64, 0, 100, 134 }, { "D1Adu-Z", 0x73, 0, 100, 134 },
    { "DU-50V", 0x58, 0, 50, 146 }, { "RA-60Z", 0x5F, 0, 50, 105 }, { "RU-70ROZ", 0x61, 0, 50, 146 },
    { "V5i", 0x6E, 0, 0, 0 },       { "V3e", 0x6E, 2, 0, 0 },       { "V3Az", 0x6E, 3, 0, 0 },
    { "V3i", 0x6E, 4, 0, 0 },       { "Z1u", 0x6E, 12, 0, 0 },      { "R1Uv", 0x6E, 13, 0, 0 },
    { "V1a", 0x6E, 14, 0, 0 },      { "R1Ov", 0x6E, 15, 0, 0 },
};

constexpr juce::uint8 sysExStart = 0xF0;
constexpr juce::uint8 sysExEnd = 0xF7;
constexpr juce::uint8 manufacturerId = 0x52;
constexpr juce::uint8 programChange = 0xC0;
constexpr juce::uint8 controlChange = 0xB0;
constexpr juce::uint8 tunerController = 0x4A;

// Milliseconds with a fraction. Arrival times, due times and timeouts are all on this clock and
// can be compared with each other.
double getRealTime()
{
    return juce::Time::getMillisecondCounterHiRes();
}

juce::MemoryBlock makeBytes (std::initializer_list<int> bytes)
{
    juce::MemoryBlock block;

    for (auto b : bytes)
    {
        const auto byte = (juce::uint8)b;
        block.append (&byte, 1);
    }

    return block;
}

void appendByte (juce::MemoryBlock& block, int value)
{
    const auto byte = (juce::uint8)value;
    block.append (&byte, 1);
}

/** Cuts a SysEx message to the given length, keeping its F7, or pads it with zeros before the F7. */
juce::MemoryBlock resizeSysEx (const juce::MemoryBlock& message, int length)
{
    // A 15-byte message cut to 12 keeps its first 11 bytes and gets a new F7; stretched to 17 it
    // keeps 14, then gets two zeros and the F7. The lower limit of 2 leaves room for F0 and F7.
    length = juce::jlimit (2, 4096, length);
    const auto* data = static_cast<const juce::uint8*> (message.getData());
    const auto body = (int)message.getSize() - 1;

    juce::MemoryBlock result;
    result.append (data, (size_t)juce::jmin (body, length - 1));

    while ((int)result.getSize() < length - 1)
        appendByte (result, 0);

    appendByte (result, sysExEnd);
    return result;
}
} // namespace

//==============================================================================
class VirtualPedal::Worker : public juce::Thread
{
public:
    explicit Worker (VirtualPedal& p)
        : juce::Thread ("Virtual pedal")
        , pedal (p)
    {
    }

    void run() override { pedal.run (*this); }

private:
    VirtualPedal& pedal;
};

//==============================================================================
const VirtualPedal::Model* VirtualPedal::findModel (const juce::String& name)
{
    for (auto& m : models)
        if (name.equalsIgnoreCase (m.name))
            return &m;

    return nullptr;
}

juce::StringArray VirtualPedal::getModelNames()
{
    juce::StringArray names;

    for (auto& m : models)
        names.add (m.name);

    return names;
}

juce::MemoryBlock VirtualPedal::makeFixedPatch (const Model& model, int cell)
{
    // Six bytes are the five of the header and the F7, the least that makeCellDataReply can take a
    // patch body from. Models without cells have a patch length of 0 and end here.
    if (model.patchLength < 6 || cell < 0 || cell >= model.cellCount)
        return {};

    const auto& factorySet = ClassicFactorySet::getPatches (model.deviceId);

    if (! juce::isPositiveAndBelow (cell, (int)factorySet.size()))
        return {};

    const auto& patch = factorySet[(size_t)cell].message;
    jassert ((int)patch.getSize() == model.patchLength);
    return patch;
}

//==============================================================================
VirtualPedal::VirtualPedal (std::shared_ptr<VirtualMidiPortPair> portPair, const Model& m, const juce::String& fw)
    : model (m)
    , firmware (fw)
    , ports (std::move (portPair))
{
    jassert (ports != nullptr);

    // One entry is added for each cell even when its patch comes back empty, so an index below
    // model.cellCount is valid in cells too.
    for (int cell = 0; cell < model.cellCount; ++cell)
        cells.push_back (makeFixedPatch (model, cell));

    if (! cells.empty())
        editBuffer = cells.front();

    worker = std::make_unique<Worker> (*this);
    worker->startThread();
    // Attached last: a message may arrive at once on another thread, and handleMessageFromProgram
    // needs the worker to exist.
    ports->setDevice (this);
}

VirtualPedal::~VirtualPedal()
{
    // Detaching waits for a send in progress; after it nothing new arrives, and the thread can end.
    ports->setDevice (nullptr);
    // This also wakes a worker that waits without a time limit, and allows up to 10 seconds for a
    // delivery in progress to end.
    worker->stopThread (10000);
}

//==============================================================================
bool VirtualPedal::isEditorMode() const
{
    const juce::ScopedLock sl (stateLock);
    return editorMode;
}

bool VirtualPedal::isTunerOn() const
{
    const juce::ScopedLock sl (stateLock);
    return tunerOn;
}

int VirtualPedal::getCurrentCell() const
{
    const juce::ScopedLock sl (stateLock);
    return currentCell;
}

juce::MemoryBlock VirtualPedal::getEditBuffer() const
{
    const juce::ScopedLock sl (stateLock);
    return editBuffer;
}

juce::MemoryBlock VirtualPedal::getCellPatch (int cell) const
{
    const juce::ScopedLock sl (stateLock);
    return juce::isPositiveAndBelow (cell, (int)cells.size()) ? cells[(size_t)cell] : juce::MemoryBlock();
}

bool VirtualPedal::setCellPatch (int cell, const juce::MemoryBlock& patch)
{
    const auto* data = static_cast<const juce::uint8*> (patch.getData());
    const auto size = (int)patch.getSize();

    // isOwnSysEx has to come before the read of data[4], since it makes sure that there are at
    // least six bytes.
    if (! juce::isPositiveAndBelow (cell, model.cellCount) || size != model.patchLength || ! isOwnSysEx (data, size) ||
        data[4] != 0x28)
        return false;

    const juce::ScopedLock sl (stateLock);
    // Only the stored cell changes. If it is the current one, the edit buffer keeps its old
    // contents until the cell is selected again.
    cells[(size_t)cell] = patch;
    return true;
}

//==============================================================================
bool VirtualPedal::sendFootswitchProgramChange (int cell)
{
    if (! juce::isPositiveAndBelow (cell, model.cellCount))
        return false;

    const auto now = getRealTime();

    {
        // The new cell is in force before its report is queued, and lastPressAt holds the very
        // time the report is scheduled for.
        const juce::ScopedLock sl (stateLock);
        selectCell (cell);
        lastPressAt = now;
    }

    schedule (juce::MidiMessage::programChange (1, cell), now);
    return true;
}

void VirtualPedal::sendParameterChange (int effectSlot, int parameter, int value)
{
    // SysEx data bytes have seven bits, so the value goes out in two halves, low one first: 300
    // becomes 44 and 2 (2 * 128 + 44). Only the message is sent; the edit buffer is not changed.
    const auto bytes = makeBytes ({ sysExStart, manufacturerId, 0x00, model.deviceId, 0x31, effectSlot & 0x7F,
                                    parameter & 0x7F, value & 0x7F, (value >> 7) & 0x7F, sysExEnd });
    schedule (juce::MidiMessage (bytes.getData(), (int)bytes.getSize()), getRealTime());
}

void VirtualPedal::sendMessage (const juce::MidiMessage& message)
{
    // Goes past reply(), so silence, dropped replies and latency do not apply, but the message
    // still waits behind those already queued.
    schedule (message, getRealTime());
}

//==============================================================================
void VirtualPedal::setSilent (bool shouldBeSilent)
{
    const juce::ScopedLock sl (stateLock);
    silent = shouldBeSilent;
}

void VirtualPedal::dropNextReplies (int count)
{
    const juce::ScopedLock sl (stateLock);
    // Replaces the count left from an earlier call and does not add to it.
    repliesToDrop = juce::jmax (0, count);
}

void VirtualPedal::setShortReplies (int bytesMissing)
{
    const juce::ScopedLock sl (stateLock);
    shortReplyBytes = juce::jmax (0, bytesMissing);
}

void VirtualPedal::setShortCellReplies (int cell, int bytesMissing, int count)
{
    const juce::ScopedLock sl (stateLock);
    // A negative cell stands for every cell. A negative count never runs out, while 0 switches the
    // shortening off.
    shortReplyCell = cell;
    shortCellReplyBytes = juce::jmax (0, bytesMissing);
    shortCellRepliesLeft = count;
}

void VirtualPedal::setCellReplyOffset (int offset)
{
    const juce::ScopedLock sl (stateLock);
    cellReplyOffset = offset;
}

void VirtualPedal::setIdentityReplyLength (int length)
{
    const juce::ScopedLock sl (stateLock);
    identityReplyLength = juce::jlimit (2, 4096, length);
}

void VirtualPedal::setReplyLatency (int milliseconds)
{
    const juce::ScopedLock sl (stateLock);
    replyLatency = juce::jmax (0, milliseconds);
}

void VirtualPedal::setAcknowledgesPatchWrites (bool shouldAcknowledge)
{
    const juce::ScopedLock sl (stateLock);
    acknowledgesPatchWrites = shouldAcknowledge;
}

void VirtualPedal::setLosesProgramChanges (bool shouldLose)
{
    const juce::ScopedLock sl (stateLock);
    losesProgramChanges = shouldLose;
}

void VirtualPedal::turnBeforeRequest (int requestsFirst, std::function<void()> turn)
{
    requestTurn.set (requestsFirst, std::move (turn));
}

bool VirtualPedal::hasTurned() const
{
    return requestTurn.hasTurned();
}

void VirtualPedal::pressBeforePatchWrite (int cell, int writesFirst)
{
    const juce::ScopedLock sl (stateLock);
    // A cell outside the model's range cancels a press that was set up earlier.
    pressCell = juce::isPositiveAndBelow (cell, model.cellCount) ? cell : -1;
    writesBeforePress = juce::jmax (0, writesFirst);
}

void VirtualPedal::setPatchWriteFault (WriteFault fault, int writesFirst, int repliesLost)
{
    const juce::ScopedLock sl (stateLock);
    // Setting replaces all faults still waiting, so WriteFault::none just clears them;
    // addPatchWriteFault keeps them and adds one more.
    writeFaults.clear();

    if (fault != WriteFault::none)
        writeFaults.push_back ({ fault, juce::jmax (0, writesFirst), juce::jmax (0, repliesLost) });
}

void VirtualPedal::addPatchWriteFault (WriteFault fault, int writesFirst, int repliesLost)
{
    const juce::ScopedLock sl (stateLock);

    if (fault != WriteFault::none)
        writeFaults.push_back ({ fault, juce::jmax (0, writesFirst), juce::jmax (0, repliesLost) });
}

//==============================================================================
std::vector<VirtualPedal::LogEntry> VirtualPedal::getLog() const
{
    const juce::ScopedLock sl (logLock);
    return entries;
}

std::vector<juce::MidiMessage> VirtualPedal::getReceivedMessages() const
{
    std::vector<juce::MidiMessage> result;
    const juce::ScopedLock sl (logLock);

    for (auto& e : entries)
        if (e.direction == Direction::received)
            result.push_back (e.message);

    return result;
}

std::vector<juce::MidiMessage> VirtualPedal::getSentMessages() const
{
    std::vector<juce::MidiMessage> result;
    const juce::ScopedLock sl (logLock);

    for (auto& e : entries)
        if (e.direction == Direction::sent)
            result.push_back (e.message);

    return result;
}

int VirtualPedal::getNumReceived() const
{
    const juce::ScopedLock sl (logLock);
    return (int)std::count_if (entries.begin(), entries.end(),
                               [] (const LogEntry& e) { return e.direction == Direction::received; });
}

int VirtualPedal::getNumSent() const
{
    const juce::ScopedLock sl (logLock);
    return (int)std::count_if (entries.begin(), entries.end(),
                               [] (const LogEntry& e) { return e.direction == Direction::sent; });
}

void VirtualPedal::clearLog()
{
    const juce::ScopedLock sl (logLock);
    entries.clear();
}

bool VirtualPedal::waitUntilIdle (int timeoutMilliseconds)
{
    const auto end = getRealTime() + timeoutMilliseconds;

    for (;;)
    {
        {
            const juce::ScopedLock sl (queueLock);

            // Empty queues are not enough: the worker takes messages out before it handles or
            // delivers them, and working covers that time. The check comes before the timeout
            // test, so a timeout of 0 still looks once.
            if (incoming.empty() && outgoing.empty() && working == 0)
                return true;
        }

        if (getRealTime() >= end)
            return false;

        juce::Thread::sleep (1);
    }
}

//==============================================================================
void VirtualPedal::handleMessageFromProgram (const juce::MidiMessage& message)
{
    // Logged here, on the sender's thread, so the time is that of the send itself.
    log (Direction::received, message);

    {
        const juce::ScopedLock sl (queueLock);
        incoming.emplace_back (message, getRealTime());
    }

    worker->notify();
}

void VirtualPedal::run (Worker& thread)
{
    while (! thread.threadShouldExit())
    {
        std::vector<std::pair<juce::MidiMessage, double>> requests;

        {
            const juce::ScopedLock sl (queueLock);
            requests.swap (incoming);
            // Set under the same lock as the swap, so waitUntilIdle cannot find the queue empty
            // while the requests taken from it are still to be handled.
            working = requests.empty() ? 0 : 1;
        }

        // A pedal says what it had to say before it takes the next request: a report of a press, or a reply due,
        // leaves before a request that arrived after it is worked on (which may pull the cable).
        for (auto& [message, arrival] : requests)
        {
            sendDue (thread, arrival);
            // A cable pulled by the turn never carried the request.
            if (requestTurn.runBeforeRequest() && ! ports->isConnected())
                continue;

            handleRequest (message, arrival);
        }

        const auto nextDue = sendDue (thread, getRealTime());
        bool moreRequests = false;

        {
            const juce::ScopedLock sl (queueLock);
            working = 0;
            moreRequests = ! incoming.empty();
        }

        // Requests that came in meanwhile are taken at once. A message due in less than a
        // millisecond is too close for the wait below, which counts whole milliseconds, so the
        // loop goes round until it is due.
        if (moreRequests || (nextDue >= 0.0 && nextDue < 1.0))
            continue;

        // With nothing queued this waits until notified. Otherwise the time is rounded up, 3.2 to
        // 4, so the worker does not wake too early. A notify made since the queue was checked is
        // kept by the thread's event and ends the wait immediately.
        thread.wait (nextDue < 0.0 ? -1 : juce::jmax (1, (int)std::ceil (nextDue)));
    }
}

// Delivers what is due by the given time and returns the milliseconds until the next queued
// message, 0 if that is due already, or -1 if none is left. The figure is taken before the
// deliveries; a message scheduled by a callback wakes the worker through schedule().
double VirtualPedal::sendDue (Worker& thread, double time)
{
    std::vector<juce::MidiMessage> due;
    double nextDue = -1.0;

    {
        const juce::ScopedLock sl (queueLock);
        due = takeDue (time);

        // A reply that fell due since `time` was read is due now, not "nothing more to send": the worker would
        // otherwise sleep until the next request with replies still owed.
        if (! outgoing.empty())
            nextDue = juce::jmax (0.0, outgoing.front().due - getRealTime());

        if (! due.empty())
            working = 1;
    }

    // No lock is held here: the program's callback may send again at once, on this thread.
    for (auto& message : due)
    {
        if (thread.threadShouldExit())
            break;

        // Logged before delivery, so the entry stands ahead of anything the callback sends in
        // answer. A message counts as sent even if no input is open to get it.
        log (Direction::sent, message);
        ports->sendToProgram (message);
    }

    return nextDue;
}

void VirtualPedal::handleRequest (const juce::MidiMessage& message, double arrival)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size <= 0)
        return;

    if (data[0] == sysExStart)
    {
        handleSysEx (data, size, arrival);
        return;
    }

    // Models without cells answer the identity request, handled above, and nothing else.
    if (model.cellCount == 0)
        return;

    if (size == 2 && data[0] == programChange)
    {
        const int cell = data[1];

        {
            const juce::ScopedLock sl (stateLock);

            // Leaves before the cell is selected, so a lost program change has no effect on the
            // pedal and gets no answer.
            if (losesProgramChanges)
                return;
        }

        // A number past the last cell is ignored without an answer. A valid one is echoed back
        // after the edit buffer was loaded from the new cell.
        if (cell < model.cellCount)
        {
            selectCell (cell);
            reply (makeBytes ({ programChange, cell }), false, arrival);
        }

        return;
    }

    if (size == 3 && data[0] == controlChange && data[1] == tunerController)
    {
        const juce::ScopedLock sl (stateLock);
        // Values from 64 up switch the tuner on and those up to 63 switch it off; neither is
        // answered.
        tunerOn = data[2] >= 64;
    }
}

void VirtualPedal::handleSysEx (const juce::uint8* data, int size, double arrival)
{
    // The size is tested first, so the reads up to data[5] stay inside the message. Device number
    // 0x7F addresses any device, so it is accepted like 0x00.
    const bool isIdentityRequest = size == 6 && data[1] == 0x7E && (data[2] == 0x00 || data[2] == 0x7F) &&
                                   data[3] == 0x06 && data[4] == 0x01 && data[5] == sysExEnd;

    if (isIdentityRequest)
    {
        reply (makeIdentityReply(), true, arrival);
        return;
    }

    if (model.cellCount == 0 || ! isOwnSysEx (data, size))
        return;

    switch (data[4])
    {
        case 0x50:
        case 0x51:
            if (size == 6)
            {
                const juce::ScopedLock sl (stateLock);
                editorMode = data[4] == 0x50;
            }
            break;

        case 0x33:
            if (size == 6)
            {
                const auto [cell, due] = readAfterPresses ([this] { return currentCell; }, arrival);
                reply (makeBytes ({ programChange, cell }), false, due);
            }
            break;

        case 0x09:
            // The request is F0 52 00, the device id, 09 00 00, the cell and F7: nine bytes with
            // the cell at index 7.
            if (size == 9 && data[5] == 0 && data[6] == 0 && data[7] < model.cellCount)
            {
                int offset = 0;
                int missing = 0;
                {
                    const juce::ScopedLock sl (stateLock);
                    offset = cellReplyOffset;

                    // Compares the cell that was asked for, not the one the offset leads to. Only
                    // a positive count is used up.
                    if ((shortReplyCell < 0 || data[7] == shortReplyCell) && shortCellRepliesLeft != 0)
                    {
                        missing = shortCellReplyBytes;

                        if (shortCellRepliesLeft > 0)
                            --shortCellRepliesLeft;
                    }
                }

                // Wraps at both ends. With 100 cells, cell 99 and offset 1 give 0; cell 0 and
                // offset -1 give -1 after the first remainder, then 99 after adding 100. The last
                // remainder brings sums of 100 and more back into range.
                const auto cell = ((data[7] + offset) % model.cellCount + model.cellCount) % model.cellCount;
                auto bytes = makeCellDataReply (cell);

                if (missing > 0)
                    bytes = resizeSysEx (bytes, (int)bytes.getSize() - missing);

                reply (bytes, true, arrival);
            }
            break;

        case 0x29:
            if (size == 6)
            {
                const auto [buffer, due] = readAfterPresses ([this] { return editBuffer; }, arrival);
                reply (buffer, true, due);
            }
            break;

        case 0x28:
            // A write of any other length is ignored. The steps run in a fixed order: a planned
            // press, the faults, storing the patch, the acknowledgement.
            if (size == model.patchLength)
            {
                int press = -1;

                {
                    const juce::ScopedLock sl (stateLock);

                    // With writesBeforePress at 2, two writes pass and the third finds 0. The swap
                    // leaves pressCell at -1, so the press happens once.
                    if (pressCell >= 0 && writesBeforePress-- == 0)
                        std::swap (press, pressCell);
                }

                // The press comes first: its report leaves before the answers to what was asked after the write.
                if (press >= 0)
                {
                    // Selected before the patch is stored, so this write lands in the pressed cell
                    // and not in the one the program last knew of.
                    selectCell (press);
                    schedule (juce::MidiMessage::programChange (1, press), arrival);
                }

                auto fault = WriteFault::none;
                int repliesLost = 0;

                {
                    const juce::ScopedLock sl (stateLock);

                    for (auto it = writeFaults.begin(); it != writeFaults.end();)
                    {
                        // Each waiting fault counts every write, including those another fault
                        // strikes: faults with 0 and 2 writes before them hit the first and the
                        // third write.
                        if (it->writesBefore-- != 0)
                        {
                            ++it;
                            continue;
                        }

                        // If several faults fall due on the same write, the one added first takes
                        // effect and the others are removed unused.
                        if (fault == WriteFault::none)
                        {
                            fault = it->fault;
                            repliesLost = it->repliesLost;
                        }

                        it = writeFaults.erase (it);
                    }
                }

                // A refused write is neither stored nor acknowledged, and the connection stays up.
                if (fault == WriteFault::refused)
                    break;

                if (fault == WriteFault::unpluggedBefore)
                {
                    pullCable();
                    break;
                }

                bool acknowledge = false;
                {
                    // The pedal saves what is written into its current cell, as pedals with auto-save do:
                    // the classic set has no store command, and selecting another cell must not lose it.
                    const juce::ScopedLock sl (stateLock);
                    editBuffer = juce::MemoryBlock (data, (size_t)size);
                    cells[(size_t)currentCell] = editBuffer;
                    acknowledge = acknowledgesPatchWrites;
                }

                // The patch is already in the cell here, but the program gets no acknowledgement
                // for it.
                if (fault == WriteFault::takenThenUnplugged)
                {
                    pullCable();
                    break;
                }

                if (acknowledge)
                    reply (makeBytes ({ sysExStart, manufacturerId, 0x00, model.deviceId, 0x00, 0x00, sysExEnd }), true,
                           arrival);

                // The write's own acknowledgement has left: the replies to what comes after it are lost.
                if (fault == WriteFault::takenThenRepliesLost)
                {
                    // Set after the call to reply above, which would otherwise use up one of the
                    // losses on the acknowledgement. It replaces a count left by dropNextReplies.
                    const juce::ScopedLock sl (stateLock);
                    repliesToDrop = repliesLost;
                }
            }
            break;

        default:
            break;
    }
}

void VirtualPedal::reply (juce::MemoryBlock bytes, bool isSysEx, double arrival)
{
    double due = arrival;

    {
        const juce::ScopedLock sl (stateLock);

        // Checked before the drop count, so replies swallowed by silence do not use it up.
        if (silent)
            return;

        if (repliesToDrop > 0)
        {
            --repliesToDrop;
            return;
        }

        // Adds to the shortening of a single cell's reply: 3 bytes there and 5 here make it 8
        // bytes short, still ending in F7. Program change echoes are not shortened.
        if (isSysEx && shortReplyBytes > 0)
            bytes = resizeSysEx (bytes, (int)bytes.getSize() - shortReplyBytes);

        due += replyLatency;
    }

    if (bytes.getSize() > 0)
        schedule (juce::MidiMessage (bytes.getData(), (int)bytes.getSize()), due);
}

void VirtualPedal::schedule (const juce::MidiMessage& message, double due)
{
    {
        // One cable, in order: a reply made before a press leaves before the press's report, however late the
        // pedal answers. Overtaken, the reply would tell the program the cell it left holds what the cell it went to
        // holds, an order no pedal on a cable shows.
        const juce::ScopedLock sl (queueLock);

        // With a reply due at 150 still queued, a press at 120 is moved to 150 and leaves after
        // it. This also keeps the queue sorted by due time, which takeDue and sendDue rely on.
        if (! outgoing.empty())
            due = juce::jmax (due, outgoing.back().due);

        outgoing.push_back ({ due, message });
    }

    worker->notify();
}

// The caller must hold queueLock. As the queue is sorted, everything before the first later entry
// is due, and the messages come out in the order they were queued.
std::vector<juce::MidiMessage> VirtualPedal::takeDue (double now)
{
    std::vector<juce::MidiMessage> due;
    auto firstLater =
        std::find_if (outgoing.begin(), outgoing.end(), [now] (const Outgoing& o) { return o.due > now; });

    for (auto it = outgoing.begin(); it != firstLater; ++it)
        due.push_back (it->message);

    outgoing.erase (outgoing.begin(), firstLater);
    return due;
}

void VirtualPedal::pullCable()
{
    std::vector<juce::MidiMessage> said;

    {
        const juce::ScopedLock sl (queueLock);
        // What was due by now still gets through before the cable goes. Later messages stay
        // queued, and when their time comes they reach no input.
        said = takeDue (getRealTime());
    }

    for (auto& message : said)
    {
        log (Direction::sent, message);
        ports->sendToProgram (message);
    }

    ports->disconnect();
}

void VirtualPedal::log (Direction direction, const juce::MidiMessage& message)
{
    // Built before the lock is taken, so waiting for the lock does not shift the recorded times.
    LogEntry entry{ direction, message, KivClock::getMillisecondCounter(), getRealTime() };

    const juce::ScopedLock sl (logLock);
    entries.push_back (std::move (entry));
}

juce::MemoryBlock VirtualPedal::makeIdentityReply() const
{
    auto bytes =
        makeBytes ({ sysExStart, 0x7E, 0x00, 0x06, 0x02, manufacturerId, model.deviceId, 0x00, model.subType, 0x00 });

    for (int i = 0; i < 4; ++i)
    {
        // The version always fills four characters: "1.3" gets a trailing blank, and a character
        // outside printable ASCII becomes a question mark, which keeps the data bytes below 0x80.
        const auto c = i < firmware.length() ? firmware[i] : (juce::juce_wchar)' ';
        appendByte (bytes, c < 0x20 || c > 0x7E ? '?' : (int)c);
    }

    appendByte (bytes, sysExEnd);

    const juce::ScopedLock sl (stateLock);
    // Ten header bytes, four of firmware and the F7 make 15, so that length needs no resizing.
    return identityReplyLength == 15 ? bytes : resizeSysEx (bytes, identityReplyLength);
}

juce::MemoryBlock VirtualPedal::makeCellDataReply (int cell) const
{
    const auto patch = getCellPatch (cell);
    const auto* data = static_cast<const juce::uint8*> (patch.getData());

    auto bytes = makeBytes ({ sysExStart, manufacturerId, 0x00, model.deviceId, 0x08, 0x00, 0x00, cell, 0x00, 0x00 });
    // Copies the patch without its five header bytes and its F7. A 134-byte patch gives 128 bytes
    // here and a reply of 10 + 128 + 5 + 1 = 144.
    bytes.append (data + 5, patch.getSize() - 6);

    for (int i = 0; i < 5; ++i)
        appendByte (bytes, 0x00);

    appendByte (bytes, sysExEnd);
    return bytes;
}

bool VirtualPedal::isOwnSysEx (const juce::uint8* data, int size) const
{
    // The minimum of six bytes also lets callers read the command at data[4] once this has
    // returned true.
    return size >= 6 && data[0] == sysExStart && data[1] == manufacturerId && data[2] == 0x00 &&
           data[3] == model.deviceId && data[size - 1] == sysExEnd;
}

// The cell must be in range, which the callers check beforehand. Loading the edit buffer loses no
// patch written by the program, since each stored write went into its cell as well.
// sendFootswitchProgramChange calls this with stateLock already held, which works because the lock
// is recursive.
void VirtualPedal::selectCell (int cell)
{
    const juce::ScopedLock sl (stateLock);
    currentCell = cell;
    editBuffer = cells[(size_t)cell];
}

} // namespace dori
