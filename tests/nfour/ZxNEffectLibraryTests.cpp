// The effect-library definition (resource 50 and documents given as text) and the firmware check against one.

#include "common/app/BinResManager.h"
#include "common/base/BoundedJson.h"
#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/devices/nfour_modules/ZxNEffectLibrary.h"
#include "editor/devices/nfour_modules/ZxNFirmwareChecker.h"

#include <gtest/gtest.h>

using dori::ZxNEffectLibrary;
using dori::ZxNFirmwareChecker;

namespace
{
/** A definition with the given models (JSON objects joined by commas). */
juce::String definition (const juce::String& models, const juce::String& url = "https://effects.example/vdl/")
{
    // The arguments are pasted in unescaped, so a quote or backslash in them would break the JSON.
    // An empty models string gives "models": [], which the refusal cases use on purpose.
    return "{\"vdl_url\": \"" + url + "\", \"models\": [" + models + "]}";
}

// The id stays text so that a test can choose its spelling, such as 0x6E000300 or 6e000f00. The
// effects are JSON objects joined by commas, as the models are in definition().
juce::String model (const juce::String& id, const juce::String& name, const juce::String& effects,
                    const juce::String& version = "2.20")
{
    return "{\"modelId\": \"" + id + "\", \"modelName\": \"" + name + "\", \"modelVersion\": \"" + version +
           "\", \"jpegImage\": \"https://effects.example/" + name + ".jpg\", \"effects\": [" + effects + "]}";
}

juce::String effect (const juce::String& type, const juce::String& file, const juce::String& version)
{
    return "{\"type\": \"" + type + "\", \"fileName\": \"" + file + "\", \"version\": \"" + version + "\"}";
}

// The tests look these two up by id and compare file name and version, and the comparison test
// spells out variants of HALL, so a change here has to be carried into those expectations.
const juce::String hall = effect ("0x09000010", "HALL.zip", "1.20");
const juce::String room = effect ("0x09000020", "ROOM.zip", "1.10");
} // namespace

//==============================================================================
TEST (EffectLibrary, TheLibraryTheProgramCarriesNamesEveryModelOfTheFamily)
{
    // Built without a text, the library reads the definition the program carries.
    const ZxNEffectLibrary library;

    ASSERT_TRUE (library.getResult().wasOk()) << library.getResult().getErrorMessage();
    EXPECT_TRUE (library.getDownloadUrl().startsWith ("https://"));
    ASSERT_EQ (library.getModels().size(), 8u);
    EXPECT_FALSE (library.getEffects().empty());

    // Collects the model bits of all effects, to be compared with the full set after the loop.
    juce::uint32 allModels = 0;

    for (const auto& e : library.getEffects())
    {
        EXPECT_NE (e->modelMask, 0u);
        EXPECT_TRUE (e->fileName.endsWith (".zip")) << e->fileName;
        allModels |= e->modelMask;
    }

    // Eight bits are set, one in each hex digit, for the eight models counted above. Equality
    // means that no model is left without an effect and that no effect carries a bit outside the
    // set.
    EXPECT_EQ (allModels, 0x11111111u);

    // The firmware it names is the newest the system knows of each model.
    const ZxNFirmwareChecker checker (cmn::BinResManager::getString (50));
    EXPECT_TRUE (checker.getResult().wasOk());
    // The report gets a line for each served model whose named version differs from the newest one
    // in its descriptor. An empty report therefore ties the carried definition to the descriptors:
    // raising a version in one of them alone fails here.
    EXPECT_EQ (checker.getReport(), "");
}

TEST (EffectLibrary, GivesEachEffectTheBitsOfTheModelsThatListIt)
{
    // HALL is listed by all three models and ROOM by the first alone. The third id has no 0x and
    // uses small letters, so both spellings must be read as the same kind of number.
    const ZxNEffectLibrary library (definition (model ("0x6E000000", "V5i", hall + "," + room) + "," +
                                                model ("0x6E000300", "V3Az", hall) + "," +
                                                model ("6e000f00", "R1Ov", hall)));

    ASSERT_TRUE (library.getResult().wasOk());
    ASSERT_EQ (library.getModels().size(), 3u);
    // Models keep the order of the definition, so index 1 is the second one listed.
    EXPECT_EQ (library.getModels()[1]->modelId, 0x6E000300u);
    EXPECT_EQ (library.getModels()[1]->name, "V3Az");
    EXPECT_EQ (library.getModels()[1]->pictureUrl, "https://effects.example/V3Az.jpg");

    ASSERT_EQ (library.getEffects().size(), 2u);
    const auto h = library.findEffect (0x09000010);
    ASSERT_NE (h, nullptr);
    // One entry stands for the three listings, with their bits joined: V5i gives 0x1, V3Az 0x10
    // and R1Ov 0x10000000, together 0x10000011.
    EXPECT_EQ (h->modelMask, 0x1u | 0x10u | 0x10000000u);
    EXPECT_EQ (h->fileName, "HALL.zip");
    EXPECT_EQ (h->version, "1.20");
    EXPECT_EQ (library.findEffect (0x09000020)->modelMask, 0x1u);
}

TEST (EffectLibrary, PassesOverModelsTheSystemDoesNotServe)
{
    // Both id and name decide: several entries carry 0x6E000000, the id under which V5i is
    // accepted elsewhere, and are still passed over for their names.
    const juce::String others[] = {
        model ("0x6E000100", "V?", hall),     // a sub-type the family lacks
        model ("0x58000000", "DU-50V", hall), // another family
        model ("0x6E000000", "UNSEL", hall),  // the maker's names of pedals outside the system
        model ("0x6E000000", "Y1u", hall),
        model ("0x6E000000", "Y1Uv", hall),
        model ("0x6E000000", "Y1 D", hall),
        model ("0x6E000000", "Y1X D", hall),
        "{\"modelId\": \"0x6E000C00\", \"modelName\": \"Y1u\"}", // passed over before its effects are looked at
    };

    for (const auto& other : others)
    {
        // The served model lists only ROOM, so HALL could come only from the model beside it.
        // Finding no HALL shows that a model passed over leaves no effects behind, and the result
        // stays ok.
        const ZxNEffectLibrary library (definition (model ("0x6E000400", "V3i", room) + "," + other));
        ASSERT_TRUE (library.getResult().wasOk()) << other;
        EXPECT_EQ (library.getModels().size(), 1u) << other;
        EXPECT_EQ (library.findEffect (0x09000010), nullptr) << other;
    }
}

TEST (EffectLibrary, RefusesADefinitionItCannotUseAndKeepsNothingOfIt)
{
    // Each document is paired with the whole error text. Text that is not JSON gives the same
    // message as a missing address. In the case of V5i followed by a V3e without effects, one bad
    // served model refuses the whole definition, the good one before it included.
    const std::pair<juce::String, const char*> cases[] = {
        { "not JSON at all", "Invalid the library definition: download url not found" },
        { "{\"models\": []}", "Invalid the library definition: download url not found" },
        { definition (model ("0x6E000000", "V5i", hall), "effects.example/vdl"), "Invalid the effects download url" },
        { definition (model ("0x6E000000", "V5i", hall), ""), "Invalid the effects download url" },
        { definition (model ("0x6E000000", "V5i", hall), "ftp://effects.example/"),
          "Invalid the effects download url" },
        // Escapes that decode to bytes no text has: the framework's address class would stop at its assertion.
        { definition (model ("0x6E000000", "V5i", hall), "https://effects.example/vdl?name=%FF"),
          "Invalid the effects download url" },
        { definition (""), "Invalid the library definition: models definition not found or invalid" },
        { "{\"vdl_url\": \"https://effects.example/\", \"models\": {}}",
          "Invalid the library definition: models definition not found or invalid" },
        { definition (model ("0x6E000000", "V5i", hall) + ",{\"modelId\": \"0x6E000200\", \"modelName\": \"V3e\"}"),
          "Invalid the library definition: the effect definition not found or invalid" },
        { definition ("{\"modelId\": \"0x6E000200\", \"modelName\": \"V3e\", \"effects\": 5}"),
          "Invalid the library definition: the effect definition not found or invalid" },
    };

    for (const auto& [json, text] : cases)
    {
        // Starts from a library that holds a model, an effect and an address, so the checks for
        // emptiness below show that a failed parse clears earlier content and not merely that it
        // adds nothing.
        ZxNEffectLibrary library (definition (model ("0x6E000000", "V5i", hall)));
        ASSERT_TRUE (library.getResult().wasOk());

        // A debug build of the framework reports a failed assertion on the error stream and goes on.
        testing::internal::CaptureStderr();
        EXPECT_EQ (library.parse (json).getErrorMessage(), text) << json;
        // Ends the capture begun above. GoogleTest allows one capture of a stream at a time, so no
        // check that returns early, such as an ASSERT, may stand between the two.
        const auto reported = testing::internal::GetCapturedStderr();
        EXPECT_EQ (reported.find ("Assertion"), std::string::npos) << json << ": " << reported;
        EXPECT_EQ (library.getResult().getErrorMessage(), text);
        EXPECT_TRUE (library.getModels().empty()) << json;
        EXPECT_TRUE (library.getEffects().empty()) << json;
        EXPECT_EQ (library.getDownloadUrl(), "") << json;
    }
}

TEST (EffectLibrary, ComparesTwoLibrariesByAddedAndChangedEffects)
{
    const ZxNEffectLibrary base (definition (model ("0x6E000000", "V5i", hall)));
    const ZxNEffectLibrary same (definition (model ("0x6E000000", "V5i", hall)));
    const ZxNEffectLibrary added (definition (model ("0x6E000000", "V5i", hall + "," + room)));
    // This library and the next two each alter one property of HALL: the version (1.20 to 1.30),
    // the file name, and the set of models that list it.
    const ZxNEffectLibrary newer (definition (model ("0x6E000000", "V5i", effect ("0x09000010", "HALL.zip", "1.30"))));
    const ZxNEffectLibrary renamed (
        definition (model ("0x6E000000", "V5i", effect ("0x09000010", "HALL2.zip", "1.20"))));
    const ZxNEffectLibrary wider (
        definition (model ("0x6E000000", "V5i", hall) + "," + model ("0x6E000200", "V3e", hall)));

    EXPECT_TRUE (base.isSameAs (same));

    dori::ZxNEffectLibrary::Effects list;
    // The list receives what the argument has and the library called on lacks: ROOM, but not the
    // HALL they share.
    base.getAddedEffects (added, list);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0]->effectId, 0x09000020);
    EXPECT_FALSE (base.isSameAs (added));

    for (const auto* other : { &newer, &renamed, &wider })
    {
        // Emptied for each pair, so that the count of 1 cannot include the entry of the pair
        // before.
        list.clear();
        base.getChangedEffects (*other, list);
        ASSERT_EQ (list.size(), 1u);
        // The entry is the other library's own object, so the caller sees the new version, name
        // and mask, not those of base.
        EXPECT_EQ (list[0], other->findEffect (0x09000010));
        EXPECT_FALSE (base.isSameAs (*other));
    }

    list.clear();
    base.getAddedEffects (same, list);
    base.getChangedEffects (same, list);
    EXPECT_TRUE (list.empty());
}

//==============================================================================
TEST (FirmwareChecker, ReportsEachModelWhoseNamedFirmwareIsNotTheNewestKnown)
{
    // Taken from the descriptor, so V3i stays out of the report whatever its newest firmware is.
    // The 3.00 and 2.00 in the expected report are fixed text and must follow the descriptors of
    // V5i and R1Ov.
    const auto newestV3i = dori::KivModelDescriptor::v3i.getNewestFirmware();
    const ZxNFirmwareChecker checker (definition (
        model ("0x6E000400", "V3i", hall, newestV3i) + "," + model ("0x6E000000", "V5i", hall, "3.10") + "," +
        model ("0x6E000F00", "R1Ov", hall, "1.00") + "," + model ("0x41000000", "Other", hall, "9.99")));

    EXPECT_TRUE (checker.getResult().wasOk());
    // "Was" is the newest firmware known and "Now" the one the definition names. Any difference
    // counts, not only a higher number: R1Ov is reported for 1.00 against 2.00. The model with id
    // 0x41000000 gets no line in spite of its 9.99.
    EXPECT_EQ (checker.getReport(), "Vora V5i has new firmware. Was: 3.00 Now: 3.10\r\n"
                                    "Vora R1Ov has new firmware. Was: 2.00 Now: 1.00\r\n");
}

TEST (FirmwareChecker, StopsAtTheFirstModelWithoutAnIdOrAVersion)
{
    // The checker needs no download address: the library refuses this same text for lacking one,
    // while here the empty model list is what is reported.
    const ZxNFirmwareChecker noModels ("{\"models\": []}");
    EXPECT_EQ (noModels.getResult().getErrorMessage(),
               "Invalid the library definition: models definition not found or invalid");
    EXPECT_EQ (ZxNFirmwareChecker ("]").getResult().getErrorMessage(),
               "Invalid the library definition: models definition not found or invalid");

    // The middle model has an id but no version. R1Ov after it would earn a line, as in the test
    // before, so its absence shows that the check stopped there.
    const ZxNFirmwareChecker missing (definition (model ("0x6E000000", "V5i", hall, "3.10") +
                                                  ",{\"modelId\": \"0x6E000200\"}," +
                                                  model ("0x6E000F00", "R1Ov", hall, "1.00")));
    EXPECT_EQ (missing.getResult().getErrorMessage(),
               "Invalid the library definition: the model definition not found or invalid");
    // Unlike the library, which drops everything on an error, the checker keeps the lines written
    // before it stopped.
    EXPECT_EQ (missing.getReport(), "Vora V5i has new firmware. Was: 3.00 Now: 3.10\r\n");
}

TEST (EffectLibrary, ADefinitionNestedBeyondReasonIsRefusedWithoutExhaustingTheStack)
{
    // The framework's JSON reader descends once per bracket: this many would overflow the stack.
    const auto deep = juce::String::repeatedString ("[", 200000) + juce::String::repeatedString ("]", 200000);
    const auto wrapped = "{\"vdl_url\": \"https://effects.example/\", \"models\": " + deep + "}";

    // The address is present in the text, yet the message says it was not found: the text is
    // refused while being read, before any property is looked up, and so ends like text that is
    // not JSON.
    EXPECT_EQ (ZxNEffectLibrary (wrapped).getResult().getErrorMessage(),
               "Invalid the library definition: download url not found");
    EXPECT_EQ (ZxNFirmwareChecker (deep).getResult().getErrorMessage(),
               "Invalid the library definition: models definition not found or invalid");

    juce::var parsed;
    // 64 nested brackets are the deepest text accepted; the next check shows 65 refused.
    EXPECT_TRUE (ZxNEffectLibrary::parseJson (
                     juce::String::repeatedString ("[", 64) + juce::String::repeatedString ("]", 64), parsed)
                     .wasOk());
    EXPECT_TRUE (ZxNEffectLibrary::parseJson (
                     juce::String::repeatedString ("[", 65) + juce::String::repeatedString ("]", 65), parsed)
                     .failed());

    // Brackets inside strings do not count.
    EXPECT_TRUE (
        ZxNEffectLibrary::parseJson ("[\"" + juce::String::repeatedString ("[", 1000) + "\\\"\"]", parsed).wasOk());
    // The string decodes to 1000 brackets and one quote, since the escaped quote belongs to it and
    // only the second one closes it: 1001 characters.
    EXPECT_EQ (parsed[0].toString().length(), 1001);
}

// The reader behind the library definition and the forum's replies: the framework's reader names each property
// with an identifier, which a debug build of it asserts on when the name is "" before it refuses the text.
TEST (BoundedJson, RefusesAnObjectThatNamesAPropertyEmptyWithoutAnAssertionOfTheFramework)
{
    // The refused texts have "" as a property name at different places and depths. The accepted
    // ones hold "" only as a value, or have names made of escaped quotes: the last name decodes to
    // {"", which looks like an object with an empty name but is not one.
    const struct
    {
        const char* what;
        const char* text;
        bool refused;
    } cases[] = {
        { "alone", R"({"": 1})", true },
        { "among other names", R"({"vdl_url": "https://effects.example/", "": [], "models": []})", true },
        { "nested in an array of objects", R"({"models": [{"modelId": "0x6E000000"}, {"": {}}]})", true },
        { "a forum's error reply", R"({"errors": {"login": "Unknown user", "": "Try again"}})", true },
        { "as values and in arrays", R"({"a": "", "b": ["", {"c": ""}], "d": "\"\""})", false },
        { "a name that is an escaped quote", R"({"\"": 1, "{\"\"": 2})", false },
    };

    for (const auto& c : cases)
    {
        juce::var parsed;
        // A debug build of the framework reports a failed assertion on the error stream and goes on.
        testing::internal::CaptureStderr();
        // The deepest text here nests three levels, so a refusal comes from the empty name and not
        // from the nesting.
        const auto result = cmn::BoundedJson::parse (c.text, parsed, 64);
        const auto reported = testing::internal::GetCapturedStderr();

        EXPECT_EQ (result.failed(), c.refused) << c.what << ": " << result.getErrorMessage();
        // Checked for the accepted texts too: neither outcome may reach the framework's assertion.
        EXPECT_EQ (reported.find ("Assertion"), std::string::npos) << c.what << ": " << reported;
    }
}
