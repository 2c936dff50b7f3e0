#pragma once

#include "common/controls/AppComboBox.h"

namespace dori
{

/** The drop-down of a drop-down parameter row; it looks and behaves as the toolkit's combo box. */
class KivParamEnumControl : public cmn::AppComboBox
{
public:
    KivParamEnumControl();
    ~KivParamEnumControl() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivParamEnumControl)
};

} // namespace dori
