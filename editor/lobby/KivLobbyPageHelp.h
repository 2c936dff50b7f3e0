#pragma once

#include "common/lobby/LobbyPageBase.h"

#include <memory>

namespace cmn
{
class AppLabel;
}

namespace dori
{

class KivLinkButton;
class KivCheckForUpdatesButton;
class KivShowForumButton;
class KivFeedbackButton;
class KivShowQuickStartButton;

/** The lobby's "Help" page: the program's picture, name and version, what it is for, the links to updates,
    the forum, feedback and the manual, the maker's other programs, and the trademark notices.
*/
class KivLobbyPageHelp
    : public cmn::LobbyPageBase
    , public juce::Button::Listener
{
public:
    static constexpr const char* pageName = "Help";
    static constexpr int pictureId = 68;

    KivLobbyPageHelp (int pageId, cmn::LobbyViewBase* view);
    ~KivLobbyPageHelp() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override {}

    /** The description under the picture, with the product name in it. */
    static juce::String getDescription();

    /** The product-names notice as drawn in an area of the width: without its line break, on up to three lines,
        when it is wider than 1.8 times the area; otherwise as it is, on up to two. Returns the line count.
    */
    static int fitProductNamesNotice (juce::String& notice, const juce::Font& font, int areaWidth);

    juce::Label& getVersionLabel() const;
    juce::Array<juce::HyperlinkButton*> getLinks() const;
    juce::Rectangle<int> getPictureArea() const { return pictureArea; }
    juce::Rectangle<int> getNoticeArea() const { return noticeArea; }

private:
    juce::Rectangle<int> pictureArea, productNameArea, descriptionArea, noticeArea;
    juce::Image picture;
    std::unique_ptr<cmn::AppLabel> versionLabel;
    std::unique_ptr<KivCheckForUpdatesButton> checkForUpdates;
    std::unique_ptr<KivShowForumButton> showForum;
    std::unique_ptr<KivFeedbackButton> feedback;
    std::unique_ptr<KivShowQuickStartButton> showQuickStart;
    std::unique_ptr<KivLinkButton> ostraLink;
    std::unique_ptr<KivLinkButton> kivLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivLobbyPageHelp)
};

} // namespace dori
