#pragma once

#include "editor/shell/KivRibbonBase.h"

namespace dori
{

/** The ribbon of the program's client window, on the MIDI pedals that its device manager finds; all it
    shows and does is the base's.
*/
class KivHrdwRibbon : public KivRibbonBase
{
public:
    explicit KivHrdwRibbon (KivClientWnd& clientWindow);
    ~KivHrdwRibbon() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivHrdwRibbon)
};

} // namespace dori
