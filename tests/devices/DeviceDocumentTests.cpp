/*
 * Exercises the device document on its own, with a null manager and no pedal behind it.
 * RecordingDevice overrides virtual calls of the base class, so a test drives a public method and
 * then compares the lists and counters that the overrides filled. Its cell count, bank size and
 * refusal flag are plain members, to be set before the call under test. The checks run from the
 * counted editor-mode hold and its scoped guard, through navigation, to the answers of a device
 * that was never opened. The rhythm settings are static, so the last test puts zeros back for
 * whatever runs after it.
 */
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivRawPresetData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace
{

/** A pedal without a MIDI side that records the cells it is asked to select and its editor-mode switches. */
class RecordingDevice : public dori::KivDevice
{
public:
    RecordingDevice()
        : KivDevice (nullptr, "Recording pedal", 0x65)
    {
    }

    int getCellCount() const override { return cellCount; }
    int getCellsPerBank() const override { return cellsPerBank; }
    int getMaxEffects() const override { return 5; }
    // Leaves currentCell where it was and drops the flag: a test that needs a current cell sets it
    // with setCurrent, and the expectations compare cell numbers alone.
    void selectCell (int cell, bool) override { selected.push_back (cell); }
    void setCurrent (int cell) { currentCell = cell; }

    std::shared_ptr<dori::KivEffectFactory> createEffectFactory() override
    {
        // The counter goes up before the null answer, so a test can tell a repeated request from a
        // remembered null.
        ++factoryRequests;
        return {};
    }

    juce::Result switchEditorMode (bool on, bool) override
    {
        // Guards on several threads end up here, and a std::vector<bool> cannot take concurrent
        // push_back calls.
        const juce::ScopedLock sl (switchLock);

        // A refused switch returns before the push, so the list holds successful switches only.
        if (failSwitch)
            return juce::Result::fail ("refused");

        switches.push_back (on);
        return juce::Result::ok();
    }

    int cellCount = 100;
    int cellsPerBank = 1;
    int factoryRequests = 0;
    bool failSwitch = false;
    std::vector<int> selected;
    std::vector<bool> switches;
    juce::CriticalSection switchLock;
};

TEST (DeviceDocument, SwitchesTheEditorModeOnlyAtTheFirstHoldAndTheLastRelease)
{
    RecordingDevice device;

    device.holdEditorMode (false, false); // a release without a hold does nothing
    // The count runs 1, 2, 1, 0 over the next four calls and stays at 0 for the fifth. Only the
    // steps 0 to 1 and 1 to 0 reach switchEditorMode.
    device.holdEditorMode (true, false);
    device.holdEditorMode (true, true);
    device.holdEditorMode (false, false);
    device.holdEditorMode (false, false);
    device.holdEditorMode (false, false);

    EXPECT_EQ (device.switches, (std::vector<bool>{ true, false }));
    EXPECT_EQ (device.getEditorModeHoldCount(), 0);
}

TEST (DeviceDocument, UndoesAHoldWhoseSwitchFailedSoTheNextHoldTriesAgain)
{
    RecordingDevice device;

    device.failSwitch = true;
    device.holdEditorMode (true, false);
    // Had the failed hold been counted, the next one would go from 1 to 2 and never send the
    // switch.
    EXPECT_EQ (device.getEditorModeHoldCount(), 0);

    device.failSwitch = false;
    device.holdEditorMode (true, false);
    EXPECT_EQ (device.getEditorModeHoldCount(), 1);
    EXPECT_EQ (device.switches, (std::vector<bool>{ true }));

    // A release whose switch fails keeps the hold, and the mode with it.
    device.failSwitch = true;
    device.holdEditorMode (false, false);
    // A count of 0 here would say the mode is off while the pedal is still in it.
    EXPECT_EQ (device.getEditorModeHoldCount(), 1);
}

TEST (DeviceDocument, KeepsTheHoldCountExactUnderConcurrentGuards)
{
    RecordingDevice device;
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&device]
            {
                // The guard is the whole loop body, so it is built and destroyed once per pass:
                // 2000 holds and releases on each of the four threads.
                for (int i = 0; i < 2000; ++i)
                    const dori::KivDevice::ScopedEditorMode hold (&device);
            });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (device.getEditorModeHoldCount(), 0);

    // The number of switches depends on how the threads overlap: one pair if some hold was always
    // open, up to 8000 pairs if none ever overlapped. What is fixed is at least one switch on, and
    // as many off as on, because the count starts and ends at 0.
    const auto ons = std::count (device.switches.begin(), device.switches.end(), true);
    EXPECT_GE (ons, 1);
    EXPECT_EQ (ons, (long)device.switches.size() - ons);
}

TEST (DeviceDocument, GuardsDoNothingAtTheirEndWhenTheDeviceHasGone)
{
    auto device = std::make_unique<RecordingDevice>();
    auto hold = std::make_unique<dori::KivDevice::ScopedEditorMode> (device.get());
    EXPECT_EQ (device->getEditorModeHoldCount(), 1);

    // The device goes first, while the guard still stands. A guard that relied on a bare pointer
    // would release through freed memory in the next line.
    device.reset();
    EXPECT_NO_FATAL_FAILURE (hold.reset());
}

TEST (DeviceDocument, NavigatesCellsAndBanks)
{
    struct Case
    {
        const char* what;
        int perBank;
        int current;
        std::function<void (RecordingDevice&)> action;
        std::vector<int> expected;
    };

    // Worked with 100 cells in banks of 10: cell 15 lies in bank 1, so the next bank starts at 20;
    // cell 95 lies in the last bank, whose successor would start at 100, past cell 99. Cell 25
    // goes back to 10, the start of bank 1, not to 15. An empty list means that selectCell must
    // not be called at all, as when position 3 is asked for while cell 23 is already current.
    const Case cases[] = {
        { "next cell", 1, 0, [] (auto& d) { d.selectNextCell (5); }, { 6 } },
        { "next after the last cell", 1, 0, [] (auto& d) { d.selectNextCell (99); }, {} },
        { "previous cell", 1, 0, [] (auto& d) { d.selectPreviousCell (5); }, { 4 } },
        { "previous before cell 0", 1, 0, [] (auto& d) { d.selectPreviousCell (0); }, {} },
        { "next bank", 10, 0, [] (auto& d) { d.selectNextBank (15); }, { 20 } },
        { "next bank from the last", 10, 0, [] (auto& d) { d.selectNextBank (95); }, {} },
        { "previous bank", 10, 0, [] (auto& d) { d.selectPreviousBank (25); }, { 10 } },
        { "previous bank from the first", 10, 0, [] (auto& d) { d.selectPreviousBank (5); }, {} },
        { "banks of one cell", 1, 0, [] (auto& d) { d.selectNextBank (15); }, { 16 } },
        { "position in the current bank", 10, 25, [] (auto& d) { d.selectCellInCurrentBank (3); }, { 23 } },
        { "the current position", 10, 23, [] (auto& d) { d.selectCellInCurrentBank (3); }, {} },
    };

    for (auto& c : cases)
    {
        // A new device for each case, so the recorded list starts empty.
        RecordingDevice device;
        device.cellsPerBank = c.perBank;
        device.setCurrent (c.current);
        c.action (device);
        EXPECT_EQ (device.selected, c.expected) << c.what;
    }
}

TEST (DeviceDocument, AsksAFamilyWithoutCatalogueAgainEveryTime)
{
    RecordingDevice device;

    EXPECT_EQ (device.getEffectFactory(), nullptr);
    EXPECT_EQ (device.getEffectFactory(), nullptr);
    EXPECT_EQ (device.factoryRequests, 2);
}

TEST (DeviceDocument, ClosingANeverOpenedDeviceResetsTheIdentityWithoutPausing)
{
    RecordingDevice device;

    // The pause of closing an open device is 30 ms; a busy machine may hold up any one call, never all five.
    double fastest = 1.0e9;

    for (int i = 0; i < 5; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        device.closeDevice();
        // The minimum is what counts: with a 30 ms pause in the call, no pass could come in under
        // the 25 ms limit.
        fastest = juce::jmin (fastest, juce::Time::getMillisecondCounterHiRes() - start);
    }

    EXPECT_LT (fastest, 25.0);
    EXPECT_EQ (device.getDeviceId(), 0);
    EXPECT_EQ (device.getDeviceSubType(), 255);
    EXPECT_TRUE (device.getFirmwareVersion().isEmpty());
    EXPECT_FALSE (device.isDeviceOpen());
    EXPECT_EQ (device.getInputIndex(), -1);
    EXPECT_EQ (device.getOutputIndex(), -1);
}

TEST (DeviceDocument, AnswersTheDefaultsOfAPedalWithoutFamily)
{
    dori::KivDevice device (nullptr, "Plain", 0x58);

    EXPECT_EQ (device.getDeviceType(), 0x58);
    EXPECT_EQ (device.getCellCount(), 0);
    // The name is made from the number alone, even though this device has no cells.
    EXPECT_EQ (device.getCellName (3), "Cell 3 name");
    EXPECT_FALSE (device.isCurrentCellValid());
    EXPECT_TRUE (device.getCellDescription (0).isEmpty());
    EXPECT_EQ (device.getCellRawData (-1), nullptr);
    EXPECT_EQ (device.getCellRawData (0), nullptr);
    EXPECT_EQ (device.getPatchNameCharacters().length(), 85);
    EXPECT_TRUE (device.getPatchNameCharacters().containsChar (' '));
    EXPECT_FALSE (device.hasDspLoad());
    EXPECT_EQ (device.getExtraCellIndex(), -100);
    EXPECT_FALSE (device.openDevice (0, 0, true).wasOk());

    // Cells outside the count are not kept.
    device.setCellRawData (0, std::make_shared<dori::KivRawPresetData>());
    EXPECT_EQ (device.getCellRawData (0), nullptr);

    RecordingDevice family;
    // The 5 is what RecordingDevice returns from getMaxEffects.
    EXPECT_EQ (family.getChainSlotCount(), 5);
    // With 100 cells the valid range is 0 to 99, so both neighbours of that range are tried.
    family.setCurrent (-1);
    EXPECT_FALSE (family.isCurrentCellValid());
    family.setCurrent (99);
    EXPECT_TRUE (family.isCurrentCellValid());
    family.setCurrent (100);
    EXPECT_FALSE (family.isCurrentCellValid());
}

TEST (DeviceDocument, SharesTheLastRhythmSettingsBetweenDevices)
{
    dori::KivDevice device (nullptr, "One", 0x6E);
    // Starting from -1 shows that the zeros below were written by the call and not left over.
    int a = -1, b = -1;

    device.getLastRhythmSettings (a, b);
    EXPECT_EQ (a, 0);
    EXPECT_EQ (b, 0);

    dori::KivDevice::setLastRhythmSettings (12, 3);
    // Read through a second, temporary device: the values set without any object must show up
    // there too.
    dori::KivDevice (nullptr, "Two", 0x6E).getLastRhythmSettings (a, b);
    EXPECT_EQ (a, 12);
    EXPECT_EQ (b, 3);
    dori::KivDevice::setLastRhythmSettings (0, 0);
}

} // namespace
