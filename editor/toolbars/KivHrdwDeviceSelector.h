#pragma once

#include "common/controls/AppComboBox.h"
#include "editor/document/KivDeviceManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace dori
{

/** The device chooser of the toolbars: a combo box of the pedals the device manager found. It is enabled
    exactly while it shows the open pedal: then it shows the model, its firmware and, on pedals that take
    effect modules, how much of their memory is in use; otherwise it waits with a turning spinner.

    Whenever the manager's list changes it opens a pedal by itself: the one it showed before, if it is still
    listed, else the first. Up to three selectors (one per toolbar) listen to one manager; of them only the
    first to hear of a list change asks whether the shown patch may go and asks for the opening, so the
    user meets that question once and the pedal is opened once.

    Message thread only.
*/
class KivHrdwDeviceSelector
    : public cmn::AppComboBox
    , public KivDeviceManager::Listener
    , private juce::ComboBox::Listener
    , private juce::Timer
{
public:
    /** Made disabled, listening to the manager, which must outlive it. */
    explicit KivHrdwDeviceSelector (KivDeviceManager* deviceManager);
    ~KivHrdwDeviceSelector() override;

    /** Unless the editor view of the client window around the selector keeps its patch (the user cancelled
        the question about unsaved changes), asks the manager, later on the message thread, to open its found
        pedal with this index. The manager ignores the pedal that is open already.
    */
    void tryOpenDeviceAsync (int index);

    /** Shows the text instead of the waiting text for the given time; an empty text changes nothing. */
    void showMessage (const juce::String& text, int milliseconds);

    /** The line the selector paints while a pedal is open: model, firmware and the memory figure. */
    juce::String getDisplayText();

    /** Whether the open pedal's line is wider than the selector leaves for it, so that it shows cut. */
    bool isDisplayTextCut();

    /** The whole line while it shows cut, otherwise the tooltip set on the selector. */
    juce::String getTooltip() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void showPopup() override;

    void deviceScanFinished() override;
    void deviceListChanged() override;
    void deviceOpened() override;
    void deviceClosed() override;
    void memoryUsageChanged() override;

private:
    void comboBoxChanged (juce::ComboBox* box) override;
    void timerCallback() override;
    void fillItems();
    void paintOpen (juce::Graphics& g);
    juce::Rectangle<int> getOpenTextArea() const;
    void paintWaiting (juce::Graphics& g);

    KivDeviceManager* deviceManager;
    juce::String message;
    bool scannedOnce = false;

    /** How many list changes of its manager this selector has heard of (see deviceListChanged). */
    int listChangesHeard = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivHrdwDeviceSelector)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivHrdwDeviceSelector)
};

} // namespace dori
