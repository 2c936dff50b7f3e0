#pragma once

#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/Vector.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace dori
{

/** One effect category of a catalogue with its effects, whose records name this group. The effect set's
    patch-level values stay 0.
*/
class KivGroupInfo
{
public:
    KivGroupInfo (int id, const juce::String& name);
    virtual ~KivGroupInfo();

    //==============================================================================
    /** Replaces the id, the name and the effects from a "group" element of a catalogue.

        An effect is kept when its version mask ANDed with versionMask is not 0 and, as an unsigned 32-bit
        number, not above maxVersion. Of several kept effects with one id, the one with the highest masked
        version stays, at the place of the first of them; on a tie the first stays.
    */
    void readFromXml (const juce::XmlElement& group, int versionMask, int maxVersion);

    /** Writes "id" and "name" into the given element and adds one "effect" child per effect. */
    void writeToXml (juce::XmlElement& group) const;

    //==============================================================================
    /** Reads a whole catalogue document as a pedal family does: one group per "group" child of the root
        (the root's own name is not tested), each read with readFromXml, keeping only the groups that end up
        with at least one effect, in document order.
    */
    static Vector<std::shared_ptr<KivGroupInfo>> readCatalogue (const juce::XmlElement& root, int versionMask,
                                                                int maxVersion);

    /** Parses the catalogue text and reads it as above into groups. When the text is not an XML document
        the result says so and groups is left as it was.
    */
    static juce::Result readCatalogue (const juce::String& documentText, int versionMask, int maxVersion,
                                       Vector<std::shared_ptr<KivGroupInfo>>& groups);

    //==============================================================================
    /** The category number; 0 is the bypass category. */
    int id;
    juce::String name;
    KivEffectInfoSet effects;

private:
    JUCE_DECLARE_NON_COPYABLE (KivGroupInfo)
};

} // namespace dori
