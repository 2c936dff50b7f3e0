/*
 * Keeps a document's modified flag and posts each change asynchronously, so listeners may hear
 * once of several changes made in quick succession.
 */
#include "common/app/DocBase.h"

namespace cmn
{

DocBase::DocBase() = default;

DocBase::~DocBase() = default;

bool DocBase::isModified() const
{
    return modified;
}

void DocBase::markModified()
{
    modified = true;
    sendChangeMessage();
}

void DocBase::setModified (bool shouldBeModified)
{
    if (modified == shouldBeModified)
        return;

    modified = shouldBeModified;
    sendChangeMessage();
}

} // namespace cmn
