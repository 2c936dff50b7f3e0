/*
 * Collects the figures of a timing try and repeats a row until a try holds, fails for another
 * reason or was the last one allowed. The row fills a TimingTry through its recording methods;
 * isOver and text then read the same list, one to decide on a repeat, the other to word the
 * output. A missed bound is only printed while tries remain and becomes a test failure after the
 * last.
 */
#include "tests/support/TimingTry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace test
{

namespace
{

/** Failures the running test has had so far, fatal or not. */
int failuresSoFar()
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();

    if (info == nullptr)
        return 0;

    const auto* result = info->result();
    int failures = 0;

    for (int i = 0; i < result->total_part_count(); ++i)
        failures += result->GetTestPartResult (i).failed() ? 1 : 0;

    return failures;
}

std::string wholeMs (double ms)
{
    return std::to_string ((long long)std::lround (ms)) + " ms";
}

} // namespace

void TimingTry::measured (const std::string& what, double ms, double boundMs)
{
    figures.push_back ({ what, ms, boundMs });
}

void TimingTry::timedOut (const std::string& what, double boundMs)
{
    // The bound stands in for the time, and a figure that reaches its bound is over: 500 against
    // 500 already counts.
    figures.push_back ({ what + " (never within its time)", boundMs, boundMs });
}

void TimingTry::measuredAtLeast (const std::string& what, double ms, double leastMs)
{
    // The last value turns the comparison round: 80 against a least of 100 is over, 100 against
    // 100 is not.
    figures.push_back ({ what, ms, leastMs, true });
}

bool TimingTry::isOver() const
{
    for (const auto& figure : figures)
        if (figure.isOver())
            return true;

    return false;
}

std::string TimingTry::text() const
{
    std::string text;

    // Gives, for example, "open: 120 ms over 100 ms; close: 40 ms within 50 ms". Rounding is for
    // the text alone: 99.6 against 100 reads "100 ms within 100 ms".
    for (const auto& figure : figures)
        text += (text.empty() ? "" : "; ") + figure.what + ": " + wholeMs (figure.ms) +
                (figure.least ? (figure.isOver() ? " short of " : " at least ")
                              : (figure.isOver() ? " over " : " within ")) +
                wholeMs (figure.boundMs);

    return text.empty() ? "nothing measured" : text;
}

TimingTry measureUpToThreeTimes (const std::function<void (TimingTry&)>& row)
{
    std::string earlierTries;
    TimingTry attempt;

    for (int number = 1; number <= timingTries; ++number)
    {
        // Taken anew for each try, so that failures from before the row do not end the repeats.
        const auto failuresBefore = failuresSoFar();
        attempt = {};

        {
            SCOPED_TRACE ("try " + std::to_string (number) + " of " + std::to_string (timingTries));
            row (attempt);
        }

        // A new failure ends the repeats even when the figures are over: it stays with the test,
        // so a further try could not make it pass.
        if (failuresSoFar() != failuresBefore || ! attempt.isOver())
        {
            if (number > 1)
                std::cout << "held on try " << number << " (" << attempt.text() << ") after " << earlierTries << "\n";

            return attempt;
        }

        earlierTries += (earlierTries.empty() ? "" : ", ") + ("try " + std::to_string (number) + ": " + attempt.text());
        std::cout << "over its bound on try " << number << " of " << timingTries
                  << ", measured again: " << attempt.text() << "\n";
    }

    ADD_FAILURE() << "over its bound in every one of " << timingTries << " tries: " << earlierTries;
    return attempt;
}

TimingTry measureUpToThreeTimes (const std::function<void()>& startAfresh, const std::function<void (TimingTry&)>& row)
{
    bool first = true;

    return measureUpToThreeTimes (
        [&] (TimingTry& timing)
        {
            // The first try uses what the caller has already set up.
            if (! first)
                startAfresh();

            first = false;
            row (timing);
        });
}

} // namespace test
