/*
 * Builds an effect's panel data with id 0 and its texts and lists empty.
 */
#include "editor/model/KivEffectProperties.h"

namespace dori
{

KivEffectProperties::KivEffectProperties() = default;

} // namespace dori
