#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** A tool window that hides with the application when it goes to the background and comes back with
    it. Hides and shows are counted, so a window comes back only after as many shows as hides.
*/
class FloatingWindow
    : public juce::ComponentListener
    , public juce::DocumentWindow
{
public:
    FloatingWindow (const juce::String& title, bool addToDesktop, int buttons);
    ~FloatingWindow() override;

    static void hideAll();
    static void showAll();

    /** This window alone, counted as hideAll and showAll count. */
    void hideCounted();
    /** True when the window was shown by this call. */
    bool showCounted();

    /** Entering and leaving the process-wide list; every window does both itself as it is made and goes. */
    static void addToList (FloatingWindow& window);
    static void removeFromList (FloatingWindow& window);
    static int getNumFloatingWindows();
    static juce::Array<FloatingWindow*> getFloatingWindows();
    int getHideCount() const { return hideCount; }

    void componentVisibilityChanged (juce::Component&) override;
    int getDesktopWindowStyleFlags() const override;
    void paint (juce::Graphics&) override;
    virtual int getTitleIndent() const { return 6; }

private:
    int hideCount = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingWindow)
};

} // namespace cmn
