#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivEffectInfo;

/** The tile that shows one effect: its picture, over a background and frame when asked for. The tile
    keeps a share of the effect copy it shows. Each pedal family's catalogue makes its own tiles, which
    derive from this one.
*/
class KivEffectComp : public juce::Button
{
public:
    explicit KivEffectComp (const std::shared_ptr<KivEffectInfo>& effect);
    ~KivEffectComp() override;

    const std::shared_ptr<KivEffectInfo>& getEffect() const { return effect; }

    /** Whether the tile paints its background and frame before its content. */
    void setDrawBackground (bool shouldDraw);
    bool getDrawBackground() const { return drawBackground; }

    /** The picture drawn in the tile; the tile holds a copy of the image handle. */
    void setEffectImage (const juce::Image& image);
    const juce::Image& getEffectImage() const { return effectImage; }

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    std::shared_ptr<KivEffectInfo> effect;

private:
    juce::Image effectImage;
    bool drawBackground = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivEffectComp)
};

} // namespace dori
