/*
 * Keeps one program-wide maker, which setMaker installs and make calls for each new check.
 */
#include "common/app/UpdateCheck.h"

#include "common/base/Seam.h"

namespace cmn
{

namespace
{
Seam<UpdateCheck::Maker>& makerSeam()
{
    static Seam<UpdateCheck::Maker> seam ("The maker of the update check (LatestVersionChecker::install)");
    return seam;
}
} // namespace

void UpdateCheck::setMaker (Maker maker)
{
    makerSeam().install (std::move (maker));
}

std::unique_ptr<UpdateCheck> UpdateCheck::make (const juce::String& updateAddress)
{
    const auto maker = makerSeam().get();
    // An empty maker gives a null check, since calling it would throw std::bad_function_call.
    return maker ? maker (updateAddress) : nullptr;
}

} // namespace cmn
