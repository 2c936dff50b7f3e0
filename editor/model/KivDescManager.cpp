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

/** The texts of one pedal's cells and the state of their file, shared by the stores of that pedal that live. */
struct KivDescManager::Texts
{
    juce::CriticalSection lock;
    juce::StringArray descriptions;
    bool changed = false;

    // Counts real changes, so that a change made while a copy is being written stays pending.
    juce::uint32 changeCount = 0;

    // The file on disk could not be used: it is left alone until a description really changes.
    bool protectUnreadableFile = false;

    // No copy of that file could be kept: it may hold the user's only texts, so no store writes over it.
    bool unreadableFileWithoutCopy = false;
};

namespace
{
/** The texts of every store that read its file, by the file's path, for as long as a store holds them. */
struct LiveTexts
{
    juce::CriticalSection lock;
    std::map<juce::String, std::weak_ptr<void>> byFile;
};

LiveTexts& liveTexts()
{
    static LiveTexts live;
    return live;
}
} // namespace

KivDescManager::KivDescManager (KivDevice* owner)
    : device (owner)
    , cellCount (juce::jmax (0, owner->getCellCount()))
    , texts (std::make_shared<Texts>())
{
    for (int i = 0; i < cellCount; ++i)
        texts->descriptions.add ({});

    startTimer (saveIntervalMs);
}

KivDescManager::~KivDescManager()
{
    stopTimer();

    if (cellCount > 0)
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
    const juce::ScopedLock tl (texts->lock);
    return texts->changed;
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
    {
        const juce::ScopedLock tl (texts->lock);
        texts->descriptions.set (cell, known->second);
    }
}

//==============================================================================
juce::String KivDescManager::getDescription (int cell)
{
    const juce::ScopedLock sl (device->getLock());
    const juce::ScopedLock tl (texts->lock);
    return isCell (cell) ? texts->descriptions[cell] : juce::String();
}

void KivDescManager::setDescription (int cell, const juce::String& text)
{
    const juce::ScopedLock sl (device->getLock());

    if (! isCell (cell))
        return;

    const juce::ScopedLock tl (texts->lock);

    // Setting the same text again leaves an earlier change pending: only a real change sets the mark.
    if (texts->descriptions[cell] != text)
    {
        texts->changed = true;
        ++texts->changeCount;
    }

    texts->descriptions.set (cell, text);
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

    if (file == juce::File())
        return false;

    if (shareTexts (file))
        return true;

    if (! file.existsAsFile())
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
    const juce::ScopedLock tl (texts->lock);

    for (auto* entry : list->getChildIterator())
    {
        if (! hasTag (*entry, entryTag))
            continue;

        const auto cell = (juce::uint32)entry->getStringAttribute ("cell").getHexValue32();

        if (cell < (juce::uint32)cellCount)
            texts->descriptions.set ((int)cell, entry->getStringAttribute ("name").trim());
    }

    texts->protectUnreadableFile = false;
    return true;
}

bool KivDescManager::shareTexts (const juce::File& file)
{
    // The device's lock first, as every other operation takes it, since the texts this store reads may change here.
    const juce::ScopedLock dl (device->getLock());
    auto& live = liveTexts();
    const juce::ScopedLock sl (live.lock);
    auto& entry = live.byFile[file.getFullPathName()];
    auto other = std::static_pointer_cast<Texts> (entry.lock());

    if (other == texts)
        return false;

    // A pedal whose cell count differs under the same name (another firmware) has texts of its own.
    if (other != nullptr)
    {
        const juce::ScopedLock tl (other->lock);

        if (other->descriptions.size() == cellCount)
        {
            texts = other;
            return true;
        }
    }

    entry = texts;
    return false;
}

void KivDescManager::keepUnreadableFile (const juce::File& file)
{
    {
        const juce::ScopedLock tl (texts->lock);
        texts->protectUnreadableFile = true;
    }

    const auto keep = cmn::SafeFileWriter::keepCopyOfUnreadableFile (file, cmn::SafeFileWriter::Access::ownerOnly);

    if (keep != juce::File())
    {
        std::cerr << "The patch descriptions file " << file.getFullPathName() << " cannot be read; it is kept as "
                  << keep.getFullPathName() << " and the descriptions start empty." << std::endl;
    }
    else if (file.getSize() > 0 && markFileWithoutCopy())
    {
        std::cerr << "The patch descriptions file " << file.getFullPathName()
                  << " cannot be read and no copy of it could be kept; the descriptions start empty and are not "
                     "saved over that file."
                  << std::endl;
    }
}

bool KivDescManager::markFileWithoutCopy()
{
    const juce::ScopedLock tl (texts->lock);
    const bool first = ! texts->unreadableFileWithoutCopy;
    texts->unreadableFileWithoutCopy = true;
    return first;
}

bool KivDescManager::saveDescriptions()
{
    if (cellCount == 0)
        return false;

    return writeDescriptionsFile();
}

bool KivDescManager::writeDescriptionsFile()
{
    const auto file = getDescriptionsFile();

    if (file == juce::File() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::StringArray copy;
    juce::uint32 changeCountWritten = 0;

    {
        // A worker may be changing a text right now: take one consistent copy, then write without the lock.
        const juce::ScopedLock sl (device->getLock());
        const juce::ScopedLock tl (texts->lock);

        // A file that could not be read holds what the user had: only a real change may replace it.
        if ((texts->protectUnreadableFile && ! texts->changed) || texts->unreadableFileWithoutCopy)
            return false;

        copy = texts->descriptions;
        changeCountWritten = texts->changeCount;
    }

    juce::XmlElement list (listTag);

    for (int i = 0; i < copy.size(); ++i)
    {
        auto* entry = list.createNewChildElement (entryTag);
        entry->setAttribute ("cell", juce::String::toHexString (i));
        entry->setAttribute ("name", copy[i]);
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
    const juce::ScopedLock tl (texts->lock);

    texts->protectUnreadableFile = false;

    if (texts->changeCount == changeCountWritten)
        texts->changed = false;

    return true;
}

} // namespace dori
