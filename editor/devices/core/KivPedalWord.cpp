#include "editor/devices/core/KivPedalWord.h"

#include "editor/model/KivRawPresetData.h"

#include <algorithm>

namespace dori
{

namespace
{
// Questions remembered after their answer: a worker reads its answer at once, so a few suffice.
constexpr size_t questionsKept = 64;
} // namespace

juce::uint32 KivPedalWord::open (int cell, juce::uint32 since)
{
    const juce::ScopedLock sl (lock);

    Question question;
    question.cell = cell;
    question.since = since != 0 ? since : seq;
    question.askedAt = seq;

    // Never 0, which stands for a question not asked.
    if (++nextQuestion == 0)
        ++nextQuestion;

    questions[nextQuestion] = question;

    while (questions.size() > questionsKept)
        questions.erase (questions.begin());

    return nextQuestion;
}

void KivPedalWord::endsWithSentinel (juce::uint32 question, juce::uint32 now)
{
    const juce::ScopedLock sl (lock);
    waiting.push_back ({ question, now });
}

juce::uint32 KivPedalWord::getPoint (int cell, juce::uint32 since) const
{
    const juce::ScopedLock sl (lock);

    if (cell < 0)
        return seq;

    for (auto it = history.rbegin(); it != history.rend() && it->seq > since; ++it)
        if (it->patch == nullptr && it->cell == cell)
            return it->seq;

    return 0;
}

void KivPedalWord::forget (juce::uint32 question)
{
    const juce::ScopedLock sl (lock);
    waiting.erase (std::remove_if (waiting.begin(), waiting.end(),
                                   [question] (const Waiting& w) { return w.question == question; }),
                   waiting.end());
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

    // What is no longer kept may have been a switch: the answer then counts one that names no cell.
    if (droppedUpTo > question.since)
        word.reported.push_back (-1);

    for (const auto& event : history)
    {
        if (event.seq > question.answeredAt)
            break;

        if (event.patch == nullptr && event.seq > question.since)
            word.reported.push_back (event.cell);
        else if (event.patch != nullptr && event.cell == question.cell && event.seq > question.askedAt)
            word.held = event.patch;
    }

    return word;
}

void KivPedalWord::record (int cell, std::shared_ptr<KivRawPresetData> patch)
{
    const juce::ScopedLock sl (lock);
    history.push_back ({ ++seq, cell, patch });

    if (patch == nullptr)
        lastReported = cell;

    while (history.size() > historySize)
    {
        droppedUpTo = history.front().seq;
        history.pop_front();
    }
}

void KivPedalWord::noteReport (int cell)
{
    record (cell, nullptr);
}

void KivPedalWord::noteCellReply (int cell, std::shared_ptr<KivRawPresetData> patch)
{
    if (patch != nullptr)
        record (cell, std::move (patch));
}

void KivPedalWord::noteSentinelAnswer (juce::uint32 now, int silenceMs)
{
    const juce::ScopedLock sl (lock);

    // A request unanswered for as long as a silent pedal is given was lost: the answer is a later one's.
    while (! waiting.empty() && (int)(juce::int32) (now - waiting.front().time) >= silenceMs)
        waiting.pop_front();

    if (waiting.empty())
        return;

    const auto number = waiting.front().question;
    waiting.pop_front();

    if (auto found = questions.find (number); found != questions.end())
    {
        // A mark of its own, so that a later question counts what comes after this answer.
        found->second.answered = true;
        found->second.answeredAt = ++seq;
        found->second.cellNow = lastReported;
    }
}

void KivPedalWord::reset()
{
    const juce::ScopedLock sl (lock);
    lastReported = -1;
    droppedUpTo = seq;
    history.clear();
    waiting.clear();

    for (auto& [number, question] : questions)
        question.answered = false;
}

} // namespace dori
