#pragma once

#include "editor/devices/midi/MidiInputPort.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace test
{

/** An input callback that keeps what arrives, with the port, the thread and the time, and lets a test wait
    for a number of arrivals.
*/
class MidiRecorder : public dori::MidiInputPort::Callback
{
public:
    struct Arrival
    {
        dori::MidiInputPort* source;
        juce::MidiMessage message;
        juce::Thread::ThreadID thread;
        bool onMessageThread;
        double time;
    };

    /** Runs inside the callback, after the arrival was kept (e.g. to send the next request from there). */
    std::function<void (const juce::MidiMessage&)> onArrival;

    void handleIncomingMidiMessage (dori::MidiInputPort* source, const juce::MidiMessage& message) override
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        Arrival a{ source, message, juce::Thread::getCurrentThreadId(), mm != nullptr && mm->isThisTheMessageThread(),
                   juce::Time::getMillisecondCounterHiRes() };

        {
            const std::lock_guard<std::mutex> lock (mutex);
            arrivals.push_back (std::move (a));
        }

        condition.notify_all();

        if (onArrival)
            onArrival (message);
    }

    bool waitFor (size_t count, int timeoutMilliseconds = 2000)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return condition.wait_for (lock, std::chrono::milliseconds (timeoutMilliseconds),
                                   [&] { return arrivals.size() >= count; });
    }

    std::vector<Arrival> getArrivals() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return arrivals;
    }

    size_t size() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return arrivals.size();
    }

    juce::MidiMessage getMessage (size_t index) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return index < arrivals.size() ? arrivals[index].message : juce::MidiMessage();
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        arrivals.clear();
    }

private:
    mutable std::mutex mutex;
    std::condition_variable condition;
    std::vector<Arrival> arrivals;
};

/** "F0 7E 00 06 01 F7": messages and byte lists compare readably in test failures. */
inline juce::String toHex (const void* data, size_t size)
{
    return juce::String::toHexString (data, (int)size, 1).toUpperCase();
}

inline juce::String toHex (const juce::MidiMessage& message)
{
    return toHex (message.getRawData(), (size_t)message.getRawDataSize());
}

inline juce::String toHex (const juce::MemoryBlock& block)
{
    return toHex (block.getData(), block.getSize());
}

/** A message from hexadecimal text, e.g. "F0 52 00 65 29 F7". */
inline juce::MidiMessage fromHex (const juce::String& text)
{
    juce::MemoryBlock block;
    block.loadFromHexString (text);
    return juce::MidiMessage (block.getData(), (int)block.getSize());
}

} // namespace test
