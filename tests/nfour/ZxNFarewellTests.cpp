// Each job of the program on an n/FOUR pedal, and its opening, stopped by the window's cancel, a quit or both while the
// pedal's answer is later than a stopped wait gives it: the pedal answers all the same, so it is let go of as a pedal
// that listens. Once the device is closed the pedal is out of its editor mode, its tuner is off, it is under no hold,
// and it opens again with every cell the program shows as the pedal holds it.

#include "common/app/BinResManager.h"
#include "common/base/ProgressWindowThread.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNExchange.h"
#include "editor/devices/nfour/ZxNMessage.h"
#include "editor/devices/nfour/ZxNPatchMover.h"
#include "editor/devices/nfour/ZxNPopup.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/model/KivRestoreBackupThread.h"
#include "editor/wiring/KivWiring.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TimingTry.h"

#include <gtest/gtest.h>

#include <iostream>

namespace test
{
namespace
{

enum class Job
{
    opening, // the manager's opening: the pedal's identity, editor mode, information and cells
    store,   // an Apply: the current cell written to the pedal
    move,    // a patch moved onto the current cell
    restore, // a backup's records written back
    module   // an effect module taken off the pedal
};

enum class Stop
{
    cancel, // the window's cancel button
    quit,   // every modal box cancelled, again each half second while the window is up, as the program's quit does
    both    // the cancel button, then a quit
};

struct Row
{
    Job job;
    int command;    // the job is stopped once the pedal has received this request of it ...
    int subCommand; // ... with this second byte (-1: any)
    Stop stop;
    int latencyMs; // how late the pedal answers each request from the job's start
};

const char* describe (Job job)
{
    switch (job)
    {
        case Job::opening:
            return "opening";
        case Job::store:
            return "store";
        case Job::move:
            return "move";
        case Job::restore:
            return "restore";
        case Job::module:
            return "module removal";
    }

    return "";
}

const char* describe (Stop stop)
{
    return stop == Stop::cancel ? "cancel" : stop == Stop::quit ? "quit" : "cancel and quit";
}

juce::String describe (const Row& row)
{
    return juce::String (describe (row.job)) + " stopped at " + juce::String::toHexString (row.command).toUpperCase() +
           (row.subCommand >= 0 ? " " + juce::String::toHexString (row.subCommand).toUpperCase() : "") + " by a " +
           describe (row.stop) + ", answers " + juce::String (row.latencyMs) + " ms late";
}

juce::String windowTitleOf (Job job)
{
    switch (job)
    {
        case Job::opening:
            return "Loading ";
        case Job::store:
            return "Storing patch";
        case Job::move:
            return "Moving patch";
        case Job::restore:
            return "Restoring ";
        case Job::module:
            return "Unloading the ";
    }

    return {};
}

/** Jobs whose window has a cancel button are stopped each of the three ways; the others only by a quit. */
std::vector<Row> everyRow()
{
    struct Point
    {
        Job job;
        int command;
        int subCommand;
        bool cancellable;
    };

    // Where the pedal is, or is about to be, in its editor mode with nothing of the job holding it: the opening's
    // switch to the editor mode and its tempo read, a store, and the editor mode the end of a job's hold brings back.
    const Point points[] = {
        { Job::opening, dori::ZxNMessage::editorModeOn, -1, true },
        { Job::opening, 0x64, 0x0A, true },
        { Job::store, 0x45, -1, true },
        { Job::move, dori::ZxNMessage::editorModeOn, -1, false },
        { Job::restore, dori::ZxNMessage::editorModeOn, -1, true },
        { Job::module, dori::ZxNMessage::editorModeOn, -1, false },
    };

    std::vector<Row> rows;

    for (const auto& point : points)
        for (auto stop : { Stop::cancel, Stop::quit, Stop::both })
            if (point.cancellable || stop == Stop::quit)
                for (int latency : { 300, 700 })
                    rows.push_back ({ point.job, point.command, point.subCommand, stop, latency });

    return rows;
}

juce::AlertWindow* findWindowStartingWith (const juce::String& title)
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->isVisible() && alert->getName().startsWith (title))
                return alert;

    return nullptr;
}

void dismissErrors()
{
    for (int i = 0; i < 20; ++i)
    {
        auto* alert = findAlert ("Error");

        if (alert == nullptr)
            break;

        alert->exitModalState (0);
        pumpMessages (20);
    }
}

/** Stops the job as its row says, from a timer, since a job's window runs a message loop of its own: once the pedal
    has received the row's request of the job and the job's window is up. Notes when the request arrived and when the
    stop came, on the high-resolution counter the pedal's log keeps.
*/
class Stopper : private juce::Timer
{
public:
    Stopper (dori::VirtualZxNPedal& p, const Row& r, int firstOfTheJob)
        : pedal (p)
        , row (r)
        , from (firstOfTheJob)
        , title (windowTitleOf (r.job))
    {
        startTimer (1);
    }

    ~Stopper() override { stopTimer(); }

    bool hasStopped() const { return stoppedAt > 0.0; }

    /** How long after its request the stop came. */
    double stopAfterRequestMs() const { return stoppedAt - requestAt; }

private:
    void timerCallback() override
    {
        auto* window = findWindowStartingWith (title);

        if (stoppedAt > 0.0)
        {
            // A quit asks every half second while the job's window is left.
            if (row.stop != Stop::cancel && window != nullptr &&
                juce::Time::getMillisecondCounterHiRes() - lastQuit >= 500.0)
                quit();

            if (window == nullptr)
                stopTimer();

            return;
        }

        if (requestAt <= 0.0)
        {
            const auto log = pedal.getLog();
            int seen = 0;

            for (const auto& entry : log)
            {
                if (entry.direction != dori::VirtualZxNPedal::Direction::received)
                    continue;

                if (seen++ < from)
                    continue;

                const auto* bytes = entry.message.getRawData();
                const auto size = entry.message.getRawDataSize();

                if (size >= 6 && bytes[0] == 0xF0 && bytes[1] == 0x52 && bytes[4] == row.command &&
                    (row.subCommand < 0 || (size > 6 && bytes[5] == row.subCommand)))
                {
                    requestAt = entry.realTime;
                    break;
                }
            }
        }

        if (requestAt <= 0.0 || window == nullptr || ! window->isCurrentlyModal (false))
            return;

        stoppedAt = juce::Time::getMillisecondCounterHiRes();

        if (row.stop != Stop::quit)
            for (auto* child : window->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                {
                    button->triggerClick();
                    break;
                }

        if (row.stop != Stop::cancel)
            quit();
    }

    void quit()
    {
        lastQuit = juce::Time::getMillisecondCounterHiRes();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    }

    dori::VirtualZxNPedal& pedal;
    const Row row;
    const int from;
    const juce::String title;
    double requestAt = 0.0;
    double stoppedAt = 0.0;
    double lastQuit = 0.0;
};

/** What one try of a row found. */
struct Outcome
{
    bool stoppedInTime = false; ///< the stop came while the answer was later than a stopped wait gives it
    double stopAfterRequestMs = 0;
    juce::StringArray leftIn; ///< what the pedal was left in once the device was closed
    juce::StringArray faults; ///< everything else that went wrong
};

class ZxNFarewell : public ::testing::Test
{
protected:
    static constexpr int cellCount = 9;

    void SetUp() override
    {
        app = dori::KivMain::getInstance();
        ASSERT_NE (app, nullptr);

        // The tuner the program switches on shows no window here: the pedal's echo of it would open one.
        dori::ZxNPopup::setMaker ({});
        dori::ZxNPatchMover::setMessageSeam ([] (const juce::String&) {});
        dori::KivRestoreBackupThread::setMessageSeam ([] (bool, const juce::String&) {});
    }

    void TearDown() override
    {
        releaseRow();
        dori::KivRestoreBackupThread::setMessageSeam ({});
        dori::ZxNPatchMover::setMessageSeam ({});
        dori::KivWiring::install();
        dori::KivMain::deleteInstance();
        pumpMessages (20);
    }

    void releaseRow()
    {
        // A job or reading a failed try left behind ends before its device goes.
        pumpMessagesUntil (
            []
            {
                if (juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0)
                    return true;

                dismissErrors();
                juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                return false;
            },
            15000);

        if (manager != nullptr)
        {
            manager->stopScanning();
            manager->closeDevice();
            pumpMessages (50);
        }

        manager.reset();
        restoreContext.reset();
        pumpMessages (50);
        dori::MidiPortLayer::setInstance (nullptr);
        layer = nullptr;
        pedal = nullptr;
    }

    void makeRow()
    {
        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        layer = owned.get();
        dori::MidiPortLayer::setInstance (std::move (owned));

        auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel ("V3i"), "2.20");
        config.cellCount = cellCount;
        pedal = layer->addZxNPedal (config);

        manager = std::make_shared<dori::KivHrdwDeviceManager>();
        scan();
    }

    void scan()
    {
        manager->refreshDeviceList();
        manager->timerCallback();
        pumpMessagesUntil ([this] { return ! manager->isScanning(); }, 15000);
        manager->stopScanning();
    }

    std::shared_ptr<dori::ZxNDevice> current() const
    {
        return std::dynamic_pointer_cast<dori::ZxNDevice> (manager->getCurrentDevice());
    }

    bool openAndWait()
    {
        if (manager->getDeviceNames().size() != 1)
            return false;

        manager->openDevice (0);

        if (! pumpMessagesUntil (
                [this] { return current() != nullptr && findWindowStartingWith ("Loading ") == nullptr; }, 20000))
            return false;

        pumpMessages (dori::ZxNDevice::selectionDamperMs + 100);
        return pedal->waitUntilIdle (3000);
    }

    /** What the job needs before it starts; false when the row cannot be made. */
    bool prepare (const Row& row, dori::ZxNDevice& device, juce::String& failure)
    {
        // The tuner on, as the program switches it: a close lets go of it.
        device.switchPedalTunerLater (true);

        if (! pumpMessagesUntil ([this] { return pedal->isTunerOn(); }, 3000))
        {
            failure = "the program could not switch the tuner on";
            return false;
        }

        if (row.job == Job::store)
        {
            const juce::ScopedLock sl (device.getLock());
            const auto cell = device.getCurrentCell();
            dori::KivEffectInfoSet set;
            int position = 0;
            device.getCellEffects (cell, set, &position);
            set.volume = set.volume == 90 ? 80 : 90;
            device.setCellEffects (cell, set, position);
            device.setModified (true);
        }
        else if (row.job == Job::restore)
        {
            records.clear();

            for (int cell = 0; cell < 3; ++cell)
            {
                auto record = std::make_shared<dori::KivPresetInfo>();
                record->readFromDevice (&device, (cell + 1) % 3);
                record->setIndex (cell);
                records.push_back (record);
            }
        }
        else if (row.job == Job::module)
        {
            dori::Vector<std::shared_ptr<dori::KivGroupInfo>> groups;
            moduleId = -1;

            if (dori::KivGroupInfo::readCatalogue (cmn::BinResManager::getString (53), 0xF000, 0x2000, groups).wasOk())
                for (const auto& group : groups)
                    for (const auto& effect : group->effects.effects)
                        if (effect->getFileName() == "HALL.VD2")
                            moduleId = effect->getId();

            if (moduleId < 0 || ! pedal->hasFile ("HALL.VD2"))
            {
                failure = "no module to take off the pedal";
                return false;
            }
        }

        return true;
    }

    void start (const Row& row, dori::ZxNDevice* device)
    {
        switch (row.job)
        {
            case Job::opening:
                manager->openDevice (0);
                break;
            case Job::store:
                device->storeCurrentCell (true);
                break;
            case Job::move:
                device->insertCellToCurrentCellPos ((device->getCurrentCell() + 2) % cellCount);
                break;
            case Job::restore:
                (new dori::KivRestoreBackupThread (
                     device, records, cmn::FileURL (juce::String ("/tmp/farewell.V3i_Backup")), restoreContext))
                    ->launch();
                break;
            case Job::module:
                device->uninstallEffect (moduleId, nullptr);
                break;
        }
    }

    /** Opens the pedal found and makes ready what the row's job needs; the failure when it could not. */
    juce::String openAndPrepare (const Row& row, std::shared_ptr<dori::ZxNDevice>& device)
    {
        if (! openAndWait() || (device = current()) == nullptr)
            return "the pedal did not open before the job";

        juce::String failure;

        if (! prepare (row, *device, failure))
            return failure;

        pumpMessages (100);
        pedal->waitUntilIdle (3000);
        return {};
    }

    /** How a job stopped as its row says ended. */
    struct StoppedJob
    {
        bool ended = false;   ///< its window went once it was stopped
        bool stopped = false; ///< the stop came
        double stopAfterRequestMs = 0;
    };

    /** Starts the row's job with the pedal answering as late as the row says, stops it as the row says, and waits
        for its window to go.
    */
    StoppedJob runAndStop (const Row& row, dori::ZxNDevice* device)
    {
        pedal->setReplyLatency (row.latencyMs);
        pedal->clearLog();

        Stopper stopper (*pedal, row, 0);
        start (row, device);

        const auto title = windowTitleOf (row.job);
        StoppedJob job;
        job.ended = pumpMessagesUntil (
            [&] { return stopper.hasStopped() && findWindowStartingWith (title) == nullptr; }, 45000);
        job.stopped = stopper.hasStopped();
        job.stopAfterRequestMs = stopper.stopAfterRequestMs();
        return job;
    }

    /** One try of the row, from a pedal just plugged in to its second opening. */
    Outcome tryRow (const Row& row)
    {
        Outcome outcome;
        makeRow();

        if (manager->getDeviceNames().size() != 1)
        {
            outcome.faults.add ("the scan did not find the pedal");
            return outcome;
        }

        std::shared_ptr<dori::ZxNDevice> device;

        if (row.job != Job::opening)
        {
            if (const auto failure = openAndPrepare (row, device); failure.isNotEmpty())
            {
                outcome.faults.add (failure);
                return outcome;
            }
        }

        {
            const auto job = runAndStop (row, device.get());

            if (! job.ended)
                outcome.faults.add ("the job did not end once stopped");

            outcome.stopAfterRequestMs = job.stopAfterRequestMs;

            // The wait that was stopped gave up before the pedal's answer came. The opening's device has gone by now,
            // and a stop this early is known to come before the answer.
            outcome.stoppedInTime =
                job.stopped &&
                (device != nullptr ? device->getStoppedGiveUps() > 0
                                   : outcome.stopAfterRequestMs < row.latencyMs - dori::ZxNExchange::stopGraceMs - 15);
        }

        // The program goes on after a cancel, and the device is closed later; after a quit it is closed as the program
        // ends.
        pumpMessages (row.stop == Stop::cancel ? 300 : 50);
        dismissErrors();
        manager->closeDevice();
        device.reset();
        pumpMessages (300);
        dismissErrors();

        if (! pedal->waitUntilIdle (5000))
            outcome.faults.add ("the pedal still had answers to give 5 s after the close");

        pumpMessages (100);

        if (pedal->isEditorMode())
            outcome.leftIn.add ("its editor mode");

        if (pedal->isTunerOn())
            outcome.leftIn.add ("its tuner");

        if (pedal->isHoldMode())
            outcome.leftIn.add ("the editor hold");

        if (pedal->isMemoryHeld())
            outcome.leftIn.add ("the memory hold");

        // It opens again, answering at once, with every cell as it holds it.
        pedal->setReplyLatency (0);
        scan();

        if (! openAndWait() || current() == nullptr)
        {
            outcome.faults.add ("the pedal did not open again");
            return outcome;
        }

        {
            const auto again = current();
            const juce::ScopedLock sl (again->getLock());

            for (int cell = 0; cell < cellCount; ++cell)
            {
                const auto& raw = again->getCellRawData (cell);
                const auto shown = raw != nullptr ? juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size())
                                                  : juce::MemoryBlock();

                if (shown != pedal->getCellPatch (cell))
                    outcome.faults.add ("opened again, the program shows cell " + juce::String (cell) +
                                        " otherwise than the pedal holds it");
            }
        }

        return outcome;
    }

    dori::KivMain* app = nullptr;
    dori::VirtualMidiPortLayer* layer = nullptr;
    dori::VirtualZxNPedal* pedal = nullptr;
    std::shared_ptr<dori::KivHrdwDeviceManager> manager;
    dori::KivRestoreBackupThread::PresetList records;
    std::unique_ptr<juce::Component> restoreContext;
    int moduleId = -1;
};

} // namespace

TEST_F (ZxNFarewell, AJobOrOpeningStoppedWhileThePedalAnswersLateLetsGoOfItAsAPedalThatListens)
{
    // The stop must come before the pedal's answer is due, with more than a stopped wait's grace left: a busy machine
    // may bring it later, and the row is then tried again, up to three times. A window hands the stop to its worker
    // at its next look, up to its look interval later: an answer due within that of the grace may come in time on
    // every try, and such a row then checks a job that was stopped and still had its answer.
    // A row whose answer is due sooner is tried as often, but passes on a stop that never came in time.
    constexpr int surelyLateMs = dori::ZxNExchange::stopGraceMs + cmn::ProgressWindowThread::lookIntervalMs + 100;
    int rows = 0, rowsLeavingThePedalSo = 0, rowsAnsweredInTime = 0;

    for (const auto& row : everyRow())
    {
        const auto name = describe (row);
        SCOPED_TRACE (name);
        Outcome outcome;
        int tryNumber = 0;

        measureUpToThreeTimes (
            [&] (TimingTry& timing)
            {
                outcome = tryRow (row);
                releaseRow();

                if (! outcome.stoppedInTime && outcome.faults.isEmpty() &&
                    (row.latencyMs >= surelyLateMs || ++tryNumber < timingTries))
                    timing.timedOut ("the stop while the answer was late (it came " +
                                         std::to_string (juce::roundToInt (outcome.stopAfterRequestMs)) +
                                         " ms after the request)",
                                     row.latencyMs - dori::ZxNExchange::stopGraceMs);
            });

        ++rows;
        rowsLeavingThePedalSo += outcome.leftIn.isEmpty() ? 0 : 1;
        rowsAnsweredInTime += outcome.stoppedInTime ? 0 : 1;
        std::cout << name << ": stopped " << juce::roundToInt (outcome.stopAfterRequestMs) << " ms after the request; "
                  << (outcome.leftIn.isEmpty() ? juce::String ("let go of")
                                               : "left in " + outcome.leftIn.joinIntoString (", "))
                  << "\n";

        EXPECT_TRUE (outcome.faults.isEmpty()) << outcome.faults.joinIntoString ("\n");
        EXPECT_TRUE (outcome.leftIn.isEmpty())
            << "closed, the pedal was left in " << outcome.leftIn.joinIntoString (", ");
    }

    std::cout << rowsLeavingThePedalSo << " of " << rows << " rows left the pedal held, in its editor mode or tuner; "
              << rowsAnsweredInTime << " had their answer before the stopped wait gave up on every try\n";
}

TEST_F (ZxNFarewell, AStoreCancelledWhileThePedalAnswersLateLeavesTheDeviceSendingTheEditsAndApplyThatFollow)
{
    // The pedal answered the store late, but within the keepalive's wait, and speaks at once again afterwards: the
    // device stays open, so what the guitarist does next must reach the pedal, or the device must be closed and the
    // guitarist told.
    const Row row{ Job::store, 0x45, -1, Stop::cancel, 400 };
    std::shared_ptr<dori::ZxNDevice> device;
    bool stoppedInTime = false;
    int tryNumber = 0;

    // Tried up to three times for a cancel that comes while the answer is late; the test is skipped when none did.
    measureUpToThreeTimes (
        [&] (TimingTry& timing)
        {
            ++tryNumber;
            device.reset();
            releaseRow();
            makeRow();
            const auto failure = openAndPrepare (row, device);
            ASSERT_TRUE (failure.isEmpty()) << failure;

            const auto job = runAndStop (row, device.get());
            ASSERT_TRUE (job.ended);

            // The stopped wait gave up before the answer came, or the device closed by now.
            stoppedInTime = device->getStoppedGiveUps() > 0 || current() != device || ! device->isDeviceOpen();
            pedal->setReplyLatency (0);

            if (! stoppedInTime && tryNumber < timingTries)
                timing.timedOut ("the cancel while the store's answer was late (it came " +
                                     std::to_string (juce::roundToInt (job.stopAfterRequestMs)) +
                                     " ms after the request)",
                                 row.latencyMs - dori::ZxNExchange::stopGraceMs);
        });

    if (HasFailure())
        return;

    if (! stoppedInTime)
        GTEST_SKIP() << "the cancel never came while the store's answer was late";

    bool told = false;
    pumpMessagesUntil (
        [&]
        {
            told = told || findAlert ("Error") != nullptr;
            return false;
        },
        1500);
    dismissErrors();
    pedal->waitUntilIdle (3000);

    // Closed as lost, with the guitarist told, is an honest end; an open device that goes on must send.
    if (current() != device || ! device->isDeviceOpen())
    {
        std::cout << "the device was closed after the cancelled store; an error was " << (told ? "" : "not ")
                  << "shown\n";
        return;
    }

    std::cout << "the device stayed open, counted lost " << device->getLostCount() << " times, "
              << device->getStoppedGiveUps() << " waits given up on the cancel\n";
    const auto cell = device->getCurrentCell();

    {
        const juce::ScopedLock sl (device->getLock());
        dori::KivEffectInfoSet set;
        int position = 0;
        device->getCellEffects (cell, set, &position);
        set.volume = 37;
        device->setCellEffects (cell, set, position);
        device->setModified (true);
    }

    device->sendPatchData (false, nullptr);
    pumpMessages (dori::ZxNDevice::editDamperMs + 500);
    pedal->waitUntilIdle (3000);

    juce::MemoryBlock edited;
    {
        const juce::ScopedLock sl (device->getLock());
        const auto& raw = device->getCellRawData (cell);
        ASSERT_NE (raw, nullptr);
        edited = juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size());
    }

    EXPECT_EQ (pedal->getEditBuffer(), edited) << "the edit made after the cancelled store never reached the pedal";

    device->storeCurrentCell (true);
    pumpMessagesUntil ([] { return findWindowStartingWith ("Storing patch") == nullptr; }, 10000);
    pedal->waitUntilIdle (3000);
    dismissErrors();

    EXPECT_EQ (pedal->getCellPatch (cell), edited) << "the Apply after the cancelled store did not store the edit";

    // A job that holds the pedal switches its editor mode off and back on around the hold.
    device->insertCellToCurrentCellPos ((cell + 2) % cellCount);
    pumpMessagesUntil ([] { return findWindowStartingWith ("Moving patch") == nullptr; }, 15000);
    pumpMessages (500);
    pedal->waitUntilIdle (3000);
    dismissErrors();

    EXPECT_TRUE (pedal->isEditorMode()) << "the move after the cancelled store left the pedal out of its editor mode";
    EXPECT_FALSE (pedal->isHoldMode());
    EXPECT_NE (pedal->getCellPatch (cell), edited) << "the move after the cancelled store did not reach the pedal";

    {
        const juce::ScopedLock sl (device->getLock());

        for (int c = 0; c < cellCount; ++c)
        {
            const auto& raw = device->getCellRawData (c);
            const auto shown = raw != nullptr ? juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size())
                                              : juce::MemoryBlock();
            EXPECT_EQ (shown, pedal->getCellPatch (c)) << "after the move, cell " << c << " is shown otherwise";
        }
    }
    device.reset();
}

TEST_F (ZxNFarewell, ARestoreCancelledWhileThePedalAnswersLateLeavesThePedalListeningToTheJobsAndCloseThatFollow)
{
    // The pedal answers the stopped restore late and speaks at once again afterwards: it still listens. The device
    // stays open, and what follows treats it so: the next job's hold is wrapped in the editor mode's off and on as
    // ever, its records reach the pedal's memory, and the close lets go of the editor mode and the tuner.
    const Row rows[] = { { Job::restore, 0x45, -1, Stop::cancel, 700 },
                         { Job::restore, dori::ZxNMessage::holdBegin, -1, Stop::cancel, 700 } };
    constexpr int holdBegin = dori::ZxNMessage::holdBegin, holdEnd = dori::ZxNMessage::holdEnd;
    constexpr int editorModeOn = dori::ZxNMessage::editorModeOn, editorModeOff = dori::ZxNMessage::editorModeOff;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (describe (row));

        measureUpToThreeTimes (
            [&] (TimingTry& timing)
            {
                releaseRow();
                makeRow();
                std::shared_ptr<dori::ZxNDevice> device;
                const auto failure = openAndPrepare (row, device);
                ASSERT_TRUE (failure.isEmpty()) << failure;

                const auto job = runAndStop (row, device.get());
                ASSERT_TRUE (job.ended);

                if (device->getStoppedGiveUps() == 0)
                {
                    timing.timedOut ("the cancel while the answer was late (it came " +
                                         std::to_string (juce::roundToInt (job.stopAfterRequestMs)) +
                                         " ms after the request)",
                                     row.latencyMs - dori::ZxNExchange::stopGraceMs);
                    return;
                }

                // The late answers come, and the pedal answers at once from now on.
                pedal->setReplyLatency (0);
                pumpMessages (300);
                dismissErrors();
                ASSERT_TRUE (pedal->waitUntilIdle (5000));
                ASSERT_TRUE (device->isDeviceOpen()) << "the device closed after the cancelled restore";
                pumpMessagesUntil ([this] { return ! pedal->isHoldMode() && ! pedal->isMemoryHeld(); }, 3000);
                ASSERT_TRUE (pedal->waitUntilIdle (2000));
                EXPECT_FALSE (pedal->isHoldMode()) << "open, the pedal is still under the editor hold";
                EXPECT_FALSE (pedal->isMemoryHeld()) << "open, the pedal is still under the memory hold";

                // A restore of records the guitarist picked: each cell takes the patch its record holds.
                records.clear();

                for (int cell = 0; cell < 3; ++cell)
                {
                    auto record = std::make_shared<dori::KivPresetInfo>();
                    record->readFromDevice (device.get(), (cell + 2) % 3);
                    record->setIndex (cell);
                    records.push_back (record);
                }

                juce::StringArray told;
                dori::KivRestoreBackupThread::setMessageSeam ([&told] (bool isError, const juce::String& text)
                                                              { told.add ((isError ? "error: " : "") + text); });
                pedal->clearLog();
                start ({ Job::restore, 0, -1, Stop::cancel, 0 }, device.get());
                ASSERT_TRUE (pumpMessagesUntil ([&] { return ! told.isEmpty(); }, 20000));
                dori::KivRestoreBackupThread::setMessageSeam ([] (bool, const juce::String&) {});
                EXPECT_FALSE (told[0].startsWith ("error")) << told[0];
                pumpMessages (300);
                ASSERT_TRUE (pedal->waitUntilIdle (3000));

                for (int cell = 0; cell < 3; ++cell)
                    EXPECT_EQ (pedal->getCellPatch (cell),
                               juce::MemoryBlock (records[(size_t)cell]->getRawData()->getRawDataPointer(),
                                                  (size_t)records[(size_t)cell]->getRawData()->size()))
                        << "the pedal's cell " << cell << " does not hold its record";

                // The pedal's own word on the editor mode and the hold, in the order it took them.
                juce::StringArray taken;

                for (const auto& message : pedal->getReceivedMessages())
                {
                    const auto* bytes = message.getRawData();

                    if (message.getRawDataSize() == 6 && bytes[0] == 0xF0)
                        if (const int command = bytes[4]; command == holdBegin || command == holdEnd ||
                                                          command == editorModeOn || command == editorModeOff)
                            taken.add (juce::String::toHexString (command));
                }

                EXPECT_EQ (taken.joinIntoString (" ").toStdString(), "51 52 53 50")
                    << "the restore after the cancelled one did not wrap its hold in the editor mode's off and on";
                EXPECT_TRUE (pedal->isEditorMode());
                EXPECT_FALSE (pedal->isHoldMode());
                EXPECT_FALSE (pedal->isMemoryHeld());

                // The close lets go of the pedal.
                manager->closeDevice();
                device.reset();
                pumpMessages (300);
                ASSERT_TRUE (pedal->waitUntilIdle (3000));
                EXPECT_FALSE (pedal->isEditorMode()) << "closed, the pedal is still in its editor mode";
                EXPECT_FALSE (pedal->isTunerOn()) << "closed, the pedal's tuner is still on";
                EXPECT_FALSE (pedal->isHoldMode());
                EXPECT_FALSE (pedal->isMemoryHeld());
            });
    }
}

} // namespace test
