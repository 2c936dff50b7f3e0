#pragma once

#include "editor/device_popups/KivBasePopup.h"

namespace dori
{

class KivEffectInfo;

/** The rhythm player of a patch with the Rhythm effect: its pattern and its volume (the effect's parameters 0
    and 3) and the pedal's tempo. Closing it remembers the two values and, unless the pedal closed it, switches
    the rhythm off on the pedal.
*/
class ZxNRhythmPopup : public KivBasePopup
{
public:
    ZxNRhythmPopup (ZxNDevice& device, std::shared_ptr<KivEffectInfo> rhythm, int unit, bool sendState);
    ~ZxNRhythmPopup() override;

    Kind getKind() const override { return Kind::rhythm; }

    void showTempo (int bpm) override { tempo = bpm; }

    /** A new value of parameter 0 or 3, as the pedal reports it. */
    void showRhythmValue (int parameter, int value) override;

    void getRhythmValues (int& first, int& second) const override;
    void setSendStateOnClose (bool shouldSend) override { sendState = shouldSend; }

    int getShownTempo() const { return tempo; }

    void paint (juce::Graphics& g) override;

private:
    std::shared_ptr<KivEffectInfo> rhythm;
    int unit;
    bool sendState;
    int values[2] = { 0, 0 };
    int tempo = 0;
};

} // namespace dori
