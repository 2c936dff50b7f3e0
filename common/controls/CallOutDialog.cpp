/*
 * Runs a modal bubble window from launch to deletion. launch creates a Callback that owns the
 * content and the dialog and hands it to JUCE's modal manager, so both go when the modal state
 * ends. updatePosition picks a side of the target and sets the bounds; resized and moved then call
 * refreshPath, whose outline serves both painting and hit testing. Closing ends in exitModalState,
 * called directly or through a posted dismissCommand. While guardActive is set, clicks outside
 * only bring the modal windows forward.
 */
#include "common/controls/CallOutDialog.h"
#include "common/app/AppBase.h"
#include "common/controls/HelpCalloutComp.h"
#include "common/controls/IDraggableComponent.h"

#include <atomic>

namespace cmn
{

namespace
{
// Counts dialogs that exist, not visible ones: a closed call-out still counts until its destructor
// has run.
std::atomic<int> openCallOuts{ 0 };

bool mainWindowIsMinimised()
{
    if (auto* app = AppBase::getInstanceWithoutCreating())
        if (auto* window = app->getMainWindow())
            if (auto* peer = window->getPeer())
                return peer->isMinimised();

    return false;
}

bool anyAlwaysOnTopWindowShowing()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isAlwaysOnTop() && c->isShowing())
            return true;

    return false;
}

juce::Rectangle<int> mainWindowScreenBounds()
{
    if (auto* app = AppBase::getInstanceWithoutCreating())
        if (auto* window = app->getMainWindow())
            return window->getScreenBounds();

    return {};
}
} // namespace

//==============================================================================
CallOutDialog::CallOutDialog (const juce::String& title, juce::Component* c, const juce::Rectangle<int>& target)
    : content (c)
{
    // This has to run before the new dialog becomes modal, while the modal component is still the
    // one it was opened from. The destructor releases the outer guard again.
    if (auto* outer = dynamic_cast<CallOutDialog*> (juce::Component::getCurrentlyModalComponent()))
    {
        parentCallOut = outer;
        outer->guardActive = true;
    }

    setName (title);
    // An empty title leaves no title row and, since the dismiss button is a square of this height,
    // no visible button. updatePosition and resized read the value, so it is set before them.
    titleHeight = title.isEmpty() ? 0 : juce::roundToInt (AppBase::getLookAndFeel().boldFont.getHeight() * 1.2f);

    if (content != nullptr)
        addChildComponent (content);

    dismissButton.setTooltip ("Dismiss");
    dismissButton.setWantsKeyboardFocus (false);
    dismissButton.addListener (this);
    addAndMakeVisible (dismissButton);

    setOpaque (false);
    setAlwaysOnTop (anyAlwaysOnTopWindowShowing());
    constrainer.setMinimumOnscreenAmounts (65536, 65536, 65536, 65536);

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForPoint (target.getCentre());
    updatePosition (target, display != nullptr ? display->userArea : displays.getTotalBounds (true));

    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    setVisible (true);
    guardActive = true;
    startTimer (500);
    ++openCallOuts;

    // Focus is taken in a later message, and the dialog may be gone by then, hence the safe
    // pointer.
    juce::Component::SafePointer<CallOutDialog> safe (this);
    juce::MessageManager::callAsync (
        [safe]
        {
            if (safe != nullptr && safe->isShowing())
                safe->grabKeyboardFocus();
        });
}

CallOutDialog::~CallOutDialog()
{
    --openCallOuts;
    stopTimer();

    if (auto* outer = parentCallOut.get())
        outer->guardActive = false;

    // Detaches the content without deleting it. In a Callback the dialog is declared after the
    // content and so destroyed first, which means the pointer is still valid here.
    if (content != nullptr && content->getParentComponent() == this)
        removeChildComponent (content);
}

int CallOutDialog::getOpenCount()
{
    return openCallOuts.load();
}

CallOutDialog* CallOutDialog::launch (const juce::String& title, juce::Component* content,
                                      const juce::Rectangle<int>& targetArea)
{
    if (content == nullptr)
        return nullptr;

    auto* callback = new Callback (title, content, targetArea);
    auto& dialog = callback->getDialog();
    // The last argument is false because the dialog is a member of the callback and must not be
    // deleted by itself. The manager owns the callback from here on, so the pointer returned is
    // good only until the dialog is deleted.
    dialog.enterModalState (true, callback, false);
    content->setVisible (true);

    if (content->isShowing())
        content->grabKeyboardFocus();

    dialog.setVisible (true);
    callback->startWatching();
    dialog.toFront (true);
    return &dialog;
}

CallOutDialog* CallOutDialog::showHelp (const juce::String& title, const juce::String& text, juce::Component* target)
{
    return launch (title, new HelpCalloutComp (text),
                   target != nullptr ? target->getScreenBounds() : juce::Rectangle<int>());
}

void CallOutDialog::dismiss (juce::Component* dialog)
{
    if (dialog != nullptr)
        dialog->postCommandMessage (dismissCommand);
}

void CallOutDialog::updatePosition (const juce::Rectangle<int>& newTarget, const juce::Rectangle<int>& newAvailable)
{
    targetArea = newTarget;
    availableArea = newAvailable;

    const auto border = getBorder();
    const auto contentW = content != nullptr ? content->getWidth() : 0;
    const auto contentH = content != nullptr ? content->getHeight() : 0;
    const auto w = contentW + 2 * border;
    const auto h = contentH + titleHeight + 2 * border;
    const auto hw = w / 2, hh = h / 2;
    const auto hwReduced = (float)(hw - 2 * border), hhReduced = (float)(hh - 2 * border);
    // With the default arrow the border is 20 and this is 4: the window reaches 4 pixels over the
    // target's edge, so the arrow tip on that edge lies inside the window, where it can be drawn.
    const auto indent = (float)border - arrowSize;

    // Only a target with neither width nor height is centred; a strip of zero width still gets an
    // arrow. A 240 by 140 window over a fully visible main window at 100, 100 sized 800 by 600
    // goes to 380, 330.
    if (newTarget.getWidth() == 0 && newTarget.getHeight() == 0)
    {
        auto area = newAvailable;
        const auto overlap = area.getIntersection (mainWindowScreenBounds());

        if (overlap.getWidth() > 0 && overlap.getHeight() > 0)
            area = overlap;

        targetPoint = {};
        setBounds (area.getX() + area.getWidth() / 2 - hw, area.getY() + area.getHeight() / 2 - hh, w, h);
        return;
    }

    const auto t = newTarget.toFloat();
    const juce::Point<float> points[4] = { { t.getCentreX(), t.getBottom() },
                                           { t.getRight(), t.getCentreY() },
                                           { t.getX(), t.getCentreY() },
                                           { t.getCentreX(), t.getY() } };
    const auto fhw = (float)hw, fhh = (float)hh;
    // Each line holds the window centres that suit one side of the target: below, right, left,
    // above. For a 240 by 140 window the first runs 66 pixels under the target's bottom edge and
    // 80 to either side of its middle, which keeps the arrow clear of the rounded corners.
    const juce::Line<float> lines[4] = {
        { points[0].translated (-hwReduced, fhh - indent), points[0].translated (hwReduced, fhh - indent) },
        { points[1].translated (fhw - indent, -hhReduced), points[1].translated (fhw - indent, hhReduced) },
        { points[2].translated (-(fhw - indent), -hhReduced), points[2].translated (-(fhw - indent), hhReduced) },
        { points[3].translated (-hwReduced, -(fhh - indent)), points[3].translated (hwReduced, -(fhh - indent)) }
    };

    // The centres for which the whole window stays inside the available area.
    const auto centres = newAvailable.reduced (hw, hh).toFloat();
    auto nearest = 1.0e9f;
    juce::Point<float> position;

    for (int i = 0; i < 4; ++i)
    {
        const juce::Line<float> constrained (centres.getConstrainedPoint (lines[i].getStart()),
                                             centres.getConstrainedPoint (lines[i].getEnd()));
        const auto q = constrained.findNearestPointTo (t.getCentre());
        auto distance = q.getDistanceFrom (points[i]);

        // A side whose line misses that area was moved by the clamping, perhaps over the target.
        // The penalty puts it behind sides that fit, yet it can still win when none does.
        if (! centres.intersects (lines[i]))
            distance += 1000.0f;

        // Strictly less, so a tie goes to the earlier side. With room all round, the 240 by 140
        // window scores 66 below and above and 116 right and left, and opens below.
        if (distance < nearest)
        {
            nearest = distance;
            targetPoint = points[i].toInt();
            position = q - juce::Point<float> (fhw, fhh);
        }
    }

    setBounds ((int)position.x, (int)position.y, w, h);
}

void CallOutDialog::setArrowSize (float size)
{
    arrowSize = size;
    refreshPath();
}

void CallOutDialog::refreshPath()
{
    repaint();
    background = {};

    const auto border = getBorder();

    if (content == nullptr)
    {
        outline.clear();
        return;
    }

    // Moving the content reports back through childBoundsChanged and updatePosition. Once it
    // stands at this position nothing more is reported, which ends the loop.
    content->setTopLeftPosition (border, titleHeight + border);
    const juce::Rectangle<float> body ((float)content->getX() - 4.5f, (float)border - 4.5f,
                                       juce::jmax (0.0f, (float)content->getWidth() + 9.0f),
                                       juce::jmax (0.0f, (float)(content->getHeight() + titleHeight) + 9.0f));

    outline.clear();
    // The tip is converted to window coordinates, so the arrow still points at the target after a
    // drag; when the tip falls outside the window, addBubble draws no arrow.
    outline.addBubble (body, getLocalBounds().toFloat(), (targetPoint - getPosition()).toFloat(), 9.0f,
                       arrowSize * 0.7f);
}

void CallOutDialog::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
}

void CallOutDialog::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, &constrainer);
}

bool CallOutDialog::hitTest (int x, int y)
{
    return outline.contains ((float)x, (float)y);
}

void CallOutDialog::paint (juce::Graphics& g)
{
    auto& lf = AppBase::getLookAndFeel();

    if (background.isNull())
    {
        background = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
        juce::Graphics shadowGraphics (background);
        juce::DropShadow (lf.shadowColour, 8, { 0, 2 }).drawForPath (shadowGraphics, outline);
    }

    g.drawImageAt (background, 0, 0);
    g.setColour (lf.windowBackgroundColour);
    g.fillPath (outline);

    if (titleHeight > 0)
    {
        const auto border = getBorder();
        const auto right =
            dismissButton.isVisible() && dismissButton.getWidth() > 0 ? dismissButton.getX() : getWidth() - border;
        g.setColour (lf.textColour);
        g.setFont (lf.defaultFont);
        g.drawText (getName(), border, border, juce::jmax (0, right - border), titleHeight,
                    juce::Justification::centred, true);
    }

    g.setColour (lf.outlineColour);
    g.strokePath (outline, juce::PathStrokeType (2.0f));
}

bool CallOutDialog::keyPressed (const juce::KeyPress& key)
{
    // Escape is handled like a click outside, so while the guard is up it only brings the modal
    // windows forward.
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        inputAttemptWhenModal();
        return true;
    }

    return false;
}

void CallOutDialog::resized()
{
    const auto border = getBorder();

    if (content != nullptr)
        content->setTopLeftPosition (border, titleHeight + border);

    auto titleRow = getLocalBounds().reduced (border).removeFromTop (titleHeight);
    dismissButton.setBounds (titleRow.removeFromRight (titleHeight));
    refreshPath();
}

void CallOutDialog::moved()
{
    refreshPath();
}

void CallOutDialog::childBoundsChanged (juce::Component* child)
{
    // When the content changes size, the window is placed afresh from the stored target, which
    // also undoes any dragging.
    if (child == content)
        updatePosition (targetArea, availableArea);
}

void CallOutDialog::handleCommandMessage (int commandId)
{
    juce::Component::handleCommandMessage (commandId);

    if (commandId == dismissCommand)
        exitModalState (0);
}

bool CallOutDialog::canModalEventBeSentToComponent (const juce::Component* target)
{
    return dynamic_cast<const juce::AlertWindow*> (target) != nullptr ||
           dynamic_cast<const CallOutDialog*> (target) != nullptr ||
           dynamic_cast<const IDraggableComponent*> (target) != nullptr;
}

void CallOutDialog::inputAttemptWhenModal()
{
    if (guardActive)
    {
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront();
        return;
    }

    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();

    if (dismissalMouseClicksAreAlwaysConsumed || targetArea.contains (mouse))
    {
        // Closed later, so that the click on the control that opened it does not open it again.
        postCommandMessage (dismissCommand);
    }
    else
    {
        // Leaving the modal state inside this call lets JUCE pass the same click on to the
        // component under the mouse, so one click closes the call-out and also acts there. The
        // manager deletes the dialog in a later message, so it still exists to be hidden here.
        exitModalState (0);
        setVisible (false);
    }
}

void CallOutDialog::timerCallback()
{
    guardActive = false;
    stopTimer();
}

void CallOutDialog::buttonClicked (juce::Button* button)
{
    if (button == &dismissButton)
        postCommandMessage (dismissCommand);
}

//==============================================================================
CallOutDialog::Callback::Callback (const juce::String& title, juce::Component* c,
                                   const juce::Rectangle<int>& targetArea)
    : content (c)
    , dialog (title, c, targetArea)
{
}

void CallOutDialog::Callback::modalStateFinished (int)
{
    // Keeps the timer from posting further dismissals once the modal state has ended.
    stopTimer();
}

void CallOutDialog::Callback::timerCallback()
{
    if (mainWindowIsMinimised())
        dismiss (&dialog);
}

} // namespace cmn
