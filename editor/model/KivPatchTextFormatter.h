#pragma once

#include <juce_core/juce_core.h>

namespace dori
{

class KivDevice;

/** The plain-text listing of one cell's patch that copying a patch puts on the system clipboard, for a forum
    post or a mail: the device, the cell, the name and description, every effect of the chain with its state
    and its parameters' values as their editor rows show them, and the program that wrote it.

    Every line ends with CR LF, so that the text pastes the same into any mail or post. The text is only ever
    written, never read back.
*/
class KivPatchTextFormatter
{
public:
    /** The listing of the cell's patch, read from the device's model under its lock, so that a pedal report
        arriving meanwhile cannot mix two patches into one listing.
    */
    static juce::String formatPatchAsText (KivDevice& device, int cell);

    /** The line that opens and closes the listing: 63 "=". */
    static juce::String getRule();

private:
    KivPatchTextFormatter() = delete;
};

} // namespace dori
