#pragma once

#include "common/app/AppDialogs.h"

namespace cmn
{

/** The toolkit's side of AppDialogs: splash messages, full-client dialogs and call-outs for the frame. */
class ToolkitDialogs : public AppDialogs
{
public:
    std::unique_ptr<juce::Component> showSplashMessage (const juce::AttributedString& text, int timeMs,
                                                        std::function<void (bool visible)> visibilityChanged) override;
    juce::Component* showFullClientDialog (juce::Component& client, const juce::String& title, juce::Component* content,
                                           int, int, float) override;
    bool dismissParentDialog (juce::Component& component) override;
    void dismissAllCallOuts() override;

    /** Installs these dialogs for the frame; part of the program's one installation call. */
    static void install();
};

} // namespace cmn
