#include "tests/support/MessageThreadHoldMeter.h"

namespace test
{

/** Tells the meter's thread that the message thread took it; holds the event alive past the meter. */
struct MessageThreadHoldMeter::Probe : public juce::CallbackMessage
{
    explicit Probe (std::shared_ptr<juce::WaitableEvent> eventToSignal)
        : delivered (std::move (eventToSignal))
    {
    }

    void messageCallback() override { delivered->signal(); }

    std::shared_ptr<juce::WaitableEvent> delivered;
};

MessageThreadHoldMeter::MessageThreadHoldMeter()
    : juce::Thread ("Message thread hold meter")
{
    startThread();
}

MessageThreadHoldMeter::~MessageThreadHoldMeter()
{
    stopThread (2000);
}

void MessageThreadHoldMeter::reset()
{
    longest = 0;
}

double MessageThreadHoldMeter::getLongestHoldMs() const
{
    const auto since = pendingSince.load();
    const auto current = since > 0 ? juce::Time::getMillisecondCounterHiRes() - since : 0.0;
    return juce::jmax (longest.load(), current);
}

void MessageThreadHoldMeter::run()
{
    while (! threadShouldExit())
    {
        auto delivered = std::make_shared<juce::WaitableEvent>();
        const auto posted = juce::Time::getMillisecondCounterHiRes();
        pendingSince = posted;

        if (! (new Probe (delivered))->post())
            return;

        while (! delivered->wait (5))
            if (threadShouldExit())
                return;

        const auto waited = juce::Time::getMillisecondCounterHiRes() - posted;
        pendingSince = 0;

        if (waited > longest.load())
            longest = waited;

        wait (2);
    }
}

} // namespace test
