#include "editor/devices/nfour/ZxNPatchStorer.h"

#include "editor/devices/nfour/ZxNCellTransfer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNExchange.h"
#include "editor/model/KivRawPresetData.h"

#include <optional>

namespace dori
{

ZxNPatchStorer::ZxNPatchStorer (ZxNDevice& owner)
    : device (owner)
{
}

ZxNPatchStorer::~ZxNPatchStorer() = default;

juce::Result ZxNPatchStorer::storeCell (int cell, bool* wentOut, std::shared_ptr<KivRawPresetData>* sent)
{
    if (wentOut != nullptr)
        *wentOut = false;

    if (! juce::isPositiveAndBelow (cell, device.getCellCount()))
        return juce::Result::fail ("Cell index out of range: " + juce::String (cell));

    // Nothing is sent to a silent pedal: each store would only wait out another reply wait.
    if (device.hasGoneSilent())
        return juce::Result::fail (ZxNDevice::timeoutText);

    std::shared_ptr<KivRawPresetData> copy;

    {
        const juce::ScopedLock sl (device.deviceLock);
        const auto& raw = device.getCellRawData (cell);

        if (raw == nullptr || raw->isEmpty())
            return juce::Result::fail ("Unable to write Patch Data");

        copy = KivRawPresetData::clone (*raw);
    }

    // A closed device's exchange sends nothing; one closed from here on may have sent it.
    if (wentOut != nullptr)
        *wentOut = device.getOutputPort() != nullptr;

    if (sent != nullptr)
        *sent = copy;

    return device.writeCellPatchData (cell, *copy);
}

bool ZxNPatchStorer::storeCurrentCell()
{
    // A restore tells the user itself which cell the pedal did not take, and puts that cell back as it was.
    if (device.isRestoring())
    {
        lastStoreResult = storeCell (device.getCurrentCell());
        return lastStoreResult.wasOk();
    }

    const auto cell = device.getCurrentCell();
    const auto number = device.getCellNumberText (cell);
    bool wentOut = false;
    std::shared_ptr<KivRawPresetData> sent;
    std::optional<juce::Result> asked;

    const auto store = [&]
    {
        // Held as a job: an answer that goes missing is not yet a lost pedal, and the manager does not close the device
        // before the pedal, asked, has said what its cell holds.
        const auto job = device.holdJob();

        // The cell the edit was made in, which the guitarist is told of: the window's modal loop takes the pedal's
        // reports meanwhile, so the current cell the worker finds may be another, whose own copy would be written and
        // told as stored while the edit was not.
        lastStoreResult = storeCell (cell, &wentOut, &sent);

        if (lastStoreResult.failed() && wentOut && sent != nullptr && ! ZxNExchange::isRefusal (lastStoreResult))
            asked = askWhatCellHolds (cell, *sent);
    };

    // An Apply, a Discard, a "Save" answered at a change of row or a quit. A cancel ends the wait with the edit kept as
    // changed.
    device.waitOffMessageThread ("Storing patch \"" + number + "\"", store);

    if (asked.has_value() && asked->wasOk())
        lastStoreResult = juce::Result::ok();

    if (lastStoreResult.wasOk())
        return true;

    // The patch is not known to be in the pedal's memory: it stays modified, so that it is not taken for stored.
    device.setModified (true);

    if (! asked.has_value())
    {
        ZxNDevice::showError ("Unable to store patch \"" + number + "\": " + lastStoreResult.getErrorMessage());
        return false;
    }

    ZxNDevice::showError (asked->getErrorMessage());

    // Silent when asked too: the pedal is lost, as a time-out outside a job would have said at once.
    if (device.hasGoneSilent() && device.isDeviceOpen())
    {
        device.notifyDeviceManagerAsync (KivDevice::connectionLost);
        device.stopDeviceTimer();
    }

    return false;
}

juce::Result ZxNPatchStorer::askWhatCellHolds (int cell, const KivRawPresetData& sent)
{
    const auto number = device.getCellNumberText (cell);
    const juce::String notKnown = "Patch \"" + number +
                                  "\" may not be stored: the pedal did not answer, and whether its cell holds the "
                                  "edit is not known. The edit is kept as changed.";

    // With the keepalive's short wait, since the message thread waits: an unplugged pedal is not waited out twice.
    if (! device.stillAnswers (1))
        return juce::Result::fail (notKnown);

    std::shared_ptr<KivRawPresetData> held;

    if (device.cellTransfer->peekCell (cell, held).failed() || held == nullptr)
        return juce::Result::fail (notKnown);

    if (*held == sent)
        return juce::Result::ok();

    return juce::Result::fail ("Unable to store patch \"" + number + "\": the pedal's cell does not hold it.");
}

KivDevice::StoreAnswer ZxNPatchStorer::storeCurrentCellAnswered()
{
    bool wentOut = false;
    const auto result = storeCell (device.getCurrentCell(), &wentOut);

    if (result.wasOk())
        return KivDevice::StoreAnswer::taken;

    // Only the pedal's own refusal says that it kept nothing: an answer lost on the way, or a pedal unplugged once
    // it had stored the patch, leaves the cell with either.
    return ZxNExchange::isRefusal (result) || ! wentOut ? KivDevice::StoreAnswer::notTaken
                                                        : KivDevice::StoreAnswer::unanswered;
}

} // namespace dori
