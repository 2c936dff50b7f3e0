/*
 * Builds one of two guides, chosen by a kind fixed at construction. The show methods check the
 * kind, make the title and hand a new wizard to the base class, which shows it. The kind then
 * decides which pages createPages() adds and which "don't show again" setting is written.
 */
#include "editor/quick_start/KivQuickStartWizard.h"

#include "common/app/AppBase.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/quick_start/KivAddEffectPage.h"
#include "editor/quick_start/KivEditNamePage.h"
#include "editor/quick_start/KivEffectSettingsPage.h"
#include "editor/quick_start/KivOnOffEffectPage.h"
#include "editor/quick_start/KivOnlineChooseTopicPage.h"
#include "editor/quick_start/KivOnlineLoadToDevicePage.h"
#include "editor/quick_start/KivOnlinePatchPanelPage.h"
#include "editor/quick_start/KivOnlineReturnToEditorPage.h"
#include "editor/quick_start/KivOnlineSoundCheckPage.h"
#include "editor/quick_start/KivPlacementEffectsPage.h"
#include "editor/quick_start/KivRemoveEffectPage.h"
#include "editor/quick_start/KivSelectPatchPage.h"

namespace dori
{

KivQuickStartWizard::KivQuickStartWizard (int wizardKind, std::function<void()> closeCallback)
    : cmn::QuickStartWizard (std::move (closeCallback))
    , kind (wizardKind)
{
}

KivQuickStartWizard::~KivQuickStartWizard() = default;

void KivQuickStartWizard::createPages()
{
    // Counted up before use, so the pages are named "1", "2" and so on in the order of the calls
    // below; moving a call renumbers the pages after it.
    int pageNumber = 0;
    const auto addPage = [this, &pageNumber] (KivQuickStartPage* page)
    { pages.addPage (juce::String (++pageNumber), page, true, -1); };

    if (kind == editorKind)
    {
        addPage (new KivSelectPatchPage());
        addPage (new KivEditNamePage());
        addPage (new KivAddEffectPage());
        addPage (new KivPlacementEffectsPage());
        addPage (new KivRemoveEffectPage());
        addPage (new KivOnOffEffectPage());
        addPage (new KivEffectSettingsPage());
    }
    else if (kind == onlineKind)
    {
        addPage (new KivOnlineChooseTopicPage());
        addPage (new KivOnlinePatchPanelPage());
        addPage (new KivOnlineSoundCheckPage());
        addPage (new KivOnlineLoadToDevicePage());
        addPage (new KivOnlineReturnToEditorPage());
    }
}

void KivQuickStartWizard::setDontShowAgain (bool dontShow)
{
    // The two guides have separate settings, so dismissing one leaves the other on offer.
    if (kind == editorKind)
        KivMain::getAppAdapter()->setDontShowQuickStart (dontShow);
    else if (kind == onlineKind)
        KivMain::getAppAdapter()->setDontShowOnlineGuide (dontShow);
}

juce::String KivQuickStartWizard::getTitle (int wizardKind)
{
    juce::String title;

    if (wizardKind == editorKind)
        title = "How to use \"123\" editor";
    else if (wizardKind == onlineKind)
        title = "How to use \"123 Patch Sharing Service\"";

    // Each 123 in the title gives way to the product name; with no application object yet, the
    // title keeps its 123.
    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        return title.replace ("123", app->getProductName());

    return title;
}

void KivQuickStartWizard::showWizard (int wizardKind, juce::Component* parent, std::function<void()> onClose)
{
    // Checked before anything is allocated, since another kind would give a wizard without pages
    // or title.
    if (wizardKind != editorKind && wizardKind != onlineKind)
        return;

    cmn::QuickStartWizard::show (getTitle (wizardKind), new KivQuickStartWizard (wizardKind, std::move (onClose)),
                                 parent);
}

void KivQuickStartWizard::showEditorWizard (juce::Component* parent, std::function<void()> onClose)
{
    showWizard (editorKind, parent, std::move (onClose));
}

void KivQuickStartWizard::showOnlineWizard (juce::Component* parent)
{
    // The online guide has nothing waiting for its end, hence the empty callback.
    showWizard (onlineKind, parent, nullptr);
}

} // namespace dori
