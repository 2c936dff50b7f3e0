#pragma once

#include "common/controls/SvgDrawableButton.h"

namespace cmn
{

/** The icon button that opens a context menu; it drops its hover look before the menu takes the mouse. */
class ContextMenuButton : public SvgDrawableButton
{
public:
    explicit ContextMenuButton (bool wantsKeyboardFocus);

protected:
    void clicked() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContextMenuButton)
};

} // namespace cmn
