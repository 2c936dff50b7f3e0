#pragma once

#include "editor/model/KivParamInfo.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace test
{

/** A parameter record as an effect catalogue gives it, named "Level" unless told otherwise. */
inline std::shared_ptr<dori::KivParamInfo> makeParam (int type, int max, int value, const juce::String& name = "Level")
{
    auto param = std::make_shared<dori::KivParamInfo>();
    param->setType (type);
    param->setMax (max);
    param->setValue (value);
    param->setName (name);
    param->description = "How loud it gets";
    return param;
}

/** A record with named choices: each value with its text. */
inline std::shared_ptr<dori::KivParamInfo> makeEnumParam (int type, int max, int value, std::vector<int> values,
                                                          std::vector<juce::String> texts,
                                                          const juce::String& name = "Level")
{
    auto param = makeParam (type, max, value, name);
    param->getEnumValues() = std::move (values);
    param->getEnumTexts() = std::move (texts);
    return param;
}

/** Counts the change messages a row sends. */
class ChangeCounter : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

} // namespace test
