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
    // Every switch of the key sees the request: one still letting requests pass counts it, the first that no
    // longer does gives its value.
    auto found = faults.end();

    for (auto it = faults.begin(); it != faults.end(); ++it)
    {
        if (it->key != key || it->count <= 0)
            continue;

        if (it->after > 0)
            --it->after;
        else if (found == faults.end())
            found = it;
    }

    if (found == faults.end())
        return fallback;

    const auto value = found->value;

    if (--found->count <= 0)
        faults.erase (found);

    return value;
}

bool VirtualZxNFaults::takeCount (int& count)
{
    if (count <= 0)
        return false;

    --count;
    return true;
}

} // namespace dori
