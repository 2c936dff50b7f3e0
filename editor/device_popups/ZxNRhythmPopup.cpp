#include "editor/device_popups/ZxNRhythmPopup.h"

#include "common/app/AppBase.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/model/KivEffectInfo.h"

namespace dori
{

ZxNRhythmPopup::ZxNRhythmPopup (ZxNDevice& pedal, std::shared_ptr<KivEffectInfo> rhythmEffect, int rhythmUnit,
                                bool shouldSendState)
    : KivBasePopup (pedal)
    , rhythm (std::move (rhythmEffect))
    , unit (rhythmUnit)
    , sendState (shouldSendState)
    , tempo (pedal.getTempo())
{
    if (rhythm != nullptr)
    {
        values[0] = rhythm->getParamValue (0);
        values[1] = rhythm->getParamValue (3);
    }

    setSize (240, 90);
}

ZxNRhythmPopup::~ZxNRhythmPopup()
{
    if (auto* pedal = getDevice())
    {
        // The rhythm stops with its popup, unless the pedal stopped it and closed the popup itself.
        if (sendState)
            pedal->setParameter (unit, -2, 0, false);

        pedal->showRhythmPopup (false, nullptr, false);
    }
}

void ZxNRhythmPopup::showRhythmValue (int parameter, int value)
{
    if (parameter == 0)
        values[0] = value;
    else if (parameter == 3)
        values[1] = value;

    repaint();
}

void ZxNRhythmPopup::getRhythmValues (int& first, int& second) const
{
    first = values[0];
    second = values[1];
}

void ZxNRhythmPopup::paint (juce::Graphics& g)
{
    const auto& lf = cmn::AppBase::getLookAndFeel();
    g.setColour (lf.textColour);
    auto area = getLocalBounds().reduced (6);
    const auto row = area.getHeight() / 3;

    g.drawText ("Pattern " + juce::String (values[0] + 1), area.removeFromTop (row), juce::Justification::centredLeft);
    g.drawText ("Volume " + juce::String (values[1]), area.removeFromTop (row), juce::Justification::centredLeft);
    g.drawText (juce::String (tempo) + " BPM", area, juce::Justification::centredLeft);
}

} // namespace dori
