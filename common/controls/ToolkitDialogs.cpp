/*
 * Connects the frame's dialog requests with the toolkit's splash, full-client and call-out
 * windows. install registers one shared instance with AppDialogs. A dialog to dismiss is found by
 * walking up the parents of a component or by going through the modal components.
 */
#include "common/controls/ToolkitDialogs.h"

#include "common/controls/CallOutDialog.h"
#include "common/controls/FullClientDialog.h"
#include "common/controls/SplashMessageComponent.h"

namespace cmn
{

namespace
{
/** Reports its visibility to the frame's busy count. A message that is replaced or removed while still
    visible would otherwise never count as hidden, and the program would never be idle again; so the
    destructor settles that too.
*/
class CountedSplashMessage : public SplashMessageComponent
{
public:
    explicit CountedSplashMessage (std::function<void (bool)> changed)
        : SplashMessageComponent (1000)
        , visibilityChangedCallback (std::move (changed))
    {
    }

    ~CountedSplashMessage() override
    {
        if (counted && visibilityChangedCallback)
            visibilityChangedCallback (false);
    }

    void visibilityChanged() override
    {
        // Reports only a state that differs from the last one reported, so the calls alternate,
        // beginning with true. The new state is stored before the callback runs.
        if (isVisible() != counted)
        {
            counted = isVisible();

            if (visibilityChangedCallback)
                visibilityChangedCallback (counted);
        }
    }

private:
    std::function<void (bool)> visibilityChangedCallback;
    bool counted = false;
};
} // namespace

std::unique_ptr<juce::Component> ToolkitDialogs::showSplashMessage (const juce::AttributedString& text, int timeMs,
                                                                    std::function<void (bool)> visibilityChanged)
{
    auto message = std::make_unique<CountedSplashMessage> (std::move (visibilityChanged));
    // The desktop window must exist before setMessage, which lets a click remove the message only
    // if it is showing. The final false leaves deletion to the returned pointer.
    message->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    message->setMessage (text, timeMs, true, false);
    return message;
}

juce::Component* ToolkitDialogs::showFullClientDialog (juce::Component& client, const juce::String& title,
                                                       juce::Component* content, int a, int b, float c)
{
    return FullClientDialog::show (&client, title, content, a != 0, b != 0, c).get();
}

bool ToolkitDialogs::dismissParentDialog (juce::Component& component)
{
    // The call-outs get a full pass of their own, so a call-out further up wins over a nearer
    // full-client dialog. One call dismisses one dialog.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (auto* callOut = dynamic_cast<CallOutDialog*> (c))
        {
            CallOutDialog::dismiss (callOut);
            return true;
        }

    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (auto* full = dynamic_cast<FullClientDialog*> (c))
        {
            FullClientDialog::dismiss (full);
            return true;
        }

    return false;
}

void ToolkitDialogs::dismissAllCallOuts()
{
    auto& modals = *juce::ModalComponentManager::getInstance();

    // Counting down keeps the remaining indexes valid if a dismissal shortens the list.
    for (int i = modals.getNumModalComponents(); --i >= 0;)
        if (auto* callOut = dynamic_cast<CallOutDialog*> (modals.getModalComponent (i)))
            CallOutDialog::dismiss (callOut);
}

void ToolkitDialogs::install()
{
    AppDialogs::install (std::make_shared<ToolkitDialogs>());
}

} // namespace cmn
