#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dori
{

/** What the effects chain looks for in a drag source: a component that stands for one effect. */
class IEffectsChainItem
{
public:
    virtual ~IEffectsChainItem() = default;

    /** The component itself. */
    virtual juce::Component* getComponent() = 0;
};

} // namespace dori
