#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cmn
{

class AppLabel;
class SwitchButton;

/** A settings row: a label and a switch right of it. The switch starts from the getter, which is not
    kept, and every click hands the new state to the setter.
*/
class LobbySwitchButton
    : public juce::Component
    , public juce::Button::Listener
{
public:
    LobbySwitchButton (const juce::String& text, const std::function<bool()>& getter, std::function<void (bool)> setter,
                       float labelProportion);
    ~LobbySwitchButton() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;

    AppLabel& getLabel() const { return *label; }
    SwitchButton& getSwitch() const { return *switchButton; }

    std::function<void (bool)> onChange;

private:
    float labelProportion;
    std::unique_ptr<AppLabel> label;
    std::unique_ptr<SwitchButton> switchButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbySwitchButton)
};

} // namespace cmn
