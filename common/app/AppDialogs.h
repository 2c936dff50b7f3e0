#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cmn
{

/** The toolkit's dialogs as the application frame shows and closes them: splash messages, the full-client
    dialog and call-outs.

    The dialogs are built from the toolkit's controls and icons, which sit above the frame, so the frame
    reaches them only through this interface; the controls library installs its implementation
    (ToolkitDialogs::install) in the program's one installation call. Asking before that throws, naming it.
*/
class AppDialogs
{
public:
    virtual ~AppDialogs() = default;

    /** Makes a splash message showing the text for timeMs, centred on the main window and on the desktop.
        It hides itself when its time is up; the caller owns it. visibilityChanged is told of every change of
        its visibility, and of its hiding when it is deleted while visible.
    */
    virtual std::unique_ptr<juce::Component>
    showSplashMessage (const juce::AttributedString& text, int timeMs,
                       std::function<void (bool visible)> visibilityChanged) = 0;

    /** Shows a full-client dialog holding the content over the client component; null when it cannot. */
    virtual juce::Component* showFullClientDialog (juce::Component& client, const juce::String& title,
                                                   juce::Component* content, int, int, float) = 0;

    /** Asks the innermost call-out holding the component to close, else the innermost full-client dialog;
        false when neither holds it.
    */
    virtual bool dismissParentDialog (juce::Component& component) = 0;

    /** Asks every open call-out to close. */
    virtual void dismissAllCallOuts() = 0;

    static void install (std::shared_ptr<AppDialogs> dialogs);

    /** The installed dialogs; throws std::logic_error when none were installed. */
    static std::shared_ptr<AppDialogs> get();
};

} // namespace cmn
