/*
 * Checks which colour a theme gives for a framework colour id, depending on the id and on the
 * component that asks. Ids fall into three groups: those answered from the palette, those no
 * painter should need, which give magenta, and those not listed at all, which give red. A
 * component that is not opaque gets transparent white for background ids instead. The tests ask
 * the two themes directly, or go through components to show that these reach the same answers by
 * way of their own, their parent's or the default look and feel.
 */
#include "common/ui/ColourLookup.h"
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"

#include <gtest/gtest.h>

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{

const juce::Colour magenta (0xFFFF00FF);
const juce::Colour red (0xFFFF0000);
// Fully transparent, but with white in the colour channels. Colours compare by all four channels,
// so this is not equal to transparentBlack.
const juce::Colour transparentWhite (0x00FFFFFF);

using Member = juce::Colour cmn::BaseLookAndFeel::*;

// Pairs an id with the palette member that answers it. The pointer to member names a field without
// naming an object, so one row serves both themes.
struct PaletteAnswer
{
    int id;
    Member member; // null: transparent white
};

// These answers hold for an opaque component or for no component. Background ids in the table can
// give transparent white to one that is not opaque, so a see-through asker needs its own
// expectations.
const PaletteAnswer paletteAnswers[] = {
    { juce::TextEditor::backgroundColourId, &cmn::BaseLookAndFeel::contentBackgroundColour },
    { juce::TextEditor::textColourId, &cmn::BaseLookAndFeel::textColour },
    { juce::TextEditor::highlightColourId, &cmn::BaseLookAndFeel::accentColour },
    { juce::TextEditor::highlightedTextColourId, &cmn::BaseLookAndFeel::highlightedTextColour },
    { juce::CaretComponent::caretColourId, &cmn::BaseLookAndFeel::textColour },
    { juce::TextEditor::outlineColourId, &cmn::BaseLookAndFeel::outlineColour },
    { juce::TextEditor::focusedOutlineColourId, &cmn::BaseLookAndFeel::accentColour },
    { juce::TreeView::backgroundColourId, nullptr },
    { juce::TreeView::linesColourId, &cmn::BaseLookAndFeel::outlineColour },
    { juce::TreeView::selectedItemBackgroundColourId, &cmn::BaseLookAndFeel::controlHoverColour },
    { juce::TreeView::oddItemsColourId, nullptr },
    { juce::TreeView::evenItemsColourId, nullptr },
    { juce::FileChooserDialogBox::titleTextColourId, &cmn::BaseLookAndFeel::textColour },
    { juce::AlertWindow::backgroundColourId, &cmn::BaseLookAndFeel::windowBackgroundColour },
    { juce::AlertWindow::textColourId, &cmn::BaseLookAndFeel::textColour },
    { juce::AlertWindow::outlineColourId, &cmn::BaseLookAndFeel::outlineColour },
    { juce::TooltipWindow::backgroundColourId, &cmn::BaseLookAndFeel::barBackgroundColour },
    { juce::TooltipWindow::textColourId, &cmn::BaseLookAndFeel::textColour },
    { juce::TooltipWindow::outlineColourId, &cmn::BaseLookAndFeel::outlineColour },
    { juce::HyperlinkButton::textColourId, &cmn::BaseLookAndFeel::accentColour },
    { juce::ListBox::backgroundColourId, &cmn::BaseLookAndFeel::controlColour },
    { juce::ListBox::outlineColourId, &cmn::BaseLookAndFeel::outlineColour },
    { juce::ListBox::textColourId, &cmn::BaseLookAndFeel::textColour },
    { juce::DrawableButton::textColourId, &cmn::BaseLookAndFeel::textColour },
    { juce::DrawableButton::textColourOnId, &cmn::BaseLookAndFeel::accentColour },
    { juce::CodeEditorComponent::backgroundColourId, &cmn::BaseLookAndFeel::contentBackgroundColour },
    { juce::CodeEditorComponent::highlightColourId, &cmn::BaseLookAndFeel::accentColour },
    { juce::CodeEditorComponent::defaultTextColourId, &cmn::BaseLookAndFeel::textColour },
    { juce::CodeEditorComponent::lineNumberBackgroundId, &cmn::BaseLookAndFeel::contentBackgroundColour },
    { juce::CodeEditorComponent::lineNumberTextId, &cmn::BaseLookAndFeel::outlineColour },
    { juce::ResizableWindow::backgroundColourId, &cmn::BaseLookAndFeel::windowBackgroundColour },
    { juce::TabbedComponent::backgroundColourId, &cmn::BaseLookAndFeel::barBackgroundColour },
    { juce::TabbedComponent::outlineColourId, &cmn::BaseLookAndFeel::outlineColour },
    { juce::TabbedButtonBar::tabOutlineColourId, &cmn::BaseLookAndFeel::outlineColour },
    { juce::TabbedButtonBar::frontOutlineColourId, &cmn::BaseLookAndFeel::outlineColour },
};

// A sample of the ids that no painter should need, from every group of them.
const int unexpectedIds[] = {
    juce::TextButton::buttonColourId,
    juce::TextButton::textColourOnId,
    juce::TextEditor::shadowColourId,
    juce::Label::backgroundColourId,
    juce::Label::textColourId,
    juce::Label::outlineColourId,
    juce::ScrollBar::thumbColourId,
    juce::LassoComponent<int>::lassoFillColourId,
    juce::TreeView::dragAndDropIndicatorColourId,
    juce::DirectoryContentsDisplayComponent::highlightColourId,
    juce::PopupMenu::backgroundColourId,
    juce::PopupMenu::highlightedBackgroundColourId,
    juce::FileBrowserComponent::filenameBoxTextColourId,
    juce::ComboBox::textColourId,
    juce::ComboBox::arrowColourId,
    juce::BubbleComponent::outlineColourId,
    juce::Slider::thumbColourId,
    juce::Slider::textBoxOutlineColourId,
    juce::ProgressBar::foregroundColourId,
    juce::Toolbar::editingModeOutlineColourId,
    juce::DrawableButton::backgroundOnColourId,
    juce::FileSearchPathListComponent::backgroundColourId,
    juce::MidiKeyboardComponent::whiteNoteColourId,
    juce::MidiKeyboardComponent::upDownButtonArrowColourId,
    juce::GroupComponent::textColourId,
    juce::DocumentWindow::textColourId,
    juce::ToggleButton::tickDisabledColourId,
    juce::ColourSelector::labelTextColourId,
    juce::PropertyComponent::labelTextColourId,
    juce::KeyMappingEditorComponent::textColourId,
    juce::TextPropertyComponent::outlineColourId,
    juce::BooleanPropertyComponent::outlineColourId,
};

/** A component that says whether it is opaque, as the test wants. */
struct Asker : public juce::Component
{
    explicit Asker (bool opaque) { setOpaque (opaque); }
};

// Holds both themes side by side without installing either, so a test that needs a default look
// and feel has to set it and put it back itself.
class ColourLookup : public ::testing::Test
{
protected:
    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;
    Asker opaque{ true }, seeThrough{ false };
};

} // namespace

TEST_F (ColourLookup, AnswersEveryPaletteIdFromTheThemesPaletteForAnyAsker)
{
    // The casts give both pointers the same type, which the braced list needs in order to be
    // looped over.
    for (auto* lf : { (cmn::BaseLookAndFeel*)&standard, (cmn::BaseLookAndFeel*)&dark })
        for (const auto& answer : paletteAnswers)
        {
            // Reads the field through the base class, so the same expression takes the value from
            // whichever theme lf points at.
            const auto expected = answer.member != nullptr ? lf->*answer.member : transparentWhite;
            // Asking with no component must give the same answer as asking for an opaque one.
            EXPECT_EQ (lf->findColour (answer.id, nullptr), expected) << std::hex << answer.id;
            EXPECT_EQ (lf->findColour (answer.id, &opaque), expected) << std::hex << answer.id;
        }
}

TEST_F (ColourLookup, GivesComponentsThatAreNotOpaqueTransparentBackgrounds)
{
    juce::TextEditor editor;
    // Set on the editor itself, so the lookup goes to the dark theme whatever the default is.
    editor.setLookAndFeel (&dark);
    editor.setOpaque (false);
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), transparentWhite);

    // Nothing but the opaque flag changes between the two lookups, so the different answer can
    // come only from the theme looking at the component that asks.
    editor.setOpaque (true);
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), dark.contentBackgroundColour);
    EXPECT_EQ (dark.findColour (juce::TextEditor::backgroundColourId, nullptr), dark.contentBackgroundColour);
    editor.setLookAndFeel (nullptr);

    // Among the background ids, some are unexpected ones: transparent for a see-through asker, else magenta.
    EXPECT_EQ (standard.findColour (juce::Label::backgroundColourId, &seeThrough), transparentWhite);
    // Label's background is also in unexpectedIds. The see-through rule therefore has to be
    // applied before the magenta answer, or the lookup just above would give magenta too.
    EXPECT_EQ (standard.findColour (juce::Label::backgroundColourId, &opaque), magenta);
    EXPECT_EQ (standard.findColour (juce::ResizableWindow::backgroundColourId, &seeThrough), transparentWhite);
    EXPECT_EQ (standard.findColour (juce::ResizableWindow::backgroundColourId, &opaque),
               standard.windowBackgroundColour);

    // Tree backgrounds are transparent whoever asks.
    EXPECT_EQ (dark.findColour (juce::TreeView::backgroundColourId, &opaque), transparentWhite);
}

TEST_F (ColourLookup, AnswersMagentaForIdsNoPainterNeedsAndRedForUnlistedOnes)
{
    // The askers are null and opaque on purpose: the list contains background ids, for which a
    // see-through component would get transparent white, not magenta.
    for (const auto id : unexpectedIds)
    {
        EXPECT_EQ (standard.findColour (id, nullptr), magenta) << std::hex << id;
        EXPECT_EQ (dark.findColour (id, &opaque), magenta) << std::hex << id;
    }

    // Mixes real framework ids that the lookup does not list with two plain numbers, 0 and the
    // largest 32-bit int, to cover both ends of the range.
    const int unlisted[] = { 0, juce::ComboBox::focusedOutlineColourId, juce::Label::textWhenEditingColourId,
                             juce::DirectoryContentsDisplayComponent::highlightedTextColourId, 0x7fffffff };

    for (const auto id : unlisted)
        EXPECT_EQ (dark.findColour (id, &opaque), red) << std::hex << id;

    // Ties the constant used in these tests to the colour the lookup itself publishes.
    EXPECT_EQ (cmn::ColourLookup::getUnexpectedIdColour(), magenta);
}

TEST_F (ColourLookup, ComponentsAskTheirLookAndFeelAndNeverReadBackTheirOwnColours)
{
    Asker parent (true);
    juce::TextEditor editor;
    editor.setOpaque (true);
    parent.addAndMakeVisible (editor);
    // Only the parent gets the theme; the editor has none of its own and finds it through its
    // parent.
    parent.setLookAndFeel (&dark);

    // One colour is set on the editor and another on the parent, to cover both places where a
    // component could find an override before asking the theme.
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::orange);
    parent.setColour (juce::TextEditor::highlightColourId, juce::Colours::orange);

    // Shows that the colour really was stored. Without this, the next check would also pass if
    // setColour had done nothing.
    EXPECT_TRUE (editor.isColourSpecified (juce::TextEditor::textColourId));
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), dark.textColour);
    // The true asks for colours to be inherited from the parent, which holds orange for this id;
    // the theme's accent must come back all the same.
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightColourId, true), dark.accentColour);

    parent.setLookAndFeel (nullptr);
}

TEST_F (ColourLookup, FollowsTheDefaultLookAndFeelWhenTheThemeChanges)
{
    // Has no parent and no look and feel of its own, so each lookup falls through to whatever the
    // default is at that moment.
    juce::TextEditor editor;
    editor.setOpaque (true);

    juce::LookAndFeel::setDefaultLookAndFeel (&standard);
    const auto light = editor.findColour (juce::TextEditor::backgroundColourId);
    juce::LookAndFeel::setDefaultLookAndFeel (&dark);
    const auto darkAnswer = editor.findColour (juce::TextEditor::backgroundColourId);
    // Restored before the fixture destroys its themes, so that the default never refers to a dead
    // one and later tests do not start with this one.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    EXPECT_EQ (light, standard.contentBackgroundColour);
    EXPECT_EQ (darkAnswer, dark.contentBackgroundColour);

    // Every palette answer that the two themes give differently changes with the theme.
    for (const auto& answer : paletteAnswers)
    {
        // Ids for which both themes hold the same colour are skipped, as are those with a null
        // member, since EXPECT_NE would fail for them.
        if (answer.member != nullptr && standard.*answer.member != dark.*answer.member)
        {
            EXPECT_NE (standard.findColour (answer.id, nullptr), dark.findColour (answer.id, nullptr))
                << std::hex << answer.id;
        }
    }
}

TEST_F (ColourLookup, TheFrameworksDefaultAnswersItsOwnTableOrBlack)
{
    // Adds nothing to the framework's class, so the test sees the framework's own lookup and none
    // of the theme's rules.
    struct Bare : public juce::LookAndFeel_V4
    {
    } bare;

    juce::TextEditor editor;
    editor.setLookAndFeel (&bare);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::orange);
    // The same id is set in both places with different colours, so the answer tells which one was
    // read: green from the look and feel, not orange from the editor.
    bare.setColour (juce::TextEditor::textColourId, juce::Colours::green);

    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colours::green);
    // This id is not in the look and feel's table, so the answer is black, where the themes above
    // give red.
    EXPECT_EQ (bare.findColour (0x7fffffff, &editor), juce::Colours::black);
    editor.setLookAndFeel (nullptr);
}
