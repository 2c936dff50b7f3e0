#include "editor/device_popups/ZxNTapTempoPopup.h"

#include "common/app/AppBase.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivParamEditorBase.h"

namespace dori
{

namespace
{
// The counter's first figure is the number of intervals it averages at most.
constexpr int tapIntervals = 20;
} // namespace

double ZxNTapTempoPopup::tapClock()
{
    return (double)KivClock::getMillisecondCounter();
}

std::shared_ptr<KivParamInfo> ZxNTapTempoPopup::makeBpmParam (KivEffectInfo* owner, int bpm)
{
    auto param = std::make_shared<KivParamInfo> (owner);
    param->setType (1);
    param->setName ("BPM");
    param->setMax (maxTempo - minTempo);
    param->setDisplayOffset ((double)minTempo);
    param->setDisplayStep (1.0);
    param->setValue (bpm - minTempo);
    return param;
}

int ZxNTapTempoPopup::rawValueOf (double bpm)
{
    const auto limited = juce::jmin (juce::roundToInt (bpm), maxTempo);
    return limited < minTempo ? 0 : limited - minTempo;
}

ZxNTapTempoPopup::ZxNTapTempoPopup (ZxNDevice* pedal)
    : KivBasePopup (pedal, -1)
    , counter (tapIntervals, 0.0, &ZxNTapTempoPopup::tapClock)
{
    setOpaque (true);

    auto* pedalNow = getDevice();
    const auto initialTempo = pedalNow != nullptr ? pedalNow->getTempo() : tempoWithoutPedal;

    // The row brings a tempo outside the knob's range into it.
    bpmParam = makeBpmParam (nullptr, initialTempo);
    bpmRow = KivParamInfo::createEditor (bpmParam);
    jassert (bpmRow != nullptr);
    bpmRow->addChangeListener (this);
    addAndMakeVisible (*bpmRow);

    tapButton.addListener (this);
    addAndMakeVisible (tapButton);

    counter.reset ((double)initialTempo);
    setSize (400, 240);
}

ZxNTapTempoPopup::~ZxNTapTempoPopup()
{
    tapButton.removeListener (this);
    bpmRow->removeChangeListener (this);

    if (auto* pedal = getDevice())
        pedal->showTapTempoPopup (false, nullptr);
}

void ZxNTapTempoPopup::setTempo (int bpm)
{
    bpmRow->setValue (rawValueOf (bpm));
}

int ZxNTapTempoPopup::getShownTempo() const
{
    return bpmRow->getValue() + minTempo;
}

void ZxNTapTempoPopup::buttonClicked (juce::Button* button)
{
    if (button != &tapButton)
        return;

    bpmRow->setValue (rawValueOf (counter.tap()));
    sendTempo();
}

void ZxNTapTempoPopup::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == bpmRow.get())
        sendTempo();
}

void ZxNTapTempoPopup::sendTempo()
{
    // The pedal skips a tempo it already holds; a failure closes the popup through the device, so there is
    // nothing to show here.
    if (auto* pedal = getDevice())
        pedal->sendTempoLater (bpmRow->getValue() + minTempo);
}

void ZxNTapTempoPopup::resized()
{
    const auto bounds = getLocalBounds();
    const auto g = juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 1.8);
    const auto w = juce::jmax (0, bounds.getWidth() - 16);
    const auto e = bounds.getHeight() - 16 > 15 ? bounds.getHeight() - 32 : 0;

    // The button sits bottom-centred; the knob's row takes what is above it.
    const auto bh = juce::jmin (g, e);
    tapButton.setBounds (bounds.getX() + 8 + juce::jmin ((w - 6 * g) / 2, w), bounds.getY() + 8 + e - bh,
                         juce::jmax (0, 6 * g), bh);
    bpmRow->setBounds (bounds.getX() + 8, bounds.getY() + 8, w, e - bh <= 23 ? 0 : e - bh - 24);
}

} // namespace dori
