#include "editor/devices/nfour/ZxNMemoryLoadDamper.h"

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/document/KivClock.h"

namespace dori
{

ZxNMemoryLoadDamper::ZxNMemoryLoadDamper (ZxNDevice& owner, int delayMs)
    : device (owner)
    , delay (delayMs)
{
}

ZxNMemoryLoadDamper::~ZxNMemoryLoadDamper()
{
    stopTimer();
}

void ZxNMemoryLoadDamper::arm (int cell, bool notify)
{
    pendingCell = cell;
    notifyFlag = notify;
    armTime = KivClock::getMillisecondCounter();
    armSelections = device.selectionCount.load();
}

void ZxNMemoryLoadDamper::start (int delayMs)
{
    delay = delayMs;
    pendingCell = -1;
    armTime = KivClock::getMillisecondCounter();
    startTimer (tickMs);
}

void ZxNMemoryLoadDamper::stop()
{
    stopTimer();
}

void ZxNMemoryLoadDamper::timerCallback()
{
    if (! device.isDeviceOpen())
    {
        stopTimer();
        pendingCell = -1;
        return;
    }

    // Unsigned: no pending cell (-1) never passes, and a clock that wraps still measures forwards.
    if ((juce::uint32)pendingCell >= (juce::uint32)device.getCellCount() ||
        KivClock::getMillisecondCounter() - armTime < (juce::uint32)delay)
        return;

    // A job's exchange may wait for the pedal as long as the program waits for any answer: the message thread does not
    // wait behind it. The load stays due, and goes at a tick that finds no exchange in flight.
    const juce::ScopedTryLock serial (device.getExchangeLock());

    if (! serial.isLocked())
        return;

    const auto cell = pendingCell;
    const auto notify = notifyFlag;
    pendingCell = -1;
    notifyFlag = false;

    // A cell selected since the edit, by the program or on the pedal, has filled the edit buffer anew: the
    // edited patch, loaded now, would land in the cell the pedal went to. The view has settled the edits of the
    // cell it left (stored, discarded, or given up as the pedal dropped them).
    if (device.selectionCount.load() != armSelections)
        return;

    device.loadPatchToDeviceMemory (cell);

    if (notify)
        device.broadcastDeviceChange();
}

} // namespace dori
