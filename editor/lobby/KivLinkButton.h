#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dori
{

/** A text link of the shell: either it posts a command of the program or it opens its address through
    the program's one opener (never the framework's launcher, which would hand the address to a shell).
    Of the standard control height; sized to its text when made, or by whoever places it.
*/
class KivLinkButton : public juce::HyperlinkButton
{
public:
    /** Measuring the text loads the font's glyphs, a cost worth leaving until after the main window shows for a
        link that is made with the window but first placed when it is painted.
    */
    enum class Width
    {
        fittedNow,
        fittedWhenPlaced
    };

    /** A link that posts the command when clicked. */
    KivLinkButton (const juce::String& linkText, int commandId, Width width = Width::fittedNow);

    /** A link that opens the address: a mailto address in the mail program, any other in the browser. */
    KivLinkButton (const juce::String& linkText, const juce::URL& address);

    int getCommandId() const { return commandId; }

    /** The short name of a command in the application's command manager, or the fallback while the command
        is not registered.
    */
    static juce::String getCommandShortName (int commandId, const juce::String& fallback);

    /** The product's name, also before the application object exists. */
    static juce::String getProductName();

protected:
    void clicked() override;

private:
    void setUpLook (Width width);

    int commandId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivLinkButton)
};

} // namespace dori
