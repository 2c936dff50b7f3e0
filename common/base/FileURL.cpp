#include "common/base/FileURL.h"
#include "common/base/AddressEscapes.h"
#include "common/base/OnlineUtils.h"

namespace cmn
{

namespace
{
constexpr int maxRedirects = 5;
constexpr size_t outputBufferSize = 16384;

/** Whether the text starts with a scheme and "://", as the framework's address class reads one. */
bool namesAScheme (const juce::String& text)
{
    int i = 0;

    while (juce::CharacterFunctions::isLetterOrDigit (text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.')
        ++i;

    return i > 0 && text.substring (i).startsWith ("://");
}

FileURL fromURL (const juce::URL& url)
{
    FileURL location;
    static_cast<juce::URL&> (location) = url;
    return location;
}

FileURL fromFile (const juce::File& file)
{
    return fromURL (juce::URL (file));
}

juce::URL::InputStreamOptions getStreamOptions()
{
    // The default time-out of 0 leaves the framework's own.
    return juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
        .withNumRedirectsToFollow (maxRedirects);
}

/** The URL to send for a remote location.

    A remote location holds its text decoded, so a name with a space reads "My Patch.vptc"; libcurl
    refuses such an address. Escaping what may not stand in an address, "%" included (it can only be a
    literal percent in a decoded text), gives the address of the same file back.
*/
juce::URL getRequestURL (const juce::URL& location)
{
    const auto text = location.toString (false);
    const juce::String mustEscape ("\"%<>\\^`{|}");
    juce::MemoryOutputStream escaped;

    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto byte = (juce::uint8)*p;

        if (byte <= 0x20 || byte >= 0x7f || mustEscape.containsChar ((juce::juce_wchar)byte))
            escaped << '%' << juce::String::toHexString ((int)byte).paddedLeft ('0', 2).toUpperCase();
        else
            escaped.writeByte ((char)byte);
    }

    return location.withNewDomainAndPath (escaped.toString());
}

juce::String cutExtension (const juce::String& text)
{
    const auto dot = text.lastIndexOfChar ('.');
    return dot > text.lastIndexOfChar ('/') ? text.substring (0, dot) : text;
}
} // namespace

FileURL::FileURL (const juce::String& text)
{
    const auto decoded = decodeEscapes (text);

    if (namesAScheme (decoded.isNotEmpty() ? decoded : text))
    {
        // The framework decodes a location's escapes once more as it reads it (its file, its query): escapes
        // that give no text either time make no location, rather than a string of bytes that are not text.
        if (decoded.isNotEmpty() && AddressEscapes::decodeToText (decoded))
            juce::URL::operator= (juce::URL (decoded));
    }
    else if (juce::File::isAbsolutePath (text))
        juce::URL::operator= (juce::URL (juce::File (text)));
    else if (text.isNotEmpty())
        juce::URL::operator= (juce::URL (juce::File::getCurrentWorkingDirectory().getChildFile (text)));
}

FileURL::~FileURL() = default;

juce::String FileURL::decodeEscapes (const juce::String& text)
{
    if (! AddressEscapes::decodeToText (text))
        return {};

    return juce::URL::removeEscapeChars (text.replace ("+", "%2B"));
}

//==============================================================================
bool FileURL::exists() const
{
    if (isLocalFile())
        return getLocalFile().existsAsFile();

    // Without libcurl the framework's web stream would end the process at the first request.
    return isWellFormed() && OnlineUtils::isCurlAvailable() &&
           getRequestURL (*this).createInputStream (getStreamOptions()) != nullptr;
}

bool FileURL::canRead() const
{
    return exists();
}

juce::String FileURL::getFullPathName() const
{
    if (isLocalFile())
        return getLocalFile().getFullPathName();

    if (isEmpty())
        return {};

    return getDomain() + "/" + getSubPath (false);
}

juce::String FileURL::getFileName() const
{
    if (isLocalFile())
        return getLocalFile().getFileName();

    return toString (false).fromLastOccurrenceOf ("/", false, false);
}

juce::String FileURL::getFileNameWithoutExtension() const
{
    if (isLocalFile())
        return getLocalFile().getFileNameWithoutExtension();

    const auto name = getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    return dot > 0 ? name.substring (0, dot) : name;
}

juce::String FileURL::getFileExtension() const
{
    if (isLocalFile())
        return getLocalFile().getFileExtension();

    const auto text = toString (false);
    const auto dot = text.lastIndexOfChar ('.');
    return dot > text.lastIndexOfChar ('/') ? text.substring (dot) : juce::String();
}

juce::File FileURL::getParentDirectory() const
{
    if (isLocalFile())
        return getLocalFile().getParentDirectory();

    if (isEmpty())
        return {};

    const auto path = getSubPath (false);
    const auto lastSlash = path.lastIndexOfChar ('/');
    return juce::File ("/" + getDomain() + "/" + (lastSlash >= 0 ? path.substring (0, lastSlash) : juce::String()));
}

FileURL FileURL::withFileExtension (const juce::String& newExtension) const
{
    if (isEmpty())
        return {};

    auto text = cutExtension (toString (false));

    if (newExtension.isNotEmpty() && ! newExtension.startsWithChar ('.'))
        text << '.';

    return FileURL (text + newExtension);
}

bool FileURL::deleteFile() const
{
    if (! isLocalFile())
        return true;

    const auto file = getLocalFile();
    return file.existsAsFile() ? file.deleteFile() : true;
}

juce::Result FileURL::createOutputStream (std::unique_ptr<juce::OutputStream>& stream) const
{
    stream.reset();

    if (! isLocalFile())
        return juce::Result::fail ("Unable to open file for writing");

    const auto file = getLocalFile();
    auto fileStream = std::make_unique<juce::FileOutputStream> (file, outputBufferSize);

    if (fileStream->failedToOpen())
    {
        const auto status = fileStream->getStatus();
        fileStream.reset();

        // A folder at the path is not ours to remove.
        if (file.existsAsFile())
            file.deleteFile();

        return status;
    }

    stream = std::move (fileStream);
    return juce::Result::ok();
}

juce::Result FileURL::createInputStream (std::unique_ptr<juce::InputStream>& stream) const
{
    stream.reset();

    if (isLocalFile())
        stream = juce::URL::createInputStream (getStreamOptions());
    else if (isWellFormed() && OnlineUtils::isCurlAvailable())
        stream = getRequestURL (*this).createInputStream (getStreamOptions());

    if (stream == nullptr)
        return juce::Result::fail ("Unable to open file for reading");

    // The framework already gives no stream for a local file it cannot open; a file stream that still
    // reports a failure brings its own, more precise message.
    if (auto* fileStream = dynamic_cast<juce::FileInputStream*> (stream.get()))
    {
        if (fileStream->failedToOpen())
        {
            const auto status = fileStream->getStatus();
            stream.reset();
            return status;
        }
    }

    return juce::Result::ok();
}

std::unique_ptr<juce::InputStream> FileURL::createInputStream() const
{
    std::unique_ptr<juce::InputStream> stream;
    createInputStream (stream);
    return stream;
}

FileURL FileURL::getNonexistentSibling (bool putNumbersInBrackets) const
{
    // A remote folder cannot be listed, and probing names one by one does not work either: a web
    // server answers a missing file with an error page, which opens like any file.
    if (! isLocalFile() || ! exists())
        return *this;

    return fromFile (getLocalFile().getParentDirectory().getNonexistentChildFile (
        getFileNameWithoutExtension(), getFileExtension(), putNumbersInBrackets));
}

FileURL FileURL::getSiblingFile (const juce::String& fileName) const
{
    if (isLocalFile())
        return fromFile (getLocalFile().getSiblingFile (fileName));

    if (isEmpty())
        return {};

    // The name goes in as it is, as the text constructor leaves a decoded name: a "?" or "#" in it is
    // part of the name, not a query or an anchor.
    const auto text = toString (false);
    return fromURL (juce::URL::createWithoutParsing (text.substring (0, text.lastIndexOfChar ('/') + 1) + fileName));
}

} // namespace cmn
