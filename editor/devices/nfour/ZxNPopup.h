#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace dori
{

class KivEffectInfo;
class ZxNDevice;

/** What the n/FOUR device needs of its three popups (tuner, tap tempo, rhythm). The popups themselves are
    patch-editor components; the device makes them through the maker that the patch editor installs, and
    tells them what the pedal reports through these operations. Message thread only.
*/
class ZxNPopup : public juce::Component
{
public:
    enum class Kind
    {
        tuner,
        tapTempo,
        rhythm
    };

    /** Makes a popup and shows it in a call-out titled for it at the area (the screen bounds of the button it
        belongs to; empty centres it). The call-out owns it. Null when no maker is installed.
    */
    using Maker = std::function<ZxNPopup*(Kind kind, ZxNDevice& device, const std::shared_ptr<KivEffectInfo>& rhythm,
                                          int rhythmUnit, bool sendState, const juce::Rectangle<int>& area)>;

    static void setMaker (Maker maker);
    static ZxNPopup* make (Kind kind, ZxNDevice& device, const std::shared_ptr<KivEffectInfo>& rhythm, int rhythmUnit,
                           bool sendState, const juce::Rectangle<int>& area);

    ~ZxNPopup() override = default;

    virtual Kind getKind() const = 0;

    /** Closes the call-out that holds the popup; the popup is deleted with it, later, on the message thread. */
    virtual void closePopup() = 0;

    // Tuner.
    virtual void setNote (int) {}
    virtual void setPitchOffset (int) {}

    /** Cleared when the pedal switched its tuner off itself: closing then sends nothing. */
    virtual void setSwitchPedalTunerOnClose (bool) {}

    // Tap tempo and rhythm.
    virtual void setTempo (int) {}

    // Rhythm.
    virtual void showRhythmValue (int, int) {}
    virtual void getRhythmValues (int& first, int& second) const { first = second = 0; }
    virtual void setSendStateOnClose (bool) {}

    /** When a tuner popup last closed, on the devices' clock (KivClock): it cannot reopen within 500 ms. A
        steady counter, so that a wall clock set back cannot keep the tuner shut.
    */
    static void setTunerClosedTime (juce::uint32 time);

    /** Whether a tuner popup closed less than the given milliseconds ago; false before any closed. */
    static bool wasTunerClosedWithin (int milliseconds);
};

} // namespace dori
