/*
 * Carries a shared patch from the device to the forum. createContent fills uploadData, sets up the
 * controls and raises contentMade, after which each resize runs layOut. The Share button and
 * Return in the name field both go through buttonClicked to okButtonPressed, which checks the
 * fields, completes uploadData and hands it to the manager's uploadPatch. layOut also stores the
 * title, avatar and user name rectangles that paint draws into. The manager may be missing at any
 * of these steps, so each one tests it before use.
 */
#include "editor/online/KivUploadPatchForm.h"
#include "common/app/AppBase.h"
#include "editor/document/KivDevice.h"
#include "editor/online/KivForumManager.h"

namespace dori
{

KivUploadPatchForm::KivUploadPatchForm (KivForumManager* manager)
    : KivBaseForumForm (manager)
    , bbCodeLink ("Smiles and BB-codes are supported", juce::URL (KivForumManager::getBBCodesHelpURL()))
{
}

// Also runs for a form whose createContent failed before the listeners were added; JUCE ignores
// the removal of a listener it does not hold.
KivUploadPatchForm::~KivUploadPatchForm()
{
    nameEditor.removeListener (this);
    shareButton.removeListener (this);
    cancelButton.removeListener (this);
}

// Shown in the name field and compared with its text. okButtonPressed also looks for the words
// "For example:" on their own, so a new wording of the hint has to be changed there too.
const juce::String& KivUploadPatchForm::getNameHint()
{
    static const juce::String hint ("For example: My SuperB patch");
    return hint;
}

const juce::String& KivUploadPatchForm::getCommentsHint()
{
    static const juce::String hint ("Please input comments here (instrument, pickups, bridge/neck, etc.)");
    return hint;
}

// The 7 is written out in the text, while the test that leads here uses maxEffectsForEveryPedal;
// the two must change together.
juce::String KivUploadPatchForm::getLongChainQuestion (const juce::String& patchName)
{
    return juce::String ("The patch \"_PATCH_NAME_\" contain more than 7 FX in the chain. V3e/V3Az users cannot use "
                         "it.\nWant to upload?")
        .replace ("_PATCH_NAME_", patchName);
}

juce::String KivUploadPatchForm::getTitleText() const
{
    return "Patch [ " + uploadData.cellNumberText + " ] " + uploadData.displayName;
}

juce::Result KivUploadPatchForm::createContent()
{
    // Stays null without a manager or a device manager and is passed on like that. A non-empty
    // text from fillFromDevice ends the creation before any control is added.
    KivDevice* device = nullptr;

    if (auto* manager = forumManager.get())
        if (auto* devices = manager->getDeviceManager())
            device = devices->getCurrentDevice().get();

    const auto error = uploadData.fillFromDevice (device);

    if (error.isNotEmpty())
        return juce::Result::fail (error);

    const auto b = getButtonHeight();

    for (auto* button : { &shareButton, &cancelButton })
    {
        button->setSize (3 * b, b);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    nameLabel.setText ("Share with name:", juce::dontSendNotification);
    targetLabel.setText ("Optimized for:", juce::dontSendNotification);
    commentsLabel.setText ("Patch comments:", juce::dontSendNotification);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (targetLabel);
    addAndMakeVisible (commentsLabel);

    // The hint is text in the field: it is selected whole whenever the field takes the focus, also when the
    // form opens with the focus there, so that the user's first key replaces it instead of adding to it.
    nameEditor.setText (getNameHint(), false);
    // Set by hand: setText with false sends no change message, so textEditorTextChanged does not
    // run for the hint.
    nameEditor.setSelectAllWhenFocused (true);
    nameEditor.addListener (this);
    addAndMakeVisible (nameEditor);

    targetBox.addItem ("Phones/Speaker", 1);
    targetBox.addItem ("Guitar Amp", 2);
    // The selected id itself is uploaded as text, "1" or "2", so renumbering the items changes
    // what the forum receives. JUCE keeps id 0 for "nothing selected".
    targetBox.setSelectedId (1, juce::dontSendNotification);
    addAndMakeVisible (targetBox);

    const auto font = cmn::AppBase::getLookAndFeel().defaultFont;
    bbCodeLink.setFont (font, false, juce::Justification::centred);
    // The width of 1 is only a start: changeWidthToFitText replaces it and keeps the height.
    // layOut sets the final box.
    bbCodeLink.setSize (1, juce::roundToInt (font.getHeight()));
    bbCodeLink.changeWidthToFitText();
    bbCodeLink.setJustificationType (juce::Justification::centredRight);
    bbCodeLink.setTooltip ("How to use BB-Codes");
    bbCodeLink.setWantsKeyboardFocus (false);
    addAndMakeVisible (bbCodeLink);

    // Not listened to: Return there starts a new line of the comments.
    commentsEditor.setMultiLine (true, true);
    commentsEditor.setReturnKeyStartsNewLine (true);
    commentsEditor.setReadOnly (false);
    commentsEditor.setScrollbarsShown (true);
    commentsEditor.setCaretVisible (true);
    commentsEditor.setPopupMenuEnabled (true);
    // A patch with a description offers it as the comments. Otherwise the hint stands there, and
    // okButtonPressed refuses it if it is left unchanged.
    commentsEditor.setText (uploadData.description.isNotEmpty() ? uploadData.description : getCommentsHint(), false);
    addAndMakeVisible (commentsEditor);

    // The last call for a control counts, so nameEditor ends with 1 and the order is name, Share,
    // Cancel, target, comments. The link is passed over because it takes no keyboard focus.
    shareButton.setExplicitFocusOrder (2);
    cancelButton.setExplicitFocusOrder (3);
    nameEditor.setExplicitFocusOrder (4);
    targetBox.setExplicitFocusOrder (5);
    bbCodeLink.setExplicitFocusOrder (6);
    commentsEditor.setExplicitFocusOrder (7);
    nameEditor.setExplicitFocusOrder (1);

    // Raised before setSize, whose call of resized would otherwise skip layOut. The height depends
    // on the width, so layOut runs once here just to give it.
    contentMade = true;
    const auto width = juce::roundToInt (48.0f * (float)cmn::AppBase::getCharWidthUnit());
    setSize (width, layOut (width));
    return juce::Result::ok();
}

void KivUploadPatchForm::buttonClicked (juce::Button* button)
{
    if (forumManager.get() == nullptr)
        return;

    if (button == &shareButton)
        okButtonPressed();
    else if (button == &cancelButton)
        closeDialog (0);
}

void KivUploadPatchForm::textEditorTextChanged (juce::TextEditor& editor)
{
    // A name the user typed is theirs: the focus coming back leaves it and its caret as they are.
    if (&editor == &nameEditor)
        nameEditor.setSelectAllWhenFocused (nameEditor.getText() == getNameHint());
}

// nameEditor is the only editor this form listens to, so the sender needs no check.
void KivUploadPatchForm::textEditorReturnKeyPressed (juce::TextEditor&)
{
    buttonClicked (&shareButton);
}

void KivUploadPatchForm::okButtonPressed()
{
    // A direct call does not pass buttonClicked's test, so the manager is tested here as well.
    if (forumManager.get() == nullptr)
    {
        closeDialog (0);
        return;
    }

    const auto title = nameEditor.getText().trim();

    // The hint, or a name still built on it, is no name the user chose.
    if (title.isEmpty() || title == getNameHint() || title.contains ("For example:"))
    {
        nameEditor.setText ({}, false);
        showFieldRequired (nameLabel.getText(), &nameEditor);
        return;
    }

    // Only the exact hint is refused here; unlike the name, comments that merely contain it are
    // accepted.
    const auto comments = commentsEditor.getText().trim();

    if (comments.isEmpty() || comments == getCommentsHint())
    {
        commentsEditor.setText ({}, false);
        showFieldRequired (commentsLabel.getText(), &commentsEditor);
        return;
    }

    // Written only once both fields have passed, and written again on each further try.
    uploadData.title = title;
    uploadData.comments = comments;
    uploadData.optimizedFor = juce::String (targetBox.getSelectedId());

    // The question and the upload run modal loops, in which a device change may close this form.
    juce::Component::SafePointer<KivUploadPatchForm> self (this);

    // A chain of 7 goes straight to the upload; 8 is the first length that asks.
    if (uploadData.getEffectCount() > maxEffectsForEveryPedal)
    {
        const auto agreed = juce::AlertWindow::showOkCancelBox (
            juce::MessageBoxIconType::WarningIcon, getLongChainTitle(), getLongChainQuestion (uploadData.cellName),
            "OK", "Cancel", nullptr, nullptr);

        // self is tested first, since the form may be gone. After a refusal it stays open with the
        // fields as they were.
        if (self == nullptr || ! agreed)
            return;
    }

    // Fetched only now, because the manager may have gone while the question was open.
    auto* manager = forumManager.get();

    if (manager == nullptr)
        return;

    const auto error = manager->uploadPatch (uploadData);

    // No member may be touched before this test; error is a local and outlives the form.
    if (self == nullptr)
        return;

    // A success closes with 1, where Cancel gives 0. After a failure the form stays open, so the
    // user can try again.
    if (error.isEmpty())
    {
        closeDialog (1);
        return;
    }

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        app->showErrorMessage (juce::Result::fail (error));
}

void KivUploadPatchForm::paint (juce::Graphics& g)
{
    paintBackground (g);

    const auto& lf = cmn::AppBase::getLookAndFeel();
    const auto font = lf.defaultFont;
    g.setColour (lf.textColour);

    g.setFont (font.withHeight (font.getHeight() * 1.75f));
    g.drawText (getTitleText(), titleArea, juce::Justification::centred, true);

    paintAvatar (g, avatarArea);

    // The area is empty unless layOut found a valid avatar, so the name appears only together with
    // the picture.
    if (! userNameArea.isEmpty())
    {
        const auto userName = forumManager.get() != nullptr ? forumManager->getUserName() : juce::String();
        g.setColour (lf.textColour);
        g.setFont (font);
        g.drawFittedText (userName, userNameArea, juce::Justification::centred, 2);
    }
}

void KivUploadPatchForm::resized()
{
    if (contentMade)
        layOut (getWidth());
}

int KivUploadPatchForm::layOut (int width)
{
    Rows rows (width);

    // Each area is taken at the current row before advance moves on by its height, so these pairs
    // must keep their order.
    titleArea = rows.at (rows.x0, rows.c, 2 * rows.r);
    rows.advance (2 * rows.r);
    rows.advance (rows.h);

    const auto labelWidth = juce::roundToInt (10.6f * (float)rows.w);
    rows.formRow (nameLabel, nameEditor, labelWidth);
    rows.advance (rows.h);
    rows.formRow (targetLabel, targetBox, labelWidth);
    rows.advance (rows.h);

    // The link sits in the bottom-right corner of the comments label's row. Its box is measured in a font a
    // quarter larger than the one it draws in, which leaves its right-justified text room to spare.
    const auto labelRow = rows.at (rows.x0 + 10, rows.f, rows.r);
    commentsLabel.setBounds (labelRow);

    const auto defaultFont = cmn::AppBase::getLookAndFeel().defaultFont;
    const auto boxFont = defaultFont.withHeight (defaultFont.getHeight() * 1.25f);
    const auto linkWidth = boxFont.getStringWidth (bbCodeLink.getButtonText());
    const auto linkHeight = juce::jmin (labelRow.getHeight(), juce::roundToInt (boxFont.getHeight()));
    bbCodeLink.setBounds (labelRow.getRight() - linkWidth, labelRow.getBottom() - linkHeight, linkWidth, linkHeight);
    rows.advance (rows.r);

    const auto g = juce::roundToInt (0.66f * (float)rows.w);
    // Inset by g on both sides: with rows.w at 10, g is 7 and the editor is 14 narrower than the
    // row.
    commentsEditor.setBounds (rows.at (rows.x0 + g, rows.c - 2 * g, 3 * rows.r));
    rows.advance (3 * rows.r);

    // Cleared first, so that an avatar that has gone leaves no old rectangle for paint.
    avatarArea = {};
    userNameArea = {};

    if (auto* manager = forumManager.get(); manager != nullptr && manager->getAvatar().isValid())
    {
        // With a title 400 wide and 80 high, q is 20 and s is 80: the avatar is 40 by 40 and ends
        // 20 before the title's right edge.
        const auto q = titleArea.getHeight() / 4;
        const auto s = juce::jmin (titleArea.getWidth(), titleArea.getHeight());
        avatarArea = { titleArea.getRight() + q - s, titleArea.getY() + q - rows.m, juce::jmax (0, s - 2 * q),
                       juce::jmax (0, titleArea.getHeight() - 2 * q) };

        // Widens the name's box equally on both sides to keep it centred under the avatar: with
        // rows.w at 10, k is 13 and a 40 wide avatar gets a box of 66.
        const auto k = juce::roundToInt (1.3f * (float)rows.w);
        userNameArea = { avatarArea.getX() - k, avatarArea.getBottom(), avatarArea.getWidth() + 2 * k, rows.r };
    }

    return rows.buttons (shareButton, cancelButton);
}

} // namespace dori
