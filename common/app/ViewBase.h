#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{

/** The base of every view that the client window shows, one at a time. The client window calls the hooks
    below while it changes pages.

    A view must be created owned by a std::shared_ptr: when a page change completes, the client window takes
    its own shared pointer from the view itself, which fails for a view that no shared pointer owns.
*/
class ViewBase
    : public juce::Component
    , public std::enable_shared_from_this<ViewBase>
{
public:
    ViewBase();
    ~ViewBase() override;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    /** The view has just become current and is about to be made visible. */
    virtual void viewAboutToShow() {}

    /** The main window's menu bar while this view is current; null means no menu bar. */
    virtual juce::MenuBarModel* getMenuBarModel() { return nullptr; }

    /** A page change is starting, or the slide of an animated one is about to begin. */
    virtual void pageChangeStarting() {}

    /** The view is current, visible, in front and laid out. */
    virtual void viewShown() {}

private:
    JUCE_DECLARE_NON_COPYABLE (ViewBase)
};

} // namespace cmn
