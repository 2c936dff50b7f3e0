/*
 * Polls the modification time of one file per slot on a background thread and tells listeners of a
 * difference on the message thread. setFile stores the time to compare with; run goes through the
 * slots, hands a change to postChange, then pauses. The lock guards the slots, which setFile and
 * run share.
 */
#include "editor/devices/core/KivVirtFileWatchThread.h"

namespace dori
{

KivVirtFileWatchThread::KivVirtFileWatchThread (int numSlots, int pollIntervalMs)
    : juce::Thread ("FileWatch")
    , slots ((size_t)juce::jmax (0, numSlots))
    , pollInterval (juce::jmax (0, pollIntervalMs))
{
}

KivVirtFileWatchThread::~KivVirtFileWatchThread()
{
    setWatching (false);
}

void KivVirtFileWatchThread::setFile (int slot, const juce::File& file)
{
    if (slot < 0 || slot >= getNumSlots() || ! file.exists())
        return;

    const juce::ScopedLock sl (lock);
    // This time is the baseline, and run does not update it: a changed file is posted again on
    // each pass while its time differs from the one stored here.
    slots[(size_t)slot] = { file, file.getLastModificationTime() };
}

juce::File KivVirtFileWatchThread::getFile (int slot) const
{
    if (slot < 0 || slot >= getNumSlots())
        return {};

    const juce::ScopedLock sl (lock);
    return slots[(size_t)slot].file;
}

void KivVirtFileWatchThread::setWatching (bool shouldWatch)
{
    if (shouldWatch)
    {
        if (! isThreadRunning())
            startThread (juce::Thread::Priority::background);

        return;
    }

    signalThreadShouldExit();
    // The pause between passes waits on this event, not on the thread's own, so stopping must
    // signal it too.
    wakeUp.signal();
    stopThread (stopWaitMs);
}

void KivVirtFileWatchThread::addListener (Listener* listener)
{
    listeners.add (listener);
}

void KivVirtFileWatchThread::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void KivVirtFileWatchThread::run()
{
    while (! threadShouldExit())
    {
        for (int slot = 0; slot < getNumSlots() && ! threadShouldExit(); ++slot)
        {
            bool changed = false;

            {
                const juce::ScopedLock sl (lock);
                const auto& watched = slots[(size_t)slot];
                changed = watched.file.getLastModificationTime() != watched.modified;
            }

            if (changed)
                postChange (slot);

            wait (pauseBetweenSlotsMs);
        }

        wakeUp.wait (pollInterval);
    }
}

void KivVirtFileWatchThread::postChange (int slot)
{
    juce::MessageManager::callAsync (
        [watcher = self, slot]
        {
            // The message may run after the watcher is gone; the pointer is then null and the
            // change is dropped.
            if (auto* w = watcher.get())
                w->callListeners (slot);
        });
}

void KivVirtFileWatchThread::callListeners (int slot)
{
    listeners.call ([slot] (Listener& l) { l.watchedFileChanged (slot); });
}

} // namespace dori
