// An R1ad for the fuzzers that read patch files, with no pedal behind it.
#pragma once

#include "editor/devices/classic/DoriR1ad.h"
#include "editor/model/KivRawPresetData.h"

#include <memory>

namespace fuzz
{

/** An R1ad without a pedal: firmware "1.30", every cell empty, its catalogue the embedded one. */
class UnconnectedR1ad : public dori::DoriR1ad
{
public:
    explicit UnconnectedR1ad (const juce::String& name)
        : DoriR1ad (nullptr, name)
    {
        firmwareVersion = "1.30";
        const juce::ScopedLock sl (getLock());

        for (int cell = 0; cell < getCellCount(); ++cell)
            cells.add (std::make_shared<dori::KivRawPresetData>());
    }
};

} // namespace fuzz
