#include "editor/devices/core/KivPedalWord.h"

#include "editor/model/KivRawPresetData.h"

namespace dori
{

namespace
{
// Questions remembered: a worker reads its answer at once, so a few suffice.
constexpr size_t questionsKept = 64;

/** Whether question a was asked after question b, right across the numbers' wrap. */
bool askedAfter (juce::uint32 a, juce::uint32 b)
{
    return (juce::int32) (a - b) > 0;
}
} // namespace

juce::uint32 KivPedalWord::open (int cell, bool readCell, juce::uint32 since)
{
    const juce::ScopedLock sl (lock);

    Question question;
    question.cell = cell;
    question.readCell = readCell;
    question.since = since != 0 ? since : seq;
    question.askedAt = seq;

    // Of two questions that read one after the other, one has its identity reply before the cell and the other after
    // it: what the pedal still owes the first cannot make up the second's answer.
    if (readCell)
    {
        question.identityFirst = nextReadIdentityFirst;
        nextReadIdentityFirst = ! nextReadIdentityFirst;
    }

    // Never 0, which stands for a question not asked.
    if (++nextQuestion == 0)
        ++nextQuestion;

    questions[nextQuestion] = question;

    while (questions.size() > questionsKept)
        questions.erase (questions.begin());

    return nextQuestion;
}

bool KivPedalWord::asksIdentityFirst (juce::uint32 number) const
{
    const juce::ScopedLock sl (lock);
    const auto found = questions.find (number);
    return found != questions.end() && found->second.identityFirst;
}

juce::uint32 KivPedalWord::getPoint (int cell, juce::uint32 since) const
{
    const juce::ScopedLock sl (lock);

    if (cell < 0)
        return seq;

    for (auto it = history.rbegin(); it != history.rend() && it->seq > since; ++it)
        if (it->kind == Kind::report && it->cell == cell)
            return it->seq;

    return 0;
}

void KivPedalWord::forget (juce::uint32 question)
{
    const juce::ScopedLock sl (lock);
    questions.erase (question);
}

KivDevice::PedalsWord KivPedalWord::answerTo (juce::uint32 number) const
{
    const juce::ScopedLock sl (lock);
    KivDevice::PedalsWord word;
    const auto found = questions.find (number);

    if (found == questions.end() || ! found->second.answered)
        return word;

    const auto& question = found->second;
    word.answered = true;
    word.cellNow = question.cellNow;
    word.point = question.answeredAt;
    word.held = question.held;

    // What is no longer kept may have been a switch: the answer then counts one that names no cell.
    if (droppedUpTo > question.since)
        word.reported.push_back (-1);

    for (const auto& event : history)
    {
        if (event.seq > question.answeredAt)
            break;

        if (event.kind == Kind::report && event.seq > question.since)
            word.reported.push_back (event.cell);
    }

    return word;
}

juce::uint32 KivPedalWord::getLastQuestion() const
{
    const juce::ScopedLock sl (lock);
    return nextQuestion;
}

bool KivPedalWord::hasAnsweredReadAfter (juce::uint32 question) const
{
    const juce::ScopedLock sl (lock);
    return lastAnsweredRead != 0 && askedAfter (lastAnsweredRead, question);
}

void KivPedalWord::record (Kind kind, int cell, std::shared_ptr<KivRawPresetData> patch)
{
    const juce::ScopedLock sl (lock);
    history.push_back ({ ++seq, kind, cell, std::move (patch) });

    if (kind == Kind::report)
        lastReported = cell;

    for (auto& [number, question] : questions)
    {
        if (question.answered)
            continue;

        advance (question, history.back());

        if (question.answered && question.readCell && (lastAnsweredRead == 0 || askedAfter (number, lastAnsweredRead)))
            lastAnsweredRead = number;
    }

    while (history.size() > historySize)
    {
        droppedUpTo = history.front().seq;
        history.pop_front();
    }
}

void KivPedalWord::advance (Question& question, const Event& event)
{
    const bool sentinel = event.kind == Kind::sentinel;
    const bool ownCell = event.kind == Kind::cellReply && event.cell == question.cell;
    bool done = false;

    if (! question.readCell)
    {
        done = sentinel;
    }
    else if (question.identityFirst)
    {
        // An identity reply, then the cell: the pedal answered the read after everything asked before the question.
        question.halfway = question.halfway || sentinel;
        done = question.halfway && ownCell;

        if (done)
            question.held = event.patch;
    }
    else
    {
        // The cell, then an identity reply: the read's reply is the last one of the cell before it.
        if (ownCell)
        {
            question.halfway = true;
            question.held = event.patch;
        }

        done = question.halfway && sentinel;
    }

    if (done)
    {
        // The answer's point: a later question counts what comes after it.
        question.answered = true;
        question.answeredAt = event.seq;
        question.cellNow = lastReported;
    }
}

void KivPedalWord::noteReport (int cell)
{
    record (Kind::report, cell, nullptr);
}

void KivPedalWord::noteCellReply (int cell, std::shared_ptr<KivRawPresetData> patch)
{
    record (Kind::cellReply, cell, std::move (patch));
}

void KivPedalWord::noteSentinelAnswer()
{
    record (Kind::sentinel, -1, nullptr);
}

void KivPedalWord::reset()
{
    const juce::ScopedLock sl (lock);
    lastReported = -1;
    droppedUpTo = seq;
    history.clear();
    questions.clear();
    lastAnsweredRead = 0;
}

} // namespace dori
