#pragma once

#include "editor/devices/virtual_pedals/VirtualMidiPortPair.h"
#include "editor/devices/virtual_pedals/VirtualPedalTurn.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace dori
{

/** A pedal that lives in the process, on a virtual port pair: it answers the classic SysEx set the way a
    connected pedal does, so that the program, its tests and its benchmarks run without hardware.

    Requests are taken on the sender's thread without blocking it, worked on the pedal's own thread, and the
    replies go out from that thread (after the reply latency, if one is set); what was due to leave before a
    request arrived, a report of a press included, leaves before the request is worked on. Every message
    received and sent is logged with its time on the devices' clock (KivClock), so that tests with a stand-in
    clock can check the timing of the program's sends.

    It answers (dd = its device id, nn = a cell, L = the patch length of its family):
    - F0 7E 00|7F 06 01 F7: the identity reply F0 7E 00 06 02 52 dd 00 sub-type 00 firmware(4) F7;
    - F0 52 00 dd 50 F7 / 51 F7: editor mode on / off, no reply;
    - C0 nn: selects the cell (loads it into the edit buffer) and reports the program change C0 nn back;
    - F0 52 00 dd 33 F7: reports the current cell as the program change C0 nn;
    - F0 52 00 dd 09 00 00 nn F7: the cell-data reply F0 52 00 dd 08 00 00 nn 00 00, the cell's patch data,
      00 00 00 00 00, F7 (L + 10 bytes);
    - F0 52 00 dd 29 F7: the edit buffer F0 52 00 dd 28 ... F7 (L bytes);
    - F0 52 00 dd 28 ... F7 of L bytes: written into the edit buffer and kept in the current cell (the pedal
      saves by itself, so selecting another cell keeps it), no reply (or the acknowledgement
      F0 52 00 dd 00 00 F7 when switched on);
    - B0 4A vv: tuner on (vv >= 64) or off.
    Anything else, a cell out of range or another device id is logged and ignored. Models of the n/FOUR
    family answer only the identity request.
*/
class VirtualPedal : private VirtualMidiPortPair::Device
{
public:
    /** A model as the pedal knows itself. */
    struct Model
    {
        const char* name; ///< as listed and as used in port names, e.g. "R1ad", "DU-50V"
        int deviceId;
        int subType;
        int cellCount;   ///< 0 for models that do not speak the classic set
        int patchLength; ///< bytes of a whole patch message F0 52 00 dd 28 ... F7
    };

    /** The model of this name, ignoring letter case; null when there is none. */
    static const Model* findModel (const juce::String& name);
    static juce::StringArray getModelNames();

    /** The patch a cell holds until one is set: the model's factory patch of that cell (ClassicFactorySet). */
    static juce::MemoryBlock makeFixedPatch (const Model& model, int cell);

    /** The pedal attaches itself to the pair and detaches on destruction. The firmware text should be four
        ASCII characters, as the identity reply carries it (others are replaced by '?', missing ones by blanks).
    */
    VirtualPedal (std::shared_ptr<VirtualMidiPortPair> ports, const Model& model, const juce::String& firmware);
    ~VirtualPedal() override;

    //==============================================================================
    const Model& getModel() const { return model; }
    juce::String getPortName() const { return ports->getName(); }
    const juce::String& getFirmwareVersion() const { return firmware; }
    const std::shared_ptr<VirtualMidiPortPair>& getPorts() const { return ports; }

    //==============================================================================
    bool isEditorMode() const;
    bool isTunerOn() const;
    int getCurrentCell() const;
    juce::MemoryBlock getEditBuffer() const;
    juce::MemoryBlock getCellPatch (int cell) const;

    /** Replaces a cell's patch; refused (false, nothing changed) for a cell out of range or bytes that are
        not a patch message of this model (F0 52 00 dd 28 ... F7 of the family's length).
    */
    bool setCellPatch (int cell, const juce::MemoryBlock& patch);

    //==============================================================================
    /** Messages sent on the pedal's own, from its thread and without latency; faults do not touch them. */
    /** Selects the cell as its footswitch would and reports C0 nn; false for a cell out of range. */
    bool sendFootswitchProgramChange (int cell);
    /** F0 52 00 dd 31 slot parameter value-low value-high F7 (7 bits each). */
    void sendParameterChange (int effectSlot, int parameter, int value);
    void sendMessage (const juce::MidiMessage& message);

    //==============================================================================
    // Fault switches: they act on the replies to the program's requests.

    /** No replies at all while set. */
    void setSilent (bool shouldBeSilent);
    /** The next count replies are not sent. */
    void dropNextReplies (int count);
    /** SysEx replies lose this many bytes before their F7 (0: whole replies). */
    void setShortReplies (int bytesMissing);
    /** The next count cell-data replies for this cell (for any cell: -1) lose this many bytes before their F7
        (count < 0: every one of them; bytesMissing 0 or count 0: none).
    */
    void setShortCellReplies (int cell, int bytesMissing, int count);
    /** A cell-data request for cell n is answered with cell n + offset (wrapping around), with its number. */
    void setCellReplyOffset (int offset);
    /** The identity reply has this length: cut before its F7, or padded with zeros (15: as it should). */
    void setIdentityReplyLength (int length);
    /** Every reply leaves this long after its request arrived. */
    void setReplyLatency (int milliseconds);
    /** Messages from the program take the cable's time for their bytes (see VirtualMidiPortPair::setWireTime). */
    void setWireTime (int bitsPerSecond) { ports->setWireTime (bitsPerSecond); }
    /** Answer a patch written into the edit buffer with the acknowledgement F0 52 00 dd 00 00 F7. */
    void setAcknowledgesPatchWrites (bool shouldAcknowledge);
    /** Program changes from the program are lost on the way while set: the pedal stays on its cell and says
        nothing, as one whose cable dropped them.
    */
    void setLosesProgramChanges (bool shouldLose);
    /** The guitarist presses once while a patch write is on its way: after writesFirst patch writes are taken, the
        pedal selects the cell by its footswitch (and reports it) just before it takes the next one, which it then
        saves there. A cell out of range switches it off.
    */
    void pressBeforePatchWrite (int cell, int writesFirst);

    /** What befalls one patch write (see setPatchWriteFault). */
    enum class WriteFault
    {
        none,
        refused,             ///< not saved; the pedal goes on answering
        takenThenUnplugged,  ///< saved, then the cable is pulled before anything more leaves or arrives
        unpluggedBefore,     ///< the cable is pulled as it arrives: not saved, and nothing more leaves or arrives
        takenThenRepliesLost ///< saved; the replies to what comes after it are lost, as many as the fault's count
    };

    /** After writesFirst patch writes are taken as ever, the next one meets the fault; none switches it off. Pulled,
        the cable carries nothing either way from then on, as VirtualMidiPortPair::disconnect makes it; what the pedal
        had said before has left (the answers due by then, the report of a press just before the write, see
        pressBeforePatchWrite). Replies lost after a write taken are counted as dropNextReplies counts them, from the
        first reply after the write's own acknowledgement. Replaces every fault set before.
    */
    void setPatchWriteFault (WriteFault fault, int writesFirst, int repliesLost = 0);

    /** After the next requestsFirst requests are worked on, the pedal's own thread runs turn before it takes the one
        that follows: the pedal goes silent, slow or unplugged at that very request, however late a loaded machine
        lets anyone else look. Turn may call the fault switches and pull the cable; it runs once.
    */
    void turnBeforeRequest (int requestsFirst, std::function<void()> turn);
    bool hasTurned() const;

    /** One more fault beside those set before, its writes counted from now: a write refused, then the one that
        puts a patch back cut. Where two fall on one write, the one set first is met and the other is dropped.
    */
    void addPatchWriteFault (WriteFault fault, int writesFirst, int repliesLost = 0);

    //==============================================================================
    enum class Direction
    {
        received,
        sent
    };

    struct LogEntry
    {
        Direction direction;
        juce::MidiMessage message;
        juce::uint32 time; ///< KivClock milliseconds when it arrived, or when it left
        double realTime;   ///< the framework's high-resolution millisecond counter at the same moment
    };

    std::vector<LogEntry> getLog() const;
    std::vector<juce::MidiMessage> getReceivedMessages() const;
    std::vector<juce::MidiMessage> getSentMessages() const;
    int getNumReceived() const;
    int getNumSent() const;
    void clearLog();

    /** Waits until every received message has been worked on and every reply has left; false on time-out.
        Do not call it while holding a lock that the input's callback takes.
    */
    bool waitUntilIdle (int timeoutMilliseconds);

private:
    class Worker;

    struct Outgoing
    {
        double due;
        juce::MidiMessage message;
    };

    void handleMessageFromProgram (const juce::MidiMessage& message) override;

    void run (Worker& worker);
    /** Sends what was due by the time, in order; returns how long until the next is due (-1: none waits). */
    double sendDue (Worker& worker, double time);
    void handleRequest (const juce::MidiMessage& message, double arrival);
    void handleSysEx (const juce::uint8* data, int size, double arrival);
    void reply (juce::MemoryBlock bytes, bool isSysEx, double arrival);

    /** Reads what an answer tells of the pedal's state, and when the answer leaves: at its request's arrival, or
        right after the report of a foot switch that came after the arrival and before the read. A pedal answers in
        order: what it read after a switch follows the switch's report. Sent at the arrival, such an answer went out
        before that report with the new cell's patch, and the program took it for the cell the pedal had left.
    */
    template<typename Read>
    auto readAfterPresses (Read read, double arrival) const
    {
        const juce::ScopedLock sl (stateLock);
        return std::make_pair (read(), lastPressAt > arrival ? lastPressAt + 0.001 : arrival);
    }
    void schedule (const juce::MidiMessage& message, double due);
    /** Takes the messages due by now out of the queue, oldest first; under the queue lock. */
    std::vector<juce::MidiMessage> takeDue (double now);
    /** What the pedal had said by now leaves, the press of a foot switch included; then the cable carries nothing. */
    void pullCable();
    void log (Direction direction, const juce::MidiMessage& message);
    juce::MemoryBlock makeIdentityReply() const;
    juce::MemoryBlock makeCellDataReply (int cell) const;
    bool isOwnSysEx (const juce::uint8* data, int size) const;
    void selectCell (int cell);

    const Model model;
    const juce::String firmware;
    const std::shared_ptr<VirtualMidiPortPair> ports;

    // Pedal state and fault switches.
    mutable juce::CriticalSection stateLock;
    std::vector<juce::MemoryBlock> cells;
    juce::MemoryBlock editBuffer;
    int currentCell = 0;
    /** When the last foot switch went (real milliseconds): an answer read after it leaves after its report. */
    double lastPressAt = 0.0;
    bool editorMode = false;
    bool tunerOn = false;
    bool silent = false;
    int repliesToDrop = 0;
    int shortReplyBytes = 0;
    int cellReplyOffset = 0;
    int shortReplyCell = -1;
    int shortCellReplyBytes = 0;
    int shortCellRepliesLeft = 0;
    int identityReplyLength = 15;
    int replyLatency = 0;
    bool acknowledgesPatchWrites = false;
    bool losesProgramChanges = false;
    int pressCell = -1;
    int writesBeforePress = 0;

    struct PendingWriteFault
    {
        WriteFault fault;
        int writesBefore;
        int repliesLost;
    };

    std::vector<PendingWriteFault> writeFaults;
    VirtualPedalTurn requestTurn;

    // Work for the pedal's thread.
    mutable juce::CriticalSection queueLock;
    std::vector<std::pair<juce::MidiMessage, double>> incoming;
    std::vector<Outgoing> outgoing;
    int working = 0;

    mutable juce::CriticalSection logLock;
    std::vector<LogEntry> entries;

    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE (VirtualPedal)
};

} // namespace dori
