#include "editor/device_popups/ZxNTunerPopup.h"
#include "tests/device_popups/NFourPopupFixture.h"

namespace test
{
namespace
{

/** The pedal's reports, in range and out of it, while the program opens and closes its popups at random. Each
    step settles before the next, so that what the tuner must have sent can be told from the pedal's log.
*/
class PopupsUnderReports : public NFourPopupPedal
{
protected:
    bool tunerOpen() const
    {
        auto* p = device->getPopup();
        return p != nullptr && p->getKind() == dori::ZxNPopup::Kind::tuner;
    }

    /** Until the pedal has answered everything, the posted work is done and the popups on the desktop are the
        device's (a loaded machine gets time; a popup that stays unknown fails the step).
    */
    void settle()
    {
        for (int i = 0; i < 3; ++i)
        {
            // A tempo or a tuner switch goes from the settings' own thread before the pedal can answer it.
            test::pumpMessagesUntil ([this] { return ! device->isSendingSettings(); }, 5000);
            pedal->waitUntilIdle (5000);
            test::pumpMessages (15);
        }

        test::pumpMessagesUntil ([this] { return openPopupWindows() == (device->getPopup() != nullptr ? 1 : 0); },
                                 2000);
    }

    juce::String receivedText() const
    {
        juce::String text;

        for (auto& m : pedal->getReceivedMessages())
            text << "\n  " << juce::String::toHexString (m.getRawData(), m.getRawDataSize());

        return text;
    }

    /** Popups on the desktop, whoever holds them. */
    static int openPopupWindows()
    {
        int count = 0;

        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* c = juce::Desktop::getInstance().getComponent (i))
                if (auto* callOut = dynamic_cast<cmn::CallOutDialog*> (c))
                    if (dynamic_cast<dori::ZxNPopup*> (callOut->getContent()) != nullptr)
                        ++count;

        return count;
    }
};

TEST_F (PopupsUnderReports, NoCrashNoPopupLeftAfterTheDeviceClosesAndTheTunerSwitchedOffExactlyWhenItShould)
{
    // CORVANE_POPUP_SEED repeats a failed run.
    const auto given = juce::SystemStats::getEnvironmentVariable ("CORVANE_POPUP_SEED", {});
    const auto seed = given.isNotEmpty() ? given.getLargeIntValue() : juce::Time::currentTimeMillis();
    SCOPED_TRACE ("seed " + juce::String (seed));
    juce::Random random (seed);

    openFully();
    ASSERT_NO_FATAL_FAILURE (putRhythmFirst());

    // The guard would refuse most reopenings at this pace: the devices' clock moves on at each step instead.
    std::atomic<juce::uint32> now{ 1000000 };
    dori::KivClock::setSource ([&] { return now.load(); });

    const int steps = 400;
    int expectedOffs = 0, offsSent = 0;

    // The steps so far, for the message of a failure: action, then "t" when a tuner was open before it.
    juce::String history;

    for (int step = 0; step < steps; ++step)
    {
        SCOPED_TRACE ("step " + juce::String (step));
        // The pedal's log holds each step's messages alone.
        const bool tunerBefore = tunerOpen();
        pedal->clearLog();
        bool pedalSwitchedOff = false;
        const auto action = random.nextInt (16);
        history << " " << action << (tunerBefore ? "t" : "");

        switch (action)
        {
            case 0:
            case 1:
                pedal->sendMessage (juce::MidiMessage::controllerEvent (1, 98, random.nextInt (128)));
                break;
            case 2:
            case 3:
                pedal->sendMessage (juce::MidiMessage::controllerEvent (1, 99, random.nextInt (128)));
                break;
            case 4:
                sendSystemReport (0x0B);
                break;
            case 5:
                sendSystemReport (0x0C);
                pedalSwitchedOff = true;
                break;
            case 6:
                pedal->sendParameterReport (0x0A, 2, random.nextInt (16384));
                break;
            case 7:
                pedal->sendParameterReport (0, 0, random.nextInt (3));
                break;
            case 8:
                pedal->sendParameterReport (0, random.nextBool() ? 2 : 5, random.nextInt (16384));
                break;
            case 9:
                device->toggleTuner (nullptr);
                break;
            case 10:
                device->showTunerPopup (true, random.nextBool(), nullptr);
                break;
            case 11:
                device->showTapTempoPopup (true, nullptr);
                break;
            case 12:
                device->showRhythmPopup (true, nullptr, random.nextBool());
                break;
            case 13:
                if (auto* callOut = callOutOfPopup())
                    cmn::CallOutDialog::dismiss (callOut);
                break;
            case 14:
                device->closePopup();
                break;
            default:
                device->toggleRhythm (nullptr);
                break;
        }

        settle();
        now += (juce::uint32) (random.nextInt (2 * dori::ZxNDevice::tunerReopenGuardMs));

        // A tuner that went switched the pedal's tuner off once, unless the pedal had switched it off itself.
        const bool tunerWent = tunerBefore && ! tunerOpen();

        const auto expected = tunerWent && ! pedalSwitchedOff ? 1 : 0;

        if (expected > 0)
            test::pumpMessagesUntil ([&] { return tunerOffRequests() >= expected; }, 3000);

        ASSERT_EQ (tunerOffRequests(), expected) << "steps:" << history << "\nthe pedal received:" << receivedText();
        offsSent += tunerOffRequests();
        expectedOffs += expected;

        // One popup at a time, and it is the one the device knows.
        ASSERT_LE (openPopupWindows(), 1) << "steps:" << history;
        ASSERT_EQ (openPopupWindows(), device->getPopup() != nullptr ? 1 : 0) << "steps:" << history;
    }

    EXPECT_EQ (offsSent, expectedOffs);

    device->closeDevice();
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return openPopupWindows() == 0; }, 5000));
    EXPECT_EQ (device->getPopup(), nullptr);
}

} // namespace
} // namespace test
