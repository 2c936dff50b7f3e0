#pragma once

#include "common/controls/AppLabel.h"
#include "common/controls/AppTextEditor.h"
#include "editor/online/KivBaseForumForm.h"

namespace dori
{

/** The sign-in form: user name, password, whether to remember them, and the links to register and to
    recover a password. Login hands the two texts to the forum manager's sign-in; after a success the form
    closes and the manager goes on with the action it opened the form for.
*/
class KivLoginForm : public KivBaseForumForm
{
public:
    /** The action is the forum manager's, handed back to it unchanged after a successful sign-in. */
    KivLoginForm (KivForumManager* manager, int action);
    ~KivLoginForm() override;

    juce::Result createContent() override;

    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    /** Login: checks the fields, signs in, and closes the form after a success (before the follow-up runs). */
    void okButtonPressed();

    void paint (juce::Graphics&) override;
    void resized() override;

    int getAction() const { return action; }

    /** While the forum manager looks at the internet the form waits: Login is off (Return too) and the wait
        text stands in place of the hint. A form that goes while it waits drops the check.
    */
    void setCheckingConnection (bool shouldWait);
    bool isCheckingConnection() const { return checkingConnection; }

    cmn::AppTextEditor& getUserNameEditor() { return userNameEditor; }
    cmn::AppTextEditor& getPasswordEditor() { return passwordEditor; }
    cmn::AppLabel& getUserNameLabel() { return userNameLabel; }
    cmn::AppLabel& getPasswordLabel() { return passwordLabel; }
    juce::ToggleButton& getRememberToggle() { return rememberToggle; }
    juce::HyperlinkButton& getRegisterLink() { return registerLink; }
    juce::HyperlinkButton& getLostPasswordLink() { return lostPasswordLink; }
    juce::TextButton& getLoginButton() { return loginButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    juce::Rectangle<int> getTitleArea() const { return titleArea; }
    juce::Rectangle<int> getAvatarArea() const { return avatarArea; }
    juce::Rectangle<int> getInfoArea() const { return infoArea; }

    static juce::String getTitleText() { return "Sign in to your Corvane account"; }
    static juce::String getHintText()
    {
        return "If you do not have a Corvane account, you need to create one to use Corvane online resources.";
    }
    static juce::String getCheckingText() { return "Checking the internet connection..."; }

private:
    /** Places everything for the width and answers the form's height for it. */
    int layOut (int width);

    int action = 0;
    juce::Rectangle<int> titleArea;
    cmn::AppLabel userNameLabel;
    cmn::AppTextEditor userNameEditor;
    cmn::AppLabel passwordLabel;
    cmn::AppTextEditor passwordEditor{ {}, (juce::juce_wchar)'*' };
    juce::Rectangle<int> avatarArea;
    juce::ToggleButton rememberToggle{ "Remember me" };
    juce::Rectangle<int> infoArea;
    Link registerLink;
    Link lostPasswordLink;
    juce::TextButton cancelButton{ "Cancel" };
    juce::TextButton loginButton{ "Login" };
    int rememberWidth = 0;
    bool contentMade = false;
    bool checkingConnection = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivLoginForm)
};

} // namespace dori
