/*
 * Loads a picture for its first user, cuts it once into stacked frames and drops both after the
 * last, so each addUser needs one matching removeUser.
 */
#include "editor/param_controls/KivSwitchPicture.h"
#include "common/app/BinResManager.h"

namespace dori
{

KivSwitchPicture::KivSwitchPicture (int id, Cut cutToUse)
    : resourceId (id)
    , cut (cutToUse)
{
}

void KivSwitchPicture::addUser()
{
    if (users++ > 0)
        return;

    picture = cmn::BinResManager::getImage (resourceId);

    if (! picture.isValid())
    {
        // The user still counts, so loading is not tried again until the count has returned to
        // zero.
        picture = {};
        return;
    }

    // The frames share the picture's pixels: cutting makes no copy.
    const auto width = picture.getWidth();
    // A 40 by 200 strip cut into squares gives side 40 and five frames.
    const auto side = cut == Cut::twoHalves ? picture.getHeight() / 2 : width;
    const auto count = side <= 0 ? 0 : (cut == Cut::twoHalves ? 2 : picture.getHeight() / side);
    frames.reserve ((size_t)count);

    for (int i = 0; i < count; ++i)
        frames.push_back (picture.getClippedImage ({ 0, i * side, width, side }));
}

void KivSwitchPicture::removeUser()
{
    jassert (users > 0);

    if (users == 0 || --users > 0)
        return;

    frames.clear();
    picture = {};
}

const juce::Image& KivSwitchPicture::getFrameAt (int index) const
{
    // Static because the caller receives a reference that must outlive this call.
    static const juce::Image none;
    return juce::isPositiveAndBelow (index, getNumFrames()) ? frames[(size_t)index] : none;
}

} // namespace dori
