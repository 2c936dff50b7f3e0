/*
 * Turns an effect catalogue in XML into groups holding only the effects that pass a version
 * filter, and writes a group back. The text form of readCatalogue parses the document and passes
 * its root to the element form, which fills one group per child through readFromXml. Effects are
 * built with a raw pointer to their group, so a group has to stay at one address; holding groups
 * by shared_ptr keeps it there while the list grows.
 */
#include "editor/model/KivGroupInfo.h"

#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivXmlValueFormat.h"

#include <algorithm>

namespace dori
{

KivGroupInfo::KivGroupInfo (int i, const juce::String& n)
    : id (i)
    , name (n)
{
}

KivGroupInfo::~KivGroupInfo() = default;

//==============================================================================
void KivGroupInfo::readFromXml (const juce::XmlElement& group, int versionMask, int maxVersion)
{
    effects.clear();

    id = KivXmlValueFormat::getIntAttribute (group, "id", 0);
    name = group.getStringAttribute ("name");

    const auto mask = (juce::uint32)versionMask;
    const auto highest = (juce::uint32)maxVersion;
    auto& kept = effects.effects;

    for (auto* effectElement : KivXmlValueFormat::getChildren (group, "effect"))
    {
        auto effect = std::make_shared<KivEffectInfo> (this);
        effect->readFromXml (*effectElement);

        // With versionMask 6 and maxVersion 4, an effect of version 5 masks to 4 and is kept,
        // version 7 masks to 6 and is dropped, and version 1 masks to 0 and is dropped. Being
        // unsigned, a set top bit counts as a very large version, not a negative one.
        const auto version = (juce::uint32)effect->getVersion() & mask;

        if (version == 0 || version > highest)
            continue;

        const auto sameId =
            std::find_if (kept.begin(), kept.end(), [&] (const auto& e) { return e->getId() == effect->getId(); });

        // For one id with masked versions 2, 4 and 4, the second replaces the first in its slot
        // and the third is discarded.
        if (sameId == kept.end())
            kept.push_back (std::move (effect));
        else if (((juce::uint32) (*sameId)->getVersion() & mask) < version)
            *sameId = std::move (effect);
    }
}

void KivGroupInfo::writeToXml (juce::XmlElement& group) const
{
    group.setAttribute ("id", id);
    group.setAttribute ("name", name);

    for (const auto& effect : effects.effects)
        if (effect != nullptr)
            effect->writeToXml (*group.createNewChildElement ("effect"));
}

//==============================================================================
Vector<std::shared_ptr<KivGroupInfo>> KivGroupInfo::readCatalogue (const juce::XmlElement& root, int versionMask,
                                                                   int maxVersion)
{
    Vector<std::shared_ptr<KivGroupInfo>> groups;

    for (auto* groupElement : KivXmlValueFormat::getChildren (root, "group"))
    {
        auto group = std::make_shared<KivGroupInfo> (0, juce::String());
        group->readFromXml (*groupElement, versionMask, maxVersion);

        if (! group->effects.effects.empty())
            groups.push_back (std::move (group));
    }

    return groups;
}

juce::Result KivGroupInfo::readCatalogue (const juce::String& documentText, int versionMask, int maxVersion,
                                          Vector<std::shared_ptr<KivGroupInfo>>& groups)
{
    juce::XmlDocument document (documentText);
    const auto root = document.getDocumentElement();

    if (root == nullptr)
    {
        const auto error = document.getLastParseError();
        return juce::Result::fail ("The effect catalogue is not an XML document." +
                                   (error.isNotEmpty() ? " (" + error + ")" : juce::String()));
    }

    // A document that parses but yields no usable group still succeeds and leaves the list empty.
    groups = readCatalogue (*root, versionMask, maxVersion);
    return juce::Result::ok();
}

} // namespace dori
