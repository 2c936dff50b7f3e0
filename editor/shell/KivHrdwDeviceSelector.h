#pragma once

#include "editor/document/KivDeviceManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace dori
{

/** The device chooser of the toolbars: a combo box of the pedals the device manager found. It is enabled
    exactly while it shows the open pedal. Whenever the manager's list changes it opens a pedal by itself:
    the one it showed before, if it is still listed, else the first.

    Message thread only.
*/
class KivHrdwDeviceSelector
    : public juce::ComboBox
    , public KivDeviceManager::Listener
    , private juce::ComboBox::Listener
{
public:
    /** Made disabled, listening to the manager, which must outlive it. */
    explicit KivHrdwDeviceSelector (KivDeviceManager* deviceManager);
    ~KivHrdwDeviceSelector() override;

    /** Asks the manager, later on the message thread, to open its found pedal with this index. The manager
        ignores the pedal that is open already, so several selectors may ask at once.
    */
    void tryOpenDeviceAsync (int index);

    void deviceListChanged() override;
    void deviceOpened() override;
    void deviceClosed() override;

private:
    void comboBoxChanged (juce::ComboBox* box) override;
    void fillItems();

    KivDeviceManager* deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivHrdwDeviceSelector)
};

} // namespace dori
