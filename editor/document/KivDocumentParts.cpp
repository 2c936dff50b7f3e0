/*
 * Keeps the installed parts in one function-local static seam, built on first use, so install and
 * get reach the same holder whatever order the program's other statics are initialised in.
 */
#include "editor/document/KivDocumentParts.h"

#include "common/base/Seam.h"

namespace dori
{

namespace
{
cmn::Seam<std::shared_ptr<KivDocumentParts>>& partsSeam()
{
    static cmn::Seam<std::shared_ptr<KivDocumentParts>> seam (
        "dori::KivDocumentParts (the model's parts of a pedal document, installed by KivModelParts::install)");
    return seam;
}
} // namespace

void KivDocumentParts::install (std::shared_ptr<KivDocumentParts> parts)
{
    partsSeam().install (std::move (parts));
}

std::shared_ptr<KivDocumentParts> KivDocumentParts::get()
{
    return partsSeam().get();
}

} // namespace dori
