#include "editor/devices/nfour/ZxNSelectionDamper.h"

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/document/KivClock.h"

#include <atomic>

namespace dori
{

std::atomic<ZxNSelectionDamper*> ZxNSelectionDamper::pending{ nullptr };

namespace
{
/** KivClock time of the last selection that found no damper pending. */
std::atomic<juce::uint32> lastDirectSelection{ 0 };
std::atomic<bool> anyDirectSelection{ false };
} // namespace

void ZxNSelectionDamper::select (ZxNDevice& device, int cell)
{
    const auto now = KivClock::getMillisecondCounter();

    if (auto* waiting = pending.load())
    {
        waiting->retarget (cell);
        return;
    }

    if (! anyDirectSelection.load() ||
        now - lastDirectSelection.load() > (juce::uint32) (ZxNDevice::selectionDamperMs - 1))
    {
        lastDirectSelection = now;
        anyDirectSelection = true;
        device.sendCellProgramChange (cell);
        return;
    }

    lastDirectSelection = now;
    new ZxNSelectionDamper (std::dynamic_pointer_cast<ZxNDevice> (device.weak_from_this().lock()), cell);
}

ZxNSelectionDamper::ZxNSelectionDamper (std::weak_ptr<ZxNDevice> d, int c)
    : device (std::move (d))
    , cell (c)
    , requested (juce::Time::getMillisecondCounter())
{
    pending = this;
    startTimer (ZxNDevice::selectionDamperMs);
}

ZxNSelectionDamper::~ZxNSelectionDamper()
{
    auto* self = this;
    pending.compare_exchange_strong (self, nullptr);
}

void ZxNSelectionDamper::retarget (int newCell)
{
    stopTimer();
    cell = newCell;
    requested = juce::Time::getMillisecondCounter();
    startTimer (ZxNDevice::selectionDamperMs);
}

void ZxNSelectionDamper::timerCallback()
{
    // The framework's timer thread takes the time since it last looked off every timer, one started since then
    // too: a damper started while a busy message thread kept that thread waiting fires early, by up to the time
    // the thread waited (seen: after 176 to 200 ms of its 400). It waits out the rest.
    const auto waited = (int)(juce::Time::getMillisecondCounter() - requested);

    if (waited < ZxNDevice::selectionDamperMs)
    {
        startTimer (ZxNDevice::selectionDamperMs - waited);
        return;
    }

    stopTimer();

    // No longer pending before the selection leaves: the pedal's echo of it may come back while it is still
    // being sent, and an echo met while a damper waits is taken for one of a merged selection and dropped, so
    // the program would stay on the old cell while the pedal has moved.
    auto* self = this;
    pending.compare_exchange_strong (self, nullptr);

    if (auto d = device.lock())
        d->sendCellProgramChange (cell);

    delete this;
}

} // namespace dori
