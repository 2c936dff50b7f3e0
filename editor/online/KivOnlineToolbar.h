#pragma once

#include "common/controls/AppToolbar.h"

namespace dori
{

/** The online browser's toolbar: its buttons post the shell's commands (editor mode, browser steps,
    eject, options, help), so the toolbar holds no state of its own.
*/
class KivOnlineToolbar : public cmn::AppToolbar
{
public:
    KivOnlineToolbar();
    ~KivOnlineToolbar() override;

    /** The commands of the buttons, in the strip's order. */
    static const juce::Array<int>& getButtonCommands();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivOnlineToolbar)
};

} // namespace dori
