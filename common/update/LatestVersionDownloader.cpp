#include "common/update/LatestVersionDownloader.h"
#include "common/app/AppBase.h"
#include "common/base/OnlineUtils.h"
#include "common/base/SafeFileWriter.h"
#include "common/base/UrlOpener.h"

namespace cmn
{

namespace
{
constexpr int requestTimeoutMs = 10000;
constexpr int requestRedirects = 5;
constexpr int blockSize = 8192;

/** Cancels a stream from the thread that asks the downloader to stop, as long as it lives: the framework's connect and
    read look at no exit request, and a server that said nothing held the stopped download (and its window) for the
    whole connection time-out.
*/
class StreamCanceller : private juce::Thread::Listener
{
public:
    StreamCanceller (juce::Thread& threadToWatch, juce::WebInputStream& streamToCancel)
        : thread (threadToWatch)
        , stream (streamToCancel)
    {
        thread.addListener (this);
    }

    ~StreamCanceller() override { thread.removeListener (this); }

private:
    void exitSignalSent() override { stream.cancel(); }

    juce::Thread& thread;
    juce::WebInputStream& stream;
};
} // namespace

LatestVersionDownloader::LatestVersionDownloader (LatestVersionChecker& versionChecker)
    : ProgressWindowThread ("Downloading New Version", true, true)
    , checker (versionChecker)
    , downloadAddress (versionChecker.getDownloadAddress())
    , targetFolder (juce::File::getSpecialLocation (juce::File::userDesktopDirectory))
{
}

juce::String LatestVersionDownloader::makeFileName (const juce::URL& address)
{
    const auto& running = Version::current();

    // The extension comes from the server: only letters and digits of it reach the file system.
    auto extension = address.getFileName().contains (".")
                         ? address.getFileName().fromLastOccurrenceOf (".", false, false)
                         : juce::String();
    extension = extension.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

    if (extension.isEmpty())
        extension = "deb";

    return running.productName + " " + juce::String (running.major) + "." + juce::String (running.minor) + "." +
           extension;
}

juce::File LatestVersionDownloader::findFreeFile (const juce::File& folder, const juce::String& fileName)
{
    auto file = folder.getChildFile (fileName);
    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    for (int i = 1; file.exists(); ++i)
        file = folder.getChildFile (stem + "_" + juce::String (i) + extension);

    return file;
}

void LatestVersionDownloader::run()
{
    setProgress (-1.0);
    setStatusMessage ("Downloading...");

    juce::MemoryBlock content;
    result = download (content);

    if (result.failed())
        return;

    setStatusMessage ("Downloading complete...");

    juce::File written;
    result = save (content, written);

    if (result.wasOk() && ! UrlOpener::openFile (written))
        UrlOpener::open (downloadAddress.getParentURL());
}

juce::Result LatestVersionDownloader::download (juce::MemoryBlock& content)
{
    const auto failure = juce::Result::fail ("Failed to download from: " + downloadAddress.toString (true));

    // Without libcurl the framework's first request would end the process.
    if (! OnlineUtils::isCurlAvailable())
        return failure;

    const auto stopped = juce::Result::fail ("Canceled by user");
    const auto expectedSize = checker.getDownloadSize();
    const auto limit = expectedSize > 0 ? expectedSize : largestDownload;
    const auto tooLarge =
        juce::Result::fail (failure.getErrorMessage() + " (it is larger than the " + juce::String (limit) + " bytes " +
                            (expectedSize > 0 ? "the update server stated for it)" : "a download may have)"));

    if (expectedSize > largestDownload)
        return juce::Result::fail (failure.getErrorMessage() + " (the update server states " +
                                   juce::String (expectedSize) + " bytes for it, more than the " +
                                   juce::String (largestDownload) + " a download may have)");

    const auto stream = std::make_unique<juce::WebInputStream> (downloadAddress, false);
    stream->withExtraHeaders (extraHeaders)
        .withConnectionTimeout (requestTimeoutMs)
        .withNumRedirectsToFollow (requestRedirects);

    // Watched before the connection is made, so that a stop cuts off a server that never answers at once.
    const StreamCanceller canceller (*this, *stream);

    if (threadShouldExit())
        return stopped;

    const auto connected = stream->connect (nullptr);

    if (threadShouldExit())
        return stopped;

    if (! connected || stream->isError() || stream->getStatusCode() != 200)
        return failure;

    const auto announced = stream->getTotalLength();

    // The body is kept in memory until it is whole: it is read no further than the size the update server stated
    // for it, nor than any download may have, whatever the server announces or goes on sending.
    if (announced > limit)
        return tooLarge;

    juce::HeapBlock<char> block (blockSize);
    juce::int64 received = 0;

    {
        juce::MemoryOutputStream out (content, false);

        for (;;)
        {
            if (threadShouldExit())
                return stopped;

            const auto count = stream->read (block.get(), blockSize);

            if (count <= 0)
                break;

            // What came of it is let go at once (the stream's end trims the block to what it holds).
            if (received + count > limit)
            {
                out.reset();
                return tooLarge;
            }

            out.write (block.get(), (size_t)count);
            received += count;

            const auto done =
                expectedSize > 0
                    ? juce::String (juce::roundToInt (100.0 * (double)received / (double)expectedSize)) + "%"
                    : juce::String (received);
            setStatusMessage ("Downloading...  " + done);
        }
    }

    // A stop cancels the stream, whose read then ends as a complete body does.
    if (threadShouldExit())
        return stopped;

    // A connection that broke off mid-way ends the reading like a complete body does: only the length the server
    // announced tells the two apart.
    if (stream->isError() || (announced >= 0 && announced != received))
        return failure;

    return juce::Result::ok();
}

juce::Result LatestVersionDownloader::save (const juce::MemoryBlock& content, juce::File& written)
{
    written = findFreeFile (targetFolder, makeFileName (downloadAddress));

    // Reserves the name at once; the writer then replaces the empty file in one piece.
    if (! targetFolder.createDirectory().wasOk() || ! written.create().wasOk())
        return juce::Result::fail ("Couldn't create a file to write the new version!");

    bool streamOpened = false;
    const auto writeResult = SafeFileWriter::write (written,
                                                    [&] (juce::OutputStream& out)
                                                    {
                                                        streamOpened = true;
                                                        return out.write (content.getData(), content.getSize());
                                                    });

    if (writeResult.failed())
    {
        written.deleteFile();
        return juce::Result::fail (streamOpened ? "Couldn't write to a new file!" : "Couldn't create a file!");
    }

    return juce::Result::ok();
}

void LatestVersionDownloader::threadComplete (bool)
{
    if (result.failed())
        if (auto* app = AppBase::getInstanceWithoutCreating())
            app->showErrorMessage (result);
}

} // namespace cmn
