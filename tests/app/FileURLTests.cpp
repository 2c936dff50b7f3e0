/*
 * Tests cmn::FileURL, which takes a plain path, a file: text or a web address and answers the same
 * questions about name, folder, existence and streams for each. Tables of cases cover how texts
 * are split and decoded, temporary folders serve the tests that touch the disk, and a small web
 * server on the loopback address serves the remote ones. That server runs on its own thread and
 * shares its list of request lines with the test under a mutex. Where a stream is expected to be
 * refused, the tests often start with a filled pointer to see that it gets cleared.
 */
#include "common/base/FileURL.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

juce::String utf8 (const char* text)
{
    // A juce::String built straight from a char pointer expects ASCII, so the bytes of an umlaut
    // have to be announced as UTF-8.
    return juce::String (juce::CharPointer_UTF8 (text));
}

juce::String readAll (std::unique_ptr<juce::InputStream>& stream)
{
    // A missing stream reads as empty text, so the comparison in the test fails instead of the
    // process crashing. Reading uses the stream up: a second call would give nothing.
    return stream == nullptr ? juce::String() : stream->readEntireStreamAsString();
}

juce::String readFile (const juce::File& file)
{
    return file.loadFileAsString();
}

/** A web server on 127.0.0.1 that answers every GET with the same body and remembers the request
    lines. Nothing leaves the machine.
*/
class LoopbackWebServer
{
public:
    explicit LoopbackWebServer (juce::String bodyToServe)
        : body (std::move (bodyToServe))
    {
        // Port 0 lets the system pick a free one. If listening fails, port stays 0 and no thread
        // starts, which isRunning reports.
        if (! listener.createListener (0, "127.0.0.1"))
            return;

        port = listener.getBoundPort();
        // Started in the constructor's body, when every member has been initialised, because run
        // uses several of them. The socket already listens by then, so a request sent early waits
        // in its queue.
        worker = std::thread ([this] { run(); });
    }

    ~LoopbackWebServer()
    {
        // The thread uses the members, so it is told to stop and joined before they are destroyed.
        // An idle server notices within about 50 ms.
        stopped = true;

        if (worker.joinable())
            worker.join();
    }

    // Useful only while isRunning is true; otherwise the address ends in port 0.
    juce::String getAddress() const { return "http://127.0.0.1:" + juce::String (port); }
    bool isRunning() const { return port > 0; }

    juce::StringArray getRequestLines() const
    {
        // The server thread may be adding a line at this moment, so the list is copied under the
        // lock.
        const std::lock_guard<std::mutex> lock (mutex);
        return requestLines;
    }

private:
    void run()
    {
        while (! stopped)
        {
            // A short wait instead of an endless one, so the loop gets to look at the stop flag.
            // Anything but 1 means a timeout or an error, and the loop tries again.
            if (listener.waitUntilReady (true, 50) != 1)
                continue;

            // The returned socket belongs to the caller. The unique_ptr closes it after the
            // answer, as the reply's "Connection: close" promises. Connections are served one
            // after the other.
            if (std::unique_ptr<juce::StreamingSocket> client{ listener.waitForNextConnection() })
                answer (*client);
        }
    }

    void answer (juce::StreamingSocket& client)
    {
        juce::MemoryBlock request;

        // A request may arrive in several pieces, so reading goes on until the blank line that
        // ends its headers. A GET has no body to wait for.
        while (! stopped && ! request.toString().contains ("\r\n\r\n"))
        {
            char buffer[1024];

            // A client that stays silent for two seconds is dropped, and its request is not
            // recorded.
            if (client.waitUntilReady (true, 2000) != 1)
                return;

            // The last argument asks for whatever has arrived rather than for a full buffer, which
            // a short request would never fill.
            const auto numRead = client.read (buffer, sizeof (buffer), false);

            if (numRead <= 0)
                return;

            request.append (buffer, (size_t)numRead);
        }

        {
            const std::lock_guard<std::mutex> lock (mutex);
            // Recorded before the reply goes out, so a client that has its answer can rely on
            // finding its line in the list.
            requestLines.add (request.toString().upToFirstOccurrenceOf ("\r\n", false, false));
        }

        // The length counts UTF-8 bytes, not characters; the two differ as soon as the body holds
        // an umlaut.
        const auto reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           juce::String (body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" + body;
        client.write (reply.toRawUTF8(), (int)reply.getNumBytesAsUTF8());
    }

    const juce::String body;
    juce::StreamingSocket listener;
    int port = 0;
    // Set by the destructor and read by the server thread, hence atomic.
    std::atomic<bool> stopped{ false };
    std::thread worker;
    // Mutable so that the const getRequestLines can lock it.
    mutable std::mutex mutex;
    juce::StringArray requestLines;
};

/** A loopback port on which nothing listens: connections to it are refused at once. */
int findClosedPort()
{
    juce::StreamingSocket socket;
    // Listening on port 0 yields a number that was free a moment ago; closing the socket then
    // leaves it without a listener.
    socket.createListener (0, "127.0.0.1");
    const auto port = socket.getBoundPort();
    socket.close();
    return port;
}

//==============================================================================
struct PlainPathCase
{
    const char* path;
    const char* name;
    const char* nameWithoutExtension;
    // Includes the dot, and is empty when the name has none.
    const char* extension;
    const char* folder;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it, a failing case would be shown as raw bytes.
void PrintTo (const PlainPathCase& c, std::ostream* os)
{
    *os << c.path;
}

class FileURLPlainPath : public ::testing::TestWithParam<PlainPathCase>
{
};

TEST_P (FileURLPlainPath, BecomesALocalFileWhosePartsComeBackUnchanged)
{
    const auto& c = GetParam();
    const cmn::FileURL location (utf8 (c.path));

    EXPECT_TRUE (location.isLocalFile());
    // The path is compared as a file and as text, so a change that juce::File would even out is
    // still noticed.
    EXPECT_EQ (location.getLocalFile(), juce::File (utf8 (c.path)));
    EXPECT_EQ (location.getFullPathName(), utf8 (c.path));
    EXPECT_EQ (location.getFileName(), utf8 (c.name));
    EXPECT_EQ (location.getFileNameWithoutExtension(), utf8 (c.nameWithoutExtension));
    EXPECT_EQ (location.getFileExtension(), juce::String (c.extension));
    EXPECT_EQ (location.getParentDirectory(), juce::File (c.folder));
}

// A "+" or "%" in a plain path is never read as an escape: the path is taken as it is.
INSTANTIATE_TEST_SUITE_P (
    Paths, FileURLPlainPath,
    ::testing::Values (
        PlainPathCase{ "/home/user/a.vptc", "a.vptc", "a", ".vptc", "/home/user" },
        PlainPathCase{ "/home/user/My Patch.vptc", "My Patch.vptc", "My Patch", ".vptc", "/home/user" },
        PlainPathCase{ "/home/user/Lead+Delay.vptc", "Lead+Delay.vptc", "Lead+Delay", ".vptc", "/home/user" },
        PlainPathCase{ "/home/user/100%20Gain.vptc", "100%20Gain.vptc", "100%20Gain", ".vptc", "/home/user" },
        PlainPathCase{ "/home/user/R\xc3\xb6hre.vptc", "R\xc3\xb6hre.vptc", "R\xc3\xb6hre", ".vptc", "/home/user" },
        PlainPathCase{ "/home/user/my.presets/backup", "backup", "backup", "", "/home/user/my.presets" },
        PlainPathCase{ "/home/user/archive.tar.vbak", "archive.tar.vbak", "archive.tar", ".vbak", "/home/user" }));

TEST (FileURL, ReadsAPathFromHomeOrTheWorkingFolderAsALocalFile)
{
    EXPECT_EQ (cmn::FileURL ("~/a.vptc").getLocalFile(), juce::File ("~/a.vptc"));
    // The expected file is built from the current working folder, so the test holds wherever it is
    // started.
    EXPECT_EQ (cmn::FileURL ("sub/a.vptc").getLocalFile(),
               juce::File::getCurrentWorkingDirectory().getChildFile ("sub/a.vptc"));
}

//==============================================================================
struct FileTextCase
{
    const char* text;
    // The local path expected after one round of decoding.
    const char* path;
};

void PrintTo (const FileTextCase& c, std::ostream* os)
{
    *os << c.text;
}

class FileURLFileText : public ::testing::TestWithParam<FileTextCase>
{
};

TEST_P (FileURLFileText, DecodesEscapesButKeepsPlusSigns)
{
    const auto& c = GetParam();
    const cmn::FileURL location (utf8 (c.text));

    // Stops here if the text was taken as remote, since the path comparison would then only add
    // noise.
    ASSERT_TRUE (location.isLocalFile());
    EXPECT_EQ (location.getFullPathName(), utf8 (c.path));
}

// A blank may be escaped or not, and so may a plus sign; both spellings give the same path. Form
// decoding, which turns "+" into a blank, would fail the third case.
INSTANTIATE_TEST_SUITE_P (
    Texts, FileURLFileText,
    ::testing::Values (FileTextCase{ "file:///home/user/My%20Patch.vptc", "/home/user/My Patch.vptc" },
                       FileTextCase{ "file:///home/user/My Patch.vptc", "/home/user/My Patch.vptc" },
                       FileTextCase{ "file:///home/user/Lead+Delay.vptc", "/home/user/Lead+Delay.vptc" },
                       FileTextCase{ "file:///home/user/Lead%2BDelay.vptc", "/home/user/Lead+Delay.vptc" },
                       FileTextCase{ "file:///home/user/R%C3%B6hre.vptc", "/home/user/R\xc3\xb6hre.vptc" }));

TEST (FileURL, TakesNoLocationFromAnAddressWhoseEscapesGiveNoTextAndKeepsAPlainPathAsItIs)
{
    // A dropped or stored text whose escapes decode to bytes no UTF-8 text has: the framework would decode them
    // into a string (once here, once more as it reads the location's file) and stop at its assertion.
    testing::internal::CaptureStderr();
    // F6 is an umlaut in Latin-1, but on its own it is no valid UTF-8.
    const cmn::FileURL latin1 ("file:///home/user/R%F6hre.vptc");
    // The first decoding turns %25 into "%" and leaves %F6, which a second decoding would turn
    // into the same invalid byte.
    const cmn::FileURL twice ("file:///home/user/R%25F6hre.vptc");
    // The bad escape sits in the query and not in the path, and the whole address is refused all
    // the same.
    const cmn::FileURL inQuery ("https://example.com/p/a.vptc?name=%88");
    const cmn::FileURL path ("/home/user/R%F6hre.vptc");
    // Ends the capture before the checks, so that their own failure messages are not swallowed.
    const auto reported = testing::internal::GetCapturedStderr();

    EXPECT_TRUE (latin1.isEmpty());
    EXPECT_TRUE (twice.isEmpty());
    EXPECT_TRUE (inQuery.isEmpty());
    ASSERT_TRUE (path.isLocalFile());
    EXPECT_EQ (path.getFullPathName(), "/home/user/R%F6hre.vptc");
    // JUCE builds with assertions enabled report a failed one on the error stream, so its absence
    // there shows that the bad texts never reached the decoder.
    EXPECT_EQ (reported.find ("Assertion"), std::string::npos) << reported;
}

TEST (FileURL, GivesTheSameLocationForAPathAndForTheTextOfItsURL)
{
    const juce::File file ("/home/user/Lead+Delay 2.vptc");
    const cmn::FileURL fromPath (file.getFullPathName());
    // URL escapes the blank in the name, so this text differs from the path although both mean one
    // file.
    const cmn::FileURL fromText (juce::URL (file).toString (false));

    EXPECT_EQ (fromPath.getLocalFile(), file);
    EXPECT_EQ (fromText.getLocalFile(), file);
}

//==============================================================================
struct RemoteCase
{
    const char* text;
    // Host and decoded path, without scheme or query.
    const char* fullPath;
    const char* name;
    const char* nameWithoutExtension;
    const char* extension;
    // The same without the name, turned into an absolute path by a leading slash.
    const char* folder;
};

void PrintTo (const RemoteCase& c, std::ostream* os)
{
    *os << c.text;
}

class FileURLRemote : public ::testing::TestWithParam<RemoteCase>
{
};

TEST_P (FileURLRemote, AnswersNameAndFolderFromItsText)
{
    const auto& c = GetParam();
    const cmn::FileURL location (c.text);

    EXPECT_FALSE (location.isLocalFile());
    EXPECT_EQ (location.getFullPathName(), juce::String (c.fullPath));
    EXPECT_EQ (location.getFileName(), juce::String (c.name));
    EXPECT_EQ (location.getFileNameWithoutExtension(), juce::String (c.nameWithoutExtension));
    EXPECT_EQ (location.getFileExtension(), juce::String (c.extension));
    EXPECT_EQ (location.getParentDirectory(), juce::File (c.folder));
}

// The dot in "v=a.b" belongs to the query and the one in "v1.2" to a folder, so neither starts an
// extension. A name that begins with its only dot, such as .profile, counts as all name and all
// extension at once.
INSTANTIATE_TEST_SUITE_P (
    Texts, FileURLRemote,
    ::testing::Values (RemoteCase{ "https://example.com/patches/Lead.vptc", "example.com/patches/Lead.vptc",
                                   "Lead.vptc", "Lead", ".vptc", "/example.com/patches" },
                       RemoteCase{ "https://example.com/Lead.vptc?id=3&v=a.b", "example.com/Lead.vptc", "Lead.vptc",
                                   "Lead", ".vptc", "/example.com" },
                       RemoteCase{ "https://example.com/My%20Patch.vptc", "example.com/My Patch.vptc", "My Patch.vptc",
                                   "My Patch", ".vptc", "/example.com" },
                       RemoteCase{ "https://example.com/v1.2/readme", "example.com/v1.2/readme", "readme", "readme", "",
                                   "/example.com/v1.2" },
                       RemoteCase{ "ftp://example.com/a/b/.profile", "example.com/a/b/.profile", ".profile", ".profile",
                                   ".profile", "/example.com/a/b" }));

//==============================================================================
struct ExtensionCase
{
    const char* text;
    // May come with or without its dot; an empty one removes the extension.
    const char* extension;
    const char* expected;
};

void PrintTo (const ExtensionCase& c, std::ostream* os)
{
    *os << c.text << " + \"" << c.extension << "\"";
}

class FileURLWithFileExtension : public ::testing::TestWithParam<ExtensionCase>
{
};

TEST_P (FileURLWithFileExtension, ReplacesTheExtension)
{
    const auto& c = GetParam();
    const auto result = cmn::FileURL (c.text).withFileExtension (c.extension);
    // The expected text goes through the same class, so the comparison is between two locations
    // and not between spellings.
    const cmn::FileURL expected (c.expected);

    EXPECT_EQ (result.isLocalFile(), expected.isLocalFile());
    EXPECT_EQ (result.getFullPathName(), expected.getFullPathName());
    // Full path names leave the query out, so this is the check that notices an "id" carried over
    // to the new name.
    EXPECT_EQ (result.getParameterNames(), expected.getParameterNames());
}

// Only the last part of the path is changed: a dot in a folder such as my.presets or v1.2 stays,
// and the extension is added behind the name.
INSTANTIATE_TEST_SUITE_P (
    Extensions, FileURLWithFileExtension,
    ::testing::Values (ExtensionCase{ "/home/user/a.vptc", "vbak", "/home/user/a.vbak" },
                       ExtensionCase{ "/home/user/a.vptc", ".vbak", "/home/user/a.vbak" },
                       ExtensionCase{ "/home/user/a", "vbak", "/home/user/a.vbak" },
                       ExtensionCase{ "/home/user/a.vptc", "", "/home/user/a" },
                       ExtensionCase{ "/home/user/my.presets/a", "vptc", "/home/user/my.presets/a.vptc" },
                       ExtensionCase{ "/home/user/My Lead+Delay.vptc", "txt", "/home/user/My Lead+Delay.txt" },
                       ExtensionCase{ "https://example.com/p/a.vptc", "vbak", "https://example.com/p/a.vbak" },
                       ExtensionCase{ "https://example.com/p/a.vptc?id=3", ".vbak", "https://example.com/p/a.vbak" },
                       ExtensionCase{ "https://example.com/v1.2/a", "vptc", "https://example.com/v1.2/a.vptc" }));

TEST (FileURL, KeepsAnEmptyLocationEmptyWhenGivenAnExtension)
{
    // Adding the extension to nothing would otherwise create a location for a file called ".vptc".
    EXPECT_TRUE (cmn::FileURL().withFileExtension ("vptc").isEmpty());
    EXPECT_TRUE (cmn::FileURL ("").withFileExtension (".vptc").isEmpty());
}

//==============================================================================
TEST (FileURL, TreatsAnEmptyLocationAsNothingThere)
{
    const cmn::FileURL location;
    std::unique_ptr<juce::InputStream> input;
    std::unique_ptr<juce::OutputStream> output;

    EXPECT_TRUE (location.isEmpty());
    EXPECT_FALSE (location.exists());
    EXPECT_EQ (location.getFullPathName(), juce::String());
    EXPECT_EQ (location.getFileName(), juce::String());
    EXPECT_EQ (location.getParentDirectory(), juce::File());
    // Deleting succeeds whenever no file is there afterwards, and that holds for an empty
    // location.
    EXPECT_TRUE (location.deleteFile());
    EXPECT_EQ (location.createInputStream (input).getErrorMessage(), "Unable to open file for reading");
    EXPECT_EQ (location.createOutputStream (output).getErrorMessage(), "Unable to open file for writing");
}

TEST (FileURL, ExistsOnlyForAFileThatIsThere)
{
    test::TempHome temp;
    const auto file = temp.getChildFile ("a.vptc");
    // A folder named like a patch file, to show that the kind of entry decides and not its name.
    const auto folder = temp.getChildFile ("folder.vptc");
    ASSERT_TRUE (file.replaceWithText ("x"));
    ASSERT_TRUE (folder.createDirectory());

    EXPECT_TRUE (cmn::FileURL (file.getFullPathName()).exists());
    EXPECT_TRUE (cmn::FileURL (file.getFullPathName()).canRead());
    EXPECT_FALSE (cmn::FileURL (folder.getFullPathName()).exists());
    EXPECT_FALSE (cmn::FileURL (folder.getFullPathName()).canRead());
    EXPECT_FALSE (cmn::FileURL (temp.getChildFile ("missing.vptc").getFullPathName()).exists());
}

TEST (FileURL, DeletesAFileAndReportsSuccessWhenNothingIsThere)
{
    test::TempHome temp;
    const auto file = temp.getChildFile ("a.vptc");
    const auto folder = temp.getChildFile ("folder.vptc");
    ASSERT_TRUE (file.replaceWithText ("x"));
    ASSERT_TRUE (folder.createDirectory());

    EXPECT_TRUE (cmn::FileURL (file.getFullPathName()).deleteFile());
    EXPECT_FALSE (file.exists());

    // The same location again, now without a file: the goal is already reached, so this is a
    // success.
    EXPECT_TRUE (cmn::FileURL (file.getFullPathName()).deleteFile());
    EXPECT_TRUE (cmn::FileURL ("https://example.com/a.vptc").deleteFile());

    // A folder is not a file: it is left alone.
    EXPECT_TRUE (cmn::FileURL (folder.getFullPathName()).deleteFile());
    // Success above does not mean that something was removed, so the folder itself is checked.
    EXPECT_TRUE (folder.isDirectory());
}

//==============================================================================
TEST (FileURL, WritesANewFileAndAppendsToAnExistingOne)
{
    test::TempHome temp;
    const auto file = temp.getChildFile ("My Lead+Delay.vptc");
    const cmn::FileURL location (file.getFullPathName());

    {
        // Each stream lives in a block of its own, because its text is certain to be in the file
        // only once the stream is destroyed.
        std::unique_ptr<juce::OutputStream> stream;
        const auto result = location.createOutputStream (stream);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        ASSERT_TRUE (stream != nullptr);
        stream->writeText ("first", false, false, nullptr);
    }
    EXPECT_EQ (readFile (file), "first");

    {
        std::unique_ptr<juce::OutputStream> stream;
        ASSERT_TRUE (location.createOutputStream (stream).wasOk());
        // Position 5 is the length of "first", so the second stream starts at the end and does not
        // overwrite.
        EXPECT_EQ (stream->getPosition(), 5);
        stream->writeText ("second", false, false, nullptr);
    }
    EXPECT_EQ (readFile (file), "firstsecond");
}

TEST (FileURL, GivesNoOutputStreamForARemoteLocation)
{
    // Starts with a valid stream, so a null pointer at the end proves that the failure cleared it.
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::MemoryOutputStream>();
    const auto result = cmn::FileURL ("https://example.com/a.vptc").createOutputStream (stream);

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Unable to open file for writing");
    EXPECT_TRUE (stream == nullptr);
}

TEST (FileURL, ReportsTheSystemFailureAndLeavesNoFileWhenAFileCannotBeOpenedForWriting)
{
    test::TempHome temp;
    const auto inMissingFolder = temp.getChildFile ("missing/a.vptc");
    const auto folder = temp.getChildFile ("folder.vptc");
    ASSERT_TRUE (folder.createDirectory());
    // Something inside the folder makes it noticeable if the failed attempt removed or replaced
    // it.
    ASSERT_TRUE (folder.getChildFile ("inside").replaceWithText ("kept"));

    for (const auto& file : { inMissingFolder, folder })
    {
        SCOPED_TRACE (file.getFullPathName());
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::MemoryOutputStream>();
        const auto result = cmn::FileURL (file.getFullPathName()).createOutputStream (stream);

        EXPECT_TRUE (result.failed());
        // The general message is reserved for locations that can't be written at all; here the
        // system's own reason has to come through.
        EXPECT_NE (result.getErrorMessage(), "Unable to open file for writing");
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        EXPECT_TRUE (stream == nullptr);
    }

    EXPECT_FALSE (inMissingFolder.exists());
    // The missing parent folder must not be created on the way to the failure.
    EXPECT_FALSE (inMissingFolder.getParentDirectory().exists());
    EXPECT_TRUE (folder.getChildFile ("inside").existsAsFile());
}

TEST (FileURL, ReadsALocalFile)
{
    test::TempHome temp;
    const auto file = temp.getChildFile ("My Patch.vptc");
    ASSERT_TRUE (file.replaceWithText ("patch bytes"));

    std::unique_ptr<juce::InputStream> stream;
    const auto result = cmn::FileURL (file.getFullPathName()).createInputStream (stream);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (readAll (stream), "patch bytes");
}

TEST (FileURL, GivesAStreamWithoutAResultOrNoneForAMissingFile)
{
    test::TempHome temp;
    const auto file = temp.getChildFile ("My Patch.vptc");
    ASSERT_TRUE (file.replaceWithText ("patch bytes"));

    // The overload without a result reports failure only through a null pointer.
    auto stream = cmn::FileURL (file.getFullPathName()).createInputStream();
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (readAll (stream), "patch bytes");
    EXPECT_EQ (cmn::FileURL (temp.getChildFile ("missing.vptc").getFullPathName()).createInputStream(), nullptr);
}

TEST (FileURL, FailsToReadAMissingFileWithTheReadingMessage)
{
    test::TempHome temp;
    // An empty but valid stream, which the failed call has to replace with null.
    std::unique_ptr<juce::InputStream> stream = std::make_unique<juce::MemoryInputStream> (nullptr, 0, false);
    const auto result = cmn::FileURL (temp.getChildFile ("missing.vptc").getFullPathName()).createInputStream (stream);

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Unable to open file for reading");
    EXPECT_TRUE (stream == nullptr);
}

//==============================================================================
TEST (FileURL, FetchesARemoteLocationWithAGetRequest)
{
    LoopbackWebServer server ("remote patch");
    ASSERT_TRUE (server.isRunning());
    // The plus sign has to reach the server as it is, neither escaped nor turned into a blank.
    const cmn::FileURL location (server.getAddress() + "/patches/Lead+Delay.vptc");

    EXPECT_TRUE (location.exists());
    EXPECT_TRUE (location.canRead());

    std::unique_ptr<juce::InputStream> stream;
    const auto result = location.createInputStream (stream);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (readAll (stream), "remote patch");

    const auto requests = server.getRequestLines();
    // One request each from exists, canRead and createInputStream. The server records a line
    // before it replies, so no waiting is needed here.
    ASSERT_EQ (requests.size(), 3);

    for (const auto& request : requests)
        EXPECT_EQ (request, "GET /patches/Lead+Delay.vptc HTTP/1.1");
}

TEST (FileURL, SendsTheEscapedAddressOfARemoteNameWithSpacesAndPercentSigns)
{
    LoopbackWebServer server ("remote patch");
    ASSERT_TRUE (server.isRunning());
    const cmn::FileURL location (server.getAddress() + "/patches/My%20Patch%2550%C3%B6.vptc");
    // %25 decodes to "%", so "%2550" becomes "%50" in the name. Decoding once more would wrongly
    // turn that into "P".
    ASSERT_EQ (location.getFileName(), utf8 ("My Patch%50\xc3\xb6.vptc"));

    std::unique_ptr<juce::InputStream> stream;
    const auto result = location.createInputStream (stream);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (readAll (stream), "remote patch");
    // Comparing the whole list also shows that opening the stream made a single request.
    EXPECT_EQ (server.getRequestLines(), juce::StringArray ("GET /patches/My%20Patch%2550%C3%B6.vptc HTTP/1.1"));
}

TEST (FileURL, TreatsARemoteLocationThatRefusesTheConnectionAsMissing)
{
    // A refused connection fails at once, so the test does not have to sit through a timeout.
    const cmn::FileURL location ("http://127.0.0.1:" + juce::String (findClosedPort()) + "/a.vptc");

    EXPECT_FALSE (location.exists());

    std::unique_ptr<juce::InputStream> stream;
    const auto result = location.createInputStream (stream);
    EXPECT_EQ (result.getErrorMessage(), "Unable to open file for reading");
    EXPECT_TRUE (stream == nullptr);
}

//==============================================================================
struct SiblingCase
{
    const char* name;
    bool brackets;
    // Files created beside the first one, so that their names are no longer free.
    std::vector<std::string> taken;
    const char* expected;
};

void PrintTo (const SiblingCase& c, std::ostream* os)
{
    *os << c.name << (c.brackets ? " (brackets)" : " (bare)");
}

class FileURLNonexistentSibling : public ::testing::TestWithParam<SiblingCase>
{
};

TEST_P (FileURLNonexistentSibling, FindsTheFirstFreeNameInTheSameFolder)
{
    const auto& c = GetParam();
    test::TempHome temp;
    const auto file = temp.getChildFile (c.name);
    // The file itself must exist: a location that is missing is returned unchanged, as the next
    // test shows.
    ASSERT_TRUE (file.replaceWithText ("x"));

    for (const auto& name : c.taken)
        ASSERT_TRUE (temp.getChildFile (name).replaceWithText ("x"));

    const auto sibling = cmn::FileURL (file.getFullPathName()).getNonexistentSibling (c.brackets);

    EXPECT_EQ (sibling.getLocalFile(), temp.getChildFile (c.expected));
}

// Numbering starts at 2 and goes on past names already taken. Without brackets, a name that ends
// in a digit gets an underscore, since take1 followed by 2 would read as take12.
INSTANTIATE_TEST_SUITE_P (Names, FileURLNonexistentSibling,
                          ::testing::Values (SiblingCase{ "a.vptc", true, {}, "a(2).vptc" },
                                             SiblingCase{ "a.vptc", true, { "a(2).vptc" }, "a(3).vptc" },
                                             SiblingCase{ "a.vptc", false, {}, "a2.vptc" },
                                             SiblingCase{ "take1.vptc", false, {}, "take1_2.vptc" },
                                             SiblingCase{ "a b.vptc", true, {}, "a b(2).vptc" }));

TEST (FileURL, KeepsAMissingLocationAsItsOwnFreeSibling)
{
    test::TempHome temp;
    const cmn::FileURL location (temp.getChildFile ("a.vptc").getFullPathName());

    EXPECT_EQ (location.getNonexistentSibling (true), location);

    // Nothing answers on this port, so the address counts as missing and is its own free sibling.
    const cmn::FileURL remote ("http://127.0.0.1:" + juce::String (findClosedPort()) + "/a.vptc");
    EXPECT_EQ (remote.getNonexistentSibling (true), remote);
}

TEST (FileURL, NamesASiblingInTheSameFolder)
{
    const auto local = cmn::FileURL ("/home/user/a.vptc").getSiblingFile ("My b.vptc");
    EXPECT_EQ (local.getLocalFile(), juce::File ("/home/user/My b.vptc"));

    // The query belongs to the old name and is dropped, while the blank in the new name comes back
    // unescaped.
    const auto remote = cmn::FileURL ("https://example.com/p/a.vptc?id=3").getSiblingFile ("My b.vptc");
    EXPECT_FALSE (remote.isLocalFile());
    EXPECT_EQ (remote.getFullPathName(), "example.com/p/My b.vptc");
    EXPECT_EQ (remote.getFileName(), "My b.vptc");
}

} // namespace
