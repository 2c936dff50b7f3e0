#include "common/base/SafeFileWriter.h"

namespace cmn
{

juce::String SafeFileWriter::getFailureText (const juce::File& target)
{
    return "Unable to write the file: \"" + target.getFullPathName() + "\"";
}

juce::Result SafeFileWriter::write (const juce::File& target, const Writer& writer)
{
    const auto failure = juce::Result::fail (getFailureText (target));

    if (target.isDirectory() || ! target.getParentDirectory().createDirectory().wasOk())
        return failure;

    juce::TemporaryFile temp (target);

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

juce::File SafeFileWriter::keepCopyOfUnreadableFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || bytes.isEmpty())
        return {};

    const auto base = file.getFileName() + ".unreadable";

    for (int number = 1;; ++number)
    {
        const auto keep = file.getSiblingFile (number == 1 ? base : base + "." + juce::String (number));

        if (! keep.exists())
            return write (keep, bytes).wasOk() ? keep : juce::File();

        // The same bytes are kept already (the file was found unreadable before): one copy is enough.
        if (keep.existsAsFile() && keep.getSize() == (juce::int64)bytes.getSize())
        {
            juce::MemoryBlock kept;

            if (keep.loadFileAsData (kept) && kept == bytes)
                return keep;
        }
    }
}

juce::Result SafeFileWriter::write (const juce::File& target, const juce::MemoryBlock& data)
{
    return write (target, [&data] (juce::OutputStream& out) { return out.write (data.getData(), data.getSize()); });
}

juce::Result SafeFileWriter::write (const juce::File& target, const juce::String& utf8Text)
{
    return write (target, [&utf8Text] (juce::OutputStream& out)
                  { return out.write (utf8Text.toRawUTF8(), utf8Text.getNumBytesAsUTF8()); });
}

} // namespace cmn
