/*
 * Groups stateless static functions that a look-and-feel can hand its button drawing and measuring
 * to, with the palette passed in on each call.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

// A forward declaration is enough, as the class appears below only by reference.
class BaseLookAndFeel;

/** How the look-and-feel paints and measures buttons: text buttons, toggles and their tick boxes, drawable
    and image buttons and the sliding switch. Colours come from the palette of the look-and-feel given.
*/
class ButtonPainter
{
public:
    // Both colours are output parameters and are always overwritten.
    static void getButtonColours (const BaseLookAndFeel&, bool isEnabled, bool isToggled, bool hasFocus, bool isDown,
                                  bool isHighlighted, juce::Colour& faceColour, juce::Colour& outlineColour);
    // Pass a transparent overrideColour to keep the palette colours.
    static void paintButtonFace (BaseLookAndFeel&, juce::Graphics&, juce::Button&, bool drawOutline, bool isHighlighted,
                                 bool isDown, juce::Colour overrideColour);

    static juce::Font getTextButtonFont (BaseLookAndFeel&, int buttonHeight);
    // Returns a width and leaves the button unchanged.
    static int getTextButtonWidthToFitText (BaseLookAndFeel&, juce::TextButton&, int buttonHeight);
    static void drawButtonText (BaseLookAndFeel&, juce::Graphics&, juce::TextButton&);
    // leftX and rightX bound the text in the button's own coordinates.
    static void drawPopupMenuButtonText (BaseLookAndFeel&, juce::Graphics&, juce::Button&, int leftX, int rightX,
                                         juce::Justification);

    static void drawToggleButton (BaseLookAndFeel&, juce::Graphics&, juce::ToggleButton&, bool isHighlighted,
                                  bool isDown);
    // x, y, w and h describe the whole cell; the box drawn is smaller.
    static void drawTickBox (BaseLookAndFeel&, juce::Graphics&, float x, float y, float w, float h, bool ticked,
                             bool isEnabled, bool isHighlighted, bool isDown);
    // Resizes the button itself, unlike the text button measure above.
    static void changeToggleButtonWidthToFitText (BaseLookAndFeel&, juce::ToggleButton&);

    static void drawDrawableButton (BaseLookAndFeel&, juce::Graphics&, juce::DrawableButton&, bool isHighlighted,
                                    bool isDown);
    // A null or invalid image draws nothing.
    static void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                                 const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&);

    // redWhenOn swaps the accent for a fixed red in the on state.
    static void drawSwitchButton (BaseLookAndFeel&, juce::Graphics&, juce::Button&, bool isMouseOver, bool isMouseDown,
                                  bool leftJustifiedText, bool redWhenOn);
    static void drawOnOffSwitch (BaseLookAndFeel&, juce::Graphics&, juce::Button&, bool isMouseOver, bool isMouseDown);

private:
    // Lets getSwitchColours return both colours by value.
    struct SwitchColours
    {
        juce::Colour track, thumb;
    };

    static SwitchColours getSwitchColours (const BaseLookAndFeel&, juce::Button&, bool isMouseOver, bool isMouseDown,
                                           bool redWhenOn);
    // Shared by drawButtonText and drawPopupMenuButtonText, which differ in the span and
    // cornerBase they pass.
    static void drawFittedButtonText (BaseLookAndFeel&, juce::Graphics&, juce::Button&, int leftX, int rightX,
                                      int cornerBase, juce::Justification);
};

} // namespace cmn
