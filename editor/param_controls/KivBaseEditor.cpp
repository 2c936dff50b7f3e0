#include "editor/param_controls/KivBaseEditor.h"

#include "common/app/AppBase.h"

namespace dori
{

int KivBaseEditor::getSpacing()
{
    return juce::roundToInt (cmn::AppBase::getFontHeightUnit() / 3.3);
}

void KivBaseEditor::paintBackground (juce::Graphics& g, juce::Component& component, bool frame)
{
    const auto& laf = cmn::AppBase::getLookAndFeel();
    g.setColour (laf.windowBackgroundColour);
    g.fillRect (component.getLocalBounds());

    if (frame)
    {
        g.setColour (laf.outlineColour);
        g.drawRect (component.getLocalBounds());
    }
}

} // namespace dori
