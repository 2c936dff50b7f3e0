/*
 * Docks the effects page in the host: the constructor makes the page, createPages initialises it
 * before adding it, and rank changes pass straight through to it.
 */
#include "editor/patch_editor/KivRightSideBar.h"

#include "common/app/AppBase.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/patch_editor/KivEffectsListEditor.h"

namespace dori
{

KivRightSideBar::KivRightSideBar (juce::Component* hostComponent, KivDeviceManager* manager, KivDevice* shownDevice)
    : cmn::BaseDockingPanel (hostComponent, true)
    , deviceManager (manager)
    , device (shownDevice)
{
    // Without a device effectFactory stays null, yet the page is still made, with a null device.
    if (device != nullptr)
        effectFactory = device->getEffectFactory();

    effectsPage = std::make_shared<KivEffectsListEditor> (deviceManager, device);
}

KivRightSideBar::~KivRightSideBar() = default;

const juce::String& KivRightSideBar::getSettingsKey() const
{
    static const juce::String key ("right.sidebar");
    return key;
}

int KivRightSideBar::getDefaultThickness() const
{
    // Sixteen character widths: a unit of 7 gives 112 pixels.
    return juce::roundToInt (16.0f * (float)cmn::AppBase::getCharWidthUnit());
}

void KivRightSideBar::createPages()
{
    effectsPage->initialize();
    addPage (effectsPage->getTitle(), effectsPage.get(), false, -1);
}

void KivRightSideBar::setEffectRank (int effectId, int rank)
{
    if (effectsPage != nullptr)
        effectsPage->setEffectRank (effectId, rank);
}

} // namespace dori
