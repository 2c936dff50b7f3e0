#pragma once

#include "editor/model/KivDescManager.h"

namespace dori
{

/** The description store of the n/FOUR family. Its patches carry their own description, so the store keeps no
    texts of its own and reads no file: it mirrors each cell's patch description as the cells are read or
    changed, and the file it leaves behind ("<device name>.descr") is a copy of them for the user's eyes.
*/
class ZxNDescManager : public KivDescManager
{
public:
    explicit ZxNDescManager (KivDevice* device);
    ~ZxNDescManager() override;

    /** No periodic saving: the patches hold the texts. */
    void timerCallback() override { stopTimer(); }

    void addKnownDescriptions (const juce::String&) override {}

    /** Takes the cell's patch description, as shown, into the mirror. */
    void updateCellDescription (int cell) override;

    bool loadDescriptions() override { return true; }
    bool saveDescriptions() override { return true; }

    /** The patch's own description as it is shown: without white space at its end. */
    juce::String getDescription (int cell) override;

    /** Descriptions are set on the patch (the device's setCellDescription), not here. */
    void setDescription (int, const juce::String&) override {}

private:
    KivDevice* owner;

    JUCE_DECLARE_NON_COPYABLE (ZxNDescManager)
};

} // namespace dori
