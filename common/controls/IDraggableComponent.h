#pragma once

namespace cmn
{

/** Marks a component that the user may drag while one of the toolkit's modal dialogs is open: a modal call-out
    or full-client dialog lets mouse events through to such a component, so that an effect can still be dragged
    from the palette into the chain beside an open dialog. Only the marked component itself gets through, not
    its children.
*/
class IDraggableComponent
{
public:
    virtual ~IDraggableComponent() = default;
};

} // namespace cmn
