/*
 * Holds the program's one set of dialogs in a slot that install fills and get reads, sharing
 * ownership with callers.
 */
#include "common/app/AppDialogs.h"

#include "common/base/Seam.h"

namespace cmn
{

namespace
{
Seam<std::shared_ptr<AppDialogs>>& dialogsSeam()
{
    // Made on the first call, so it exists however early install runs.
    static Seam<std::shared_ptr<AppDialogs>> seam ("cmn::AppDialogs (the toolkit's dialogs, ToolkitDialogs::install)");
    return seam;
}
} // namespace

void AppDialogs::install (std::shared_ptr<AppDialogs> dialogs)
{
    dialogsSeam().install (std::move (dialogs));
}

std::shared_ptr<AppDialogs> AppDialogs::get()
{
    return dialogsSeam().get();
}

} // namespace cmn
