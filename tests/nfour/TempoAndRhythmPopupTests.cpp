/*
 * Drives the tap tempo and rhythm popups, and the tuner switch, against a virtual pedal and checks
 * both sides: what the popup shows and which bytes the pedal received. The fixture opens the
 * pedal, puts the rhythm effect into the current cell and keeps a copy of that effect for popups
 * built by hand. A typical check clears the pedal's log, acts on a popup, pumps messages until the
 * expected state appears and then compares the log as text. Clicks and the pedal's reports arrive
 * through the message loop, so a check made before pumping would see the old state. The tap test
 * also replaces the program's clock, and the silent pedal test measures how long the message
 * thread is held.
 */
#include "common/app/AppBase.h"
#include "common/controls/CallOutDialog.h"
#include "editor/app/KivMain.h"
#include "editor/device_popups/ZxNRhythmPopup.h"
#include "editor/device_popups/ZxNTapTempoPopup.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivParamEditorBase.h"
#include "editor/param_controls/KivParamEditorNum.h"
#include "editor/param_controls/KivParamEditorNumList.h"
#include "tests/nfour/NFourPedalFixture.h"
#include "tests/support/JobStopWatch.h"
#include "tests/support/MessageThreadHoldMeter.h"
#include "tests/support/Snapshot.h"

#include <atomic>
#include <functional>
#include <iostream>

namespace test
{
namespace
{

// Differs from the 120 shown without a pedal and from the 100 and 250 that the taps produce, so a
// check cannot pass on the wrong tempo.
constexpr int pedalTempo = 97;

/** The devices' clock stands still until the test moves it, so that taps are timed to the millisecond. */
class StandInClock
{
public:
    StandInClock()
    {
        // The source captures this, so the object must stay alive, and at the same address, for as
        // long as it is installed.
        dori::KivClock::setSource ([this] { return now.load(); });
    }

    // An empty source takes the lambda's place before the counter it reads is destroyed.
    ~StandInClock() { dori::KivClock::setSource ({}); }

    // The addition is unsigned, so a step past the largest value wraps to the small numbers, as a
    // 32-bit millisecond counter does.
    void advance (juce::uint32 milliseconds) { now += milliseconds; }

private:
    // Begins at the real counter's present value, not at zero. It is atomic because the source may
    // be called on another thread while the test advances it.
    std::atomic<juce::uint32> now{ juce::Time::getMillisecondCounter() };
};

/** A virtual V3i opened as the program opens it (editor mode, its tempo read), whose current patch has the
    rhythm effect first in its chain.
*/
class TempoPopups : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE (openPedal()); }

    // Kept apart from SetUp because tests that close the device inside a loop call it again for a
    // new pedal. A failed ASSERT leaves only this method, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void openPedal()
    {
        auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel ("V3i"), "2.20");
        config.tempo = pedalTempo;
        ASSERT_NO_FATAL_FAILURE (attachAndOpenAsTheProgramDoes (config, "Vora V3i", pedal, manager, device));
        ASSERT_EQ (device->getTempo(), pedalTempo);

        // The keepalive would take the stand-in clock's jumps for the pedal's silence.
        device->stopDeviceTimer();

        // The lock is held to the end of the method, so the catalogue lookup and the change to the
        // cell happen under one hold.
        const juce::ScopedLock sl (device->getLock());
        dori::KivEffectInfoSet set;
        set.volume = 100;
        const auto& catalogued = device->getEffectFactory()->getEffectInfo (dori::ZxNPatchData::rhythmId);
        ASSERT_NE (catalogued, nullptr);
        // The member is a copy of the catalogue's entry, and the cell gets a further copy. Tests
        // clone it again before cutting its parameters, so the full effect stays available to the
        // next popup.
        rhythm = catalogued->clone();
        set.effects.push_back (rhythm->clone());
        ASSERT_TRUE (device->setCellEffects (device->getCurrentCell(), set, 0));
    }

    void TearDown() override
    {
        // A test that fails halfway returns with its popup still open, so leftover call-outs are
        // dismissed before the device they belong to is closed.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getOpenCount() == 0; }, 3000);

        // Also runs after tests whose loops have already closed the device in the same way, so a
        // second call in a row has to be acceptable.
        closeAsTheProgramDoes (device, manager, 20);
    }

    /** What the program sent to the pedal since its log was cleared, as hexadecimal text; keepalive probes aside. */
    juce::StringArray sent() const
    {
        // The order matters: the program must first finish sending, with messages pumped
        // meanwhile, and only then can the pedal's idleness mean that everything has arrived.
        // Reading does not clear the log, so two calls without clearLog between them return the
        // earlier messages again.
        test::pumpMessagesUntil ([this] { return ! device->isSendingSettings(); }, 2000);
        pedal->waitUntilIdle (2000);
        juce::StringArray result;

        // The size is tested first, so a one-byte message is kept without reading a second byte.
        // Byte 1 is 7E in a universal message such as F0 7E 00 06 01 F7, whereas the pedal's own
        // messages have 52 there.
        for (auto& m : pedal->getReceivedMessages())
            if (m.getRawDataSize() < 2 || m.getRawData()[1] != 0x7E)
                result.add (toHex (m));

        return result;
    }

    template<typename Popup>
    Popup* openedPopup()
    {
        // Gives null both when no popup is open and when the open one is of another type, so
        // callers check it before use.
        return dynamic_cast<Popup*> (device->getPopup());
    }

    static juce::String titleOf (juce::Component& popup)
    {
        auto* dialog = popup.findParentComponentOfClass<cmn::CallOutDialog>();
        return dialog != nullptr ? dialog->getName() : juce::String ("(no call-out)");
    }

    void closeOpenPopup()
    {
        // Closing finishes through the message loop. The device's pointer and the call-out count
        // are waited for separately, because the next popup should meet neither the old popup nor
        // its window.
        device->closePopup();
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getPopup() == nullptr; }, 3000));
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getOpenCount() == 0; }, 3000));
    }

    /** The user turns the row's knob to the raw value, as a drag or a typed value does. */
    static void turn (dori::KivParamEditorBase& row, int rawValue)
    {
        // The two kinds of row scale their knobs differently, so the raw value has to be converted
        // for one of them only.
        if (auto* num = dynamic_cast<dori::KivParamEditorNum*> (&row))
        {
            const auto param = row.getParam();
            // This knob works in displayed units. For the tempo row the raw value 110 becomes 110
            // * 1 + 40 = 150 BPM. The synchronous notification makes the row react before setValue
            // returns.
            num->getKnob().setValue (rawValue * param->getDisplayStep() + param->getDisplayOffset(),
                                     juce::sendNotificationSync);
        }
        else if (auto* list = dynamic_cast<dori::KivParamEditorNumList*> (&row))
        {
            // A list row's knob takes the raw value itself, with no step or offset.
            list->getKnob().setValue ((double)rawValue, juce::sendNotificationSync);
        }
        else
        {
            FAIL() << "no knob in the row";
        }
    }

    std::shared_ptr<OpeningManager> manager;
    std::shared_ptr<dori::ZxNDevice> device;
    // A plain pointer that opening fills in; the fixture never deletes it.
    dori::VirtualZxNPedal* pedal = nullptr;
    std::shared_ptr<dori::KivEffectInfo> rhythm;
};

juce::String tempoMessage (int bpm)
{
    // Data bytes inside a SysEx message must stay below 0x80, so the tempo is split into its low
    // seven bits and the rest. 150 is 0x96 and travels as 16 01; 250 is 0xFA and travels as 7A 01.
    // The bytes 0A 02 are the unit and parameter under which the pedal also reports its tempo.
    const juce::uint8 bytes[]{
        0xF0, 0x52, 0x00, 0x6E, 0x64, 0x03, 0x00, 0x0A, 0x02, (juce::uint8) (bpm & 0x7F), (juce::uint8) (bpm >> 7),
        0x00, 0x00, 0x00, 0xF7
    };
    return toHex (bytes, sizeof (bytes));
}

//==============================================================================
TEST_F (TempoPopups, TheTapTempoPopupIsTitledTempoAndShowsThePedalsTempoOnABpmKnobAboveTheTapButton)
{
    device->toggleTapTempo (nullptr);
    auto* popup = openedPopup<dori::ZxNTapTempoPopup>();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (titleOf (*popup), "Tempo");
    EXPECT_TRUE (device->isTapTempoOn());

    EXPECT_EQ (popup->getWidth(), 400);
    EXPECT_EQ (popup->getHeight(), 240);
    // The pixel bounds below hold for this font height only, so another unit stops the test here
    // instead of failing on each rectangle.
    ASSERT_EQ (cmn::AppBase::getFontHeightUnit(), 16);
    EXPECT_EQ (popup->getBpmRow().getBounds(), juce::Rectangle<int> (8, 8, 384, 155));
    EXPECT_EQ (popup->getTapButton().getBounds(), juce::Rectangle<int> (113, 187, 174, 29));
    EXPECT_EQ (popup->getTapButton().getButtonText(), "Tap");

    EXPECT_EQ (popup->getBpmRow().getLabelText(), "BPM:");
    EXPECT_EQ (popup->getShownTempo(), pedalTempo);
    EXPECT_EQ (popup->getBpmRow().getValueText(), "97");
    auto* num = dynamic_cast<dori::KivParamEditorNum*> (&popup->getBpmRow());
    ASSERT_NE (num, nullptr);
    // The same limits apply to tempos that come from taps and from the pedal's reports, as the
    // later tests show.
    EXPECT_EQ (num->getKnob().getMinimum(), 40.0);
    EXPECT_EQ (num->getKnob().getMaximum(), 250.0);

    closeOpenPopup();
    EXPECT_FALSE (device->isTapTempoOn());
}

TEST_F (TempoPopups, WithoutAPedalTheTapTempoPopupShowsOneHundredTwentyAndTapsSendNothing)
{
    // The log is not cleared here. What opening the device sent is taken as the baseline, and the
    // popup must add nothing to it.
    const auto heardBefore = sent();
    dori::ZxNTapTempoPopup popup (nullptr);

    EXPECT_EQ (popup.getShownTempo(), dori::ZxNTapTempoPopup::tempoWithoutPedal);
    EXPECT_EQ (popup.getBpmRow().getValueText(), "120");

    // Six taps are more than the four that produce a tempo when a pedal is present, so silence
    // here is not for want of taps.
    for (int tap = 0; tap < 6; ++tap)
        popup.getTapButton().triggerClick();

    // triggerClick only posts a message, so the clicks reach the popup while this loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (sent(), heardBefore);
}

TEST_F (TempoPopups, TheBpmKnobSendsItsTempoAndATempoThePedalReportsOnlyMovesTheKnobWithinFortyToTwoHundredFifty)
{
    device->toggleTapTempo (nullptr);
    auto* popup = openedPopup<dori::ZxNTapTempoPopup>();
    ASSERT_NE (popup, nullptr);
    pedal->clearLog();

    // The row takes raw values counted from its minimum of 40, so 110 stands for 150 BPM.
    turn (popup->getBpmRow(), 150 - 40);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return pedal->getTempo() == 150; }, 3000));
    EXPECT_EQ (sent().joinIntoString ("|"), tempoMessage (150));

    struct Reported
    {
        int bpm, shown;
    };

    // Each shown value differs from the one before it (150, then 40, 250 and 133), so the wait
    // cannot be satisfied by the previous round's knob.
    for (const auto r : { Reported{ 30, 40 }, Reported{ 300, 250 }, Reported{ 133, 133 } })
    {
        SCOPED_TRACE (r.bpm);
        pedal->clearLog();
        pedal->sendParameterReport (0x0A, 2, r.bpm);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return popup->getShownTempo() == r.shown; }, 3000));
        // The knob has already moved by now; the extra time lets a message sent in answer to the
        // report appear before the log is checked.
        test::pumpMessages (50);
        EXPECT_EQ (sent().joinIntoString ("|"), "") << "a reported tempo goes nowhere";
    }

    closeOpenPopup();
}

/** Both popups count taps into a tempo the same way; each gives its tap button and what its knob shows. */
struct TapTarget
{
    const char* name;
    std::function<void (dori::ZxNDevice&)> open;
    // The casts behind these functions are to references, so a popup of the wrong type throws
    // std::bad_cast instead of yielding null.
    std::function<juce::Button&(dori::ZxNPopup&)> button;
    std::function<int (dori::ZxNPopup&)> shown;
};

TEST_F (TempoPopups, TapsSixHundredMillisecondsApartAfterAPauseSendOneHundredFromTheFourthTapAndSlowOrFastTapsAreHeld)
{
    const TapTarget targets[] = {
        { "tap tempo", [] (dori::ZxNDevice& d) { d.toggleTapTempo (nullptr); },
          [] (dori::ZxNPopup& p) -> juce::Button& { return dynamic_cast<dori::ZxNTapTempoPopup&> (p).getTapButton(); },
          [] (dori::ZxNPopup& p) { return dynamic_cast<dori::ZxNTapTempoPopup&> (p).getShownTempo(); } },
        { "rhythm", [] (dori::ZxNDevice& d) { d.toggleRhythm (nullptr); },
          [] (dori::ZxNPopup& p) -> juce::Button& { return dynamic_cast<dori::ZxNRhythmPopup&> (p).getTapButton(); },
          [] (dori::ZxNPopup& p) { return dynamic_cast<dori::ZxNRhythmPopup&> (p).getShownTempo(); } },
    };

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.name);
        // Created anew for each target and destroyed at the end of the round, so the real clock is
        // back before the next popup's round begins.
        StandInClock clock;
        target.open (*device);
        auto* popup = device->getPopup();
        ASSERT_NE (popup, nullptr);
        auto& button = target.button (*popup);

        // A click arrives as a posted message: each tap waits until the popup has had it, whatever the machine's
        // pace, before the clock moves on.
        int clicks = 0;
        // JUCE calls onClick after the button's listeners, so once the count rises the listeners
        // have had the tap. The assignment replaces any earlier onClick, so the popup has to hear
        // its taps by another route.
        button.onClick = [&] { ++clicks; };
        const auto tap = [&]
        {
            const auto before = clicks;
            button.triggerClick();
            return test::pumpMessagesUntil ([&] { return clicks > before; }, 5000);
        };
        // Opening the rhythm popup sends messages of its own; they are cleared so that only the
        // taps' messages are compared.
        pedal->clearLog();

        // A pause of 3 s, then taps 600 ms apart: the first three keep the pedal's tempo.
        clock.advance (3000);

        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE (tap());
            EXPECT_EQ (target.shown (*popup), pedalTempo) << "tap " << i + 1;
            clock.advance (600);
        }

        // Three taps give only two intervals, and that is not yet enough to change the tempo.
        EXPECT_EQ (pedal->getTempo(), pedalTempo);
        EXPECT_EQ (sent().joinIntoString ("|"), "");

        // The loop moved the clock on after its third tap, so this one completes three intervals
        // of 600 ms: 60000 / 600 = 100 BPM.
        ASSERT_TRUE (tap());
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getTempo() == 100; }, 3000));
        EXPECT_EQ (target.shown (*popup), 100);
        EXPECT_EQ (sent().joinIntoString ("|"), tempoMessage (100));

        // Taps 4 s apart: each starts a new count, and nothing changes.
        pedal->clearLog();

        // 4000 ms would be 15 BPM, far below the lowest tempo of 40, and the previous 100 has to
        // survive all five taps.
        for (int i = 0; i < 5; ++i)
        {
            clock.advance (4000);
            ASSERT_TRUE (tap());
        }

        EXPECT_EQ (target.shown (*popup), 100);
        EXPECT_EQ (sent().joinIntoString ("|"), "");

        // Faster than 250 BPM (200 ms is 300 BPM): 250 is shown and sent.
        for (int i = 0; i < 5; ++i)
        {
            // The last slow tap is the first of this count, so the third fast tap is its fourth
            // and gives 60000 / 200 = 300, held to 250.
            clock.advance (200);
            ASSERT_TRUE (tap());
        }

        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getTempo() == 250; }, 3000));
        EXPECT_EQ (target.shown (*popup), 250);
        // The later fast taps work out to 250 as well, yet one message is expected: a tempo that
        // has not changed is not sent again.
        EXPECT_EQ (sent().joinIntoString ("|"), tempoMessage (250));

        // The callback refers to the local counter, so it is removed before the popup closes and
        // the counter goes out of scope.
        button.onClick = nullptr;
        closeOpenPopup();

        // The next round starts from the pedal's first tempo.
        ASSERT_TRUE (device->setTempo (pedalTempo).wasOk());
        // Without this reset the second target would start from 250 and fail its first check
        // against the pedal's tempo.
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
    }
}

//==============================================================================
TEST_F (TempoPopups, RhythmMessagesNameTheEffectsUnitForEachOfTheNineUnits)
{
    // a[u] (A's value) and b[u] (B's parameter byte) for the rhythm effect at unit u.
    const int select[] = { 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x04, 0x05 };
    // The two tables belong together: for every unit u, select[u] + startStop[u] - 3 equals u.
    // Unit 7, for example, has 4 + 6 - 3. An entry changed in one table needs its partner changed
    // too.
    const int startStop[] = { 0x03, 0x04, 0x05, 0x05, 0x05, 0x05, 0x05, 0x06, 0x06 };

    for (int u = 0; u < 9; ++u)
    {
        SCOPED_TRACE ("unit " + juce::String (u));
        const auto a = "F0 52 00 6E 64 03 00 0A 01 " +
                       juce::String::toHexString (select[u]).paddedLeft ('0', 2).toUpperCase() + " 00 00 00 00 F7";
        const auto b = "F0 52 00 6E 64 03 00 0A " +
                       juce::String::toHexString (startStop[u]).paddedLeft ('0', 2).toUpperCase() +
                       " 01 00 00 00 00 F7";
        pedal->clearLog();

        {
            // The inner block ends the popup's life at a known point, so the messages of its
            // destructor can be checked separately. The last argument marks an opening from the
            // editor, which is what makes it send A and B.
            dori::ZxNRhythmPopup popup (*device, rhythm->clone(), u, true);
            EXPECT_EQ (sent().joinIntoString ("|"), a + "|" + b) << "opening from the editor: A, then B";

            // The pedal's own memory of its global unit.
            EXPECT_EQ (pedal->getParameterValue (0x0A, 0x01), select[u]);
            EXPECT_EQ (pedal->getParameterValue (0x0A, startStop[u]), 1);
            // Clearing while the popup still exists leaves only the closing message for the check
            // after the block.
            pedal->clearLog();
        }

        // Stopping sends the same bytes as starting, with the value 01 both times, so only the
        // moment of sending tells the two apart.
        EXPECT_EQ (sent().joinIntoString ("|"), b) << "closing: B";
    }

    // Units the messages do not know send nothing either way.
    for (const int u : { -1, 9 })
    {
        // These are the values just outside 0 to 8. The block covers both opening and closing, so
        // neither may send anything.
        pedal->clearLog();
        {
            dori::ZxNRhythmPopup popup (*device, rhythm->clone(), u, true);
        }
        EXPECT_EQ (sent().joinIntoString ("|"), "") << "unit " << u;
    }
}

TEST_F (TempoPopups, TheRhythmPopupOpenedFromTheEditorStartsThePlayerEditsTheEffectsUnitAndStopsItOnClosing)
{
    // Cleared before the popup opens, because its opening messages are part of what is checked.
    pedal->clearLog();
    device->toggleRhythm (nullptr);
    auto* popup = openedPopup<dori::ZxNRhythmPopup>();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (titleOf (*popup), "Rhythm");
    EXPECT_TRUE (device->isRhythmOn());

    const auto a = "F0 52 00 6E 64 03 00 0A 01 00 00 00 00 00 F7";
    const auto b = "F0 52 00 6E 64 03 00 0A 03 01 00 00 00 00 F7";
    EXPECT_EQ (sent().joinIntoString ("|"), juce::String (a) + "|" + b);

    // Layout at the standard unit.
    ASSERT_EQ (cmn::AppBase::getFontHeightUnit(), 16);
    EXPECT_EQ (popup->getWidth(), 640);
    EXPECT_EQ (popup->getHeight(), 300);
    ASSERT_NE (popup->getFirstRow(), nullptr);
    ASSERT_NE (popup->getSecondRow(), nullptr);
    EXPECT_EQ (popup->getFirstRow()->getBounds(), juce::Rectangle<int> (8, 8, 304, 138));
    EXPECT_EQ (popup->getSecondRow()->getBounds(), juce::Rectangle<int> (320, 8, 312, 138));
    EXPECT_EQ (popup->getBpmRow().getBounds(), juce::Rectangle<int> (8, 154, 304, 138));
    EXPECT_EQ (popup->getTapButton().getBounds(), juce::Rectangle<int> (392, 208, 160, 30));
    EXPECT_FALSE (popup->getBpmRow().getDrawFrame()) << "the tempo shares one frame with the button";
    EXPECT_EQ (popup->getBpmRow().getLabelText(), "BPM:");
    EXPECT_EQ (popup->getShownTempo(), pedalTempo);

    // The rows edit the effect's parameters 0 and 3; the effect's tile shows it running.
    auto* effect = popup->getBpmRow().getParam()->getParent();
    // The effect is reached through the tempo row's parameter, so this also shows that the row is
    // bound to an effect and not to a loose parameter.
    ASSERT_NE (effect, nullptr);
    EXPECT_EQ (effect->getId(), dori::ZxNPatchData::rhythmId);
    EXPECT_TRUE (effect->getExternalOnState());
    EXPECT_EQ (popup->getFirstRow()->getParam(), effect->getParam (0));
    EXPECT_EQ (popup->getSecondRow()->getParam(), effect->getParam (3));

    // The first row turned to 5: the value change for the effect's unit 0, parameter 0 (position 2).
    pedal->clearLog();
    turn (*popup->getFirstRow(), 5);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return pedal->getParameterValue (0, 2) == 5; }, 3000));
    EXPECT_EQ (sent().joinIntoString ("|"), "F0 52 00 6E 64 03 00 00 02 05 00 00 00 00 F7");

    // The second row too, at position 5; the pedal's own report of a value only moves the row.
    turn (*popup->getSecondRow(), 30);
    // A parameter's position on the wire is its index plus 2: index 0 was sent at position 2, and
    // index 3 is sent at position 5.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return pedal->getParameterValue (0, 5) == 30; }, 3000));
    pedal->clearLog();
    // 7 replaces the 5 set by the knob, so the values kept at closing show whether the reported
    // value or the sent one was used.
    pedal->sendParameterReport (0, 2, 7);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return popup->getFirstRow()->getValue() == 7; }, 3000));
    test::pumpMessages (50);
    EXPECT_EQ (sent().joinIntoString ("|"), "");

    // Closing stops the player and keeps both values as the pedal's last rhythm settings.
    pedal->clearLog();
    device->toggleRhythm (nullptr);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getPopup() == nullptr; }, 3000));
    EXPECT_FALSE (device->isRhythmOn());
    EXPECT_EQ (sent().joinIntoString ("|"), b);
    // Starting from -1 shows that the call really fills in both numbers, since neither expected
    // value is negative.
    int first = -1, second = -1;
    device->getLastRhythmSettings (first, second);
    EXPECT_EQ (first, 7);
    EXPECT_EQ (second, 30);
}

TEST_F (TempoPopups, ARhythmPopupThePedalOpenedSendsNothingAtOpeningAndBOnClosingUnlessThePedalClosedIt)
{
    const auto b = "F0 52 00 6E 64 03 00 0A 03 01 00 00 00 00 F7";

    struct Case
    {
        const char* name;
        bool pedalCloses;
        juce::String expected;
    };

    for (const auto& c : { Case{ "closed by the user", false, b }, Case{ "closed by the pedal", true, "" } })
    {
        SCOPED_TRACE (c.name);
        pedal->clearLog();
        // A report for unit 0, parameter 0 switches the rhythm: the value 1 opens the popup and 0
        // closes it, with no action by the user.
        pedal->sendParameterReport (0, 0, 1);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->isRhythmOn(); }, 3000));
        ASSERT_NE (openedPopup<dori::ZxNRhythmPopup>(), nullptr);
        // The popup is already open; the pause gives an unwanted opening message time to show up.
        test::pumpMessages (50);
        EXPECT_EQ (sent().joinIntoString ("|"), "") << "opened by the pedal";

        pedal->clearLog();

        // Both ways end with the popup gone. They differ in who already knows: the pedal that
        // closed it needs no message, while a close by the user must tell it.
        if (c.pedalCloses)
            pedal->sendParameterReport (0, 0, 0);
        else
            device->toggleRhythm (nullptr);

        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getPopup() == nullptr; }, 3000));
        test::pumpMessages (50);
        EXPECT_EQ (sent().joinIntoString ("|"), c.expected);
    }
}

TEST_F (TempoPopups, ARhythmEffectWithTwoParametersGetsOnlyTheFirstRowAndTheTopRightCellStaysEmpty)
{
    auto shortRhythm = rhythm->clone();
    // Only indexes 0 and 1 remain, so parameter 3, which the second row edits, does not exist.
    shortRhythm->getParams().resize (2);

    dori::ZxNRhythmPopup popup (*device, shortRhythm, 0, false);
    ASSERT_NE (popup.getFirstRow(), nullptr);
    EXPECT_EQ (popup.getSecondRow(), nullptr);
    EXPECT_EQ (popup.getNumChildComponents(), 3) << "the first row, the tempo's row and the button";

    int first = -1, second = -1;
    popup.showRhythmValue (0, 4);
    // Index 3 has no row here, so the value 9 is ignored, and reading the pair back gives 0 for
    // it, not the -1 set beforehand.
    popup.showRhythmValue (3, 9);
    popup.getRhythmValues (first, second);
    EXPECT_EQ (first, 4);
    EXPECT_EQ (second, 0);
}

TEST_F (TempoPopups, TheRhythmPopupsParameterAccessorsMoveOnlyItsRowsAndReadThemBackAsZeroWithoutARow)
{
    struct Case
    {
        // A negative count leaves the effect whole; 2 removes the parameter behind the second row,
        // so its value reads back as 0 although 30 was set.
        int paramCount;
        int expectedSecond;
    };

    for (const auto& c : { Case{ -1, 30 }, Case{ 2, 0 } })
    {
        SCOPED_TRACE (c.paramCount);
        auto effect = rhythm->clone();

        if (c.paramCount >= 0)
            effect->getParams().resize ((size_t)c.paramCount);

        // Positions 2 and 5 are where the pedal remembers parameters 0 and 3 of unit 0. They are
        // noted first because earlier messages may have left any value there.
        const auto before0 = pedal->getParameterValue (0, 2);
        const auto before3 = pedal->getParameterValue (0, 5);
        pedal->clearLog();

        dori::ZxNRhythmPopup popup (*device, effect, 0, false);
        // Keeps the popup's destruction from sending the stop message, which would otherwise land
        // in the log at the end of each round.
        popup.setSendStateOnClose (false);
        popup.setFirstParamValue (5);
        popup.setSecondParamValue (30);
        test::pumpMessages (50);

        ASSERT_NE (popup.getFirstRow(), nullptr);
        EXPECT_EQ (popup.getFirstRow()->getValue(), 5);
        EXPECT_EQ (popup.getFirstParamValue(), 5);
        EXPECT_EQ (popup.getSecondParamValue(), c.expectedSecond);

        // The second row is missing in the two-parameter case, so the pointer must be tested
        // before use.
        if (auto* row = popup.getSecondRow())
        {
            EXPECT_EQ (row->getValue(), 30);
        }

        // The setters mirror what the pedal reported: the pedal hears nothing and its memory stays as it was.
        EXPECT_EQ (sent().joinIntoString ("|"), "");
        EXPECT_EQ (pedal->getParameterValue (0, 2), before0);
        EXPECT_EQ (pedal->getParameterValue (0, 5), before3);

        // The pair the pedal keeps on closing is the same pair.
        int first = -1, second = -1;
        popup.getRhythmValues (first, second);
        EXPECT_EQ (first, popup.getFirstParamValue());
        EXPECT_EQ (second, popup.getSecondParamValue());
    }
}

//==============================================================================
//==============================================================================
TEST_F (TempoPopups, ATempoOrATunerSwitchForAPedalThatStoppedAnsweringNeverHoldsTheWindowAndTheCloseEndsItsWait)
{
    // What a row opens is shown and painted before the watch: the making of a window is not a wait on the pedal.
    struct Row
    {
        const char* what;
        // Makes the measuring code switch the tuner on and wait for the pedal before the watch
        // starts, so that act is then the switch-off.
        bool tunerOnFirst;
        std::function<void()> open;
        std::function<void()> act;
    };

    const auto turnShownKnob = [this] (int bpm)
    {
        // The popup is looked up at each call because a retried measurement has a new device and a
        // new popup.
        auto* popup = device->getPopup();
        ASSERT_NE (popup, nullptr);

        if (auto* tempo = dynamic_cast<dori::ZxNTapTempoPopup*> (popup))
            turn (tempo->getBpmRow(), bpm - 40);
        else if (auto* rhythmPopup = dynamic_cast<dori::ZxNRhythmPopup*> (popup))
            turn (rhythmPopup->getBpmRow(), bpm - 40);
        else
            FAIL() << "no tempo knob shown";
    };

    // The knob is turned once while the pedal answers: its first turn's painting is not a wait either.
    const auto openAndTurnOnce = [this, turnShownKnob] (std::function<void()> open)
    {
        // The knob goes to 150 here and to 160 while the pedal is silent. The second value has to
        // differ, or there might be nothing to send and nothing to wait for.
        open();
        turnShownKnob (150);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return pedal->getTempo() == 150; }, 3000));
    };

    const Row rows[] = {
        { "the tap tempo's knob turned", false,
          [this, openAndTurnOnce] { openAndTurnOnce ([this] { device->toggleTapTempo (nullptr); }); },
          [turnShownKnob] { turnShownKnob (160); } },
        { "the rhythm's tempo knob turned", false,
          [this, openAndTurnOnce] { openAndTurnOnce ([this] { device->toggleRhythm (nullptr); }); },
          [turnShownKnob] { turnShownKnob (160); } },
        { "the tuner switched on", false,
          [this]
          {
              // Its popup made and shown once while the pedal answers, then gone past the reopen guard.
              device->toggleTuner (nullptr);
              ASSERT_TRUE (test::pumpMessagesUntil ([this] { return pedal->isTunerOn(); }, 3000));
              device->toggleTuner (nullptr);
              ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! pedal->isTunerOn(); }, 3000));
              // Waits 100 ms beyond the guard, so that the measured toggle is not taken for a
              // reopening that comes too soon.
              test::pumpMessages (dori::ZxNDevice::tunerReopenGuardMs + 100);
          },
          [this] { device->toggleTuner (nullptr); } },
        { "the tuner switched off", true, [] {}, [this] { device->toggleTuner (nullptr); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);

        // The body may run again after a slow try, so it sets up and closes everything itself. An
        // ASSERT inside it leaves the lambda only, not the test.
        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                if (device == nullptr)
                    ASSERT_NO_FATAL_FAILURE (openPedal());

                if (row.tunerOnFirst)
                {
                    device->toggleTuner (nullptr);
                    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return pedal->isTunerOn(); }, 3000));
                }

                ASSERT_NO_FATAL_FAILURE (row.open());
                MessageThreadHoldMeter meter;
                test::pumpMessages (100);
                pedal->setSilent (true);
                // The reset comes after the popup has settled and the pedal has gone silent, so
                // holds from opening and painting do not count.
                meter.reset();
                ASSERT_NO_FATAL_FAILURE (row.act());

                // The pedal's reply wait is seconds long: a look at it on the message thread shows here.
                test::pumpMessages (300);
                // Proves that the wait on the silent pedal is still going on. Without it, a short
                // hold could simply mean that the setting had already been given up.
                EXPECT_TRUE (device->isSendingSettings()) << "the setting is no longer waiting for the silent pedal";
                const auto heldAsked = meter.getLongestHoldMs();

                // The close ends the wait at once and keeps the window free meanwhile.
                meter.reset();
                // Taken before closeDevice, so the time spent inside that call counts towards the
                // 100 ms as well.
                const auto closed = juce::Time::getMillisecondCounterHiRes();
                device->closeDevice();

                if (test::pumpMessagesUntil ([this] { return ! device->isSendingSettings(); }, 100))
                    timing.measured ("the setting waited on the pedal after the close",
                                     juce::Time::getMillisecondCounterHiRes() - closed, 100);
                else
                    timing.timedOut ("the setting waited on the pedal after the close", 100);

                // Messages are pumped a little longer so that a hold shortly after the close is
                // still recorded.
                test::pumpMessages (100);
                const auto heldClosing = meter.getLongestHoldMs();

                timing.measured ("asked: the message thread waited on the pedal", heldAsked, JobStopWatch::holdLimitMs);
                timing.measured ("closed: the message thread waited on the pedal", heldClosing,
                                 JobStopWatch::holdLimitMs);
                std::cout << row.what << ": held " << juce::roundToInt (heldAsked) << " ms as asked, "
                          << juce::roundToInt (heldClosing) << " ms at the close\n";

                // Closing at the end of every try lets the next one begin with a newly opened
                // pedal that answers again.
                closeAsTheProgramDoes (device, manager, 20);
            });
    }
}

TEST_F (TempoPopups, ATunerTheProgramSwitchedOnIsSwitchedOffByTheCloseWhetherOrNotItsOwnOffHadGone)
{
    for (const bool offAsked : { false, true })
    {
        SCOPED_TRACE (offAsked ? "its off asked for just before the close" : "left on");

        if (device == nullptr)
            ASSERT_NO_FATAL_FAILURE (openPedal());

        device->toggleTuner (nullptr);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return pedal->isTunerOn(); }, 3000));

        // The popup's off is queued behind a slow answer, and the close drops what has not gone.
        if (offAsked)
        {
            // The latency is raised only after the tuner is on; it keeps the switch-off waiting
            // long enough for the close to overtake it.
            pedal->setReplyLatency (300);
            device->toggleTuner (nullptr);
        }

        // In both rounds the close itself must see to it that the tuner goes off, since a queued
        // switch-off may be dropped.
        device->closeDevice();
        EXPECT_TRUE (pedal->waitUntilIdle (3000));
        EXPECT_FALSE (pedal->isTunerOn()) << "the pedal was left in its tuner";
        closeAsTheProgramDoes (device, manager, 20);
    }
}

TEST_F (TempoPopups, BothPopupsPaintForPeopleToLookAtInBothThemes)
{
    // The program's own look-and-feel, in each of its themes.
    auto* app = dori::KivMain::getInstance();
    app->getSettings();

    for (const bool dark : { false, true })
    {
        // The theme is applied before the popups are built, so they are created and painted under
        // it.
        app->applyTheme (dark);
        const auto theme = juce::String (dark ? "dark" : "light");

        dori::ZxNTapTempoPopup tempo (device.get());
        dori::ZxNRhythmPopup drums (*device, rhythm->clone(), 0, false);
        // This popup exists only to be painted, so its destruction must not send a stop message.
        drums.setSendStateOnClose (false);

        for (auto* popup : { (juce::Component*)&tempo, (juce::Component*)&drums })
        {
            const auto image = test::snapshotOf (*popup);
            ASSERT_EQ (image.getBounds(), popup->getLocalBounds());

            // Something is drawn in the row's knob area, unlike the empty corner.
            const auto corner = image.getPixelAt (2, image.getHeight() - 2);
            bool knobDrawn = false;
            auto* row = popup == &tempo ? &tempo.getBpmRow() : &drums.getBpmRow();
            // The middle third of the row in each direction: a row at (8, 8) measuring 384 by 155
            // gives x 136 to 263 and y 59 to 111, clear of its frame.
            const auto knob = row->getBounds().reduced (row->getWidth() / 3, row->getHeight() / 3);

            // Both loops end at the first pixel that differs from the corner; one is enough to
            // show that something was painted.
            for (int y = knob.getY(); y < knob.getBottom() && ! knobDrawn; ++y)
                for (int x = knob.getX(); x < knob.getRight() && ! knobDrawn; ++x)
                    knobDrawn = image.getPixelAt (x, y) != corner;

            EXPECT_TRUE (knobDrawn) << theme;
            test::writeSnapshot (image, (popup == &tempo ? "tap-tempo-popup-" : "rhythm-popup-") + theme);
        }
    }

    // The light theme is put back and the program's single instance deleted after the loop, when
    // both popups are already gone.
    app->applyTheme (false);
    dori::KivMain::deleteInstance();
}

} // namespace
} // namespace test
