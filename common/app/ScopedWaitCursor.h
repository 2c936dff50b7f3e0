#pragma once

namespace cmn
{

/** Shows the framework's wait cursor while a long synchronous step runs. The count is program-wide, so
    nested waits (the editor reading a patch inside a step that already waits) show it once and the
    innermost end does not take it away early. Message thread only.
*/
class ScopedWaitCursor
{
public:
    ScopedWaitCursor();
    ~ScopedWaitCursor();

    /** How many waits are open now. */
    static int getCount();

private:
    ScopedWaitCursor (const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator= (const ScopedWaitCursor&) = delete;
};

} // namespace cmn
