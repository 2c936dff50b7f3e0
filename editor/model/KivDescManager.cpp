#include "editor/model/KivDescManager.h"

#include "common/base/BoundedXml.h"
#include "common/base/SafeFileWriter.h"
#include "editor/app/KivHashUtils.h"
#include "editor/app/KivMain.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivRawPresetData.h"

#include <iostream>

namespace dori
{

namespace
{
const char* const listTag = "desc_list";
const char* const entryTag = "desc";

/** A file of 150 descriptions of 120 characters is under 50 kB. */
constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;

/** Tag names are read whatever their case. The framework's own tag test matches them so too, but asserts on
    every name whose case differs, which input from outside may well have.
*/
bool hasTag (const juce::XmlElement& element, const char* tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}
} // namespace

KivDescManager::KivDescManager (KivDevice* owner)
    : device (owner)
{
    const int count = juce::jmax (0, device->getCellCount());

    for (int i = 0; i < count; ++i)
        descriptions.add ({});

    startTimer (saveIntervalMs);
}

KivDescManager::~KivDescManager()
{
    stopTimer();

    if (! descriptions.isEmpty())
        writeDescriptionsFile();
}

void KivDescManager::timerCallback()
{
    if (isChanged())
        saveDescriptions();
}

bool KivDescManager::isChanged() const
{
    const juce::ScopedLock sl (device->getLock());
    return changed;
}

//==============================================================================
juce::int64 KivDescManager::makePatchKey (const juce::String& name, const std::shared_ptr<KivRawPresetData>& bytes)
{
    if (bytes == nullptr || bytes->isEmpty())
        return 0;

    const auto nameHash = (juce::uint64) (juce::uint32)name.hashCode();
    const auto crc =
        (juce::uint64)KivHashUtils::calculateCrc32 (bytes->getRawDataPointer(), (juce::uint32)bytes->size());

    return (juce::int64) ((nameHash << 32) | crc);
}

void KivDescManager::addKnownDescriptions (const juce::String& xmlText)
{
    const auto list = juce::parseXML (xmlText);

    if (list == nullptr || ! hasTag (*list, listTag))
        return;

    const juce::ScopedLock sl (device->getLock());

    for (auto* entry : list->getChildIterator())
    {
        if (! hasTag (*entry, entryTag))
            continue;

        const auto key = entry->getStringAttribute ("uid").getHexValue64();
        const auto text = entry->getStringAttribute ("name").trim();

        if (key != 0 && text.isNotEmpty())
            knownDescriptions[key] = text;
    }
}

void KivDescManager::updateCellDescription (int cell)
{
    const juce::ScopedLock sl (device->getLock());

    if (! isCell (cell))
        return;

    const std::shared_ptr<KivRawPresetData> bytes = device->getCellRawData (cell);
    const auto key = makePatchKey (device->getCellName (cell), bytes);

    if (key == 0)
        return;

    const auto known = knownDescriptions.find (key);

    if (known != knownDescriptions.end())
        descriptions.set (cell, known->second);
}

//==============================================================================
juce::String KivDescManager::getDescription (int cell)
{
    const juce::ScopedLock sl (device->getLock());
    return isCell (cell) ? descriptions[cell] : juce::String();
}

void KivDescManager::setDescription (int cell, const juce::String& text)
{
    const juce::ScopedLock sl (device->getLock());

    if (! isCell (cell))
        return;

    // Setting the same text again leaves an earlier change pending: only a real change sets the mark.
    if (descriptions[cell] != text)
    {
        changed = true;
        ++changeCount;
    }

    descriptions.set (cell, text);
}

//==============================================================================
juce::File KivDescManager::getDescriptionsFile() const
{
    // Never made here: at shutdown the store may go after the application object.
    auto* app = KivMain::getInstanceWithoutCreating();

    if (app == nullptr)
        return {};

    // The suffix without its dot: a device name with a dot in it keeps its whole name.
    return app->getAppDataFile (device->getDeviceName(), "descr", false, false);
}

bool KivDescManager::loadDescriptions()
{
    const auto file = getDescriptionsFile();

    if (file == juce::File() || ! file.existsAsFile())
        return false;

    // Nested deeper or holding more than any file of ours, it is turned down before anything of it is built.
    auto bounded = juce::Result::ok();
    auto list = cmn::BoundedXml::parseFile (file, maxFileBytes, cmn::BoundedXml::defaultLimits(), bounded);

    if (list != nullptr && ! hasTag (*list, listTag))
        list.reset();

    if (list == nullptr)
    {
        keepUnreadableFile (file);
        return false;
    }

    const juce::ScopedLock sl (device->getLock());

    for (auto* entry : list->getChildIterator())
    {
        if (! hasTag (*entry, entryTag))
            continue;

        const auto cell = (juce::uint32)entry->getStringAttribute ("cell").getHexValue32();

        if (cell < (juce::uint32)descriptions.size())
            descriptions.set ((int)cell, entry->getStringAttribute ("name").trim());
    }

    protectUnreadableFile = false;
    return true;
}

void KivDescManager::keepUnreadableFile (const juce::File& file)
{
    protectUnreadableFile = true;

    const auto keep = cmn::SafeFileWriter::keepCopyOfUnreadableFile (file, cmn::SafeFileWriter::Access::ownerOnly);

    if (keep != juce::File())
    {
        std::cerr << "The patch descriptions file " << file.getFullPathName() << " cannot be read; it is kept as "
                  << keep.getFullPathName() << " and the descriptions start empty." << std::endl;
    }
    else if (file.getSize() > 0 && ! unreadableFileWithoutCopy)
    {
        unreadableFileWithoutCopy = true;
        std::cerr << "The patch descriptions file " << file.getFullPathName()
                  << " cannot be read and no copy of it could be kept; the descriptions start empty and are not "
                     "saved over that file."
                  << std::endl;
    }
}

bool KivDescManager::saveDescriptions()
{
    if (descriptions.isEmpty())
        return false;

    return writeDescriptionsFile();
}

bool KivDescManager::writeDescriptionsFile()
{
    const auto file = getDescriptionsFile();

    if (file == juce::File() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::StringArray texts;
    juce::uint32 changeCountWritten = 0;

    {
        // A worker may be changing a text right now: take one consistent copy, then write without the lock.
        const juce::ScopedLock sl (device->getLock());

        // A file that could not be read holds what the user had: only a real change may replace it.
        if ((protectUnreadableFile && ! changed) || unreadableFileWithoutCopy)
            return false;

        texts = descriptions;
        changeCountWritten = changeCount;
    }

    juce::XmlElement list (listTag);

    for (int i = 0; i < texts.size(); ++i)
    {
        auto* entry = list.createNewChildElement (entryTag);
        entry->setAttribute ("cell", juce::String::toHexString (i));
        entry->setAttribute ("name", texts[i]);
    }

    // The user's own notes on the patches, kept beside the settings and as private as they are.
    const auto result = cmn::SafeFileWriter::write (
        file,
        [&list] (juce::OutputStream& out)
        {
            list.writeTo (out);
            return true; // the writer checks the stream after flushing it
        },
        cmn::SafeFileWriter::Access::ownerOnly);

    if (result.failed())
        return false;

    const juce::ScopedLock sl (device->getLock());

    protectUnreadableFile = false;

    if (changeCount == changeCountWritten)
        changed = false;

    return true;
}

} // namespace dori
