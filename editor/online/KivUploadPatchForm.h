#pragma once

#include "common/controls/AppComboBox.h"
#include "common/controls/AppLabel.h"
#include "common/controls/AppTextEditor.h"
#include "editor/online/KivBaseForumForm.h"
#include "editor/online/KivUploadPatchData.h"

namespace dori
{

/** The share form: it shows the patch of the device's current cell and asks for the name to share it with,
    the sound system it suits and comments, then hands the filled record to the forum manager's upload.
    A chain longer than 7 effects is shared only after the user agreed, since the smallest pedals cannot
    load it.
*/
class KivUploadPatchForm : public KivBaseForumForm
{
public:
    explicit KivUploadPatchForm (KivForumManager* manager);
    ~KivUploadPatchForm() override;

    /** Fills the record from the current device first; its failure text is the form's failure. */
    juce::Result createContent() override;

    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    /** Share: checks the fields, asks about long chains, uploads, and closes the form after a success. */
    void okButtonPressed();

    void paint (juce::Graphics&) override;
    void resized() override;

    KivUploadPatchData& getUploadData() { return uploadData; }

    cmn::AppLabel& getNameLabel() { return nameLabel; }
    cmn::AppTextEditor& getNameEditor() { return nameEditor; }
    cmn::AppLabel& getTargetLabel() { return targetLabel; }
    cmn::AppComboBox& getTargetBox() { return targetBox; }
    cmn::AppLabel& getCommentsLabel() { return commentsLabel; }
    juce::HyperlinkButton& getBBCodeLink() { return bbCodeLink; }
    cmn::AppTextEditor& getCommentsEditor() { return commentsEditor; }
    juce::TextButton& getShareButton() { return shareButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    juce::Rectangle<int> getTitleArea() const { return titleArea; }
    juce::Rectangle<int> getAvatarArea() const { return avatarArea; }
    juce::Rectangle<int> getUserNameArea() const { return userNameArea; }

    /** The title painted on top: the cell's label and the patch's name. */
    juce::String getTitleText() const;

    static const juce::String& getNameHint();
    static const juce::String& getCommentsHint();

    /** The question asked before sharing a chain of more than 7 effects, for the patch of this name. */
    static juce::String getLongChainQuestion (const juce::String& patchName);
    static juce::String getLongChainTitle() { return "Upload patch"; }

    /** The most effects a chain has that every pedal of the family can load. */
    static constexpr int maxEffectsForEveryPedal = 7;

private:
    /** Places everything for the width and answers the form's height for it. */
    int layOut (int width);

    KivUploadPatchData uploadData;
    juce::Rectangle<int> titleArea, avatarArea, userNameArea;
    cmn::AppLabel nameLabel;
    cmn::AppTextEditor nameEditor;
    cmn::AppLabel targetLabel;
    cmn::AppComboBox targetBox;
    cmn::AppLabel commentsLabel;
    Link bbCodeLink;
    cmn::AppTextEditor commentsEditor;
    juce::TextButton cancelButton{ "Cancel" };
    juce::TextButton shareButton{ "Share" };
    bool contentMade = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivUploadPatchForm)
};

} // namespace dori
