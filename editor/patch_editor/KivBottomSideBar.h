#pragma once

#include "common/panels/BaseDockingPanel.h"

namespace dori
{

/** The bottom bar of the patch effects page: one page, "Parameters", that holds the page's parameter panel
    while the page is too low to show it itself.
*/
class KivBottomSideBar : public cmn::BaseDockingPanel
{
public:
    class ContentHolder;

    explicit KivBottomSideBar (juce::Component* host);
    ~KivBottomSideBar() override;

    /** Puts the component (not owned; null for none) into the "Parameters" page. */
    void setContent (juce::Component* content);

protected:
    void createPages() override;
    const juce::String& getSettingsKey() const override;
    int getDefaultThickness() const override;
    int getMinimumThickness() const override { return getDefaultThickness(); }
    int getMaximumThickness() const override { return getDefaultThickness(); }
    int getDefaultState() const override { return 1; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivBottomSideBar)
};

/** The "Parameters" page: it gives its content its whole area and the keyboard focus it receives. */
class KivBottomSideBar::ContentHolder : public juce::Component
{
public:
    ContentHolder();

    void setContent (juce::Component* newContent);
    juce::Component* getContent() const { return content; }

    void resized() override;
    void focusGained (FocusChangeType) override;
    /** Khaki only while empty, so that a page shown without its panel stands out. */
    void paint (juce::Graphics&) override;

private:
    juce::Component* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentHolder)
};

} // namespace dori
