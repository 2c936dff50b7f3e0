#include "editor/devices/nfour/ZxNMemoryLoadDamper.h"

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/document/KivClock.h"

namespace dori
{

ZxNMemoryLoadDamper::ZxNMemoryLoadDamper (ZxNDevice& owner, int delayMs)
    : juce::Thread ("Edit memory load")
    , device (owner)
    , delay (delayMs)
{
}

ZxNMemoryLoadDamper::~ZxNMemoryLoadDamper()
{
    stopTimer();

    // A load still waiting on the pedal ends at the stop, or at once on a closed device: it is never killed.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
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
    weakDevice = &device;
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

    // A job's exchange, or the last load, may wait for the pedal as long as the program waits for any answer. The load
    // stays due, and goes at a tick that finds no exchange in flight.
    if (loading.load())
        return;

    {
        const juce::ScopedTryLock serial (device.getExchangeLock());

        if (! serial.isLocked())
            return;
    }

    const auto cell = pendingCell;
    const auto notifyAfter = notifyFlag;
    pendingCell = -1;
    notifyFlag = false;

    // A cell selected since the edit, by the program or on the pedal, has filled the edit buffer anew: the
    // edited patch, loaded now, would land in the cell the pedal went to. The view has settled the edits of the
    // cell it left (stored, discarded, or given up as the pedal dropped them).
    if (device.selectionCount.load() != armSelections)
        return;

    loadCell = cell;
    loadSelections = armSelections;
    loadNotify = notifyAfter;
    loading = true;

    if (! isThreadRunning())
        startThread();

    notify();
}

void ZxNMemoryLoadDamper::run()
{
    while (! threadShouldExit())
    {
        if (! loading.load())
        {
            wait (-1);
            continue;
        }

        load (loadCell, loadSelections, loadNotify);
        loading = false;
    }
}

void ZxNMemoryLoadDamper::load (int cell, juce::uint32 selections, bool notifyAfter)
{
    // Looked at again as it goes: a selection may have gone out since the tick.
    if (device.selectionCount.load() != selections || ! device.isDeviceOpen())
        return;

    // Told again by the send itself, should the load leave: one that never left crossed nothing.
    device.selectionsAtLastLoad = selections;
    device.loadPatchToDeviceMemory (cell);

    // A selection that left just before the load reached the pedal first: the edited patch of the cell left now fills
    // the edit memory of the cell selected. Selected once more, the pedal reloads that cell; its own edit, if it has
    // one, goes again.
    if (device.selectionsAtLastLoad.load() != selections && device.isDeviceOpen())
    {
        const auto current = device.getCurrentCell();
        device.sendCellProgramChange (current);

        juce::MessageManager::callAsync (
            [weak = weakDevice, current]
            {
                if (auto* d = dynamic_cast<ZxNDevice*> (weak.get()))
                    if (d->isDeviceOpen() && d->getCurrentCell() == current)
                        d->memoryLoadDamper->arm (current, true);
            });
        return;
    }

    if (notifyAfter)
        juce::MessageManager::callAsync (
            [weak = weakDevice]
            {
                if (auto* d = weak.get())
                    d->broadcastDeviceChange();
            });
}

} // namespace dori
