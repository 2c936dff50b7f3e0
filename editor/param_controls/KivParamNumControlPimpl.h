#pragma once

// Private to the parameter knob: only KivParamNumControl.cpp and KivParamNumControlPimpl.cpp include this.

#include "editor/param_controls/KivParamNumControl.h"

namespace dori
{

/** The knob's state and behaviour: value, range, text box, gestures and notifications. */
class KivParamNumControl::Pimpl
    : public juce::AsyncUpdater
    , public juce::Label::Listener
    , public juce::Value::Listener
{
public:
    /** Brackets one gesture: made, it tells of a drag start; destroyed, of the drag end. It holds the control
        weakly, so that a gesture whose listener deleted the control ends without touching it.
    */
    class DragInProgress
    {
    public:
        explicit DragInProgress (KivParamNumControl& owner);
        ~DragInProgress();

    private:
        juce::Component::SafePointer<KivParamNumControl> owner;

        JUCE_DECLARE_NON_COPYABLE (DragInProgress)
    };

    /** The value bubble beside the knob while it is dragged. */
    class PopupDisplayComponent
        : public juce::BubbleComponent
        , public juce::Timer
    {
    public:
        explicit PopupDisplayComponent (KivParamNumControl& owner);

        void getContentSize (int& width, int& height) override;
        void paintContent (juce::Graphics&, int width, int height) override;
        void timerCallback() override;

        void updatePosition (const juce::String& newText);

    private:
        KivParamNumControl& owner;
        juce::Font font;
        juce::String text;

        JUCE_DECLARE_NON_COPYABLE (PopupDisplayComponent)
    };

    Pimpl (KivParamNumControl& owner, SliderStyle, TextEntryBoxPosition);
    ~Pimpl() override;

    void handleAsyncUpdate() override;
    void valueChanged (juce::Value&) override;
    void labelTextChanged (juce::Label*) override;

    void registerListeners();

    /** Ends whatever the control still has going before it is destroyed: the pointer given back, the bubble
        and any pending notification dropped, the gesture ended.
    */
    void shutDown();

    bool isHorizontal() const noexcept;
    bool isVertical() const noexcept;
    bool isRotary() const noexcept;
    bool isBar() const noexcept;
    bool isTwoValue() const noexcept;
    bool isThreeValue() const noexcept;

    void setRange (double newMinimum, double newMaximum, double newInterval);
    double getValue() const;
    void setValue (double newValue, juce::NotificationType);
    double getMinValue() const;
    double getMaxValue() const;
    void setMinValue (double newValue, juce::NotificationType, bool allowNudgingOfOtherValues);
    void setMaxValue (double newValue, juce::NotificationType, bool allowNudgingOfOtherValues);
    void setMinAndMaxValues (double newMinValue, double newMaxValue, juce::NotificationType);
    double constrainedValue (double value) const;

    void triggerChangeMessage (juce::NotificationType);
    void sendDragStart();
    void sendDragEnd();

    void updateText();
    void updatePopupDisplay();
    void updateTextBoxEnablement();
    void setTextBoxStyle (TextEntryBoxPosition, bool isReadOnly, int width, int height);
    void setTextBoxIsEditable (bool);
    void showTextBox();
    void hideTextBox (bool discardCurrentEditorContents);
    void setTextValueSuffix (const juce::String&);
    void setSliderStyle (SliderStyle);
    void setIncDecButtonsMode (IncDecButtonMode);

    void lookAndFeelChanged();
    void resized();
    SliderLayout getSliderLayout() const;
    float getLinearSliderPos (double value) const;

    void mouseDown (const juce::MouseEvent&);
    void mouseDrag (const juce::MouseEvent&);
    void mouseUp();
    void mouseDoubleClick();
    bool mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&);
    void modifierKeysChanged (const juce::ModifierKeys&);

    /** The control stopped showing: a gesture still open ends as if the button had been released there. */
    void visibilityLost();

    //==============================================================================
    KivParamNumControl& owner;
    SliderStyle style;

    juce::ListenerList<KivParamNumControl::Listener> listeners;
    juce::Value currentValue, valueMin, valueMax;
    double lastCurrentValue = 0.0, lastValueMin = 0.0, lastValueMax = 0.0;
    double minimum = 0.0, maximum = 10.0, interval = 0.0;
    double doubleClickReturnValue = 0.0;
    double valueWhenLastDragged = 0.0, valueOnMouseDown = 0.0;
    double skewFactor = 1.0;
    double lastAngle = 0.0;
    bool symmetricSkew = false;
    double velocityModeSensitivity = 1.0;
    double velocityModeOffset = 0.0;
    double minMaxDiff = 0.0;
    int velocityModeThreshold = 1;
    RotaryParameters rotaryParams{ juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true };
    juce::Point<float> mouseDragStartPos, mousePosWhenLastDragged;
    int sliderRegionStart = 0, sliderRegionSize = 1;
    int sliderBeingDragged = -1;
    int pixelsForFullDragExtent = 250;
    juce::Time lastMouseWheelTime;
    juce::Rectangle<int> sliderRect;
    std::unique_ptr<DragInProgress> currentDrag;

    TextEntryBoxPosition textBoxPos;
    juce::String textSuffix;
    int numDecimalPlaces = 7;
    int textBoxWidth;
    int textBoxHeight;
    IncDecButtonMode incDecButtonMode = incDecButtonsNotDraggable;

    bool editableText = true;
    bool doubleClickToValue = false;
    bool isVelocityBased = false;
    bool userKeyOverridesVelocity = true;
    bool incDecButtonsSideBySide = false;
    bool sendChangeOnlyOnRelease = false;
    bool popupDisplayEnabled = false;
    bool menuEnabled = false;
    bool useDragEvents = false;
    bool incDecDragged = false;
    bool scrollWheelEnabled = true;
    bool snapsToMousePos = true;

    std::unique_ptr<juce::Label> valueBox;
    std::unique_ptr<juce::Button> incButton, decButton;
    std::unique_ptr<PopupDisplayComponent> popupDisplay;
    juce::Component* parentForPopupDisplay = nullptr;

    // The shapes of the knob, refilled at each paint: clearing a path keeps its storage.
    juce::Path trackPath, fillPath, pointerPath, outlinePath;

private:
    /** While a velocity drag has hidden the pointer, looks every few tenths of a second whether the control
        still shows and still has the mouse: a window closed or a gesture taken away tells the control nothing.
    */
    class PointerWatch : public juce::Timer
    {
    public:
        explicit PointerWatch (Pimpl& owner);
        void timerCallback() override;

    private:
        Pimpl& owner;
    };

    void handleRotaryDrag (const juce::MouseEvent&);
    void handleAbsoluteDrag (const juce::MouseEvent&);
    void handleVelocityDrag (const juce::MouseEvent&);
    int getThumbIndexAt (const juce::MouseEvent&) const;
    bool isAbsoluteDragMode (juce::ModifierKeys) const;
    bool canDoubleClickToValue() const;
    void showPopupDisplay();

    /** Puts every pointer this control hid back where the drag can go on from the current value. */
    void restoreMouseIfHidden();

    /** Gives back bounded and visible every pointer this control hid, leaving it where it is. */
    void releaseHiddenPointers();

    /** Ends a gesture that lost its mouse: pointers given back, the release notification sent as a release
        would, the bubble removed and the drag ended.
    */
    void abandonGesture();

    bool hasLostPointer() const;

    static double smallestAngleBetween (double a1, double a2) noexcept;

    juce::Array<juce::MouseInputSource> hiddenPointers;
    PointerWatch pointerWatch{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pimpl)
};

} // namespace dori
