/*
 * Shows the forum's login form and passes a successful sign-in on to the manager. createContent
 * fills and sizes the form, layOut places everything from a width alone, and paint draws the
 * title, hint and avatar into the areas layOut left. The login button and the return key both go
 * through buttonClicked to okButtonPressed, which signs in, closes the form and lets the manager
 * carry on later. The manager is held weakly and may go at any time, so methods fetch it anew and
 * test it for null.
 */
#include "editor/online/KivLoginForm.h"
#include "common/app/AppBase.h"
#include "editor/online/KivForumManager.h"

namespace dori
{

namespace
{
/** A link's text and tooltip: the tooltip is the label, the link adds the dots of a step that goes on elsewhere. */
void setUpLink (juce::HyperlinkButton& link, const juce::String& label)
{
    // Text and font must be set before the last call, which measures them; the width of 1 is only
    // a placeholder, while the height is kept.
    const auto font = cmn::AppBase::getLookAndFeel().defaultFont;
    link.setButtonText (label + "...");
    link.setTooltip (label);
    link.setFont (font, false, juce::Justification::centred);
    link.setSize (1, juce::roundToInt (font.getHeight()));
    link.changeWidthToFitText();
}

// Measures the text and not the component, whose width layOut changes, so repeated layouts come to
// the same result.
int textWidthOf (const juce::HyperlinkButton& link)
{
    return cmn::AppBase::getLookAndFeel().defaultFont.getStringWidth (link.getButtonText());
}
} // namespace

KivLoginForm::KivLoginForm (KivForumManager* manager, int actionToDo)
    : KivBaseForumForm (manager)
    , action (actionToDo)
    , registerLink ("Register account...", juce::URL (KivForumManager::getRegisterURL()))
    , lostPasswordLink ("I forgot my password...", juce::URL (KivForumManager::getLostPasswordURL()))
{
}

KivLoginForm::~KivLoginForm()
{
    // A form closed while it still waits takes the check with it; otherwise there is nothing to
    // cancel.
    if (checkingConnection)
        if (auto* manager = forumManager.get())
            manager->cancelConnectionCheck();

    userNameEditor.removeListener (this);
    passwordEditor.removeListener (this);
    loginButton.removeListener (this);
    cancelButton.removeListener (this);
}

juce::Result KivLoginForm::createContent()
{
    auto* manager = forumManager.get();
    const auto remember = manager != nullptr && manager->getRememberMe();

    const auto b = getButtonHeight();

    for (auto* button : { &loginButton, &cancelButton })
    {
        button->setSize (3 * b, b);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    userNameLabel.setText ("Username:", juce::dontSendNotification);
    passwordLabel.setText ("Password:", juce::dontSendNotification);
    addAndMakeVisible (userNameLabel);
    addAndMakeVisible (passwordLabel);

    for (auto* editor : { &userNameEditor, &passwordEditor })
    {
        editor->addListener (this);
        addAndMakeVisible (editor);
    }

    if (remember && manager != nullptr)
    {
        userNameEditor.setText (manager->getUserName(), true);
        passwordEditor.setText (manager->getPassword(), true);
    }

    const auto u = cmn::AppBase::getFontHeightUnit();
    rememberToggle.setSize (1, juce::roundToInt (1.7f * (float)u));
    rememberToggle.changeWidthToFitText();
    // The fitted width is kept because layOut sets the toggle's bounds anew each time.
    rememberWidth = rememberToggle.getWidth();
    rememberToggle.setToggleState (remember, juce::dontSendNotification);
    addAndMakeVisible (rememberToggle);

    setUpLink (registerLink, "Register account");
    setUpLink (lostPasswordLink, "I forgot my password");
    addAndMakeVisible (registerLink);
    addAndMakeVisible (lostPasswordLink);

    // Order 1 is left free for the choice below, which moves either the login button or the name
    // field to the front.
    loginButton.setExplicitFocusOrder (2);
    cancelButton.setExplicitFocusOrder (3);
    userNameEditor.setExplicitFocusOrder (4);
    passwordEditor.setExplicitFocusOrder (5);
    rememberToggle.setExplicitFocusOrder (6);
    registerLink.setExplicitFocusOrder (7);
    lostPasswordLink.setExplicitFocusOrder (8);

    // A remembered user signs in with one key; anyone else starts by typing the name.
    if (rememberToggle.getToggleState() && userNameEditor.getText().isNotEmpty())
        loginButton.setExplicitFocusOrder (1);
    else
        userNameEditor.setExplicitFocusOrder (1);

    // Must be set before setSize, which calls resized: until now the links and the toggle had no
    // fitted sizes, so resized skips the layout.
    contentMade = true;
    setCheckingConnection (manager != nullptr && manager->isCheckingConnection());
    const auto width = juce::roundToInt (42.6f * (float)cmn::AppBase::getCharWidthUnit());
    // layOut runs first, as it returns the height this width needs; setSize then lays out once
    // more through resized.
    setSize (width, layOut (width));
    return juce::Result::ok();
}

void KivLoginForm::setCheckingConnection (bool shouldWait)
{
    checkingConnection = shouldWait;
    loginButton.setEnabled (! shouldWait);
    repaint();
}

void KivLoginForm::buttonClicked (juce::Button* button)
{
    if (forumManager.get() == nullptr)
        return;

    // Disabling the button does not cover the return key, which calls this method directly, so the
    // wait is tested here too.
    if (button == &loginButton && checkingConnection)
        return;

    if (button == &loginButton)
        okButtonPressed();
    else if (button == &cancelButton)
        closeDialog (0);
}

void KivLoginForm::textEditorReturnKeyPressed (juce::TextEditor&)
{
    buttonClicked (&loginButton);
}

void KivLoginForm::okButtonPressed()
{
    auto* manager = forumManager.get();
    auto* devices = manager != nullptr ? manager->getDeviceManager() : nullptr;

    // Without an open device there is nothing to sign in for, so the form closes with the same
    // result as cancel.
    if (devices == nullptr || ! devices->isDeviceOpen())
    {
        closeDialog (0);
        return;
    }

    // Both fields are trimmed, so one with only spaces counts as empty and is asked for again.
    const auto user = userNameEditor.getText().trim();
    const auto pass = passwordEditor.getText().trim();

    if (user.isEmpty())
    {
        showFieldRequired (userNameLabel.getText(), &userNameEditor);
        return;
    }

    if (pass.isEmpty())
    {
        showFieldRequired (passwordLabel.getText(), &passwordEditor);
        return;
    }

    // The sign-in runs behind a modal progress window, during which a device change may close this form.
    juce::Component::SafePointer<KivLoginForm> self (this);
    const auto error = manager->userAuthentication (user, pass, {});

    if (self == nullptr)
        return;

    if (error.isEmpty())
    {
        // Copied out before closeDialog, and the lambda below captures no form, so nothing depends
        // on the form once it has closed.
        const auto save = rememberToggle.getToggleState();
        const auto toDo = action;
        juce::WeakReference<KivForumManager> weakManager (manager);

        closeDialog (1);

        // Runs in a later turn of the message loop, after this click has been fully handled. The
        // manager may go in between, hence the weak reference.
        juce::MessageManager::callAsync (
            [weakManager, toDo, save]
            {
                if (auto* m = weakManager.get())
                    m->onSignedIn (toDo, save);
            });
        return;
    }

    // The form stays open after a failed sign-in, with the typed text in place for another try.
    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        app->showErrorMessage (juce::Result::fail (error));
}

void KivLoginForm::paint (juce::Graphics& g)
{
    paintBackground (g);

    const auto& lf = cmn::AppBase::getLookAndFeel();
    const auto font = lf.defaultFont;
    g.setColour (lf.textColour);

    g.setFont (font.withHeight (font.getHeight() * 2.0f));
    g.drawText (getTitleText(), titleArea, juce::Justification::centred, false);

    g.setFont (font.withHeight (font.getHeight() * 1.4f));
    // At most two lines, and the scale of 1.0 keeps the letters from being squeezed to fit.
    g.drawFittedText (checkingConnection ? getCheckingText() : getHintText(), infoArea, juce::Justification::centred, 2,
                      1.0f);

    paintAvatar (g, avatarArea);
}

void KivLoginForm::resized()
{
    if (contentMade)
        layOut (getWidth());
}

// Places the parts from top to bottom, advancing past each one, and returns the total height for
// createContent. It can run again at any width, as avatarArea is cleared and rebuilt each time.
int KivLoginForm::layOut (int width)
{
    Rows rows (width);
    const auto labelWidth = juce::roundToInt (6.6f * (float)rows.w);

    titleArea = rows.at (rows.x0, rows.c, 2 * rows.r);
    rows.advance (2 * rows.r);
    rows.advance (rows.h);

    rows.formRow (userNameLabel, userNameEditor, labelWidth);
    rows.advance (rows.h);
    rows.formRow (passwordLabel, passwordEditor, labelWidth);

    avatarArea = {};

    if (auto* manager = forumManager.get(); manager != nullptr && manager->getAvatar().isValid())
    {
        const auto side = passwordEditor.getBottom() - userNameEditor.getY();
        // Read before the fields shrink, so the avatar ends where they used to end. With fields
        // 200 wide, a side of 60 and rows.w of 10, they become 130 wide and the avatar takes the
        // last 60, which leaves a gap of 10.
        const auto formerRight = userNameEditor.getRight();
        const auto narrowed = juce::jmax (0, userNameEditor.getWidth() - rows.w - side);

        userNameEditor.setSize (narrowed, userNameEditor.getHeight());
        passwordEditor.setSize (narrowed, passwordEditor.getHeight());
        avatarArea = { formerRight - side, userNameEditor.getY(), side, side };
    }

    rows.advance (rows.h);
    rememberToggle.setBounds (rows.at (rows.x0 + juce::jmin (rows.c, labelWidth), rememberWidth, rows.r));
    rows.advance (rows.r);

    // Starts 20 further left and is 40 wider, so the text gains room on both sides and stays
    // centred.
    infoArea = rows.at (rows.x0 - 20, rows.c + 40, rows.r);
    rows.advance (rows.r);
    rows.advance (rows.h);

    const auto linkHeight = juce::roundToInt (1.6f * (float)rows.u);

    for (auto* link : { &registerLink, &lostPasswordLink })
    {
        // The link gets twice its text's width, but no more than the row: a text of 120 in a row
        // of 300 gives 240, set in by (300 - 240) / 2 = 30.
        const auto linkWidth = juce::jmin (rows.c, 2 * textWidthOf (*link));
        link->setBounds (rows.at (rows.x0 + (rows.c - linkWidth) / 2, linkWidth, linkHeight));
        rows.advance (linkHeight);
    }

    return rows.buttons (loginButton, cancelButton);
}

} // namespace dori
