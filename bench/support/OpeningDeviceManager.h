#pragma once

#include "bench/support/QuietDeviceManager.h"

namespace bench
{

/** Makes an opened device current and tells it its data is loaded, as the program's manager does. */
class OpeningDeviceManager : public QuietDeviceManager
{
public:
    void handleDeviceOpened (const std::shared_ptr<dori::KivDevice>& opened, const juce::Result& result) override
    {
        openResult = result;
        done = true;

        if (result.wasOk())
        {
            currentDevice = opened;
            opened->handleDeviceDataLoaded();
        }
    }

    juce::Result openResult = juce::Result::ok();
    bool done = false;
};

} // namespace bench
