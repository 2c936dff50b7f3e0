/*
 * Tests for the effect model built on GoogleTest: parameters, the effects that own them, and the
 * sets that hold effects in order. Most effect tests start from makeEntry, clone the result and
 * check what the copy keeps, shares with its entry or ignores when compared; the set tests repeat
 * this one level up through copyFrom and isEqual. Parameter editors come from a maker function
 * held statically by KivParamInfo, so that one setting carries over from test to test. A test that
 * depends on it installs or clears it first.
 */
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivParamInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace dori;

namespace
{

// The value can go in before the maximum because setValue does no range check: 30 with a maximum
// of 24 stays 30 until an editor or a value text is asked for. The parent may be null when the
// parameter is about to go to addParam, which sets it.
std::shared_ptr<KivParamInfo> makeParam (KivEffectInfo* parent, int type, int value, int max = 10)
{
    auto param = std::make_shared<KivParamInfo> (parent);
    param->setType (type);
    param->setValue (value);
    param->setMax (max);
    return param;
}

// A catalogue entry with a number and an enumeration parameter and every field set away from its default.
std::shared_ptr<KivEffectInfo> makeEntry (KivGroupInfo* group = nullptr, int id = 0x01000040)
{
    auto effect = std::make_shared<KivEffectInfo> (group);
    effect->setId (id);
    effect->setName ("Crunch");
    effect->setDescription ("Warm drive");
    effect->setVisible (false);
    effect->setAlwaysOn (true);
    effect->setVersion (0x21);
    effect->setRank (4);
    effect->setOnState (1);
    effect->setOverProcessingLimit (true);
    effect->setDspLoad (13.53);
    effect->setHasExternalOnState (true);
    effect->setExternalOnState (true);
    effect->setSlots (2);
    // The override differs from the slot count of 2 as well as from its default of -1, so a copy
    // that mixed up or dropped either number would show it. Both numbers lie within the setters'
    // limits and are stored unchanged.
    effect->setSlotsOverride (1);
    effect->setPset (2);
    effect->setFlags (0x1f);
    effect->setFileVersion ("1.30");
    effect->setFileName ("CRN.VD2");

    // The null parent is temporary, since addParam makes the effect the parent. The order matters
    // to the tests: index 0 is the number with value 7, index 1 the enumeration with value 2.
    auto gain = makeParam (nullptr, 1, 7, 100);
    gain->setName ("Gain");
    effect->addParam (gain);

    auto mode = makeParam (nullptr, 2, 2, 2);
    mode->setName ("Mode");
    effect->addParam (mode);

    return effect;
}

// Stands in for the patch editor's maker: records which parameters it was asked for and makes no row,
// since the rows live in a library above the model.
struct RecordingMaker
{
    RecordingMaker()
    {
        // The stored function captures this, so the recorder has to stay alive and in place for as
        // long as it is installed. As a local variable at the top of a test it covers the rest of
        // that test.
        KivParamInfo::setEditorMaker (
            [this] (const std::shared_ptr<KivParamInfo>& param)
            {
                asked.push_back (param);
                typesAsked.push_back (param->getType());
                return std::shared_ptr<KivParamEditorBase>();
            });
    }

    // Removing the maker keeps KivParamInfo from calling into a destroyed recorder in a later
    // test. It leaves no maker at all rather than putting back an earlier one.
    ~RecordingMaker() { KivParamInfo::setEditorMaker (nullptr); }

    std::vector<std::shared_ptr<KivParamInfo>> asked;
    // Types are noted at the moment of the call. The shared pointers in the other list would show
    // a later setType, but these numbers stay as they were.
    std::vector<int> typesAsked;
};

} // namespace

//==============================================================================
TEST (ParamInfo, StartsWithoutRangeAndWithAUnitStep)
{
    KivEffectInfo effect;
    KivParamInfo param (&effect);

    EXPECT_EQ (param.getParent(), &effect);
    EXPECT_EQ (param.getType(), 0);
    EXPECT_EQ (param.getValue(), 0);
    // A default and a maximum of -1 mark a parameter that has not been given a range yet. Asking
    // for the editor of such a number parameter brings its value to 0, as the range table further
    // down shows.
    EXPECT_EQ (param.getDefault(), -1);
    EXPECT_EQ (param.getMax(), -1);
    EXPECT_DOUBLE_EQ (param.getDisplayOffset(), 0.0);
    EXPECT_DOUBLE_EQ (param.getDisplayStep(), 1.0);
    EXPECT_FALSE (param.isInvisible());
    EXPECT_EQ (param.isPedalAssignable(), 0);
    EXPECT_FALSE (param.noZero);
    EXPECT_EQ (param.tempo, 0);

    param.setDefault (5);
    param.setValue (-40); // stored without a range check
    EXPECT_EQ (param.getValue(), -40);
    // The reset replaces the stored -40 with the default of 5 set above.
    param.resetToDefault();
    EXPECT_EQ (param.getValue(), 5);
}

TEST (ParamInfo, CloneCopiesEveryFieldAndTakesTheNewParent)
{
    // Two separate parents let the test tell the parent handed to clone from the one the original
    // already had.
    KivEffectInfo oldParent, newParent;
    KivParamInfo param (&oldParent);
    param.setType (3);
    param.setInvisible (true);
    param.setName ("Boost");
    param.setValue (1);
    param.setDefault (0);
    param.setMax (1);
    param.setDisplayOffset (-12.0);
    param.setDisplayStep (0.5);
    param.setPedalAssignable (2);
    param.setTag (77);
    // These members are public and have no setters, so a new one is easily forgotten in clone. Add
    // it here and to the checks below when the class grows.
    param.noZero = true;
    param.offOn = true;
    param.pd = 3;
    param.blackBackground = true;
    param.tempo = 8;
    param.label = "B";
    param.description = "Adds level";
    param.list = "a,b";
    param.getEnumValues() = { 0, 1 };
    param.getEnumTexts() = { "Off", "On" };

    const auto copy = param.clone (&newParent);

    EXPECT_EQ (copy->getParent(), &newParent);
    EXPECT_EQ (copy->getType(), 3);
    EXPECT_TRUE (copy->isInvisible());
    EXPECT_EQ (copy->getName(), "Boost");
    EXPECT_EQ (copy->getValue(), 1);
    EXPECT_EQ (copy->getDefault(), 0);
    EXPECT_EQ (copy->getMax(), 1);
    EXPECT_DOUBLE_EQ (copy->getDisplayOffset(), -12.0);
    EXPECT_DOUBLE_EQ (copy->getDisplayStep(), 0.5);
    EXPECT_EQ (copy->isPedalAssignable(), 2);
    EXPECT_EQ (copy->getTag(), 77);
    EXPECT_TRUE (copy->noZero);
    EXPECT_TRUE (copy->offOn);
    EXPECT_EQ (copy->pd, 3);
    EXPECT_TRUE (copy->blackBackground);
    EXPECT_EQ (copy->tempo, 8);
    EXPECT_EQ (copy->label, "B");
    EXPECT_EQ (copy->description, "Adds level");
    EXPECT_EQ (copy->list, "a,b");
    EXPECT_EQ (copy->getEnumValues(), (std::vector<int>{ 0, 1 }));
    EXPECT_EQ (copy->getEnumTexts(), (std::vector<juce::String>{ "Off", "On" }));

    // The copy is independent.
    copy->setValue (0);
    // Changing a text inside the copy's vector shows that the vector itself was duplicated. With
    // shared storage the original's first text would turn from "Off" into "Quiet".
    copy->getEnumTexts()[0] = "Quiet";
    EXPECT_EQ (param.getValue(), 1);
    EXPECT_EQ (param.getEnumTexts()[0], "Off");
}

TEST (ParamInfo, DisplayTextWithoutAnEditorAddsTheOffset)
{
    KivParamInfo param;
    param.setType (2);
    param.setValue (1);
    // For an enumeration the offset is added before the lookup: 1 + 1.0 = 2, which stands second
    // in the values { 0, 2 }, so the second text, "High", is shown. The stored value is not an
    // index into the texts.
    param.setDisplayOffset (1.0);
    param.getEnumValues() = { 0, 2 };
    param.getEnumTexts() = { "Low", "High" };
    EXPECT_EQ (param.getDisplayText(), "High");

    param.setValue (0);
    EXPECT_EQ (param.getDisplayText(), ""); // 1 names no choice

    param.setType (1);
    param.setValue (3);
    // For a number the same sum is shown directly: 3 + -12.0 = -9. The text is compared as a
    // number, so the test does not fix how many decimals are written.
    param.setDisplayOffset (-12.0);
    EXPECT_DOUBLE_EQ (param.getDisplayText().getDoubleValue(), -9.0);

    // Type 0 has no text, even though a value and an offset are still set.
    param.setType (0);
    EXPECT_EQ (param.getDisplayText(), "");
}

//==============================================================================
TEST (ParamEditorChoice, AsksTheMakerOnlyForTheFourEditedTypes)
{
    RecordingMaker maker;

    // A null result proves little here because the recorder returns null for the edited types too.
    // The empty list checked after the loop is what shows that these types never reach the maker.
    for (const auto type : { 0, -1, 5, 99 })
        EXPECT_EQ (KivParamInfo::createEditor (makeParam (nullptr, type, 3)), nullptr) << type;

    EXPECT_TRUE (maker.asked.empty());

    for (const auto type : { 1, 2, 3, 4 })
    {
        const auto param = makeParam (nullptr, type, 3);
        KivParamInfo::createEditor (param);
        ASSERT_FALSE (maker.asked.empty());
        EXPECT_EQ (maker.asked.back(), param); // the row keeps the very parameter
    }

    // Comparing the whole list also fixes the number of calls: one for each createEditor, in the
    // order the parameters were given.
    EXPECT_EQ (maker.typesAsked, (std::vector<int>{ 1, 2, 3, 4 }));

    // Hidden parameters still get their row: the patch editor adds it hidden.
    const auto hidden = makeParam (nullptr, 1, 3);
    hidden->setInvisible (true);
    KivParamInfo::createEditor (hidden);
    EXPECT_EQ (maker.asked.back(), hidden);

    // A null parameter yields a null editor instead of being dereferenced.
    EXPECT_EQ (KivParamInfo::createEditor (nullptr), nullptr);
}

TEST (ParamEditorChoice, BringsTheValueIntoRangeExceptForEnumerations)
{
    RecordingMaker maker;

    // Types 1, 3 and 4 are held between 0 and the maximum: 30 with a maximum of 24 becomes 24, and
    // -5 becomes 0. Type 2 and types without an editor, such as 0 and 7, keep what they had. With
    // a maximum of -1 the lower bound wins, so 3 becomes 0 and not -1.
    const struct
    {
        int type, value, max, stored;
    } cases[] = {
        { 1, 30, 24, 24 }, { 1, -5, 24, 0 }, { 1, 7, 24, 7 },  { 3, 5, 1, 1 },
        { 3, -1, 1, 0 },   { 4, 9, 2, 2 },   { 4, -2, 2, 0 },  { 2, 30, 2, 30 },
        { 2, -4, 2, -4 },  { 0, 30, 2, 30 }, { 7, -3, 2, -3 }, { 1, 3, -1, 0 }, // no range yet
    };

    for (const auto& c : cases)
    {
        const auto param = makeParam (nullptr, c.type, c.value, c.max);
        // Asking for the text is not a pure read: for types 1, 3 and 4 it also writes the limited
        // value back into the parameter, which the next check relies on.
        EXPECT_EQ (KivParamInfo::getValueText (param), ""); // the stand-in makes no row
        EXPECT_EQ (param->getValue(), c.stored) << c.type << " " << c.value;
    }
}

TEST (ParamEditorChoice, GivesNoRowAndAnEmptyTextWithoutAMaker)
{
    // The maker is static state, so it is cleared here explicitly and the result does not depend
    // on which tests ran before.
    KivParamInfo::setEditorMaker (nullptr);
    const auto param = makeParam (nullptr, 1, 3);

    EXPECT_EQ (KivParamInfo::createEditor (param), nullptr);
    EXPECT_EQ (KivParamInfo::getValueText (param), "");
    EXPECT_EQ (KivParamInfo::getValueText (nullptr), "");
}

//==============================================================================
TEST (EffectInfo, StartsAsAnEmptyVisibleSingleSlotEffect)
{
    KivGroupInfo group (3, "Drive");
    KivEffectInfo effect (&group);

    EXPECT_EQ (effect.getGroup(), &group);
    EXPECT_EQ (effect.getSourceEntry(), nullptr);
    EXPECT_EQ (effect.getId(), 0);
    EXPECT_TRUE (effect.isEmpty());
    EXPECT_TRUE (effect.isVisible());
    EXPECT_FALSE (effect.isAlwaysOn());
    EXPECT_TRUE (effect.isLoaded());
    EXPECT_FALSE (effect.isSelectedForUpdate());
    EXPECT_EQ (effect.getRank(), 0);
    EXPECT_EQ (effect.getSlots(), 1);
    // An override of -1 means none is set, so the slots in the chain fall back to the effect's own
    // count of 1.
    EXPECT_EQ (effect.getSlotsOverride(), -1);
    EXPECT_EQ (effect.getSlotsInChain(), 1);
    EXPECT_EQ (effect.getPset(), 1);
    EXPECT_DOUBLE_EQ (effect.getDspLoad(), 0.0);
    EXPECT_EQ (effect.getNumParams(), 0);
}

TEST (EffectInfo, ClampsRankSlotsOverrideAndPset)
{
    KivEffectInfo effect;

    // One input goes through four setters with different limits: rank 0 to 9, slots 1 to 2,
    // override -1 to 2, pset 1 to 2. So 12 gives 9, 2, 2, 2 and -3 gives 0, 1, -1, 1. Zero is a
    // legal override and is kept as 0.
    const struct
    {
        int given, rank, slots, override, pset;
    } cases[] = { { 12, 9, 2, 2, 2 }, { -3, 0, 1, -1, 1 }, { 0, 0, 1, 0, 1 },
                  { 5, 5, 2, 2, 2 },  { -7, 0, 1, -1, 1 }, { 1, 1, 1, 1, 1 } };

    for (const auto& c : cases)
    {
        effect.setRank (c.given);
        effect.setSlots (c.given);
        effect.setSlotsOverride (c.given);
        effect.setPset (c.given);
        EXPECT_EQ (effect.getRank(), c.rank) << c.given;
        EXPECT_EQ (effect.getSlots(), c.slots) << c.given;
        EXPECT_EQ (effect.getSlotsOverride(), c.override) << c.given;
        EXPECT_EQ (effect.getPset(), c.pset) << c.given;
        // Just a positive override replaces the slot count. For input 0 the override is stored as
        // 0 but the chain still uses the slot count of 1.
        EXPECT_EQ (effect.getSlotsInChain(), c.override > 0 ? c.override : c.slots) << c.given;
    }
}

TEST (EffectInfo, KnowsWhichEffectsCanBeSwitchedOff)
{
    KivEffectInfo effect;
    EXPECT_FALSE (effect.canBeSwitchedOff()); // the bypass entry, even though not always on

    // A nonzero id turns the bypass entry into an effect that can be switched off, as long as it
    // is not always on.
    effect.setId (0x1);
    EXPECT_TRUE (effect.canBeSwitchedOff());
    EXPECT_TRUE (effect.isNotAlwaysOn());

    effect.setAlwaysOn (true);
    EXPECT_FALSE (effect.canBeSwitchedOff());
    EXPECT_FALSE (effect.isNotAlwaysOn());
}

TEST (EffectInfo, ReadsAndWritesParameterValuesOnlyInsideTheList)
{
    const auto effect = makeEntry();

    EXPECT_EQ (effect->getParamValue (0), 7);
    EXPECT_EQ (effect->getParamValue (1), 2);
    EXPECT_EQ (effect->getParamName (1), "Mode");

    // With two parameters, 2 is the first index past the end. The negative indices matter because
    // a signed index turned into an unsigned one without a check would become a huge position.
    for (const auto index : { -1, 2, 100, std::numeric_limits<int>::min() })
    {
        EXPECT_EQ (effect->getParamValue (index), 0) << index;
        EXPECT_EQ (effect->getParamName (index), "") << index;
        EXPECT_EQ (effect->getParam (index), nullptr) << index;
        // A write outside the list is dropped silently; it neither grows the list nor lands on a
        // neighbour, as the two checks after the loop confirm.
        effect->setParamValue (index, 99);
    }

    EXPECT_EQ (effect->getParamValue (0), 7);
    EXPECT_EQ (effect->getParamValue (1), 2);

    effect->setParamValue (1, 0);
    EXPECT_EQ (effect->getParams()[1]->getValue(), 0);
}

TEST (EffectInfo, AddsParametersAsItsOwnAndResetsThemToTheirDefaults)
{
    KivEffectInfo other;
    KivEffectInfo effect;
    // The parameter starts out with another parent, so the test can see that addParam replaces it
    // rather than filling in a missing one.
    auto param = makeParam (&other, 1, 9);
    param->setDefault (4);

    effect.addParam (param);
    // A null parameter is ignored, which lets code that walks the list use its entries without a
    // null check for this case.
    effect.addParam (nullptr);

    ASSERT_EQ (effect.getNumParams(), 1);
    EXPECT_EQ (param->getParent(), &effect);

    // The effect keeps the same parameter object it was given, so the reset from 9 to 4 is visible
    // through the local pointer.
    effect.resetParamsToDefaults();
    EXPECT_EQ (param->getValue(), 4);
}

TEST (EffectInfo, ReadsTheVersionMaskFromHexadecimalText)
{
    KivEffectInfo effect;
    // The text is wrapped in a juce::String to pick the text overload; makeEntry passes a plain
    // number to setVersion. The digits are read as base 16 with or without the 0x prefix, so "f00"
    // is 0xF00, or 3840.
    effect.setVersion (juce::String ("0x11111112"));
    EXPECT_EQ (effect.getVersion(), 0x11111112);
    effect.setVersion (juce::String ("f00"));
    EXPECT_EQ (effect.getVersion(), 0xF00);
}

//==============================================================================
TEST (EffectCopies, CopyEveryFieldAndEveryParameter)
{
    KivGroupInfo group (3, "Drive");
    const auto entry = makeEntry (&group);
    const auto copy = entry->clone();

    EXPECT_EQ (copy->getGroup(), &group);
    // The copy refers back to the very entry it was made from, so this compares addresses and not
    // contents.
    EXPECT_EQ (copy->getSourceEntry(), entry.get());
    EXPECT_EQ (copy->getId(), entry->getId());
    EXPECT_EQ (copy->getName(), "Crunch");
    EXPECT_EQ (copy->getDescription(), "Warm drive");
    EXPECT_FALSE (copy->isVisible());
    EXPECT_TRUE (copy->isAlwaysOn());
    EXPECT_EQ (copy->getVersion(), 0x21);
    EXPECT_EQ (copy->getRank(), 4);
    EXPECT_EQ (copy->getOnState(), 1);
    EXPECT_TRUE (copy->isOverProcessingLimit());
    EXPECT_DOUBLE_EQ (copy->getDspLoad(), 13.53);
    EXPECT_TRUE (copy->hasExternalOnState());
    EXPECT_TRUE (copy->getExternalOnState());
    EXPECT_EQ (copy->getSlots(), 2);
    EXPECT_EQ (copy->getSlotsOverride(), 1);
    EXPECT_EQ (copy->getPset(), 2);
    EXPECT_EQ (copy->getFlags(), 0x1f);
    EXPECT_EQ (copy->getFileVersion(), "1.30");
    EXPECT_EQ (copy->getFileName(), "CRN.VD2");

    ASSERT_EQ (copy->getNumParams(), 2);

    for (int i = 0; i < 2; ++i)
    {
        const auto& param = copy->getParams()[(size_t)i];
        // Each parameter has to be a new object with the copy as its parent. A shared one would
        // carry edits of the copy back into the catalogue entry.
        EXPECT_NE (param, entry->getParams()[(size_t)i]);
        EXPECT_EQ (param->getParent(), copy.get());
        EXPECT_EQ (param->getName(), entry->getParamName (i));
        EXPECT_EQ (param->getValue(), entry->getParamValue (i));
    }

    copy->setParamValue (0, 55);
    copy->setName ("Edited");
    EXPECT_EQ (entry->getParamValue (0), 7);
    EXPECT_EQ (entry->getName(), "Crunch");
}

TEST (EffectCopies, PassSlotsAndPsetThroughTheirClamps)
{
    auto entry = std::make_shared<KivEffectInfo>();
    // Reading XML stores the slot count as written, 3, while setSlots limits it to 2. That is how
    // an entry can hold a number its own setter would not accept.
    entry->readFromXml (*juce::parseXML (R"(<effect id="0x1" ver="0x1" slots="3" pset="3"/>)"));
    ASSERT_EQ (entry->getSlots(), 3);

    const auto copy = entry->clone();
    // clone goes through the setters, so the copy ends up with 2 where its entry has 3. Slots and
    // pset can therefore differ between an entry and its copy.
    EXPECT_EQ (copy->getSlots(), 2);
    EXPECT_EQ (copy->getPset(), 2);
}

TEST (EffectCopies, DescendFromTheCatalogueEntryEvenWhenCopiedFromACopy)
{
    const auto entry = makeEntry();
    const auto copy = entry->clone();
    const auto copyOfCopy = copy->clone();

    EXPECT_EQ (copy->getSourceEntry(), entry.get());
    // The source entry is passed on rather than set to the object being cloned, so the reference
    // leads straight to the catalogue however many times an effect is copied.
    EXPECT_EQ (copyOfCopy->getSourceEntry(), entry.get());
}

TEST (EffectCopies, ShareTheLoadedAndUpdateFlagsOfTheirEntry)
{
    const auto entry = makeEntry();
    const auto first = entry->clone();
    // The second copy is made from the first, so the checks cover sharing through a chain of
    // copies and not just between an entry and its direct copy.
    const auto second = first->clone();

    // These two flags behave unlike the other fields: a change made through a copy, a copy of a
    // copy or the entry shows on the others at once. Code that sets one on a chain effect also
    // changes it for the catalogue.
    first->setLoaded (false);
    EXPECT_FALSE (entry->isLoaded());
    EXPECT_FALSE (second->isLoaded());

    second->setSelectedForUpdate (true);
    EXPECT_TRUE (entry->isSelectedForUpdate());
    EXPECT_TRUE (first->isSelectedForUpdate());

    entry->setLoaded (true);
    EXPECT_TRUE (first->isLoaded());

    // A copy made later sees the entry's state too.
    EXPECT_TRUE (entry->clone()->isSelectedForUpdate());
}

//==============================================================================
TEST (EffectComparison, ComparesIdOnStateAndParameterTypesAndValuesOnly)
{
    const auto entry = makeEntry();

    using Change = std::function<void (KivEffectInfo&)>;
    // Each row edits a fresh clone and says whether it should still match. A value only counts as
    // a change if it differs from makeEntry: on state goes from 1 to 0, and the second parameter
    // from 2 to 0. The rows marked true list fields that may differ without making effects
    // unequal.
    const struct
    {
        const char* what;
        Change change;
        bool equal;
    } cases[] = {
        { "nothing", [] (KivEffectInfo&) {}, true },
        { "id", [] (KivEffectInfo& e) { e.setId (0x2); }, false },
        { "on state", [] (KivEffectInfo& e) { e.setOnState (0); }, false },
        { "a parameter value", [] (KivEffectInfo& e) { e.setParamValue (1, 0); }, false },
        { "a parameter type", [] (KivEffectInfo& e) { e.getParams()[0]->setType (4); }, false },
        { "the parameter count", [] (KivEffectInfo& e) { e.getParams().pop_back(); }, false },
        { "name", [] (KivEffectInfo& e) { e.setName ("Other"); }, true },
        { "rank", [] (KivEffectInfo& e) { e.setRank (9); }, true },
        { "flags", [] (KivEffectInfo& e) { e.setFlags (0); }, true },
        { "slots", [] (KivEffectInfo& e) { e.setSlots (1); }, true },
        { "dsp load", [] (KivEffectInfo& e) { e.setDspLoad (1.0); }, true },
        { "a parameter's name and range",
          [] (KivEffectInfo& e)
          {
              e.getParams()[0]->setName ("Other");
              e.getParams()[0]->setMax (3);
          },
          true },
    };

    for (const auto& c : cases)
    {
        const auto copy = entry->clone();
        c.change (*copy);
        // Both directions are checked because the side whose method runs could matter. With one
        // parameter fewer, a loop over the shorter list alone would find no difference.
        EXPECT_EQ (copy->isEqual (entry), c.equal) << c.what;
        EXPECT_EQ (entry->isEqual (copy), c.equal) << c.what;
    }

    // An effect never equals a null pointer, and asking is allowed.
    EXPECT_FALSE (entry->isEqual (nullptr));
}

//==============================================================================
namespace
{
// Appends a clone of the entry and then an empty effect, so the set must have no effects
// beforehand if exactly two are wanted. The five numbers are all different, which exposes a copy
// that swaps two fields.
void fill (KivEffectInfoSet& set, const std::shared_ptr<KivEffectInfo>& entry)
{
    set.effects.push_back (entry->clone());
    set.effects.push_back (std::make_shared<KivEffectInfo>());
    set.volume = 100;
    set.pedalTarget = 1;
    set.pedalParameter = 2;
    set.pedalMinimum = 3;
    set.pedalMaximum = 4;
}
} // namespace

TEST (EffectSets, StartEmptyAndClearInTwoWays)
{
    KivEffectInfoSet set;
    EXPECT_TRUE (set.effects.empty());
    EXPECT_EQ (set.volume + set.pedalTarget + set.pedalParameter + set.pedalMinimum + set.pedalMaximum, 0);

    fill (set, makeEntry());
    // clearEffects drops the effects but leaves volume and pedal settings, while clear further
    // down also sets them to 0. After fill the five numbers add up to 110.
    set.clearEffects();
    EXPECT_TRUE (set.effects.empty());
    EXPECT_EQ (set.volume, 100);
    EXPECT_EQ (set.pedalMaximum, 4);

    fill (set, makeEntry());
    set.clear();
    EXPECT_TRUE (set.effects.empty());
    EXPECT_EQ (set.volume + set.pedalTarget + set.pedalParameter + set.pedalMinimum + set.pedalMaximum, 0);
}

TEST (EffectSets, CopyDeeply)
{
    const auto entry = makeEntry();
    KivEffectInfoSet source;
    fill (source, entry);

    KivEffectInfoSet copy;
    copy.effects.push_back (makeEntry (nullptr, 0x9)); // replaced, not kept
    copy.copyFrom (source);

    ASSERT_EQ (copy.effects.size(), 2u);
    // The set holds shared pointers, so copying the vector alone would leave both sets editing the
    // same effects. A new object at the same position shows that the effect was cloned.
    EXPECT_NE (copy.effects[0], source.effects[0]);
    // The set's effect is already a clone, and its copy still names the catalogue entry as its
    // source.
    EXPECT_EQ (copy.effects[0]->getSourceEntry(), entry.get());
    EXPECT_EQ (copy.volume, 100);
    EXPECT_EQ (copy.pedalTarget, 1);
    EXPECT_EQ (copy.pedalParameter, 2);
    EXPECT_EQ (copy.pedalMinimum, 3);
    EXPECT_EQ (copy.pedalMaximum, 4);
    EXPECT_TRUE (copy.isEqual (source));

    copy.effects[0]->setParamValue (0, 50);
    EXPECT_EQ (source.effects[0]->getParamValue (0), 7);
    EXPECT_FALSE (copy.isEqual (source));

    // Copying a set from itself leaves it as it was, with fresh effects.
    const auto before = copy.effects[0];
    // Here source and destination are the same list, so the effects have to be cloned before the
    // old ones are let go. The pointer taken above also keeps the old effect alive, so its address
    // cannot be reused and the inequality check below means something.
    copy.copyFrom (copy);
    ASSERT_EQ (copy.effects.size(), 2u);
    EXPECT_NE (copy.effects[0], before);
    EXPECT_EQ (copy.effects[0]->getParamValue (0), 50);
}

TEST (EffectSets, AreEqualWhenTheirValuesAndEffectsAre)
{
    const auto entry = makeEntry();
    KivEffectInfoSet a;
    fill (a, entry);

    using Change = std::function<void (KivEffectInfoSet&)>;
    // The numbers differ from those in fill, for example volume 99 against 100. Position counts:
    // swapping the two effects makes the sets unequal. A null place is not the same as an empty
    // effect, and comparing with one must not dereference it.
    const struct
    {
        const char* what;
        Change change;
        bool equal;
    } cases[] = {
        { "nothing", [] (KivEffectInfoSet&) {}, true },
        { "volume", [] (KivEffectInfoSet& s) { s.volume = 99; }, false },
        { "pedal target", [] (KivEffectInfoSet& s) { s.pedalTarget = 0; }, false },
        { "pedal parameter", [] (KivEffectInfoSet& s) { s.pedalParameter = 0; }, false },
        { "pedal minimum", [] (KivEffectInfoSet& s) { s.pedalMinimum = 0; }, false },
        { "pedal maximum", [] (KivEffectInfoSet& s) { s.pedalMaximum = 0; }, false },
        { "an effect fewer", [] (KivEffectInfoSet& s) { s.effects.pop_back(); }, false },
        { "a parameter value", [] (KivEffectInfoSet& s) { s.effects[0]->setParamValue (0, 8); }, false },
        { "the order", [] (KivEffectInfoSet& s) { std::swap (s.effects[0], s.effects[1]); }, false },
        { "an empty place", [] (KivEffectInfoSet& s) { s.effects[1] = nullptr; }, false },
        { "names only",
          [] (KivEffectInfoSet& s)
          {
              s.effects[0]->setName ("Renamed");
              s.effects[1]->setName ("Renamed too");
          },
          true },
    };

    for (const auto& c : cases)
    {
        KivEffectInfoSet b;
        // A fresh copy for each row keeps one change from leaking into the next; the first set is
        // never altered.
        b.copyFrom (a);
        c.change (b);
        EXPECT_EQ (b.isEqual (a), c.equal) << c.what;
        EXPECT_EQ (a.isEqual (b), c.equal) << c.what;
    }
}

TEST (EffectSets, CountSlotsWithoutTheirOverrides)
{
    KivEffectInfoSet set;
    EXPECT_EQ (set.getTotalSlots(), 0);

    auto wide = std::make_shared<KivEffectInfo>();
    wide->setSlots (2);
    wide->setSlotsOverride (1);
    auto narrow = std::make_shared<KivEffectInfo>();
    narrow->setSlotsOverride (2);

    // A null place is allowed in the list and adds nothing to the total.
    set.effects = { wide, narrow, nullptr };
    EXPECT_EQ (set.getTotalSlots(), 3);
}
