/*
 * Fetches a resource image on first use and keeps it for later calls.
 */
#include "editor/welcome/KivWelcomePicture.h"

#include "common/app/BinResManager.h"

namespace dori
{

KivWelcomePicture::KivWelcomePicture (int id)
    : resourceId (id)
{
}

const juce::Image& KivWelcomePicture::get() const
{
    if (! decoded)
    {
        image = cmn::BinResManager::getImage (resourceId);
        // Set even when the image is null, so a missing resource is not looked up at every paint.
        decoded = true;
    }

    return image;
}

} // namespace dori
