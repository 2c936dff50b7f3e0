#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** One page of the quick-start wizard: a picture filling the page and a sentence across its top. */
class QuickStartWizardPage : public juce::Component
{
public:
    QuickStartWizardPage();
    ~QuickStartWizardPage() override;

    void resized() override;
    void paint (juce::Graphics&) override;

    const juce::String& getText() const { return text; }
    const juce::Image& getImage() const { return image; }
    juce::Rectangle<int> getTextArea() const { return textArea; }

    /** The sentence cut into the lines it is drawn in: at blanks, each line as wide as fits the text area. */
    juce::StringArray wrapText (const juce::Font& font) const;

    /** The font of the sentence. */
    juce::Font getTextFont() const;

protected:
    int textBlockHeight;
    juce::Rectangle<int> textArea;
    juce::String text;
    juce::Colour backgroundColour{ 232, 232, 232 };
    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickStartWizardPage)
};

} // namespace cmn
