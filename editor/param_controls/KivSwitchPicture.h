#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dori
{

/** A switch picture of the embedded resources, held once for every control of a kind: its two frames lie one
    above the other, on at the top and off below. The first user loads it and the last one lets it go; while it
    is held the frames are cut once, so painting never cuts or decodes. Message thread only.
*/
class KivSwitchPicture
{
public:
    explicit KivSwitchPicture (int resourceId);

    void addUser();
    void removeUser();

    int getUserCount() const { return users; }

    /** Whether the picture is held now; false too when the resource would not decode. */
    bool isLoaded() const { return onFrame.isValid(); }

    /** The top frame for on, the bottom one for off; a null image while the picture is not held. */
    const juce::Image& getFrame (bool on) const { return on ? onFrame : offFrame; }

private:
    const int resourceId;
    int users = 0;
    juce::Image onFrame, offFrame;

    JUCE_DECLARE_NON_COPYABLE (KivSwitchPicture)
};

} // namespace dori
