// Feeds arbitrary attachment names and bytes to what the online browser does with a forum thread's first
// attachment: the forum manager's extension check against the pedal's model codes, then the patch reader with
// conversion on, under the attachment's name, as the download does.
//
// Input: one byte choosing the pedal (even: a V3i of the n/FOUR family, odd: an R1ad without a pedal), the
// attachment's name (FuzzedDataProvider's random-length string), then its bytes.
//
// What must hold, else the run aborts:
// - the check answers nothing or one of its two errors, and accepts exactly the names whose extension (after the
//   last dot that follows the last slash, trimmed) is one of the codes in any case;
// - the reader never calls an accepted name an unsupported format: the check and the reader agree on the
//   pedal's files;
// - a read that fails leaves the list empty, and one that succeeds gives records that each carry bytes.

#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/online/KivForumRequests.h"
#include "editor/wiring/KivWiring.h"

#include "fuzz/FuzzedText.h"
#include "fuzz/QuietFileManager.h"
#include "fuzz/UnconnectedR1ad.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

using PresetList = dori::KivFileManager::PresetList;

using fuzz::UnconnectedR1ad;

/** The pedals, kept in globals so that the leak check at exit sees them as still held. */
std::shared_ptr<dori::KivDevice>* v3iOwner = nullptr;
dori::KivDevice* v3i = nullptr;
UnconnectedR1ad* r1ad = nullptr;

void check (bool condition, const char* what, const juce::String& name)
{
    if (condition)
        return;

    std::fprintf (stderr, "browser_attachment_fuzzer: %s\n  attachment: %s\n", what, name.toRawUTF8());
    std::abort();
}

/** The extension as the forum's attachment names carry it, read apart from the manager's own code. */
juce::String extensionOf (const juce::String& name)
{
    // Decoded and written again: the framework's one-argument substring copies bytes as they are, and an overlong
    // UTF-8 sequence that the framework takes for valid makes them longer than their decoding.
    const auto afterSlash = juce::String (name.toUTF32()).fromLastOccurrenceOf ("/", false, false);

    if (! afterSlash.containsChar ('.'))
        return {};

    return afterSlash.fromLastOccurrenceOf (".", false, false).trim();
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    dori::KivWiring::install();
    fuzz::keepFileManagerQuiet();

    v3iOwner = new std::shared_ptr<dori::KivDevice> (dori::ZxNModelFactory::createDevice (nullptr, 4, "fuzz"));
    auto* zxn = dynamic_cast<dori::ZxNDevice*> (v3iOwner->get());

    if (zxn == nullptr)
    {
        std::fprintf (stderr, "browser_attachment_fuzzer: sub-type 4 made no n/FOUR pedal\n");
        std::exit (1);
    }

    zxn->setReadingIdentity (4, "2.20");
    zxn->getEffectFactory();
    v3i = zxn;

    r1ad = new UnconnectedR1ad ("Attachment R1ad");
    r1ad->getEffectFactory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider input (data, size);
    dori::KivDevice* device = (input.ConsumeIntegral<uint8_t>() & 1) == 0 ? v3i : static_cast<dori::KivDevice*> (r1ad);
    const auto name = fuzz::textOf (input.ConsumeRandomLengthString (96));
    const auto bytes = input.ConsumeRemainingBytes<uint8_t>();

    const auto codes = device->getCompatibleModelCodes();
    const auto refused = dori::KivForumRequests::checkAttachmentExtension (name, codes);
    const auto extension = extensionOf (name);

    check (refused.isEmpty() || refused == "Attachment has no extension" ||
               refused == "Attachment has unknown extension",
           "the check answered an unknown text", name);
    check ((refused == "Attachment has no extension") == extension.isEmpty(),
           "the check and the name disagree on whether it has an extension", name);
    check (refused.isEmpty() == (extension.isNotEmpty() && codes.contains (extension, true)),
           "the check and the model codes disagree", name);

    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    PresetList read;
    const auto result = device->getFileManager()->readPresetsFromStream (&stream, read, true, name);

    if (refused.isEmpty())
        check (! result.getErrorMessage().startsWith ("Unsupported file format:"),
               "the reader refused the format of a name the check accepted", name);

    if (result.failed())
    {
        check (read.empty(), "a failed read left records", name);
        return 0;
    }

    for (const auto& record : read)
        check (record != nullptr && record->getRawData() != nullptr && record->getRawData()->size() > 0,
               "a read record without bytes", name);

    return 0;
}
