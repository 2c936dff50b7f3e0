#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivForumManager;
class KivOnlineToolbar;
class KivPresetInfo;

/** The forum's patch pages inside the editor view. The pages themselves are not here yet: the browser
    shows where they will be and keeps what the shell relies on, the hand-over of a downloaded patch to
    its cell (command 10038) and the offer of the online guide (command 10042).
*/
class KivOnlineBrowser : public juce::Component
{
public:
    static constexpr int installDownloadedPatchCommand = 10038;
    static constexpr int showOnlineGuideCommand = 10042;

    explicit KivOnlineBrowser (KivForumManager* forumManager);
    ~KivOnlineBrowser() override;

    void goBack() {}
    void goForward() {}
    void refresh() {}
    void showPatchList() {}

    /** The browser plays no sound of its own yet, so there is no check to end. */
    void endSoundCheck() {}

    /** The lobby laid over the browser hides the web page; there is no page here yet to hide. */
    void showWebComponent (bool) {}

    /** The user chose a cell for the downloaded patch: it waits at the forum manager for command 10038. */
    void installPatchToCell (int cell, const std::shared_ptr<KivPresetInfo>& patch);

    KivOnlineToolbar* getToolbar() const { return toolbar.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    KivForumManager* forumManager;
    std::unique_ptr<KivOnlineToolbar> toolbar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivOnlineBrowser)
};

} // namespace dori
