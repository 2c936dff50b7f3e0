// Writes resources 44 to 47, the built-in description lists of the 1on pedals, from the factory set that the
// virtual pedals start with (dori::ClassicFactorySet), at the paths that resources/resources.tsv gives them.
// The output depends on the set and the catalogues only, so running it twice writes the same bytes.
//
//     corvane-factory-set [repository root]
//
// The root defaults to the source tree the tool was built from.

#include "common/base/SafeFileWriter.h"
#include "editor/devices/classic/DoriD1Uva.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/classic/DoriZ1Are.h"
#include "editor/devices/classic/DoriZ1ed.h"
#include "editor/devices/virtual_pedals/ClassicFactorySet.h"
#include "editor/wiring/KivWiring.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
struct List
{
    int resource;
    int deviceId;
};

// The V1id-IV reads the Z1ed's list and the D1Adu-Z the Z1Are's; each of those lists holds the keys of both
// models' factory patches, whose messages differ in the device id byte.
const List lists[] = {
    { dori::DoriR1ad::descriptionsResource, dori::DoriR1ad::sysExId },
    { dori::DoriD1Uva::descriptionsResource, dori::DoriD1Uva::sysExId },
    { dori::DoriZ1ed::descriptionsResource, dori::DoriZ1ed::sysExId },
    { dori::DoriZ1Are::descriptionsResource, dori::DoriZ1Are::sysExId },
};

/** The path of each resource id in the table (tab-separated id and path, relative to resources/). */
juce::String findResourcePath (const juce::StringArray& table, int resource)
{
    for (const auto& line : table)
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", {});

        if (fields.size() >= 2 && fields[0].trim() == juce::String (resource))
            return fields[1].trim();
    }

    return {};
}

int run (const juce::File& root)
{
    const auto tableFile = root.getChildFile ("resources/resources.tsv");
    juce::StringArray table;
    tableFile.readLines (table);

    if (table.isEmpty())
    {
        std::cerr << "No resource table at " << tableFile.getFullPathName() << std::endl;
        return 1;
    }

    for (const auto& list : lists)
    {
        const auto path = findResourcePath (table, list.resource);
        const auto text = dori::ClassicFactorySet::createDescriptionList (list.deviceId);

        if (path.isEmpty() || text.isEmpty())
        {
            std::cerr << "Resource " << list.resource << ": no path in the table or no factory set" << std::endl;
            return 1;
        }

        const auto target = root.getChildFile ("resources").getChildFile (path);
        const auto result = cmn::SafeFileWriter::write (target, text);

        if (result.failed())
        {
            std::cerr << result.getErrorMessage() << std::endl;
            return 1;
        }

        std::cout << "wrote " << target.getFullPathName() << std::endl;
    }

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // The catalogues and the model objects expect the framework to be up, as in the program.
    const juce::ScopedJuceInitialiser_GUI framework;
    dori::KivWiring::install();
    const auto root =
        argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]) : juce::File (CORVANE_SOURCE_DIR);
    return run (root);
}
