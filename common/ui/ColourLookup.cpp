/*
 * Answers a JUCE colour id with a colour from the look-and-feel's palette. find first handles
 * see-through components through isBackgroundId, then tries its own table of ids, then asks
 * isUnexpectedId, and ends with a fixed red. The order decides the result, because several ids sit
 * in more than one list. Two signal colours mark ids without a palette entry: magenta for those
 * listed as unexpected, red for those in no list at all.
 */
#include "common/ui/ColourLookup.h"

#include "common/ui/BaseLookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace cmn
{

namespace
{
using Lasso = juce::LassoComponent<int>;
using Keyboard = juce::MidiKeyboardComponent;

/** Ids of component backgrounds: a component that is not opaque gets transparent white for them. */
bool isBackgroundId (int id)
{
    // The labels must be distinct constants, so adding an id whose value is already present does
    // not compile.
    switch (id)
    {
        // Matters only for a component that is not opaque; otherwise find goes on to its table and
        // returns the content background for this id.
        case juce::TextEditor::backgroundColourId:
        // Also listed in isUnexpectedId. A non-opaque label gets transparent white because find
        // tests opacity first, while an opaque one, or a call without a component, gets magenta.
        case juce::Label::backgroundColourId:
        case juce::ScrollBar::backgroundColourId:
        case juce::PopupMenu::backgroundColourId:
        case juce::BubbleComponent::backgroundColourId:
        case juce::ComboBox::backgroundColourId:
        case juce::Slider::backgroundColourId:
        case juce::AlertWindow::backgroundColourId:
        case juce::ProgressBar::backgroundColourId:
        case juce::TooltipWindow::backgroundColourId:
        case juce::ListBox::backgroundColourId:
        case juce::Toolbar::backgroundColourId:
        case juce::DrawableButton::backgroundColourId:
        case juce::FileSearchPathListComponent::backgroundColourId:
        case juce::CodeEditorComponent::backgroundColourId:
        // A window that is not opaque gets no backdrop from the palette; an opaque one gets
        // windowBackgroundColour.
        case juce::ResizableWindow::backgroundColourId:
        case juce::TabbedComponent::backgroundColourId:
        case juce::ColourSelector::backgroundColourId:
        case juce::PropertyComponent::backgroundColourId:
        case juce::KeyMappingEditorComponent::backgroundColourId:
        case juce::TextPropertyComponent::backgroundColourId:
        case juce::BooleanPropertyComponent::backgroundColourId:
            return true;
        // The tree view's background is not listed, since find returns transparent white for it
        // whatever its opacity.
        default:
            return false;
    }
}

/** Ids that the framework's widgets know but the program's painters never draw with. */
bool isUnexpectedId (int id)
{
    // Consulted only after the table in find has no match. An id given a palette colour there no
    // longer reaches this list, even if it is left in it.
    switch (id)
    {
        // The text button ids belong here because ButtonPainter takes those colours straight from
        // the palette fields.
        case juce::TextButton::buttonColourId:
        case juce::TextButton::buttonOnColourId:
        case juce::TextButton::textColourOffId:
        case juce::TextButton::textColourOnId:
        case juce::TextEditor::shadowColourId:
        case juce::Label::backgroundColourId:
        case juce::Label::textColourId:
        case juce::Label::outlineColourId:
        case juce::ScrollBar::backgroundColourId:
        case juce::ScrollBar::thumbColourId:
        // The ids are members of a class template, so some element type has to be named to reach
        // them; their values do not depend on it.
        case Lasso::lassoFillColourId:
        case Lasso::lassoOutlineColourId:
        case juce::TreeView::dragAndDropIndicatorColourId:
        case juce::DirectoryContentsDisplayComponent::highlightColourId:
        case juce::DirectoryContentsDisplayComponent::textColourId:
        case juce::PopupMenu::textColourId:
        case juce::PopupMenu::headerTextColourId:
        case juce::PopupMenu::backgroundColourId:
        case juce::PopupMenu::highlightedTextColourId:
        case juce::PopupMenu::highlightedBackgroundColourId:
        case juce::FileBrowserComponent::currentPathBoxBackgroundColourId:
        case juce::FileBrowserComponent::currentPathBoxTextColourId:
        case juce::FileBrowserComponent::currentPathBoxArrowColourId:
        case juce::FileBrowserComponent::filenameBoxBackgroundColourId:
        case juce::FileBrowserComponent::filenameBoxTextColourId:
        case juce::ComboBox::textColourId:
        case juce::ComboBox::backgroundColourId:
        case juce::ComboBox::outlineColourId:
        case juce::ComboBox::buttonColourId:
        case juce::ComboBox::arrowColourId:
        case juce::BubbleComponent::backgroundColourId:
        case juce::BubbleComponent::outlineColourId:
        case juce::Slider::backgroundColourId:
        case juce::Slider::thumbColourId:
        case juce::Slider::trackColourId:
        case juce::Slider::rotarySliderFillColourId:
        case juce::Slider::rotarySliderOutlineColourId:
        case juce::Slider::textBoxTextColourId:
        case juce::Slider::textBoxBackgroundColourId:
        case juce::Slider::textBoxHighlightColourId:
        case juce::Slider::textBoxOutlineColourId:
        case juce::ProgressBar::backgroundColourId:
        case juce::ProgressBar::foregroundColourId:
        case juce::Toolbar::backgroundColourId:
        case juce::Toolbar::separatorColourId:
        case juce::Toolbar::buttonMouseOverBackgroundColourId:
        case juce::Toolbar::buttonMouseDownBackgroundColourId:
        case juce::Toolbar::labelTextColourId:
        case juce::Toolbar::editingModeOutlineColourId:
        // Only the backgrounds of drawable buttons are listed. Their two text ids have palette
        // entries, as drawDrawableButton looks them up for its caption.
        case juce::DrawableButton::backgroundColourId:
        case juce::DrawableButton::backgroundOnColourId:
        case juce::FileSearchPathListComponent::backgroundColourId:
        // The keyboard component comes from the audio utilities module, which is why that header
        // is included.
        case Keyboard::whiteNoteColourId:
        case Keyboard::blackNoteColourId:
        case Keyboard::keySeparatorLineColourId:
        case Keyboard::mouseOverKeyOverlayColourId:
        case Keyboard::keyDownOverlayColourId:
        case Keyboard::textLabelColourId:
        case Keyboard::upDownButtonBackgroundColourId:
        case Keyboard::upDownButtonArrowColourId:
        case Keyboard::shadowColourId:
        case juce::GroupComponent::outlineColourId:
        case juce::GroupComponent::textColourId:
        case juce::DocumentWindow::textColourId:
        // drawToggleButton and drawTickBox read the palette directly and ask for none of these
        // three.
        case juce::ToggleButton::textColourId:
        case juce::ToggleButton::tickColourId:
        case juce::ToggleButton::tickDisabledColourId:
        case juce::ColourSelector::backgroundColourId:
        case juce::ColourSelector::labelTextColourId:
        case juce::PropertyComponent::backgroundColourId:
        case juce::PropertyComponent::labelTextColourId:
        case juce::KeyMappingEditorComponent::backgroundColourId:
        case juce::KeyMappingEditorComponent::textColourId:
        case juce::TextPropertyComponent::backgroundColourId:
        case juce::TextPropertyComponent::textColourId:
        case juce::TextPropertyComponent::outlineColourId:
        case juce::BooleanPropertyComponent::backgroundColourId:
        case juce::BooleanPropertyComponent::outlineColourId:
            return true;
        // An id that ends here has no entry anywhere, and find answers it with red.
        default:
            return false;
    }
}
} // namespace

juce::Colour ColourLookup::getUnexpectedIdColour()
{
    // Built once on the first call and returned by value, so a caller can compare a result with it
    // but cannot change it.
    static const juce::Colour magenta (255, 0, 255);
    return magenta;
}

// component may be null, for instance when no particular widget is asking; the opacity rule is
// then skipped and the answer depends on the id alone.
juce::Colour ColourLookup::find (const BaseLookAndFeel& lf, int id, const juce::Component* component)
{
    // Has to come before the table. Later on, a non-opaque text editor would already have received
    // the solid content background.
    if (component != nullptr && ! component->isOpaque() && isBackgroundId (id))
        return juce::Colours::transparentWhite;

    switch (id)
    {
        case juce::TextEditor::backgroundColourId:
            return lf.contentBackgroundColour;
        case juce::TextEditor::textColourId:
            return lf.textColour;
        // Selected text is drawn on the accent colour, so its text has an entry of its own below
        // instead of using textColour.
        case juce::TextEditor::highlightColourId:
            return lf.accentColour;
        case juce::TextEditor::highlightedTextColourId:
            return lf.highlightedTextColour;
        // The caret follows the text colour, so it contrasts with the editor background as much as
        // the text does.
        case juce::CaretComponent::caretColourId:
            return lf.textColour;
        case juce::TextEditor::outlineColourId:
            return lf.outlineColour;
        // Focus is shown by the accent here, as it is in the outlines from getButtonColours.
        case juce::TextEditor::focusedOutlineColourId:
            return lf.accentColour;
        // Transparent even for an opaque tree, so its parent or own painting has to supply the
        // backdrop.
        case juce::TreeView::backgroundColourId:
            return juce::Colours::transparentWhite;
        case juce::TreeView::linesColourId:
            return lf.outlineColour;
        // Selected rows take the hover colour of controls, not the accent used for selected text.
        case juce::TreeView::selectedItemBackgroundColourId:
            return lf.controlHoverColour;
        // Odd and even rows are both transparent, which leaves the tree without stripes.
        case juce::TreeView::oddItemsColourId:
            return juce::Colours::transparentWhite;
        case juce::TreeView::evenItemsColourId:
            return juce::Colours::transparentWhite;
        case juce::FileChooserDialogBox::titleTextColourId:
            return lf.textColour;
        case juce::AlertWindow::backgroundColourId:
            return lf.windowBackgroundColour;
        case juce::AlertWindow::textColourId:
            return lf.textColour;
        case juce::AlertWindow::outlineColourId:
            return lf.outlineColour;
        case juce::TooltipWindow::backgroundColourId:
            return lf.barBackgroundColour;
        case juce::TooltipWindow::textColourId:
            return lf.textColour;
        case juce::TooltipWindow::outlineColourId:
            return lf.outlineColour;
        case juce::HyperlinkButton::textColourId:
            return lf.accentColour;
        // Lists use the control colour, unlike text and code editors, which use the content
        // background.
        case juce::ListBox::backgroundColourId:
            return lf.controlColour;
        case juce::ListBox::outlineColourId:
            return lf.outlineColour;
        case juce::ListBox::textColourId:
            return lf.textColour;
        case juce::DrawableButton::textColourId:
            return lf.textColour;
        // Toggled drawable buttons show their state in the caption through the accent; the
        // untoggled id above gives plain text colour.
        case juce::DrawableButton::textColourOnId:
            return lf.accentColour;
        case juce::CodeEditorComponent::backgroundColourId:
            return lf.contentBackgroundColour;
        case juce::CodeEditorComponent::highlightColourId:
            return lf.accentColour;
        case juce::CodeEditorComponent::defaultTextColourId:
            return lf.textColour;
        // Same background as the code itself, so only the fainter role of outlineColour in the
        // numbers sets the column apart.
        case juce::CodeEditorComponent::lineNumberBackgroundId:
            return lf.contentBackgroundColour;
        case juce::CodeEditorComponent::lineNumberTextId:
            return lf.outlineColour;
        case juce::ResizableWindow::backgroundColourId:
            return lf.windowBackgroundColour;
        case juce::TabbedComponent::backgroundColourId:
            return lf.barBackgroundColour;
        case juce::TabbedComponent::outlineColourId:
            return lf.outlineColour;
        case juce::TabbedButtonBar::tabOutlineColourId:
            return lf.outlineColour;
        case juce::TabbedButtonBar::frontOutlineColourId:
            return lf.outlineColour;
        // Leaves the switch without an answer so that the two fallbacks below can tell listed ids
        // from unknown ones.
        default:
            break;
    }

    // Magenta on screen means that something drew with an id the painters were not expected to
    // use.
    if (isUnexpectedId (id))
        return getUnexpectedIdColour();

    // Red means that the id is missing from both lists. To support a new one, add it to the table
    // above, and to isBackgroundId as well if it is a background that see-through components
    // should drop.
    return juce::Colours::red;
}

} // namespace cmn
