#pragma once

#include "common/panels/SlidingPanelComponent.h"

#include <functional>

namespace cmn
{

/** A small call-out that walks through a few pictures, one sentence each, turning the page by itself until
    the user picks one by its dot. The program supplies the pages and where its "don't show" wish is kept.
*/
class QuickStartWizard
    : public juce::Component
    , public juce::Button::Listener
    , public juce::Timer
{
public:
    static constexpr int pageTurnMilliseconds = 5000;

    /** onClose runs on the message thread after the wizard is gone, however it closed (it may be empty). */
    explicit QuickStartWizard (std::function<void()> onClose);
    ~QuickStartWizard() override;

    /** Adds the pages to the strip; called once, when the wizard is first shown. */
    virtual void createPages() = 0;

    /** Keeps the state of "Don't show this window again" as the user just set it. */
    virtual void setDontShowAgain (bool dontShow) = 0;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** Turns to the next page, the first after the last, until the user has picked a page himself. */
    void timerCallback() override;

    /** Shows the wizard in a call-out centred in the main window, which then owns it; deletes it instead
        when the parent is too small for it or it has no pages. An earlier wizard closes without its callback.
    */
    static void show (const juce::String& title, QuickStartWizard* wizard, juce::Component* parent);

    /** Closes the wizard on screen, if any, without running its callback. */
    static void closeCurrent();

    /** The wizard on screen, or null. */
    static QuickStartWizard* getCurrent();

    SlidingPanelComponent& getPages() { return pages; }
    juce::TextButton& getCloseButton() { return closeButton; }
    juce::ToggleButton& getDontShowToggle() { return dontShowToggle; }

protected:
    juce::TextButton closeButton{ "Close" };
    juce::ToggleButton dontShowToggle{ "Don't show this window again" };
    SlidingPanelComponent pages;
    std::function<void()> onClose;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (QuickStartWizard)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickStartWizard)
};

} // namespace cmn
