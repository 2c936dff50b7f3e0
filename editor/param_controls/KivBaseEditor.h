#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dori
{

/** What the editor's panels share: their general spacing and their background. */
class KivBaseEditor : public juce::Component
{
public:
    /** The font-height unit divided by 3.3, rounded: 5 with the standard unit. */
    static int getSpacing();

    /** Fills the component's bounds with the window background and, with frame, outlines them. */
    static void paintBackground (juce::Graphics& g, juce::Component& component, bool frame);
};

} // namespace dori
