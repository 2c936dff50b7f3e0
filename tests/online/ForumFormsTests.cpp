// The forum's sign-in and share forms, opened in call-outs as the forum manager opens them: the required-field
// bubble, the remembered sign-in, the keys, the target box, the long-chain question, the links through the URL
// opener, the closing of the dialog around a form and the form's goodbye to its manager. The sign-in form runs on
// a stand-in device manager; the share form on a virtual V3i in the program's main window. Nothing here reaches
// the network: the forum's address is a closed local port.

#include "common/app/AppBase.h"
#include "common/base/UrlOpener.h"
#include "common/controls/CallOutDialog.h"
#include "editor/app/KivStringEncryptor.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivLoginForm.h"
#include "editor/online/KivUploadPatchForm.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Snapshot.h"
#include "tests/support/StandInDeviceManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using dori::KivBaseForumForm;
using dori::KivLoginForm;
using dori::KivUploadPatchForm;

/** Opens the form as the forum manager does: remembered as the open form, its content made, and then either
    launched in a centred call-out under the title, or, when making the content failed, released again.
*/
template<class Form>
juce::Result openForm (dori::KivForumManager& forum, std::unique_ptr<Form> form, const juce::String& title,
                       juce::Component::SafePointer<Form>& shown)
{
    forum.setOpenForm (form.get());
    const auto result = form->createContent();

    if (result.failed())
    {
        form.reset();
        forum.setOpenForm (nullptr);
        return result;
    }

    shown = form.get();
    cmn::CallOutDialog::launch (title, form.release(), {});
    return result;
}

/** The required-field bubble on the desktop, or null. */
juce::BubbleMessageComponent* findBubble()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* bubble = dynamic_cast<juce::BubbleMessageComponent*> (desktop.getComponent (i)))
            if (bubble->getComponentID() == KivBaseForumForm::fieldRequiredBubbleId)
                return bubble;

    return nullptr;
}

int countBubbles()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (desktop.getComponent (i)->getComponentID() == KivBaseForumForm::fieldRequiredBubbleId)
            ++count;

    return count;
}

/** The bubbles own themselves; a test that is done with one deletes it as its timer would. */
void removeBubbles()
{
    while (auto* bubble = findBubble())
        delete bubble;
}

/** How many pixels of the image have the colour, each channel within the tolerance. */
int countPixelsOf (const juce::Image& image, juce::Colour colour, int tolerance)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);

            if (p.getAlpha() == 255 && std::abs (p.getRed() - colour.getRed()) <= tolerance &&
                std::abs (p.getGreen() - colour.getGreen()) <= tolerance &&
                std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }

    return count;
}

juce::StringArray buttonTextsOf (juce::Component& alert)
{
    juce::StringArray texts;

    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());

    return texts;
}

/** Clicks as a user does, with the display's pointer really over the target: the framework asks the display
    where the pointer is when something, such as the keyboard focus coming back to the window, makes a button
    look at its state again in the middle of the click.
*/
bool clickOn (juce::Component& target)
{
    const auto centre = target.getScreenBounds().getCentre();
    juce::Desktop::setMousePosition (centre);
    test::pumpMessagesUntil ([centre] { return juce::Desktop::getMousePosition() == centre; }, 2000);
    return test::PeerInput::click (target);
}

/** Answers every alert box of the title with the button, from inside the modal loop that shows it, and notes
    what it saw.
*/
class AlertAnswerer : private juce::Timer
{
public:
    AlertAnswerer (const juce::String& alertTitle, const juce::String& answer)
        : title (alertTitle)
        , button (answer)
    {
        startTimer (20);
    }

    ~AlertAnswerer() override { stopTimer(); }

    int asked = 0;
    juce::String message;
    juce::StringArray buttons;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;

private:
    void timerCallback() override
    {
        auto* alert = test::findAlert (title);

        if (alert == nullptr || ! alert->isShowing() || alert == answered.getComponent())
            return;

        ++asked;
        answered = alert;
        message = test::messageOf (alert);
        buttons = buttonTextsOf (*alert);
        icon = alert->getAlertType();
        alert->triggerButtonClick (button);
    }

    juce::String title, button;
    juce::Component::SafePointer<juce::AlertWindow> answered;
};

/** Closes an alert box of the title if one is open; the call-out around a form stays. */
void closeAlert (const juce::String& title)
{
    if (auto* alert = test::findAlert (title))
        alert->exitModalState (0);

    test::pumpMessagesUntil ([title] { return test::findAlert (title) == nullptr; }, 5000);
}

class ForumFormsTest : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        app->applyTheme (false);

        previousOpener = cmn::UrlOpener::setFunction (
            [this] (const juce::URL& url)
            {
                opened.add (url.toString (true));
                return true;
            });
    }

    void TearDown() override
    {
        closeBoxes();
        removeBubbles();
        standIn.reset();
        cmn::UrlOpener::setFunction (previousOpener);

        // The editor view and its device go before the program that made them.
        view.reset();
        device.reset();
        MainWindowFixture::TearDown();
    }

    /** Stores a session as an earlier run would have: remember-me and the enciphered user name and password. */
    void storeSession (bool remember, const juce::String& user, const juce::String& pass)
    {
        const dori::KivStringEncryptor cipher ("Vqm2Rzx");
        auto* settings = app->getSettings();
        settings->setValue ("forum.remember.me", remember);
        settings->setValue ("forum.token1", user.isEmpty() ? juce::String() : cipher.encrypt (user));
        settings->setValue ("forum.token2", pass.isEmpty() ? juce::String() : cipher.encrypt (pass));
    }

    /** A forum manager on a stand-in device manager whose current device is open or not. */
    dori::KivForumManager& standInForum (bool deviceOpen = true)
    {
        standIn = std::make_shared<test::StandInDeviceManager>();
        standInDevice = standIn->makeCurrent ("Vora V3i");
        standInDevice->open = deviceOpen;
        auto* forum = standIn->getForumManager();
        EXPECT_NE (forum, nullptr);
        return *forum;
    }

    KivLoginForm* openLoginForm (dori::KivForumManager& forum, int action = 1)
    {
        juce::Component::SafePointer<KivLoginForm> form;
        const auto result = openForm (forum, std::make_unique<KivLoginForm> (&forum, action), "LogIn", form);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return form.getComponent();
    }

    /** Opens the main window on a virtual V3i and answers its forum manager. */
    dori::KivForumManager* pedalForum()
    {
        if (! openEditorOn (layer->addZxNPedal ("V3i", "2.20") != nullptr, "Vora V3i", device, view))
            return nullptr;

        return manager->getForumManager();
    }

    KivUploadPatchForm* openShareForm (dori::KivForumManager& forum)
    {
        juce::Component::SafePointer<KivUploadPatchForm> form;
        const auto result = openForm (forum, std::make_unique<KivUploadPatchForm> (&forum), "Share patch online", form);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return form.getComponent();
    }

    /** Waits until a component has the keyboard focus, and answers it. */
    static juce::Component* focusedComponent (juce::Component* expected)
    {
        test::pumpMessagesUntil ([expected] { return juce::Component::getCurrentlyFocusedComponent() == expected; },
                                 5000);
        return juce::Component::getCurrentlyFocusedComponent();
    }

    /** Whether an upload or a sign-in was asked of the forum manager: it fails here (the forum's address is a
        closed port), and the form shows the failure in an error box.
    */
    static bool anErrorBoxFollows (int timeoutMs = 5000)
    {
        return test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; }, timeoutMs);
    }

    // The forum is a port that nothing serves: whatever a form sends fails at once, never on the network.
    test::ScopedEnvironment forumAddress{ "CORVANE_FORUM_URL", juce::String ("http://127.0.0.1:1") };
    juce::StringArray opened;
    cmn::UrlOpener::Function previousOpener;
    std::shared_ptr<test::StandInDeviceManager> standIn;
    std::shared_ptr<test::StandInDevice> standInDevice;
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
};

//==============================================================================
TEST_F (ForumFormsTest, AnEmptySignInFieldIsFocusedAndNamedInARedBubbleTheUserNameFirst)
{
    struct Case
    {
        const char* user;
        const char* pass;
        const char* expected;
        bool onPassword;
    };

    const Case cases[] = {
        { "   ", "six strings", "The field \"Username\" is required", false },
        { "", "", "The field \"Username\" is required", false },
        { " \t ", "   ", "The field \"Username\" is required", false },
        { "guitarist", "  ", "The field \"Password\" is required", true },
        { "guitarist", "", "The field \"Password\" is required", true },
    };

    auto& forum = standInForum();
    auto* form = openLoginForm (forum);
    ASSERT_NE (form, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("user '") + c.user + "', password '" + c.pass + "'");
        form->getUserNameEditor().setText (c.user);
        form->getPasswordEditor().setText (c.pass);

        ASSERT_TRUE (clickOn (form->getLoginButton()));
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return findBubble() != nullptr; }));

        auto* bubble = findBubble();
        EXPECT_EQ (bubble->getTitle(), c.expected);
        EXPECT_EQ (countBubbles(), 1);
        EXPECT_TRUE (bubble->isOnDesktop());
        EXPECT_TRUE (bubble->isAlwaysOnTop());

        // The text is painted in the red of the message, and in nothing else of that colour.
        const auto picture = test::snapshotOf (*bubble);
        EXPECT_GT (countPixelsOf (picture, juce::Colour (229, 20, 0), 2), 5);

        juce::Component* field = c.onPassword ? &form->getPasswordEditor() : &form->getUserNameEditor();
        EXPECT_EQ (focusedComponent (field), field);

        // Nothing was sent: the form is still open and nobody signed in.
        test::pumpMessages (50);
        EXPECT_EQ (test::findAlert ("Error"), nullptr);
        EXPECT_EQ (cmn::CallOutDialog::getOpenCount(), 1);
        EXPECT_FALSE (forum.isSignedIn());
        removeBubbles();
    }
}

TEST_F (ForumFormsTest, TheRequiredFieldBubbleGoesAtAMouseClickOrAfterSixSeconds)
{
    auto& forum = standInForum();
    auto* form = openLoginForm (forum);
    ASSERT_NE (form, nullptr);

    // A click anywhere ends it.
    form->showFieldRequired ("Username:", &form->getUserNameEditor());
    ASSERT_NE (findBubble(), nullptr);
    test::pumpMessages (200);
    ASSERT_TRUE (clickOn (form->getRememberToggle()));
    EXPECT_TRUE (test::pumpMessagesUntil ([] { return findBubble() == nullptr; }, 3000));

    // Left alone it stays its 6000 ms, then fades and deletes itself. Without a field it points at the form.
    const auto shown = juce::Time::getMillisecondCounterHiRes();
    form->showFieldRequired ("Password:", nullptr);
    ASSERT_NE (findBubble(), nullptr);
    EXPECT_EQ (findBubble()->getTitle(), "The field \"Password\" is required");
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return findBubble() == nullptr; }, 30000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - shown, 6000.0 - 100.0);
}

TEST_F (ForumFormsTest, ARememberedUserFindsTheFieldsFilledAndStartsOnLoginOthersStartOnTheUserName)
{
    struct Case
    {
        bool remember;
        const char* user;
        const char* pass;
        bool filled;
        bool focusOnLogin;
    };

    const Case cases[] = {
        { true, "guitarist", "six strings", true, true },
        { false, "guitarist", "six strings", false, false },
        { true, "", "", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("remember ") + (c.remember ? "on" : "off") + ", user '" + c.user + "'");
        storeSession (c.remember, c.user, c.pass);
        auto& forum = standInForum();
        auto* form = openLoginForm (forum);
        ASSERT_NE (form, nullptr);

        EXPECT_EQ (form->getRememberToggle().getToggleState(), c.remember);
        EXPECT_EQ (form->getUserNameEditor().getText(), c.filled ? c.user : "");
        EXPECT_EQ (form->getPasswordEditor().getText(), c.filled ? c.pass : "");
        EXPECT_EQ (form->getPasswordEditor().getPasswordCharacter(), (juce::juce_wchar)'*');

        juce::Component* expected =
            c.focusOnLogin ? static_cast<juce::Component*> (&form->getLoginButton()) : &form->getUserNameEditor();
        EXPECT_EQ (focusedComponent (expected), expected);

        closeBoxes();
        standIn.reset();
    }
}

TEST_F (ForumFormsTest, ReturnInEitherSignInFieldPressesLoginAndEscapeIsLeftToTheCallOut)
{
    auto& forum = standInForum();
    auto* form = openLoginForm (forum);
    ASSERT_NE (form, nullptr);

    struct Case
    {
        const char* user;
        const char* pass;
        bool inPassword;
        const char* expected;
    };

    const Case cases[] = {
        { "", "", false, "The field \"Username\" is required" },
        { "guitarist", "", true, "The field \"Password\" is required" },
        { "", "", true, "The field \"Username\" is required" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("Return in the ") + (c.inPassword ? "password" : "user name"));
        form->getUserNameEditor().setText (c.user);
        form->getPasswordEditor().setText (c.pass);
        auto& field = c.inPassword ? form->getPasswordEditor() : form->getUserNameEditor();
        field.grabKeyboardFocus();
        ASSERT_EQ (focusedComponent (&field), &field);

        test::PeerInput::pressKey (field, juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return findBubble() != nullptr; }));
        EXPECT_EQ (findBubble()->getTitle(), c.expected);
        removeBubbles();
    }

    // With both filled Return signs in: the sign-in fails here, and its error box shows, the form staying open.
    form->getUserNameEditor().setText ("guitarist");
    form->getPasswordEditor().setText ("six strings");
    form->getPasswordEditor().grabKeyboardFocus();
    ASSERT_EQ (focusedComponent (&form->getPasswordEditor()), &form->getPasswordEditor());
    test::PeerInput::pressKey (form->getPasswordEditor(), juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (anErrorBoxFollows());
    EXPECT_TRUE (test::messageOf (test::findAlert ("Error")).isNotEmpty());
    closeAlert ("Error");
    EXPECT_EQ (cmn::CallOutDialog::getOpenCount(), 1);
    EXPECT_EQ (form->getUserNameEditor().getText(), "guitarist");
    EXPECT_FALSE (forum.isSignedIn());

    // The form's own Escape handler does nothing; the text stays as typed.
    form->textEditorEscapeKeyPressed (form->getUserNameEditor());
    test::pumpMessages (50);
    EXPECT_EQ (cmn::CallOutDialog::getOpenCount(), 1);
    EXPECT_EQ (form->getUserNameEditor().getText(), "guitarist");
}

TEST_F (ForumFormsTest, LoginWithoutAnOpenDeviceClosesTheFormWithoutSigningIn)
{
    auto& forum = standInForum (false);
    juce::Component::SafePointer<KivLoginForm> form (openLoginForm (forum));
    ASSERT_NE (form, nullptr);

    form->getUserNameEditor().setText ("guitarist");
    form->getPasswordEditor().setText ("six strings");
    ASSERT_TRUE (clickOn (form->getLoginButton()));

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return form == nullptr && cmn::CallOutDialog::getOpenCount() == 0; }));
    test::pumpMessages (100);
    EXPECT_EQ (findBubble(), nullptr);
    EXPECT_EQ (test::findAlert ("Error"), nullptr);
    EXPECT_FALSE (forum.isSignedIn());
    EXPECT_EQ (forum.getOpenForm(), nullptr);
}

TEST_F (ForumFormsTest, TheLinksOpenTheirForumPagesThroughTheOpenerAndNothingButWebAddresses)
{
    auto& forum = standInForum();
    auto* form = openLoginForm (forum);
    ASSERT_NE (form, nullptr);

    struct Case
    {
        juce::HyperlinkButton* link;
        const char* text;
        const char* tooltip;
        juce::String address;
    };

    const Case cases[] = {
        { &form->getRegisterLink(), "Register account...", "Register account",
          dori::KivForumManager::getRegisterURL() },
        { &form->getLostPasswordLink(), "I forgot my password...", "I forgot my password",
          dori::KivForumManager::getLostPasswordURL() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (c.link->getButtonText(), c.text);
        EXPECT_EQ (c.link->getTooltip(), c.tooltip);
        EXPECT_TRUE (c.address.startsWith ("http"));

        opened.clear();
        ASSERT_TRUE (clickOn (*c.link));
        test::pumpMessages (50);
        EXPECT_EQ (opened, juce::StringArray (c.address));
    }

    // An address of any other kind never reaches the opener, nor a shell.
    const char* const refused[] = { "file:///etc/passwd", "javascript:alert(1)", "ftp://forum.example/x",
                                    "\"; rm -rf ~; \"" };

    for (const auto* address : refused)
    {
        SCOPED_TRACE (address);
        KivBaseForumForm::Link link ("link...", juce::URL (address));
        link.setBounds (0, 0, 100, 20);
        form->addAndMakeVisible (link);
        opened.clear();
        ASSERT_TRUE (clickOn (link));
        test::pumpMessages (50);
        EXPECT_TRUE (opened.isEmpty());
        form->removeChildComponent (&link);
    }
}

TEST_F (ForumFormsTest, AFormThatGoesClearsTheManagersOpenFormOnlyWhenItIsTheOpenOne)
{
    auto& forum = standInForum();
    juce::Component::SafePointer<KivLoginForm> form (openLoginForm (forum));
    ASSERT_NE (form, nullptr);
    EXPECT_EQ (forum.getOpenForm(), form.getComponent());

    // Another form going leaves the shown one registered.
    std::make_unique<KivLoginForm> (&forum, 0).reset();
    EXPECT_EQ (forum.getOpenForm(), form.getComponent());

    ASSERT_TRUE (clickOn (form->getCancelButton()));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return form == nullptr; }));
    EXPECT_EQ (forum.getOpenForm(), nullptr);
    EXPECT_EQ (cmn::CallOutDialog::getOpenCount(), 0);
    EXPECT_FALSE (forum.isSignedIn());
}

TEST_F (ForumFormsTest, AfterTheForumManagerIsGoneTheButtonsAndReturnDoNothingAndTheFormStillGoesCleanly)
{
    auto& forum = standInForum();
    juce::Component::SafePointer<KivLoginForm> form (openLoginForm (forum));
    ASSERT_NE (form, nullptr);
    form->getUserNameEditor().setText ("");

    standIn.reset();
    ASSERT_EQ (form->getForumManager(), nullptr);

    ASSERT_TRUE (clickOn (form->getCancelButton()));
    ASSERT_TRUE (clickOn (form->getLoginButton()));
    form->textEditorReturnKeyPressed (form->getUserNameEditor());
    test::pumpMessages (100);
    EXPECT_NE (form, nullptr);
    EXPECT_EQ (cmn::CallOutDialog::getOpenCount(), 1);
    EXPECT_EQ (findBubble(), nullptr);

    closeBoxes();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return form == nullptr; }));
}

TEST_F (ForumFormsTest, CloseDialogEndsADialogWindowWithTheResultElseDismissesTheCallOutElseDoesNothing)
{
    auto& forum = standInForum();

    // In a dialog window: its modal state ends with the result.
    for (const int result : { 0, 1 })
    {
        SCOPED_TRACE (result);
        KivLoginForm form (&forum, 0);
        ASSERT_TRUE (form.createContent().wasOk());
        juce::DialogWindow dialog ("LogIn", juce::Colours::grey, true, true);
        dialog.setContentNonOwned (&form, true);

        int ended = -1;
        dialog.enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { ended = r; }), false);
        form.closeDialog (result);
        EXPECT_FALSE (dialog.isCurrentlyModal());
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ended != -1; }, 2000));
        EXPECT_EQ (ended, result);
        dialog.clearContentComponent();
    }

    // In a call-out: the call-out is dismissed, and the form goes with it.
    {
        juce::Component::SafePointer<KivLoginForm> form (openLoginForm (forum));
        ASSERT_NE (form, nullptr);
        form->closeDialog (1);
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return form == nullptr; }));
        EXPECT_EQ (cmn::CallOutDialog::getOpenCount(), 0);
    }

    // In neither: nothing happens to what holds it.
    {
        juce::Component holder;
        holder.setSize (800, 600);
        holder.addToDesktop (0);
        holder.enterModalState (false);
        KivLoginForm form (&forum, 0);
        ASSERT_TRUE (form.createContent().wasOk());
        holder.addAndMakeVisible (form);
        form.closeDialog (1);
        test::pumpMessages (50);
        EXPECT_TRUE (holder.isCurrentlyModal());
        EXPECT_TRUE (holder.isOnDesktop());
        holder.exitModalState (0);
        holder.removeChildComponent (&form);
    }
}

TEST_F (ForumFormsTest, TheSignInFormLaysItsRowsOutByTheFontUnitsAtAnyWidth)
{
    auto& forum = standInForum();
    auto* form = openLoginForm (forum);
    ASSERT_NE (form, nullptr);

    const auto u = cmn::AppBase::getFontHeightUnit();
    const auto w = cmn::AppBase::getCharWidthUnit();
    const auto m = juce::roundToInt (0.6f * (float)u);
    const auto r = juce::roundToInt (1.7f * (float)u);
    const auto b = juce::roundToInt (1.8f * (float)u);

    EXPECT_EQ (form->getWidth(), juce::roundToInt (42.6f * (float)w));

    auto& login = form->getLoginButton();
    auto& cancel = form->getCancelButton();
    auto& user = form->getUserNameEditor();
    auto& pass = form->getPasswordEditor();
    const auto avatar = form->getAvatarArea();

    // The buttons: 3b x b on one row, Login first, half a button apart, centred, the form ending 2m below them.
    EXPECT_EQ (login.getBounds().getHeight(), b);
    EXPECT_EQ (login.getWidth(), 3 * b);
    EXPECT_EQ (cancel.getWidth(), 3 * b);
    EXPECT_EQ (cancel.getY(), login.getY());
    EXPECT_EQ (cancel.getX() - login.getRight(), 3 * b / 2);
    EXPECT_NEAR (login.getX() - 0, form->getWidth() - cancel.getRight(), 2);
    EXPECT_EQ (form->getHeight(), cancel.getBottom() + 2 * m);

    // The avatar: a square as high as both field rows, beside them with a gap of w.
    EXPECT_FALSE (avatar.isEmpty());
    EXPECT_EQ (avatar.getWidth(), avatar.getHeight());
    EXPECT_EQ (avatar.getY(), user.getY());
    EXPECT_EQ (avatar.getBottom(), pass.getBottom());
    EXPECT_EQ (avatar.getX() - user.getRight(), w);
    EXPECT_EQ (pass.getWidth(), user.getWidth());
    EXPECT_EQ (user.getHeight(), r);

    // Title above the fields, the hint below Remember me, the links centred below it, all above the buttons.
    EXPECT_LT (form->getTitleArea().getBottom(), user.getY());
    EXPECT_EQ (form->getTitleArea().getHeight(), 2 * r);
    EXPECT_LT (form->getRememberToggle().getBottom(), form->getInfoArea().getY() + 1);
    EXPECT_LE (form->getInfoArea().getBottom(), form->getRegisterLink().getY());
    EXPECT_EQ (form->getLostPasswordLink().getY(), form->getRegisterLink().getBottom());
    EXPECT_LE (form->getLostPasswordLink().getBottom(), login.getY());
    EXPECT_NEAR (form->getRegisterLink().getBounds().getCentreX(), form->getWidth() / 2, 2);

    // Wider, the fields take the room; narrower down to nothing, no size goes below zero.
    const auto userWidth = user.getWidth();
    form->setSize (form->getWidth() + 100, form->getHeight());
    EXPECT_EQ (user.getWidth(), userWidth + 100);

    for (const int width : { 200, 40, 10, 0 })
    {
        SCOPED_TRACE (width);
        form->setSize (width, form->getHeight());

        for (auto* child : form->getChildren())
        {
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
        }

        EXPECT_GE (form->getAvatarArea().getWidth(), 0);
    }
}

//==============================================================================
TEST_F (ForumFormsTest, AShareFormWhoseRecordCannotBeFilledFailsWithItsTextAndMakesNoControls)
{
    auto& forum = standInForum();
    standIn->getCurrentDevice().reset();

    auto form = std::make_unique<KivUploadPatchForm> (&forum);
    const auto result = form->createContent();
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Unable to read the device data");
    EXPECT_EQ (form->getNumChildComponents(), 0);
}

TEST_F (ForumFormsTest, TheShareFormShowsTheCellsPatchWithItsHintsTargetsAndLinkAndStartsOnTheName)
{
    auto* forum = pedalForum();
    ASSERT_NE (forum, nullptr);
    auto* form = openShareForm (*forum);
    ASSERT_NE (form, nullptr);

    const auto& record = form->getUploadData();
    EXPECT_EQ (form->getTitleText(), "Patch [ " + record.cellNumberText + " ] " + record.displayName);
    EXPECT_EQ (form->getNameLabel().getText(), "Share with name:");
    EXPECT_EQ (form->getTargetLabel().getText(), "Optimized for:");
    EXPECT_EQ (form->getCommentsLabel().getText(), "Patch comments:");
    EXPECT_EQ (form->getNameEditor().getText(), "For example: My SuperB patch");
    EXPECT_EQ (form->getCommentsEditor().getText(),
               record.description.isNotEmpty()
                   ? record.description
                   : juce::String ("Please input comments here (instrument, pickups, bridge/neck, etc.)"));
    EXPECT_TRUE (form->getCommentsEditor().isMultiLine());
    EXPECT_TRUE (form->getCommentsEditor().getReturnKeyStartsNewLine());
    EXPECT_EQ (form->getShareButton().getButtonText(), "Share");
    EXPECT_EQ (form->getCancelButton().getButtonText(), "Cancel");

    auto& box = form->getTargetBox();
    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemText (0), "Phones/Speaker");
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemText (1), "Guitar Amp");
    EXPECT_EQ (box.getItemId (1), 2);
    EXPECT_EQ (box.getSelectedId(), 1);

    EXPECT_EQ (focusedComponent (&form->getNameEditor()), &form->getNameEditor());

    // The link sits at the right end of the comments label's row and opens the forum's help page.
    auto& link = form->getBBCodeLink();
    EXPECT_EQ (link.getButtonText(), "Smiles and BB-codes are supported");
    EXPECT_EQ (link.getTooltip(), "How to use BB-Codes");
    EXPECT_FALSE (link.getWantsKeyboardFocus());
    EXPECT_EQ (link.getRight(), form->getCommentsLabel().getRight());
    EXPECT_EQ (link.getBottom(), form->getCommentsLabel().getBottom());
    opened.clear();
    ASSERT_TRUE (clickOn (link));
    test::pumpMessages (50);
    EXPECT_EQ (opened, juce::StringArray (dori::KivForumManager::getBBCodesHelpURL()));

    // Width and rows: the comments below their label, the avatar and the user name in the title's right end.
    const auto w = cmn::AppBase::getCharWidthUnit();
    const auto r = juce::roundToInt (1.7f * (float)cmn::AppBase::getFontHeightUnit());
    EXPECT_EQ (form->getWidth(), juce::roundToInt (48.0f * (float)w));
    EXPECT_EQ (form->getCommentsEditor().getY(), form->getCommentsLabel().getBottom());
    EXPECT_EQ (form->getCommentsEditor().getHeight(), 3 * r);
    EXPECT_LT (form->getCommentsEditor().getBottom(), form->getShareButton().getY());
    EXPECT_LT (form->getTargetBox().getBottom(), form->getCommentsLabel().getY());
    const auto avatar = form->getAvatarArea();
    EXPECT_FALSE (avatar.isEmpty());
    EXPECT_LE (avatar.getRight(), form->getTitleArea().getRight());
    EXPECT_EQ (form->getUserNameArea().getY(), avatar.getBottom());
    EXPECT_EQ (form->getUserNameArea().getCentreX(), avatar.getCentreX());
}

TEST_F (ForumFormsTest, AShareNameOrCommentsThatAreStillTheHintsAreRefusedAndTheFieldEmptied)
{
    auto* forum = pedalForum();
    ASSERT_NE (forum, nullptr);
    auto* form = openShareForm (*forum);
    ASSERT_NE (form, nullptr);

    const auto commentsHint = juce::String ("Please input comments here (instrument, pickups, bridge/neck, etc.)");

    struct Case
    {
        juce::String name, comments;
        const char* expected; // empty: accepted
        bool onComments;
    };

    const Case cases[] = {
        { "For example: My SuperB patch", "Bridge pickup", "The field \"Share with name\" is required", false },
        { "   ", "Bridge pickup", "The field \"Share with name\" is required", false },
        { "For example: Crunch", "Bridge pickup", "The field \"Share with name\" is required", false },
        { "Crunch (For example: mine)", "Bridge pickup", "The field \"Share with name\" is required", false },
        { "Crunch", commentsHint, "The field \"Patch comments\" is required", true },
        { "Crunch", "  " + commentsHint + "\n", "The field \"Patch comments\" is required", true },
        { "Crunch", " \n ", "The field \"Patch comments\" is required", true },
        { "  Crunch ", "Neck pickup. " + commentsHint, "", false },
    };

    // Short enough to be shared without the long-chain question.
    form->getUploadData().effectCount = 3;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("name '" + c.name + "', comments '" + c.comments + "'");
        form->getNameEditor().setText (c.name);
        form->getCommentsEditor().setText (c.comments);
        ASSERT_TRUE (clickOn (form->getShareButton()));

        if (juce::String (c.expected).isEmpty())
        {
            // Accepted: the record holds the trimmed texts and the upload was asked for.
            EXPECT_TRUE (anErrorBoxFollows());
            EXPECT_EQ (findBubble(), nullptr);
            EXPECT_EQ (form->getUploadData().title, c.name.trim());
            EXPECT_EQ (form->getUploadData().comments, c.comments.trim());
            closeAlert ("Error");
            continue;
        }

        ASSERT_TRUE (test::pumpMessagesUntil ([] { return findBubble() != nullptr; }));
        EXPECT_EQ (findBubble()->getTitle(), c.expected);
        EXPECT_GT (countPixelsOf (test::snapshotOf (*findBubble()), juce::Colour (229, 20, 0), 2), 5);

        auto& field = c.onComments ? form->getCommentsEditor() : form->getNameEditor();
        EXPECT_EQ (field.getText(), "");
        EXPECT_EQ (focusedComponent (&field), &field);

        // The other field is left as it was, and nothing was sent.
        if (c.onComments)
            EXPECT_EQ (form->getNameEditor().getText(), c.name);
        else
            EXPECT_EQ (form->getCommentsEditor().getText(), c.comments);

        test::pumpMessages (50);
        EXPECT_EQ (test::findAlert ("Error"), nullptr);
        removeBubbles();
    }
}

TEST_F (ForumFormsTest, ANameTypedWhereTheHintStandsReplacesItAndIsTheNameShared)
{
    auto* forum = pedalForum();
    ASSERT_NE (forum, nullptr);

    // Keys as the window hands them over, each with the character it types.
    const auto type = [] (juce::Component& onWindow, const juce::String& text)
    {
        for (const auto c : text)
            test::PeerInput::pressKey (onWindow, juce::KeyPress ((int)c, {}, c));

        test::pumpMessages (50);
    };

    struct Case
    {
        const char* how;
        bool clickFromTheComments; // else typed at once, in the field that has the focus when the form opens
    };

    for (const auto& c : { Case{ "at once", false }, Case{ "after a click from the comments", true } })
    {
        SCOPED_TRACE (c.how);
        juce::Component::SafePointer<KivUploadPatchForm> form (openShareForm (*forum));
        ASSERT_NE (form, nullptr);
        form->getUploadData().effectCount = 3;
        auto& name = form->getNameEditor();
        ASSERT_EQ (name.getText(), KivUploadPatchForm::getNameHint());

        if (c.clickFromTheComments)
        {
            ASSERT_TRUE (clickOn (form->getCommentsEditor()));
            ASSERT_EQ (focusedComponent (&form->getCommentsEditor()), &form->getCommentsEditor());
            ASSERT_TRUE (clickOn (name));
        }

        ASSERT_EQ (focusedComponent (&name), &name);
        type (name, "Slap");

        // The user's own name is no hint: when the field takes the focus again, a click puts the caret after
        // it, and typing goes on.
        ASSERT_TRUE (clickOn (form->getCommentsEditor()));
        ASSERT_EQ (focusedComponent (&form->getCommentsEditor()), &form->getCommentsEditor());
        form->getCommentsEditor().setText ("Bridge pickup");
        ASSERT_TRUE (clickOn (name));
        ASSERT_EQ (focusedComponent (&name), &name);
        type (name, " Test");
        EXPECT_EQ (name.getText(), "Slap Test");

        ASSERT_TRUE (clickOn (form->getShareButton()));
        EXPECT_TRUE (anErrorBoxFollows());
        EXPECT_EQ (findBubble(), nullptr);
        ASSERT_NE (form, nullptr);
        EXPECT_EQ (form->getUploadData().title, "Slap Test");
        closeAlert ("Error");
        removeBubbles();
        closeBoxes();
    }
}

TEST_F (ForumFormsTest, ReturnInTheShareNameSharesAndReturnInTheCommentsAddsALine)
{
    auto* forum = pedalForum();
    ASSERT_NE (forum, nullptr);
    auto* form = openShareForm (*forum);
    ASSERT_NE (form, nullptr);

    auto& comments = form->getCommentsEditor();
    comments.setText ("Bridge pickup");

    // The editor's text value catches up with setText on a later message; a key before that would be undone.
    test::pumpMessages (50);
    comments.grabKeyboardFocus();
    ASSERT_EQ (focusedComponent (&comments), &comments);
    comments.moveCaretToEnd();
    test::PeerInput::pressKey (comments, juce::KeyPress (juce::KeyPress::returnKey));
    test::pumpMessages (100);
    EXPECT_EQ (comments.getText(), "Bridge pickup\n");
    EXPECT_EQ (findBubble(), nullptr);
    EXPECT_EQ (test::findAlert ("Error"), nullptr);

    // In the name field Return is Share: the hint still there is refused.
    auto& name = form->getNameEditor();
    name.grabKeyboardFocus();
    ASSERT_EQ (focusedComponent (&name), &name);
    test::PeerInput::pressKey (name, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return findBubble() != nullptr; }));
    EXPECT_EQ (findBubble()->getTitle(), "The field \"Share with name\" is required");
}

TEST_F (ForumFormsTest, TheTargetBoxGivesOneForPhonesAndTwoForAGuitarAmp)
{
    auto* forum = pedalForum();
    ASSERT_NE (forum, nullptr);
    auto* form = openShareForm (*forum);
    ASSERT_NE (form, nullptr);

    struct Case
    {
        int id;
        const char* expected;
    };

    for (const auto& c : { Case{ 2, "2" }, Case{ 1, "1" } })
    {
        SCOPED_TRACE (c.expected);
        form->getTargetBox().setSelectedId (c.id);
        form->getNameEditor().setText ("Crunch");
        form->getCommentsEditor().setText ("Bridge pickup");
        form->getUploadData().effectCount = 3;
        ASSERT_TRUE (clickOn (form->getShareButton()));
        EXPECT_TRUE (anErrorBoxFollows());
        EXPECT_EQ (form->getUploadData().optimizedFor, c.expected);
        closeAlert ("Error");
    }
}

TEST_F (ForumFormsTest, AChainOfMoreThanSevenEffectsIsSharedOnlyAfterTheUserAgreed)
{
    auto* forum = pedalForum();
    ASSERT_NE (forum, nullptr);
    juce::Component::SafePointer<KivUploadPatchForm> form (openShareForm (*forum));
    ASSERT_NE (form, nullptr);

    struct Case
    {
        int effects;
        const char* answer;
        bool asks;
        bool sent;
    };

    const Case cases[] = {
        { 7, "OK", false, true },      { 8, "Cancel", true, false }, { 8, "OK", true, true },
        { 12, "Cancel", true, false }, { 0, "OK", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.effects) + " effects, answered " + c.answer);
        form->getNameEditor().setText ("Wall of Fuzz");
        form->getCommentsEditor().setText ("Neck pickup");
        form->getUploadData().effectCount = c.effects;
        form->getUploadData().cellName = "Fuzz \"Wall\"";

        AlertAnswerer answerer ("Upload patch", c.answer);
        ASSERT_TRUE (clickOn (form->getShareButton()));

        if (c.asks)
        {
            EXPECT_EQ (answerer.asked, 1);
            EXPECT_EQ (answerer.message, "The patch \"Fuzz \"Wall\"\" contain more than 7 FX in the chain. V3e/V3Az "
                                         "users cannot use it.\nWant to upload?");
            EXPECT_EQ (answerer.buttons, juce::StringArray ("OK", "Cancel"));
            EXPECT_EQ (answerer.icon, juce::MessageBoxIconType::WarningIcon);
        }
        else
        {
            test::pumpMessages (100);
            EXPECT_EQ (answerer.asked, 0);
        }

        if (c.sent)
        {
            EXPECT_TRUE (anErrorBoxFollows());
            closeAlert ("Error");
        }
        else
        {
            test::pumpMessages (300);
            EXPECT_EQ (test::findAlert ("Error"), nullptr);
        }

        // The form stays open either way: after Cancel, and after the failed upload.
        ASSERT_NE (form, nullptr);
        EXPECT_EQ (cmn::CallOutDialog::getOpenCount(), 1);
        EXPECT_EQ (form->getNameEditor().getText(), "Wall of Fuzz");
    }
}

//==============================================================================
TEST_F (ForumFormsTest, BothFormsPaintTheirTitlesOnTheBarBackgroundInBothThemes)
{
    storeSession (true, "guitarist", "six strings");
    auto* pedal = pedalForum();
    ASSERT_NE (pedal, nullptr);

    for (const bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        app->applyTheme (dark);
        const auto& lf = cmn::AppBase::getLookAndFeel();
        const auto theme = juce::String (dark ? "dark" : "light");

        {
            auto& forum = standInForum();
            juce::Component::SafePointer<KivLoginForm> form (openLoginForm (forum));
            ASSERT_NE (form, nullptr);
            test::pumpMessages (100);

            const auto picture = test::snapshotOf (*form);
            EXPECT_EQ (picture.getPixelAt (1, 1), lf.barBackgroundColour);
            EXPECT_GT (countPixelsOf (picture.getClippedImage (form->getTitleArea()), lf.textColour, 8), 20);
            test::writeSnapshot (test::snapshotOf (*form->getParentComponent()), "forum-sign-in-" + theme);

            closeBoxes();
            standIn.reset();
        }

        {
            juce::Component::SafePointer<KivUploadPatchForm> form (openShareForm (*pedal));
            ASSERT_NE (form, nullptr);
            test::pumpMessages (100);

            const auto picture = test::snapshotOf (*form);
            EXPECT_EQ (picture.getPixelAt (1, 1), lf.barBackgroundColour);
            EXPECT_GT (countPixelsOf (picture.getClippedImage (form->getTitleArea()), lf.textColour, 8), 20);
            test::writeSnapshot (test::snapshotOf (*form->getParentComponent()), "forum-share-" + theme);

            // The bubble too, as it shows next to the name.
            ASSERT_TRUE (clickOn (form->getShareButton()));
            ASSERT_TRUE (test::pumpMessagesUntil ([] { return findBubble() != nullptr; }));
            test::writeSnapshot (test::snapshotOf (*findBubble()), "forum-field-required-" + theme);
            removeBubbles();
            closeBoxes();
        }
    }

    app->applyTheme (false);
}

} // namespace
