// Sharing a patch on the forum, against the forum stand-in on 127.0.0.1, with the program's main window on a
// virtual V5i (firmware "3.00") whose current cell holds a chain of 9 one-unit effects:
//
//  (a) from the "Share" click on the share form to the stand-in seeing "share_patch", less the stand-in's
//      latency, at 0 ms and at 50 ms a reply. The share signs in again first (auth_refresh, user_info, the
//      avatar's GET), so every one of those three replies waits the latency, spent in the stand-in's request
//      listener before the reply leaves; what those waits actually took is subtracted. The click is the
//      button's own (triggerClick), timed when the button hands it to its listeners; a chain of more than 7
//      effects asks first whether to share it, and the bench answers OK as soon as the question's loop runs.
//      Each share gets a fresh form. Besides the whole, the stretches between the stand-in's replies and
//      the next request. The stand-in answers the timed shares with a canned thread, so that its own work on
//      the share (decoding and checking it) does not count; the first share, untimed, goes to its real
//      handling, which checks the patch's hash and makes the thread. A bare POST through the framework's web
//      stream is timed beside it: the share makes four requests, and the framework's reader waits 100 ms
//      before its first connect whatever the server, so four bare requests are the floor of the share;
//  (b) building the record for that chain: KivUploadPatchData::fillFromDevice whole (it writes and reads the
//      patch's temporary file and draws the chain picture), and on their own the file export, the picture,
//      the PNG and Base64 encoding of the picture and the Base64 of the patch as sharePatch does them, and
//      the framework's escaping of the values into the request's body;
//  (c) the message thread's stall in the connectivity check (KivForumManager::checkConnection) when the two
//      probe sites refuse the connection, and when both accept it and never answer (a listening socket that
//      never takes the connection: each costs the connection time-out).
//
//   corvane-bench-forum-share [-n shares per latency] [-r record builds] [-s silent checks]
//
// It opens windows: run it under Xvfb (tests/support/with-xvfb.sh does). Measure a Release build.

#include "common/base/UrlOpener.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivUploadPatchData.h"
#include "editor/online/KivUploadPatchForm.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/shell/KivClientWnd.h"
#include "editor/shell/KivFrameWindow.h"
#include "editor/wiring/KivWiring.h"
#include "tests/support/net/LocalHttpServer.h"
#include "tools/forum_standin/ForumStandIn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "bench/support/PedalWindowProgram.h"
#include "bench/support/WindowBench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

using bench::now;
using bench::percentile;
using bench::runUntil;

constexpr const char* model = "V5i";
constexpr const char* firmware = "3.00";
constexpr int chainLength = 9;
constexpr const char* userName = "demo";
constexpr const char* password = "demo";

void printRow (const char* label, const std::vector<double>& values)
{
    bench::printTimingRow (label, values, 64, 0.99);
}

void printHeader (const juce::String& title)
{
    bench::printTimingHeader (title, 64, "99th");
}

juce::AlertWindow* findAlert (const juce::String& title)
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->getName() == title)
                return alert;

    return nullptr;
}

juce::String errorShown()
{
    if (auto* alert = findAlert ("Error"))
        return alert->getDescription();

    return {};
}

/** The patch of 9 one-unit effects the bench shares: of the modules the pedal has installed, the lightest on
    the processor (no rhythm, no looper), each with values other than its defaults, written by the family's
    own patch code on top of the cell's starting blob. Empty when it cannot be made.
*/
juce::MemoryBlock makeNineUnitPatch (int cell, juce::StringArray& names)
{
    const auto* found = dori::VirtualZxNPedal::findModel (model);

    if (found == nullptr)
        return {};

    const auto config = dori::VirtualZxNPedal::makeConfig (*found, firmware);
    auto device = std::dynamic_pointer_cast<dori::ZxNDevice> (
        dori::ZxNModelFactory::createDevice (nullptr, config.subType, "bench patch writer"));

    if (device == nullptr || device->getEffectFactory() == nullptr)
        return {};

    device->setReadingIdentity (config.subType, firmware);
    const auto& catalogue = *device->getEffectFactory();

    std::vector<std::shared_ptr<dori::KivEffectInfo>> candidates;

    for (const auto& module : dori::VirtualZxNContent::getModuleFiles (config))
    {
        if (! module.installed || (module.effectId >> 24) >= 0x1e)
            continue;

        const auto& entry = catalogue.getEffectInfo (module.effectId);

        if (entry != nullptr && ! entry->isEmpty() && entry->isVisible() && entry->getSlots() == 1 &&
            entry->getNumParams() > 1)
            candidates.push_back (entry);
    }

    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const auto& a, const auto& b) { return a->getDspLoad() < b->getDspLoad(); });

    if ((int)candidates.size() < chainLength)
        return {};

    dori::KivEffectInfoSet set;
    set.volume = 90;
    juce::Random random (2611);

    for (int i = 0; i < chainLength; ++i)
    {
        auto effect = candidates[(size_t)i]->clone();
        effect->setOnState (i == 4 ? 0 : 1);

        for (int p = 0; p < effect->getNumParams(); ++p)
            effect->setParamValue (p, random.nextInt (effect->getParam (p)->getMax() + 1));

        names.add (effect->getName());
        set.effects.push_back (effect);
    }

    const auto start = dori::VirtualZxNContent::makePatch (config, cell);
    dori::ZxNPatchData patch (device.get());

    if (patch
            .setRawData (std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (start.getData()),
                                                                   (int)start.getSize()))
            .failed() ||
        ! patch.setEffects (set, 0, false))
        return {};

    patch.setName ("NineFX");
    patch.setDescription ("Nine units, from the boost to the reverb tail.");

    const auto& raw = patch.getRawData();
    return raw != nullptr ? juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size()) : juce::MemoryBlock();
}

/** The effects' names the patch was made of; a base of its own, so that it exists before the window opens. */
struct ChainNames
{
    juce::StringArray chainNames;
};

/** The program with its main window on one fresh virtual V5i whose current cell holds the 9-unit chain. */
class Program
    : public ChainNames
    , public bench::PedalWindowProgram
{
public:
    Program()
        : PedalWindowProgram (model, firmware,
                              [this] (dori::VirtualZxNPedal& newPedal)
                              {
                                  const auto blob = makeNineUnitPatch (newPedal.getCurrentCell(), chainNames);

                                  if (blob.isEmpty() || ! newPedal.setCellPatch (newPedal.getCurrentCell(), blob))
                                      return juce::String ("the 9-unit patch could not be made or put on the pedal");

                                  return juce::String();
                              })
    {
        if (error.isNotEmpty())
            return;

        forum = manager->getForumManager();

        if (forum == nullptr)
            error = "no forum manager";
        else if (! runUntil ([&] { return pedal->waitUntilIdle (0); }, 5000))
            error = "the pedal never went idle";
    }

    dori::KivForumManager* forum = nullptr;
};

//==============================================================================
// (a)

/** What the stand-in saw of one share, on its own thread. */
struct ServerSide
{
    struct Seen
    {
        juce::String what; // the API action, or "avatar"
        double arrived = 0, released = 0;
    };

    void reset (int latency)
    {
        const juce::ScopedLock sl (lock);
        latencyMs = latency;
        seen.clear();
    }

    std::vector<Seen> get() const
    {
        const juce::ScopedLock sl (lock);
        return seen;
    }

    /** The request listener: notes the arrival; every reply but the share's waits the latency here. */
    void heard (const test::ForumStandIn::Request& request)
    {
        Seen entry;
        entry.arrived = now();
        entry.what =
            request.path == test::ForumStandIn::apiPath ? request.getParam ("action") : juce::String ("avatar");

        int latency;
        {
            const juce::ScopedLock sl (lock);
            latency = latencyMs;
        }

        if (entry.what != "share_patch" && latency > 0)
            juce::Thread::sleep (latency);

        entry.released = now();
        const juce::ScopedLock sl (lock);
        seen.push_back (entry);
    }

    mutable juce::CriticalSection lock;
    int latencyMs = 0;
    std::vector<Seen> seen;
};

/** Hears the Share button's click before the form does (a button tells its listeners from the last added to
    the first), notes the time, and sends the answerer on its way.
*/
class ClickProbe : public juce::Button::Listener
{
public:
    void buttonClicked (juce::Button*) override
    {
        clickedAt = now();
        (new Answerer (*this))->post();
    }

    /** Answers the long-chain question with OK as soon as a pass of the loop finds it modal; until then it posts
        itself again, so that it runs in the question's own loop.
    */
    struct Answerer : public juce::CallbackMessage
    {
        explicit Answerer (ClickProbe& p)
            : probe (p)
        {
        }

        void messageCallback() override
        {
            auto* alert = findAlert (dori::KivUploadPatchForm::getLongChainTitle());

            if (alert != nullptr && alert->isCurrentlyModal())
            {
                probe.answeredAt = now();
                alert->exitModalState (1);
                return;
            }

            if (now() - probe.clickedAt < 10000.0)
                (new Answerer (probe))->post();
        }

        ClickProbe& probe;
    };

    double clickedAt = 0, answeredAt = 0;
};

/** The thread reply the timed shares get: enough for the client to take it as a success. */
juce::String cannedThreadReply (const test::ForumStandIn& standIn)
{
    return R"({"thread": {"thread_id": 900, "thread_title": "Timed share", "links": {"permalink": ")" +
           standIn.getPermalink (900) + R"("}, "first_post": {"attachments": []}}})";
}

class ShareMeasurement
{
public:
    ShareMeasurement (Program& p, test::ForumStandIn& s)
        : program (p)
        , standIn (s)
    {
        standIn.setRequestListener ([this] (const test::ForumStandIn::Request& request,
                                            const test::ForumStandIn::Reply&) { server.heard (request); });
    }

    ~ShareMeasurement() { standIn.setRequestListener ({}); }

    /** One share through a fresh form; false with the reason when it did not go through. */
    bool share (int latency, juce::String& failure)
    {
        auto& forum = *program.forum;

        if (! runUntil ([&] { return forum.getOpenForm() == nullptr; }, 10000))
        {
            failure = "a form stayed open";
            return false;
        }

        forum.showShareForm();
        dori::KivUploadPatchForm* form = nullptr;

        if (! runUntil (
                [&]
                {
                    form = dynamic_cast<dori::KivUploadPatchForm*> (forum.getOpenForm());
                    return form != nullptr && form->isShowing();
                },
                10000))
        {
            failure = "no share form: " + errorShown();
            return false;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        form->getNameEditor().setText ("Nine in a row");
        form->getCommentsEditor().setText ("Bridge pickup into a clean amp; the fifth unit waits for the solo.");

        probe.clickedAt = probe.answeredAt = 0;
        server.reset (latency);
        form->getShareButton().addListener (&probe);
        juce::Component::SafePointer<dori::KivUploadPatchForm> shown (form);
        form->getShareButton().triggerClick();

        // The click's message runs the question's loop and the progress window's; the form closes after the
        // stand-in's reply.
        const auto done = runUntil ([&] { return shown == nullptr || errorShown().isNotEmpty(); }, 30000);

        if (shown != nullptr)
            shown->getShareButton().removeListener (&probe);

        if (! done || shown != nullptr)
        {
            failure = "the share did not end: " + errorShown();
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            forum.closeOpenForm();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            return false;
        }

        lastSeen = server.get();
        return true;
    }

    /** Answers the median of the whole. */
    double run (int latency, int shares)
    {
        std::vector<double> whole, toQuestion, answeredToFirst, refreshToInfo, infoToAvatar, avatarToShare, serverWaits;
        int odd = 0, failed = 0;

        for (int i = 0; i < shares; ++i)
        {
            juce::String failure;

            if (! share (latency, failure))
            {
                ++failed;
                std::fprintf (stderr, "(a) share %d at %d ms: %s\n", i, latency, failure.toRawUTF8());
                continue;
            }

            const auto& seen = lastSeen;

            if (seen.size() != 4 || seen[0].what != "auth_refresh" || seen[1].what != "user_info" ||
                seen[2].what != "avatar" || seen[3].what != "share_patch" || probe.answeredAt == 0)
            {
                ++odd;
                continue;
            }

            auto waited = 0.0;

            for (size_t k = 0; k < 3; ++k)
                waited += seen[k].released - seen[k].arrived;

            whole.push_back (seen[3].arrived - probe.clickedAt - waited);
            serverWaits.push_back (waited);
            toQuestion.push_back (probe.answeredAt - probe.clickedAt);
            answeredToFirst.push_back (seen[0].arrived - probe.answeredAt);
            refreshToInfo.push_back (seen[1].arrived - seen[0].released);
            infoToAvatar.push_back (seen[2].arrived - seen[1].released);
            avatarToShare.push_back (seen[3].arrived - seen[2].released);
        }

        printHeader ("(a) \"Share\" click to share_patch at the stand-in, 9-unit V5i chain, " + juce::String (latency) +
                     " ms a reply (3 replies waited for)");
        printRow ("click to share_patch, less the stand-in's waits", whole);
        printRow ("  click to the long-chain question answered (its loop's 1st pass)", toQuestion);
        printRow ("  answer to auth_refresh at the stand-in (progress window, connect)", answeredToFirst);
        printRow ("  auth_refresh's reply to user_info at the stand-in", refreshToInfo);
        printRow ("  user_info's reply to the avatar's GET at the stand-in", infoToAvatar);
        printRow ("  avatar's reply to share_patch at the stand-in (record encoded, sent)", avatarToShare);
        printRow ("the stand-in's waits subtracted (3 x latency, as slept)", serverWaits);
        std::printf ("%d shares failed, %d with other requests than auth_refresh, user_info, avatar, share_patch\n",
                     failed, odd);
        std::fflush (stdout);
        return percentile (whole, 0.5);
    }

    /** For comparison: one bare POST through the framework's web stream from this thread, as the forum client
        opens its requests, to the stand-in's API (an action it does not know, answered at once).
    */
    /** Answers the median of the whole. */
    double runBareRequests (int count)
    {
        std::vector<double> toArrival, whole;

        for (int i = 0; i < count + 2; ++i)
        {
            server.reset (0);
            const auto start = now();
            auto stream =
                juce::URL (standIn.getApiUrl())
                    .withParameter ("key", test::ForumStandIn::clientKey)
                    .withParameter ("action", "bench_ping")
                    .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                            .withConnectionTimeoutMs (dori::KivForumManager::connectionTimeoutMs));
            const auto text = stream != nullptr ? stream->readEntireStreamAsString() : juce::String();
            const auto end = now();
            const auto seen = server.get();

            if (i >= 2 && seen.size() == 1 && text.isNotEmpty())
            {
                toArrival.push_back (seen[0].arrived - start);
                whole.push_back (end - start);
            }
        }

        printHeader ("(a) for comparison: a bare POST through juce::URL::createInputStream to the stand-in");
        printRow ("opening the stream to the request at the stand-in", toArrival);
        printRow ("opening the stream to its reply read whole", whole);
        std::fflush (stdout);
        return percentile (whole, 0.5);
    }

    ServerSide server;
    std::vector<ServerSide::Seen> lastSeen;
    ClickProbe probe;

private:
    Program& program;
    test::ForumStandIn& standIn;
};

/** Whether every share_patch the stand-in logged carries a hash of its patch text and a chain picture of the
    9-unit size.
*/
juce::String checkLoggedShares (const test::ForumStandIn& standIn, int& count)
{
    count = 0;

    for (const auto& request : standIn.getLog())
    {
        if (request.getParam ("action") != "share_patch")
            continue;

        ++count;

        if (request.getParam ("patch_hash") != juce::String (request.getParam ("patch_data").hashCode()))
            return "a share whose patch_hash is not its patch's";

        juce::MemoryOutputStream png;

        if (! juce::Base64::convertFromBase64 (png, request.getParam ("chain_img")))
            return "a share whose chain_img is no Base64";

        const auto picture = juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());

        if (picture.getWidth() != 149 * chainLength + 194 || picture.getHeight() != 128)
            return "a share whose chain picture is " + juce::String (picture.getWidth()) + " x " +
                   juce::String (picture.getHeight());
    }

    return {};
}

void measureShares (Program& program, test::ForumStandIn& standIn, int shares)
{
    auto& forum = *program.forum;

    if (forum.userAuthentication (userName, password, {}).isNotEmpty() || forum.getRefreshToken().isEmpty())
    {
        std::fprintf (stderr, "(a) the first sign-in failed\n");
        return;
    }

    forum.setSignedIn (true);
    ShareMeasurement measurement (program, standIn);

    // The first share goes to the stand-in's own handling, which checks it whole and makes its thread.
    juce::String failure;

    if (! measurement.share (0, failure) || standIn.getThreads().size() != 1)
    {
        std::fprintf (stderr, "(a) the first share failed: %s\n", failure.toRawUTF8());
        return;
    }

    const auto thread = standIn.getThreads().front();
    const auto picture = juce::ImageFileFormat::loadFrom (thread.chainImage.getData(), thread.chainImage.getSize());
    std::printf ("\nthe chain shared: %s\n", program.chainNames.joinIntoString (", ").toRawUTF8());
    std::printf ("first share, handled by the stand-in: thread %d, \"%s\", cell \"%s\", picture %d x %d, patch file "
                 "%d bytes\n",
                 thread.id, thread.title.toRawUTF8(), thread.cellName.toRawUTF8(), picture.getWidth(),
                 picture.getHeight(), (int)thread.attachment.data.getSize());

    for (const auto& request : standIn.getLog())
        if (request.getParam ("action") == "share_patch")
            std::printf ("share_patch request body: %d bytes\n", (int)request.body.getSize());

    test::ForumStandIn::Reply canned = test::ForumStandIn::jsonReply (cannedThreadReply (standIn));
    standIn.setActionReply ("share_patch", canned);

    // Warm: the connections, the progress window, the fonts of the question.
    for (int i = 0; i < 2; ++i)
        measurement.share (0, failure);

    std::vector<std::pair<int, double>> medians;

    for (const auto latency : { 0, 50 })
        medians.emplace_back (latency, measurement.run (latency, shares));

    // The share makes four requests; what is left beyond four bare ones is the program's own.
    const auto bare = measurement.runBareRequests (shares);

    for (const auto& [latency, median] : medians)
        std::printf ("at %d ms: the share's median less 4 bare requests' median: %.2f ms\n", latency,
                     median - 4.0 * bare);

    standIn.clearScriptedReplies();

    int count = 0;
    const auto problem = checkLoggedShares (standIn, count);
    std::printf ("%d shares logged by the stand-in: %s\n", count,
                 problem.isEmpty() ? "each with its hash and a 1535 x 128 picture" : problem.toRawUTF8());
    std::fflush (stdout);
}

//==============================================================================
// (b)

void measureRecord (Program& program, int runs)
{
    auto* device = program.device.get();
    dori::KivUploadPatchData record;

    if (const auto error = record.fillFromDevice (device); error.isNotEmpty())
    {
        std::fprintf (stderr, "(b) fillFromDevice: %s\n", error.toRawUTF8());
        return;
    }

    std::vector<double> fill, exportFile, picture, settingsText, pngEncode, pngBase64, patchBase64, escapePicture,
        escapePatch, escapeSettings, body;

    for (int i = 0; i < runs + 3; ++i)
    {
        const auto warm = i < 3;
        dori::KivUploadPatchData again;
        auto start = now();
        again.fillFromDevice (device);
        const auto filled = now() - start;

        start = now();
        const auto file = device->getFileManager()->exportCurrentPatchToTempFile();
        const auto exported = now() - start;
        file.deleteFile();

        start = now();
        const auto image = dori::KivUploadPatchData::createChainImage (device, record.cell);
        const auto drawn = now() - start;

        start = now();
        dori::KivEffectInfoSet effects;
        device->getCellEffects (record.cell, effects, nullptr);
        const auto text = dori::KivUploadPatchData::createSettingsText (effects);
        const auto listed = now() - start;

        if (! warm)
        {
            fill.push_back (filled);
            exportFile.push_back (exported);
            picture.push_back (drawn);
            settingsText.push_back (listed);
        }
    }

    juce::String pictureText, patchText;
    size_t pngSize = 0;

    for (int i = 0; i < runs + 3; ++i)
    {
        const auto warm = i < 3;
        auto start = now();
        juce::MemoryOutputStream png (256);
        const auto written = juce::PNGImageFormat().writeImageToStream (record.chainImage, png);
        const auto encoded = now() - start;

        start = now();
        pictureText = written ? juce::Base64::toBase64 (png.getData(), png.getDataSize()) : juce::String();
        const auto inBase64 = now() - start;
        pngSize = png.getDataSize();

        start = now();
        patchText = juce::Base64::toBase64 (record.patchFileData.getData(), record.patchFileData.getSize());
        const auto patchInBase64 = now() - start;

        if (! warm)
        {
            pngEncode.push_back (encoded);
            pngBase64.push_back (inBase64);
            patchBase64.push_back (patchInBase64);
        }
    }

    // The framework escapes every value when it writes the parameters into the request's body.
    juce::String escapedPicture, escapedPatch, escapedSettings, wholeBody;
    record.title = "Nine in a row";
    record.comments = "Bridge pickup into a clean amp; the fifth unit waits for the solo.";
    record.optimizedFor = "1";

    for (int i = 0; i < runs + 3; ++i)
    {
        const auto warm = i < 3;
        auto start = now();
        escapedPicture = juce::URL::addEscapeChars (pictureText, true);
        const auto picturePass = now() - start;

        start = now();
        escapedPatch = juce::URL::addEscapeChars (patchText, true);
        const auto patchPass = now() - start;

        start = now();
        escapedSettings = juce::URL::addEscapeChars (record.settings, true);
        const auto settingsPass = now() - start;

        // The share's parameters as sharePatch adds them, written out with the same escaping as its body.
        start = now();
        const auto url = juce::URL (dori::KivForumManager::getApiURL())
                             .withParameter ("key", dori::KivForumManager::getApiKey())
                             .withParameter ("action", "share_patch")
                             .withParameter ("token", "0123456789abcdef0123456789abcdef")
                             .withParameter ("share_id", record.shareId)
                             .withParameter ("firmware", record.firmware)
                             .withParameter ("cell_name", record.cellName)
                             .withParameter ("volume", record.volume)
                             .withParameter ("dsp", record.dsp)
                             .withParameter ("chain_img", pictureText)
                             .withParameter ("settings", record.settings)
                             .withParameter ("title", record.title)
                             .withParameter ("optimized", record.optimizedFor)
                             .withParameter ("comments", record.comments)
                             .withParameter ("patch_file", record.patchFileName)
                             .withParameter ("patch_data", patchText)
                             .withParameter ("patch_hash", juce::String (patchText.hashCode()));
        wholeBody = url.toString (true).fromFirstOccurrenceOf ("?", false, false);
        const auto bodyPass = now() - start;

        if (! warm)
        {
            escapePicture.push_back (picturePass);
            escapePatch.push_back (patchPass);
            escapeSettings.push_back (settingsPass);
            body.push_back (bodyPass);
        }
    }

    const auto escapes = [] (const juce::String& text)
    {
        int count = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (! (juce::CharacterFunctions::isLetterOrDigit (c) || juce::String ("_-.~").containsChar (c)))
                ++count;
        }

        return count;
    };

    printHeader ("(b) the record for the 9-unit V5i chain (" + juce::String (runs) + " runs each)");
    printRow ("KivUploadPatchData::fillFromDevice, whole", fill);
    printRow ("  the patch's temporary file written (exportCurrentPatchToTempFile)", exportFile);
    printRow ("  the chain picture drawn (createChainImage)", picture);
    printRow ("  the cell's effects and their BB-code listing", settingsText);
    printRow ("the picture as PNG (PNGImageFormat into MemoryOutputStream (256))", pngEncode);
    printRow ("  the PNG in Base64", pngBase64);
    printRow ("the patch file in Base64", patchBase64);
    printRow ("URL::addEscapeChars of the picture's Base64", escapePicture);
    printRow ("URL::addEscapeChars of the patch's Base64", escapePatch);
    printRow ("URL::addEscapeChars of the BB-code listing", escapeSettings);
    printRow ("the share's parameters added and written out escaped (the body)", body);
    std::printf ("picture %d x %d, PNG %d bytes, its Base64 %d characters (%d escaped, %d after escaping)\n",
                 record.chainImage.getWidth(), record.chainImage.getHeight(), (int)pngSize, pictureText.length(),
                 escapes (pictureText), escapedPicture.length());
    std::printf ("patch file \"%s\" %d bytes, its Base64 %d characters (%d escaped, %d after escaping)\n",
                 record.patchFileName.toRawUTF8(), (int)record.patchFileData.getSize(), patchText.length(),
                 escapes (patchText), escapedPatch.length());
    std::printf ("BB-code listing %d characters (%d escaped, %d after escaping); the body %d characters\n",
                 record.settings.length(), escapes (record.settings), escapedSettings.length(), wholeBody.length());
    std::fflush (stdout);
}

//==============================================================================
// (c)

void measureConnectionCheck (Program& program, int silentChecks)
{
    auto& forum = *program.forum;
    const auto site = [] (int port) { return "http://127.0.0.1:" + juce::String (port) + "/"; };
    std::vector<double> refused, silent;
    juce::String answer;

    const auto closedA = test::LocalHttpServer::findClosedPort();
    auto closedB = test::LocalHttpServer::findClosedPort();

    for (int tries = 0; closedB == closedA && tries < 10; ++tries)
        closedB = test::LocalHttpServer::findClosedPort();

    setenv ("CORVANE_PROBE_URLS", (site (closedA) + "," + site (closedB)).toRawUTF8(), 1);

    for (int i = 0; i < 12; ++i)
    {
        const auto start = now();
        answer = forum.checkConnection();
        const auto stall = now() - start;

        if (i >= 2)
            refused.push_back (stall);
    }

    const auto refusedAnswer = answer;

    // Both sites take the connection (the system's backlog does) and never answer.
    juce::StreamingSocket listenerA, listenerB;

    if (! listenerA.createListener (0, "127.0.0.1") || ! listenerB.createListener (0, "127.0.0.1"))
    {
        std::fprintf (stderr, "(c) no listening sockets\n");
        return;
    }

    setenv ("CORVANE_PROBE_URLS", (site (listenerA.getBoundPort()) + "," + site (listenerB.getBoundPort())).toRawUTF8(),
            1);

    for (int i = 0; i < silentChecks; ++i)
    {
        const auto start = now();
        answer = forum.checkConnection();
        silent.push_back (now() - start);
    }

    setenv ("CORVANE_PROBE_URLS", "http://127.0.0.1:1/", 1);

    printHeader ("(c) the message thread's stall in KivForumManager::checkConnection (2 probe sites)");
    printRow ("both sites refuse the connection", refused);
    printRow ("both sites take the connection and never answer", silent);
    std::printf ("answers: refused \"%s\"; silent \"%s\" (connection time-out %d ms a site)\n",
                 refusedAnswer.toRawUTF8(), answer.toRawUTF8(), dori::KivForumManager::connectionTimeoutMs);
    std::fflush (stdout);
}

} // namespace

int main (int argc, char* argv[])
{
    int shares = 20, records = 50, silentChecks = 1;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "-n" && i + 1 < argc)
            shares = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "-r" && i + 1 < argc)
            records = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "-s" && i + 1 < argc)
            silentChecks = juce::jmax (0, juce::String (argv[++i]).getIntValue());
        else
        {
            std::fprintf (stderr, "usage: %s [-n shares per latency] [-r record builds] [-s silent checks]\n", argv[0]);
            return 2;
        }
    }

    const auto home = bench::useThrowAwayHome();

    dori::KivWiring::install();
    XSetErrorHandler (bench::ignoreXErrors);

    {
        const juce::ScopedJuceInitialiser_GUI framework;
        test::ForumStandIn standIn;

        if (! standIn.isListening())
        {
            std::fprintf (stderr, "the forum stand-in could not listen\n");
            return 1;
        }

        standIn.addUser (userName, password);
        setenv ("CORVANE_FORUM_URL", standIn.getBaseUrl().toRawUTF8(), 1);

        // The permalink of a share would open the desktop's browser.
        const auto previousOpener = cmn::UrlOpener::setFunction ([] (const juce::URL&) { return true; });

        {
            Program program;

            if (program.error.isNotEmpty())
            {
                std::fprintf (stderr, "%s\n", program.error.toRawUTF8());
                return 1;
            }

            measureShares (program, standIn, shares);
            measureRecord (program, records);
            measureConnectionCheck (program, silentChecks);
        }

        cmn::UrlOpener::setFunction (previousOpener);
    }

    home.deleteRecursively();
    return 0;
}
