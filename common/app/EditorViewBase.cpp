#include "common/app/EditorViewBase.h"

namespace cmn
{

EditorViewBase::EditorViewBase (std::shared_ptr<DocBase> documentToEdit)
    : document (std::move (documentToEdit))
{
    // The client window compares documents through their views; a view without one is a caller's mistake.
    jassert (document != nullptr);
}

EditorViewBase::EditorViewBase()
    : EditorViewBase (std::make_shared<DocBase>())
{
}

EditorViewBase::~EditorViewBase() = default;

} // namespace cmn
