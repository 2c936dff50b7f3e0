#include "common/base/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace cmn
{

namespace
{

/** The user's runtime folder, when it is one that no one else may enter; else an empty File. */
juce::File getRuntimeFolder()
{
    const auto* value = std::getenv ("XDG_RUNTIME_DIR");

    if (value == nullptr || value[0] != '/')
        return {};

    struct stat info;

    if (lstat (value, &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0)
        return {};

    return juce::File (juce::CharPointer_UTF8 (value));
}

} // namespace

bool PrivateFolder::isPrivate (const juce::File& folder)
{
    struct stat info;
    return folder != juce::File() && lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 &&
           S_ISDIR (info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 07777) == 0700;
}

juce::File PrivateFolder::forUser (const juce::String& name)
{
    const auto runtime = getRuntimeFolder();
    auto folder = runtime.getChildFile (name);

    if (runtime == juce::File())
    {
        // The temporary folder is shared: the user id keeps the names of users apart.
        const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);

        if (! temporary.createDirectory().wasOk())
            return {};

        folder = temporary.getChildFile (name + "-" + juce::String ((juce::int64)geteuid()));
    }

    if (isPrivate (folder))
        return folder;

    const auto path = folder.getFullPathName().toRawUTF8();
    struct stat info;

    if (lstat (path, &info) == 0)
    {
        // Another user's: in a shared folder it can be neither removed nor trusted.
        if (info.st_uid != geteuid())
            return {};

        const bool removed = S_ISDIR (info.st_mode) ? folder.deleteRecursively (false) : unlink (path) == 0;

        if (! removed)
            return {};
    }
    else if (errno != ENOENT)
    {
        return {};
    }

    // The creation mask may only take bits away: the mode is set again to be exactly the one meant. Someone
    // who takes the name between the two steps is caught by the check after them.
    if (mkdir (path, 0700) != 0 || chmod (path, 0700) != 0 || ! isPrivate (folder))
        return {};

    return folder;
}

} // namespace cmn
