#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{

/** The open alert box with this title, or null. */
inline juce::AlertWindow* findAlert (const juce::String& title)
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->getName() == title)
                return alert;
    return nullptr;
}

/** How many alert boxes with this title are open and visible. */
inline int countVisibleAlerts (const juce::String& title)
{
    int count = 0;

    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->getName() == title && alert->isVisible())
                ++count;

    return count;
}

/** The box's text as the framework keeps it for screen readers: its title, ". ", then the text. */
inline juce::String messageOf (juce::AlertWindow* alert)
{
    return alert->getDescription().fromFirstOccurrenceOf (alert->getName() + ". ", false, false);
}

/** A job's progress window is on the screen (the catalogue keeps the last one, hidden). */
inline bool isShowingProgress()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->isVisible() && alert->getName().endsWith (" ..."))
                return true;

    return false;
}

/** The window that shows while a pedal is read ("Loading ..."), or null. */
inline juce::AlertWindow* findLoadingWindow()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->getName().startsWith ("Loading "))
                return alert;

    return nullptr;
}

inline bool isLoading()
{
    return findLoadingWindow() != nullptr;
}

} // namespace test
