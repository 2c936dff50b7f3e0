/*
 * Checks how the gain slider snaps and labels decibel values, and how the level watcher turns
 * blocks of samples into a decaying level with a clip flag. Samples are pushed from the test and
 * computed on a thread shared by the watchers, so results are polled until they appear. That
 * thread runs only while a meter is attached to a watcher, which is why the level tests create a
 * meter they do not otherwise use. Time for the clip hold comes from a counter in the fixture that
 * a test moves by hand.
 */
#include "common/panels/GainSlider.h"
#include "common/panels/LevelWatcher.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace
{

struct SnapCase
{
    double minDb;
    double attemptedDb;
    const char* shown;
};

class GainSliderText : public ::testing::TestWithParam<SnapCase>
{
};

/** Waits until the watcher's level of the channel satisfies the condition (the shared thread computes it). */
bool levelBecomes (cmn::LevelWatcher& watcher, int channel, const std::function<bool (double, bool)>& condition)
{
    // Polls on the test's own thread while messages are pumped and gives up after the limit, so a
    // false result means the condition was not seen in time. A value that holds only briefly
    // between two polls can be missed.
    return test::pumpMessagesUntil (
        [&]
        {
            bool clip = false;
            const auto level = watcher.getLevel (channel, clip);
            return condition (level, clip);
        },
        5000);
}

class LevelWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock captures the fixture, so TearDown has to remove it; left in place it would
        // read a destroyed counter in a later test.
        cmn::LevelWatcher::setClock ([this] { return now.load(); });
    }

    void TearDown() override { cmn::LevelWatcher::setClock (nullptr); }

    static std::vector<float> block (float value, int count = cmn::LevelWatcher::blockSize)
    {
        return std::vector<float> ((size_t)count, value);
    }

    // Atomic because the clock may be read on the shared thread while the test moves it on.
    std::atomic<juce::int64> now{ 1000000 };
};

} // namespace

TEST_P (GainSliderText, SnapsAttemptedValuesAndShowsThem)
{
    const auto& c = GetParam();
    cmn::GainSlider slider (true, "gain", 6.0, 0.0, c.minDb);
    // valueOf turns decibels into the slider's own scale, and snapping in drag mode then treats
    // the value as one the user has dragged to.
    const auto snapped = slider.snapValue (slider.valueOf (c.attemptedDb), juce::Slider::absoluteDrag);
    EXPECT_EQ (slider.getTextFromValue (snapped), juce::String (c.shown)) << c.attemptedDb << " dB";
}

// Values close to zero snap to it: -0.14 does, -0.2 does not. Others are rounded to one decimal,
// so 3.46 shows as +3.5. Values below the minimum are held there, and a minimum of -100 reads as
// -inf while one of -60 keeps its number.
INSTANTIATE_TEST_SUITE_P (GainSlider, GainSliderText,
                          ::testing::Values (SnapCase{ -100.0, 0.05, "0 dB" }, SnapCase{ -100.0, -0.14, "0 dB" },
                                             SnapCase{ -100.0, -0.2, "-0.2 dB" }, SnapCase{ -100.0, 3.46, "+3.5 dB" },
                                             SnapCase{ -100.0, -12.0, "-12.0 dB" },
                                             SnapCase{ -60.0, -61.0, "-60.0 dB" }, SnapCase{ -100.0, -101.0, "-inf" }));

TEST (GainSlider, ResetsToZeroDecibelsAfterADoubleClickHasBeenHandled)
{
    cmn::GainSlider slider (false, "gain", 6.0, 0.0, -60.0);
    slider.setGainDB (juce::dontSendNotification, -12.0f);
    const auto e = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0, &slider,
                                     &slider, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 2, false);
    slider.mouseDoubleClick (e);
    // The handler only posts the reset, so the old gain must still be there when it returns; after
    // pumping, 0 dB is a linear factor of 1.
    EXPECT_NEAR (slider.getGainDB(), -12.0f, 0.01f);
    test::pumpMessages (30);
    EXPECT_NEAR (slider.getGainDB(), 0.0f, 0.01f);
    EXPECT_NEAR (slider.getGainLinear(), 1.0f, 0.001f);
}

TEST_F (LevelWatcherTest, ComputesOnlyFullBlocksOfSamples)
{
    cmn::LevelWatcher watcher ("in", 2);
    std::unique_ptr<cmn::LevelWatcher::MeterComp> meter (watcher.createMeter (juce::Colours::black, 6, 0, -60));

    // One sample short of a block: the level has to stay at 0 however long the thread is given.
    const auto samples = block (0.5f, 1023);
    watcher.pushChannelSamples (samples.data(), 1023, 0);
    test::pumpMessages (100);
    bool clip = true;
    EXPECT_EQ (watcher.getLevel (0, clip), 0.0);

    const float one = 0.5f;
    // Completes the block of 1024 together with the 1023 samples already waiting. Even a decay
    // over the whole block would leave 0.5 * 0.917, about 0.458, hence the lower bound of 0.45.
    watcher.pushChannelSamples (&one, 1, 0);
    // A held level decays sample by sample unless a sample reaches above it.
    EXPECT_TRUE (levelBecomes (watcher, 0, [] (double level, bool) { return level > 0.45 && level < 0.5; }));

    // Starts as true so that the call is seen to clear it: a channel the watcher does not have
    // gives level 0 and no clip.
    bool outOfRange = true;
    EXPECT_EQ (watcher.getLevel (16, outOfRange), 0.0);
    EXPECT_FALSE (outOfRange);
}

TEST_F (LevelWatcherTest, SetsClipByTheLevelAtTheBlocksEndAndHoldsItForTwoSeconds)
{
    cmn::LevelWatcher watcher ("in", 1);
    std::unique_ptr<cmn::LevelWatcher::MeterComp> meter (watcher.createMeter (juce::Colours::black, 6, 0, -60));

    // A peak at the start of a block has decayed below full scale by its end: no clip.
    auto early = block (0.0f);
    // After the 1023 samples that follow, the peak has decayed to about 1.01 * 0.917 = 0.926,
    // which is the range waited for below.
    early[0] = 1.01f;
    watcher.pushChannelSamples (early.data(), (int)early.size(), 0);
    ASSERT_TRUE (levelBecomes (watcher, 0, [] (double level, bool) { return level > 0.9 && level < 0.95; }));
    bool clip = true;
    watcher.getLevel (0, clip);
    EXPECT_FALSE (clip);

    // The same peak among the block's last samples sets it.
    auto late = block (0.0f);
    late.back() = 1.01f;
    watcher.pushChannelSamples (late.data(), (int)late.size(), 0);
    ASSERT_TRUE (levelBecomes (watcher, 0, [] (double, bool c) { return c; }));

    const auto quiet = block (0.1f);
    // The clock is moved before the push, so the block is computed at the new time, 1900 ms after
    // the clip. The next step makes it 2100 ms, past the hold. The quiet samples stay below the
    // decaying level and cannot renew the clip.
    now += 1900;
    watcher.pushChannelSamples (quiet.data(), (int)quiet.size(), 0);
    test::pumpMessages (100);
    watcher.getLevel (0, clip);
    EXPECT_TRUE (clip) << "held for 2000 ms";

    now += 200;
    watcher.pushChannelSamples (quiet.data(), (int)quiet.size(), 0);
    EXPECT_TRUE (levelBecomes (watcher, 0, [] (double, bool c) { return ! c; }));
}

TEST_F (LevelWatcherTest, DecaysPerSampleAndSnapsToZero)
{
    cmn::LevelWatcher watcher ("in", 1);
    std::unique_ptr<cmn::LevelWatcher::MeterComp> meter (watcher.createMeter (juce::Colours::black, 6, 0, -60));

    auto first = block (0.0f);
    // As the last sample of its block it has no time to decay, so the level can be compared with
    // exactly 1.0.
    first.back() = 1.0f;
    watcher.pushChannelSamples (first.data(), (int)first.size(), 0);
    ASSERT_TRUE (levelBecomes (watcher, 0, [] (double level, bool) { return level == 1.0; }));

    const auto silence = block (0.0f);
    watcher.pushChannelSamples (silence.data(), (int)silence.size(), 0);
    // The factor is written as a float and then widened, to match a decay computed with a float
    // factor; over 1024 samples it comes to about 0.917.
    const auto expected = std::pow ((double)0.999915f, 1024.0);
    EXPECT_TRUE (levelBecomes (watcher, 0, [&] (double level, bool) { return std::abs (level - expected) < 1.0e-4; }));

    // One block per push, each waited for (the thread takes one block per wake-up): about 80 blocks take
    // the level from 1 down to the floor, where it snaps to 0.
    auto blocks = 1;
    bool clip = false;

    while (watcher.getLevel (0, clip) > 0.0 && blocks < 200)
    {
        // Seeing the level fall below this value proves that the pushed block was computed, so no
        // two blocks are ever waiting at once.
        const auto before = watcher.getLevel (0, clip);
        watcher.pushChannelSamples (silence.data(), (int)silence.size(), 0);
        ASSERT_TRUE (levelBecomes (watcher, 0, [before] (double level, bool) { return level < before; }));
        ++blocks;
    }

    // Each block leaves about 0.917 of the level, so 79 blocks leave about 0.00103 and 80 about
    // 0.00095.
    EXPECT_NEAR (blocks, 80, 2);
    EXPECT_TRUE (levelBecomes (watcher, 0, [] (double level, bool) { return level == 0.0; }));
}

TEST_F (LevelWatcherTest, SharesOneThreadMadeByTheFirstWatcherAndGoneWithTheLast)
{
    // Depends on earlier tests having released their meters; a thread left over would make the
    // later checks meaningless.
    ASSERT_FALSE (cmn::LevelWatcher::isThreadRunning());

    cmn::LevelWatcher a ("a", 1), b ("b", 2);
    std::unique_ptr<cmn::LevelWatcher::MeterComp> meterA (a.createMeter (juce::Colours::black, 6, 0, -60));
    EXPECT_TRUE (cmn::LevelWatcher::isThreadRunning());
    std::unique_ptr<cmn::LevelWatcher::MeterComp> meterB (b.createMeter (juce::Colours::black, 6, 0, -60));
    EXPECT_EQ (meterB->getHorizontalSlider().getName(), "b");

    meterA.reset();
    EXPECT_TRUE (cmn::LevelWatcher::isThreadRunning()) << "b still runs";
    // Detaching counts like deleting: both watchers still exist here, yet without an attached
    // meter the thread ends, and the slider loses the name it took from its watcher.
    meterB->setWatcher (nullptr);
    EXPECT_FALSE (cmn::LevelWatcher::isThreadRunning());
    EXPECT_TRUE (meterB->getHorizontalSlider().getName().isEmpty());

    meterB->setWatcher (&b);
    EXPECT_TRUE (cmn::LevelWatcher::isThreadRunning()) << "made again";
}

TEST_F (LevelWatcherTest, AWatcherDeletedBeforeItsMeterLeavesTheMeterDetached)
{
    // Declared outside the inner scope so that it outlives the watcher, the reverse of the order
    // in the other tests.
    std::unique_ptr<cmn::LevelWatcher::MeterComp> meter;

    {
        cmn::LevelWatcher watcher ("in", 2);
        meter.reset (watcher.createMeter (juce::Colours::black, 6, 0, -60));
        meter->setSize (200, 20);
    }

    EXPECT_EQ (meter->getWatcher(), nullptr);
    EXPECT_FALSE (cmn::LevelWatcher::isThreadRunning());

    juce::Image image (juce::Image::ARGB, 200, 20, true);
    juce::Graphics g (image);
    // Paints straight into an image, so no window is needed. The size set earlier matters, since
    // an empty meter would have nothing to paint.
    meter->paintEntireComponent (g, false); // reads no freed record
    meter.reset();                          // and tells no freed watcher
}
