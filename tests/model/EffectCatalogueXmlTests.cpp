/*
 * Reads small XML texts into parameter, effect and group objects, writes them back and compares,
 * so that both directions of the catalogue format are fixed. Two catalogue texts form a pair: the
 * first is loosely written, the second is what must come out when the first is read with mask 0xF0
 * and level 0x20 and written again. Helpers turn a fragment into one object, or id, version and
 * name triples into a group, so that one rule can be tested at a time. The last tests call the
 * conversions between attribute text and numbers or booleans directly. Apart from the constant
 * texts the tests share no state.
 */
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivParamInfo.h"
#include "editor/model/KivXmlValueFormat.h"

#include <gtest/gtest.h>

#include <limits>

using namespace dori;

namespace
{

// A catalogue as the embedded ones are written, but not in the canonical form everywhere: a comment, a
// list with blanks, an attribute nobody reads ("idx", "m"), a "desc" on an enum entry, an id without the
// "0x" prefix and a step with more digits than tenths.
const char* const catalogueText = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- test catalogue -->
<effects>
  <group id="0" name="Bypass">
    <effect id="0x00000000" name="Bypass" ver="0x11111111" dsp="0.0" desc="">
      <param name="None" type="0" max="0" def="0" desc=""/>
    </effect>
  </group>
  <group id="3" name="Drive">
    <effect id="01000040" name="Crunch" always_on="1" vis="0" ver="0x00000021" dsp="13.53" desc="Warm drive"
            slots="2" pset="2" flags="0000001f" file_ver="1.30" file_name="CRN.VD2">
      <param name="Gain" type="1" max="100" def="50" disp="-12.0" step="0.500" no_zero="1" p="1" pd="3"
             tempo="4" label="G" desc="Amount" idx="7" m="1"/>
      <param name="Mode" type="2" invisible="1" max="2" def="1" black_back="1" desc="Voicing">
        <!-- choices -->
        <enum val="0" disp="Soft"/>
        <enum val="2" disp="Hard" desc="not read"/>
      </param>
      <param name="Boost" type="3" off_on="1" max="1" def="0" desc="">
        <enum val="0" disp="Off"/>
        <enum val="1" disp="On"/>
      </param>
      <param name="Rate" type="4" max="2" def="0" desc="">
        <list val=" 0.5, 0.6 ,0.7 "/>
      </param>
    </effect>
  </group>
  <group id="7" name="Later">
    <effect id="0x02000001" name="Future" ver="0x00000300" dsp="1.0" desc=""/>
  </group>
</effects>
)";

// The same catalogue read with mask 0xF0 and level 0x20, in the writers' canonical form.
const char* const canonicalText = R"(<?xml version="1.0" encoding="UTF-8"?>
<effects>
  <group id="0" name="Bypass">
    <effect id="0x00000000" name="Bypass" ver="0x11111111" dsp="0.0" desc="">
      <param name="None" type="0" max="0" def="0" desc=""/>
    </effect>
  </group>
  <group id="3" name="Drive">
    <effect id="0x01000040" name="Crunch" always_on="1" vis="0" ver="0x00000021" dsp="13.5300" desc="Warm drive"
            slots="2" pset="2" flags="1f" file_ver="1.30" file_name="CRN.VD2">
      <param name="Gain" type="1" max="100" def="50" disp="-12.0" step="0.50" no_zero="1" p="1" pd="3"
             tempo="4" label="G" desc="Amount"/>
      <param name="Mode" type="2" invisible="1" max="2" def="1" black_back="1" desc="Voicing">
        <enum val="0" disp="Soft"/>
        <enum val="2" disp="Hard"/>
      </param>
      <param name="Boost" type="3" off_on="1" max="1" def="0" desc="">
        <enum val="0" disp="Off"/>
        <enum val="1" disp="On"/>
      </param>
      <param name="Rate" type="4" max="2" def="0" desc="">
        <list val="0.5,0.6,0.7"/>
      </param>
    </effect>
  </group>
</effects>
)";

// Reports a text that does not parse but still returns the null pointer, so readParam and
// readEffect test the result before they use it.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto element = juce::parseXML (text);
    EXPECT_NE (element, nullptr) << text;
    return element;
}

// The root is made here because a group writes only its own element. The root owns each child it
// creates, and writeToXml fills the child in place.
std::unique_ptr<juce::XmlElement> writeCatalogue (const Vector<std::shared_ptr<KivGroupInfo>>& groups)
{
    auto root = std::make_unique<juce::XmlElement> ("effects");

    for (const auto& group : groups)
        group->writeToXml (*root->createNewChildElement ("group"));

    return root;
}

// Keeps the order in which the element holds its attributes, so a comparison checks order as well
// as presence.
juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    return names;
}

// If the text does not parse, the untouched new object is returned, so the checks of the caller
// fail instead of reaching through a null pointer.
std::shared_ptr<KivParamInfo> readParam (const juce::String& text)
{
    auto param = std::make_shared<KivParamInfo>();

    if (const auto element = parse (text))
        param->readFromXml (*element);

    return param;
}

std::shared_ptr<KivEffectInfo> readEffect (const juce::String& text)
{
    auto effect = std::make_shared<KivEffectInfo>();

    if (const auto element = parse (text))
        effect->readFromXml (*element);

    return effect;
}

// A group of effects given as (id, ver, name) and read with the mask and level; the names of the kept
// effects in order.
struct Entry
{
    const char* id;
    // Null leaves the attribute out altogether, which is a case of its own beside a version that
    // reads as 0.
    const char* ver;
    const char* name;
};

// Builds the element directly and not from text, so a test needs no XML of its own. The result
// shows which entries were kept and in which place, since the names are collected in the group's
// order.
juce::StringArray readGroup (std::initializer_list<Entry> entries, int mask, int level)
{
    juce::XmlElement element ("group");

    for (const auto& entry : entries)
    {
        auto* effect = element.createNewChildElement ("effect");
        effect->setAttribute ("id", entry.id);

        if (entry.ver != nullptr)
            effect->setAttribute ("ver", entry.ver);

        effect->setAttribute ("name", entry.name);
    }

    KivGroupInfo group (0, {});
    group.readFromXml (element, mask, level);

    juce::StringArray names;

    for (const auto& effect : group.effects.effects)
        names.add (effect->getName());

    return names;
}

// The parentheses of this call protect the commas of the braced list, which would otherwise split
// the arguments of the gtest macros.
juce::StringArray names (std::initializer_list<const char*> list)
{
    juce::StringArray result;

    for (const auto* name : list)
        result.add (name);

    return result;
}

} // namespace

//==============================================================================
TEST (EffectCatalogueXml, ReadsGroupsEffectsAndEveryKindOfParameter)
{
    Vector<std::shared_ptr<KivGroupInfo>> groups;
    // Versions under mask 0xF0: Bypass 0x11111111 gives 0x10 and Crunch 0x21 gives 0x20, both
    // within the level 0x20. Future 0x300 gives 0, which does not count as a version.
    ASSERT_TRUE (KivGroupInfo::readCatalogue (catalogueText, 0xF0, 0x20, groups).wasOk());

    // Group 7's only effect is not offered at this level, so the group is not kept.
    ASSERT_EQ (groups.size(), 2u);
    EXPECT_EQ (groups[0]->id, 0);
    EXPECT_EQ (groups[0]->name, "Bypass");
    EXPECT_EQ (groups[1]->id, 3);
    EXPECT_EQ (groups[1]->name, "Drive");
    ASSERT_EQ (groups[1]->effects.effects.size(), 1u);

    const auto& effect = groups[1]->effects.effects[0];
    // An effect points back to its group, and further down each parameter to its effect. Both must
    // be the very objects that were returned.
    EXPECT_EQ (effect->getGroup(), groups[1].get());
    EXPECT_EQ (effect->getSourceEntry(), nullptr);
    // The text has this id without the "0x" prefix.
    EXPECT_EQ (effect->getId(), 0x01000040);
    EXPECT_EQ (effect->getName(), "Crunch");
    EXPECT_TRUE (effect->isAlwaysOn());
    EXPECT_FALSE (effect->isVisible());
    EXPECT_EQ (effect->getVersion(), 0x21);
    EXPECT_DOUBLE_EQ (effect->getDspLoad(), 13.53);
    EXPECT_EQ (effect->getDescription(), "Warm drive");
    EXPECT_EQ (effect->getSlots(), 2);
    EXPECT_EQ (effect->getPset(), 2);
    EXPECT_EQ (effect->getFlags(), 0x1f);
    EXPECT_EQ (effect->getFileVersion(), "1.30");
    EXPECT_EQ (effect->getFileName(), "CRN.VD2");
    ASSERT_EQ (effect->getNumParams(), 4);

    for (const auto& param : effect->getParams())
        EXPECT_EQ (param->getParent(), effect.get());

    const auto& gain = *effect->getParams()[0];
    EXPECT_EQ (gain.getName(), "Gain");
    EXPECT_EQ (gain.getType(), 1);
    EXPECT_EQ (gain.getMax(), 100);
    EXPECT_EQ (gain.getDefault(), 50);
    // Reading stores the default of 50 but leaves the current value at 0; taking over the default
    // is a separate step.
    EXPECT_EQ (gain.getValue(), 0);
    EXPECT_DOUBLE_EQ (gain.getDisplayOffset(), -12.0);
    EXPECT_DOUBLE_EQ (gain.getDisplayStep(), 0.5);
    EXPECT_TRUE (gain.noZero);
    EXPECT_EQ (gain.isPedalAssignable(), 1);
    EXPECT_EQ (gain.pd, 3);
    EXPECT_EQ (gain.tempo, 4);
    EXPECT_EQ (gain.label, "G");
    EXPECT_EQ (gain.description, "Amount");
    EXPECT_FALSE (gain.isInvisible());
    EXPECT_FALSE (gain.offOn);
    EXPECT_FALSE (gain.blackBackground);

    const auto& mode = *effect->getParams()[1];
    EXPECT_TRUE (mode.isInvisible());
    EXPECT_TRUE (mode.blackBackground);
    // Values and texts are two lists of equal length joined by position. The value is not the
    // position: "Hard" stands at position 1 and has the value 2. The XML comment between the
    // entries adds nothing.
    EXPECT_EQ (mode.getEnumValues(), (std::vector<int>{ 0, 2 }));
    EXPECT_EQ (mode.getEnumTexts(), (std::vector<juce::String>{ "Soft", "Hard" }));

    const auto& boost = *effect->getParams()[2];
    EXPECT_TRUE (boost.offOn);
    EXPECT_EQ (boost.getEnumTexts(), (std::vector<juce::String>{ "Off", "On" }));

    // The blanks around the entries are gone already in the object, not just in what is written.
    EXPECT_EQ (effect->getParams()[3]->list, "0.5,0.6,0.7");
}

TEST (EffectCatalogueXml, WritesWhatItReadsInTheCanonicalForm)
{
    Vector<std::shared_ptr<KivGroupInfo>> groups;
    ASSERT_TRUE (KivGroupInfo::readCatalogue (catalogueText, 0xF0, 0x20, groups).wasOk());

    // Changes on the way through: the id gains its prefix, dsp "13.53" becomes "13.5300", step
    // "0.500" becomes "0.50" and flags "0000001f" becomes "1f". The attributes "idx" and "m", the
    // "desc" of the enum entry and the comments disappear.
    const auto written = writeCatalogue (groups);
    // juce drops text made up of blanks alone when it parses, so the indentation of the expected
    // text does not count.
    const auto expected = parse (canonicalText);
    ASSERT_NE (expected, nullptr);

    // Attribute order counts: the canonical form lists them in a fixed order.
    EXPECT_TRUE (written->isEquivalentTo (expected.get(), false)) << written->toString();

    // And the canonical form reads back into the same catalogue.
    Vector<std::shared_ptr<KivGroupInfo>> again;
    ASSERT_TRUE (KivGroupInfo::readCatalogue (expected->toString(), 0xF0, 0x20, again).wasOk());
    EXPECT_TRUE (writeCatalogue (again)->isEquivalentTo (expected.get(), false));
}

TEST (EffectCatalogueXml, WritesAPlainParameterWithOnlyItsRequiredAttributes)
{
    KivParamInfo param;
    param.setName ("Level");
    param.setType (1);
    param.setMax (100);
    param.setDefault (80);
    param.getEnumValues().push_back (0); // a number parameter's choices are not written
    param.getEnumTexts().push_back ("x");

    juce::XmlElement element ("param");
    param.writeToXml (element);

    // "desc" is written even when empty. Optional attributes such as "disp", "step" or "label",
    // which this parameter never set, do not appear.
    EXPECT_EQ (attributeNames (element), names ({ "name", "type", "max", "def", "desc" }));
    EXPECT_EQ (element.getNumChildElements(), 0);
    EXPECT_EQ (element.getStringAttribute ("def"), "80");
}

TEST (EffectCatalogueXml, WritesAPlainEffectWithTheRequiredAttributesOnly)
{
    KivEffectInfo effect;
    effect.setId (0x1e000010);
    effect.setName ("Rhythm");
    effect.setVersion (0x11111112);

    juce::XmlElement element ("effect");
    effect.writeToXml (element);

    // "dsp" and "desc" are present although nothing was set for them, whereas "slots", "pset",
    // "vis" and "flags" stay out of the element.
    EXPECT_EQ (attributeNames (element), names ({ "id", "name", "ver", "dsp", "desc" }));
    EXPECT_EQ (element.getStringAttribute ("id"), "0x1e000010");
    EXPECT_EQ (element.getStringAttribute ("ver"), "0x11111112");
    EXPECT_EQ (element.getStringAttribute ("dsp"), "0.0");
    EXPECT_EQ (element.getStringAttribute ("desc"), "");
}

TEST (EffectCatalogueXml, WritesEveryParameterAttributeInTheTablesOrder)
{
    // The attributes stand in exactly the reverse of the expected order and the list comes before
    // the choices, so the order written cannot be taken from the input.
    auto param = readParam (R"(<param desc="d" label="l" tempo="8" pd="2" black_back="y" p="1" no_zero="t"
                                      step="2.0" disp="1.5" def="3" max="9" off_on="1" invisible="1" type="3"
                                      name="All"><list val="a,b"/><enum val="0" disp="Off"/><enum val="1" disp="On"/></param>)");

    juce::XmlElement element ("param");
    param->writeToXml (element);

    EXPECT_EQ (attributeNames (element), names ({ "name", "type", "invisible", "off_on", "max", "def", "disp", "step",
                                                  "no_zero", "p", "black_back", "pd", "tempo", "label", "desc" }));
    // A fraction that is zero shrinks to a single digit, so the step stays "2.0", while 1.5 is
    // filled up to two digits. The "y" of the input comes out as "1", the one form used for true.
    EXPECT_EQ (element.getStringAttribute ("disp"), "1.50");
    EXPECT_EQ (element.getStringAttribute ("step"), "2.0");
    EXPECT_EQ (element.getStringAttribute ("black_back"), "1");

    // The choices first, in order, then the list.
    ASSERT_EQ (element.getNumChildElements(), 3);
    EXPECT_EQ (element.getChildElement (0)->getTagName(), "enum");
    EXPECT_EQ (attributeNames (*element.getChildElement (0)), names ({ "val", "disp" }));
    EXPECT_EQ (element.getChildElement (1)->getStringAttribute ("disp"), "On");
    EXPECT_EQ (element.getChildElement (2)->getTagName(), "list");
    EXPECT_EQ (element.getChildElement (2)->getStringAttribute ("val"), "a,b");
}

TEST (EffectCatalogueXml, ReadsMissingAttributesAsTheCatalogueDefaults)
{
    const auto param = readParam ("<param/>");
    EXPECT_EQ (param->getName(), "");
    EXPECT_EQ (param->getType(), 0);
    EXPECT_EQ (param->getMax(), 0); // not the -1 of a parameter made without reading
    EXPECT_EQ (param->getDefault(), 0);
    EXPECT_DOUBLE_EQ (param->getDisplayOffset(), 0.0);
    // A missing step means 1, unlike the offset above, whose default is 0.
    EXPECT_DOUBLE_EQ (param->getDisplayStep(), 1.0);
    EXPECT_FALSE (param->isInvisible());
    EXPECT_EQ (param->list, "");
    EXPECT_TRUE (param->getEnumValues().empty());

    const auto effect = readEffect ("<effect/>");
    EXPECT_EQ (effect->getId(), 0);
    EXPECT_EQ (effect->getName(), "");
    // Visibility is the flag that defaults to true; the other flags checked here are false when
    // missing.
    EXPECT_TRUE (effect->isVisible());
    EXPECT_FALSE (effect->isAlwaysOn());
    EXPECT_EQ (effect->getVersion(), 0);
    EXPECT_DOUBLE_EQ (effect->getDspLoad(), 0.0);
    EXPECT_EQ (effect->getSlots(), 1);
    EXPECT_EQ (effect->getPset(), 1);
    EXPECT_EQ (effect->getFlags(), 0);
    EXPECT_EQ (effect->getNumParams(), 0);

    // Starts with an id and a name, to show that missing attributes reset them to 0 and "" instead
    // of leaving the old values.
    KivGroupInfo group (5, "Old");
    // The parsed element lives until the end of this statement, so the group can keep no reference
    // to it. The effect without an id is kept, because its version 1 is within the level, and it
    // gets the id 0.
    group.readFromXml (*parse ("<group><effect ver='1'/></group>"), 0xF, 0xF);
    EXPECT_EQ (group.id, 0);
    EXPECT_EQ (group.name, "");
    EXPECT_EQ (group.effects.effects.size(), 1u);
}

TEST (EffectCatalogueXml, ReadsGarbageNumbersAsTheirValueFormsDefine)
{
    // A number is read up to the first character that does not fit: "x1" gives 0, "12 steps" gives
    // 12 and "-3-4" gives -3. The tempo is beyond the range of an int and stops at the largest
    // one.
    const auto param = readParam (R"(<param type="x1" max="12 steps" def="-3-4" disp="fast" step="slow" p=""
                                           no_zero="no" tempo="99999999999"/>)");
    EXPECT_EQ (param->getType(), 0);
    EXPECT_EQ (param->getMax(), 12);
    EXPECT_EQ (param->getDefault(), -3);
    EXPECT_DOUBLE_EQ (param->getDisplayOffset(), 0.0);
    EXPECT_DOUBLE_EQ (param->getDisplayStep(), 1.0); // reads as 0, which is no usable step
    EXPECT_EQ (param->isPedalAssignable(), 0);
    EXPECT_FALSE (param->noZero);
    EXPECT_EQ (param->tempo, std::numeric_limits<int>::max());

    const auto effect = readEffect (R"(<effect id="ghost" ver="zz" dsp="nan" slots="two" pset="" flags="-"/>)");
    // "ghost" contains no hexadecimal digit at all, so nothing is left to read and the id is 0.
    // The same holds for "zz" below.
    EXPECT_EQ (effect->getId(), 0);
    EXPECT_EQ (effect->getVersion(), 0);
    EXPECT_DOUBLE_EQ (effect->getDspLoad(), 0.0);
    EXPECT_EQ (effect->getSlots(), 0); // present, so read (not clamped) rather than defaulted
    // The empty text reads as 0, yet 1 is answered: this getter stays within limits, as the next
    // test shows with a 3 answered as 2.
    EXPECT_EQ (effect->getPset(), 1);
    EXPECT_EQ (effect->getFlags(), 0);
}

TEST (EffectCatalogueXml, KeepsTheStoredPsetAndSlotsAsReadAndWritesThemBack)
{
    const auto effect = readEffect (R"(<effect id="0x1" ver="0x1" slots="3" pset="3"/>)");
    EXPECT_EQ (effect->getSlots(), 3);
    EXPECT_EQ (effect->getPset(), 2);

    juce::XmlElement element ("effect");
    effect->writeToXml (element);
    // The stored number is written, not the limited answer of getPset, so a 3 in a catalogue
    // survives reading and writing.
    EXPECT_EQ (element.getStringAttribute ("slots"), "3");
    EXPECT_EQ (element.getStringAttribute ("pset"), "3");
}

TEST (EffectCatalogueXml, RoundsTheStepToTenthsWithHalvesToEven)
{
    // Worked in tenths: 0.25 is 2.5 and goes to the even 2, giving 0.2; 0.75 is 7.5 and goes to 8,
    // giving 0.8; 1.25 is 12.5 and goes to 12, giving 1.2. 0.05 is 0.5 and goes to 0, which is no
    // usable step, so 1.0 takes its place.
    const struct
    {
        const char* text;
        double step;
    } cases[] = { { "0.50", 0.5 }, { "0.1000", 0.1 }, { "0.25", 0.2 },  { "0.75", 0.8 },
                  { "1.25", 1.2 }, { "0.26", 0.3 },   { "-0.5", -0.5 }, { "2", 2.0 },
                  { "1e-1", 0.1 }, { "0.05", 1.0 },   { "0.04", 1.0 },  { "0", 1.0 } };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (readParam (juce::String ("<param step=\"") + c.text + "\"/>")->getDisplayStep(), c.step)
            << c.text;
}

TEST (EffectCatalogueXml, RemovesTheBlanksOfAListAndKeepsTheLastList)
{
    EXPECT_EQ (readParam (R"(<param><list val=" 0.5, 0.6 ,0.7 "/></param>)")->list, "0.5,0.6,0.7");
    // Blanks inside an entry go as well as those around the commas, so "Mid Fast" becomes
    // "MidFast".
    EXPECT_EQ (readParam (R"(<param><list val="Slow , Mid Fast"/></param>)")->list, "Slow,MidFast");
    EXPECT_EQ (readParam (R"(<param><list val="a,b"/><list val="c, d"/></param>)")->list, "c,d");

    // A parameter read again takes the new choices instead of adding to the old ones; without a "list"
    // child it keeps its list.
    auto param = readParam (R"(<param type="2"><list val="x"/><enum val="4" disp="Four"/></param>)");
    param->readFromXml (*parse (R"(<param type="2"><enum val="5"/></param>)"));
    EXPECT_EQ (param->getEnumValues(), (std::vector<int>{ 5 }));
    // A choice without "disp" still adds an empty text, which keeps values and texts at the same
    // length.
    EXPECT_EQ (param->getEnumTexts(), (std::vector<juce::String>{ "" }));
    EXPECT_EQ (param->list, "x");
}

//==============================================================================
TEST (EffectCatalogueXml, KeepsOnlyEffectsWhoseMaskedVersionIsWithinTheLevel)
{
    // No "ver": never kept.
    EXPECT_EQ (readGroup ({ { "0x1", nullptr, "A" } }, 0xF, 0xF), juce::StringArray());
    // The widest mask and, taken as unsigned, the highest level there is: even these do not admit
    // an effect without a version.
    EXPECT_EQ (readGroup ({ { "0x1", nullptr, "A" } }, -1, -1), juce::StringArray());

    // Another model's digit only.
    EXPECT_EQ (readGroup ({ { "0x1", "0x00000200", "A" } }, 0xF, 0xF), juce::StringArray());

    // Above the level, even with no other entry of its id.
    EXPECT_EQ (readGroup ({ { "0x1", "0x00000030", "A" } }, 0xF0, 0x20), juce::StringArray());
    // The level itself is included: 0x20 is kept where 0x30 was not.
    EXPECT_EQ (readGroup ({ { "0x1", "0x00000020", "A" } }, 0xF0, 0x20), names ({ "A" }));

    // A later generation's firmware level admits the earlier generation's effects.
    EXPECT_EQ (readGroup ({ { "0x1", "0x100", "A" }, { "0x2", "0x200", "B" } }, 0xF00, 0x100), names ({ "A" }));
    // The mask picks one hexadecimal digit, and within it the versions are ordered: 0x100 is below
    // the level 0x200 and 0x200 equals it, so both are kept.
    EXPECT_EQ (readGroup ({ { "0x1", "0x100", "A" }, { "0x2", "0x200", "B" } }, 0xF00, 0x200), names ({ "A", "B" }));

    // Compared as unsigned 32-bit numbers.
    EXPECT_EQ (readGroup ({ { "0x1", "0x80000000", "A" } }, (int)0xF0000000, 0x10000000), juce::StringArray());
    // The pair of checks tells the two readings apart: as signed numbers 0x80000000 would be below
    // 0x10000000, and the entry would have been kept in the first one.
    EXPECT_EQ (readGroup ({ { "0x1", "0x80000000", "A" } }, (int)0xF0000000, (int)0x90000000), names ({ "A" }));
}

TEST (EffectCatalogueXml, KeepsTheHighestVersionOfAnIdAtTheFirstOnesPlace)
{
    // The versions 0x11 and 0x12 give 1 and 2 under mask 0xF, so the level passed below decides
    // whether both entries of id 0x7 are candidates or just the first.
    const auto entries = { Entry{ "0x7", "0x00000011", "first" }, Entry{ "0x8", "0x00000011", "other" },
                           Entry{ "0x7", "0x00000012", "second" } };

    EXPECT_EQ (readGroup (entries, 0xF, 2), names ({ "second", "other" }));
    // The level is applied before the highest version is chosen. Version 2 is out of reach here,
    // so "first" stays instead of the id losing its entry.
    EXPECT_EQ (readGroup (entries, 0xF, 1), names ({ "first", "other" }));

    // A tie keeps the first; a lower later version does not displace a higher one.
    EXPECT_EQ (readGroup ({ { "0x7", "0x2", "first" }, { "0x7", "0x2", "tie" } }, 0xF, 3), names ({ "first" }));
    EXPECT_EQ (readGroup ({ { "0x7", "0x2", "high" }, { "0x7", "0x1", "low" } }, 0xF, 3), names ({ "high" }));

    // Three of one id: the highest stays where the first stood.
    EXPECT_EQ (
        readGroup (
            { { "0x5", "0x1", "before" }, { "0x7", "0x1", "v1" }, { "0x7", "0x3", "v3" }, { "0x7", "0x2", "v2" } }, 0xF,
            3),
        names ({ "before", "v3" }));

    // "1e000010" and "0x1E000010" are one id.
    EXPECT_EQ (readGroup ({ { "1e000010", "0x1", "plain" }, { "0x1E000010", "0x2", "prefixed" } }, 0xF, 2),
               names ({ "prefixed" }));
}

TEST (EffectCatalogueXml, LooksIdsUpOnlyWithinOneGroup)
{
    const auto root = parse (R"(<effects>
        <group id="1"><effect id="0x9" ver="0x1" name="A1"/></group>
        <group id="2"><effect id="0x9" ver="0x2" name="A2"/></group>
        <group id="3"><effect id="0x9" ver="0x4" name="A3"/></group>
    </effects>)");

    // This overload takes a parsed root and returns the groups. The id 0x9 stays in both group 1
    // and group 2 although the second has the higher version, and group 3 is left empty by its
    // version 4 and is dropped.
    const auto groups = KivGroupInfo::readCatalogue (*root, 0xF, 2);

    ASSERT_EQ (groups.size(), 2u);
    EXPECT_EQ (groups[0]->effects.effects[0]->getName(), "A1");
    EXPECT_EQ (groups[1]->effects.effects[0]->getName(), "A2");
}

TEST (EffectCatalogueXml, ReadingAGroupAgainReplacesItsEffectsAndClearsItsSetValues)
{
    KivGroupInfo group (0, {});
    // These are not named by the group elements below, yet reading must return them to 0 like
    // everything else the group held.
    group.effects.volume = 3;
    group.effects.pedalMaximum = 4;
    group.readFromXml (*parse (R"(<group id="1" name="A"><effect id="0x1" ver="0x1"/></group>)"), 0xF, 0xF);
    // The second element has another id, name and effect, so anything left from the first reading
    // would show in the checks.
    group.readFromXml (*parse (R"(<group id="2" name="B"><effect id="0x2" ver="0x1"/></group>)"), 0xF, 0xF);

    EXPECT_EQ (group.id, 2);
    EXPECT_EQ (group.name, "B");
    ASSERT_EQ (group.effects.effects.size(), 1u);
    EXPECT_EQ (group.effects.effects[0]->getId(), 2);
    EXPECT_EQ (group.effects.volume, 0);
    EXPECT_EQ (group.effects.pedalMaximum, 0);
}

//==============================================================================
TEST (EffectCatalogueDocument, DoesNotTestTheRootsName)
{
    // "effects>" occurs in the opening and in the closing tag of the root, so both are renamed
    // together and the document stays well formed.
    const juce::String text = juce::String (catalogueText).replace ("effects>", "catalogue>");
    // Makes sure the replacement took effect; without it the test could pass on the unchanged
    // text.
    ASSERT_TRUE (text.contains ("<catalogue>"));

    Vector<std::shared_ptr<KivGroupInfo>> groups;
    ASSERT_TRUE (KivGroupInfo::readCatalogue (text, 0xF0, 0x20, groups).wasOk());
    EXPECT_EQ (groups.size(), 2u);
}

TEST (EffectCatalogueDocument, ReadsOnlyGroupChildrenAndKeepsNoEmptyGroup)
{
    Vector<std::shared_ptr<KivGroupInfo>> groups;
    // Three things are passed over: an effect directly below the root, a group without effects,
    // and a "Group" element, whose tag differs in the case of its first letter.
    ASSERT_TRUE (KivGroupInfo::readCatalogue (R"(<effects><effect id="0x1" ver="0x1"/><group id="4"/>
                                                   <Group id="5"><effect id="0x1" ver="0x1"/></Group></effects>)",
                                              0xF, 0xF, groups)
                     .wasOk());
    EXPECT_TRUE (groups.empty());
}

TEST (EffectCatalogueDocument, RefusesTextThatIsNotXmlAndLeavesTheGroupsAsTheyWere)
{
    Vector<std::shared_ptr<KivGroupInfo>> groups;
    // An entry that was there before the call. The list passed in may be replaced by a successful
    // reading only, so this one has to survive each refusal.
    groups.push_back (std::make_shared<KivGroupInfo> (9, "Kept"));

    for (const auto* text : { "", "not xml", "<effects><group id=\"1\">", "\x01\x02" })
    {
        const auto result = KivGroupInfo::readCatalogue (text, 0xF, 0xF, groups);
        EXPECT_TRUE (result.failed()) << text;
        // Only the beginning is compared, which leaves room for details after it.
        EXPECT_TRUE (result.getErrorMessage().startsWith ("The effect catalogue is not an XML document."));
        ASSERT_EQ (groups.size(), 1u);
        EXPECT_EQ (groups[0]->name, "Kept");
    }
}

//==============================================================================
TEST (CatalogueValueForms, ReadHexadecimalTextByTakingEveryDigitInOrder)
{
    // Any character that is not a hexadecimal digit is skipped, so the prefix needs no handling of
    // its own: its 0 adds nothing and the x is passed over. By the same rule "ab-cd" gives 0xabcd.
    // Of nine digits the first is shifted out, and 0x123456789 leaves 0x23456789.
    const struct
    {
        const char* text;
        // Unsigned, because 0xffffffff does not fit a signed int. The parsed result is cast in the
        // check, so bit patterns are compared.
        juce::uint32 value;
    } cases[] = { { "0x00100002", 0x00100002 },
                  { "00100002", 0x00100002 },
                  { "100002", 0x00100002 },
                  { "1e000010", 0x1e000010 },
                  { "0x1E000010", 0x1e000010 },
                  { "0x123456789", 0x23456789 },
                  { "ab-cd", 0xabcd },
                  { "zz", 0 },
                  { "", 0 },
                  { "0xFFFFFFFF", 0xffffffff } };

    for (const auto& c : cases)
        EXPECT_EQ ((juce::uint32)KivXmlValueFormat::parseHex (c.text), c.value) << c.text;
}

TEST (CatalogueValueForms, ReadDecimalIntegersUpToTheFirstOtherCharacter)
{
    // Leading blanks and a minus directly before the digits are accepted, a plus is not, and "- 5"
    // gives 0 because a blank follows the sign. Values beyond the range stop at its ends. The
    // smallest int is listed by itself because its positive counterpart does not fit an int.
    const struct
    {
        const char* text;
        int value;
    } cases[] = { { "42", 42 },
                  { "  -12abc", -12 },
                  { "7.9", 7 },
                  { "abc", 0 },
                  { "", 0 },
                  { "-", 0 },
                  { "+5", 0 },
                  { "- 5", 0 },
                  { "99999999999", std::numeric_limits<int>::max() },
                  { "-99999999999", std::numeric_limits<int>::min() },
                  { "-2147483648", std::numeric_limits<int>::min() } };

    for (const auto& c : cases)
        EXPECT_EQ (KivXmlValueFormat::parseInt (c.text), c.value) << c.text;
}

TEST (CatalogueValueForms, ReadDecimalNumbersAndFallBackWhenThereIsNoFiniteValue)
{
    // The fallback 7.0 differs from every proper result here, so it shows at once where it was
    // used.
    EXPECT_DOUBLE_EQ (KivXmlValueFormat::parseNumber ("13.5300", 7.0), 13.53);
    EXPECT_DOUBLE_EQ (KivXmlValueFormat::parseNumber (" -1.5e1", 7.0), -15.0);
    // Unlike parseInt, this conversion accepts a leading plus.
    EXPECT_DOUBLE_EQ (KivXmlValueFormat::parseNumber ("+2", 7.0), 2.0);
    // Text without a number gives 0 and not the fallback. The fallback is for text that does name
    // a value, but not a finite one: "nan", "-inf", or "1e999", which is too large for a double.
    EXPECT_DOUBLE_EQ (KivXmlValueFormat::parseNumber ("abc", 7.0), 0.0);
    EXPECT_DOUBLE_EQ (KivXmlValueFormat::parseNumber ("nan", 7.0), 7.0);
    EXPECT_DOUBLE_EQ (KivXmlValueFormat::parseNumber ("-inf", 7.0), 7.0);
    EXPECT_DOUBLE_EQ (KivXmlValueFormat::parseNumber ("1e999", 7.0), 7.0);
}

TEST (CatalogueValueForms, ReadBooleansFromTheFirstNonBlankCharacter)
{
    // One character decides: 1, t or y in either letter case. What follows is not looked at, so
    // "10" is true, while "2" and "on" are false.
    for (const auto* text : { "1", "t", "T", "true", "y", "Yes", "  1", "10" })
        EXPECT_TRUE (KivXmlValueFormat::parseBool (text)) << text;

    for (const auto* text : { "0", "", "  ", "false", "no", "2", "on", "x1" })
        EXPECT_FALSE (KivXmlValueFormat::parseBool (text)) << text;

    // "vis" is true when missing, but a present empty text is false.
    EXPECT_TRUE (readEffect ("<effect/>")->isVisible());
    EXPECT_FALSE (readEffect ("<effect vis=\"\"/>")->isVisible());
    EXPECT_TRUE (readEffect ("<effect vis=\"Y\"/>")->isVisible());
}

TEST (CatalogueValueForms, WriteHexadecimalIdsWithPrefixAndFlagsWithout)
{
    // Ids have eight digits in lower case, padded with zeros. The plain form further down drops
    // leading zeros, and a negative value is written as its bit pattern, so -1 gives "ffffffff".
    EXPECT_EQ (KivXmlValueFormat::toHexText (0x01000040), "0x01000040");
    EXPECT_EQ (KivXmlValueFormat::toHexText (0), "0x00000000");
    EXPECT_EQ (KivXmlValueFormat::toHexText ((int)0xABCDEF12), "0xabcdef12");
    EXPECT_EQ (KivXmlValueFormat::toPlainHexText (5), "5");
    EXPECT_EQ (KivXmlValueFormat::toPlainHexText (0x1F0), "1f0");
    EXPECT_EQ (KivXmlValueFormat::toPlainHexText (-1), "ffffffff");

    // Every pattern reads back as written.
    for (const auto value : { 0, 1, 0x1e000010, -1, std::numeric_limits<int>::min() })
    {
        // parseHex needs no hint which of the two forms it gets. The smallest int, whose pattern
        // is 0x80000000, checks that the sign bit survives.
        EXPECT_EQ (KivXmlValueFormat::parseHex (KivXmlValueFormat::toHexText (value)), value);
        EXPECT_EQ (KivXmlValueFormat::parseHex (KivXmlValueFormat::toPlainHexText (value)), value);
    }
}

TEST (CatalogueValueForms, WriteDecimalNumbersWithAFixedFractionOrASingleZero)
{
    // The value is rounded first and the fraction judged afterwards: 1.999 with two digits becomes
    // 2.00 and is written "2.0", but with four digits it stays "1.9990". 0.00004 rounds to zero in
    // both and gives "0.0", not "0.0000".
    const struct
    {
        double value;
        const char* twoDigits;
        const char* fourDigits;
    } cases[] = { { -12.0, "-12.0", "-12.0" },  { 0.5, "0.50", "0.5000" },  { 0.1, "0.10", "0.1000" },
                  { -0.5, "-0.50", "-0.5000" }, { 1.05, "1.05", "1.0500" }, { 13.53, "13.53", "13.5300" },
                  { 0.0, "0.0", "0.0" },        { 1.999, "2.0", "1.9990" }, { 0.00004, "0.0", "0.0" },
                  { 100.0, "100.0", "100.0" },  { 2.5, "2.50", "2.5000" },  { 0.07, "0.07", "0.0700" } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (KivXmlValueFormat::toDecimalText (c.value, 2), c.twoDigits) << c.value;
        EXPECT_EQ (KivXmlValueFormat::toDecimalText (c.value, 4), c.fourDigits) << c.value;
    }

    // No value ever gives a text that is not a number.
    EXPECT_EQ (KivXmlValueFormat::toDecimalText (std::numeric_limits<double>::quiet_NaN(), 2), "0.0");
    EXPECT_EQ (KivXmlValueFormat::toDecimalText (std::numeric_limits<double>::infinity(), 4), "0.0");
    const auto huge = KivXmlValueFormat::toDecimalText (-1.0e300, 4);
    // The exact text of so large a number is left open. It must read back to within one part in a
    // thousand million, which is why the quotient is compared with 1 and not the difference with
    // 0.
    EXPECT_NEAR (KivXmlValueFormat::parseNumber (huge, 0.0) / -1.0e300, 1.0, 1.0e-9) << huge;
}
