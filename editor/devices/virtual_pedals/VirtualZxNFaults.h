#pragma once

#include <vector>

namespace dori
{

/** Fault switches of the virtual n/FOUR pedal that act on a kind of request: each, set for a key (a command or
    a file-system sub-command), lets the first so many requests of that key pass, then gives its value to the next
    so many.
*/
class VirtualZxNFaults
{
public:
    void add (int key, int value, int count, int after = 0);

    /** Takes one from a switch of this key: its value, or fallback when none is left. */
    int take (int key, int fallback);

    /** Takes one from a plain counter of a switch; false when it is spent. */
    static bool takeCount (int& count);

private:
    struct Fault
    {
        int key = 0;
        int value = 0;
        int count = 0;
        int after = 0;
    };

    std::vector<Fault> faults;
};

} // namespace dori
