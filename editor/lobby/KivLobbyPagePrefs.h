#pragma once

#include "common/lobby/LobbyPageBase.h"

#include <memory>

namespace cmn
{
class AppLabel;
class LobbySwitchButton;
} // namespace cmn

namespace dori
{

class KivBackupNameTemplate;

/** The lobby's "Preferences" page: a switch per program setting and the backup-name template. Every
    control stores its setting itself the moment it changes, so the page needs no "apply".
*/
class KivLobbyPagePrefs
    : public cmn::LobbyPageBase
    , public juce::Button::Listener
{
public:
    static constexpr const char* pageName = "Preferences";

    KivLobbyPagePrefs (int pageId, cmn::LobbyViewBase* view);
    ~KivLobbyPagePrefs() override;

    /** Takes a gap of rnd(0.1 U) and then one row of rowHeight from the top of the area and lays a labelled
        field out in it: after the indent, the label takes half the area's width, the field the rest, and the
        extra component, when given, a square at the row's right end, set off by rnd(1.4 W).
    */
    static void layoutRow (juce::Component& label, juce::Component& field, juce::Component* extra,
                           juce::Rectangle<int>& area, int width, int rowHeight, int indent);

    void resized() override;
    void buttonClicked (juce::Button*) override {}

    cmn::LobbySwitchButton& getCheckUpdatesSwitch() const { return *checkUpdates; }
    cmn::LobbySwitchButton& getPreventScreensaverSwitch() const { return *preventScreensaver; }
    cmn::LobbySwitchButton& getWarmIndicatorsSwitch() const { return *warmIndicators; }
    cmn::LobbySwitchButton& getAutoSaveSwitch() const { return *autoSave; }
    cmn::LobbySwitchButton& getFlatControlsSwitch() const { return *flatControls; }
    cmn::LobbySwitchButton& getChangeOnReleaseSwitch() const { return *changeOnRelease; }
    KivBackupNameTemplate& getBackupNameTemplate() const { return *backupNameTemplate; }

private:
    std::unique_ptr<cmn::AppLabel> generalLabel;
    std::unique_ptr<cmn::LobbySwitchButton> checkUpdates;
    std::unique_ptr<cmn::LobbySwitchButton> preventScreensaver;
    std::unique_ptr<cmn::LobbySwitchButton> warmIndicators;
    std::unique_ptr<cmn::LobbySwitchButton> autoSave;
    std::unique_ptr<KivBackupNameTemplate> backupNameTemplate;
    std::unique_ptr<cmn::AppLabel> effectsLabel;
    std::unique_ptr<cmn::LobbySwitchButton> flatControls;
    std::unique_ptr<cmn::LobbySwitchButton> changeOnRelease;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivLobbyPagePrefs)
};

} // namespace dori
