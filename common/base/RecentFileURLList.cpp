#include "common/base/RecentFileURLList.h"

namespace cmn
{

namespace
{
/** The text an entry is stored as. As when FileURL reads a text, a "+" stays a "+": it can only be a
    literal plus here, and the stored text is read back without turning it into a space.
*/
juce::String getLocationText (const FileURL& location)
{
    return FileURL::decodeEscapes (location.toString (true));
}
} // namespace

void RecentFileURLList::setMaxNumberOfItems (int newMaxNumber)
{
    maxNumberOfItems = juce::jmax (1, newMaxNumber);
    files.removeRange (maxNumberOfItems, files.size());
}

int RecentFileURLList::getNumFiles() const
{
    return files.size();
}

FileURL RecentFileURLList::getFile (int index) const
{
    return FileURL (files[index]);
}

void RecentFileURLList::clear()
{
    files.clear();
}

void RecentFileURLList::addFile (const FileURL& location)
{
    const auto text = getLocationText (location);

    if (text.isEmpty())
        return;

    files.removeString (text);
    files.insert (0, text);
    files.removeRange (maxNumberOfItems, files.size());
}

void RecentFileURLList::removeFile (const FileURL& location)
{
    files.removeString (getLocationText (location));
}

void RecentFileURLList::removeNonExistentFiles()
{
    for (int i = files.size(); --i >= 0;)
        if (! getFile (i).exists())
            files.remove (i);
}

juce::String RecentFileURLList::toString() const
{
    return files.joinIntoString ("\n");
}

void RecentFileURLList::restoreFromString (const juce::String& text)
{
    clear();

    // A line ends at a line feed, with or without a carriage return before it. A blank line, such as
    // the one after a final line break, is no location.
    for (auto line : juce::StringArray::fromTokens (text, "\n", {}))
    {
        if (line.endsWithChar ('\r'))
            line = line.dropLastCharacters (1);

        if (line.isNotEmpty())
            files.add (line);
    }

    files.removeRange (maxNumberOfItems, files.size());
}

int RecentFileURLList::createPopupMenuItems (juce::PopupMenu& menu, int baseItemId, bool showFullPaths,
                                             bool dontAddNonExistentFiles, const FileURL** filesToAvoid) const
{
    int numAdded = 0;

    for (int i = 0; i < files.size(); ++i)
    {
        const auto location = getFile (i);

        if (dontAddNonExistentFiles && ! location.exists())
            continue;

        auto avoided = false;

        for (auto** avoid = filesToAvoid; avoid != nullptr && *avoid != nullptr && ! avoided; ++avoid)
            avoided = getLocationText (**avoid) == files[i];

        if (avoided)
            continue;

        menu.addItem (baseItemId + i, showFullPaths ? location.getFullPathName() : location.getFileName(), true, false);
        ++numAdded;
    }

    return numAdded;
}

} // namespace cmn
