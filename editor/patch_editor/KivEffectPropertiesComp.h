#pragma once

#include "common/controls/AppLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivEditorManager;
class KivEffectProperties;

/** What the pedal's catalogue knows about one effect, in the call-out the editor view opens for it: one row
    per text the record holds (category, processing need, version, installed state, the models that offer the
    effect) and how many patches use it.

    The panel only shows the record; it never changes it. The layout is fixed when the panel is made.
*/
class KivEffectPropertiesComp : public juce::Component
{
public:
    /** The view that opened the panel (not owned) and the record shown. */
    KivEffectPropertiesComp (KivEditorManager* editorView, std::shared_ptr<KivEffectProperties> properties);
    ~KivEffectPropertiesComp() override;

    KivEditorManager* getEditorView() const { return editorView; }
    const std::shared_ptr<KivEffectProperties>& getProperties() const { return properties; }

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    /** A label-and-value row; both stay null when the row is not shown. */
    void makeRow (std::unique_ptr<cmn::AppLabel>& label, std::unique_ptr<cmn::AppLabel>& value,
                  const juce::String& labelText, const juce::String& valueText);

    KivEditorManager* editorView;
    std::shared_ptr<KivEffectProperties> properties;
    std::unique_ptr<cmn::AppLabel> categoryLabel, categoryValue;
    std::unique_ptr<cmn::AppLabel> versionLabel, versionValue;
    std::unique_ptr<cmn::AppLabel> dspLabel, dspValue;
    std::unique_ptr<cmn::AppLabel> installedLabel, installedValue;
    std::unique_ptr<cmn::AppLabel> availabilityLabel, availabilityValue;
    std::unique_ptr<cmn::AppLabel> usedInLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivEffectPropertiesComp)
};

} // namespace dori
