#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{

/** A folder of the user's that no one else may enter (mode 0700), for files the program hands to the user's
    other programs (a patch dragged out of the list, a patch being shared), which must not lie where another
    user could take their names, replace them or read them.
*/
class PrivateFolder
{
public:
    /** "<name>" in the user's runtime folder ($XDG_RUNTIME_DIR, when it is an absolute folder of the user's that
        no one else may enter), else "<name>-<user id>" in the temporary folder. A missing folder is made; one of
        the user's that others may enter (or something else of the user's under that name) is made afresh, since
        what lies in it may not be what the program put there. Answers an empty File when there is no such
        folder to be had, among them when another user holds the name: that is neither used nor removed.
    */
    static juce::File forUser (const juce::String& name);

    /** True when the folder itself (a link does not count) is the user's and no one else may enter it. */
    static bool isPrivate (const juce::File& folder);
};

} // namespace cmn
