/*
 * Holds the state of one effect and moves it between catalogue XML, catalogue entry and patch
 * copies. Reading XML fills a record in place, and clone then derives copies with parameters of
 * their own. Values such as rank, slots and on state belong to the record they are set on, while
 * the loaded and update flags are redirected to the catalogue entry. That entry must therefore
 * stay alive as long as a copy is in use.
 */
#include "editor/model/KivEffectInfo.h"

#include "editor/model/KivXmlValueFormat.h"

namespace dori
{

KivEffectInfo::KivEffectInfo (KivGroupInfo* g)
    : group (g)
{
}

KivEffectInfo::~KivEffectInfo() = default;

//==============================================================================
void KivEffectInfo::setVersion (const juce::String& hexText)
{
    versionMask = KivXmlValueFormat::parseHex (hexText);
}

void KivEffectInfo::setRank (int newRank)
{
    // Rank belongs to this record alone: ranking a copy leaves its catalogue entry unchanged. A
    // rank of 12 is stored as 9, and -3 as 0.
    rank = juce::jlimit (0, 9, newRank);
}

bool KivEffectInfo::isLoaded() const
{
    return getFlagHolder()->loaded;
}

void KivEffectInfo::setLoaded (bool isNowLoaded)
{
    // Called on a copy, this changes the catalogue entry, so the new state shows in the other
    // copies of that entry too.
    getFlagHolder()->loaded = isNowLoaded;
}

bool KivEffectInfo::isSelectedForUpdate() const
{
    return getFlagHolder()->selectedForUpdate;
}

void KivEffectInfo::setSelectedForUpdate (bool isNowSelected)
{
    getFlagHolder()->selectedForUpdate = isNowSelected;
}

int KivEffectInfo::getParamValue (int index) const
{
    const auto& param = getParam (index);
    // A result of 0 can be a real value or a missing parameter; callers that must tell them apart
    // have to check getParam.
    return param != nullptr ? param->getValue() : 0;
}

void KivEffectInfo::setParamValue (int index, int newValue)
{
    if (const auto& param = getParam (index))
        param->setValue (newValue);
}

void KivEffectInfo::setSlots (int newSlots)
{
    slots = juce::jlimit (1, 2, newSlots);
}

void KivEffectInfo::setSlotsOverride (int newOverride)
{
    slotsOverride = juce::jlimit (-1, 2, newOverride);
}

int KivEffectInfo::getPset() const
{
    // Clamped on reading as well, because readFromXml stores the attribute unchecked: a catalogue
    // value of 5 is kept as 5 but reported as 2.
    return juce::jlimit (1, 2, pset);
}

void KivEffectInfo::setPset (int newPset)
{
    pset = juce::jlimit (1, 2, newPset);
}

//==============================================================================
const std::shared_ptr<KivParamInfo>& KivEffectInfo::getParam (int index) const
{
    // The result is a reference, so the out-of-range case needs an empty pointer that outlives the
    // call.
    static const std::shared_ptr<KivParamInfo> none;
    return juce::isPositiveAndBelow (index, getNumParams()) ? params[(size_t)index] : none;
}

juce::String KivEffectInfo::getParamName (int index) const
{
    const auto& param = getParam (index);
    return param != nullptr ? param->getName() : juce::String();
}

void KivEffectInfo::addParam (const std::shared_ptr<KivParamInfo>& param)
{
    if (param == nullptr)
        return;

    // The parameter is shared, not copied, and its parent is overwritten; one that is still in
    // another effect's list would then name this effect.
    param->setParent (this);
    params.push_back (param);
}

void KivEffectInfo::resetParamsToDefaults()
{
    for (auto& param : params)
        if (param != nullptr)
            param->resetToDefault();
}

//==============================================================================
bool KivEffectInfo::isEqual (const std::shared_ptr<KivEffectInfo>& other) const
{
    if (other == nullptr)
        return false;

    if (id != other->id || onState != other->onState || params.size() != other->params.size())
        return false;

    for (size_t i = 0; i < params.size(); ++i)
    {
        const auto& mine = params[i];
        const auto& theirs = other->params[i];

        if (mine == nullptr || theirs == nullptr)
        {
            // With at least one side null, the pointers are equal only when both are null.
            if (mine != theirs)
                return false;

            continue;
        }

        if (mine->getType() != theirs->getType() || mine->getValue() != theirs->getValue())
            return false;
    }

    return true;
}

std::shared_ptr<KivEffectInfo> KivEffectInfo::clone() const
{
    // The copy constructor is protected, so make_shared could not reach it. It brings over the
    // plain fields, and for a moment the copy shares this effect's parameters.
    std::shared_ptr<KivEffectInfo> copy (new KivEffectInfo (*this));

    // Pointing at the root entry keeps the descent one level deep: a clone of a clone still names
    // the catalogue entry. The const_cast is needed because flags set through the copy are written
    // to that entry.
    copy->sourceEntry = sourceEntry != nullptr ? sourceEntry : const_cast<KivEffectInfo*> (this);
    copy->setRank (rank);
    // Through the setter, an out-of-range catalogue value is clamped in the copy: slots read as 3
    // become 2 here, while the entry keeps 3.
    copy->setSlots (slots);
    copy->setPset (pset);

    copy->params.clear();
    copy->params.reserve (params.size());

    // Null entries are kept as null so that parameter indexes stay the same in the copy.
    for (const auto& param : params)
        copy->params.push_back (param != nullptr ? param->clone (copy.get()) : nullptr);

    return copy;
}

//==============================================================================
void KivEffectInfo::readFromXml (const juce::XmlElement& effect)
{
    using F = KivXmlValueFormat;

    id = F::getHexAttribute (effect, "id", 0);
    name = effect.getStringAttribute ("name");
    alwaysOn = F::getBoolAttribute (effect, "always_on", false);
    visible = F::getBoolAttribute (effect, "vis", true);
    versionMask = F::getHexAttribute (effect, "ver", 0);
    dspLoad = F::getNumberAttribute (effect, "dsp", 0.0);
    description = effect.getStringAttribute ("desc");
    // The current value is the fallback, so a reused record keeps its old slots and pset when the
    // attributes are missing.
    slots = F::getIntAttribute (effect, "slots", slots);
    pset = F::getIntAttribute (effect, "pset", pset);
    flags = F::getHexAttribute (effect, "flags", 0);
    fileVersion = effect.getStringAttribute ("file_ver");
    fileName = effect.getStringAttribute ("file_name");

    params.clear();

    for (auto* paramElement : F::getChildren (effect, "param"))
    {
        auto param = std::make_shared<KivParamInfo> (this);
        param->readFromXml (*paramElement);
        params.push_back (std::move (param));
    }
}

void KivEffectInfo::writeToXml (juce::XmlElement& effect) const
{
    using F = KivXmlValueFormat;

    effect.setAttribute ("id", F::toHexText (id));
    effect.setAttribute ("name", name);

    if (alwaysOn)
        effect.setAttribute ("always_on", "1");

    if (! visible)
        effect.setAttribute ("vis", "0");

    effect.setAttribute ("ver", F::toHexText (versionMask));
    effect.setAttribute ("dsp", F::toDecimalText (dspLoad, 4));
    effect.setAttribute ("desc", description);

    // Slots and pset are left out at 1, the value a new record starts with. Reading the element
    // back restores them only in a record that still holds 1.
    if (slots != 1)
        effect.setAttribute ("slots", slots);

    if (pset != 1)
        effect.setAttribute ("pset", pset);

    if (flags != 0)
        effect.setAttribute ("flags", F::toPlainHexText (flags));

    if (fileVersion.isNotEmpty())
        effect.setAttribute ("file_ver", fileVersion);

    if (fileName.isNotEmpty())
        effect.setAttribute ("file_name", fileName);

    // Null parameters are skipped, so later ones move down an index when the element is read back.
    for (const auto& param : params)
        if (param != nullptr)
            param->writeToXml (*effect.createNewChildElement ("param"));
}

} // namespace dori
