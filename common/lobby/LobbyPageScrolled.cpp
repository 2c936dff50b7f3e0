#include "common/lobby/LobbyPageScrolled.h"
#include "common/app/AppBase.h"

namespace cmn
{

LobbyPageScrolled::LobbyPageScrolled (int pageId, LobbyViewBase* view, const juce::String& pageName,
                                      std::unique_ptr<juce::Component> content)
    : LobbyPageBase (pageId, view, pageName)
    , viewport (std::make_unique<juce::Viewport>())
{
    setOpaque (false);
    viewport->setViewedComponent (content.release(), true);
    addAndMakeVisible (*viewport);
}

LobbyPageScrolled::~LobbyPageScrolled() = default;

void LobbyPageScrolled::resized()
{
    const auto contentWidth = getContent() != nullptr ? getContent()->getWidth() : 0;

    // The extra width leaves room for the vertical scroll bar beside content that is only too tall.
    viewport->setBounds (juce::roundToInt (1.7 * AppBase::getFontHeightUnit()), 12,
                         juce::jmax (0, juce::jmin (contentWidth + 32, getWidth())), juce::jmax (0, getHeight() - 24));
}

} // namespace cmn
