#include "editor/patch_editor/KivEffectsListEditor.h"

#include "common/app/AppBase.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"

namespace dori
{

KivEffectsListEditor::KivEffectsListEditor (KivDeviceManager* manager, KivDevice* shownDevice)
    : KivBaseEditor (manager, shownDevice)
{
    if (shownDevice != nullptr)
        effectFactory = shownDevice->getEffectFactory();
}

KivEffectsListEditor::~KivEffectsListEditor() = default;

bool KivEffectsListEditor::setEffectRank (int effectId, int rank)
{
    if (effectFactory == nullptr || ! effectFactory->setRank (effectId, rank))
        return false;

    repaint();
    return true;
}

int KivEffectsListEditor::getEffectCount() const
{
    if (effectFactory == nullptr)
        return 0;

    juce::Array<int> ids;
    effectFactory->getVisibleEffectIds (ids);
    return ids.size();
}

void KivEffectsListEditor::paint (juce::Graphics& g)
{
    paintBackground (g, this, false);

    auto& lf = cmn::AppBase::getLookAndFeel();
    const auto count = getEffectCount();
    g.setColour (lf.textColour);
    g.setFont (lf.defaultFont);
    g.drawText (juce::String (count) + (count == 1 ? " effect" : " effects"), getLocalBounds(),
                juce::Justification::centred, true);
}

} // namespace dori
