#pragma once

#include "common/controls/AppToolbar.h"
#include "editor/document/KivDeviceManager.h"

namespace dori
{

class KivHrdwDeviceSelector;

/** The online browser's toolbar: its buttons post the shell's commands (editor mode, browser steps,
    eject, options, help), so the toolbar holds no state of its own, and it holds the device selector.
*/
class KivOnlineToolbar : public cmn::AppToolbar
{
public:
    /** The manager must outlive the toolbar. */
    explicit KivOnlineToolbar (KivDeviceManager* deviceManager);
    ~KivOnlineToolbar() override;

    /** The commands of the buttons, in the strip's order. */
    static const juce::Array<int>& getButtonCommands();

    KivHrdwDeviceSelector* getSelector() const { return selector; }

private:
    KivHrdwDeviceSelector* selector = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivOnlineToolbar)
};

} // namespace dori
