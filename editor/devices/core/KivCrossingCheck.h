#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace dori
{

class KivHrdwDevice;
class KivPresetInfo;
class KivRawPresetData;

/** What a pedal that saves every patch written into the cell it is on needs after a foot switch.

    The rule it keeps, whatever arrives when: once the pedal and the program are quiet, every cell of the pedal holds
    what the user put in it or what the guitarist was told it holds, and every copy of the program is the pedal's.

    An edit goes out for the cell the program believes current; the guitarist may have switched with the foot before
    it arrives, and then the pedal saves it into the cell it went to. So, once the pedal reports another cell while a
    write of the program has not been seen to land where it was meant:
    - nothing is written blind: each cell the pedal has been on since (a cell "reached") is read and compared with
      what it held when the pedal got there, and the cells the program's writes were meant for are read too;
    - a cell that holds another cell's edit is set right only while it is current, by writing the program's copy once
      the pedal has said it is on it, and then read again: a repair that a further press crossed is a crossed write
      like any other;
    - every other such cell is named to the guitarist, and its copy becomes what the pedal holds; a cell the writes were
      meant for keeps, as the pedal does, only the writes that reached it, and the guitarist learns of an edit of it
      that did not;
    - a read or a confirmation not answered is asked again every two seconds, three times in all; a cell that still
      cannot be read is named and nothing is written into it; a cell that three repairs did not set right keeps what
      the pedal holds, and is named; a cell repaired whose read after the repair never came is named as holding the
      program's copy or what the pedal held there before;
    - a cell's own patch that another cell's edit may have replaced on the pedal, of which the program's copy is the
      last one, is written to a file of its own before the program lets go of it (its copy takes the pedal's patch,
      the pedal closes, the cell is left in doubt), and so is an edit of another cell that a repair writes over: the
      guitarist is told of each file;
    - a closing names the cells still in doubt before the pedal goes, a restore or a swap of two cells (each waits for
      the pedal's word before its writes itself) does so for the cells it does not write, and a reading, which reads
      every cell, ends the check; the answers still owed to a check that ended are dropped, not taken for the pedal's
      patches.

    A write is seen to land where it was meant when the pedal answers a read asked after it with no report of another
    cell in between: the pedal answers in the order it was asked and reports a switch as it makes it.

    Message thread only, except restoreWrote.
*/
class KivCrossingCheck
{
public:
    static constexpr int retryMs = 2000;
    static constexpr int asksPerCell = 3;

    explicit KivCrossingCheck (KivHrdwDevice& device);
    ~KivCrossingCheck();

    /** The pedal reported another cell than the program's: the program is on cellNow now. */
    void pedalSwitched (int cellLeft, int cellNow, bool writesDropped);

    /** The pedal reported the cell the program is on. */
    void pedalStaysOn (int cell);

    /** A whole reply for a cell: true when it was the check's (taken or, owed to a check that ended, dropped). */
    bool takeCellReply (int cell, const std::shared_ptr<KivRawPresetData>& patch);

    /** Asks again what was not answered, and gives up after the last ask. */
    void tick (juce::uint32 now);

    /** Whether a check runs: read-backs of the edit buffer are not taken meanwhile. */
    bool isRunning() const { return ! cells.empty() || repair.cell >= 0; }

    /** Ends the check; reportsNotTaken are the cells the pedal reported that the program has not taken yet. */
    void pedalClosing (const std::vector<int>& reportsNotTaken);

    /** Who writes and confirms each cell itself meanwhile: a restore, or a swap of two cells. */
    enum class Writer
    {
        restore,
        exchange
    };

    void restoreBegins (const std::vector<int>& reportsNotTaken, Writer writer = Writer::restore);
    /** Any thread, under the device lock: a restore (or a swap) wrote the cell. */
    void restoreWrote (int cell);
    void restoreEnded();
    void readingBegins();

    /** The cells named as holding another cell's edit, oldest first. */
    const juce::Array<int>& getCellsThatTookCrossedEdits() const { return cellsTold; }

    /** The cells named as having lost an edit of their own that did not reach them before a switch, oldest first. */
    const juce::Array<int>& getCellsThatLostEdits() const { return cellsThatLostEdits; }

    /** The cells named as perhaps holding another cell's edit: not read before a closing or a restore, or not
        answering, oldest first.
    */
    const juce::Array<int>& getCellsNamedInDoubt() const { return cellsInDoubt; }

    /** What the guitarist was told, oldest first: the last accountKept texts. */
    static constexpr int accountKept = 100;

    const juce::StringArray& getAccount() const { return account; }

private:
    struct Cell
    {
        std::shared_ptr<KivRawPresetData> expected; ///< what it held when the pedal got there; null: not reached
        int editedCell = -1;                        ///< whose edit may have reached it
        bool ownWrites = false;                     ///< writes meant for it went out
        int awaited = 0;
        int asks = 0;
        juce::uint32 askedAt = 0;
        int repairs = 0;               ///< writes of the program's copy that its reads did not show
        bool wroteBack = false;        ///< the check wrote the program's copy into it
        juce::uint32 writesAtRead = 0; ///< patch writes sent when its last read went out
        std::shared_ptr<KivRawPresetData> held;
        std::shared_ptr<KivPresetInfo> own; ///< its patch as the program had it when the pedal got there, or wrote it
        juce::String editName;              ///< the name of the edit that may have reached it
        bool editKept = false;              ///< the edit it held was kept in a file before a repair wrote over it
    };

    /** A cell named in doubt: whose edit may be in it, whether the check wrote the program's copy into it, and the
        patch it held before, which the pedal may no longer hold.
    */
    struct InDoubt
    {
        int editedCell = -1;
        bool wroteBack = false;
        std::shared_ptr<KivPresetInfo> own;
    };

    struct Repair
    {
        int cell = -1;
        Cell state;
        int asks = 0;
        juce::uint32 askedAt = 0;
    };

    enum class Doubt
    {
        unread,
        closing,
        restore,
        exchange
    };

    void ask (int cell);
    /** Sends a read of the cell, counted as one of its asks, and owes its answer. */
    void read (int cell, Cell& state, juce::uint32 now);
    void reach (int cell, int editedCell);
    void judge();
    void finishIfDone();
    bool tookEdit (int cell, const Cell& state) const;
    void giveUpRepair();

    /** The copy becomes what the pedal holds; a cell that took another cell's edit is named. */
    void keepWhatThePedalHolds (int cell, const Cell& state);
    void tell (const juce::String& text);
    void tellOfCrossedEdit (int editedCell, int cell, const juce::String& kept);
    void tellOfLostEdit (int cell);
    void tellOfDoubt (int cell, InDoubt doubt, Doubt why);

    /** The cells still in doubt, with whose edit may be in them; those whose answer proves them right are settled
        first (named when they took an edit), and those read after every write sent are given back. The check is
        over afterwards.
    */
    std::map<int, InDoubt> endWithCellsInDoubt (std::set<int>& settled);

    /** The same, with the cells of the reports not taken yet where a write may not have landed where it was meant. */
    std::map<int, InDoubt> endWithCellsInDoubt (const std::vector<int>& reportsNotTaken);

    std::shared_ptr<KivRawPresetData> copyOf (int cell) const;

    /** "An edit of patch N", or "An edit" when whose is not known. */
    juce::String editOf (int editedCell) const;

    /** The program's record of the cell (name, description, bytes); null when it holds no patch. */
    std::shared_ptr<KivPresetInfo> recordOf (int cell) const;

    /** Writes a patch the pedal may no longer hold, which the program is about to let go of, into a file of its own,
        and says so as a sentence of the account.
    */
    juce::String keepInFile (const KivPresetInfo& record, const juce::String& what);
    void setCopy (int cell, const std::shared_ptr<KivRawPresetData>& held);

    KivHrdwDevice& device;

    std::map<int, Cell> cells;
    Repair repair;
    int lastEditedCell = -1;
    juce::uint32 writesChecked = 0;
    juce::uint32 writesAtLastReport = 0;
    juce::uint32 writesAtLastAsk = 0;

    // Answers owed to a check that ended, with when the last was asked.
    std::map<int, std::pair<int, juce::uint32>> owed;
    // The pedal's word as a restore or a swap began: every read of the check went out before its next question.
    juce::uint32 questionAtRestore = 0;

    juce::CriticalSection restoreLock;
    std::map<int, InDoubt> doubtDuringRestore;
    Writer restoreWriter = Writer::restore;

    juce::Array<int> cellsTold;
    juce::Array<int> cellsThatLostEdits;
    juce::Array<int> cellsInDoubt;
    juce::StringArray account;

    JUCE_DECLARE_NON_COPYABLE (KivCrossingCheck)
};

} // namespace dori
