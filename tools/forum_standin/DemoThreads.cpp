#include "tools/forum_standin/DemoThreads.h"

#include "editor/devices/classic/DoriModelFactory.h"
#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/ClassicFactorySet.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace test
{

namespace
{
std::shared_ptr<dori::KivRawPresetData> rawOf (const juce::MemoryBlock& bytes)
{
    return std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (bytes.getData()),
                                                     (int)bytes.getSize());
}

/** The identity reply the pedal gives, as the device takes it when it opens. */
juce::MidiMessage identityReply (int deviceId, int subType, const juce::String& firmware)
{
    // The four spaces at indexes 10 to 13 are the firmware field. "1.30" fills it, "1.3" leaves a
    // space at index 13, and a longer text is cut after four characters, so the closing 0xF7 at
    // index 14 is never overwritten.
    juce::uint8 bytes[] = { 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, (juce::uint8)deviceId, 0x00, (juce::uint8)subType,
                            0x00, ' ',  ' ',  ' ',  ' ',  0xF7 };

    for (int i = 0; i < 4 && i < firmware.length(); ++i)
        bytes[10 + i] = (juce::uint8)firmware[i];

    return juce::MidiMessage (bytes, (int)sizeof (bytes));
}

/** Writes the record as the export command does and answers the file's bytes; empty when it failed. */
juce::MemoryBlock writeFile (dori::KivDevice& device, const dori::KivPresetInfo& record, const juce::String& fileName,
                             juce::String& error)
{
    // TemporaryFile only picks an unused name here, and a folder is made under it. Inside a folder
    // of its own the patch file can keep its exact name without meeting another file.
    const juce::TemporaryFile folder;

    if (! folder.getFile().createDirectory())
    {
        error = "no temporary folder";
        return {};
    }

    const auto file = folder.getFile().getChildFile (fileName);
    const auto result = device.getFileManager()->writePresetsToFile (
        cmn::FileURL (file.getFullPathName()), { std::make_shared<dori::KivPresetInfo> (record) });
    juce::MemoryBlock bytes;

    if (result.failed())
        error = result.getErrorMessage();
    else if (! file.loadFileAsData (bytes) || bytes.isEmpty())
        error = "the written file could not be read";

    // The folder has to be emptied here: TemporaryFile's own clean-up deletes a single file and
    // does not clear a folder with content.
    folder.getFile().deleteRecursively();
    // The error text decides the result, so it must be empty on entry. Callers keep to this by
    // stopping at the first failure and by using a new string for each pedal.
    return error.isEmpty() ? bytes : juce::MemoryBlock();
}

/** The record as a demo thread's attachment: its file as the share form names it and the export writes it. */
bool addPatchFile (dori::KivDevice& device, const dori::KivPresetInfo& record, const juce::String& modelName,
                   const juce::String& portName, const juce::String& firmware, int cell,
                   std::vector<DemoThreads::PatchFile>& files, juce::String& error)
{
    DemoThreads::PatchFile file;
    file.patchName = record.getName().trim();
    // The name is made once and used both for the file on disk and for the attachment, so the two
    // cannot differ.
    file.fileName = dori::KivFileManager::makeTemporaryPatchFileName (file.patchName, device.getModelCode());
    file.bytes = writeFile (device, record, file.fileName, error);
    file.shareId = juce::String (device.getModelIndex());
    file.modelName = modelName;
    file.portName = portName;
    file.firmware = firmware;
    file.cell = cell;

    // Empty bytes mean that the write failed and the error is already set; the list is left as it
    // was.
    if (file.bytes.isEmpty())
        return false;

    files.push_back (file);
    return true;
}

/** The pedal's cells as records of its model, read the way an opened device holds them. */
bool exportClassic (const dori::VirtualPedal& pedal, int cellsEach, std::vector<DemoThreads::PatchFile>& files,
                    juce::String& error)
{
    const auto& model = pedal.getModel();
    const auto device = std::dynamic_pointer_cast<dori::KivHrdwDevice> (
        dori::DoriModelFactory::createDevice (nullptr, model.deviceId, "Vora " + juce::String (model.name)));
    const auto& factory = dori::ClassicFactorySet::getPatches (model.deviceId);

    // The device is null if the factory made none or one of another type. No cells or no factory
    // patches must be refused here too: the loop would run zero times and the pedal would count as
    // done without a file or a problem line.
    if (device == nullptr || model.cellCount == 0 || factory.empty())
    {
        error = "the program keeps no patches of this model";
        return false;
    }

    // The identity comes before any patch, so the codec and the file manager work with a device
    // that has already been given its sub type and firmware.
    device->handleIdentityResponse (identityReply (model.deviceId, model.subType, pedal.getFirmwareVersion()), false);

    // The smallest of the three limits wins: with 2 wanted, 10 cells and 1 factory patch, only
    // cell 0 is exported. The factory size also keeps the index into its list in range.
    for (int cell = 0; cell < juce::jmin (cellsEach, model.cellCount, (int)factory.size()); ++cell)
    {
        const auto bytes = pedal.getCellPatch (cell);

        // The name the device shows is what its codec reads from the message; the description is the
        // factory list's, which the device finds by the patch's key.
        dori::DoriPatchData codec (device.get());
        codec.setRawData (rawOf (bytes));

        dori::KivPresetInfo record;
        record.assign (device.get(), cell, codec.getName(), factory[(size_t)cell].description, rawOf (bytes));

        if (! addPatchFile (*device, record, model.name, pedal.getPortName(), pedal.getFirmwareVersion(), cell, files,
                            error))
            return false;
    }

    return true;
}

bool exportZxN (const dori::VirtualZxNPedal& pedal, int cellsEach, std::vector<DemoThreads::PatchFile>& files,
                juce::String& error)
{
    const auto& config = pedal.getConfig();
    auto device = std::dynamic_pointer_cast<dori::ZxNDevice> (
        dori::ZxNModelFactory::createDevice (nullptr, config.subType, "Vora " + config.modelName));

    if (device == nullptr)
    {
        error = "the program keeps no patches of this model";
        return false;
    }

    // Here the identity is set directly, without a reply message, and again before the first cell
    // is loaded.
    device->setReadingIdentity (config.subType, config.firmware);

    for (int cell = 0; cell < juce::jmin (cellsEach, config.cellCount); ++cell)
    {
        dori::KivPresetInfo record;
        {
            // The lock covers both storing the cell and reading it back, so no other thread that
            // takes it can change the cell in between. It is released before the file is written.
            const juce::ScopedLock sl (device->getLock());
            device->setCellRawData (cell, rawOf (pedal.getCellPatch (cell)));
            record.readFromDevice (device.get(), cell);
        }

        if (record.getRawData() == nullptr || record.getRawData()->isEmpty())
        {
            error = "cell " + juce::String (cell) + " holds no patch the program reads";
            return false;
        }

        if (! addPatchFile (*device, record, config.modelName, pedal.getPortName(), config.firmware, cell, files,
                            error))
            return false;
    }

    return true;
}
} // namespace

std::vector<DemoThreads::PatchFile> DemoThreads::exportPatches (const juce::String& pedals, int cellsEach,
                                                                juce::StringArray& problems)
{
    // The program's own reading of the text, and its own pedals' starting content.
    dori::VirtualMidiPortLayer layer;
    // Files of one pedal stay next to each other, in cell order; addThreads needs this to find a
    // pedal's last patch.
    std::vector<PatchFile> files;

    for (const auto& port : layer.addPedalsFromText (pedals, problems))
    {
        juce::String error;
        // Each pedal fills a list of its own, which is joined to the result only if all its cells
        // worked. A failure at the second cell therefore drops the first one's file as well.
        std::vector<PatchFile> made;
        bool done = false;

        // A port belongs to one of the two kinds of pedal, and a null pointer from the first
        // lookup leads to the second. The pedals are used only while the layer lives; the files
        // hold their own copies of what they need.
        if (const auto* classic = layer.getPedal (port))
            done = exportClassic (*classic, cellsEach, made, error);
        else if (const auto* zxn = layer.getZxNPedal (port))
            done = exportZxN (*zxn, cellsEach, made, error);

        if (done)
            files.insert (files.end(), made.begin(), made.end());
        else
            problems.add ("No patches of \"" + port + "\": " + error);
    }

    return files;
}

int DemoThreads::addThreads (ForumStandIn& forum, const juce::String& pedals, juce::StringArray& problems)
{
    const auto files = exportPatches (pedals, patchesEach, problems);
    int added = 0;

    // Two patches of one pedal give 2 + 2 = 4 threads, and a pedal that failed to export gives
    // none. With files of ports A, A, B, B, the extra threads follow indexes 1 and 3. Port names
    // are compared, not models, so two pedals of the same model each get their own pair.
    for (size_t i = 0; i < files.size(); ++i)
    {
        const auto& file = files[i];
        const auto pedal = file.modelName + " " + file.firmware;

        ForumStandIn::SharedThread thread;
        thread.title = file.patchName + " (" + file.modelName + ")";
        // Cells count from 0 in the code and from 1 in the text, so cell 0 reads as "cell 1".
        thread.comments = "The " + pedal + " factory patch of cell " + juce::String (file.cell + 1) +
                          ": a patch to try in the online browser.";
        thread.shareId = file.shareId;
        thread.firmware = file.firmware;
        thread.cellName = file.patchName;
        thread.attachment.fileName = file.fileName;
        thread.attachment.data = file.bytes;
        forum.addThread (thread);
        ++added;

        // After the pedal's last patch: the two threads the browser has to turn down.
        if (i + 1 < files.size() && files[i + 1].portName == file.portName)
            continue;

        ForumStandIn::SharedThread notes;
        notes.title = "Settings notes (" + file.modelName + ")";
        notes.comments = "Notes on the " + pedal + " patches, as text: no patch file.";
        notes.shareId = file.shareId;
        notes.attachment.fileName = "settings notes.txt";
        const juce::String text ("Gain low, tone at noon, delay mix to taste.\n");
        // The byte count leaves out the string's closing zero, so the attachment holds the text
        // alone.
        notes.attachment.data = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
        forum.addThread (notes);

        // The attachment keeps its default value, which makes this the thread without one.
        ForumStandIn::SharedThread question;
        question.title = "Which patch for slide? (" + file.modelName + ")";
        question.comments = "A question about the " + pedal + ", with no attachment.";
        question.shareId = file.shareId;
        forum.addThread (question);
        added += 2;
    }

    return added;
}

} // namespace test
