#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

/** The knob of a numeric effect parameter: a value inside a range, shown in a text box beside the knob, changed
    by dragging, by the mouse wheel and by typing into the box, each change and gesture told to the listeners.

    It keeps the model and the behaviour of the toolkit's slider (styles, range with interval and skew, text box
    positions, rotary parameters, velocity mode, listener interface, overridable conversions) but is a component
    of its own: every style is painted as a rotary knob, from one picture strip that all knobs share or as a flat
    vector knob, the text box comes from createTextBox, integer texts may count from one, and there are no
    buttons, no menu and no hover bubble.
*/
class KivParamNumControl
    : public juce::Component
    , public juce::SettableTooltipClient
{
public:
    enum SliderStyle
    {
        LinearHorizontal = 0,
        LinearVertical = 1,
        LinearBar = 2,
        LinearBarVertical = 3,
        Rotary = 4,
        RotaryHorizontalDrag = 5,
        RotaryVerticalDrag = 6,
        RotaryHorizontalVerticalDrag = 7,
        IncDecButtons = 8,
        TwoValueHorizontal = 9,
        TwoValueVertical = 10,
        ThreeValueHorizontal = 11,
        ThreeValueVertical = 12
    };

    enum TextEntryBoxPosition
    {
        NoTextBox = 0,
        TextBoxLeft = 1,
        TextBoxRight = 2,
        TextBoxAbove = 3,
        TextBoxBelow = 4
    };

    /** Stored and reported only: no style shows buttons. */
    enum IncDecButtonMode
    {
        incDecButtonsNotDraggable = 0,
        incDecButtonsDraggable_AutoDirection = 1,
        incDecButtonsDraggable_Horizontal = 2,
        incDecButtonsDraggable_Vertical = 3
    };

    /** What snapValue is asked on behalf of: typed text and circular drags, one wheel step, or a drag. */
    enum DragMode
    {
        notDragging = 0,
        wheelStep = 1,
        absoluteDrag = 2,
        velocityDrag = 3
    };

    struct RotaryParameters
    {
        float startAngleRadians;
        float endAngleRadians;
        bool stopAtEnd;
    };

    struct SliderLayout
    {
        juce::Rectangle<int> sliderBounds;
        juce::Rectangle<int> textBoxBounds;
    };

    /** Hears of value changes and of the gestures around them. The control does not own its listeners. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sliderValueChanged (KivParamNumControl*) = 0;
        virtual void sliderDragStarted (KivParamNumControl*) {}
        virtual void sliderDragEnded (KivParamNumControl*) {}
    };

    class Pimpl;

    KivParamNumControl();
    explicit KivParamNumControl (const juce::String& name);
    KivParamNumControl (SliderStyle, TextEntryBoxPosition);
    ~KivParamNumControl() override;

    //==============================================================================
    void addListener (Listener*);
    void removeListener (Listener*);

    SliderStyle getSliderStyle() const noexcept;
    void setSliderStyle (SliderStyle);

    void setRotaryParameters (RotaryParameters) noexcept;
    void setRotaryParameters (float startAngleRadians, float endAngleRadians, bool stopAtEnd) noexcept;
    RotaryParameters getRotaryParameters() const noexcept;

    void setVelocityBasedMode (bool);
    bool getVelocityBasedMode() const noexcept;

    /** Ctrl or Alt held always swaps between velocity and absolute dragging when userCanPressKeyToSwapMode. */
    void setVelocityModeParameters (double sensitivity = 1.0, int threshold = 1, double offset = 0.0,
                                    bool userCanPressKeyToSwapMode = true);
    double getVelocitySensitivity() const noexcept;
    int getVelocityThreshold() const noexcept;
    double getVelocityOffset() const noexcept;
    bool getVelocityModeIsSwappable() const noexcept;

    void setSkewFactor (double factor, bool symmetricSkew = false);
    void setSkewFactorFromMidPoint (double valueAtMidPoint);
    double getSkewFactor() const noexcept;
    bool isSymmetricSkew() const noexcept;

    /** Pixels for a drag over the full range. */
    void setMouseDragSensitivity (int distanceForFullScaleDrag);
    int getMouseDragSensitivity() const noexcept;

    void setIncDecButtonsMode (IncDecButtonMode);

    void setTextBoxStyle (TextEntryBoxPosition, bool isReadOnly, int textEntryBoxWidth, int textEntryBoxHeight);
    TextEntryBoxPosition getTextBoxPosition() const noexcept;
    int getTextBoxWidth() const noexcept;
    int getTextBoxHeight() const noexcept;
    bool isTextBoxEditable() const noexcept;
    void setTextBoxIsEditable (bool shouldBeEditable);
    void showTextBox();
    void hideTextBox (bool discardCurrentEditorContents);

    /** Bounds that are not finite numbers are refused and change nothing. */
    void setRange (double newMinimum, double newMaximum, double newInterval = 0.0);
    double getMinimum() const noexcept;
    double getMaximum() const noexcept;
    double getInterval() const noexcept;

    double getValue() const;

    /** A value that is not a number is ignored; any other is constrained into the range and onto the grid. */
    void setValue (double newValue, juce::NotificationType notification = juce::sendNotificationAsync);

    juce::Value& getValueObject() noexcept;
    juce::Value& getMinValueObject() noexcept;
    juce::Value& getMaxValueObject() noexcept;

    double getMinValue() const;
    double getMaxValue() const;
    void setMinValue (double newValue, juce::NotificationType = juce::sendNotificationAsync,
                      bool allowNudgingOfOtherValues = false);
    void setMaxValue (double newValue, juce::NotificationType = juce::sendNotificationAsync,
                      bool allowNudgingOfOtherValues = false);
    void setMinAndMaxValues (double newMinValue, double newMaxValue,
                             juce::NotificationType = juce::sendNotificationAsync);

    void setChangeNotificationOnlyOnRelease (bool onlyNotifyOnRelease);
    void setSliderSnapsToMousePosition (bool shouldSnapToMouse);
    bool getSliderSnapsToMousePosition() const noexcept;

    /** The bubble shows the value while dragging, in parentComponentToUse or (null) on the desktop. */
    void setPopupDisplayEnabled (bool enabled, juce::Component* parentComponentToUse);
    juce::Component* getCurrentPopupDisplay() const noexcept;

    /** Alt is the fixed modifier of the single-click reset. */
    void setDoubleClickReturnValue (bool isDoubleClickEnabled, double valueToSetOnDoubleClick);
    double getDoubleClickReturnValue() const noexcept;
    bool isDoubleClickReturnEnabled() const noexcept;

    void updateText();
    void setTextValueSuffix (const juce::String& suffix);
    juce::String getTextValueSuffix() const;
    int getNumDecimalPlacesToDisplay() const noexcept;
    int getThumbBeingDragged() const noexcept;

    /** Stored only: no menu is ever shown. */
    void setPopupMenuEnabled (bool menuEnabled);
    void setScrollWheelEnabled (bool enabled);

    bool isHorizontal() const noexcept;
    bool isVertical() const noexcept;
    bool isRotary() const noexcept;
    bool isBar() const noexcept;

    float getPositionOfValue (double value) const;
    SliderLayout getSliderLayout() const;

    /** The frame of a strip of numFrames frames that shows the proportion: 0 for the minimum, numFrames - 1
        for the maximum; a proportion outside 0..1 (or not a number) shows the nearer end.
    */
    static int getKnobFrameIndex (double proportion, int numFrames) noexcept;

    /** The picture strip that all picture knobs share; empty while no control lives. */
    static juce::Image getKnobPicture();

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void lookAndFeelChanged() override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    void resized() override;
    void colourChanged() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    //==============================================================================
    virtual void startedDragging();
    virtual void stoppedDragging();
    virtual void valueChanged();
    virtual double getValueFromText (const juce::String& text);
    virtual juce::String getTextFromValue (double value);
    virtual double proportionOfLengthToValue (double proportion);
    virtual double valueToProportionOfLength (double value);
    virtual double snapValue (double attemptedValue, DragMode);

    /** The text box; the caller owns it. */
    virtual juce::Label* createTextBox();

    //==============================================================================
    /** Integer texts show the value plus one and typed numbers are read minus one. */
    bool oneBasedDisplay = false;

private:
    std::unique_ptr<Pimpl> pimpl;

public:
    /** False: the picture knob; true: the flat vector knob. */
    bool flatStyle = false;

protected:
    /** Paints the knob into area for the proportion p, with the palette of the program's look-and-feel. */
    void drawKnob (juce::Graphics& g, const juce::Rectangle<int>& area, float p, float startAngleRadians,
                   float endAngleRadians);

private:
    void init (SliderStyle, TextEntryBoxPosition);

    // Every knob holds the one shared strip, cut into its frames once, so that painting draws a whole frame.
    static void acquireKnobPicture();
    static void releaseKnobPicture();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivParamNumControl)
};

} // namespace dori
