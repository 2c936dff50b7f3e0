/*
 * Builds a patch's context menu from numeric command IDs and shows it asynchronously at the mouse;
 * showing goes through the same builder, so both entry points offer the same entries.
 */
#include "editor/param_controls/KivPopupMenus.h"

#include "common/app/AppBase.h"

namespace dori
{

namespace
{
// Each value must equal the ID its command is registered under, because the command manager finds
// the entry by that number and an unregistered ID adds no entry.
enum PatchCommands
{
    importPatch = 10015,
    exportPatch = 10016,
    sharePatch = 10017,
    cutPatch = 10019,
    copyPatch = 10020,
    pastePatch = 10021,
    clearPatch = 10022,
    pedalAssignment = 10025
};
} // namespace

juce::PopupMenu KivPopupMenus::makePatchPopupMenu (bool withPedalAssignment, bool hideShare)
{
    juce::PopupMenu menu;
    auto* app = cmn::AppBase::getInstanceWithoutCreating();

    // Without an application instance there is no command manager to ask, so the menu comes back
    // empty.
    if (app == nullptr)
        return menu;

    auto* commands = app->getCommandManager();
    menu.addCommandItem (commands, importPatch);
    menu.addCommandItem (commands, exportPatch);

    if (! hideShare)
        menu.addCommandItem (commands, sharePatch);

    menu.addSeparator();
    menu.addCommandItem (commands, cutPatch);
    menu.addCommandItem (commands, copyPatch);
    menu.addCommandItem (commands, pastePatch);
    menu.addSeparator();
    menu.addCommandItem (commands, clearPatch);

    if (withPedalAssignment)
    {
        menu.addSeparator();
        menu.addCommandItem (commands, pedalAssignment);
    }

    return menu;
}

void KivPopupMenus::showPatchPopupMenu (bool withPedalAssignment, bool hideShare)
{
    // The entries invoke their commands themselves; the menu's own answer is not needed.
    makePatchPopupMenu (withPedalAssignment, hideShare)
        .showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [] (int) {});
}

} // namespace dori
