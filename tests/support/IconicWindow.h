#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{

/** Marks a desktop window minimised (iconic) as a window manager would, so that its peer reports it so. */
void markIconic (juce::Component& window);

} // namespace test
