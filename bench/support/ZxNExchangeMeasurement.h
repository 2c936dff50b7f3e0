#pragma once

// What an operation on a virtual n/FOUR pedal costs beyond the wire: shared by the benches that drive one.

#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"

#include <algorithm>
#include <vector>

namespace bench
{

struct Measurement
{
    bool ok = false;
    juce::String error;
    double milliseconds = 0;
    int exchanges = 0;
    double programMilliseconds = 0;   // reply left the pedal -> next request arrived, summed
    double pedalLateMilliseconds = 0; // request arrived + latency -> its reply left, summed
};

/** Times one transfer: the pedal's log from its start to its end gives the exchanges and the program's share. */
template<typename Transfer>
Measurement measure (dori::VirtualZxNPedal& pedal, int latency, Transfer&& transfer)
{
    pedal.waitUntilIdle (2000);
    pedal.clearLog();

    Measurement m;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto result = transfer();
    m.milliseconds = juce::Time::getMillisecondCounterHiRes() - start;
    m.ok = result.wasOk();
    m.error = result.getErrorMessage();

    pedal.waitUntilIdle (2000);
    double lastSent = -1, lastReceived = -1;

    for (const auto& entry : pedal.getLog())
    {
        if (entry.direction == dori::VirtualZxNPedal::Direction::sent)
        {
            if (lastReceived >= 0)
                m.pedalLateMilliseconds += entry.realTime - lastReceived - latency;

            lastSent = entry.realTime;
            lastReceived = -1;
            continue;
        }

        ++m.exchanges;
        lastReceived = entry.realTime;

        if (lastSent >= 0)
            m.programMilliseconds += entry.realTime - lastSent;
    }

    return m;
}

inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0;

    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench
