#include "editor/device_popups/ZxNTunerPopup.h"

#include "common/app/AppBase.h"
#include "editor/devices/nfour/ZxNDevice.h"

namespace dori
{

ZxNTunerPopup::ZxNTunerPopup (ZxNDevice& pedal)
    : KivBasePopup (pedal)
{
    setSize (220, 120);
}

ZxNTunerPopup::~ZxNTunerPopup()
{
    // The reopen guard counts from here, whichever way the popup went.
    setTunerClosedTime (juce::Time::currentTimeMillis());

    if (auto* pedal = getDevice())
        pedal->showTunerPopup (false, switchPedalTuner, nullptr);
}

void ZxNTunerPopup::setNoteIndex (int index)
{
    noteIndex = juce::jlimit (0, 12, index);
    repaint();
}

void ZxNTunerPopup::setDeviation (int position)
{
    deviation = juce::jlimit (0, 15, position);
    repaint();
}

void ZxNTunerPopup::paint (juce::Graphics& g)
{
    const auto& lf = cmn::AppBase::getLookAndFeel();
    auto area = getLocalBounds().reduced (6);

    g.setColour (lf.textColour);
    g.setFont (juce::Font ((float)area.getHeight() * 0.45f, juce::Font::bold));
    g.drawText (ZxNDevice::getTunerNoteNames()[noteIndex], area.removeFromTop (area.getHeight() * 2 / 3),
                juce::Justification::centred);

    // Sixteen steps, the middle one in tune; the current step is filled.
    const auto step = (float)area.getWidth() / 16.0f;

    for (int i = 0; i < 16; ++i)
    {
        const auto box = juce::Rectangle<float> ((float)area.getX() + step * (float)i, (float)area.getY(), step - 2.0f,
                                                 (float)area.getHeight());

        if (i == deviation && noteIndex < 12)
            g.fillRect (box);
        else
            g.drawRect (box, 1.0f);
    }
}

} // namespace dori
