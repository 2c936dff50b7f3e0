#include "editor/patch_editor/KivEffectComp.h"

#include "common/app/AppBase.h"
#include "editor/app/KivDrawUtils.h"
#include "editor/model/KivEffectInfo.h"

namespace dori
{

namespace
{
constexpr float cornerSize = 4.0f;
constexpr float frameThickness = 1.0f;
constexpr float imageMargin = 3.0f;
} // namespace

KivEffectComp::KivEffectComp (const std::shared_ptr<KivEffectInfo>& e)
    : juce::Button (e != nullptr ? e->getName() : juce::String())
    , effect (e)
{
    if (effect != nullptr)
        setTooltip (effect->getDescription());
}

KivEffectComp::~KivEffectComp() = default;

void KivEffectComp::setDrawBackground (bool shouldDraw)
{
    if (drawBackground == shouldDraw)
        return;

    drawBackground = shouldDraw;
    repaint();
}

void KivEffectComp::setEffectImage (const juce::Image& image)
{
    effectImage = image;
    repaint();
}

void KivEffectComp::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto area = getLocalBounds().toFloat();

    if (drawBackground)
    {
        const auto& lf = cmn::AppBase::getLookAndFeel();
        auto background = lf.controlColour;

        if (shouldDrawButtonAsDown)
            background = background.darker (0.2f);
        else if (shouldDrawButtonAsHighlighted)
            background = background.brighter (0.1f);

        const auto frameArea = area.reduced (frameThickness * 0.5f);
        g.setColour (background);
        g.fillRoundedRectangle (frameArea, cornerSize);
        g.setColour (lf.controlOutlineColour);
        g.drawRoundedRectangle (frameArea, cornerSize, frameThickness);
    }

    if (effectImage.isValid())
        KivDrawUtils::drawImageFitted (g, effectImage, area.reduced (imageMargin));
}

} // namespace dori
