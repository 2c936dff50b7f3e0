/*
 * Lays out a text, sizes a bubble around it and polls on a timer until a click or the deadline
 * ends the message. setMessage works out margins, layout, bounds and both end conditions and then
 * starts the timer; timerCallback compares them with the desktop's counters and calls hide. paint
 * draws shadow and bubble and leaves the inside to paintContent. hide may delete the object, so
 * nothing may touch it after that call.
 */
#include "common/controls/SplashMessageComponent.h"
#include "common/app/AppBase.h"

namespace cmn
{

namespace
{
constexpr float maxTextWidth = 256.0f;
// Added to the click count at the start, this puts the limit 1,048,575 clicks away, which no
// session reaches in practice.
constexpr int neverByClicks = 0xFFFFF;
} // namespace

SplashMessageComponent::SplashMessageComponent (int fadeOut)
    : fadeOutLength (fadeOut)
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
}

SplashMessageComponent::~SplashMessageComponent()
{
    stopTimer();
}

void SplashMessageComponent::setMessage (const juce::AttributedString& text, int milliseconds,
                                         bool removeWhenMouseClicked, bool deleteSelfAfterUse)
{
    auto largest = AppBase::getLookAndFeel().defaultFont.getHeight();

    for (int i = 0; i < text.getNumAttributes(); ++i)
        largest = juce::jmax (largest, text.getAttribute (i).font.getHeight());

    // The margins grow with the tallest font used, from 20 and 14 at a height of 18: a height of
    // 27 gives 30 and 21.
    horizontalMargin = 20.0f * largest / 18.0f;
    verticalMargin = 14.0f * largest / 18.0f;
    layout.createLayout (text, maxTextWidth);

    const auto bubbleW = (int)(layout.getWidth() + horizontalMargin);
    const auto bubbleH = (int)(layout.getHeight() + verticalMargin);
    bubbleArea = { shadowRadius, shadowRadius, bubbleW, bubbleH };

    if (auto* app = AppBase::getInstanceWithoutCreating())
        if (auto* main = app->getMainWindow())
        {
            // The shadow's border counts on both sides: in a window 1000 wide at x 0, a bubble 200
            // wide gets bounds 216 wide, starting at 392.
            const auto m = main->getScreenBounds();
            setBounds (m.getX() + (m.getWidth() - bubbleW - 2 * shadowRadius) / 2,
                       m.getY() + (m.getHeight() - bubbleH - 2 * shadowRadius) / 2, bubbleW + 2 * shadowRadius,
                       bubbleH + 2 * shadowRadius);
        }

    if (getWidth() == 0)
        setSize (bubbleW + 2 * shadowRadius, bubbleH + 2 * shadowRadius);

    setAlpha (1.0f);
    setVisible (true);
    deleteAfterUse = deleteSelfAfterUse;
    expiryTime = milliseconds > 0 ? juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds : 0;
    mouseClickCounter = juce::Desktop::getInstance().getMouseButtonClickCounter();

    // isShowing needs the setVisible above and a parent or desktop window, so the component must
    // be attached before setMessage for clicks to remove it.
    if (! (removeWhenMouseClicked && isShowing()))
        mouseClickCounter += neverByClicks;

    startTimer (77);
    repaint();
}

void SplashMessageComponent::setText (const juce::AttributedString& text)
{
    // Only the layout changes here; bounds, margins and the running limits stay. getContentSize
    // then tells what size the new text needs.
    layout.createLayout (text, maxTextWidth);
}

juce::Rectangle<int> SplashMessageComponent::getContentSize() const
{
    return { (int)(layout.getWidth() + horizontalMargin), (int)(layout.getHeight() + verticalMargin) };
}

void SplashMessageComponent::paintContent (juce::Graphics& g, int w, int h)
{
    layout.draw (
        g, { horizontalMargin / 2.0f, verticalMargin / 2.0f, (float)w - horizontalMargin, (float)h - verticalMargin });
}

void SplashMessageComponent::paint (juce::Graphics& g)
{
    auto& lf = AppBase::getLookAndFeel();
    const auto bubble = bubbleArea.toFloat();
    const auto corner = bubble.getHeight() / 6.0f;

    // The shadow is drawn here rather than by a component effect, which cannot blur an image of a few pixels.
    juce::Path shape;
    shape.addRoundedRectangle (bubble, corner);
    juce::DropShadow (lf.shadowColour, shadowRadius, { 0, 0 }).drawForPath (g, shape);

    g.setColour (lf.windowBackgroundColour);
    g.fillRoundedRectangle (bubble, corner);
    g.setColour (lf.outlineColour);
    g.drawRoundedRectangle (bubble, corner, 1.5f);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (bubbleArea);
    g.setOrigin (bubbleArea.getPosition());
    paintContent (g, bubbleArea.getWidth(), bubbleArea.getHeight());
}

void SplashMessageComponent::timerCallback()
{
    // A click wins over the deadline and hides without a fade.
    if (juce::Desktop::getInstance().getMouseButtonClickCounter() > mouseClickCounter)
        hide (false);
    else if (expiryTime != 0 && juce::Time::getMillisecondCounter() > expiryTime)
        hide (true);
}

void SplashMessageComponent::hide (bool fade)
{
    stopTimer();

    // A fade leaves a proxy window behind for its length; a message that is a desktop window of its own
    // (the application's) hides at once instead, so that nothing outlives its owner.
    if (fade && fadeOutLength > 0 && ! isOnDesktop())
        juce::Desktop::getInstance().getAnimator().fadeOut (this, fadeOutLength);
    else
        setVisible (false);

    if (deleteAfterUse)
        delete this;
}

} // namespace cmn
