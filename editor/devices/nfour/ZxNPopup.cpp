#include "editor/devices/nfour/ZxNPopup.h"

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

std::atomic<juce::int64> tunerClosedTime{ 0 };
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

juce::int64 ZxNPopup::getTunerClosedTime()
{
    return tunerClosedTime.load();
}

void ZxNPopup::setTunerClosedTime (juce::int64 time)
{
    tunerClosedTime = time;
}

} // namespace dori
