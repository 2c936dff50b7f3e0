#include "editor/devices/virtual_pedals/VirtualZxNFaults.h"

#include <juce_core/juce_core.h>

namespace dori
{

void VirtualZxNFaults::add (int key, int value, int count, int after)
{
    faults.push_back ({ key, value, count, juce::jmax (0, after) });
}

int VirtualZxNFaults::take (int key, int fallback)
{
    for (auto it = faults.begin(); it != faults.end(); ++it)
    {
        if (it->key != key || it->count <= 0)
            continue;

        if (it->after > 0)
        {
            --it->after;
            return fallback;
        }

        const auto value = it->value;

        if (--it->count <= 0)
            faults.erase (it);

        return value;
    }

    return fallback;
}

bool VirtualZxNFaults::takeCount (int& count)
{
    if (count <= 0)
        return false;

    --count;
    return true;
}

} // namespace dori
