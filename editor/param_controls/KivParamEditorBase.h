#pragma once

#include "common/controls/AppLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivParamInfo;
class KivParamNumControl;

/** The editor row of one effect parameter: the parameter's name as a label, then the control that the kind of
    parameter needs. A row is the one place where a user's edit enters the model: it writes the new raw value
    into its parameter and then sends a change message, which its owner relays to the editor view.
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
    juce::String getLabelText() const { return nameLabel.getText(); }

    /** The raw value the control shows. */
    virtual int getValue();

    /** Moves the control to the raw value without telling anyone and stores the value the control ends up
        with; never sends the change message.
    */
    virtual void setValue (int rawValue);

    /** Places the control in the area that resized leaves it. */
    virtual void layoutControl (juce::Rectangle<int> area);

    /** The value as the user reads it, as the text renderings of a patch print it. */
    virtual juce::String getValueText();

    /** Edits another parameter of the same kind: the label, range, items and texts stay as they were built. */
    virtual void setParamInfo (const std::shared_ptr<KivParamInfo>& newParam);

    void setDrawFrame (bool shouldDraw);
    bool getDrawFrame() const { return drawFrame; }

    /** Where the knob of a number or list row goes in its control area: wide enough for the knob and its
        text box, centred.
    */
    static juce::Rectangle<int> getKnobBounds (const juce::Rectangle<int>& area);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

protected:
    /** The height of a row's line: 1.7 font-height units. */
    static int getLineHeight();

    bool hasNameLabel() const { return nameLabel.getParentComponent() == this; }

    /** A control area lower than this puts the switch and drop-down on the label's line. */
    bool isCompact (int controlAreaHeight) const;

    /** The width the name takes on the label's line, plus the gap after it, at most maxWidth. */
    int getNameWidth (int gap, int maxWidth) const;

    /** A user's edit: stores the value the control shows into the parameter, then sends the change message. */
    void storeUserEdit();

    /** The program's settings this row follows; off for rows made without a running application. */
    static bool readFlatControls();
    static bool readChangeOnRelease();

    /** Rows that follow the settings call these from their constructor and destructor; the settings file
        is looked up again on leaving, so a row that outlives the application touches nothing of it.
    */
    void listenToSettings (juce::ChangeListener* listener);
    void stopListeningToSettings (juce::ChangeListener* listener);

    /** The knob of a number or list row: turned by horizontal and vertical drags, its box on the right. */
    static void setUpKnob (KivParamNumControl& knob);

    /** Gives the knob the look and the change-on-release of the settings as they are now. */
    static void applySettings (KivParamNumControl& knob);

    std::shared_ptr<KivParamInfo> param;
    cmn::AppLabel nameLabel;
    bool drawFrame = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivParamEditorBase)
};

} // namespace dori
