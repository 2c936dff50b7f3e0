/*
 * Constructor and destructor keep one shared count, and only its steps between 0 and 1 switch the
 * cursor.
 */
#include "common/app/ScopedWaitCursor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

namespace
{
int count = 0;
}

ScopedWaitCursor::ScopedWaitCursor()
{
    if (count++ == 0)
        juce::MouseCursor::showWaitCursor();
}

ScopedWaitCursor::~ScopedWaitCursor()
{
    if (--count == 0)
        juce::MouseCursor::hideWaitCursor();
}

int ScopedWaitCursor::getCount()
{
    return count;
}

} // namespace cmn
