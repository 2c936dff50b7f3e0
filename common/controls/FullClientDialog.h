#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace cmn
{

/** A dialog that covers the client area of the main window and owns its content. */
class FullClientDialog : public juce::Component
{
public:
    FullClientDialog (const juce::String& title, juce::Component* content);
    ~FullClientDialog() override;

    static juce::WeakReference<FullClientDialog> show (juce::Component* client, const juce::String& title,
                                                       juce::Component* content, int, int, float);

    /** Asks the dialog to close itself; it does so on the message thread. */
    static void dismiss (juce::Component* dialog);

    /** Kept for callers that close any dialog with a result: this one only closes by dismissal. */
    void close (int) {}

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::String title;
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FullClientDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FullClientDialog)
};

} // namespace cmn
