#include "common/app/AppLog.h"
#include "common/app/AppBase.h"
#include "common/app/Version.h"

#include <atomic>

namespace cmn
{

namespace
{
// Made with the process's static data, so that a log opened very early still finds its lock.
juce::CriticalSection logLock;
std::atomic<AppLog*> logInstance{ nullptr };
bool creatingLog = false;

constexpr int maxBatchSize = 20;
constexpr int stopTimeoutMs = 1000;
constexpr int fileBufferSize = 32768;
constexpr int compressionLevel = 5;
constexpr int hexLineLength = 60;
constexpr juce::int64 maxDecodedLogBytes = 64 * 1024 * 1024;

const char* const newLine = "\r\n";

juce::String getBuildDateText()
{
    // The compiler's date reads "Mmm dd yyyy", with a blank in place of a leading zero.
    auto tokens = juce::StringArray::fromTokens (__DATE__, false);
    tokens.removeEmptyStrings();

    const juce::String months ("JanFebMarAprMayJunJulAugSepOctNovDec");
    const auto month = juce::jmax (0, months.indexOf (tokens[0]) / 3);

    return juce::Time (tokens[2].getIntValue(), month, tokens[1].getIntValue(), 12, 0).toString (true, false);
}

juce::String getApplicationVersionText()
{
    if (auto* app = AppBase::getInstanceWithoutCreating())
        return app->getApplicationVersion();

    return Version::current().getFullVersionText();
}

const char* yesNo (bool value)
{
    return value ? "yes" : "no";
}

std::unique_ptr<juce::XmlElement> makeAttributesElement (const juce::String& tag, const juce::StringPairArray& pairs)
{
    auto element = std::make_unique<juce::XmlElement> (tag);

    for (int i = 0; i < pairs.size(); ++i)
        element->setAttribute (pairs.getAllKeys()[i], pairs.getAllValues()[i]);

    return element;
}

/** The checksum a GZIP stream ends with (reflected polynomial 0xEDB88320). */
juce::uint32 gzipChecksum (const juce::MemoryBlock& data)
{
    juce::uint32 crc = 0xffffffff;

    for (size_t i = 0; i < data.getSize(); ++i)
    {
        crc ^= (juce::uint8)data[i];

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xedb88320u : 0u);
    }

    return crc ^ 0xffffffff;
}

int hexDigitValue (juce::juce_wchar c)
{
    if (c >= '0' && c <= '9')
        return (int)(c - '0');
    if (c >= 'a' && c <= 'f')
        return (int)(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return (int)(c - 'A') + 10;
    return -1;
}
} // namespace

//==============================================================================
AppLog::FileAnalyticsDestination::FileAnalyticsDestination (const juce::File& file,
                                                            const juce::String& applicationVersion)
    : juce::ThreadedAnalyticsDestination ("log thread")
    , startTime (juce::Time::getMillisecondCounter())
    , logFile (file)
    , versionText (applicationVersion)
{
    startAnalyticsThread (initialPeriod);
}

AppLog::FileAnalyticsDestination::~FileAnalyticsDestination()
{
    // Gives the thread its last regular batch before stopping it; whatever is still queued after the
    // stop is written by saveUnloggedEvents.
    juce::Thread::sleep (initialPeriod);
    stopAnalyticsThread (stopTimeoutMs);
}

int AppLog::FileAnalyticsDestination::getMaximumBatchSize()
{
    return maxBatchSize;
}

bool AppLog::FileAnalyticsDestination::logBatchedEvents (const juce::Array<AnalyticsEvent>& events)
{
    // After a flush, the framework's queue still holds the events that saveUnloggedEvents wrote, and
    // hands them out again at the front of the next batches: they are skipped here, not written twice.
    const auto skipped = juce::jmin (eventsWrittenAhead, (size_t)events.size());
    eventsWrittenAhead -= skipped;

    juce::MemoryOutputStream buffer;
    beginBatch (buffer);

    for (auto i = (int)skipped; i < events.size(); ++i)
        appendEvent (buffer, events.getReference (i));

    appendToFile (buffer);

    // A batch that could not be written is given up rather than retried: a log file that cannot be
    // opened would otherwise hold up every later event.
    return true;
}

void AppLog::FileAnalyticsDestination::stopLoggingEvents() {}

void AppLog::FileAnalyticsDestination::flush()
{
    stopAnalyticsThread (stopTimeoutMs);
    startAnalyticsThread (initialPeriod);
}

void AppLog::FileAnalyticsDestination::saveUnloggedEvents (const std::deque<AnalyticsEvent>& eventsToSave)
{
    const auto alreadyWritten = juce::jmin (eventsWrittenAhead, eventsToSave.size());

    juce::MemoryOutputStream buffer;
    beginBatch (buffer);

    for (auto i = alreadyWritten; i < eventsToSave.size(); ++i)
        appendEvent (buffer, eventsToSave[i]);

    appendToFile (buffer);
    eventsWrittenAhead = eventsToSave.size();
}

void AppLog::FileAnalyticsDestination::restoreUnloggedEvents (std::deque<AnalyticsEvent>&) {}

void AppLog::FileAnalyticsDestination::beginBatch (juce::MemoryOutputStream& buffer)
{
    if (! writeHeader)
        return;

    writeHeader = false;

    buffer << "AppVer: " << versionText << " " << getBuildDateText() << newLine;
    buffer << "OS: " << juce::SystemStats::getOperatingSystemName() << newLine;
    buffer << "CPU: " << juce::SystemStats::getCpuVendor() << newLine;
    buffer << "numCPU: " << juce::SystemStats::getNumCpus() << newLine;
    buffer << "modCPU: " << juce::SystemStats::getCpuModel() << newLine;
    buffer << "Spd: " << juce::SystemStats::getCpuSpeedInMegahertz() << newLine;
    buffer << "hasMMX: " << yesNo (juce::SystemStats::hasMMX()) << newLine;
    buffer << "has3DNow: " << yesNo (juce::SystemStats::has3DNow()) << newLine;
    buffer << "hasSSE: " << yesNo (juce::SystemStats::hasSSE()) << newLine;
    buffer << "hasSSE2: " << yesNo (juce::SystemStats::hasSSE2()) << newLine;
    buffer << "hasSSE41: " << yesNo (juce::SystemStats::hasSSE41()) << newLine;
    buffer << "hasSSE42: " << yesNo (juce::SystemStats::hasSSE42()) << newLine;
    buffer << "hasAVX: " << yesNo (juce::SystemStats::hasAVX()) << newLine;
    buffer << "hasAVX2: " << yesNo (juce::SystemStats::hasAVX2()) << newLine;
    buffer << "Mem: " << juce::SystemStats::getMemorySizeInMegabytes() << newLine;
    buffer << "Loc: " << juce::SystemStats::getUserLanguage() << newLine;
    buffer << newLine;
    buffer << "Log started: time=\"" << juce::String (juce::Time::getMillisecondCounter()) << "\"" << newLine;
}

void AppLog::FileAnalyticsDestination::appendEvent (juce::MemoryOutputStream& buffer, const AnalyticsEvent& event) const
{
    juce::XmlElement element ("ev");
    element.setAttribute ("time", juce::String ((juce::uint32) (event.timestamp - startTime)));

    if (event.name.isNotEmpty())
        element.setAttribute ("name", event.name);

    if (event.eventType != 0)
        element.setAttribute ("type", event.eventType);

    if (event.parameters.size() > 0)
        element.addChildElement (makeAttributesElement ("params", event.parameters).release());

    if (event.userProperties.size() > 0)
        element.addChildElement (makeAttributesElement ("props", event.userProperties).release());

    element.writeTo (buffer, juce::XmlElement::TextFormat().withoutHeader());
    buffer << newLine;
}

void AppLog::FileAnalyticsDestination::appendToFile (const juce::MemoryOutputStream& buffer) const
{
    if (buffer.getDataSize() == 0)
        return;

    // The log is a journal that only ever grows, batch by batch, while the program runs; it replaces
    // nothing, so there is no old content for the safe writer's rename to protect, and rewriting the
    // whole file through it at every batch would cost more the longer the log got. A batch that fails
    // half-way leaves the earlier batches as they were.
    juce::FileOutputStream out (logFile, fileBufferSize);

    if (out.openedOk())
        out.write (buffer.getData(), buffer.getDataSize());
}

//==============================================================================
AppLog::~AppLog()
{
    // Whether close deletes it or the framework does at shutdown, the pointer must not outlive the log.
    auto* self = this;
    logInstance.compare_exchange_strong (self, nullptr);
}

bool AppLog::open (const juce::String& path)
{
    // No path names no file: nothing is opened, and the caller hears so.
    if (path.trim().isEmpty())
        return false;

    // A relative path lies in the working directory, as the framework would take it; made here so that the
    // framework's debug check on relative paths is not met.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path)
                                                        : juce::File::getCurrentWorkingDirectory().getChildFile (path);

    AppLog* log = logInstance.load();

    if (log == nullptr)
    {
        const juce::ScopedLock sl (logLock);

        // The same guard as the application object's: a call that arrives while the log is being made
        // (from inside its own construction) gets nothing rather than a second log.
        if (logInstance.load() == nullptr && ! creatingLog)
        {
            creatingLog = true;
            logInstance = new AppLog();
            creatingLog = false;
        }

        log = logInstance.load();
    }

    if (log == nullptr || log->logFile != juce::File())
        return true;

    log->logFile = file;
    log->logFile.deleteFile();

    auto* analytics = juce::Analytics::getInstance();
    analytics->setUserId ("Me");

    auto* destination = new FileAnalyticsDestination (log->logFile, getApplicationVersionText());
    log->logDestination = destination;
    analytics->addDestination (destination);
    return true;
}

bool AppLog::isOpen()
{
    auto* log = logInstance.load();
    return log != nullptr && log->logFile != juce::File();
}

void AppLog::logEvent (const juce::String& name, const juce::StringPairArray& parameters, int type)
{
    if (logInstance.load() != nullptr)
        juce::Analytics::getInstance()->logEvent (name, parameters, type);
}

void AppLog::setUserProperties (const juce::StringPairArray& properties)
{
    if (logInstance.load() != nullptr)
        juce::Analytics::getInstance()->setUserProperties (properties);
}

void AppLog::close()
{
    if (auto* log = logInstance.load())
    {
        log->logFile = juce::File();

        const juce::ScopedLock sl (logLock);
        delete logInstance.exchange (nullptr);
    }
}

bool AppLog::getLogText (juce::String& text)
{
    auto* log = logInstance.load();

    if (log == nullptr || log->logFile == juce::File())
        return false;

    if (auto* destination = log->logDestination.get())
        destination->flush();

    juce::MemoryBlock bytes;

    if (! log->logFile.loadFileAsData (bytes) || bytes.getSize() == 0)
        return false;

    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream gzip (compressed, compressionLevel,
                                               juce::GZIPCompressorOutputStream::windowBitsGZIP);
        gzip.write (bytes.getData(), bytes.getSize());
        gzip.flush();
    }

    const auto hex = juce::String::toHexString (compressed.getData(), (int)compressed.getDataSize());

    if (hex.length() <= hexLineLength)
    {
        text = hex;
        return true;
    }

    for (int start = 0; start < hex.length(); start += hexLineLength)
        text << hex.substring (start, start + hexLineLength) << newLine;

    text << newLine;
    return true;
}

juce::Result AppLog::decodeLogText (const juce::String& encoded, juce::String& logText)
{
    juce::MemoryOutputStream compressed;
    int pending = -1;

    for (auto p = encoded.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (juce::CharacterFunctions::isWhitespace (c))
            continue;

        const auto digit = hexDigitValue (c);

        if (digit < 0)
            return juce::Result::fail ("The log text holds a character that is not a hexadecimal digit: \"" +
                                       juce::String::charToString (c) + "\".");

        if (pending < 0)
        {
            pending = digit;
        }
        else
        {
            compressed.writeByte ((char)((pending << 4) | digit));
            pending = -1;
        }
    }

    if (pending >= 0)
        return juce::Result::fail ("The log text ends in the middle of a byte.");

    const auto* data = static_cast<const juce::uint8*> (compressed.getData());
    const auto size = compressed.getDataSize();

    // A GZIP stream starts with its two magic bytes and ends with the checksum and the length of what
    // it holds; the decompressor itself reports no damage, so those two are checked here.
    if (size < 18 || data[0] != 0x1f || data[1] != 0x8b)
        return juce::Result::fail ("The log text is not a compressed log.");

    const auto expectedChecksum = juce::ByteOrder::littleEndianInt (data + size - 8);
    const auto expectedLength = juce::ByteOrder::littleEndianInt (data + size - 4);

    // A few kilobytes of text may unpack to gigabytes: no more is unpacked than the length the text records (one
    // byte more tells a false one), and no text may record more than any log the program reads.
    if (expectedLength > (juce::uint32)maxDecodedLogBytes)
        return juce::Result::fail ("The log text records a log of more than " + juce::String (maxDecodedLogBytes) +
                                   " bytes.");

    juce::MemoryBlock plain;
    {
        juce::GZIPDecompressorInputStream gunzip (new juce::MemoryInputStream (data, size, false), true,
                                                  juce::GZIPDecompressorInputStream::gzipFormat);
        gunzip.readIntoMemoryBlock (plain, (ssize_t)expectedLength + 1);
    }

    if ((juce::uint32)plain.getSize() != expectedLength || gzipChecksum (plain) != expectedChecksum)
        return juce::Result::fail ("The log text is damaged: it does not decompress to its recorded length.");

    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (plain.getData()), (int)plain.getSize()))
        return juce::Result::fail ("The log text does not decompress to readable text.");

    logText = juce::String::fromUTF8 (static_cast<const char*> (plain.getData()), (int)plain.getSize());
    return juce::Result::ok();
}

} // namespace cmn
