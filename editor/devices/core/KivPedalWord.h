#pragma once

#include "editor/document/KivDevice.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <map>
#include <memory>

namespace dori
{

class KivRawPresetData;

/** What a pedal that keeps every write has said, in the order its port received it: the reports of its cell, the
    cells it sent back, its identity replies, and which of the program's questions it has answered (see
    KivDevice::askPedalsWord).

    Such a pedal reports a foot switch as it makes it and answers in the order it is asked, but its report of a cell
    reads the same whether it answers the program or tells of a press. So every question has a request whose answer
    nothing else asks for (the identity request): once that answer is in, everything the pedal said before it is in
    too, and the last report names the cell the pedal was on when it answered. A patch write sent before the
    question landed in that cell when no report of another cell came between the point the pedal was last known to
    be there and the answer.

    An answer may also come late, after its asker gave the question up and asked again, or never. Identity replies
    are all alike, so a late one would pass for the answer to the next question, which may have left after a write
    the pedal has not even received: a question that reads its cell is answered only by the pedal's reply to that
    read with the identity reply next to it, and of two such questions asked one after the other, one reads before its
    identity request and the other after it. The pedal answers in order: a reply owed to the earlier question cannot
    complete the later one's pattern, whether it comes late or not at all. A question that reads nothing is answered by
    any identity reply that came after it: its answer only names the point from which the next question counts the
    pedal's reports, and an earlier point counts more of them.

    The note functions run on the port's thread; the others on any thread.
*/
class KivPedalWord
{
public:
    /** Reports and replies kept: more than any question waits for. */
    static constexpr size_t historySize = 256;

    /** Registers a question about the cell (reports counted from since, or from now when it is 0), before anything of
        it is sent; returns its number.
    */
    juce::uint32 open (int cell, bool readCell, juce::uint32 since);

    /** Whether the question's identity request goes out before its read of the cell rather than after it. */
    bool asksIdentityFirst (juce::uint32 question) const;

    /** Where what the pedal said stands now (never 0); with a cell, the point of the last report of it received after
        since, or 0.
    */
    juce::uint32 getPoint (int cell = -1, juce::uint32 since = 0) const;

    /** No one waits for the question any more: its record goes. */
    void forget (juce::uint32 question);

    /** The answer as far as it has come. */
    KivDevice::PedalsWord answerTo (juce::uint32 question) const;

    /** The number of the last question asked; 0 before the first. */
    juce::uint32 getLastQuestion() const;

    /** Whether a question that read its cell, asked after the given one, has been answered: the pedal has then
        answered, or lost, everything the program sent before that question.
    */
    bool hasAnsweredReadAfter (juce::uint32 question) const;

    void noteReport (int cell);
    /** A cell-data reply; the patch is null for one cut short or padded on its way. */
    void noteCellReply (int cell, std::shared_ptr<KivRawPresetData> patch);
    void noteSentinelAnswer();

    /** New ports: nothing said on the old ones answers anything. */
    void reset();

private:
    enum class Kind
    {
        report,
        cellReply,
        sentinel
    };

    struct Event
    {
        juce::uint32 seq;
        Kind kind;
        int cell;
        std::shared_ptr<KivRawPresetData> patch;
    };

    struct Question
    {
        int cell = -1;
        bool readCell = false;
        bool identityFirst = false;
        juce::uint32 since = 0;   ///< reports after this count
        juce::uint32 askedAt = 0; ///< replies after this count
        bool halfway = false;     ///< the first of its two replies came
        bool answered = false;
        juce::uint32 answeredAt = 0;
        int cellNow = -1;
        std::shared_ptr<KivRawPresetData> held;
    };

    void record (Kind kind, int cell, std::shared_ptr<KivRawPresetData> patch);

    /** Takes the event into every question still waiting, in the order the port received it. */
    void advance (Question& question, const Event& event);

    mutable juce::CriticalSection lock;
    juce::uint32 seq = 1;
    juce::uint32 nextQuestion = 0;
    juce::uint32 droppedUpTo = 0; ///< the last event no longer kept
    int lastReported = -1;
    bool nextReadIdentityFirst = false;
    juce::uint32 lastAnsweredRead = 0; ///< the last question that read its cell and was answered
    std::deque<Event> history;
    std::map<juce::uint32, Question> questions;
};

} // namespace dori
