#include "editor/devices/classic/BaseDoriDevice.h"

#include "common/app/AppBase.h"
#include "common/controls/CallOutDialog.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/classic/DoriPatchFieldTables.h"
#include "editor/devices/core/KivPatchExchange.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivRawPresetData.h"

namespace dori
{

namespace
{
// Shared by every device: one panel closing guards against reopening whichever pedal asks. Message thread
// only, yet atomic so that a test's stand-in value is seen whatever thread sets it.
std::atomic<juce::int64> tunerPanelClosedAt{ 0 };

float getTunerFontHeight()
{
    return cmn::AppBase::getLookAndFeel().defaultFont.getHeightInPoints();
}
} // namespace

//==============================================================================
BaseDoriDevice::BaseDoriDevice (KivDeviceManager* manager, int id, const juce::String& name)
    : KivHrdwDevice (manager, id, name)
    , modelDeviceId (id)
{
}

BaseDoriDevice::~BaseDoriDevice()
{
    // The decoded patches go before the MIDI side releases the messages they share.
    const juce::ScopedLock sl (deviceLock);
    cellPatches.clear();
}

//==============================================================================
DoriPatchData* BaseDoriDevice::findPatch (int cell) const
{
    if (! isCellInRange (cell) || cell >= (int)cellPatches.size())
        return nullptr;

    return cellPatches[(size_t)cell].get();
}

juce::String BaseDoriDevice::getCellName (int cell)
{
    // Workers store cells while the message thread paints their names.
    const juce::ScopedLock sl (deviceLock);

    if (auto* patch = findPatch (cell))
        return patch->getName();

    return {};
}

void BaseDoriDevice::setCellName (int cell, const juce::String& name)
{
    const juce::ScopedLock sl (deviceLock);

    if (auto* patch = findPatch (cell))
        patch->setName (name);
}

void BaseDoriDevice::setCellRawData (int cell, const std::shared_ptr<KivRawPresetData>& data)
{
    const juce::ScopedLock sl (deviceLock);

    if (cellPatches.empty())
    {
        const auto count = (size_t)juce::jmax (0, getCellCount());
        cellPatches.reserve (count);
        cellPatches.resize (count);
    }

    KivHrdwDevice::setCellRawData (cell, data);

    // Only what the MIDI side really stored is decoded: a late writer after closing must not leave a decoded
    // patch that no raw message backs.
    if (! isCellInRange (cell) || cell >= (int)cellPatches.size() || ! isCellInList (cell))
        return;

    auto& patch = cellPatches[(size_t)cell];

    if (patch == nullptr)
        patch = std::make_shared<DoriPatchData> (this);

    // Shared, not copied: edits through the decoded patch rewrite the bytes that sendPatchData sends.
    patch->setRawData (data);
}

bool BaseDoriDevice::isCellLoaded (int cell)
{
    const juce::ScopedLock sl (deviceLock);
    return findPatch (cell) != nullptr;
}

void BaseDoriDevice::getCellEffects (int cell, KivEffectInfoSet& effects, int* editSlot)
{
    const juce::ScopedLock sl (deviceLock);

    if (auto* patch = findPatch (cell))
    {
        int slot = 0;
        patch->getEffects (effects, slot);

        if (editSlot != nullptr)
            *editSlot = slot;
    }
}

bool BaseDoriDevice::setCellEffects (int cell, const KivEffectInfoSet& effects, int selectedEffect)
{
    const juce::ScopedLock sl (deviceLock);

    if (auto* patch = findPatch (cell))
        return patch->setEffects (effects, selectedEffect);

    return false;
}

const std::shared_ptr<DoriPatchData>& BaseDoriDevice::getCellPatchData (int cell)
{
    static const std::shared_ptr<DoriPatchData> none;
    const juce::ScopedLock sl (deviceLock);

    if (! isCellInRange (cell) || cell >= (int)cellPatches.size())
        return none;

    return cellPatches[(size_t)cell];
}

//==============================================================================
juce::int64 BaseDoriDevice::getTunerPanelClosedTime()
{
    return tunerPanelClosedAt.load();
}

void BaseDoriDevice::setTunerPanelClosedTime (juce::int64 milliseconds)
{
    tunerPanelClosedAt = milliseconds;
}

void BaseDoriDevice::toggleTuner (juce::Component*)
{
    /** Shows that the pedal's tuner is on; closing it (by its dialog) switches the tuner off. */
    class NotifyTunerShowingOnDevice : public juce::Component
    {
    public:
        explicit NotifyTunerShowingOnDevice (KivDevice* d)
            : device (d)
        {
        }

        ~NotifyTunerShowingOnDevice() override
        {
            tunerPanelClosedAt = juce::Time::currentTimeMillis();

            // With the tuner still on this switches it off; otherwise the reopen guard makes it do nothing.
            if (auto* d = device.get())
                d->toggleTuner (nullptr);
        }

        void paint (juce::Graphics& g) override
        {
            auto& lf = cmn::AppBase::getLookAndFeel();
            auto area = getLocalBounds();
            area.removeFromBottom (juce::jmin (area.getHeight(), juce::roundToInt (getTunerFontHeight())));

            g.setColour (lf.windowBackgroundColour);
            g.fillRect (area);
            g.setColour (lf.textColour);
            g.setFont (lf.defaultFont);
            g.drawFittedText ("Device tuner is On\n \n ", area, juce::Justification::centred, 6, 0.0f);
        }

    private:
        juce::WeakReference<KivDevice> device;
    };

    const bool wasOn = isTunerOn();

    // The click that closed a panel must not open the tuner again.
    if (! wasOn && juce::Time::currentTimeMillis() - tunerPanelClosedAt.load() <= tunerReopenGuardMs)
        return;

    tunerOn = ! wasOn;

    const juce::uint8 message[] = { 0xB0, (juce::uint8)tunerController, (juce::uint8) (wasOn ? 0x00 : tunerOnValue) };
    queueMessage (tunerKind, juce::MidiMessage (message, (int)sizeof (message)));

    if (! wasOn)
    {
        const auto h = getTunerFontHeight();
        auto* panel = new NotifyTunerShowingOnDevice (this);
        panel->setSize (juce::roundToInt (14.0f * h), juce::roundToInt (6.0f * h));
        panel->setWantsKeyboardFocus (false);

        // The call-out owns the panel from here and deletes it when it closes; an empty target area centres
        // it over the main window.
        cmn::CallOutDialog::launch ("Tuner", *panel, {});
    }

    notifyDeviceManagerAsync (tunerStateChanged);
}

//==============================================================================
void BaseDoriDevice::swapPatches (int cell)
{
    // Another cell: each write waits for the pedal's word that it is on the cell, behind a progress window. A lost
    // selection must never put the second patch into the first cell.
    if (cell != getCurrentCell())
    {
        KivPatchExchange::launch (*this, cell);
        return;
    }

    std::shared_ptr<KivRawPresetData> own;

    {
        const juce::ScopedLock sl (deviceLock);
        const auto& current = getCellRawData (cell);

        if (current == nullptr)
            return;

        own = KivRawPresetData::clone (*current);
    }

    // The current cell with itself ends with its own patch, as the pedal does.
    sendPatchData (true, own);
    storeCurrentCell (true);
    sendPatchData (true, own);
    storeCurrentCell (true);
}

bool BaseDoriDevice::storeCurrentCell (bool)
{
    if (flushQueuedWrites())
        return true;

    showUnsentWrites ("to store it");
    return false;
}

void BaseDoriDevice::insertCellToCurrentCellPos (int cell)
{
    swapPatches (cell);
}

int BaseDoriDevice::getPatchMessageLength() const
{
    // The model's own id, not the identity's: that one is forgotten when the device closes.
    return DoriPatchFieldTables::getMessageLength (DoriPatchFieldTables::getLayout (modelDeviceId));
}

bool BaseDoriDevice::isAckMessage (const juce::MidiMessage& message)
{
    if (message.getRawDataSize() != 7)
        return false;

    const auto* d = message.getRawData();
    return d[0] == 0xF0 && d[1] == 0x52 && d[2] == 0x00 && d[3] == getDeviceId() && d[4] == 0x00 && d[5] == 0x00 &&
           d[6] == 0xF7;
}

//==============================================================================
juce::String BaseDoriDevice::readText (const KivRawPresetData& data, int start, int end)
{
    juce::String text;

    for (int i = juce::jmax (0, start); i < juce::jmin (end, data.size()); ++i)
    {
        const auto c = data.getUnchecked (i);

        if (c == 0)
            break;

        text += juce::String::charToString ((juce::juce_wchar)c);
    }

    return text;
}

void BaseDoriDevice::writeText (KivRawPresetData& data, const juce::String& text, const juce::Array<int>& positions)
{
    const auto length = text.length();

    for (int i = 0; i < positions.size(); ++i)
    {
        const auto position = positions.getUnchecked (i);

        if (position < 0 || position >= data.size())
            continue;

        // A byte above 127 inside a SysEx message would end it: such characters become spaces too.
        const auto c = i < length ? text[i] : (juce::juce_wchar)' ';
        data.set (position, (juce::uint8) (c < 32 || c > 127 ? ' ' : c));
    }
}

void BaseDoriDevice::decodeCell (int cell)
{
    const juce::ScopedLock sl (deviceLock);

    if (auto* patch = findPatch (cell))
        patch->unpack();
}

bool BaseDoriDevice::encodeCell (int cell)
{
    const juce::ScopedLock sl (deviceLock);

    if (auto* patch = findPatch (cell))
        return patch->update();

    return false;
}

//==============================================================================
void BaseDoriDevice::sendEditorModeMessageWithRefresh (bool on, bool immediate)
{
    // A job (a restore) writes every cell itself, each only once the pedal has said it is on it: a selection of the
    // neighbour made meanwhile, as a device closed under the job leaves the editor mode, would put the job's next write
    // into the neighbour, untold.
    if (! on && ! isRunningJob())
    {
        const auto current = getCurrentCell();

        if ((unsigned)current < (unsigned)getCellCount())
        {
            // Selecting away and back makes the pedal reload the stored patch instead of the edit buffer that
            // the editor wrote last. The stored current cell is moved first, or the second selection would be
            // skipped as already current.
            const auto neighbour = current > 0 ? current - 1 : current + 1;

            selectCell (neighbour, true);
            juce::Thread::sleep (50);
            setCurrentCell (neighbour);
            selectCell (current, true);
            juce::Thread::sleep (50);
        }
    }

    KivHrdwDevice::sendEditorModeMessage (on, immediate);
}

} // namespace dori
