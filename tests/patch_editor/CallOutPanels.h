#pragma once

#include "common/controls/AppLabel.h"
#include "common/controls/CallOutDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace test
{

/** The open call-out with this title, or none. */
inline cmn::CallOutDialog* findCallOut (const juce::String& title)
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* dialog = dynamic_cast<cmn::CallOutDialog*> (juce::Desktop::getInstance().getComponent (i)))
            if (dialog->getName() == title)
                return dialog;

    return nullptr;
}

/** The texts of the panel's labels, top to bottom and left to right. */
inline juce::StringArray labelTexts (juce::Component& panel)
{
    std::vector<cmn::AppLabel*> labels;

    for (auto* child : panel.getChildren())
        if (auto* label = dynamic_cast<cmn::AppLabel*> (child))
            labels.push_back (label);

    std::stable_sort (labels.begin(), labels.end(),
                      [] (auto* a, auto* b)
                      { return a->getY() != b->getY() ? a->getY() < b->getY() : a->getX() < b->getX(); });
    juce::StringArray texts;

    for (auto* label : labels)
        texts.add (label->getText());

    return texts;
}

} // namespace test
