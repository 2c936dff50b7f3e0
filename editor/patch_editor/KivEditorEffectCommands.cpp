/*
 * Carries out the effect commands of an editor view by changing what its effects page shows.
 * Appending, removing and replacing read the page's chain into a local set, alter it and hand it
 * back through showAndSend; a reset changes the selected effect in place. The page's change
 * message then makes the view read the chain back and pass it to the device. Device, catalogue and
 * page are looked up through the view on each call, and a command does nothing if one it needs is
 * missing. Menus are shown asynchronously, and the choice comes back through static callbacks of
 * KivEditorManager.
 */
#include "editor/patch_editor/KivEditorEffectCommands.h"

#include "common/app/AppBase.h"
#include "common/controls/CallOutDialog.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivEffectProperties.h"
#include "editor/param_controls/KivPopupMenus.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/patch_editor/KivEffectComp.h"
#include "editor/patch_editor/KivEffectPropertiesComp.h"
#include "editor/patch_editor/KivPresetEffectsEditor.h"
#include "editor/patch_editor/KivRightSideBar.h"

namespace dori
{

namespace
{
// Must stay equal to the number effectMenuCallback invokes for removeItem: the menu takes its text
// from this command, and choosing the item runs that one.
constexpr int removeEffectCommand = 10024;
} // namespace

KivEditorEffectCommands::KivEditorEffectCommands (KivEditorManager& owner)
    : view (owner)
{
}

KivPresetEffectsEditor* KivEditorEffectCommands::getPage() const
{
    return view.getEffectsEditor();
}

KivEffectFactory* KivEditorEffectCommands::getCatalogue() const
{
    const auto& device = view.getDevice();
    return device != nullptr ? device->getEffectFactory().get() : nullptr;
}

std::shared_ptr<KivEffectInfo> KivEditorEffectCommands::getSelectedEffect() const
{
    auto* page = getPage();
    return page != nullptr ? page->getSelectedEffect() : nullptr;
}

// Compares object identity, not effect ids, so that a chain holding the same effect twice still
// yields the right position: with equal ids at 0 and 2 and the second one selected, the result is
// 2.
int KivEditorEffectCommands::indexOf (const KivEffectInfoSet& set, const std::shared_ptr<KivEffectInfo>& effect)
{
    // A set may hold null entries; without this check a null effect would match the first of them.
    if (effect == nullptr)
        return -1;

    for (size_t i = 0; i < set.effects.size(); ++i)
        if (set.effects[i] == effect)
            return (int)i;

    return -1;
}

// The page must exist; the callers have made sure of it. The set goes in before markModified,
// because the view answers the change message by reading the chain from the page.
void KivEditorEffectCommands::showAndSend (const KivEffectInfoSet& set, int selectedIndex)
{
    auto* page = getPage();
    page->setPreset (set, selectedIndex);
    page->markModified();
}

// Called only with an effect taken from the page, so the page is not null here. The search
// succeeds only while getPreset hands out the page's own effect objects; with copies the result
// would be -1 and the callers would give up.
int KivEditorEffectCommands::fillSetAround (const std::shared_ptr<KivEffectInfo>& effect, KivEffectInfoSet& set,
                                            int& selectedIndex) const
{
    getPage()->getPreset (set, selectedIndex);
    return indexOf (set, effect);
}

//==============================================================================
void KivEditorEffectCommands::showAppendEffectMenu()
{
    auto* catalogue = getCatalogue();

    if (catalogue == nullptr)
        return;

    auto menu = catalogue->createEffectsMenu (-1);

    // The view may be gone before the menu closes: forComponent then passes null to the callback,
    // which ignores that as well as the 0 of a dismissed menu.
    if (menu.getNumItems() > 0)
        menu.showMenuAsync (
            juce::PopupMenu::Options().withMousePosition(),
            juce::ModalCallbackFunction::forComponent (KivEditorManager::appendEffectMenuCallback, &view));
}

void KivEditorEffectCommands::appendEffect (int effectId)
{
    const auto& device = view.getDevice();
    auto* catalogue = getCatalogue();

    if (device == nullptr || catalogue == nullptr || getPage() == nullptr)
        return;

    const auto& entry = catalogue->getEffectInfo (effectId);

    if (entry == nullptr)
        return;

    // The catalogue entry serves later additions too, so the defaults and the on state are set on
    // a copy.
    auto added = entry->clone();
    KivEffectInfoSet set;
    int selected = -1;
    getPage()->getPreset (set, selected);

    // One free slot is enough to go on. In a chain of 6, a total of 5 passes and 6 stops here; if
    // the family then refuses the longer chain, the view reloads the page with what the device
    // kept.
    if (set.getTotalSlots() >= device->getChainSlotCount())
        return;

    added->resetParamsToDefaults();
    added->setOnState (1);
    set.effects.push_back (added);
    showAndSend (set, (int)set.effects.size() - 1);
}

void KivEditorEffectCommands::removeSelectedEffect()
{
    const auto selectedEffect = getSelectedEffect();

    if (view.getDevice() == nullptr || getCatalogue() == nullptr || selectedEffect == nullptr)
        return;

    KivEffectInfoSet set;
    int selected = -1;
    const auto index = fillSetAround (selectedEffect, set, selected);

    // Erasing at begin() - 1 would be undefined behaviour.
    if (index < 0)
        return;

    // The selection keeps its number, so the following effect moves under it: with B selected in
    // A, B, C, position 1 holds C afterwards.
    set.effects.erase (set.effects.begin() + index);

    // The selected last effect removed: its position lies past the new end, and the page selects nothing.
    showAndSend (set, selected);
}

void KivEditorEffectCommands::resetSelectedEffect()
{
    const auto selectedEffect = getSelectedEffect();

    if (view.getDevice() == nullptr || getCatalogue() == nullptr || selectedEffect == nullptr ||
        selectedEffect->isEmpty())
        return;

    // The effect is the page's own object, so no set has to be put back; the page must be told to
    // redraw its values before the view is told of the change.
    selectedEffect->resetParamsToDefaults();
    getPage()->refreshShownEffect();
    getPage()->markModified();
}

void KivEditorEffectCommands::replaceSelectedEffect (int effectId)
{
    const auto selectedEffect = getSelectedEffect();
    auto* catalogue = getCatalogue();

    if (view.getDevice() == nullptr || catalogue == nullptr || selectedEffect == nullptr)
        return;

    const auto& entry = catalogue->getEffectInfo (effectId);

    if (entry == nullptr)
        return;

    KivEffectInfoSet set;
    int selected = -1;
    const auto index = fillSetAround (selectedEffect, set, selected);

    if (index < 0)
        return;

    auto replacement = entry->clone();
    replacement->resetParamsToDefaults();
    replacement->setOnState (selectedEffect->getOnState());
    // Taking over the same position leaves the neighbours in order and lets the unchanged
    // selection point at the replacement.
    set.effects[(size_t)index] = replacement;
    showAndSend (set, selected);
}

//==============================================================================
void KivEditorEffectCommands::showSelectedEffectMenu()
{
    showEffectMenu (getSelectedEffect());
}

bool KivEditorEffectCommands::showPedalAssignment()
{
    if (auto* page = getPage())
        page->showPedalAssignEditor ({});

    return true;
}

juce::PopupMenu KivEditorEffectCommands::createEffectMenu (const std::shared_ptr<KivEffectInfo>& effect) const
{
    juce::PopupMenu menu;
    auto* catalogue = getCatalogue();

    if (effect == nullptr || catalogue == nullptr)
        return menu;

    menu.setLookAndFeel (&cmn::AppBase::getLookAndFeel());
    menu.addItem (resetItem, "Reset effect to defaults");

    if (effect->getGroup() != nullptr)
    {
        // Each replacement's id is its menu result, so ids 2 to 5 must not occur among them:
        // effectMenuCallback would take a 4 for removeItem instead of an effect.
        auto replacements = catalogue->createEffectsMenu (effect->getId());

        if (replacements.getNumItems() > 0)
            menu.addSubMenu ("Replace the effect", replacements);
    }

    // The remove item depends on the page's chain having an entry; without a page the set stays
    // empty and the item is left out.
    KivEffectInfoSet shown;
    int selected = -1;

    if (auto* page = getPage())
        page->getPreset (shown, selected);

    if (! shown.effects.empty())
    {
        juce::String removeText;

        if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
            removeText = app->getCommandName (removeEffectCommand);

        // The command's own name keeps both wordings alike; the fixed text steps in when there is
        // no application object or the name is empty.
        menu.addSeparator();
        menu.addItem (removeItem, removeText.isNotEmpty() ? removeText : juce::String ("Remove the effect"));
    }

    if (! effect->isEmpty())
    {
        menu.addSeparator();
        menu.addItem (propertiesItem, "Effect properties");
    }

    return menu;
}

void KivEditorEffectCommands::showEffectMenu (const std::shared_ptr<KivEffectInfo>& effect)
{
    const auto& device = view.getDevice();

    if (device == nullptr)
        return;

    // The device is checked before this branch because the patch menu is built from its answers.
    if (effect == nullptr || getCatalogue() == nullptr)
    {
        KivPopupMenus::showPatchPopupMenu (device->hasExpressionPedal(), device->isCurrentCellExtra());
        return;
    }

    createEffectMenu (effect).showMenuAsync (
        juce::PopupMenu::Options().withMousePosition(),
        juce::ModalCallbackFunction::forComponent (KivEditorManager::effectMenuCallback, &view));
}

//==============================================================================
void KivEditorEffectCommands::showEffectProperties (const std::shared_ptr<KivEffectInfo>& effect,
                                                    const juce::Rectangle<int>& targetArea)
{
    auto* catalogue = getCatalogue();

    if (catalogue == nullptr || effect == nullptr)
        return;

    auto properties = catalogue->createEffectProperties (effect);

    if (properties == nullptr || view.getDevice() == nullptr)
        return;

    cmn::CallOutDialog::launch (juce::String ("\"_ENAME_\" properties").replace ("_ENAME_", effect->getName()),
                                new KivEffectPropertiesComp (&view, properties), targetArea);
}

void KivEditorEffectCommands::showEffectPropertiesOf (juce::Component* tile)
{
    // A null tile or a component of another kind gives null here, and nothing is shown.
    auto* effectTile = dynamic_cast<KivEffectComp*> (tile);

    if (effectTile == nullptr || view.getDevice() == nullptr)
        return;

    showEffectProperties (effectTile->getEffect(), effectTile->getScreenBounds());
}

void KivEditorEffectCommands::setEffectInstalled (int effectId, bool install)
{
    const auto& device = view.getDevice();

    if (device == nullptr)
        return;

    // The work runs on the device's own thread; memoryOperationFinished brings its end back to the view.
    if (install)
        device->installEffect (effectId, &view);
    else
        device->uninstallEffect (effectId, &view);
}

void KivEditorEffectCommands::toggleFavoriteEffect (int effectId)
{
    auto* catalogue = getCatalogue();
    auto* bar = view.getRightSideBar();

    // The catalogue is only read for the present rank; the change itself needs the bar.
    if (catalogue == nullptr || bar == nullptr)
        return;

    // Through the effects list, which saves the ranks and re-sorts its tiles.
    bar->setEffectRank (effectId, catalogue->getRank (effectId) == 0 ? 1 : 0);
}

//==============================================================================
void KivEditorEffectCommands::effectDragStarted()
{
    if (auto* page = getPage())
        page->effectDragStarted();
}

void KivEditorEffectCommands::effectDragEnded()
{
    if (auto* page = getPage())
        page->effectDragEnded();
}

} // namespace dori
