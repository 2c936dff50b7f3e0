/*
 * Reads time from one process-wide replaceable source, or from JUCE's counter while that source is
 * empty.
 */
#include "editor/document/KivClock.h"

namespace dori
{

namespace
{
juce::SpinLock& getLock()
{
    static juce::SpinLock lock;
    return lock;
}

KivClock::Source& getSourceSlot()
{
    static KivClock::Source source;
    return source;
}
} // namespace

juce::uint32 KivClock::getMillisecondCounter()
{
    KivClock::Source source;
    {
        const juce::SpinLock::ScopedLockType sl (getLock());
        source = getSourceSlot();
    }

    // Runs outside the lock, which is not re-entrant: a source that calls setSource would
    // otherwise spin forever.
    return source ? source() : juce::Time::getMillisecondCounter();
}

void KivClock::setSource (Source source)
{
    const juce::SpinLock::ScopedLockType sl (getLock());
    getSourceSlot() = std::move (source);
}

} // namespace dori
