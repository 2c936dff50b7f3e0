#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace cmn
{

/** A titled call-out around one content component, which it owns and deletes when it closes. */
class CallOutDialog : public juce::Component
{
public:
    CallOutDialog (const juce::String& title, juce::Component& content);
    ~CallOutDialog() override;

    static CallOutDialog* launch (const juce::String& title, juce::Component& content,
                                  const juce::Rectangle<int>& targetArea);

    /** Asks the dialog holding the component to close; it does so on the message thread. */
    static void dismiss (juce::Component* dialog);

    void resized() override;
    void paint (juce::Graphics&) override;
    void inputAttemptWhenModal() override;

private:
    juce::String title;
    std::unique_ptr<juce::Component> content;
    juce::TextButton dismissButton{ "Dismiss" };

    JUCE_DECLARE_WEAK_REFERENCEABLE (CallOutDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CallOutDialog)
};

} // namespace cmn
