/*
 * Turns a click into one of two actions, fixed by the constructor used: posting a command or
 * opening an address. Both constructors share one set-up of font, height and width. The static
 * name look-ups never create the application object and return a fallback without it.
 */
#include "editor/lobby/KivLinkButton.h"
#include "common/app/AppBase.h"
#include "common/base/UrlOpener.h"

namespace dori
{

KivLinkButton::KivLinkButton (const juce::String& linkText, int command, Width width)
    : juce::HyperlinkButton (linkText, juce::URL())
    , commandId (command)
{
    setUpLook (width);
}

KivLinkButton::KivLinkButton (const juce::String& linkText, const juce::URL& address)
    : juce::HyperlinkButton (linkText, address)
{
    setUpLook (Width::fittedNow);
}

void KivLinkButton::setUpLook (Width width)
{
    // The framework shows the address as a tooltip; these links show none.
    setTooltip ({});
    // The font comes before the fit below, which measures the text with it. A link fitted when
    // placed keeps the width of 1 until its owner sets its bounds.
    setFont (cmn::AppBase::getLookAndFeel().defaultFont, false, juce::Justification::bottomLeft);
    setSize (1, juce::roundToInt (1.7f * (float)cmn::AppBase::getFontHeightUnit()));

    if (width == Width::fittedNow)
        changeWidthToFitText();
}

juce::String KivLinkButton::getCommandShortName (int command, const juce::String& fallback)
{
    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        if (auto* manager = app->getCommandManager())
            if (auto* info = manager->getCommandForID (command))
                if (info->shortName.isNotEmpty())
                    return info->shortName;

    return fallback;
}

void KivLinkButton::clicked()
{
    // Zero is what the address constructor leaves here, so it marks a link that has an address
    // instead.
    if (commandId != 0)
    {
        cmn::AppBase::postCommand (commandId, true);
        return;
    }

    const auto address = getURL();

    if (address.toString (false).startsWithIgnoreCase ("mailto:"))
        cmn::UrlOpener::openMail (address);
    else
        cmn::UrlOpener::open (address);
}

juce::String KivLinkButton::getProductName()
{
    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        return app->getProductName();

    return "Corvane Vora";
}

} // namespace dori
