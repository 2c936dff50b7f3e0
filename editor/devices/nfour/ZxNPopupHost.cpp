/*
 * Keeps the device to one popup at a time and tells the device manager when the tuner, tap tempo
 * or rhythm popup comes or goes. Opening follows one order: any checks, then closePopup, then the
 * new popup through setPopup, then its shown flag and the notification. The show functions called
 * with false close nothing themselves; they record that a popup has gone. The shown flags are kept
 * apart from the popup pointer, and the toggles decide by the flags.
 */
#include "editor/devices/nfour/ZxNPopupHost.h"

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"

namespace dori
{

ZxNPopupHost::ZxNPopupHost (ZxNDevice& owner)
    : device (owner)
{
}

const juce::StringArray& ZxNPopupHost::getTunerNoteNames()
{
    // Semitones upwards from A, not from C: index 0 is A and index 3 is C. A blank thirteenth
    // entry follows G#.
    static const juce::StringArray names{ "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "" };
    return names;
}

void ZxNPopupHost::setPopup (ZxNPopup* newPopup)
{
    popup = newPopup;
    // The kind is a copy that does not follow the popup: when the popup is deleted the safe
    // pointer turns null by itself, but the kind stays until setPopup runs again.
    openPopupKind = newPopup != nullptr ? (int)newPopup->getKind() : -1;
}

void ZxNPopupHost::forgetPopup (ZxNPopup::Kind kind)
{
    // A popup closed to make room for another (of any kind) goes later, from the message loop, and then tells
    // of its going: the one open by then stays known. The one going has already left its dialog.
    auto* open = popup.getComponent();

    // A null pointer still needs the reset, for the kind's sake. Otherwise both tests must hold: a
    // tap tempo popup that reports its going after the tuner replaced it finds another kind here,
    // and the tuner stays known.
    if (open == nullptr || (open->getKind() == kind && open->getParentComponent() == nullptr))
        setPopup (nullptr);
}

void ZxNPopupHost::closePopup()
{
    // This only asks the popup to go. The pointer may still be set on return, so callers that need
    // it replaced or cleared do that themselves.
    if (auto* open = popup.getComponent())
        open->closePopup();
}

namespace
{
juce::Rectangle<int> areaOf (juce::Component* parent)
{
    return parent != nullptr ? parent->getScreenBounds() : juce::Rectangle<int>();
}

bool tunerRecentlyClosed()
{
    return ZxNPopup::wasTunerClosedWithin (ZxNDevice::tunerReopenGuardMs);
}
} // namespace

// Applies no reopen guard of its own; showTuner and toggleTuner test it before they call. With
// switchPedalTuner false the pedal is sent nothing from here.
void ZxNPopupHost::openTuner (bool switchPedalTuner, juce::Component* parent)
{
    // One popup at a time, as for the others: one left open would no longer be known, nor closed with the device.
    closePopup();
    setPopup (ZxNPopup::make (ZxNPopup::Kind::tuner, device, nullptr, 0, false, areaOf (parent)));
    tunerShown = true;

    if (switchPedalTuner)
        device.switchPedalTunerLater (true);

    device.notifyDeviceManagerAsync (KivDevice::tunerStateChanged);
}

void ZxNPopupHost::showTuner (bool show, bool switchPedalTuner, juce::Component* parent)
{
    if (show)
    {
        auto* open = popup.getComponent();

        // Only an open tuner blocks the request; a popup of another kind is replaced by openTuner.
        if (! tunerRecentlyClosed() && (open == nullptr || open->getKind() != ZxNPopup::Kind::tuner))
            openTuner (switchPedalTuner, parent);

        return;
    }

    forgetPopup (ZxNPopup::Kind::tuner);

    if (switchPedalTuner)
        device.switchPedalTunerLater (false);

    tunerShown = false;
    device.notifyDeviceManagerAsync (KivDevice::tunerStateChanged);
}

void ZxNPopupHost::toggleTuner (juce::Component* parent)
{
    if (tunerShown.load())
    {
        // The popup goes without switching the pedal a second time.
        if (auto* open = popup.getComponent())
            open->setSwitchPedalTunerOnClose (false);

        // The guard counts from now: the popup itself goes a moment later, on the message thread.
        ZxNPopup::setTunerClosedTime (KivClock::getMillisecondCounter());
        closePopup();
        // Cleared directly, because forgetPopup would keep a popup that is still inside its
        // call-out.
        setPopup (nullptr);
        device.switchPedalTunerLater (false);
        tunerShown = false;
        device.notifyDeviceManagerAsync (KivDevice::tunerStateChanged);
        return;
    }

    if (! tunerRecentlyClosed())
        openTuner (true, parent);
}

void ZxNPopupHost::showTapTempo (bool show, juce::Component* parent)
{
    if (! show)
    {
        tempoShown = false;
        forgetPopup (ZxNPopup::Kind::tapTempo);
        device.notifyDeviceManagerAsync (KivDevice::tapTempoStateChanged);
        return;
    }

    // Tested before closePopup, so that a refused request leaves the popup already open in place.
    if (! device.isCurrentCellValid())
        return;

    closePopup();
    setPopup (ZxNPopup::make (ZxNPopup::Kind::tapTempo, device, nullptr, 0, false, areaOf (parent)));
    tempoShown = true;
    device.notifyDeviceManagerAsync (KivDevice::tapTempoStateChanged);
}

void ZxNPopupHost::toggleTapTempo (juce::Component* parent)
{
    if (tempoShown.load())
    {
        closePopup();
        // Lowers the flag now instead of waiting for the popup to go, so the next toggle opens
        // again.
        showTapTempo (false, parent);
    }
    else
    {
        showTapTempo (true, parent);
    }
}

void ZxNPopupHost::showRhythm (bool show, juce::Component* parent, bool sendState)
{
    if (! show)
    {
        // The values must be read before forgetPopup below drops the pointer. They are kept for
        // the next rhythm popup only if the one known is a rhythm.
        if (auto* open = popup.getComponent(); open != nullptr && open->getKind() == ZxNPopup::Kind::rhythm)
        {
            int first = 0, second = 0;
            open->getRhythmValues (first, second);
            KivDevice::setLastRhythmSettings (first, second);
        }

        rhythmShown = false;
        forgetPopup (ZxNPopup::Kind::rhythm);
        device.notifyDeviceManagerAsync (KivDevice::rhythmStateChanged);
        return;
    }

    if (! device.isCurrentCellValid())
        return;

    KivEffectInfoSet set;
    device.getCellEffects (device.getCurrentCell(), set, nullptr);

    std::shared_ptr<KivEffectInfo> rhythm;
    int unit = 0;

    // The unit is the sum of the slots of the effects before the rhythm: after effects of 1 and 2
    // slots it is unit 3. Empty entries add nothing, and the first rhythm found wins.
    for (const auto& effect : set.effects)
    {
        if (effect != nullptr && ZxNPatchData::isRhythm (effect->getId()))
        {
            rhythm = effect;
            break;
        }

        unit += effect != nullptr ? effect->getSlots() : 0;
    }

    if (rhythm == nullptr)
        return;

    closePopup();
    setPopup (ZxNPopup::make (ZxNPopup::Kind::rhythm, device, rhythm, unit, sendState, areaOf (parent)));
    rhythmShown = true;
    device.notifyDeviceManagerAsync (KivDevice::rhythmStateChanged);
}

void ZxNPopupHost::toggleRhythm (juce::Component* parent)
{
    // Unlike the tap tempo toggle, closing leaves the flag up; it falls when showRhythm is called
    // with false, which also stores the popup's values.
    if (! rhythmShown.load())
        showRhythm (true, parent, true);
    else
        closePopup();
}

} // namespace dori
