/*
 * Builds the drop-down as a plain combo box without state of its own.
 */
#include "editor/param_controls/KivParamEnumControl.h"

namespace dori
{

KivParamEnumControl::KivParamEnumControl()
    : cmn::AppComboBox (juce::String())
{
}

KivParamEnumControl::~KivParamEnumControl() = default;

} // namespace dori
