#pragma once

#include "editor/devices/nfour/ZxNPopup.h"

#include <atomic>

namespace dori
{

class ZxNDevice;

/** The device's one popup at a time (tuner, tap tempo, rhythm), on the message thread, and whether each is
    shown. The port's thread reads only the open popup's kind.
*/
class ZxNPopupHost
{
public:
    explicit ZxNPopupHost (ZxNDevice& device);

    ZxNPopup* getPopup() const { return popup.getComponent(); }

    /** The open popup's kind, -1 for none; safe from any thread. */
    int getOpenKind() const { return openPopupKind.load(); }

    bool isTunerShown() const { return tunerShown.load(); }
    bool isRhythmShown() const { return rhythmShown.load(); }
    bool isTapTempoShown() const { return tempoShown.load(); }

    /** Closes the open popup, if any. */
    void closePopup();

    void openTuner (bool switchPedalTuner, juce::Component* parent);
    void showTuner (bool show, bool switchPedalTuner, juce::Component* parent);
    void toggleTuner (juce::Component* parent);
    void showTapTempo (bool show, juce::Component* parent);
    void toggleTapTempo (juce::Component* parent);
    void showRhythm (bool show, juce::Component* parent, bool sendState);
    void toggleRhythm (juce::Component* parent);

    static const juce::StringArray& getTunerNoteNames();

private:
    /** The popup now open (or none). */
    void setPopup (ZxNPopup* newPopup);

    /** None open, when the open one is of this kind and has left its dialog (it is the one going). */
    void forgetPopup (ZxNPopup::Kind kind);

    ZxNDevice& device;

    juce::Component::SafePointer<ZxNPopup> popup;
    std::atomic<int> openPopupKind{ -1 };
    std::atomic<bool> tunerShown{ false };
    std::atomic<bool> rhythmShown{ false };
    std::atomic<bool> tempoShown{ false };

    JUCE_DECLARE_NON_COPYABLE (ZxNPopupHost)
};

} // namespace dori
