#include "editor/online/KivOnlineBrowser.h"

#include "common/app/AppBase.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivOnlineToolbar.h"

namespace dori
{

KivOnlineBrowser::KivOnlineBrowser (KivForumManager* manager)
    : forumManager (manager)
    , toolbar (std::make_unique<KivOnlineToolbar> (manager != nullptr ? manager->getDeviceManager() : nullptr))
{
    setOpaque (true);
    addAndMakeVisible (*toolbar);
}

KivOnlineBrowser::~KivOnlineBrowser() = default;

void KivOnlineBrowser::installPatchToCell (int cell, const std::shared_ptr<KivPresetInfo>& patch)
{
    if (forumManager == nullptr || cell < 0 || patch == nullptr)
        return;

    forumManager->setPendingPatch (patch);
    forumManager->setPendingCell (cell);
    cmn::AppBase::postCommand (installDownloadedPatchCommand, true);
}

void KivOnlineBrowser::paint (juce::Graphics& g)
{
    const auto& lf = cmn::AppBase::getLookAndFeel();
    g.fillAll (lf.contentBackgroundColour);
    g.setColour (lf.textColour);
    g.setFont (lf.largeFont);
    g.drawText ("Shared patches", getLocalBounds().withTrimmedTop (toolbar->getThickness()),
                juce::Justification::centred);
}

void KivOnlineBrowser::resized()
{
    toolbar->setBounds (getLocalBounds().removeFromTop (toolbar->getThickness()));
}

} // namespace dori
