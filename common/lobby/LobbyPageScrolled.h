#pragma once

#include "common/lobby/LobbyPageBase.h"

#include <memory>

namespace cmn
{

/** A lobby page whose content may be larger than the page: it shows the content in a viewport, which
    owns it and shows scroll bars only when the content does not fit.
*/
class LobbyPageScrolled : public LobbyPageBase
{
public:
    LobbyPageScrolled (int pageId, LobbyViewBase* view, const juce::String& pageName,
                       std::unique_ptr<juce::Component> content);
    ~LobbyPageScrolled() override;

    void resized() override;

    juce::Viewport& getViewport() const { return *viewport; }
    juce::Component* getContent() const { return viewport->getViewedComponent(); }

private:
    std::unique_ptr<juce::Viewport> viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyPageScrolled)
};

} // namespace cmn
