#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace cmn
{

/** The location of a patch or backup file: a local file (a URL of the scheme "file") or a remote URL
    (any other scheme), with one set of file operations for both.

    Remote locations answer the name and folder questions from their text alone; only the existence
    test and the streams go to the network.
*/
class FileURL : public juce::URL
{
public:
    /** An empty location. */
    FileURL() = default;

    /** Reads a location from a URL text or a plain local path.

        A text with a scheme (such as "file:///home/user/a%20b.vptc" or "https://host/x.vptc") has its
        %-escapes decoded and becomes that URL; a "+" stays a plus. Any other text is a local path and
        is taken unchanged, so a plain path never loses a "%" or a "+" in a file name. A text with a
        scheme whose escapes decode to bytes that are no text gives an empty location.
    */
    explicit FileURL (const juce::String& text);

    /** Decodes the %-escapes of a URL text but keeps every "+" as it is; empty when an escape decodes to
        bytes that are no UTF-8 text.

        The framework's decoder also turns "+" into a space, a rule that belongs to form-encoded query
        values only. The texts this program reads are the decoded location texts it stored itself (the
        recent lists) and URLs handed in from outside, and in both a "+" in a path is a literal plus: with
        the framework's rule a file "Lead+Delay.vptc" added to a recent list would come back as
        "Lead Delay.vptc". Query values are still decoded by juce::URL, which turns their "+" into spaces.
    */
    static juce::String decodeEscapes (const juce::String& text);

    FileURL (const FileURL&) = default;
    FileURL (FileURL&&) = default;
    FileURL& operator= (const FileURL&) = default;
    FileURL& operator= (FileURL&&) = default;
    virtual ~FileURL();

    //==============================================================================
    /** Local: a file (not a folder) is there. Remote: a connection to the URL opens, which can take
        as long as a connection attempt; false without libcurl.
    */
    bool exists() const;

    /** The same test as exists(). */
    bool canRead() const;

    /** Local: the file's full path. Remote: the domain and the path after it. */
    juce::String getFullPathName() const;

    /** The file's name with its extension. */
    juce::String getFileName() const;

    juce::String getFileNameWithoutExtension() const;

    /** The extension with its dot, or empty when the name has none. */
    juce::String getFileExtension() const;

    /** The folder that holds the file. A remote location gives a folder "/domain/path", which only
        serves as a name to show.
    */
    juce::File getParentDirectory() const;

    /** The location with its extension replaced; the dot is optional, and an empty extension removes
        the extension. An empty location stays empty.
    */
    FileURL withFileExtension (const juce::String& newExtension) const;

    /** Deletes a local file. True when no file is left there; a remote location is left alone and
        also gives true.
    */
    bool deleteFile() const;

    /** Opens the location for writing, positioned at the end of an existing file: a caller that
        replaces a file deletes it first. Only local locations can be written. A failed attempt leaves
        no file behind and never throws.
    */
    juce::Result createOutputStream (std::unique_ptr<juce::OutputStream>& stream) const;

    /** Opens the location for reading (HTTP GET for a remote location, which fails without libcurl).
        Never throws.
    */
    juce::Result createInputStream (std::unique_ptr<juce::InputStream>& stream) const;

    /** The same, for a caller that needs no reason: null when no stream could be opened. */
    std::unique_ptr<juce::InputStream> createInputStream() const;

    /** A free name in the same folder when this location exists, else a copy of this location.
        Only local locations get a new name.
    */
    FileURL getNonexistentSibling (bool putNumbersInBrackets = true) const;

    /** The file of the given name in the same folder. */
    FileURL getSiblingFile (const juce::String& fileName) const;
};

} // namespace cmn
