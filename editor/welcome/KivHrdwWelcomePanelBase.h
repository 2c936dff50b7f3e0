#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dori
{

/** A panel of the welcome view: opaque, in the window background; its name is its title. */
class KivHrdwWelcomePanelBase : public juce::Component
{
public:
    explicit KivHrdwWelcomePanelBase (const juce::String& title);
    ~KivHrdwWelcomePanelBase() override;

    void paint (juce::Graphics&) override;

    static juce::Colour getTitleColour();
    static juce::Colour getTextColour();
    static int getSpacing();

protected:
    /** The panel less a left separator of the given width, less two spacings all round. */
    juce::Rectangle<int> getTitledArea (int separatorWidth) const;

    /** The title row's height: the bold font at the title scale. */
    static int getTitleHeight (float titleScale);

    /** Draws the icon and "<name>:" across the top of the titled area. */
    void paintTitle (juce::Graphics& g, juce::Drawable* icon, float titleScale, int separatorWidth) const;

    /** What the panel's child gets: the titled area below the title band (all of it without a name). */
    juce::Rectangle<int> getChildArea (float titleScale, int separatorWidth) const;

private:
    JUCE_DECLARE_NON_COPYABLE (KivHrdwWelcomePanelBase)
};

} // namespace dori
