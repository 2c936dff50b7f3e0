/*
 * Fills a wizard page with its sentence and the embedded picture looked up by id.
 */
#include "editor/quick_start/KivQuickStartPage.h"

#include "common/app/BinResManager.h"

namespace dori
{

KivQuickStartPage::KivQuickStartPage (const juce::String& sentence, int id)
    : imageId (id)
{
    // Both fields are inherited, so they are assigned here and cannot stand in the initialiser
    // list.
    text = sentence;
    image = cmn::BinResManager::getImage (id);
}

KivQuickStartPage::~KivQuickStartPage() = default;

} // namespace dori
