#include "editor/lobby/KivFeedbackButton.h"
#include "common/app/AppBase.h"

namespace dori
{

juce::String KivFeedbackButton::makeText()
{
    return juce::String ("Send us your feedback to help make _APP_ better")
        .replace ("_APP_", KivLinkButton::getProductName());
}

juce::URL KivFeedbackButton::makeAddress()
{
    // Written out rather than built from parameters: the framework would encode blanks as "+", which mail
    // programs keep in the subject.
    const auto subject = juce::String ("_APP_ feedback").replace ("_APP_", KivLinkButton::getProductName());
    return juce::URL::createWithoutParsing ("mailto:feedback@corvane.example?subject=" +
                                            juce::URL::addEscapeChars (subject, false));
}

KivFeedbackButton::KivFeedbackButton()
    : KivLinkButton (makeText(), makeAddress())
{
}

} // namespace dori
