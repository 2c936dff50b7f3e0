#include "common/controls/SplashMessageComponent.h"
#include "common/ui/BaseLookAndFeel.h"

namespace cmn
{

namespace
{
constexpr int splashBorder = 24;
}

SplashMessageComponent::SplashMessageComponent (int width)
    : maxWidth (width)
{
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (false, false);
}

SplashMessageComponent::~SplashMessageComponent()
{
    stopTimer();
}

void SplashMessageComponent::setMessage (const juce::AttributedString& text, int timeMs, bool centreOnMainWindow, bool)
{
    layout.createLayout (text, (float)maxWidth);
    const auto w = juce::roundToInt (layout.getWidth()) + 2 * splashBorder;
    const auto h = juce::roundToInt (layout.getHeight()) + 2 * splashBorder;

    juce::Rectangle<int> area;
    if (centreOnMainWindow)
        if (auto* top = juce::TopLevelWindow::getActiveTopLevelWindow())
            area = top->getScreenBounds();

    if (area.isEmpty())
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            area = display->userArea;

    setBounds (juce::Rectangle<int> (w, h).withCentre (area.getCentre()));
    setVisible (true);
    repaint();
    startTimer (juce::jmax (1, timeMs));
}

void SplashMessageComponent::paint (juce::Graphics& g)
{
    auto background = juce::Colours::darkgrey;
    if (auto* lf = dynamic_cast<BaseLookAndFeel*> (&getLookAndFeel()))
        background = lf->windowBackgroundColour;

    g.fillAll (background);
    layout.draw (g, getLocalBounds().reduced (splashBorder).toFloat());
}

void SplashMessageComponent::timerCallback()
{
    stopTimer();
    setVisible (false);
}

} // namespace cmn
