#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace dori
{

/** A picture of the embedded resources, held once for every control of a kind: the switches' pictures, whose
    two frames lie one above the other (on at the top, off below), and the knobs' strip of square frames, one
    under the next from the minimum down to the maximum. The first user loads it and the last one lets it go;
    while it is held the frames are cut once, so painting never cuts or decodes. Message thread only.
*/
class KivSwitchPicture
{
public:
    /** How the picture is cut into frames. */
    enum class Cut
    {
        twoHalves,   // a switch: on above, off below
        squareFrames // a knob: as many frames as the picture's width fits into its height
    };

    explicit KivSwitchPicture (int resourceId, Cut cut = Cut::twoHalves);

    void addUser();
    void removeUser();

    int getUserCount() const { return users; }

    /** Whether the picture is held now; false too when the resource would not decode. */
    bool isLoaded() const { return ! frames.empty(); }

    /** The whole picture, uncut; a null image while it is not held. */
    const juce::Image& getPicture() const { return picture; }

    int getNumFrames() const { return (int)frames.size(); }

    /** The frame at index, counted from the top; a null image while the picture is not held or past its end. */
    const juce::Image& getFrameAt (int index) const;

    /** The top frame for on, the bottom one for off; a null image while the picture is not held. */
    const juce::Image& getFrame (bool on) const { return getFrameAt (on ? 0 : 1); }

private:
    const int resourceId;
    const Cut cut;
    int users = 0;
    juce::Image picture;
    std::vector<juce::Image> frames;

    JUCE_DECLARE_NON_COPYABLE (KivSwitchPicture)
};

} // namespace dori
