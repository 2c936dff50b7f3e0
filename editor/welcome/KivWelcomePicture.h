#pragma once

#include <juce_graphics/juce_graphics.h>

namespace dori
{

/** A picture from the program's resources that is decoded when it is first asked for, not when its panel is
    made: the welcome view's panels are built before the main window shows, and their pictures are first needed
    when the panels are painted, after it shows. The rows of a list that are never scrolled to never decode
    theirs. Used on the message thread only.
*/
class KivWelcomePicture
{
public:
    explicit KivWelcomePicture (int resourceId);

    /** The picture, decoded at the first call; a null image when the resource is missing. */
    const juce::Image& get() const;

    /** Whether it has been decoded yet. */
    bool isDecoded() const { return decoded; }

private:
    int resourceId;
    mutable juce::Image image;
    mutable bool decoded = false;
};

} // namespace dori
