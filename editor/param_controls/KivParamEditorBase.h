#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivParamInfo;

/** The editor row of one parameter: the parameter's name as a label, then the control that the kind of
    parameter needs. A row keeps a share of its parameter, writes the user's changes into it and then
    sends a change message.
*/
class KivParamEditorBase
    : public juce::Component
    , public juce::ChangeBroadcaster
{
public:
    explicit KivParamEditorBase (const std::shared_ptr<KivParamInfo>& param);
    ~KivParamEditorBase() override;

    const std::shared_ptr<KivParamInfo>& getParam() const { return param; }

    /** The label text: the parameter's name followed by ":", empty when the parameter has no name. */
    juce::String getLabelText() const { return label.getText(); }

    /** The text of the value that the row shows, as the text renderings of a patch print it. */
    virtual juce::String getValueText();

    void resized() override;

protected:
    /** Makes the component the row's control: shown right of the label and given the rest of the row. */
    void setControl (juce::Component* control);

    /** The area of the row right of the label. */
    juce::Rectangle<int> getControlArea() const;

    /** Stores a raw value the user chose into the parameter and tells the listeners. */
    void storeUserValue (int rawValue);

    /** The raw value limited to 0..max; a parameter without a valid range (max below 0) gets 0. */
    static int clampRawValue (int rawValue, int max);

    std::shared_ptr<KivParamInfo> param;

private:
    int getLabelWidth() const;

    juce::Label label;
    juce::Component* control = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivParamEditorBase)
};

} // namespace dori
