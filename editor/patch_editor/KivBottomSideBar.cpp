/*
 * Keeps one docked page whose holder shows the component given to setContent, sized to fill it.
 * createPages adds the holder and setContent looks it up again as page 0, so content given before
 * that page exists is ignored. The holder keeps a plain pointer and does not delete the content,
 * which must therefore be replaced or cleared with null before it is destroyed.
 */
#include "editor/patch_editor/KivBottomSideBar.h"

#include "common/app/AppBase.h"

#include <utility>

namespace dori
{

KivBottomSideBar::ContentHolder::ContentHolder()
{
    // Needed for focusGained to run and pass the focus on to the content.
    setWantsKeyboardFocus (true);
    setOpaque (true);
}

void KivBottomSideBar::ContentHolder::setContent (juce::Component* newContent)
{
    // Taking out a child that has the focus hands the focus to this holder, whose focusGained passes it on
    // to its content: by then that must no longer be the child going out.
    if (auto* old = std::exchange (content, nullptr))
        removeChildComponent (old);

    content = newContent;

    if (content != nullptr)
    {
        addAndMakeVisible (content);
        content->setBounds (getLocalBounds());
    }

    repaint();
}

void KivBottomSideBar::ContentHolder::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds());
}

void KivBottomSideBar::ContentHolder::focusGained (FocusChangeType)
{
    if (content != nullptr && content->isVisible())
        content->grabKeyboardFocus();
}

void KivBottomSideBar::ContentHolder::paint (juce::Graphics& g)
{
    // With content present, covering this opaque component's area is left to the content.
    if (content == nullptr)
        g.fillAll (juce::Colours::khaki);
}

//==============================================================================
KivBottomSideBar::KivBottomSideBar (juce::Component* hostComponent)
    : cmn::BaseDockingPanel (hostComponent, true)
{
}

KivBottomSideBar::~KivBottomSideBar() = default;

const juce::String& KivBottomSideBar::getSettingsKey() const
{
    static const juce::String key ("bottom.sidebar");
    return key;
}

int KivBottomSideBar::getDefaultThickness() const
{
    return 15 * cmn::AppBase::getFontHeightUnit();
}

void KivBottomSideBar::createPages()
{
    addPage ("Parameters", new ContentHolder(), true, -1);
}

void KivBottomSideBar::setContent (juce::Component* content)
{
    auto* tabbedPages = getPages();
    // The cast yields null for a page of another type, and the content is then ignored.
    auto* holder = tabbedPages != nullptr ? dynamic_cast<ContentHolder*> (tabbedPages->getPage (0)) : nullptr;

    if (holder != nullptr)
        holder->setContent (content);
}

} // namespace dori
