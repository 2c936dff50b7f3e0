#pragma once

#include "common/controls/AppToolbar.h"
#include "editor/document/KivDeviceManager.h"

namespace dori
{

class KivHrdwDeviceSelector;

/** The strip along the top of the welcome view: options, the device selector, rescan while no pedal is
    open, and help. Its buttons only post their commands (cmn::AppBase::postCommand).

    Message thread only.
*/
class KivWelcomeToolbar
    : public cmn::AppToolbar
    , public KivDeviceManager::Listener
{
public:
    enum CommandIDs
    {
        rescanDevicesCommand = 10011,
        optionsCommand = 10012,
        helpCommand = 10014
    };

    /** The manager must outlive the toolbar. */
    explicit KivWelcomeToolbar (KivDeviceManager* deviceManager);
    ~KivWelcomeToolbar() override;

    void buttonClicked (juce::Button*) override;

    void deviceOpened() override;
    void deviceClosed() override;

    KivHrdwDeviceSelector* getSelector() const { return selector; }

    /** The button that posts the command; null when the toolbar has none. */
    juce::Button* getCommandButton (int commandId) const;

private:
    juce::Button* addCommandButton (int commandId, int imageId);

    KivDeviceManager* deviceManager;
    KivHrdwDeviceSelector* selector = nullptr;
    juce::Button* optionsButton = nullptr;
    juce::Button* rescanButton = nullptr;
    juce::Button* helpButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivWelcomeToolbar)
};

} // namespace dori
