#include "editor/devices/nfour/ZxNPopup.h"

#include "editor/document/KivClock.h"

#include <atomic>

namespace dori
{

namespace
{
ZxNPopup::Maker& maker()
{
    static ZxNPopup::Maker instance;
    return instance;
}

// Before the first closing there is nothing to wait for.
std::atomic<juce::int64> tunerClosedTime{ -1 };
} // namespace

void ZxNPopup::setMaker (Maker newMaker)
{
    maker() = std::move (newMaker);
}

ZxNPopup* ZxNPopup::make (Kind kind, ZxNDevice& device, const std::shared_ptr<KivEffectInfo>& rhythm, int rhythmUnit,
                          bool sendState, const juce::Rectangle<int>& area)
{
    return maker() ? maker() (kind, device, rhythm, rhythmUnit, sendState, area) : nullptr;
}

void ZxNPopup::setTunerClosedTime (juce::uint32 time)
{
    tunerClosedTime = (juce::int64)time;
}

bool ZxNPopup::wasTunerClosedWithin (int milliseconds)
{
    const auto closed = tunerClosedTime.load();

    // Unsigned: the counter's wrap after 49 days does not open the guard for good.
    return closed >= 0 && KivClock::getMillisecondCounter() - (juce::uint32)closed < (juce::uint32)milliseconds;
}

} // namespace dori
