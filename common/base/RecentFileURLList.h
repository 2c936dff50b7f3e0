#pragma once

#include "common/base/FileURL.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** Recently used locations, newest first, kept as text for the settings file.

    Each entry is a location text: the URL text with its escape sequences decoded, so that a local
    file reads "file:///" and its plain path. Two entries are the same when their texts are equal,
    letter case included.
*/
class RecentFileURLList
{
public:
    RecentFileURLList() = default;

    /** Values below 1 count as 1; entries beyond the new maximum are dropped. */
    void setMaxNumberOfItems (int newMaxNumber);
    int getMaxNumberOfItems() const { return maxNumberOfItems; }

    int getNumFiles() const;
    FileURL getFile (int index) const;

    void clear();

    /** Puts the location at the front, moving it there when it is listed already. An empty location is
        not a place to go back to and is ignored.
    */
    void addFile (const FileURL& location);
    void removeFile (const FileURL& location);

    /** Drops every entry whose location no longer exists; remote entries each open a connection. */
    void removeNonExistentFiles();

    /** The entries, one a line. */
    juce::String toString() const;

    /** Replaces the entries by the lines of a text written by toString(). Empty lines are skipped. */
    void restoreFromString (const juce::String& text);

    /** Adds an item per entry, with the id baseItemId + the entry's index, and returns how many were
        added. filesToAvoid, when given, is a null-terminated array of locations to leave out.
    */
    int createPopupMenuItems (juce::PopupMenu& menu, int baseItemId, bool showFullPaths, bool dontAddNonExistentFiles,
                              const FileURL** filesToAvoid = nullptr) const;

private:
    juce::StringArray files;
    int maxNumberOfItems = 10;
};

} // namespace cmn
