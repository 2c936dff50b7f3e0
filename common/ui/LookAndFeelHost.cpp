/*
 * Keeps the installed host in one seam shared by the whole program; get() returns a shared
 * pointer, so the host outlives any call still using it.
 */
#include "common/ui/LookAndFeelHost.h"

#include "common/base/Seam.h"

namespace cmn
{

namespace
{
Seam<std::shared_ptr<LookAndFeelHost>>& hostSeam()
{
    static Seam<std::shared_ptr<LookAndFeelHost>> seam (
        "cmn::LookAndFeelHost (the frame's side of the look-and-feel, AppLookAndFeelHost::install)");
    return seam;
}
} // namespace

void LookAndFeelHost::install (std::shared_ptr<LookAndFeelHost> host)
{
    hostSeam().install (std::move (host));
}

std::shared_ptr<LookAndFeelHost> LookAndFeelHost::get()
{
    return hostSeam().get();
}

} // namespace cmn
