#pragma once

#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace dori
{

/** What a virtual n/FOUR pedal holds when it starts: a patch in every cell and, in its file system, the
    effect list with the modules of the family's catalogue (resource 53) that its model and firmware run, and
    the files of the installed ones (resource 52).

    The patches are whole blobs of the family's format ("PTCF" header, empty text, a description, one empty
    unit record per unit, the patch-level values, zeros up to the patch size), each named after its cell.

    The pedal knows by itself which generation of the catalogue its firmware runs, as a real one does; the
    program learns it from the pedal's reports and its own tables. Of the modules it runs, in catalogue order:
    the last is not in its list (a module the catalogue offers as new), the one before it is listed but was
    removed (its record kept, no file), the first outside the dynamics group that the catalogue has in a version
    above "1.00" is installed at "1.00" (a module with an update), and every other one is installed at the
    catalogue's version.
*/
class VirtualZxNContent
{
public:
    static constexpr const char* effectListName = "FLST_SEQ.VT2";
    static constexpr int effectListSize = 8502;

    /** One module of the pedal's list. */
    struct ModuleFile
    {
        juce::String name;
        int effectId = 0;
        int category = 0;
        juce::String version; ///< as the list names it
        bool installed = false;
        juce::MemoryBlock bytes; ///< the file on the pedal when installed, its header naming the list's version
    };

    /** The modules the list of a pedal of this model and firmware names, in list order; made once for each
        model and firmware and kept for the whole run. */
    static const std::vector<ModuleFile>& getModuleFiles (const VirtualZxNPedal::Config& config);

    /** The file name of the module the pedal runs but does not list; empty when it runs none. */
    static juce::String getLeftOutModule (const VirtualZxNPedal::Config& config);

    /** The bytes of the effect list and of the installed modules together. */
    static juce::uint32 getStartingFilesSize (const VirtualZxNPedal::Config& config);

    /** The patch a cell holds at start, named "Cell nnn" (cell + 1, three digits). */
    static juce::MemoryBlock makePatch (const VirtualZxNPedal::Config& config, int cell);

    /** The effect list of the modules, category by category, zero-filled to its fixed size. */
    static juce::MemoryBlock makeEffectList (const VirtualZxNPedal::Config& config);

    /** The catalogue generation the pedal's firmware runs: the model's digit of an effect's "ver" must be
        neither 0 nor above it. The mask of the model's digit goes to mask; 0 for a sub-type outside the family.
    */
    static juce::uint32 getHighestVersion (int subType, const juce::String& firmware, juce::uint32& mask);
};

} // namespace dori
