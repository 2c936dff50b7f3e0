#pragma once

#include "editor/online/KivForumManager.h"
#include "editor/online/KivLoginForm.h"
#include "tests/support/MessagePump.h"

namespace test
{

/** Waits for the forum's sign-in form and sends it the stand-in's demo account; false when no form came. */
inline bool signInAsDemo (dori::KivForumManager& forum, int timeoutMilliseconds = 20000)
{
    dori::KivLoginForm* form = nullptr;

    if (! pumpMessagesUntil ([&]
                             { return (form = dynamic_cast<dori::KivLoginForm*> (forum.getOpenForm())) != nullptr; },
                             timeoutMilliseconds))
        return false;

    form->getUserNameEditor().setText ("demo");
    form->getPasswordEditor().setText ("demo");
    form->getLoginButton().triggerClick();
    return true;
}

} // namespace test
