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
    cells it sent back, and which of the program's questions it has answered (see KivDevice::askPedalsWord).

    Such a pedal reports a foot switch as it makes it and answers in the order it is asked, but its report of a cell
    reads the same whether it answers the program or tells of a press. So every question ends with a request whose
    answer nothing else asks for (the identity request): once that answer is in, everything the pedal said before it
    is in too, and the last report names the cell the pedal was on when it answered. A patch write sent before the
    question landed in that cell when no report of another cell came between the point the pedal was last known to
    be there and the answer.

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
    juce::uint32 open (int cell, juce::uint32 since);

    /** The identity request that ends the question goes out next; now is KivClock's time. */
    void endsWithSentinel (juce::uint32 question, juce::uint32 now);

    /** Where what the pedal said stands now (never 0); with a cell, the point of the last report of it received after
        since, or 0.
    */
    juce::uint32 getPoint (int cell = -1, juce::uint32 since = 0) const;

    /** No one waits for the question any more: the next identity reply answers the question after it. */
    void forget (juce::uint32 question);

    /** The answer as far as it has come. */
    KivDevice::PedalsWord answerTo (juce::uint32 question) const;

    void noteReport (int cell);
    void noteCellReply (int cell, std::shared_ptr<KivRawPresetData> patch);
    /** An identity reply: the oldest question still waiting, of those asked in the last silenceMs, is answered. */
    void noteSentinelAnswer (juce::uint32 now, int silenceMs);

    /** New ports: nothing said on the old ones answers anything. */
    void reset();

private:
    struct Event
    {
        juce::uint32 seq;
        int cell;
        std::shared_ptr<KivRawPresetData> patch; ///< null for a report of the cell
    };

    struct Question
    {
        int cell = -1;
        juce::uint32 since = 0;   ///< reports after this count
        juce::uint32 askedAt = 0; ///< replies after this count
        bool answered = false;
        juce::uint32 answeredAt = 0;
        int cellNow = -1;
    };

    struct Waiting
    {
        juce::uint32 question;
        juce::uint32 time;
    };

    void record (int cell, std::shared_ptr<KivRawPresetData> patch);

    mutable juce::CriticalSection lock;
    juce::uint32 seq = 1;
    juce::uint32 nextQuestion = 0;
    juce::uint32 droppedUpTo = 0; ///< the last event no longer kept
    int lastReported = -1;
    std::deque<Event> history;
    std::deque<Waiting> waiting;
    std::map<juce::uint32, Question> questions;
};

} // namespace dori
