#pragma once

#include "editor/online/KivForumManager.h"
#include "editor/online/KivLoginForm.h"
#include "tests/support/MessagePump.h"

namespace test
{

/** Waits for the forum's sign-in form and, once its connection check has answered (Login is refused until then),
    sends it the given account; false when no form came or it never became usable.
*/
inline bool signInAs (dori::KivForumManager& forum, const juce::String& user, const juce::String& password,
                      int timeoutMilliseconds = 20000)
{
    dori::KivLoginForm* form = nullptr;

    if (! pumpMessagesUntil ([&]
                             { return (form = dynamic_cast<dori::KivLoginForm*> (forum.getOpenForm())) != nullptr; },
                             timeoutMilliseconds))
        return false;

    juce::Component::SafePointer<dori::KivLoginForm> shown (form);

    if (! pumpMessagesUntil ([shown] { return shown == nullptr || shown->getLoginButton().isEnabled(); },
                             timeoutMilliseconds) ||
        shown == nullptr)
        return false;

    form->getUserNameEditor().setText (user);
    form->getPasswordEditor().setText (password);
    form->getLoginButton().triggerClick();
    return true;
}

/** The stand-in's demo account through the sign-in form. */
inline bool signInAsDemo (dori::KivForumManager& forum, int timeoutMilliseconds = 20000)
{
    return signInAs (forum, "demo", "demo", timeoutMilliseconds);
}

} // namespace test
