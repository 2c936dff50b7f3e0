#pragma once

#include "common/controls/AppLabel.h"
#include "common/controls/AppListBox.h"
#include "common/controls/SwitchButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivDevice;
class KivEditorManager;
class KivEffectProperties;

/** What the pedal's catalogue knows about one effect, in the call-out the editor view opens for it: a row
    per text the record holds (category, processing need, version, installed state, the models that offer the
    effect, the favourite mark) and the patches that use it. Installing or removing the module, going to one
    of those patches and flipping the favourite mark are handed to the editor view, and close the call-out.

    The panel never changes the record; the layout is fixed when the panel is made.
*/
class KivEffectPropertiesComp
    : public juce::Component
    , public juce::ListBoxModel
    , public juce::Button::Listener
{
public:
    /** The view that opened the panel and the record shown. The view and its pedal are held weakly: the
        call-out may outlive either, and then its buttons do nothing.
    */
    KivEffectPropertiesComp (KivEditorManager* editorView, std::shared_ptr<KivEffectProperties> properties);
    ~KivEffectPropertiesComp() override;

    KivEditorManager* getEditorView() const { return editorView.get(); }
    const std::shared_ptr<KivEffectProperties>& getProperties() const { return properties; }

    juce::TextButton* getInstallButton() const { return installButton.get(); }
    juce::ListBox* getPatchList() const { return patchList.get(); }
    juce::TextButton* getGoToPatchButton() const { return goToPatchButton.get(); }
    juce::ToggleButton* getFavoriteSwitch() const { return favoriteSwitch.get(); }

    void paint (juce::Graphics&) override;
    void resized() override {}

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected, bool mouseOver) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::MouseCursor getMouseCursorForRow (int row) override;
    void buttonClicked (juce::Button*) override;

private:
    /** A label-and-value row. */
    void makeRow (std::unique_ptr<cmn::AppLabel>& label, std::unique_ptr<cmn::AppLabel>& value,
                  const juce::String& labelText, const juce::String& valueText);

    juce::WeakReference<KivEditorManager> editorView;
    juce::WeakReference<KivDevice> device;
    std::shared_ptr<KivEffectProperties> properties;
    std::unique_ptr<cmn::AppLabel> categoryLabel, categoryValue;
    std::unique_ptr<cmn::AppLabel> versionLabel, versionValue;
    std::unique_ptr<cmn::AppLabel> dspLabel, dspValue;
    std::unique_ptr<cmn::AppLabel> installedLabel, installedValue;
    std::unique_ptr<juce::TextButton> installButton;
    std::unique_ptr<cmn::AppLabel> availabilityLabel, availabilityValue;
    std::unique_ptr<cmn::AppLabel> usedInLabel;
    std::unique_ptr<cmn::AppListBox> patchList;
    std::unique_ptr<juce::TextButton> goToPatchButton;
    std::unique_ptr<cmn::AppLabel> favoriteLabel;
    std::unique_ptr<cmn::SwitchButton> favoriteSwitch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivEffectPropertiesComp)
};

} // namespace dori
