/*
 * Covers the client area with a modal panel and draws a movable box around the content. show
 * builds a Callback that owns the dialog, which owns the content, and the modal manager deletes
 * the Callback when the modal state ends. The content's bounds drive the layout: when they change,
 * childBoundsChanged applies the inset and layoutAroundContent derives box, title row, button and
 * outline. The button, Escape and outside clicks close it through a posted dismissCommand.
 */
#include "common/controls/FullClientDialog.h"
#include "common/app/AppBase.h"
#include "common/app/FrameWndBase.h"
#include "common/controls/CallOutDialog.h"
#include "common/controls/IDraggableComponent.h"

namespace cmn
{

FullClientDialog::FullClientDialog (juce::Component* client, const juce::String& title, juce::Component* c,
                                    bool dismissButtonShown, bool clickOutsideDismisses, float dim)
    : content (c)
    , dimAmount (dim)
    , showDismissButton (dismissButtonShown)
    , dismissOnClickOutside (clickOutsideDismisses)
{
    setName (title);
    setOpaque (false);
    // The constrainer is used for the content, not for the dialog: amounts this large ask for all
    // of it to stay inside the dialog during a drag.
    constrainer.setMinimumOnscreenAmounts (65536, 65536, 65536, 65536);
    titleHeight = juce::roundToInt (AppBase::getLookAndFeel().boldFont.getHeight() * 1.4f);

    if (client != nullptr)
        client->addChildComponent (this);

    dismissButton.setTooltip ("Dismiss");
    dismissButton.setWantsKeyboardFocus (false);
    dismissButton.addListener (this);

    if (showDismissButton)
        addAndMakeVisible (dismissButton);
    else
        addChildComponent (dismissButton);

    if (content != nullptr)
    {
        addAndMakeVisible (content.get());

        if (client != nullptr)
            setBounds (client->getLocalBounds());

        content->setCentrePosition (getLocalBounds().getCentre());
        keepContentInside();
        layoutAroundContent();
    }

    setAlwaysOnTop (true);
    setVisible (true);

    if (content != nullptr && content->isShowing())
        content->grabKeyboardFocus();
}

FullClientDialog::~FullClientDialog()
{
    setVisible (false);

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    content.reset();
}

juce::WeakReference<FullClientDialog> FullClientDialog::show (juce::Component* client, const juce::String& title,
                                                              juce::Component* content, bool showDismissButton,
                                                              bool dismissOnClickOutside, float dimAmount)
{
    // A refused call takes no ownership: with a null client the content still belongs to the
    // caller.
    if (content == nullptr || client == nullptr)
        return {};

    // One dialog at a time: an older one over the same client closes at once, so the two never stack.
    for (auto* child : client->getChildren())
        if (auto* older = dynamic_cast<FullClientDialog*> (child); older != nullptr && older->isVisible())
        {
            // The manager deletes the older dialog in a later message, so the child list does not
            // change under this loop. Hiding it takes it off the screen at once and makes a
            // further show skip it.
            older->exitModalState (0);
            older->setVisible (false);
        }

    auto* callback = new Callback (client, title, content, showDismissButton, dismissOnClickOutside, dimAmount);
    auto& dialog = callback->getDialog();
    content->setVisible (true);
    dialog.setVisible (true);
    dialog.setBounds (client->getLocalBounds());

    if (content->isShowing())
        content->grabKeyboardFocus();

    // Passing false leaves the deletion to the callback, which holds the dialog as a member. The
    // weak reference returned turns null when the dialog is deleted.
    dialog.enterModalState (true, callback, false);
    return &dialog;
}

void FullClientDialog::dismiss()
{
    postCommandMessage (dismissCommand);
}

void FullClientDialog::dismiss (juce::Component* dialog)
{
    if (dialog != nullptr)
        dialog->postCommandMessage (dismissCommand);
}

void FullClientDialog::mouseDown (const juce::MouseEvent& e)
{
    // The dialog covers the whole client, so a click beside the box lands here and not in
    // inputAttemptWhenModal. boxBounds reaches 20 pixels past the content and title, so the shadow
    // margin starts a drag too.
    if (boxBounds.contains (e.getPosition()) && content != nullptr)
    {
        draggingContent = true;
        dragger.startDraggingComponent (content.get(), e.getEventRelativeTo (content.get()));
    }
    else if (closesFromOutside())
    {
        dismiss();
    }
    else
    {
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront();
    }
}

void FullClientDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingContent && content != nullptr)
        dragger.dragComponent (content.get(), e.getEventRelativeTo (content.get()), &constrainer);
}

void FullClientDialog::mouseUp (const juce::MouseEvent&)
{
    draggingContent = false;
}

void FullClientDialog::mouseExit (const juce::MouseEvent&)
{
    draggingContent = false;
}

bool FullClientDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        inputAttemptWhenModal();
        return true;
    }

    return false;
}

void FullClientDialog::inputAttemptWhenModal()
{
    // Reached by Escape and by blocked clicks outside the dialog. Closing needs both a shown
    // dismiss button and the click-outside option; otherwise Escape only brings the modal windows
    // forward.
    if (closesFromOutside())
        dismiss();
    else
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront();
}

bool FullClientDialog::canModalEventBeSentToComponent (const juce::Component* target)
{
    // Mouse input to the frame window itself then counts as allowed, so it does not arrive in
    // inputAttemptWhenModal and closes nothing.
    if (closesFromOutside() && dynamic_cast<const FrameWndBase*> (target) != nullptr)
        return true;

    return dynamic_cast<const juce::AlertWindow*> (target) != nullptr ||
           dynamic_cast<const CallOutDialog*> (target) != nullptr ||
           dynamic_cast<const IDraggableComponent*> (target) != nullptr;
}

void FullClientDialog::handleCommandMessage (int commandId)
{
    juce::Component::handleCommandMessage (commandId);

    if (commandId == dismissCommand)
    {
        exitModalState (0);
        setVisible (false);
    }
}

void FullClientDialog::keepContentInside()
{
    if (content != nullptr)
        content->setTopLeftPosition (juce::jmax (minimumInset, content->getX()),
                                     juce::jmax (minimumInset, content->getY()));
}

void FullClientDialog::resized()
{
    // Centring discards a position the user dragged to, so it happens only when the bounds really
    // differ; a repeated call with the same bounds leaves the content in place.
    if (getBounds() != lastBounds)
    {
        lastBounds = getBounds();

        if (content != nullptr)
        {
            content->setCentrePosition (getLocalBounds().getCentre());
            keepContentInside();
        }
    }

    layoutAroundContent();
}

void FullClientDialog::childBoundsChanged (juce::Component* child)
{
    if (child != content.get())
        return;

    // Moving the content here calls this method again, nested. By then the content respects the
    // inset and does not move further, so the recursion ends.
    keepContentInside();
    layoutAroundContent();
}

void FullClientDialog::layoutAroundContent()
{
    if (content == nullptr)
        return;

    // With content at 300, 200 sized 400 by 250 and a title row of 24, the box is 440 by 314 at
    // 280, 156, the button a 24 pixel square at 676, 176, and the outline 409 by 283 at 295.5,
    // 171.5.
    const auto c = content->getBounds();
    const juce::Rectangle<int> box (c.getX() - 20, c.getY() - titleHeight - 20, c.getWidth() + 40,
                                    c.getHeight() + titleHeight + 40);

    if (box != boxBounds)
    {
        boxBounds = box;
        shadowImage = {};
    }

    const juce::Rectangle<int> titleRow (c.getX(), c.getY() - titleHeight, c.getWidth(), titleHeight);
    dismissButton.setBounds (titleRow.getRight() - titleHeight, titleRow.getY(), titleHeight, titleHeight);
    repaint();

    outline.clear();
    outline.addRoundedRectangle ((float)c.getX() - 4.5f, (float)(c.getY() - titleHeight) - 4.5f,
                                 juce::jmax (0.0f, (float)c.getWidth() + 9.0f),
                                 juce::jmax (0.0f, (float)(c.getHeight() + titleHeight) + 9.0f), 9.0f);
}

void FullClientDialog::paint (juce::Graphics& g)
{
    auto& lf = AppBase::getLookAndFeel();

    if (dimAmount > 0.0f)
        g.fillAll (juce::Colour (0xFF808080).withAlpha (0.25f));

    if (content == nullptr)
        return;

    const auto c = content->getBounds();

    if (shadowImage.isNull() && ! boxBounds.isEmpty())
    {
        shadowImage = juce::Image (juce::Image::ARGB, boxBounds.getWidth(), boxBounds.getHeight(), true);
        juce::Graphics sg (shadowImage);
        juce::Path box;
        // In the image the title row and content start at 20, so this shape reaches 10 pixels past
        // them and leaves 10 on each side for the blur. Content of 400 by 250 with a title of 24
        // gives 420 by 294.
        box.addRoundedRectangle (10.0f, 10.0f, (float)c.getWidth() + 20.0f,
                                 (float)(c.getHeight() + titleHeight) + 20.0f, 12.0f);
        juce::DropShadow (lf.shadowColour, 10, { 0, 2 }).drawForPath (sg, box);
    }

    if (shadowImage.isValid())
        g.drawImageAt (shadowImage, boxBounds.getX(), boxBounds.getY());

    g.setColour (lf.windowBackgroundColour);
    g.fillPath (outline);

    if (titleHeight > 0)
    {
        g.setColour (lf.textColour);
        g.setFont (lf.defaultFont);
        // The button gets its bounds even when it is hidden, so the title has the same width
        // either way.
        g.drawText (getName(), c.getX(), c.getY() - titleHeight, juce::jmax (0, dismissButton.getX() - c.getX()),
                    titleHeight, juce::Justification::centred, true);
    }

    g.setColour (lf.outlineColour);
    g.strokePath (outline, juce::PathStrokeType (2.0f));
}

void FullClientDialog::buttonClicked (juce::Button* button)
{
    if (button == &dismissButton)
        dismiss();
}

} // namespace cmn
