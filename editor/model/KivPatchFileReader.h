#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace dori
{

/** Reads the patch files and backups that come from outside the program (opened, imported, dropped, restored, a
    forum thread's attachment) as far as their bytes go: the file within its size bound, the archive of a container
    with its entry names checked, and the entry's "Patches" document within the bounded XML reader's limits. What the
    document's records are worth is the file manager's and the effect factory's to say; this class needs no device.
*/
class KivPatchFileReader
{
public:
    virtual ~KivPatchFileReader() = default;

    /** No patch or backup file of any model comes near this many bytes. */
    static constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;

    /** A backup of 150 cells, the most any pedal holds, makes a "Patches" document of about half a megabyte (a
        patch's bytes as text and its description of at most 120 characters): this is sixteen times as much. The
        archive packs a document of one repeated character a thousand times smaller, so the bound is on what it
        unpacks to, and a document within it is read within tens of megabytes.
    */
    static constexpr juce::int64 maxEntryBytes = 8 * 1024 * 1024;

    /** What became of a container's reading. */
    enum class Outcome
    {
        read,      ///< the document is there
        nothing,   ///< the stream held no bytes after the device type
        notOurFile ///< too large, no archive, no entry of that name, or no document of that root within bounds
    };

    /** Reads what is left of the stream into memory, unless it is larger than any patch or backup file can be: its
        size is checked before anything is read, and a stream that does not know its size is read no further than
        the limit. False when the stream was too large.
    */
    static bool readWithinLimit (juce::InputStream& stream, juce::MemoryBlock& data);

    /** Reads a container from the stream's position: the writer's device type (never compared), then the archive
        whose entry of that name (with case) holds the document, whose root must be of that tag (in any case).
    */
    static Outcome readContainer (juce::InputStream& stream, const juce::String& entryName, const juce::String& rootTag,
                                  std::unique_ptr<juce::XmlElement>& document);
};

} // namespace dori
