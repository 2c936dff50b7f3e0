#pragma once

#include "editor/devices/virtual_pedals/VirtualMidiPortPair.h"
#include "editor/devices/virtual_pedals/VirtualPedalTurn.h"
#include "editor/devices/virtual_pedals/VirtualZxNDispatcher.h"
#include "editor/devices/virtual_pedals/VirtualZxNFaults.h"
#include "editor/devices/virtual_pedals/VirtualZxNFileSystem.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dori
{

/** An n or FOUR pedal that lives in the process, on a virtual port pair: it speaks the family's request/reply
    set and its file system as strictly as the hardware, so that the program, its tests and benchmarks run
    without one.

    Requests are taken on the sender's thread without blocking it and worked on the pedal's own thread, from
    which the replies leave (after the reply latency, if one is set, to the microsecond). Every message both ways
    is logged with its time on the devices' clock (KivClock) and on the high-resolution counter.

    It answers (after F0 52 00 6E; ack = F0 52 00 6E 00 <code> F7):
    - F0 7E 00|7F 06 01 F7 at any time: the identity F0 7E 00 06 02 52 6E 00 <sub-type> 00 <firmware> F7;
    - 55, 48, 44: the information replies 54 (96 bytes), 47 (22 bytes) and 43 (16 bytes);
    - 50 / 51 editor mode, 52 / 53 hold, 56 / 57 memory hold and release: ack;
    - 64 0A: the system state 64 09 <tempo g2> ... (16 bytes);
    - 64 03 00 u p v v 00 00 00: the echo 64 03 01 u p v v 00 00 00; unit 0A position 2 sets the tempo;
    - 46 <address>: the cell as 45 <address> <length> <7-in-8 patch> <crc>; a cell it does not have: ack 10;
    - 45 <address> <length> <7-in-8> <crc>: stores the cell when length and CRC hold (ack 0, else 7 or 8);
    - 28 <7-in-8>: loads the edit buffer (ack); 64 13: reports it as 64 12 00 <length> <7-in-8> <crc>;
    - 64 0B / 64 0C: tuner on / off, echoed, with a tuner report (B0 62, B0 63) every 100 ms while on;
    - B0 00 <MIDI bank>, B0 20 <bank>, C0 <index>: selects the cell, loads it into the edit buffer and reports
      B0 20 <bank>, C0 <index>;
    - 60 <sub-command>: the file system (find, open, read, write, close, delete, flush, information, memory),
      each data reply leaving its outcome in a queue that 60 05 00 pops;
    - any other command of its own: ack 13.
    SysEx of other makers or device ids is logged and ignored.

    The pedal keeps its state, its fault switches, its thread, its replies and its log; its VirtualZxNDispatcher
    works on each request, and its VirtualZxNFileSystem holds the files.
*/
class VirtualZxNPedal : private VirtualMidiPortPair::Device
{
public:
    /** A model of the family as the pedal knows it, with the layout it starts with. */
    struct Model
    {
        const char* name; ///< as listed and as used in port names, e.g. "V3i"
        int subType;
        int cellCount;
        int cellsPerBank;
        int cellsPerMidiBank;
        int maxUnits;
        juce::uint64 modelMask;
        int familyType; ///< 1 for the n pedals, 2 for the FOUR pedals
        juce::uint32 totalMemory;
    };

    /** What a pedal is made with; every figure may be changed before making it. */
    struct Config
    {
        juce::String modelName;
        int subType = 0;
        juce::String firmware;
        int cellCount = 150;
        int cellsPerBank = 3;
        int cellsPerMidiBank = 100; ///< 0 makes the cells one MIDI bank (and 0 cells per bank one bank)
        int patchSize = 736;
        int maxUnits = 7;
        juce::uint64 modelMask = 0;
        int familyType = 1;
        juce::uint32 totalMemory = 0x400000;
        int tempo = 120;
        int replyLatency = 0;
    };

    /** The pedal's channel and SysEx messages that are no reply to what the program asked. */
    enum class Stray
    {
        none,
        channelMessage,  ///< C0 01, as a foot switch would send
        parameterReport, ///< 64 03 00 0A 02 <tempo> 00 00 00: the tempo changed on the pedal
        identityReply,   ///< the identity reply, unasked
        otherCellReport, ///< a 45 patch message of the cell after the one last asked for
        tunerReport      ///< 64 0B: the tuner switched on at the pedal (its state stays as it is)
    };

    static const Model* findModel (const juce::String& name);
    static juce::StringArray getModelNames();
    static Config makeConfig (const Model& model, const juce::String& firmware);

    /** The pedal attaches itself to the pair and detaches on destruction; it starts with the content that
        VirtualZxNContent makes for its configuration.
    */
    VirtualZxNPedal (std::shared_ptr<VirtualMidiPortPair> ports, const Config& config);
    ~VirtualZxNPedal() override;

    //==============================================================================
    const Config& getConfig() const { return config; }
    juce::String getPortName() const { return ports->getName(); }
    const juce::String& getFirmwareVersion() const { return config.firmware; }
    const std::shared_ptr<VirtualMidiPortPair>& getPorts() const { return ports; }

    //==============================================================================
    // What the pedal holds: tests look here, not at the program's copy.

    bool isEditorMode() const;
    bool isHoldMode() const;
    bool isMemoryHeld() const;
    int getMemoryHoldRequests() const;    ///< 56 received
    int getMemoryReleaseRequests() const; ///< 57 received
    bool isTunerOn() const;
    int getTempo() const;
    int getCurrentCell() const;
    int getParameterValue (int unit, int position) const; ///< -1 when never set
    int getFlushCount() const;
    int getOpenFileCount() const;

    juce::MemoryBlock getEditBuffer() const;
    juce::MemoryBlock getCellPatch (int cell) const;

    /** Replaces a cell's patch; false for a cell out of range or a patch of another size. */
    bool setCellPatch (int cell, const juce::MemoryBlock& patch);

    juce::StringArray getFileNames() const;
    bool hasFile (const juce::String& name) const;
    juce::MemoryBlock getFile (const juce::String& name) const;
    void setFile (const juce::String& name, const juce::MemoryBlock& content);
    bool removeFile (const juce::String& name);

    /** Total memory minus the sizes of the files. */
    juce::uint32 getAvailableMemory() const;

    //==============================================================================
    // Messages sent on the pedal's own, at once and without latency; faults do not touch them.

    /** Selects the cell as its foot switches would and reports B0 00 <MIDI bank>, B0 20 <bank>, C0 <index>; false
        out of range.
    */
    bool sendFootswitchSelection (int cell);

    /** 64 03 00 <unit> <position> <value g2> 00 00 00: a value turned on the pedal. */
    void sendParameterReport (int unit, int position, int value);

    void sendMessage (const juce::MidiMessage& message);

    //==============================================================================
    // Fault switches: they act on the replies to the program's requests.

    /** No replies at all while set. */
    void setSilent (bool shouldBeSilent);
    /** After the first `after` requests of this command, the next one finds the pedal unplugged: it is not done,
        and nothing more leaves or arrives (VirtualMidiPortPair::disconnect).
    */
    void setSilentFrom (int command, int after);
    /** After the first `after` requests of this command, the next one is done, and the pedal is unplugged before its
        answer leaves: nothing more leaves or arrives.
    */
    void setUnpluggedAfter (int command, int after);
    /** After the next requestsFirst requests are worked on, the pedal's own thread runs turn before it takes the one
        that follows: the pedal goes silent, slow or unplugged at that very request, however late a loaded machine
        lets anyone else look. Turn may call the fault switches and pull the cable; it runs once.
    */
    void turnBeforeRequest (int requestsFirst, std::function<void()> turn);
    bool hasTurned() const;
    /** The next count replies are not sent. */
    void dropNextReplies (int count);
    /** Every reply leaves this long after its request arrived. */
    void setReplyLatency (int milliseconds);
    /** Messages from the program take the cable's time for their bytes (see VirtualMidiPortPair::setWireTime). */
    void setWireTime (int bitsPerSecond) { ports->setWireTime (bitsPerSecond); }
    /** The next count information replies (54, 47, 43) lose all but their first 8 bytes and the F7. */
    void setShortInfoReplies (int count);
    /** The next count patch messages sent (45 replies and 64 12 reports) carry a wrong CRC. */
    void corruptNextPatchCrcs (int count);
    /** The next count file chunks read carry a wrong CRC. */
    void corruptNextChunkCrcs (int count);
    /** The next count read chunks report 0 bytes, with a success status, without moving on in the file. */
    void sendZeroByteChunks (int count);
    /** After the first `after` acknowledgements answering this command, the next count carry the code, and the
        command is not done.
    */
    void setAcknowledgementFault (int command, int code, int count = 1, int after = 0);
    /** After the first `after` requests of this command, the next count are done but every answer to them never
        leaves, as if lost on the cable: an acknowledgement, the system state (64 0A), a file-system reply. The pedal
        goes on answering the requests that follow.
    */
    void loseAcknowledgements (int command, int count = 1, int after = 0);
    /** After the first `after` requests of this file-system sub-command, the next count end with the status and
        change nothing.
    */
    void setFileSystemFault (int subCommand, int status, int count = 1, int after = 0);
    /** The next opening of this file for writing ends with the status and changes nothing. */
    void setWriteFault (const juce::String& fileName, int status);
    /** The next request of this sub-command naming this file (open 20, delete 24, find 25) ends with the status
        and changes nothing.
    */
    void setFileFault (int subCommand, const juce::String& fileName, int status);
    /** The next count replies are each preceded by a stray message of this kind. */
    void sendStrayBeforeReplies (Stray kind, int count);
    /** The AdvPatch Info reply tells these bank sizes (0 allowed) instead of the pedal's own. */
    void setReportedBankSizes (int cellsPerBank, int cellsPerMidiBank);

    /** While set, a patch or file write outside a memory hold (56 ... 57) is noted. */
    void setStrictMemoryHold (bool strict);
    juce::StringArray getMemoryHoldViolations() const;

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

    /** Waits until every received message has been worked on and every reply has left (the tuner's reports
        aside); false on time-out. Do not call it while holding a lock that the input's callback takes.
    */
    bool waitUntilIdle (int timeoutMilliseconds);

private:
    friend class VirtualZxNDispatcher;

    void handleMessageFromProgram (const juce::MidiMessage& message) override;

    void run();

    void reply (const juce::MemoryBlock& bytes, double arrival);
    void acknowledge (int command, int code, double arrival);
    void schedule (const juce::MidiMessage& message, double due);
    void log (Direction direction, const juce::MidiMessage& message);
    void noteWrite (const juce::String& what);

    juce::MemoryBlock makeIdentityReply() const;
    juce::MemoryBlock makePatchMessage (int cell) const;
    juce::MemoryBlock makeStray (Stray kind, int cellAskedFor) const;
    void selectCell (int cell);
    int cellOf (int midiBank, int bank, int index) const;
    void addressOf (int cell, int& midiBank, int& bank, int& index) const;

    const Config config;
    const std::shared_ptr<VirtualMidiPortPair> ports;

    // Pedal state and fault switches.
    mutable juce::CriticalSection stateLock;
    std::vector<juce::MemoryBlock> cells;
    juce::MemoryBlock editBuffer;
    VirtualZxNFileSystem fileSystem;
    std::map<std::pair<int, int>, int> parameters;
    int currentCell = 0;
    int selectedMidiBank = 0;
    int selectedBank = 0;
    bool editorMode = false;
    bool holdMode = false;
    bool memoryHeld = false;
    int memoryHoldRequests = 0;
    int memoryReleaseRequests = 0;
    std::atomic<bool> tunerOn{ false };
    int tempo = 120;
    bool strictMemoryHold = false;
    juce::StringArray violations;

    std::atomic<bool> silent{ false };
    int lastAskedCell = 0;
    int repliesToDrop = 0;
    int replyLatency = 0;
    int shortInfoReplies = 0;
    int patchCrcsToCorrupt = 0;
    VirtualZxNFaults acknowledgementFaults;
    VirtualZxNFaults lostAcknowledgements;
    bool answersLost = false;       ///< the request being worked on is answered into the void
    VirtualZxNFaults silenceFaults; ///< values: unpluggedBefore, unpluggedAfter
    static constexpr int unpluggedBefore = 1;
    static constexpr int unpluggedAfter = 2;
    Stray strayKind = Stray::none;
    int straysToSend = 0;
    int reportedCellsPerBank = -1;
    int reportedCellsPerMidiBank = -1;
    VirtualPedalTurn requestTurn;

    // Work for the pedal's thread.
    mutable std::mutex queueMutex;
    std::condition_variable queueCondition;
    std::vector<std::pair<juce::MidiMessage, double>> incoming;
    // By the time they are due; equal times keep their order. A map, whose entries never move: the
    // framework's move assignment of a long message loses its bytes without freeing them.
    std::multimap<double, juce::MidiMessage> outgoing;
    int working = 0;
    bool stopping = false;
    double nextTunerReport = 0.0;

    mutable juce::CriticalSection logLock;
    std::vector<LogEntry> entries;

    VirtualZxNDispatcher dispatcher{ *this };
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (VirtualZxNPedal)
};

} // namespace dori
