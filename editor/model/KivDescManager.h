#pragma once

#include <juce_events/juce_events.h>

#include <map>
#include <memory>

namespace dori
{

class KivDevice;
class KivRawPresetData;

/** The description text of every patch cell of one device, kept by the editor itself for pedals
    whose patches carry none, in "<device name>.descr" in the per-user settings folder.

    It also knows the descriptions of factory patches (the built-in lists a device hands over through
    addKnownDescriptions): a cell that holds a factory patch unchanged gets its description from there.

    Its texts are read and changed under the device's lock, which every operation here takes as well (the
    lock is recursive), because cells are read on worker threads while the timer saves on the message
    thread; and under a lock of the texts' own, taken inside the device's, since they may be shared.

    A pedal has one set of texts while two devices of it live: a job (a swap) keeps the device it began on
    alive after a replug, and that device goes on changing descriptions after the replug's new device has
    opened. The new store then shares the old one's texts instead of reading the file, which the old store
    writes only when it goes: it would read texts older than the job's, show them, and write them over the
    job's at its own end. Made and destroyed on the message thread; the device outlives it.
*/
class KivDescManager : public juce::Timer
{
public:
    /** How long after a change the texts are written (the timer's interval). */
    static constexpr int saveIntervalMs = 120000;

    /** Takes the device's cell count once and starts the save timer. */
    explicit KivDescManager (KivDevice* device);

    /** Writes the file when the device has cells, changed or not (except over a file that could not be
        read while nothing was changed).
    */
    ~KivDescManager() override;

    /** Writes the file when a description changed since the last successful write. */
    void timerCallback() override;

    /** Adds the entries of a built-in list (a "desc_list" document whose "desc" children carry a patch
        key "uid" in hexadecimal and the text "name"). Empty texts and zero keys are skipped; a later
        entry of the same key replaces an earlier one. Text that is no such document adds nothing.
    */
    virtual void addKnownDescriptions (const juce::String& xmlText);

    /** When the cell's current patch is a known factory patch, its description becomes the known text.
        The changed mark is left as it is.
    */
    virtual void updateCellDescription (int cell);

    /** Reads the descriptions file; false, changing nothing, when it is missing, does not parse or is
        no "desc_list" document. A file that exists but cannot be used is kept beside as
        "<name>.descr.unreadable" and is not written over until a description really changes.
        While another store of the same file and cell count lives, this one takes that store's texts
        instead, and true.
    */
    virtual bool loadDescriptions();

    /** False without writing when the device has no cells; otherwise writeDescriptionsFile. */
    virtual bool saveDescriptions();

    /** The cell's text; empty for a cell outside the device's cells. */
    virtual juce::String getDescription (int cell);

    /** Stores the cell's text, marking the store changed when the text differs. A cell outside the
        device's cells changes nothing.
    */
    virtual void setDescription (int cell, const juce::String& text);

    /** Writes every cell's text through the safe writer; clears the changed mark on success. */
    bool writeDescriptionsFile();

    /** "<device name>.descr" in the per-user settings folder; no file while there is no application object. */
    juce::File getDescriptionsFile() const;

    /** The key of a patch by its name and bytes: the name's text hash in the upper 32 bits, the CRC-32 of
        the bytes in the lower ones; 0 for missing or empty bytes.
    */
    static juce::int64 makePatchKey (const juce::String& name, const std::shared_ptr<KivRawPresetData>& bytes);

    /** True while a changed description waits for a successful write. */
    bool isChanged() const;

    int getCellCount() const { return cellCount; }

protected:
    KivDevice* device;
    std::map<juce::int64, juce::String> knownDescriptions;

private:
    struct Texts;

    bool isCell (int cell) const { return cell >= 0 && cell < cellCount; }
    void keepUnreadableFile (const juce::File& file);

    /** Notes that the file could not be read and no copy of it kept; true the first time. */
    bool markFileWithoutCopy();

    /** Takes the texts of another live store of the file, or makes this store's the ones a later store takes. */
    bool shareTexts (const juce::File& file);

    const int cellCount;
    std::shared_ptr<Texts> texts;

    JUCE_DECLARE_NON_COPYABLE (KivDescManager)
};

} // namespace dori
