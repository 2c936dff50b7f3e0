#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{

/** Writes the image as <name>.png into the folder that CORVANE_SNAPSHOT_DIR names, for people to look at;
    does nothing when the variable is unset. Returns the file written, or a null file.
*/
juce::File writeSnapshot (const juce::Image& image, const juce::String& name);

/** The component as it paints itself now, through the software renderer. */
juce::Image snapshotOf (juce::Component& component);

} // namespace test
