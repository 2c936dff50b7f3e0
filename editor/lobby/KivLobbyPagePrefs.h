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
