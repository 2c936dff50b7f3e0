#include "editor/model/KivPatchFileReader.h"

#include "common/base/BoundedXml.h"

#include <cstring>

namespace dori
{

namespace
{

/** Where the framework's archive reader takes the central directory to begin, and how many entries it takes it
    to hold: found the way that reader finds them, through the same buffered stream, so that the check below
    looks at the very names the reader will make.
*/
juce::int64 findCentralDirectory (juce::InputStream& input, int& numEntries)
{
    juce::BufferedInputStream in (input, 8192);

    in.setPosition (in.getTotalLength());
    auto pos = in.getPosition();
    const auto lowestPos = juce::jmax ((juce::int64)0, pos - 1048576);
    char buffer[32] = {};

    while (pos > lowestPos)
    {
        in.setPosition (pos - 22);
        pos = in.getPosition();
        std::memcpy (buffer + 22, buffer, 4);

        if (in.read (buffer, 22) != 22)
            return 0;

        for (int i = 0; i < 22; ++i)
        {
            if (juce::ByteOrder::littleEndianInt (buffer + i) != 0x06054b50)
                continue;

            in.setPosition (pos + i);
            in.read (buffer, 22);
            numEntries = juce::ByteOrder::littleEndianShort (buffer + 10);
            auto offset = (juce::int64)juce::ByteOrder::littleEndianInt (buffer + 16);

            if (offset >= 4)
            {
                in.setPosition (offset);

                // The reader forgives a directory offset that points just past the directory's first signature.
                if (in.readInt() != 0x02014b50)
                {
                    in.setPosition (offset - 4);

                    if (in.readInt() == 0x02014b50)
                        offset -= 4;
                }
            }

            return offset;
        }
    }

    return 0;
}

/** Whether every entry name the framework's archive reader would make of the data is UTF-8: that reader makes
    a string of each name's bytes as they are, and its strings stop at an assertion on a broken sequence and
    read past the end of one. The walk through the directory is the reader's own, stopping where it stops.
*/
bool namesEveryEntryInUtf8 (const juce::MemoryBlock& archiveData)
{
    juce::MemoryInputStream in (archiveData, false);
    int numEntries = 0;
    const auto directory = findCentralDirectory (in, numEntries);
    const auto total = (juce::int64)archiveData.getSize();

    if (directory < 0 || directory >= total)
        return true;

    const auto* header = static_cast<const char*> (archiveData.getData()) + directory;
    const auto size = (size_t)(total - directory);
    size_t pos = 0;

    for (int i = 0; i < numEntries; ++i)
    {
        if (pos + 46 > size)
            break;

        const auto* entry = header + pos;
        const auto nameLength = juce::ByteOrder::littleEndianShort (entry + 28);

        if (pos + 46 + nameLength > size)
            break;

        if (! juce::CharPointer_UTF8::isValidString (entry + 46, nameLength))
            return false;

        pos += 46u + nameLength + juce::ByteOrder::littleEndianShort (entry + 30) +
               juce::ByteOrder::littleEndianShort (entry + 32);
    }

    return true;
}

} // namespace

bool KivPatchFileReader::readWithinLimit (juce::InputStream& stream, juce::MemoryBlock& data)
{
    const auto total = stream.getTotalLength();

    if (total >= 0 && total - stream.getPosition() > maxFileBytes)
        return false;

    // A stream that does not tell its length is read into a block that doubles as it fills: the framework's own
    // reading grows its block by at most a megabyte a step, copying everything read at each, which for a file
    // near the limit is the square of its size.
    constexpr size_t firstBlock = 64 * 1024;
    constexpr int largestRead = 1024 * 1024;
    const auto limit = (size_t)maxFileBytes + 1;
    size_t used = 0;
    data.setSize (0);

    for (;;)
    {
        if (used == data.getSize())
        {
            if (used >= limit)
                break;

            data.setSize (juce::jmin (limit, juce::jmax (firstBlock, used * 2)));
        }

        const auto wanted = (int)juce::jmin ((size_t)largestRead, data.getSize() - used);
        const auto got = stream.read (static_cast<char*> (data.getData()) + used, wanted);

        if (got <= 0)
            break;

        used += (size_t)got;
    }

    data.setSize (used);
    return (juce::int64)used <= maxFileBytes;
}

KivPatchFileReader::Outcome KivPatchFileReader::readContainer (juce::InputStream& stream, const juce::String& entryName,
                                                               const juce::String& rootTag,
                                                               std::unique_ptr<juce::XmlElement>& document)
{
    // Before anything is read: a file larger than any backup is none of ours, and must not fill the memory.
    if (const auto total = stream.getTotalLength(); total > maxFileBytes)
        return Outcome::notOurFile;

    // The writer's device type is never compared: the effect factory's check decides what is usable.
    stream.readInt();

    juce::MemoryBlock archiveData;

    if (! readWithinLimit (stream, archiveData))
        return Outcome::notOurFile;

    if (archiveData.isEmpty())
        return Outcome::nothing;

    // A name that is not UTF-8 is none the writer makes, and the framework's reader must not see it.
    if (! namesEveryEntryInUtf8 (archiveData))
        return Outcome::notOurFile;

    juce::ZipFile archive (new juce::MemoryInputStream (archiveData, false), true);
    const auto index = archive.getIndexOfFileName (entryName, false);

    if (index < 0)
        return Outcome::notOurFile;

    // The entry's size is the file's word, and the framework reserves it before reading: a damaged or
    // hostile file must not make the program reserve gigabytes, nor inflate without end.
    const auto* zipEntry = archive.getEntry (index);

    if (zipEntry == nullptr || zipEntry->uncompressedSize > maxEntryBytes)
        return Outcome::notOurFile;

    std::unique_ptr<juce::InputStream> entry (archive.createStreamForEntry (index));

    if (entry == nullptr)
        return Outcome::notOurFile;

    juce::MemoryBlock entryData;
    entry->readIntoMemoryBlock (entryData, maxEntryBytes + 1);

    if ((juce::int64)entryData.getSize() > maxEntryBytes)
        return Outcome::notOurFile;

    const auto* chars = static_cast<const char*> (entryData.getData());
    size_t length = 0;

    while (length < entryData.getSize() && chars[length] != 0)
        ++length;

    // The framework's strings trust their UTF-8: a broken sequence would be read past the text's end.
    if (! juce::CharPointer_UTF8::isValidString (chars, (int)length))
        return Outcome::notOurFile;

    const auto text = juce::String::fromUTF8 (chars, (int)length).trimStart();

    // The document's text is all that is read from here on: the unpacked bytes need not stay beside it.
    entry.reset();
    entryData.reset();

    // The framework's parser never returns from a processing instruction followed by text inside an
    // element. The writer puts none after the declaration, so a document with one is not ours.
    const auto declarationEnd = text.startsWith ("<?") ? text.indexOf ("?>") : 0;

    if (declarationEnd < 0 || text.indexOf (declarationEnd, "<?") >= 0)
        return Outcome::notOurFile;

    // Nested deeper or holding more than any document of ours, it is refused before the framework builds it.
    auto bounded = juce::Result::ok();
    auto root = cmn::BoundedXml::parse (text, cmn::BoundedXml::defaultLimits(), bounded);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag))
        return Outcome::notOurFile;

    document = std::move (root);
    return Outcome::read;
}

} // namespace dori
