#pragma once

#include <functional>
#include <string>
#include <vector>

namespace test
{

/** The figures one try of a timing row measured, each beside the bound it may not reach. */
class TimingTry
{
public:
    /** Notes a figure: the try is over when any of its figures reaches its bound. */
    void measured (const std::string& what, double ms, double boundMs);

    /** Notes a wait for something that never came within its bound: over, whatever the time it took. */
    void timedOut (const std::string& what, double boundMs);

    /** Notes a figure that a loaded machine can only make shorter than it is, such as the time a meter saw a wait
        that a thread kept from its core looked at late: the try is over when it falls short of the least it may be.
    */
    void measuredAtLeast (const std::string& what, double ms, double leastMs);

    bool isOver() const;

    /** Each figure with its bound, those over it marked. */
    std::string text() const;

private:
    struct Figure
    {
        std::string what;
        double ms;
        double boundMs;
        bool least = false; ///< the bound is the least the figure may be

        bool isOver() const { return least ? ms < boundMs : ms >= boundMs; }
    };

    std::vector<Figure> figures;
};

/** How many times a timing row is measured before it fails. */
constexpr int timingTries = 3;

/** Measures a timing row as often as it takes, up to three times: a machine busy with other work keeps the program
    from a core now and then, and a row over its bound once says nothing of the program. The row fails only when
    every try is over, which a wait on a pedal's reply or on a thread always is: it holds seconds every time. A try
    that fails something other than its timing ends the row there, its failure told; so does a try that holds.
    The row runs whole each time, from making its pedal to letting go of it: nothing of one try is left to the next.
    Returns the figures of the try that held, or of the last.
*/
TimingTry measureUpToThreeTimes (const std::function<void (TimingTry&)>& row);

/** As above, with a fresh start before each try after the first: a test whose fixture holds its pedal or its manager
    tears it down and sets it up again there.
*/
TimingTry measureUpToThreeTimes (const std::function<void()>& startAfresh, const std::function<void (TimingTry&)>& row);

} // namespace test
