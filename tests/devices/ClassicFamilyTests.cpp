/*
 * Checks the classic pedal devices in two ways: as plain objects held against a table of expected
 * properties, and as open devices talking MIDI to simulated pedals. The table tests build a model
 * through its factory without opening a port, then compare its identity, cell labels, effect
 * catalogue and built-in descriptions. The pedal tests add a pedal to the fixture's MIDI layer,
 * find its port by name, open a device on it and compare the logged messages and patch bytes with
 * what the device holds. Device, pedal, layer and manager come from the fixture, so a loop that
 * reuses them clears earlier results first and releases the device before removing its ports.
 */
#include "common/app/BinResManager.h"
#include "editor/devices/classic/Dori1onEffectFactory.h"
#include "editor/devices/classic/DoriD1AduZ.h"
#include "editor/devices/classic/DoriD1Uva.h"
#include "editor/devices/classic/DoriDu50v.h"
#include "editor/devices/classic/DoriQ3.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/classic/DoriRa60z.h"
#include "editor/devices/classic/DoriRu70roz.h"
#include "editor/devices/classic/DoriV1idIV.h"
#include "editor/devices/classic/DoriZ1Are.h"
#include "editor/devices/classic/DoriZ1ed.h"
#include "editor/devices/classic/DoriZoEffectFactory.h"
#include "editor/model/KivDescManager.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "tests/devices/ClassicPedalFixture.h"
#include "tests/support/TimingTry.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using Factory = std::function<std::shared_ptr<dori::BaseDoriDevice> (dori::KivDeviceManager*, const juce::String&)>;

// Wraps the construction of one model type so that tables can name models of different classes in
// one column. Nothing is built until the factory is called, and each call gives a new device, so
// cases share no device state.
template<class Model>
Factory make()
{
    return [] (dori::KivDeviceManager* manager, const juce::String& name)
    { return std::make_shared<Model> (manager, name); };
}

// Selects the expectations that follow the family rather than the single model: patch volume is
// expected on oneOn models alone, and the family decides which effect factory class the model must
// create.
enum class Family
{
    oneOn,
    zivuvOzoru
};

// One row of expected values for a model. The row says what the device has to report; the tests
// never derive it from the device.
struct ModelCase
{
    // Used to label failures, while modelCode is the text compared with the device.
    const char* className;
    Factory create;
    int deviceId;
    int modelIndex;
    const char* modelCode;
    // Compared as a whole list, so the order counts as well as the contents; Z1ed and Z1Are list
    // the same four codes in different orders.
    juce::StringArray compatibleCodes;
    int cells;
    // Expected both as the largest number of effects and as the number of chain slots.
    int maxEffects;
    bool expressionPedal;
    Family family;
    int descriptionsResource; // 0: none
};

// The list is built on the first call and shared by reference afterwards, so the tests that loop
// over it see the same rows.
const std::vector<ModelCase>& modelCases()
{
    // Device id and model index do not identify a row by themselves: Du50v and Q3 both have 0x58
    // and 1, and differ in code, cell count and effect limit. A new model needs its own row here
    // to be covered by the table tests.
    static const std::vector<ModelCase> cases{
        { "DoriR1ad", make<dori::DoriR1ad>(), 0x65, 4, "R1ad", { "R1ad", "D1Uva" }, 100, 5, false, Family::oneOn, 44 },
        { "DoriD1Uva",
          make<dori::DoriD1Uva>(),
          0x66,
          5,
          "D1Uva",
          { "R1ad", "D1Uva" },
          100,
          5,
          true,
          Family::oneOn,
          45 },
        { "DoriV1idIV",
          make<dori::DoriV1idIV>(),
          0x71,
          6,
          "V1id-IV",
          { "V1id-IV", "D1Adu-Z", "Z1ed", "Z1Are" },
          100,
          5,
          false,
          Family::oneOn,
          46 },
        { "DoriZ1ed",
          make<dori::DoriZ1ed>(),
          0x63,
          6,
          "Z1ed",
          { "Z1Are", "V1id-IV", "D1Adu-Z", "Z1ed" },
          100,
          5,
          false,
          Family::oneOn,
          46 },
        { "DoriZ1Are",
          make<dori::DoriZ1Are>(),
          0x64,
          7,
          "Z1Are",
          { "Z1ed", "V1id-IV", "D1Adu-Z", "Z1Are" },
          100,
          5,
          true,
          Family::oneOn,
          47 },
        { "DoriD1AduZ",
          make<dori::DoriD1AduZ>(),
          0x73,
          7,
          "D1Adu-Z",
          { "D1Adu-Z", "V1id-IV", "Z1ed", "Z1Are" },
          100,
          5,
          true,
          Family::oneOn,
          47 },
        { "DoriDu50v", make<dori::DoriDu50v>(), 0x58, 1, "Du50v", { "Du50v" }, 50, 6, false, Family::zivuvOzoru, 0 },
        { "DoriRa60z", make<dori::DoriRa60z>(), 0x5F, 2, "Ra60z", { "Ra60z" }, 50, 4, false, Family::zivuvOzoru, 0 },
        { "DoriRu70roz",
          make<dori::DoriRu70roz>(),
          0x61,
          3,
          "Ru70roz",
          { "Ru70roz" },
          50,
          6,
          false,
          Family::zivuvOzoru,
          0 },
        { "DoriQ3", make<dori::DoriQ3>(), 0x58, 1, "Q3", { "Q3" }, 100, 3, false, Family::zivuvOzoru, 0 },
    };

    return cases;
}

/** Keeps the built-in lists a device hands over, instead of reading them. */
class RecordingDescManager : public dori::KivDescManager
{
public:
    using KivDescManager::KivDescManager;

    // Adds one entry for each call and does not pass the text on to the base class, so the array
    // shows how many lists were handed over and in which order.
    void addKnownDescriptions (const juce::String& xmlText) override { handedOver.add (xmlText); }

    juce::StringArray handedOver;
};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ClassicFamily : public test::ClassicPedalFixture
{
};

//==============================================================================
TEST_F (ClassicFamily, EveryModelCarriesTheIdentityAndCellLayoutOfItsTable)
{
    for (const auto& c : modelCases())
    {
        SCOPED_TRACE (c.className);
        // No manager is passed, so a model has to be able to report these properties without one
        // and without an open port.
        auto model = c.create (nullptr, "Vora test");

        EXPECT_EQ (model->getDeviceId(), c.deviceId);
        EXPECT_EQ (model->getModelIndex(), c.modelIndex);
        EXPECT_EQ (model->getModelCode(), c.modelCode);
        EXPECT_EQ (model->getCompatibleModelCodes(), c.compatibleCodes);
        EXPECT_EQ (model->getCellCount(), c.cells);
        EXPECT_EQ (model->getMaxEffects(), c.maxEffects);
        EXPECT_EQ (model->getChainSlotCount(), c.maxEffects);
        EXPECT_EQ (model->hasExpressionPedal(), c.expressionPedal);
        EXPECT_EQ (model->hasPatchVolume(), c.family == Family::oneOn);
        EXPECT_EQ (model->getManufacturerName(), "Vora");
        EXPECT_EQ (model->getPatchNameLength(), 10);
        EXPECT_TRUE (model->hasTuner());
        EXPECT_FALSE (model->isTunerOn());
        EXPECT_EQ (model->getDeviceName(), "Vora test");

        // A patch file of the model's own extension is always accepted.
        EXPECT_TRUE (c.compatibleCodes.contains (model->getModelCode()));

        // The two factory classes are told apart by a dynamic cast: a factory of the wrong family
        // gives a null pointer and fails the check.
        auto catalogue = model->createEffectFactory();

        if (c.family == Family::oneOn)
            EXPECT_NE (std::dynamic_pointer_cast<dori::Dori1onEffectFactory> (catalogue), nullptr);
        else
            EXPECT_NE (std::dynamic_pointer_cast<dori::DoriZoEffectFactory> (catalogue), nullptr);
    }
}

TEST_F (ClassicFamily, CellsAreLabelledA0ToJ9On1onPedalsAnd01To50OnZivuvOzoruPedals)
{
    const dori::DoriR1ad r1ad (nullptr, "r");
    const dori::DoriDu50v du50v (nullptr, "d");
    const dori::DoriQ3 q3 (nullptr, "q");

    // The pairs sit on the edges where a label changes form. With letters, cell 57 is row 5 and
    // digit 7, hence F7; with plain numbers, cell 8 is 09 and cell 9 is 10. Q3 belongs to the
    // zivuvOzoru family yet uses letters, so the family does not settle the label style. Cell 120
    // lies past the last cell and is expected as J0: the letter stops at J while the digit is
    // still 120 % 10 = 0.
    const std::tuple<const dori::KivDevice*, int, const char*> labels[] = {
        { &r1ad, 0, "A0" },   { &r1ad, 9, "A9" },  { &r1ad, 10, "B0" }, { &r1ad, 57, "F7" },
        { &r1ad, 99, "J9" },  { &du50v, 0, "01" }, { &du50v, 8, "09" }, { &du50v, 9, "10" },
        { &du50v, 49, "50" }, { &q3, 0, "A0" },    { &q3, 99, "J9" },   { &q3, 120, "J0" },
    };

    for (auto& [model, cell, label] : labels)
        EXPECT_EQ (model->getCellNumberText (cell), label) << model->getModelCode() << " cell " << cell;

    // Every cell has a label of its own.
    for (const dori::KivDevice* model :
         { static_cast<const dori::KivDevice*> (&r1ad), static_cast<const dori::KivDevice*> (&du50v) })
    {
        juce::StringArray all;

        // Repeated labels are dropped while collecting, so the size reaches the cell count only if
        // no two cells share a label.
        for (int cell = 0; cell < model->getCellCount(); ++cell)
            all.addIfNotAlreadyThere (model->getCellNumberText (cell));

        EXPECT_EQ (all.size(), model->getCellCount()) << model->getModelCode();
    }
}

TEST_F (ClassicFamily, The1onModelsHandTheirFactoryDescriptionsToTheStore)
{
    for (const auto& c : modelCases())
    {
        SCOPED_TRACE (c.className);
        auto model = c.create (nullptr, "Vora test");
        // The recorder keeps its own type here, because handedOver cannot be reached through the
        // base pointer passed to the device.
        auto recorder = std::make_shared<RecordingDescManager> (model.get());
        std::shared_ptr<dori::KivDescManager> store = recorder;

        model->initDescManager (store);

        // The comparison is with an array of one string, so a model with a resource must hand over
        // exactly that text, once. A model without one must hand over nothing.
        if (c.descriptionsResource != 0)
            EXPECT_EQ (recorder->handedOver,
                       juce::StringArray (cmn::BinResManager::getString (c.descriptionsResource)));
        else
            EXPECT_TRUE (recorder->handedOver.isEmpty());
    }
}

//==============================================================================
TEST_F (ClassicFamily, LeavingTheEditorModeSelectsTheNeighbourThenTheCurrentCellThenSends51)
{
    // A device wrapped in ClassicTestDevice, the cell it is told it is on, and the cell it should
    // visit first when the editor mode ends.
    struct Case
    {
        const char* pedalModel;
        Factory create;
        int current;
        int neighbour;        // -1: no refresh
        bool jobRuns = false; // a job (a restore) selects every cell itself, its writes following its selections
    };

    // The neighbour is the cell below, as in 57 to 56 and 99 to 98, except that cell 0 has none
    // below and uses 1. A current cell outside the model's range gives no refresh: -1 and 100 with
    // 100 cells, 50 with 50 cells.
    const Case cases[] = {
        { "R1ad", make<test::ClassicTestDevice<dori::DoriR1ad>>(), 57, 56 },
        { "R1ad", make<test::ClassicTestDevice<dori::DoriR1ad>>(), 0, 1 },
        { "R1ad", make<test::ClassicTestDevice<dori::DoriR1ad>>(), 99, 98 },
        { "R1ad", make<test::ClassicTestDevice<dori::DoriR1ad>>(), -1, -1 },
        { "R1ad", make<test::ClassicTestDevice<dori::DoriR1ad>>(), 100, -1 },
        { "Z1Are", make<test::ClassicTestDevice<dori::DoriZ1Are>>(), 12, 11 },
        { "DU-50V", make<test::ClassicTestDevice<dori::DoriDu50v>>(), 49, 48 },
        { "DU-50V", make<test::ClassicTestDevice<dori::DoriDu50v>>(), 0, 1 },
        { "RA-60Z", make<test::ClassicTestDevice<dori::DoriRa60z>>(), 20, 19 },
        { "RU-70ROZ", make<test::ClassicTestDevice<dori::DoriRu70roz>>(), 50, -1 },
        { "R1ad", make<test::ClassicTestDevice<dori::DoriR1ad>>(), 57, -1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pedalModel) + " at cell " + juce::String (c.current) +
                      (c.jobRuns ? ", a job running" : ""));

        // The body adds a pedal and opens a device itself, so a repeated measurement does not
        // start from the state an earlier one left. An ASSERT or return inside it leaves the
        // lambda, not the test, and the remaining cases still run.
        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                auto* p = layer->addPedal (c.pedalModel, juce::String (c.pedalModel) == "DU-50V" ? "3.10" : "1.21");
                ASSERT_NE (p, nullptr);
                const auto index = layer->getInputNames().indexOf (p->getPortName());
                auto d = std::dynamic_pointer_cast<dori::KivHrdwDevice> (c.create (manager.get(), "Vora test"));
                ASSERT_NE (d, nullptr);
                ASSERT_TRUE (d->openDevice (index, index, true).wasOk());
                ASSERT_TRUE (p->waitUntilIdle (2000));
                // Opening may cause traffic of its own, so the log is emptied once the pedal is
                // idle; otherwise the exact comparisons below would include it.
                p->clearLog();

                // The messages are compared as upper-case hex text. A device id of 0x5F, for
                // example, gives F0 52 00 5F 50 F7 for entering the mode.
                const auto id = juce::String::toHexString (p->getModel().deviceId).toUpperCase();

                // Entering sends the on message alone.
                d->setEditorMode (true);
                ASSERT_TRUE (p->waitUntilIdle (2000));
                EXPECT_EQ (received (*p), juce::StringArray ("F0 52 00 " + id + " 50 F7"));
                p->clearLog();

                // The refresh is worked out from the stored current cell, so this has to come
                // before the mode is left.
                d->setCurrentCell (c.current);
                // The returned handle is kept in a variable so that the job is still held while
                // setEditorMode (false) runs; a temporary would be gone before that call.
                const auto job = c.jobRuns ? d->holdJob() : nullptr;
                // The clock is read right around the call because the refresh happens inside it:
                // the caller waits until both selections and their pauses are over.
                const auto start = juce::Time::getMillisecondCounterHiRes();
                d->setEditorMode (false);
                const auto held = juce::Time::getMillisecondCounterHiRes() - start;

                ASSERT_TRUE (p->waitUntilIdle (2000));
                const auto off = "F0 52 00 " + id + " 51 F7";

                // Without a refresh the off message is the whole traffic, the call returns early,
                // and the stored current cell stays as it was set, even when it is out of range.
                if (c.neighbour < 0)
                {
                    EXPECT_EQ (received (*p), juce::StringArray (off));
                    timing.measured ("the caller was held (a refresh would hold it 110 ms or more)", held, 110.0);
                    EXPECT_EQ (d->getCurrentCell(), c.current);
                    return;
                }

                // MIDI channel 1 gives the status byte C0, so cells 56 and 57 become C0 38 and C0
                // 39.
                const auto programChange = [] (int cell)
                { return test::toHex (juce::MidiMessage::programChange (1, cell)); };

                EXPECT_EQ (received (*p),
                           juce::StringArray (programChange (c.neighbour), programChange (c.current), off));
                // Two selections at 50 ms plus a 5 ms pause each make 2 * 55 = 110 ms.
                EXPECT_GE (held, 110.0);

                // 50 ms after each selection (and its 5 ms pause) comes the next message.
                std::vector<double> times;

                for (auto& entry : p->getLog())
                    if (entry.direction == dori::VirtualPedal::Direction::received)
                        times.push_back (entry.realTime);

                // The two gaps below read three entries, so a missing message has to stop the run
                // here. Each gap is nominally 55 ms and the bound is 1 ms lower.
                ASSERT_EQ (times.size(), 3u);
                EXPECT_GE (times[1] - times[0], 54.0);
                EXPECT_GE (times[2] - times[1], 54.0);

                // The stored current cell stays at the neighbour until the pedal reports its program.
                EXPECT_EQ (d->getCurrentCell(), c.neighbour);
            });
    }
}

//==============================================================================
TEST_F (ClassicFamily, APedalOpensReadsEveryCellOnceDecodesItAndTakesAnEditedPatchBack)
{
    // Covers pedals with 100 and with 50 cells; the cell count decides how many requests are
    // expected.
    struct Case
    {
        const char* pedalModel;
        const char* firmware;
        Factory create;
        int cells;
    };

    const Case cases[] = {
        { "R1ad", "1.30", make<dori::DoriR1ad>(), 100 },
        { "DU-50V", "3.10", make<dori::DoriDu50v>(), 50 },
        { "RA-60Z", "2.10", make<dori::DoriRa60z>(), 50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pedalModel);
        // The wait below ends as soon as there is any result, so one left from the previous pedal
        // would end it before this pedal has been read.
        manager->openResults.clear();

        auto* p = layer->addPedal (c.pedalModel, c.firmware);
        ASSERT_NE (p, nullptr);
        const auto id = juce::String::toHexString (p->getModel().deviceId).toUpperCase();
        const auto index = layer->getInputNames().indexOf (p->getPortName());

        auto d = c.create (manager.get(), juce::String ("Vora ") + c.pedalModel);
        device = d;
        // Success here means that opening has begun. The outcome of reading the cells arrives
        // later in openResults while messages are pumped, which is why a second result is awaited
        // and checked.
        const auto opened = d->openDevice (index, index, false);
        ASSERT_TRUE (opened.wasOk()) << opened.getErrorMessage();
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! manager->openResults.empty(); }, 30000));
        ASSERT_TRUE (manager->openResults.front().wasOk()) << manager->openResults.front().getErrorMessage();

        // Exactly one request per cell, in order.
        juce::StringArray requests, expected;

        // Keeps the SysEx messages whose fifth byte is 09, the cell requests. The size is tested
        // first so that byte 4 exists when it is read; program changes are shorter and drop out.
        for (auto& message : p->getReceivedMessages())
            if (message.getRawDataSize() > 4 && message.getRawData()[0] == 0xF0 && message.getRawData()[4] == 0x09)
                requests.add (test::toHex (message));

        // The cell number is the eighth byte, padded to two digits: cell 10 gives 0A and cell 99
        // gives 63. Comparing the whole lists catches a missing, repeated or misplaced request
        // alike.
        for (int cell = 0; cell < c.cells; ++cell)
            expected.add ("F0 52 00 " + id + " 09 00 00 " +
                          juce::String::toHexString (cell).paddedLeft ('0', 2).toUpperCase() + " F7");

        EXPECT_EQ (requests, expected);

        // Every cell holds the pedal's bytes and their decoded name.
        for (int cell = 0; cell < c.cells; ++cell)
        {
            ASSERT_TRUE (d->isCellLoaded (cell)) << cell;
            const auto bytes = p->getCellPatch (cell);
            EXPECT_EQ (cellBytes (*d, cell), bytes) << cell;
            EXPECT_EQ (d->getCellName (cell), decode (*d, bytes)->getName()) << cell;
        }

        // The cell count is one past the last valid index, and asking about it must give false
        // rather than a result for some other cell.
        EXPECT_FALSE (d->isCellLoaded (c.cells));

        // An edited chain and name in the current cell, written into the pedal's edit buffer.
        d->selectCell (3, false);
        // The stored current cell follows the pedal's report, not the request, so the edit has to
        // wait until cell 3 is confirmed.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return d->getCurrentCell() == 3; }, 3000));

        dori::KivEffectInfoSet chain;
        // Each entry is an effect id, its on state and its parameter values. Three effects fit the
        // models used here, whose limits are 5, 6 and 4. The last effect is off, and its value 700
        // does not fit in one byte, so the checks below also cover the off state and a wide value.
        fillChain (
            *d, chain,
            { { grit, 1, { 42, 7 } }, { stack, 1, { 60, 50, 40, 30, 20, 10, 5, 2 } }, { echo, 0, { 700, 33 } } });
        ASSERT_TRUE (d->setCellEffects (3, chain, 1));
        d->setCellName (3, "Edited");
        // Taken after both the chain and the name have changed, and before sending, so it is the
        // complete patch the pedal should receive.
        const auto edited = cellBytes (*d, 3);

        d->sendPatchData (true, nullptr);
        ASSERT_TRUE (p->waitUntilIdle (2000));
        EXPECT_EQ (test::toHex (p->getEditBuffer()), test::toHex (edited));

        // Decodes the pedal's bytes rather than the program's copy, so a value that was encoded
        // wrongly shows up here even if both sides hold the same bytes.
        auto onPedal = decode (*d, p->getEditBuffer());
        EXPECT_EQ (onPedal->getName(), "Edited");
        // The slot checks below read indices 0 to 2, so the count has to be right before they run.
        ASSERT_EQ (onPedal->getEffectsCount(), 3);
        EXPECT_EQ (onPedal->getEffectId (0), grit);
        EXPECT_EQ (onPedal->getParamValue (0, 0), 42);
        EXPECT_EQ (onPedal->getEffectId (1), stack);
        EXPECT_EQ (onPedal->getParamValue (1, 7), 2);
        EXPECT_EQ (onPedal->getEffectId (2), echo);
        EXPECT_EQ (onPedal->isEffectOn (2), 0);
        EXPECT_EQ (onPedal->getParamValue (2, 0), 700);

        // Closing leaves the editor mode with the refresh of the current cell.
        p->clearLog();
        // The current cell is 3, so the neighbour rule gives cell 2, then cell 3, then the off
        // message.
        d->closeDevice();
        ASSERT_TRUE (p->waitUntilIdle (2000));
        EXPECT_EQ (received (*p), juce::StringArray ("C0 02", "C0 03", "F0 52 00 " + id + " 51 F7"));

        // The fixture and the local variable both own the device; both let go of it before its
        // ports are removed.
        device.reset();
        d.reset();
        layer->removePortPair (p->getPortName());
    }
}

TEST_F (ClassicFamily, ACellReplyCutShortIsAskedForAgainAndNeverKeptAsAPatch)
{
    // The embedded catalogues: the backup below is read back through the program's own checks.
    stopServing();

    // A count of 1 shortens one reply and -1 shortens every one; reads tells whether the opening
    // is expected to succeed in the end.
    struct Case
    {
        const char* what;
        int shortReplies;
        bool reads;
    };

    const Case cases[] = { { "cut short once", 1, true }, { "cut short every time", -1, false } };
    constexpr int cutCell = 42;
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("short replies", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    std::vector<std::pair<bool, juce::String>> messages;
    juce::File chosen;

    // Stands in for the message box, so the outcome of a backup can be checked as an error flag
    // and a text.
    dori::KivFileManager::setMessageSeam ([&] (bool isError, const juce::String& text)
                                          { messages.emplace_back (isError, text); });
    // Stands in for the file dialog. It captures chosen by reference and so returns the file set
    // for the case that is running.
    dori::KivFileManager::setChooserSeam ([&] (const dori::KivFileManager::ChooserRequest&)
                                          { return juce::Array<juce::URL>{ juce::URL (chosen) }; });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        manager->openResults.clear();
        messages.clear();

        auto* p = layer->addPedal ("R1ad", "1.30");
        ASSERT_NE (p, nullptr);
        const auto index = layer->getInputNames().indexOf (p->getPortName());
        // Has to be set before the device is opened, because opening starts the reading of the
        // cells.
        p->setShortCellReplies (cutCell, 10, c.shortReplies);

        auto d = std::make_shared<test::ClassicTestDevice<dori::DoriR1ad>> (manager.get(), "Vora R1ad");
        device = d;
        ASSERT_TRUE (d->openDevice (index, index, false).wasOk());
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! manager->openResults.empty(); }, 30000));

        juce::Array<int> requestedCells;

        // A cell request is nine bytes long: F0 52 00, the device id, 09 00 00, the cell and F7.
        // Byte 7 is therefore the cell number.
        for (auto& message : p->getReceivedMessages())
            if (message.getRawDataSize() == 9 && message.getRawData()[4] == 0x09)
                requestedCells.add (message.getRawData()[7]);

        // The cell cut short was asked for twice, right after each other; every other cell once.
        EXPECT_EQ (requestedCells.indexOf (cutCell), cutCell);
        // Cells 0 to 41 take one request each and fill positions 0 to 41, so cell 42 is first
        // asked for at position 42 and again at 43. An index past the end of a juce::Array gives
        // 0, so a missing second request fails here instead of reading outside the array.
        EXPECT_EQ (requestedCells[cutCell + 1], cutCell);

        // A backup is made only of cells that hold a whole patch of the model.
        chosen = folder.getChildFile (juce::String (c.shortReplies) + ".R1ad_Backup");
        d->getFileManager()->createDeviceBackup();
        // One message is expected whether the backup succeeds or not, and the branches below read
        // messages[0].
        ASSERT_EQ (messages.size(), 1u);

        if (c.reads)
        {
            ASSERT_TRUE (manager->openResults.front().wasOk()) << manager->openResults.front().getErrorMessage();
            // One hundred cells and one repeated request.
            EXPECT_EQ (requestedCells.size(), 101);

            for (int cell = 0; cell < d->getCellCount(); ++cell)
                EXPECT_EQ (cellBytes (*d, cell), p->getCellPatch (cell)) << "cell " << cell;

            EXPECT_FALSE (messages[0].first) << messages[0].second;
            dori::KivFileManager::PresetList records;
            // Reading the file back shows that the backup holds one record for each cell, and that
            // the cell once cut short was saved with the whole patch from its second reply.
            const auto read =
                d->getFileManager()->readPresetsFromFile (cmn::FileURL (chosen.getFullPathName()), records, false);
            ASSERT_TRUE (read.wasOk()) << read.getErrorMessage();
            ASSERT_EQ ((int)records.size(), d->getCellCount());
            EXPECT_EQ (bytesOf (records[(size_t)cutCell]->getRawData()), p->getCellPatch (cutCell));
        }
        else
        {
            // The reading ends there with its error, and the device is closed: nothing of it is kept.
            EXPECT_EQ (manager->openResults.front().getErrorMessage(), "Unable to read \"Vora R1ad\" presets");
            // Cells 0 to 42 make 43 requests and the repeat makes 44, which is cutCell + 2: after
            // the second short reply no further cell is asked for.
            EXPECT_EQ (requestedCells.size(), cutCell + 2);
            EXPECT_FALSE (d->isDeviceOpen());
            EXPECT_TRUE (messages[0].first);
            EXPECT_TRUE (messages[0].second.startsWith ("No backup was written")) << messages[0].second;
            EXPECT_FALSE (chosen.exists());
        }

        device.reset();
        d.reset();
        layer->removePortPair (p->getPortName());
    }

    // Both handlers refer to local variables of this test, so they must not stay installed once it
    // has returned.
    dori::KivFileManager::setMessageSeam ({});
    dori::KivFileManager::setChooserSeam ({});
    folder.deleteRecursively();
}

TEST_F (ClassicFamily, AnR1adOffersTheNewerEffectsOnlyWithFirmware130)
{
    // The same model is opened with two firmware versions, so a difference in the catalogue can
    // come only from the version the pedal reports.
    for (auto [firmware, offered] : { std::pair<const char*, bool> ("1.30", true), { "1.21", false } })
    {
        auto d = openIdentified<dori::DoriR1ad> ("R1ad", firmware);
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->getFirmwareVersion(), firmware);
        EXPECT_EQ (d->getEffectFactory()->getEffectInfo (lateGrit) != nullptr, offered) << firmware;
        // This effect must be there with either version, which shows that a null lateGrit means a
        // withheld effect and not an empty catalogue.
        EXPECT_NE (d->getEffectFactory()->getEffectInfo (grit), nullptr);

        // The manager is given no current device before the fixture's pointer is cleared and the
        // ports are removed, so the second firmware version starts without the first device.
        manager->makeCurrent (nullptr);
        device.reset();
        layer->removePortPair (pedal->getPortName());
    }
}

} // namespace
