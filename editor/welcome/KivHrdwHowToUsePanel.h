#pragma once

#include "editor/welcome/KivHrdwWelcomePanelBase.h"
#include "editor/welcome/KivWelcomePicture.h"

#include <vector>

namespace dori
{

/** "How to start using": four numbered steps with pictures, in a panel that scrolls when they do not fit. */
class KivHrdwHowToUsePanel : public KivHrdwWelcomePanelBase
{
public:
    static constexpr int numSteps = 4;

    /** The scrolled component; it paints the steps at its own width. */
    class Content : public juce::Component
    {
    public:
        explicit Content (KivHrdwHowToUsePanel& owner);
        void paint (juce::Graphics&) override;

    private:
        KivHrdwHowToUsePanel& panel;
    };

    KivHrdwHowToUsePanel();
    ~KivHrdwHowToUsePanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The text of a step (1 to 4) as shown, its placeholders filled in; empty for any other number. */
    static juce::String getStepText (int step);

    /** The text cut into the lines the step shows at the given width of the panel's content. */
    static juce::StringArray wrapStepText (const juce::String& text, int width);

    /** Draws one step from the top of the area and takes what it used off the area. */
    static void drawStep (juce::Graphics& g, juce::Rectangle<int>& area, int step, const juce::String& text,
                          const juce::Image& picture);

    /** Draws the four steps at the width and returns the height they took. */
    int drawSteps (juce::Graphics& g, int width) const;

    /** The viewport and its content, sized for the panel's current width. */
    juce::Viewport& getViewport();
    Content& getContent();

private:
    /** Sizes the content for the steps at its width when the layout changed since the last time. */
    void bringContentUpToDate();

    juce::Viewport viewport;
    std::unique_ptr<Content> content;
    float titleScale = 1.25f;
    std::unique_ptr<juce::Drawable> titleIcon;
    std::vector<KivWelcomePicture> stepImages;

    // The steps are measured for the content's height when that is first needed (see bringContentUpToDate),
    // not at every layout: measuring loads the glyphs of all their text.
    bool contentSizeIsStale = true;

    JUCE_DECLARE_NON_COPYABLE (KivHrdwHowToUsePanel)
};

} // namespace dori
