#include "editor/param_controls/KivSwitchPicture.h"
#include "common/app/BinResManager.h"

namespace dori
{

KivSwitchPicture::KivSwitchPicture (int id)
    : resourceId (id)
{
}

void KivSwitchPicture::addUser()
{
    if (users++ > 0)
        return;

    const auto picture = cmn::BinResManager::getImage (resourceId);

    if (! picture.isValid())
        return;

    // Both frames share the picture's pixels: cutting makes no copy.
    const auto half = picture.getHeight() / 2;
    onFrame = picture.getClippedImage ({ 0, 0, picture.getWidth(), half });
    offFrame = picture.getClippedImage ({ 0, half, picture.getWidth(), half });
}

void KivSwitchPicture::removeUser()
{
    jassert (users > 0);

    if (users == 0 || --users > 0)
        return;

    onFrame = {};
    offFrame = {};
}

} // namespace dori
