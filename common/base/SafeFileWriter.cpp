#include "common/base/SafeFileWriter.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cmn
{

namespace
{

/** Makes the (new) file empty and readable by its owner alone, before any byte goes into it: a mode changed
    after the write would leave a moment in which someone else could open the file and keep reading it. */
bool createForOwnerOnly (const juce::File& file)
{
    const auto fd = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (fd < 0)
        return false;

    // The creation mask may only take bits away; this is the mode meant, whatever the mask.
    const bool ok = fchmod (fd, 0600) == 0;
    close (fd);
    return ok;
}

/** An existing regular file (a link is not followed) made readable by its owner alone. */
void restrictToOwner (const juce::File& file)
{
    struct stat info;
    const auto path = file.getFullPathName().toRawUTF8();

    if (lstat (path, &info) == 0 && S_ISREG (info.st_mode) && (info.st_mode & 077) != 0)
        chmod (path, info.st_mode & 0700);
}

constexpr int blockBytes = 64 * 1024;

/** The whole file's bytes, a block at a time; false when they could not all be read. */
bool copyWhole (const juce::File& file, juce::OutputStream& out)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    juce::HeapBlock<char> block (blockBytes);

    for (;;)
    {
        const auto count = in.read (block.get(), blockBytes);

        if (count < 0 || in.getStatus().failed())
            return false;

        if (count == 0)
            return in.isExhausted();

        if (! out.write (block.get(), (size_t)count))
            return false;
    }
}

/** Whether the two files hold the same bytes, compared a block at a time. */
bool holdSameBytes (const juce::File& first, const juce::File& second)
{
    juce::FileInputStream a (first), b (second);

    if (! a.openedOk() || ! b.openedOk())
        return false;

    juce::HeapBlock<char> blockA (blockBytes), blockB (blockBytes);

    for (;;)
    {
        const auto countA = a.read (blockA.get(), blockBytes);
        const auto countB = b.read (blockB.get(), blockBytes);

        if (countA != countB || countA < 0)
            return false;

        if (countA == 0)
            return true;

        if (std::memcmp (blockA.get(), blockB.get(), (size_t)countA) != 0)
            return false;
    }
}

/** Whether the two names are one and the same file (links followed). */
bool isSameFile (const juce::File& first, const juce::File& second)
{
    struct stat a, b;
    return stat (first.getFullPathName().toRawUTF8(), &a) == 0 &&
           stat (second.getFullPathName().toRawUTF8(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/** A second name for the file (a link followed to the file it names): nothing of it is read or copied. */
bool linkTo (const juce::File& file, const juce::File& name)
{
    return linkat (AT_FDCWD, file.getFullPathName().toRawUTF8(), AT_FDCWD, name.getFullPathName().toRawUTF8(),
                   AT_SYMLINK_FOLLOW) == 0;
}

} // namespace

juce::String SafeFileWriter::getFailureText (const juce::File& target)
{
    return "Unable to write the file: \"" + target.getFullPathName() + "\"";
}

juce::Result SafeFileWriter::write (const juce::File& target, const Writer& writer, Access access)
{
    const auto failure = juce::Result::fail (getFailureText (target));

    if (target.isDirectory() || ! target.getParentDirectory().createDirectory().wasOk())
        return failure;

    juce::TemporaryFile temp (target);

    // The stream opens a file that exists as it is; the move over the target then brings this mode along, so an
    // old target that others could read is replaced by one they cannot.
    if (access == Access::ownerOnly && ! createForOwnerOnly (temp.getFile()))
        return failure;

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return failure;

        if (! writer (out))
            return failure;

        // flush() also syncs the file to the disk, so a rename never exposes data still in flight.
        out.flush();

        if (out.getStatus().failed())
            return failure;

        // The framework's stream does not notice a short write when it empties its buffer (a full disk, a file
        // size limit): what reached the file must be all that was written.
        if (temp.getFile().getSize() != out.getPosition())
            return failure;
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return failure;

    return juce::Result::ok();
}

juce::File SafeFileWriter::keepCopyOfUnreadableFile (const juce::File& file, Access access)
{
    // Only the file's size is looked at before the way of keeping it is chosen: a file refused for its size may
    // state hundreds of megabytes (a sparse one takes a few kB on disk), and neither reading it nor a copy of it
    // may take that much.
    const auto size = file.existsAsFile() ? file.getSize() : 0;

    if (size <= 0)
        return {};

    const auto base = file.getFileName() + ".unreadable";

    for (int number = 1;; ++number)
    {
        const auto keep = file.getSiblingFile (number == 1 ? base : base + "." + juce::String (number));

        if (! keep.exists())
        {
            const auto kept =
                size <= largestCopy
                    ? write (
                          keep, [&file] (juce::OutputStream& out) { return copyWhole (file, out); }, access)
                          .wasOk()
                    : linkTo (file, keep);

            if (! kept)
                return {};

            if (access == Access::ownerOnly)
                restrictToOwner (keep);

            return keep;
        }

        // The same bytes are kept already (the file was found unreadable before): one copy is enough.
        if (keep.existsAsFile() &&
            (isSameFile (keep, file) || (keep.getSize() == size && size <= largestCopy && holdSameBytes (keep, file))))
        {
            if (access == Access::ownerOnly)
                restrictToOwner (keep);

            return keep;
        }
    }
}

juce::Result SafeFileWriter::write (const juce::File& target, const juce::MemoryBlock& data, Access access)
{
    return write (
        target, [&data] (juce::OutputStream& out) { return out.write (data.getData(), data.getSize()); }, access);
}

juce::Result SafeFileWriter::write (const juce::File& target, const juce::String& utf8Text, Access access)
{
    return write (
        target,
        [&utf8Text] (juce::OutputStream& out)
        { return out.write (utf8Text.toRawUTF8(), utf8Text.getNumBytesAsUTF8()); },
        access);
}

} // namespace cmn
