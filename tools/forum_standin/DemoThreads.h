#pragma once

#include "tools/forum_standin/ForumStandIn.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace test
{

/** Threads for the forum stand-in that hold patches of the virtual pedals the program runs with, so that a
    new user of the run script finds patches to try in the online browser.

    A patch file here is the file the program writes when it exports that cell of the pedal: the pedal's
    starting content (the factory set of a classic model, the starting blobs of an n/FOUR one), read into a
    device of the model as the program makes it (its model factory, the pedal's identity) and written by the
    device's own file manager under the name the share form gives it. The program's seams must be installed
    first (dori::KivWiring::install).
*/
class DemoThreads
{
public:
    struct PatchFile
    {
        juce::String fileName; ///< "<patch name>.<model code>", as a share names its attachment
        juce::MemoryBlock bytes;
        juce::String patchName;
        juce::String shareId; ///< the model index of the pedal, as a share sends it
        juce::String modelName, firmware;
        juce::String portName; ///< the virtual pedal's, one for each entry of the text
        int cell = 0;
    };

    /** The files of the first cells (up to cellsEach of them) of a virtual pedal for each entry of the text,
        which is read as CORVANE_VIRTUAL_PEDALS is ("R1ad:1.30,V3i:2.20"). An entry that names no pedal, or a
        patch that cannot be written, adds a line to problems and nothing else.
    */
    static std::vector<PatchFile> exportPatches (const juce::String& pedals, int cellsEach,
                                                 juce::StringArray& problems);

    /** For each pedal of the text: a thread for each of its first two patches, one whose attachment is a
        text file, which the program does not take for a patch, and one without attachment; every one with
        the pedal's share id. Returns how many threads were added.
    */
    static int addThreads (ForumStandIn& forum, const juce::String& pedals, juce::StringArray& problems);

    static constexpr int patchesEach = 2;

private:
    DemoThreads() = delete;
};

} // namespace test
