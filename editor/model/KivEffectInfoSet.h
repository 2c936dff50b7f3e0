#pragma once

#include "editor/model/Vector.h"

#include <memory>

namespace dori
{

class KivEffectInfo;

/** The effects of one patch in chain order, with the patch volume and the expression-pedal assignment.

    The pedal family decides how the five patch-level values are encoded in its patch format; the set only
    carries them. A set is never copied by assignment, which would share its effects: copyFrom makes the
    deep copy that editing needs.
*/
class KivEffectInfoSet
{
public:
    KivEffectInfoSet();
    virtual ~KivEffectInfoSet();

    KivEffectInfoSet (KivEffectInfoSet&&) = default;
    KivEffectInfoSet& operator= (KivEffectInfoSet&&) = default;

    /** Drops all effects and sets the five patch-level values to 0. */
    void clear();

    /** Drops all effects and keeps the five patch-level values. */
    void clearEffects();

    /** Replaces the effects with copies of the source's (KivEffectInfo::clone) and takes its five values. */
    void copyFrom (const KivEffectInfoSet& source);

    /** True when the five values and the effect counts are equal and every pair of effects at the same
        index is equal by KivEffectInfo::isEqual.
    */
    bool isEqual (const KivEffectInfoSet& other) const;

    /** The sum of the effects' slots (their overrides are not used). */
    int getTotalSlots() const;

    //==============================================================================
    /** The effects in chain order. */
    Vector<std::shared_ptr<KivEffectInfo>> effects;
    /** The patch volume. */
    int volume = 0;
    /** Expression pedal: code of the controlled effect, or of a fixed target such as no assignment. */
    int pedalTarget = 0;
    /** Expression pedal: code of the controlled parameter of that target. */
    int pedalParameter = 0;
    /** Expression pedal: the value with the pedal up. */
    int pedalMinimum = 0;
    /** Expression pedal: the value with the pedal down. */
    int pedalMaximum = 0;

private:
    KivEffectInfoSet (const KivEffectInfoSet&) = delete;
    KivEffectInfoSet& operator= (const KivEffectInfoSet&) = delete;
};

} // namespace dori
