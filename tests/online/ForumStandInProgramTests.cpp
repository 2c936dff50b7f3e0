#include "common/base/OnlineUtils.h"
#include "editor/devices/classic/DoriModelFactory.h"
#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/TempHome.h"
#include "tests/support/net/LocalHttpServer.h"
#include "tools/forum_standin/DemoThreads.h"
#include "tools/forum_standin/ForumStandIn.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace
{
using test::ProgramRunner;

// The stand-in starts within milliseconds here; the shared build machine can be many times slower: beside a full
// build and twice as many tests as cores, its runs took about 12 s each from start to exit, and one of them, told
// bad arguments, had not ended after 20 s. These are waits for an outcome, not bounds the program must keep.
constexpr int startTimeoutMs = 60000;
constexpr int exitTimeoutMs = 60000;

juce::File getProgram()
{
    return juce::File (CORVANE_FORUM_STANDIN_PATH);
}

/** The whole lines of the output, without the line a Debug build of the framework prints at start. */
juce::StringArray linesOf (const ProgramRunner& runner)
{
    // The output is read while the program may be in the middle of a line, so whatever follows the
    // last line break is dropped: "one\ntw" gives the single line "one".
    const auto output = runner.getOutput();
    auto lines = juce::StringArray::fromLines (output.upToLastOccurrenceOf ("\n", false, false));

    // Without any line break the call above returns the whole text, which would pass an unfinished
    // line off as a whole one.
    if (! output.containsChar ('\n'))
        lines.clear();

    lines.strings.removeIf ([] (const juce::String& line) { return line.startsWith ("JUCE v"); });
    return lines;
}

/** Waits until the output holds the given number of lines, and answers them. */
juce::StringArray waitForLines (ProgramRunner& runner, int count)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)startTimeoutMs;

    // Also ends once the program has exited, since no more lines can come then; a failed start
    // does not cost the full minute.
    while (juce::Time::getMillisecondCounter() < end && runner.isRunning() && linesOf (runner).size() < count)
        juce::Thread::sleep (20);

    // Read once more, as the program may have written its last lines between the final look in the
    // loop and its exit.
    auto lines = linesOf (runner);

    // Missing lines are filled in as empty ones, so a caller can index up to count and a check
    // fails on the text. With two lines written and four asked for, the last two are empty.
    while (lines.size() < count)
        lines.add ({});

    return lines;
}

// Sends the parameters in the body for a POST and in the address otherwise. A connection that
// cannot be made gives an empty block, just as an empty reply does.
juce::MemoryBlock fetch (const juce::String& address, const std::vector<std::pair<juce::String, juce::String>>& params,
                         bool post)
{
    juce::URL url (address);

    // Values are given as plain text and encoded by the URL class when sent, so the & in "p&ss
    // word" does not split the parameter in two.
    for (const auto& [name, value] : params)
        url = url.withParameter (name, value);

    const auto handling = post ? juce::URL::ParameterHandling::inPostData : juce::URL::ParameterHandling::inAddress;
    auto stream = url.createInputStream (juce::URL::InputStreamOptions (handling).withConnectionTimeoutMs (10000));
    juce::MemoryBlock bytes;

    if (stream != nullptr)
        stream->readIntoMemoryBlock (bytes);

    return bytes;
}

// A reply that is no JSON gives a void value. Looking up properties in it gives void again and its
// text is empty, so the checks of the callers fail instead of crashing.
juce::var post (const juce::String& address, const std::vector<std::pair<juce::String, juce::String>>& params)
{
    return juce::JSON::parse (fetch (address, params, true).toString());
}

/** A device of the pedal's model with the pedal's identity, as the program holds an opened one. */
std::shared_ptr<dori::KivDevice> deviceFor (dori::VirtualMidiPortLayer& layer, const juce::String& port)
{
    // The layer keeps two kinds of pedal, each with its own lookup, so a port unknown to the first
    // is tried with the second. The result is null when neither knows the port or the device made
    // is of another class.
    if (const auto* pedal = layer.getPedal (port))
    {
        const auto& model = pedal->getModel();
        auto device = std::dynamic_pointer_cast<dori::KivHrdwDevice> (
            dori::DoriModelFactory::createDevice (nullptr, model.deviceId, "Vora " + juce::String (model.name)));

        if (device != nullptr)
        {
            const auto firmware = pedal->getFirmwareVersion();
            // The device learns which pedal it stands for from an identity reply, so one is put
            // together from the virtual pedal's own device id, subtype and firmware. The firmware
            // has to match, because the test compares versions and reads patch files through this
            // device.
            const juce::uint8 reply[] = { 0xF0,
                                          0x7E,
                                          0x00,
                                          0x06,
                                          0x02,
                                          0x52,
                                          (juce::uint8)model.deviceId,
                                          0x00,
                                          (juce::uint8)model.subType,
                                          0x00,
                                          (juce::uint8)firmware[0],
                                          (juce::uint8)firmware[1],
                                          (juce::uint8)firmware[2],
                                          (juce::uint8)firmware[3],
                                          0xF7 };
            device->handleIdentityResponse (juce::MidiMessage (reply, (int)sizeof (reply)), false);
        }

        return device;
    }

    const auto* pedal = layer.getZxNPedal (port);

    if (pedal == nullptr)
        return nullptr;

    const auto& config = pedal->getConfig();
    auto device = std::dynamic_pointer_cast<dori::ZxNDevice> (
        dori::ZxNModelFactory::createDevice (nullptr, config.subType, "Vora " + config.modelName));

    // This kind takes its subtype and firmware directly, so no reply is built for it.
    if (device != nullptr)
        device->setReadingIdentity (config.subType, config.firmware);

    return device;
}

// Looks the port up in the same order as deviceFor(), so both speak of the same pedal. An unknown
// port gives an empty block.
juce::MemoryBlock cellPatchOf (dori::VirtualMidiPortLayer& layer, const juce::String& port, int cell)
{
    if (const auto* pedal = layer.getPedal (port))
        return pedal->getCellPatch (cell);

    const auto* pedal = layer.getZxNPedal (port);
    return pedal != nullptr ? pedal->getCellPatch (cell) : juce::MemoryBlock();
}
} // namespace

TEST (ForumStandInProgram, PrintsItsAddressFirstServesItsAccountLogsWithoutSecretsAndEndsOnSigterm)
{
    ASSERT_TRUE (cmn::OnlineUtils::isCurlAvailable());
    test::TempHome home;
    ProgramRunner runner (getProgram(), home);
    // The password holds an & and a space, so it arrives whole only if both sides encode and
    // decode it properly.
    ASSERT_TRUE (runner.start ({ "--user", "ann", "--password", "p&ss word" })) << runner.getOutput();

    const auto firstLine = waitForLines (runner, 1)[0];
    ASSERT_TRUE (firstLine.startsWith ("http://127.0.0.1:")) << runner.getOutput();
    const auto port = firstLine.fromLastOccurrenceOf (":", false, false);
    // Both halves are needed: an empty text also consists only of digits, but its value is 0 and
    // fails the second.
    EXPECT_TRUE (port.containsOnly ("0123456789") && port.getIntValue() > 0) << firstLine;

    const auto api = firstLine + "/forums/api.php";
    const juce::String key (test::ForumStandIn::clientKey);
    const auto session =
        post (api, { { "key", key }, { "action", "auth" }, { "username", "ann" }, { "password", "p&ss word" } });
    const auto token = session["access_token"].toString();
    EXPECT_TRUE (token.isNotEmpty()) << runner.getOutput();
    // This account works when the program is started without one, as the demo pedals test does;
    // naming another account has to replace it, not add to it.
    const auto refused =
        post (api, { { "key", key }, { "action", "auth" }, { "username", "demo" }, { "password", "demo" } });
    EXPECT_TRUE (refused["errors"].isObject()) << "only the account it was given";
    const auto user = post (
        api,
        { { "key", key }, { "action", "user_info" }, { "token", token }, { "uid", session["user_id"].toString() } });
    EXPECT_EQ (user["user"]["username"].toString(), "ann");

    // The address line and one line for each of the three requests made so far.
    const auto lines = waitForLines (runner, 4);
    // Catches surplus lines only: missing ones were filled in as empty and fail in the comparisons
    // below.
    EXPECT_EQ (lines.size(), 4) << runner.getOutput();
    // Parameters are logged in the order they were sent, as name=value, but password and token
    // appear by name alone.
    EXPECT_EQ (lines[1], "POST /forums/api.php key=" + key + " action=auth username=ann password -> 200");
    EXPECT_EQ (lines[2], "POST /forums/api.php key=" + key + " action=auth username=demo password -> 400");
    EXPECT_EQ (lines[3], "POST /forums/api.php key=" + key +
                             " action=user_info token uid=" + session["user_id"].toString() + " -> 200");
    EXPECT_FALSE (runner.getOutput().contains ("p&ss")) << "no password in the log";
    // The token was made up by the running program, so it can be searched for only now that a
    // sign-in has returned it.
    EXPECT_FALSE (runner.getOutput().contains (token)) << "no token in the log";

    ASSERT_EQ (::kill (runner.getProcessId(), SIGTERM), 0);
    EXPECT_EQ (runner.waitForExit (exitTimeoutMs), 0) << runner.getOutput();
}

TEST (ForumStandInProgram, ListensOnTheGivenPortAndRefusesATakenPortAndBadArguments)
{
    test::TempHome home;
    juce::String port;
    std::unique_ptr<ProgramRunner> first;

    // A port found closed is free to anyone until it is taken: another program's connection may be given it first,
    // and then another port is tried.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        port = juce::String (test::LocalHttpServer::findClosedPort());
        first = std::make_unique<ProgramRunner> (getProgram(), home);
        ASSERT_TRUE (first->start ({ "--port", port }));

        if (! waitForLines (*first, 1)[0].startsWith ("corvane-forum-standin: cannot listen"))
            break;

        // The failed program is waited for before the next attempt replaces its runner. After
        // three failures the comparison below reports the last one's message.
        first->waitForExit (exitTimeoutMs);
    }

    EXPECT_EQ (waitForLines (*first, 1)[0], "http://127.0.0.1:" + port);

    // The first program is still running and holds the port, which is what makes this start fail.
    // A taken port ends with 1, while bad arguments further down end with 2.
    ProgramRunner second (getProgram(), home);
    ASSERT_TRUE (second.start ({ "--port", port }));
    EXPECT_EQ (second.waitForExit (exitTimeoutMs), 1) << second.getOutput();
    EXPECT_TRUE (second.getOutput().contains ("cannot listen")) << second.getOutput();

    // One past the highest port 65535, one below the range, a missing value, an empty user name,
    // an unknown option and a bare word without an option.
    const std::vector<juce::StringArray> badArguments{
        { "--port", "65536" }, { "--port", "-1" }, { "--port" }, { "--user", "" }, { "--colour", "red" }, { "8080" },
    };

    for (const auto& arguments : badArguments)
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        ProgramRunner runner (getProgram(), home);
        ASSERT_TRUE (runner.start (arguments));
        EXPECT_EQ (runner.waitForExit (exitTimeoutMs), 2);
        EXPECT_TRUE (runner.getOutput().contains ("usage: corvane-forum-standin")) << runner.getOutput();
    }

    ::kill (first->getProcessId(), SIGINT);
    EXPECT_EQ (first->waitForExit (exitTimeoutMs), 0) << "SIGINT ends it as SIGTERM does";
}

TEST (ForumStandInProgram, WithDemoPedalsServesPatchesThatTheProgramReadsForEachPedalAndTwoThreadsItTurnsDown)
{
    ASSERT_TRUE (cmn::OnlineUtils::isCurlAvailable());
    // Two pedals that exist and one that does not, with a space after one comma: the unknown one
    // has to be reported and skipped without stopping the others.
    const juce::String pedals ("R1ad:1.30, V3i:2.20,Nope:1.00");
    test::TempHome home;
    ProgramRunner runner (getProgram(), home);
    ASSERT_TRUE (runner.start ({ "--demo-pedals", pedals }));

    const auto base = waitForLines (runner, 1)[0];
    ASSERT_TRUE (base.startsWith ("http://127.0.0.1:")) << runner.getOutput();
    // Told after the address line, so it may come a moment later.
    const auto skipTold = [&runner]
    { return runner.getOutput().contains ("--demo-pedals: Virtual pedal \"Nope:1.00\" skipped"); };
    // Polled against its own limit instead of through waitForLines(), because the message is
    // looked for anywhere in the output, not at a given line.
    const auto until = juce::Time::getMillisecondCounterHiRes() + 10000;

    while (! skipTold() && juce::Time::getMillisecondCounterHiRes() < until)
        juce::Thread::sleep (20);

    EXPECT_TRUE (skipTold()) << runner.getOutput();

    const auto api = base + "/forums/api.php";
    const juce::String key (test::ForumStandIn::clientKey);
    const auto token =
        post (api,
              { { "key", key }, { "action", "auth" }, { "username", "demo" }, { "password", "demo" } })["access_token"]
            .toString();
    ASSERT_TRUE (token.isNotEmpty()) << runner.getOutput();

    // The pedals as the program makes them from the same text, and their models as the program knows them.
    dori::VirtualMidiPortLayer layer;
    juce::StringArray problems;
    const auto ports = layer.addPedalsFromText (pedals, problems);
    // Three were named and "Nope" is left out here as well, so the ports match the pedals the
    // program serves.
    ASSERT_EQ (ports.size(), 2);
    juce::StringArray shareIds;

    for (const auto& port : ports)
    {
        SCOPED_TRACE (port);
        const auto device = deviceFor (layer, port);
        ASSERT_NE (device, nullptr);
        // Threads are filed by the model's index, written as text. The page asked for next is
        // limited to it, so it should list this pedal's threads.
        const auto shareId = juce::String (device->getModelIndex());
        shareIds.add (shareId);

        const auto page = fetch (base + "/forums/browser.php", { { "share_id", shareId } }, false).toString();
        juce::StringArray threadIds;

        // The thread id stands after the dot in a link: "/forums/threads/my-patch.12/" gives
        // "my-patch.12" and then "12". Each pass cuts the text behind the link it found, so the
        // loop ends with the last one.
        for (auto rest = page; rest.contains ("/forums/threads/");)
        {
            rest = rest.fromFirstOccurrenceOf ("/forums/threads/", false, false);
            threadIds.add (rest.upToFirstOccurrenceOf ("/", false, false).fromFirstOccurrenceOf (".", false, false));
        }

        // At least two patches for the pedal, one file for another pedal and one thread without a
        // file, as counted below.
        ASSERT_GE (threadIds.size(), 4) << page;
        // The number of patches read so far is also the cell that the next patch is compared with,
        // so it may go up only for threads that hold a patch of this pedal.
        int patches = 0, foreign = 0, bare = 0;

        for (const auto& threadId : threadIds)
        {
            SCOPED_TRACE ("thread " + threadId);
            const auto thread =
                post (api, { { "key", key }, { "token", token }, { "action", "thread_info" }, { "id", threadId } });
            const auto* attachments = thread["thread"]["first_post"]["attachments"].getArray();
            ASSERT_NE (attachments, nullptr) << juce::JSON::toString (thread);

            // One thread has no file at all. Its attachments are still an array, merely empty,
            // which the check above has made sure of.
            if (attachments->isEmpty())
            {
                ++bare;
                continue;
            }

            const auto fileName = (*attachments)[0]["filename"].toString();
            const auto bytes = fetch (api,
                                      { { "key", key },
                                        { "token", token },
                                        { "action", "attachment_data" },
                                        { "id", (*attachments)[0]["attachment_id"].toString() } },
                                      true);
            ASSERT_FALSE (bytes.isEmpty());

            // The ending of the file name tells which pedal a patch is for, compared without
            // regard to case. A file for another pedal is counted and not read.
            if (! device->getCompatibleModelCodes().contains (fileName.fromLastOccurrenceOf (".", false, false), true))
            {
                ++foreign;
                continue;
            }

            // The program's own reading of a patch file of the pedal: one patch, the bytes of the pedal's cell.
            juce::MemoryInputStream stream (bytes, false);
            dori::KivFileManager::PresetList read;
            // The stream reads straight from bytes without a copy, so bytes has to live until the
            // reading is done.
            const auto result = device->getFileManager()->readPresetsFromStream (&stream, read, false, fileName);
            ASSERT_TRUE (result.wasOk()) << fileName << ": " << result.getErrorMessage();
            ASSERT_EQ (read.size(), 1) << fileName;
            const auto& raw = read[0]->getRawData();
            ASSERT_NE (raw, nullptr);
            // Compares with the cell numbered by the patches read before this one: the first goes
            // with cell 0, the second with cell 1. The page therefore has to list them in cell
            // order, and the count is raised only after this check.
            EXPECT_TRUE (juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size()) ==
                         cellPatchOf (layer, port, patches))
                << fileName;
            // The name is trimmed before the model code is added as the ending, so blanks around a
            // patch's name do not get into the file name.
            EXPECT_EQ (fileName, read[0]->getName().trim() + "." + device->getModelCode());
            EXPECT_EQ (read[0]->getVersion(), device->getFirmwareVersion());
            ++patches;
        }

        // Both special threads have to be there exactly once; the number of patches has only a
        // lower bound.
        EXPECT_GE (patches, 2);
        EXPECT_EQ (foreign, 1);
        EXPECT_EQ (bare, 1);

        // The helper the browser tests share patches with writes the very file the stand-in serves.
        const auto files = test::DemoThreads::exportPatches (
            port.upToLastOccurrenceOf (" ", false, false).fromFirstOccurrenceOf (" ", false, false) + ":" +
                device->getFirmwareVersion(),
            1, problems);
        // The pedal's text was rebuilt from its port name by dropping the first and last words:
        // "dori V3i 1" becomes "V3i", and with the firmware "V3i:2.20". One patch was asked for,
        // hence one file.
        ASSERT_EQ (files.size(), 1u);
        EXPECT_EQ (files[0].shareId, shareId);
        const auto first =
            post (api, { { "key", key }, { "token", token }, { "action", "thread_info" }, { "id", threadIds[0] } });
        // The first thread on the page has to be the one with the first patch; a thread without a
        // file in that place would give an empty name here.
        EXPECT_EQ (files[0].fileName, first["thread"]["first_post"]["attachments"][0]["filename"].toString());
    }

    // With equal ids both pedals would have been shown the same threads, and the separate checks
    // above would prove little.
    EXPECT_NE (shareIds[0], shareIds[1]);
    ::kill (runner.getProcessId(), SIGTERM);
    EXPECT_EQ (runner.waitForExit (exitTimeoutMs), 0) << runner.getOutput();
}
