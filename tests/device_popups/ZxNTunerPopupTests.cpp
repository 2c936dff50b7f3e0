#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"
#include "editor/device_popups/ZxNTunerPopup.h"
#include "tests/device_popups/NFourPopupFixture.h"
#include "tests/support/Snapshot.h"

#include <atomic>

namespace test
{
namespace
{

/** A tuner that counts how often it is painted, on the desktop so that repaints really paint. */
class CountingTuner : public dori::ZxNTunerPopup
{
public:
    using dori::ZxNTunerPopup::ZxNTunerPopup;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        dori::ZxNTunerPopup::paint (g);
    }

    int paints = 0;
};

class TunerPopup : public NFourPopupPedal
{
protected:
    dori::ZxNTunerPopup* tuner() const { return dynamic_cast<dori::ZxNTunerPopup*> (device->getPopup()); }

    /** The pedal's controller report, as the pedal sends it; waits until the popup has it. */
    void report (int controller, int value, const std::function<bool (dori::ZxNTunerPopup&)>& arrived)
    {
        pedal->sendMessage (juce::MidiMessage::controllerEvent (1, controller, value));
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return tuner() != nullptr && arrived (*tuner()); }, 5000))
            << "controller " << controller << " value " << value;
    }

    /** The tuner's switches go from the settings' own thread: each has gone, and the pedal has taken it. */
    void settle()
    {
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! device->isSendingSettings(); }, 3000));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
    }

    /** Opened by the pedal's own switch, which leaves the pedal's tuner as it is: its reports would come
        between the test's.
    */
    void openTuner()
    {
        openFully();
        sendSystemReport (0x0B);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return tuner() != nullptr; }, 5000));
        ASSERT_NE (tuner(), nullptr);
        ASSERT_NO_FATAL_FAILURE (settle());
    }
};

TEST_F (TunerPopup, OpensAsTunerOfFourHundredByTwoHundredFortyShowingABarAndNothingFilledUntilANoteComes)
{
    openFully();

    // The pedal's own tuner switch opens it too, without switching the pedal.
    sendSystemReport (0x0B);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return tuner() != nullptr; }, 5000));
    EXPECT_FALSE (pedal->isTunerOn());

    auto* popup = tuner();
    EXPECT_EQ (popup->getWidth(), 400);
    EXPECT_EQ (popup->getHeight(), 240);
    ASSERT_NE (callOutOfPopup(), nullptr);
    EXPECT_EQ (callOutOfPopup()->getName(), "Tuner");

    EXPECT_EQ (popup->getNoteIndex(), dori::ZxNTunerPopup::noNote);
    EXPECT_EQ (popup->getDeviation(), 0);

    for (int i = 0; i < dori::ZxNTunerPopup::segmentCount; ++i)
        EXPECT_FALSE (popup->isSegmentFilled (i)) << i;

    EXPECT_FALSE (popup->isFlatArrowFilled());
    EXPECT_FALSE (popup->isSharpArrowFilled());
}

TEST_F (TunerPopup, ControllerNinetyEightNamesTheNoteAndClampsAndNinetyNineLightsOneSegmentAndTheArrows)
{
    openTuner();

    struct NoteCase
    {
        int value;
        const char* name;
    };

    for (const auto& c : { NoteCase{ 0, "A" }, NoteCase{ 3, "C" }, NoteCase{ 11, "G#" }, NoteCase{ 12, "" },
                           NoteCase{ 40, "" }, NoteCase{ 1, "A#" } })
    {
        report (98, c.value, [&] (auto& p) { return p.getNoteIndex() == juce::jmin (c.value, 12); });
        EXPECT_EQ (dori::ZxNDevice::getTunerNoteNames()[tuner()->getNoteIndex()], c.name) << c.value;
    }

    // Below the table (no controller value can be) it shows the first note.
    tuner()->setNote (-3);
    EXPECT_EQ (tuner()->getNoteIndex(), 0);

    struct PitchCase
    {
        int value;
        int litSegment; // -1: none
        bool flat, sharp;
    };

    for (const auto& c :
         { PitchCase{ 7, 7, true, true }, PitchCase{ 0, 0, true, false }, PitchCase{ 20, -1, false, true },
           PitchCase{ 6, 6, true, false }, PitchCase{ 8, 8, false, true }, PitchCase{ 14, 14, false, true } })
    {
        SCOPED_TRACE (c.value);
        report (99, c.value, [&] (auto& p) { return p.getDeviation() == juce::jmin (c.value, 15); });

        for (int i = 0; i < dori::ZxNTunerPopup::segmentCount; ++i)
            EXPECT_EQ (tuner()->isSegmentFilled (i), i == c.litSegment) << "segment " << i;

        EXPECT_EQ (tuner()->isFlatArrowFilled(), c.flat);
        EXPECT_EQ (tuner()->isSharpArrowFilled(), c.sharp);
    }

    // Without a note nothing is filled, wherever the needle is.
    report (98, 40, [] (auto& p) { return p.getNoteIndex() == 12; });
    report (99, 7, [] (auto& p) { return p.getDeviation() == 7; });
    EXPECT_FALSE (tuner()->isSegmentFilled (7));
    EXPECT_FALSE (tuner()->isFlatArrowFilled());
    EXPECT_FALSE (tuner()->isSharpArrowFilled());
}

TEST_F (TunerPopup, AChangeRepaintsOnceFromTheMessageLoopAndARepeatedValueNotAtAll)
{
    openFully();

    CountingTuner popup (*device);
    popup.setTopLeftPosition (40, 40);
    popup.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    popup.setVisible (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return popup.paints > 0; }, 5000));
    test::pumpMessages (200);

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool repaints;
    };

    const Step steps[] = {
        { "a note", [&] { popup.setNote (5); }, true },
        { "the same note", [&] { popup.setNote (5); }, false },
        { "a note beyond the table", [&] { popup.setNote (40); }, true },
        { "another value beyond it", [&] { popup.setNote (41); }, false },
        { "a needle position", [&] { popup.setPitchOffset (7); }, true },
        { "the same position", [&] { popup.setPitchOffset (7); }, false },
        { "a position beyond the dial", [&] { popup.setPitchOffset (20); }, true },
        { "the same one again", [&] { popup.setPitchOffset (20); }, false },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto before = popup.paints;
        step.change();

        // Posted: nothing is painted from within the call.
        EXPECT_EQ (popup.paints, before);

        if (step.repaints)
        {
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return popup.paints > before; }, 5000));
            test::pumpMessages (100);
            EXPECT_EQ (popup.paints, before + 1);
        }
        else
        {
            test::pumpMessages (200);
            EXPECT_EQ (popup.paints, before);
        }
    }

    // A repaint still in the queue when the popup goes finds nothing.
    {
        CountingTuner brief (*device);
        brief.setNote (2);
    }
    test::pumpMessages (50);
}

TEST_F (TunerPopup, ClosingSwitchesThePedalsTunerOffUnlessThePedalReportedItOff)
{
    openFully();
    device->toggleTuner (nullptr);
    ASSERT_NE (tuner(), nullptr);
    ASSERT_NO_FATAL_FAILURE (settle());
    EXPECT_TRUE (pedal->isTunerOn());

    // Dismissed by the user: the pedal's tuner goes off.
    cmn::CallOutDialog::dismiss (callOutOfPopup());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->getPopup() == nullptr && ! device->isTunerOn(); }));
    ASSERT_NO_FATAL_FAILURE (settle());
    EXPECT_FALSE (pedal->isTunerOn());
    EXPECT_EQ (tunerOffRequests(), 1);

    // The pedal switches its tuner off itself: the popup goes and nothing is sent back.
    test::pumpMessages (dori::ZxNDevice::tunerReopenGuardMs + 100);
    device->toggleTuner (nullptr);
    ASSERT_NE (tuner(), nullptr);
    ASSERT_NO_FATAL_FAILURE (settle());
    pedal->clearLog();

    sendSystemReport (0x0C);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->getPopup() == nullptr && ! device->isTunerOn(); }));
    test::pumpMessages (200);
    EXPECT_EQ (tunerOffRequests(), 0);
}

TEST_F (TunerPopup, TheReopenGuardRunsOnTheDevicesSteadyClockNotOnTheWallClock)
{
    openFully();

    // The devices' clock stands still unless the test moves it: only it may open the guard.
    std::atomic<juce::uint32> now{ 5000000 };
    dori::KivClock::setSource ([&] { return now.load(); });

    device->toggleTuner (nullptr);
    ASSERT_NE (tuner(), nullptr);
    device->toggleTuner (nullptr);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->getPopup() == nullptr; }));

    // However long the wall clock says it has been, the steady clock has not moved: refused.
    test::pumpMessages (dori::ZxNDevice::tunerReopenGuardMs + 100);
    device->toggleTuner (nullptr);
    EXPECT_EQ (device->getPopup(), nullptr);
    sendSystemReport (0x0B);
    test::pumpMessages (200);
    EXPECT_EQ (device->getPopup(), nullptr);

    // The steady clock past the guard, the wall clock barely: it opens at once.
    now += (juce::uint32)dori::ZxNDevice::tunerReopenGuardMs - 1;
    device->toggleTuner (nullptr);
    EXPECT_EQ (device->getPopup(), nullptr);
    now += 2;
    device->toggleTuner (nullptr);
    EXPECT_NE (tuner(), nullptr);
}

TEST_F (TunerPopup, SnapshotsShowTheDialWithoutANoteInTuneAndOffInBothThemes)
{
    openFully();

    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;

    struct Pose
    {
        const char* name;
        int note, position;
    };

    for (auto* lf : { static_cast<cmn::BaseLookAndFeel*> (&light), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        lf->updateDerivedColours();
        juce::LookAndFeel::setDefaultLookAndFeel (lf);

        for (const auto& pose : { Pose{ "no-note", 12, 0 }, Pose{ "in-tune", 0, 7 }, Pose{ "flat", 5, 2 },
                                  Pose{ "sharp", 11, 12 }, Pose{ "far-sharp", 9, 15 } })
        {
            dori::ZxNTunerPopup popup (*device);
            popup.setNote (pose.note);
            popup.setPitchOffset (pose.position);
            const auto image = snapshotOf (popup);

            // The border is the window's background; the centre segment, above the dial's middle, is filled in
            // the dial's colour only in tune.
            EXPECT_EQ (image.getPixelAt (2, 2), lf->windowBackgroundColour) << pose.name;
            EXPECT_EQ (image.getPixelAt (200, 50) == juce::Colour (52, 59, 61), pose.position == 7) << pose.name;

            writeSnapshot (image, juce::String ("tuner-popup-") + pose.name + (lf->isDarkTheme() ? "-dark" : "-light"));
        }
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    test::pumpMessages (50);
}

} // namespace
} // namespace test
