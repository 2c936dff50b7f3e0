#include "editor/patch_editor/KivLeftSideBar.h"

#include "common/app/AppBase.h"
#include "common/controls/MainMouseEvent.h"
#include "editor/patch_editor/KivPresetListEditor.h"

namespace dori
{

namespace
{
constexpr int showOnlinePatchesCommand = 10001;
const char* const onlineButtonName = "online_btn";
} // namespace

KivLeftSideBar::OnlinePresetsButton::OnlinePresetsButton (const juce::String& name, cmn::TabbedPagesBar& strip)
    : cmn::TabbedPagesButton (name, strip)
{
    setTooltip (name + " browser");
    setWantsKeyboardFocus (false);
}

void KivLeftSideBar::OnlinePresetsButton::clicked (const juce::ModifierKeys&)
{
    cmn::AppBase::postCommand (showOnlinePatchesCommand, true);

    // The editor view goes away under the pointer; the tab would keep its hover highlight until it came back.
    static_cast<juce::Component&> (*this).mouseExit (cmn::MainMouseEvent::make (*this));
}

//==============================================================================
KivLeftSideBar::KivLeftSideBar (juce::Component* hostComponent, std::shared_ptr<KivPresetListEditor> list)
    : cmn::BaseDockingPanel (hostComponent, true)
    , patchList (std::move (list))
{
}

KivLeftSideBar::~KivLeftSideBar() = default;

const juce::String& KivLeftSideBar::getSettingsKey() const
{
    static const juce::String key ("left.sidebar");
    return key;
}

int KivLeftSideBar::getDefaultThickness() const
{
    // Wide enough for both tab names side by side.
    const auto characters = juce::jmax (22, patchesTabName.length() + onlineTabName.length());
    return juce::jmax (9 * getTabStripThickness(),
                       juce::roundToInt ((float)characters * (float)cmn::AppBase::getCharWidthUnit()));
}

void KivLeftSideBar::createPages()
{
    // The editor view owns the list with this bar: the bar must not delete it.
    addPage (patchesTabName, patchList.get(), false, -1);
    addPage (onlineButtonName, nullptr, false, -1);
}

cmn::TabbedPagesButton* KivLeftSideBar::createTabButton (const juce::String& name, cmn::TabbedPagesBar& bar)
{
    // The second tab shows its own name, not the name it is listed under.
    if (name == onlineButtonName)
        return new OnlinePresetsButton (onlineTabName, bar);

    return cmn::BaseDockingPanel::createTabButton (name, bar);
}

} // namespace dori
