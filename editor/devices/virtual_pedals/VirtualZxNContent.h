#pragma once

#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace dori
{

/** What a virtual n/FOUR pedal holds when it starts: a patch in every cell and, in its file system, the
    effect list and a few effect modules.

    The patches are whole blobs of the family's format ("PTCF" header, empty text, a description, one empty
    unit record per unit, the patch-level values, zeros up to the patch size), each named after its cell. The
    effect list is a well-formed list of the modules; the modules themselves are fixed bytes of their size.
*/
class VirtualZxNContent
{
public:
    static constexpr const char* effectListName = "FLST_SEQ.VT2";
    static constexpr int effectListSize = 8502;

    struct ModuleFile
    {
        const char* name;
        int effectId;
        int category;
        int size;
    };

    /** The modules every virtual pedal starts with. */
    static const std::vector<ModuleFile>& getModuleFiles();

    /** The patch a cell holds at start, named "Cell nnn" (cell + 1, three digits). */
    static juce::MemoryBlock makePatch (const VirtualZxNPedal::Config& config, int cell);

    /** The bytes of the module: "VDLF", its size, then a pattern of its own. */
    static juce::MemoryBlock makeModuleFile (const ModuleFile& module);

    /** The effect list naming every module as installed, version "1.00", zero-filled to its fixed size. */
    static juce::MemoryBlock makeEffectList();
};

} // namespace dori
