#pragma once

#include <juce_events/juce_events.h>

#include <vector>

namespace dori
{

/** Watches a few files for changes on a thread of its own ("FileWatch"), so that data files written by
    something else can be read again.

    Each slot holds a file and the modification time stored for it. The thread compares every slot's file
    with its stored time once per poll interval (30 ms between slots) and tells the listeners on the message
    thread, the last added first, about each slot that differs. Only setFile stores a new time, so a changed
    file is reported again on every pass until setFile is called for it.

    Listeners are added and removed on the message thread; they are never called once the watcher is gone.
*/
class KivVirtFileWatchThread : public juce::Thread
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** On the message thread: the file of this slot is not as it was when it was set. */
        virtual void watchedFileChanged (int slot) = 0;
    };

    KivVirtFileWatchThread (int numSlots, int pollIntervalMs);

    /** Stops watching (up to 2000 ms) first. */
    ~KivVirtFileWatchThread() override;

    /** Stores an existing file and its modification time in the slot; a missing file or a slot out of range
        changes nothing. Any thread.
    */
    void setFile (int slot, const juce::File& file);

    /** The slot's file; none for a slot never set or out of range. */
    juce::File getFile (int slot) const;

    /** On: starts the thread at the lowest priority when it does not run. Off: wakes it and stops it,
        waiting up to 2000 ms.
    */
    void setWatching (bool shouldWatch);
    bool isWatching() const { return isThreadRunning(); }

    /** A listener is added once; removed by pointer. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    int getNumSlots() const { return (int)slots.size(); }
    int getPollInterval() const { return pollInterval; }

    static constexpr int stopWaitMs = 2000;
    static constexpr int pauseBetweenSlotsMs = 30;

private:
    void run() override;

    /** Posts the call of every listener for the slot; dropped when the watcher has gone meanwhile. */
    void postChange (int slot);

    void callListeners (int slot);

    struct Slot
    {
        juce::File file;
        juce::Time modified;
    };

    std::vector<Slot> slots;
    const int pollInterval;
    juce::CriticalSection lock;
    juce::WaitableEvent wakeUp;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivVirtFileWatchThread)

    // Made on the constructing thread; the watch thread only copies it into the messages it posts.
    const juce::WeakReference<KivVirtFileWatchThread> self{ this };

    JUCE_DECLARE_NON_COPYABLE (KivVirtFileWatchThread)
};

} // namespace dori
