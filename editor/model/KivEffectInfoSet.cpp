/*
 * Keeps an ordered list of effects together with a volume and the pedal assignment, and copies,
 * compares and clears them as one unit. Copying clones the effects, so edits to parameter values
 * in one set do not reach the other. Empty pointers are permitted in the list and hold their
 * position.
 */
#include "editor/model/KivEffectInfoSet.h"

#include "editor/model/KivEffectInfo.h"

namespace dori
{

KivEffectInfoSet::KivEffectInfoSet() = default;

KivEffectInfoSet::~KivEffectInfoSet() = default;

void KivEffectInfoSet::clear()
{
    clearEffects();
    volume = 0;
    pedalTarget = 0;
    pedalParameter = 0;
    pedalMinimum = 0;
    pedalMaximum = 0;
}

void KivEffectInfoSet::clearEffects()
{
    effects.clear();
}

void KivEffectInfoSet::copyFrom (const KivEffectInfoSet& source)
{
    // Built aside first, so that copying a set from itself gives fresh copies instead of nothing.
    Vector<std::shared_ptr<KivEffectInfo>> copies;
    copies.reserve (source.effects.size());

    // An empty position is copied as empty, which keeps the order and count that isEqual compares.
    for (const auto& effect : source.effects)
        copies.push_back (effect != nullptr ? effect->clone() : nullptr);

    effects = std::move (copies);
    volume = source.volume;
    pedalTarget = source.pedalTarget;
    pedalParameter = source.pedalParameter;
    pedalMinimum = source.pedalMinimum;
    pedalMaximum = source.pedalMaximum;
}

bool KivEffectInfoSet::isEqual (const KivEffectInfoSet& other) const
{
    if (volume != other.volume || pedalTarget != other.pedalTarget || pedalParameter != other.pedalParameter ||
        pedalMinimum != other.pedalMinimum || pedalMaximum != other.pedalMaximum ||
        effects.size() != other.effects.size())
        return false;

    for (size_t i = 0; i < effects.size(); ++i)
    {
        const auto& mine = effects[i];
        const auto& theirs = other.effects[i];

        // When mine is set and theirs is null, the effect's own isEqual returns false, so that
        // case needs no test here.
        if (mine == nullptr ? theirs != nullptr : ! mine->isEqual (theirs))
            return false;
    }

    return true;
}

int KivEffectInfoSet::getTotalSlots() const
{
    // Sums the effects' own slots, not the width override used in the chain editor. Slots of 2 and
    // 1 with a null between them give 3.
    int total = 0;

    for (const auto& effect : effects)
        if (effect != nullptr)
            total += effect->getSlots();

    return total;
}

} // namespace dori
