#include "editor/app/KivBpmCounter.h"

namespace dori
{

namespace
{
constexpr double newSeriesMs = 3000.0;
constexpr size_t maxIntervals = 20;
constexpr size_t intervalsBeforeTempo = 3;
} // namespace

KivBpmCounter::KivBpmCounter (int value, double initialBpm, Clock clockToUse)
    : storedValue (value)
    , clock (std::move (clockToUse))
    , tempo (initialBpm)
{
    lastTap = now();
}

double KivBpmCounter::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

void KivBpmCounter::reset (double bpm)
{
    lastTap = now();
    intervals.clear();
    tempo = bpm;
}

double KivBpmCounter::tap()
{
    const auto time = now();
    const auto interval = time - lastTap;

    if (interval >= newSeriesMs)
    {
        intervals.clear();
        lastTap = time;
        return tempo;
    }

    // Two taps in the same instant (or a clock that steps back) have no tempo; counting them would
    // give an infinite or negative one.
    if (! (interval > 0.0))
        return tempo;

    intervals.push_back (interval);
    lastTap = time;

    if (intervals.size() < intervalsBeforeTempo)
        return tempo;

    double sum = 0.0;

    for (auto i : intervals)
        sum += 60000.0 / i;

    tempo = sum / (double)intervals.size();

    // One more than the limit counts in the mean before the oldest is dropped.
    if (intervals.size() > maxIntervals)
        intervals.erase (intervals.begin());

    return tempo;
}

} // namespace dori
