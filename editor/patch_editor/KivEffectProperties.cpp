/*
 * Defines the record's constructor, which keeps the members' default values.
 */
#include "editor/patch_editor/KivEffectProperties.h"

namespace dori
{

KivEffectProperties::KivEffectProperties() = default;

} // namespace dori
