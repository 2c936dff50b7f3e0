#pragma once

#include "editor/devices/nfour/ZxNDevice.h"

namespace dori
{

/** What the four FOUR pedals share over the family's device. They all store the same sub-type until the
    identity reply stores the pedal's own, so the object made for any of them looks alike until it is open.
*/
class DoriFourBase : public ZxNDevice
{
public:
    /** The sub-type every FOUR model holds from construction until its identity reply. */
    static constexpr int constructedSubType = 12;

    /** Five positions in the chain editor, whatever the pedal's unit count. */
    int getChainSlotCount() const override { return 5; }

    /** The bank counted from 1, then the position in it counted from 0: "10", "11", "12", "20" ... */
    juce::String getCellNumberText (int cell) const override;

protected:
    /** Only the model classes make one. */
    DoriFourBase (KivDeviceManager* manager, const juce::String& name);
    ~DoriFourBase() override;

private:
    JUCE_DECLARE_NON_COPYABLE (DoriFourBase)
};

} // namespace dori
