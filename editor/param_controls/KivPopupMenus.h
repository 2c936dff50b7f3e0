#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dori
{

/** The context menu of a patch. Its entries are the program's commands, so their names, keys, greyed
    state and actions all come from the command manager.
*/
class KivPopupMenus
{
public:
    virtual ~KivPopupMenus() = default;

    /** Shows the menu at the mouse; the chosen entry invokes its command. */
    static void showPatchPopupMenu (bool withPedalAssignment, bool hideShare);

    /** The menu as showPatchPopupMenu shows it. */
    static juce::PopupMenu makePatchPopupMenu (bool withPedalAssignment, bool hideShare);
};

} // namespace dori
