#pragma once

#include "common/panels/BaseDockingPanel.h"
#include "common/panels/TabbedPagesButton.h"

#include <memory>

namespace dori
{

class KivPresetListEditor;

/** The editor view's left bar: the patch list under "Device patches", and "Online patches", a tab that shows
    no page here but asks for the online browser.
*/
class KivLeftSideBar : public cmn::BaseDockingPanel
{
public:
    class OnlinePresetsButton;

    KivLeftSideBar (juce::Component* host, std::shared_ptr<KivPresetListEditor> patchList);
    ~KivLeftSideBar() override;

    KivPresetListEditor* getPatchList() const { return patchList.get(); }

protected:
    void createPages() override;
    const juce::String& getSettingsKey() const override;
    int getDefaultThickness() const override;
    int getMinimumThickness() const override { return getDefaultThickness(); }
    int getMaximumThickness() const override { return getDefaultThickness(); }
    int getDefaultState() const override { return 1; }
    cmn::TabbedPagesButton* createTabButton (const juce::String& name, cmn::TabbedPagesBar& bar) override;

private:
    const juce::String patchesTabName{ "Device patches" };
    const juce::String onlineTabName{ "Online patches" };
    std::shared_ptr<KivPresetListEditor> patchList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivLeftSideBar)
};

/** The "Online patches" tab: a click posts the command that shows the online browser and never makes this
    tab current, since the browser replaces the whole editor view rather than showing in the bar.
*/
class KivLeftSideBar::OnlinePresetsButton : public cmn::TabbedPagesButton
{
public:
    OnlinePresetsButton (const juce::String& name, cmn::TabbedPagesBar& owner);

protected:
    void clicked (const juce::ModifierKeys&) override;
};

} // namespace dori
