/*
 * Holds one device's effect catalogue and answers questions about it. The groups keep the effects
 * in reading order, and a second index finds the same shared entries by id. Ranks live in those
 * entries, so loadRanks has an effect only once loadCatalogue has filled the index. A changed rank
 * is written to the rank file at once, and the sorted lists and menus read the ranks anew on each
 * call.
 */
#include "editor/model/KivEffectFactory.h"

#include "common/base/BoundedXml.h"
#include "common/base/SafeFileWriter.h"
#include "common/base/Seam.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivXmlValueFormat.h"

#include <algorithm>
#include <vector>

namespace dori
{

namespace
{
const juce::String rankRootTag ("known_values");
const juce::String rankTag ("rank");
const juce::String rankIdAttribute ("uid");
const juce::String rankValueAttribute ("value");
constexpr int rankFileLineWrap = 60;
constexpr int ampGroupId = 3;

/** A rank for each of a few hundred effects is a file of a few kB. */
constexpr juce::int64 maxRankFileBytes = 4 * 1024 * 1024;

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

// One locator serves all factories of the process. As a function's static it is built on first
// use, so installing it does not depend on the order in which other statics are built.
cmn::Seam<KivEffectFactory::RankFileLocator>& rankFileLocator()
{
    static cmn::Seam<KivEffectFactory::RankFileLocator> seam (
        "The place of the effect rank files (KivWiring::install)");
    return seam;
}
} // namespace

// The default picture is cleared to transparent, so an effect without a picture of its own draws
// as nothing.
KivEffectFactory::KivEffectFactory (KivDevice* owner)
    : device (owner)
    , defaultPicture (juce::Image::ARGB, 16, 12, true)
{
}

KivEffectFactory::~KivEffectFactory() = default;

KivDeviceManager* KivEffectFactory::getDeviceManager() const
{
    return device != nullptr ? device->getDeviceManager() : nullptr;
}

juce::Result KivEffectFactory::loadCatalogue (const juce::String& documentText, int versionMask, int maxVersion)
{
    // Read into a local list first: a document that fails leaves the present groups and index as
    // they were.
    Vector<std::shared_ptr<KivGroupInfo>> read;
    const auto result = KivGroupInfo::readCatalogue (documentText, versionMask, maxVersion, read);

    if (result.failed())
        return result;

    groups = std::move (read);
    // The index still points at the old groups' effects until it is refilled.
    fillEffectsFromGroups();
    return result;
}

void KivEffectFactory::fillEffectsFromGroups()
{
    effects.clear();

    // emplace keeps the entry already there, so when two groups hold the same id, the lookup finds
    // the effect of the earlier group. Group 0 is indexed too, though getGroupIds leaves it out.
    for (const auto& group : groups)
        if (group != nullptr)
            for (const auto& effect : group->effects.effects)
                if (effect != nullptr)
                    effects.emplace (effect->getId(), effect);
}

//==============================================================================
void KivEffectFactory::getGroupIds (juce::Array<int>& ids) const
{
    for (const auto& group : groups)
        if (group != nullptr && group->id != 0)
            ids.add (group->id);
}

// Gives a reference into the group list, or to a static null pointer when nothing matches. Copy
// the pointer if it must outlast the next loadCatalogue.
const std::shared_ptr<KivGroupInfo>& KivEffectFactory::getGroup (int groupId) const
{
    static const std::shared_ptr<KivGroupInfo> none;

    for (const auto& group : groups)
        if (group != nullptr && group->id == groupId)
            return group;

    return none;
}

const juce::String& KivEffectFactory::getGroupName (int groupId) const
{
    static const juce::String none;
    const auto& group = getGroup (groupId);
    return group != nullptr ? group->name : none;
}

const std::shared_ptr<KivEffectInfo>& KivEffectFactory::getEffectInfo (int effectId) const
{
    static const std::shared_ptr<KivEffectInfo> none;
    const auto found = effects.find (effectId);
    return found != effects.end() ? found->second : none;
}

bool KivEffectFactory::isAmpEffect (int effectId) const
{
    const auto& effect = getEffectInfo (effectId);
    return effect != nullptr && effect->getGroup() != nullptr && effect->getGroup()->id == ampGroupId;
}

const juce::Image& KivEffectFactory::getEffectImage (int effectId) const
{
    const auto found = pictures.find (effectId);
    return found != pictures.end() && found->second.isValid() ? found->second : defaultPicture;
}

KivEffectComp* KivEffectFactory::createEffectCompById (int effectId)
{
    const auto& effect = getEffectInfo (effectId);

    if (effect == nullptr)
        return nullptr;

    // The component is made on a clone, not on the entry that the menus and ranks share.
    return createEffectComp (effect->clone());
}

//==============================================================================
int KivEffectFactory::getRank (int effectId) const
{
    const auto& effect = getEffectInfo (effectId);
    return effect != nullptr ? effect->getRank() : 0;
}

// True means that the rank changed, not that it reached the file. With a stored rank of 9, asking
// for 12 clamps to 9, returns false and writes nothing.
bool KivEffectFactory::setRank (int effectId, int rank)
{
    const auto& effect = getEffectInfo (effectId);

    // Compared after clamping, as the entry would store it: a rank beyond the range is no change either.
    if (effect == nullptr || juce::jlimit (0, 9, rank) == effect->getRank())
        return false;

    effect->setRank (rank);
    // A rank that cannot be written still holds for this run; the favourite button has nobody to tell.
    saveRanks();
    return true;
}

void KivEffectFactory::setRankFileLocator (RankFileLocator locator)
{
    rankFileLocator().install (std::move (locator));
}

// Without an installed locator this is an empty File, which saveRanks reports as a failure and
// loadRanks takes as nothing to load.
juce::File KivEffectFactory::getRankFile() const
{
    const auto name = device != nullptr ? device->getDeviceName() : juce::String();
    const auto locator = rankFileLocator().get();
    return locator != nullptr ? locator (name) : juce::File();
}

juce::Result KivEffectFactory::saveRanks()
{
    const auto file = getRankFile();

    if (file == juce::File())
        return juce::Result::fail ("The effect ranks have no file in this process; they hold for this run only");

    juce::XmlElement root (rankRootTag);

    // Only ranks above 0 are written, so an effect set back to 0 drops out of the file.
    for (const auto& [id, effect] : effects)
    {
        if (effect == nullptr || effect->getRank() <= 0)
            continue;

        auto* child = root.createNewChildElement (rankTag);
        child->setAttribute (rankIdAttribute, KivXmlValueFormat::toHexText (id));
        child->setAttribute (rankValueAttribute, effect->getRank());
    }

    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = rankFileLineWrap;

    return cmn::SafeFileWriter::write (file, root.toString (format));
}

juce::Result KivEffectFactory::loadRanks()
{
    const auto file = getRankFile();

    if (file == juce::File() || ! file.exists())
        return juce::Result::ok();

    // Nested deeper or holding more than any file of ours, it is turned down before anything of it is built.
    std::unique_ptr<juce::XmlElement> root;

    // A directory in the file's place is not parsed; root stays null and it ends in the failure
    // below.
    if (! file.isDirectory())
    {
        auto bounded = juce::Result::ok();
        root = cmn::BoundedXml::parseFile (file, maxRankFileBytes, cmn::BoundedXml::defaultLimits(), bounded);

        if (root != nullptr && ! root->hasTagName (rankRootTag))
            root.reset();
    }

    if (root == nullptr)
    {
        // The next favourite click would write over the file; keep what it held beside it.
        const auto keep = cmn::SafeFileWriter::keepCopyOfUnreadableFile (file);
        const auto kept = keep != juce::File();

        return juce::Result::fail ("The effect ranks file is not a ranks document, so no rank was changed" +
                                   (kept ? " (a copy is kept as \"" + keep.getFileName() + "\")" : juce::String()) +
                                   ": " + quoted (file));
    }

    for (auto* child : root->getChildWithTagNameIterator (rankTag))
    {
        const auto id = KivXmlValueFormat::getHexAttribute (*child, rankIdAttribute, 0);

        // Set on the entry itself, since the factory's setRank would rewrite the file for each
        // changed rank while it is being loaded. Ids that the catalogue lacks are skipped, and
        // effects the file does not name keep the rank they have.
        if (const auto& effect = getEffectInfo (id))
            effect->setRank (KivXmlValueFormat::getIntAttribute (*child, rankValueAttribute, 0));
    }

    return juce::Result::ok();
}

//==============================================================================
void KivEffectFactory::getSortedEffectIds (int groupId, juce::Array<int>& ids) const
{
    const auto& group = getGroup (groupId);

    if (group == nullptr)
        return;

    std::vector<std::pair<juce::String, int>> keyed;

    for (const auto& effect : group->effects.effects)
    {
        if (effect == nullptr || ! effect->isVisible())
            continue;

        const auto id = effect->getId();
        const auto lead = id == KivEffectInfo::rhythmId ? juce::String (" ") : juce::String();
        // The key starts with 9 minus the rank, so rank 9 "Tremolo" becomes "0Tremolo" and comes
        // before rank 0 "Chorus" as "9Chorus". The clamp keeps that number to one digit, without
        // which text order would fail. A space sorts before any digit, which puts the rhythm
        // effect first whatever its rank.
        keyed.emplace_back (lead + juce::String (9 - juce::jlimit (0, 9, effect->getRank())) + effect->getName(), id);
    }

    std::sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b) { return a.first.compare (b.first) < 0; });

    for (const auto& entry : keyed)
        ids.add (entry.second);
}

// Unlike getSortedEffectIds, this keeps the catalogue's order and ignores ranks.
void KivEffectFactory::getVisibleEffectIds (juce::Array<int>& ids) const
{
    for (const auto& group : groups)
    {
        if (group == nullptr || group->id == 0)
            continue;

        for (const auto& effect : group->effects.effects)
            if (effect != nullptr && effect->isVisible())
                ids.add (effect->getId());
    }
}

juce::PopupMenu KivEffectFactory::createGroupMenu (int groupId, int currentEffectId, bool* currentFound) const
{
    // Cleared before anything else, so the caller gets an answer even when the group is unknown or
    // empty.
    if (currentFound != nullptr)
        *currentFound = false;

    juce::Array<int> ids;
    getSortedEffectIds (groupId, ids);

    juce::PopupMenu menu;

    for (const auto id : ids)
    {
        // A popup menu returns 0 when it is dismissed, so 0 cannot serve as an item id.
        if (id == 0)
            continue;

        const auto& effect = getEffectInfo (id);

        if (effect == nullptr || ! effect->isLoaded())
            continue;

        const auto ticked = currentEffectId != -1 && currentEffectId == id;
        // The item id is the effect id, so the menu's result names the chosen effect directly,
        // from a submenu as well.
        menu.addItem (id, effect->getName(), true, ticked);

        if (ticked && currentFound != nullptr)
            *currentFound = true;
    }

    return menu;
}

juce::PopupMenu KivEffectFactory::createEffectsMenu (int currentEffectId) const
{
    juce::Array<int> groupIds;
    getGroupIds (groupIds);

    juce::PopupMenu menu;

    for (const auto groupId : groupIds)
    {
        bool holdsCurrent = false;
        auto groupMenu = createGroupMenu (groupId, currentEffectId, &holdsCurrent);

        // A group with no item to show gets no submenu, and the one holding the current effect is
        // ticked as well.
        if (groupMenu.getNumItems() > 0)
            menu.addSubMenu (getGroupName (groupId), groupMenu, true, nullptr, holdsCurrent);
    }

    return menu;
}

} // namespace dori
