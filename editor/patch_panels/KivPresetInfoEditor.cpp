/*
 * Builds and lays out the patch header and turns what happens in it into three outcomes: a
 * modified mark, a posted command or the patch menu. Construction only reads the device's effect
 * factory and registers with the settings file; initialize() then fills the captions, takes the
 * name's limits from the device and makes both texts editable. Edits come back through
 * labelTextChanged(), clicks through buttonClicked(). The number text decides what fills the left
 * box, and a settings change refreshes it later on the message thread. Every position comes from
 * the row height and the spacing, so getPreferredHeight() and resized() must use the same figures.
 */
#include "editor/patch_panels/KivPresetInfoEditor.h"

#include "common/app/AppBase.h"
#include "common/controls/MainMouseEvent.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/document/KivDevice.h"

namespace dori
{

namespace
{
constexpr int saveEffectsSetCommand = 10045;
constexpr int saveEffectsImage = 24;
constexpr int descriptionLength = 120;

/** The settings file of a running application; the panel never makes the application just to leave it. */
juce::PropertiesFile* findSettings()
{
    auto* adapter = KivMain::findAppAdapter();
    return adapter != nullptr ? adapter->getSettings() : nullptr;
}

// The unit for all heights here: getPreferredHeight() and resized() both build on it, so a change
// to the factor moves the rows and the asked-for height together.
int rowHeight()
{
    return juce::roundToInt (1.7 * cmn::AppBase::getFontHeightUnit());
}
} // namespace

//==============================================================================
KivPresetInfoEditor::EditableLabel::EditableLabel()
{
    // The application's labels let clicks through; this one is clicked to be edited.
    setInterceptsMouseClicks (true, true);
}

juce::MouseCursor KivPresetInfoEditor::EditableLabel::getMouseCursor()
{
    return juce::MouseCursor::IBeamCursor;
}

// Label makes a new text editor for each edit, so font, limits and line mode are set again every
// time one opens.
void KivPresetInfoEditor::EditableLabel::editorShown (juce::TextEditor* textEditor)
{
    if (textEditor == nullptr)
        return;

    // The text keeps its look while it is typed, the bold name included.
    textEditor->setFont (getFont());
    // setFont() covers only text typed from now on; the text already in the editor needs this
    // second call.
    textEditor->applyFontToAllText (getFont());

    // TextEditor reads a length of 0 as no limit and an empty character set as any character. A
    // maxLength of -1 therefore becomes 0, so a label with only a character set is not cut short.
    if (maxLength > 0 || allowedCharacters.isNotEmpty())
        textEditor->setInputRestrictions (juce::jmax (maxLength, 0), allowedCharacters);

    if (multiLine)
        textEditor->setMultiLine (true, true);
}

void KivPresetInfoEditor::EditableLabel::editorAboutToBeHidden (juce::TextEditor*)
{
    repaint();
}

//==============================================================================
KivPresetInfoEditor::KivPresetInfoEditor (KivDeviceManager* manager, KivDevice* shownDevice)
    : KivBaseEditor (manager, shownDevice)
    , saveEffectsButton (saveEffectsImage, juce::DrawableButton::ImageFitted, false, 0.15f, 1.0f)
    , menuButton (false)
{
    // Held for the panel's life, so the catalogue is made once, now, and not in the middle of an edit.
    if (device != nullptr)
        effectFactory = device->getEffectFactory();

    addAndMakeVisible (menuButton);
    menuButton.addListener (this);

    // The settings file is a change broadcaster; its messages arrive in changeListenerCallback(),
    // and the destructor ends the registration.
    if (auto* settings = findSettings())
        settings->addChangeListener (this);
}

KivPresetInfoEditor::~KivPresetInfoEditor()
{
    // Looked up again rather than kept as a pointer, because the application may be gone by now.
    // While the file does exist, it must not go on calling a destroyed panel.
    if (auto* settings = findSettings())
        settings->removeChangeListener (this);
}

void KivPresetInfoEditor::initialize()
{
    auto& lf = cmn::AppBase::getLookAndFeel();

    titleLabel.setOpaque (false);
    titleLabel.setText (getTitle() + ":", juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        saveEffectsButton.setTooltip (app->getCommandName (saveEffectsSetCommand));

    saveEffectsButton.addListener (this);
    // Added hidden, while the title is visible: until setNumberText() is first called the panel
    // shows the title and neither number nor button.
    addChildComponent (saveEffectsButton);

    nameCaption.setOpaque (false);
    nameCaption.setText ("Name:", juce::dontSendNotification);
    nameCaption.setEnabled (false);
    nameCaption.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (nameCaption);

    descriptionCaption.setOpaque (false);
    descriptionCaption.setText ("Description:  ", juce::dontSendNotification);
    descriptionCaption.setJustificationType (juce::Justification::topLeft);
    descriptionCaption.setEnabled (false);
    addAndMakeVisible (descriptionCaption);

    nameLabel.setOpaque (false);
    nameLabel.setFont (lf.getBoldFont());
    // Without a device the name has no limit: -1 and an empty set switch off both checks, here and
    // in fitName().
    nameLabel.maxLength = device != nullptr ? device->getPatchNameLength() : -1;
    nameLabel.allowedCharacters = device != nullptr ? device->getPatchNameCharacters() : juce::String();
    nameLabel.setJustificationType (juce::Justification::centredLeft);

    descriptionLabel.setOpaque (false);
    descriptionLabel.maxLength = descriptionLength;
    descriptionLabel.setJustificationType (juce::Justification::topLeft);
    // A scale of 1 keeps long descriptions from being squeezed sideways to fit.
    descriptionLabel.setMinimumHorizontalScale (1.0f);
    descriptionLabel.multiLine = true;

    // A click starts the edit, and a click elsewhere ends it without losing what was typed.
    for (auto* label : { &nameLabel, &descriptionLabel })
    {
        label->setEditable (true, false, false);
        addAndMakeVisible (*label);
        label->addListener (this);
    }
}

// With a row height of 20 and a spacing of 4 this gives 20 + 32 + 8 = 60: one row for the name,
// 1.6 rows for the description, and a gap above and below.
int KivPresetInfoEditor::getPreferredHeight() const
{
    const auto h1 = rowHeight();
    const auto h2 = juce::roundToInt (1.6 * h1);
    return h1 + h2 + 2 * getSpacing();
}

// Title and button are never visible together, since they overlap in the same corner. The number
// itself is not a component but is drawn by paint(), hence the repaint.
void KivPresetInfoEditor::setNumberText (const juce::String& text)
{
    numberText = text;
    titleLabel.setVisible (text.isNotEmpty());
    saveEffectsButton.setVisible (text.isEmpty());
    repaint();
}

juce::String KivPresetInfoEditor::getName() const
{
    return nameLabel.getText().trim();
}

juce::String KivPresetInfoEditor::getDescription() const
{
    return descriptionLabel.getText().trim();
}

// Label tells its listeners only when the text really differs, so setting the same name with
// notify does not mark the panel modified.
void KivPresetInfoEditor::setName (const juce::String& name, bool notify)
{
    nameLabel.setText (name, notify ? juce::sendNotification : juce::dontSendNotification);
}

// Example with a limit of 10 and a set of letters and the blank: "  Big Clean Lead!" loses the
// "!", is trimmed to "Big Clean Lead", is cut to "Big Clean " and ends as "Big Clean".
juce::String KivPresetInfoEditor::fitName (const juce::String& name) const
{
    auto fitted = nameLabel.allowedCharacters.isNotEmpty() ? name.retainCharacters (nameLabel.allowedCharacters) : name;
    fitted = fitted.trim();

    // Cut after trimming, so that blanks in front take no room; a cut that ends in a blank is trimmed again.
    if (nameLabel.maxLength > 0)
        fitted = fitted.substring (0, nameLabel.maxLength).trimEnd();

    return fitted;
}

void KivPresetInfoEditor::setDescription (const juce::String& description, bool notify)
{
    descriptionLabel.setText (description, notify ? juce::sendNotification : juce::dontSendNotification);
}

//==============================================================================
void KivPresetInfoEditor::mouseDown (const juce::MouseEvent& event)
{
    KivBaseEditor::mouseDown (event);
}

void KivPresetInfoEditor::paint (juce::Graphics& g)
{
    paintBackground (g, this, true);

    if (numberText.isEmpty())
        return;

    auto& lf = cmn::AppBase::getLookAndFeel();
    g.setColour (lf.textColour.withAlpha (0.8f));
    // The number takes three quarters of the box height and sits at its bottom left, which leaves
    // the top of the box to the title.
    g.setFont (lf.getBoldFont().withHeight (0.75f * (float)numberBox.getHeight()));
    g.drawFittedText (numberText,
                      { numberBox.getX() + 2, numberBox.getY() + 1, juce::jmax (numberBox.getWidth() - 4, 0),
                        juce::jmax (numberBox.getHeight() - 2, 0) },
                      juce::Justification::bottomLeft, 1);
}

// Each size is capped by the room that is left, so in a small panel widths and heights shrink to 0
// and do not turn negative. Example: width 400, row height 20, spacing 4 and captions 80 wide give
// x = 8, w = 384 and a number box 68 wide. The right part then starts at 76, the name runs from
// 160 to 368, and the menu button from 372 to 392.
void KivPresetInfoEditor::resized()
{
    const auto s = getSpacing();
    const auto h1 = rowHeight();
    const auto h2 = juce::roundToInt (1.6 * h1);

    const auto x = 2 * s;
    const auto y = s;
    const auto w = juce::jmax (getWidth() - 4 * s, 0);
    const auto hn = juce::jmax (getHeight() - 2 * s, 0);
    const auto rowH = juce::jmin (hn, h1);

    titleLabel.setBounds (x, y, w, rowH);

    const auto b = 3 * h1 + 2 * s;
    numberBox = { x, y, b, h1 + h2 };
    const auto m = b / 8;
    saveEffectsButton.setBounds (numberBox.getX() + m, numberBox.getY() + m,
                                 juce::jmax (numberBox.getWidth() - 2 * m, 0),
                                 juce::jmax (numberBox.getHeight() - 2 * m, 0));

    const auto rx = x + juce::jmin (b, w);
    const auto rw = w - juce::jmin (b, w);

    const auto& font = cmn::AppBase::getLookAndFeel().getDefaultFont();
    // Both captions get the width of the wider one, so that the name and description fields start
    // at the same x.
    const auto l = juce::jmin (rw, juce::jmax (font.getStringWidth (nameCaption.getText()),
                                               font.getStringWidth (descriptionCaption.getText())));

    nameCaption.setBounds (rx, y, l, rowH);
    const auto g1 = juce::jmin (s, rw - l);
    const auto r = rw - l - g1;
    const auto bw = juce::jmin (rowH, r);

    menuButton.setBounds (x + w - bw, y, bw, rowH);
    nameLabel.setBounds (rx + l + g1, y, r - bw - juce::jmin (s, r - bw), rowH);

    descriptionCaption.setBounds (rx, y + rowH, l, juce::jmin (hn - rowH, h1));
    const auto g3 = juce::jmin (s, rw - l);
    // The description has no button beside it and so runs on to the right edge, below the menu
    // button.
    descriptionLabel.setBounds (rx + l + g3, y + rowH, rw - l - g3, juce::jmax (h2, 0));
}

//==============================================================================
void KivPresetInfoEditor::labelTextChanged (juce::Label* label)
{
    if (label == &nameLabel || label == &descriptionLabel)
        markModified();
}

void KivPresetInfoEditor::buttonClicked (juce::Button* button)
{
    if (button == &saveEffectsButton)
    {
        // The cell selector opens over the button; it must not stay lit underneath.
        static_cast<juce::Component&> (saveEffectsButton).mouseExit (cmn::MainMouseEvent::make (saveEffectsButton));
        cmn::AppBase::postCommand (saveEffectsSetCommand, true);
    }
    else if (button == &menuButton)
    {
        showPatchMenu();
    }
}

void KivPresetInfoEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The null check matters by itself: with no application findSettings() is null too, and the
    // comparison alone would let a null source pass.
    if (source == nullptr || source != findSettings())
        return;

    // A setting may change how cells are numbered; the new text is fetched once the change has settled.
    juce::Component::SafePointer<KivPresetInfoEditor> panel (this);

    juce::MessageManager::callAsync (
        [panel]
        {
            auto* editor = panel.getComponent();

            // The panel may have been deleted before this runs, which the safe pointer shows as
            // null. While the device is restoring, the number is left as it is.
            if (editor == nullptr || editor->device == nullptr || editor->device->isRestoring())
                return;

            // An extra cell gets an empty text, which brings up the save-effects button in place
            // of a number.
            const auto cell = editor->device->getCurrentCell();
            editor->setNumberText (editor->device->isExtraCell (cell) ? juce::String()
                                                                      : editor->device->getCellNumberText (cell));
        });
}

} // namespace dori
