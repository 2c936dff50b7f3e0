// A machine without libcurl, made by refusing every libcurl this process asks the loader for. It
// has a binary of its own: once a libcurl is loaded it stays loaded for the rest of the process.

#include "common/base/FileURL.h"
#include "common/base/OnlineUtils.h"
#include "common/update/LatestVersionChecker.h"
#include "editor/devices/nfour/ZxNUtils.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/net/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <vector>

namespace
{
std::atomic<bool> refuseLibcurl{ true };
std::mutex namesLock;
std::vector<std::string> libcurlNamesAsked;

std::vector<std::string> takeNamesAsked()
{
    const std::lock_guard<std::mutex> lock (namesLock);
    return std::exchange (libcurlNamesAsked, {});
}

const juce::String libcurlText ("Unable to load dynamic library 'libcurl'. The specified module could not be found - "
                                "libcurl.so [libcurl.so.3, libcurl.so.4].");
} // namespace

// Every dlopen of this process comes here first (the program's own code and the framework are linked
// into this binary); all but libcurl go on to the real loader.
extern "C" void* dlopen (const char* file, int mode) noexcept
{
    using Loader = void* (*)(const char*, int);
    static const auto realLoader = reinterpret_cast<Loader> (dlsym (RTLD_NEXT, "dlopen"));

    if (file != nullptr && std::strncmp (file, "libcurl", 7) == 0)
    {
        {
            const std::lock_guard<std::mutex> lock (namesLock);
            libcurlNamesAsked.emplace_back (file);
        }

        if (refuseLibcurl)
            return nullptr;
    }

    return realLoader (file, mode);
}

TEST (OnlineUtilsWithoutLibcurl, MakesNoRequestAndNamesTheLibraryUntilALibcurlLoads)
{
    test::LocalHttpServer server;
    ASSERT_TRUE (server.isListening());
    server.setReply ("/", 200, "");
    server.setReply ("/update.json", 200,
                     R"({"Linux": {"version": "99.0.0", "url": "https://corvane.example/d.deb"}})");
    test::ScopedEnvironment sites ("CORVANE_PROBE_URLS", server.getUrl ("/"));

    // The test main asks for a libcurl before any test, to keep one loaded to the end; refused here like every
    // other, it does not count among the program's own asks.
    takeNamesAsked();

    EXPECT_EQ (cmn::OnlineUtils::getConnectionErrorText (false), libcurlText) << "before any probe";

    // The three names, in order, and every call tries again.
    EXPECT_FALSE (cmn::OnlineUtils::isCurlAvailable());
    EXPECT_EQ (takeNamesAsked(), (std::vector<std::string>{ "libcurl.so", "libcurl.so.4", "libcurl.so.3" }));
    EXPECT_FALSE (cmn::OnlineUtils::isCurlAvailable());
    EXPECT_EQ (takeNamesAsked().size(), 3u);

    EXPECT_FALSE (cmn::OnlineUtils::isInternetAvailable (1000));
    EXPECT_EQ (cmn::OnlineUtils::getConnectionErrorText (false), libcurlText);
    EXPECT_EQ (cmn::OnlineUtils::getConnectionErrorText(), libcurlText);

    // The update check must not reach the framework's web stream either: it would end the process.
    {
        cmn::LatestVersionChecker checker (server.getUrl ("/update.json"), cmn::Version ("4.3.1"));
        EXPECT_TRUE (checker.checkAndWait (3000));
        EXPECT_TRUE (checker.isFinished());
        EXPECT_FALSE (checker.isNewVersionFound());
    }

    // Nor may a patch or backup location on a web server.
    {
        const cmn::FileURL remote (server.getUrl ("/backup.R1ad_Backup"));
        ASSERT_FALSE (remote.isLocalFile());
        EXPECT_FALSE (remote.exists());
        EXPECT_FALSE (remote.canRead());

        std::unique_ptr<juce::InputStream> stream;
        EXPECT_EQ (remote.createInputStream (stream).getErrorMessage(), "Unable to open file for reading");
        EXPECT_EQ (stream, nullptr);
    }

    // Nor a download of a pedal's files; the block keeps what it held.
    {
        juce::MemoryBlock block ("kept", 4);
        EXPECT_EQ (dori::ZxNUtils::downloadToMemory (juce::URL (server.getUrl ("/update.json")), block),
                   "Unable to download from url: " + server.getUrl ("/update.json"));
        EXPECT_EQ (block, juce::MemoryBlock ("kept", 4));
    }

    juce::Thread::sleep (200);
    EXPECT_EQ (server.getNumRequests(), 0);

    // libcurl appears: loaded at the next call, then kept.
    refuseLibcurl = false;
    takeNamesAsked();

    EXPECT_TRUE (cmn::OnlineUtils::isCurlAvailable());
    const auto names = takeNamesAsked();
    ASSERT_FALSE (names.empty());
    EXPECT_EQ (names.front(), "libcurl.so");

    EXPECT_TRUE (cmn::OnlineUtils::isCurlAvailable());
    EXPECT_TRUE (takeNamesAsked().empty()) << "a loaded libcurl is kept, not looked for again";

    EXPECT_TRUE (cmn::OnlineUtils::isInternetAvailable (2000));
    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_TRUE (cmn::OnlineUtils::getConnectionErrorText (false).startsWith ("No internet sites seem to be "));
    EXPECT_TRUE (cmn::FileURL (server.getUrl ("/")).exists());
}
