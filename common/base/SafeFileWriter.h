#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace cmn
{

/** The one way the program writes a file: into a temporary file beside the target, flushed and
    checked, then moved over the target. A write that fails at any step leaves the old file as it was.
*/
class SafeFileWriter
{
public:
    using Writer = std::function<bool (juce::OutputStream&)>;

    /** Who may read the file written: whoever the user's file-creation mask lets (a patch the user exports), or
        the user alone (mode 0600: the settings, which hold the remembered sign-in, and the user's notes). A file
        for the user alone is so from its first byte on, and one that was readable by others before is no
        longer once it has been written again.
    */
    enum class Access
    {
        usual,
        ownerOnly
    };

    /** Runs the writer on a stream to the temporary file; a writer answering false abandons the write. */
    static juce::Result write (const juce::File& target, const Writer& writer, Access access = Access::usual);
    static juce::Result write (const juce::File& target, const juce::MemoryBlock& data, Access access = Access::usual);
    static juce::Result write (const juce::File& target, const juce::String& utf8Text, Access access = Access::usual);

    static juce::String getFailureText (const juce::File& target);

    /** Before an unreadable file is replaced, keeps its bytes beside it as "<name>.unreadable". A copy kept
        earlier is never replaced, since it may hold the user's only data: another unreadable file goes to
        "<name>.unreadable.2", then ".3" and so on, and bytes that a copy already holds are not kept twice.
        Answers the copy that holds the bytes, or an empty File when there was nothing to keep (no file, no
        bytes) or the copy failed. With Access::ownerOnly the copy is the user's alone, as is a copy kept
        earlier that holds the same bytes.

        A file up to largestCopy bytes is copied a block at a time. A larger one (no reader of the program takes
        one so large: it was refused for its size) is neither read nor copied: the kept name is a second name of
        the same file (a hard link), which goes on holding its bytes when the program moves a new file over the
        old name; with Access::ownerOnly the file itself becomes the user's alone too. Where the file system has
        no such names, nothing is kept.
    */
    static juce::File keepCopyOfUnreadableFile (const juce::File& file, Access access = Access::usual);

    /** The largest file keepCopyOfUnreadableFile() copies: the largest that any of the program's readers takes. */
    static constexpr juce::int64 largestCopy = 16 * 1024 * 1024;
};

} // namespace cmn
