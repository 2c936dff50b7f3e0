#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

class BaseLookAndFeel;

/** How the look-and-feel paints text editors, labels and combo boxes, and which text box a combo box gets. */
class TextPainter
{
public:
    static void fillTextEditorBackground (const BaseLookAndFeel&, juce::Graphics&);
    static void drawTextEditorOutline (const BaseLookAndFeel&, juce::Graphics&, int width, int height,
                                       juce::TextEditor&);

    static juce::Font getLabelFont (juce::Label&);
    static void drawLabel (const BaseLookAndFeel&, juce::Graphics&, juce::Label&, const juce::Font&);

    /** The slider's value box: the label rule in the default font, framed while it is not being edited. */
    static void paintSliderLabel (const BaseLookAndFeel&, juce::Graphics&, juce::Label&);

    static void paintComboFace (BaseLookAndFeel&, juce::Graphics&, int width, int height, bool isButtonDown,
                                bool isHighlighted, int buttonX, int buttonY, int buttonW, int buttonH,
                                juce::ComboBox&);
    static juce::Font getComboBoxFont (const BaseLookAndFeel&, juce::ComboBox&);
    static juce::Label* createComboBoxTextBox (const BaseLookAndFeel&);
    static void positionComboBoxText (BaseLookAndFeel&, juce::ComboBox&, juce::Label&);
    static juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&);
    static void drawComboBoxTextWhenNothingSelected (BaseLookAndFeel&, juce::Graphics&, juce::ComboBox&, juce::Label&);
};

} // namespace cmn
