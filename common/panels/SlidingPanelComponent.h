#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** Shows one of several pages at a time and slides horizontally from page to page (600 ms, on the desktop's
    animator, so the message thread stays free), with a row of dot buttons that show and pick the page.
*/
class SlidingPanelComponent
    : public juce::Component
    , private juce::ChangeListener
{
public:
    static constexpr int slideMilliseconds = 600;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pageChanged (int index, juce::Component* page) = 0;
    };

    class DotButton;

    SlidingPanelComponent();
    ~SlidingPanelComponent() override;

    void addPage (const juce::String& name, juce::Component* page, bool deleteWhenRemoved, int insertIndex);
    int getCurrentPageIndex() const { return currentIndex; }
    int getNumPages() const { return pages.size(); }
    juce::Component* getPage (int index) const;
    void setCurrentPageIndex (int index, bool animate);
    void setShowDots (bool show);
    void sendPageChanged();
    juce::Component& getStrip() { return strip; }
    DotButton* getDot (int index) const;
    bool wasPageUserPicked() const { return userPickedPage; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    friend class DotButton;

    struct Page
    {
        juce::Component::SafePointer<juce::Component> component;
        std::unique_ptr<DotButton> dot;
        juce::String name;
        bool deleteWhenRemoved = false;
    };

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void dotClicked (int index);

    juce::OwnedArray<Page> pages;
    juce::Component strip;
    int currentIndex = 0;
    int dotSize = 16;
    bool showDots = true;
    bool userPickedPage = false;
    bool listening = false;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlidingPanelComponent)
};

/** One dot of the panel: filled for the current page, outlined for the others. */
class SlidingPanelComponent::DotButton : public juce::Button
{
public:
    DotButton (SlidingPanelComponent& panel, int index);

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    void clicked() override;

private:
    SlidingPanelComponent& panel;
    int index;
};

} // namespace cmn
