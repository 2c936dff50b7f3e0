#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

class LobbyViewBase;

/** The base of every lobby page. Its name is the text of its row and of the title strip above it. */
class LobbyPageBase : public juce::Component
{
public:
    LobbyPageBase (int pageId, LobbyViewBase* view, const juce::String& pageName);
    ~LobbyPageBase() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    int getPageId() const { return lobbyPageId; }
    LobbyViewBase* getView() const { return owningView; }

private:
    // Named apart from the usual constructor parameters, so that pages deriving from this shadow nothing.
    LobbyViewBase* owningView;
    int lobbyPageId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyPageBase)
};

} // namespace cmn
