/*
 * Supplies what the forum forms share: registration with the manager, closing the window around
 * them, the bubble for an empty field, painting and layout. The reference to the manager is weak,
 * so the destructor and the avatar painting test it before use. For layout, a Rows object derives
 * its sizes and columns from the form's width, and each call then places controls at the running y
 * and moves it down. The calls must therefore be made from top to bottom, with the buttons last,
 * since they give the form's height.
 */
#include "editor/online/KivBaseForumForm.h"
#include "common/app/AppBase.h"
#include "common/base/UrlOpener.h"
#include "common/controls/CallOutDialog.h"
#include "editor/online/KivForumManager.h"

namespace dori
{

const char* const KivBaseForumForm::fieldRequiredBubbleId = "forumFieldRequired";

//==============================================================================
KivBaseForumForm::Link::Link (const juce::String& linkText, const juce::URL& address)
    : juce::HyperlinkButton (linkText, address)
{
}

void KivBaseForumForm::Link::clicked()
{
    // The opener itself refuses anything but http(s).
    cmn::UrlOpener::open (getURL());
}

//==============================================================================
KivBaseForumForm::KivBaseForumForm (KivForumManager* manager)
    : forumManager (manager)
{
    // JUCE does not paint what lies behind an opaque component, so a form must fill its whole
    // area; paintBackground does this.
    setOpaque (true);
}

KivBaseForumForm::~KivBaseForumForm()
{
    // Only this form's own entry: the manager may already show another one.
    if (auto* manager = forumManager.get())
        if (manager->getOpenForm() == this)
            manager->setOpenForm (nullptr);
}

KivForumManager* KivBaseForumForm::getForumManager() const
{
    // Null once the manager is gone, so callers must test it.
    return forumManager.get();
}

void KivBaseForumForm::closeDialog (int result)
{
    // All parents are searched for a dialog window before any call-out is considered, so an outer
    // dialog wins over a nearer call-out. Only the dialog receives the result.
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (c))
        {
            dialog->exitModalState (result);
            return;
        }

    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* callOut = dynamic_cast<cmn::CallOutDialog*> (c))
        {
            cmn::CallOutDialog::dismiss (callOut);
            return;
        }
}

juce::String KivBaseForumForm::getFieldRequiredText (const juce::String& fieldLabel)
{
    // A label "Title:" gives: The field "Title" is required.
    return juce::String ("The field \"_NAME_\" is required").replace ("_NAME_", fieldLabel.removeCharacters (":"));
}

void KivBaseForumForm::showFieldRequired (const juce::String& fieldLabel, juce::Component* field)
{
    if (field != nullptr)
        field->grabKeyboardFocus();

    const auto text = getFieldRequiredText (fieldLabel);

    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::left);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, cmn::AppBase::getLookAndFeel().defaultFont, getFieldRequiredColour());

    // It owns itself from here: showAt's last argument has it delete itself when it goes.
    auto* bubble = new juce::BubbleMessageComponent (fieldRequiredFadeMs);
    bubble->setComponentID (fieldRequiredBubbleId);
    bubble->setTitle (text);
    bubble->setAlwaysOnTop (true);

    // On the desktop before showAt: only a showing bubble goes away at a mouse click.
    bubble->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    bubble->showAt (field != nullptr ? field : this, attributed, fieldRequiredShownMs, true, true);
}

//==============================================================================
int KivBaseForumForm::getButtonHeight()
{
    return juce::roundToInt (1.8f * (float)cmn::AppBase::getFontHeightUnit());
}

void KivBaseForumForm::paintBackground (juce::Graphics& g) const
{
    g.fillAll (cmn::AppBase::getLookAndFeel().barBackgroundColour);
}

void KivBaseForumForm::paintAvatar (juce::Graphics& g, const juce::Rectangle<int>& area) const
{
    if (area.isEmpty())
        return;

    // The fill stays visible around a picture smaller than the area, and alone when there is no
    // manager.
    g.setColour (cmn::AppBase::getLookAndFeel().textColour);
    g.fillRect (area);

    if (auto* manager = forumManager.get())
        g.drawImage (manager->getAvatar(), area.toFloat(),
                     juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
}

//==============================================================================
KivBaseForumForm::Rows::Rows (int formWidth)
{
    // With a height unit of 20 the margin m is 12, the row height r 34 and the indent h 17.
    u = cmn::AppBase::getFontHeightUnit();
    w = cmn::AppBase::getCharWidthUnit();
    m = juce::roundToInt (0.6f * (float)u);
    r = juce::roundToInt (1.7f * (float)u);
    h = r / 2;

    const auto a = juce::jmax (0, formWidth - 2 * m);

    // A form too narrow for one indent gets an empty column. Otherwise the indent is taken from
    // both sides: width 400 with the sizes above gives a = 376, x0 = 29, c = 342 and f = 322.
    if (a < h)
    {
        x0 = m + a;
        c = 0;
    }
    else
    {
        x0 = m + h;
        c = juce::jmax (0, a - 2 * h);
    }

    f = juce::jmax (0, c - 20);
    y = m;
    budget = juce::jmax (0, 10000 - 2 * m);
}

juce::Rectangle<int> KivBaseForumForm::Rows::at (int x, int width, int height) const
{
    // Uses up no budget; advance must follow once everything in the row is placed.
    return { x, y, juce::jmax (0, width), juce::jlimit (0, budget, height) };
}

void KivBaseForumForm::Rows::advance (int amount)
{
    // A negative amount counts as 0, so y never moves back up.
    const auto step = juce::jlimit (0, budget, amount);
    y += step;
    budget -= step;
}

void KivBaseForumForm::Rows::formRow (juce::Component& label, juce::Component& field, int labelWidth)
{
    // The field gives up a margin on its right, or all its width when less is left: f = 322 and a
    // label of 100 leave the field 210 when m is 12.
    const auto labelW = juce::jmin (f, labelWidth);
    const auto rest = f - labelW;
    label.setBounds (at (x0 + 10, labelW, r));
    field.setBounds (at (x0 + 10 + labelW, rest - juce::jmin (m, rest), r));
    advance (r);
}

int KivBaseForumForm::Rows::buttons (juce::Component& ok, juce::Component& cancel)
{
    advance (2 * m);

    // Both keep their own size, 3b x b, however narrow a layout made them before.
    const auto b = getButtonHeight();
    const auto okWidth = 3 * b, cancelWidth = 3 * b;
    const auto gap = cancelWidth / 2;

    auto x = x0 + juce::jmax (0, (c - (okWidth + gap + cancelWidth)) / 2);
    // What is left of the column is shared out from the left: for c = 200 and b = 36, OK takes
    // 108, the gap 54 and Cancel the remaining 38.
    auto left = c;

    const auto okW = juce::jmin (okWidth, left);
    ok.setBounds (at (x, okW, b));
    x += okW;
    left -= okW;

    const auto gapW = juce::jmin (gap, left);
    x += gapW;
    left -= gapW;

    cancel.setBounds (at (x, juce::jmin (cancelWidth, left), b));
    advance (b);
    return y + 2 * m;
}

} // namespace dori
