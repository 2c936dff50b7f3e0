/*
 * Measures peak levels of pushed audio and shows them in meters. Pushes copy samples into one ring
 * per channel and signal an event; a thread shared by all started watchers then takes blocks from
 * the rings and updates each channel's level and clip flag. Meters don't get called by that
 * thread: they poll getLevel from a timer and repaint on a visible change. Rings, levels and the
 * shared thread exist only between start and stop, which the first and last meter or setActive
 * trigger.
 */
#include "common/panels/LevelWatcher.h"
#include "common/app/AppBase.h"

namespace cmn
{

namespace
{
// Applied once per sample, so a level halves after about 8,150 samples, roughly 0.17 s at 48 kHz.
constexpr float decay = 0.999915f;
constexpr double floorLevel = 0.001;

std::mutex clockLock;
std::function<juce::int64()> clockFunction;

juce::int64 nowMs()
{
    // The clock runs with the lock held, so a clock function must not call setClock or it would
    // deadlock. An empty function falls back to the system time.
    std::lock_guard<std::mutex> lock (clockLock);
    return clockFunction ? clockFunction() : juce::Time::currentTimeMillis();
}
} // namespace

//==============================================================================
/** The one thread that computes every started watcher's levels, woken by pushes. */
class LevelWatcher::CalcTread : public juce::Thread
{
public:
    CalcTread()
        : juce::Thread ("LevelWatcher")
    {
    }

    void run() override
    {
        for (;;)
        {
            // Waits without a timeout, so ending the thread takes a signal as well as the exit
            // flag.
            event.wait (-1);

            if (threadShouldExit())
                return;

            // Held for the whole pass, so a watcher that has been taken off the list under this
            // lock is no longer being processed.
            const juce::ScopedLock sl (lock);

            for (auto* watcher : watchers)
                watcher->processOneBlock();
        }
    }

    juce::WaitableEvent event;
    juce::CriticalSection lock;
    juce::Array<LevelWatcher*> watchers;
};

namespace
{
// Made by the first watcher that starts, deleted by the last that stops; only the message thread starts and
// stops watchers, while pushes only signal the event they were given.
std::unique_ptr<LevelWatcher::CalcTread> sharedThread;
} // namespace

bool LevelWatcher::isThreadRunning()
{
    return sharedThread != nullptr;
}

void LevelWatcher::setClock (std::function<juce::int64()> clock)
{
    std::lock_guard<std::mutex> lock (clockLock);
    clockFunction = std::move (clock);
}

//==============================================================================
LevelWatcher::LevelWatcher (const juce::String& n, int channels)
    : name (n)
    , numChannels (juce::jlimit (0, maxChannels, channels))
{
}

LevelWatcher::~LevelWatcher()
{
    if (isActive())
    {
        active = 0;
        stop();
    }

    // Clears each meter's pointer to this watcher, so a meter that outlives it won't call
    // removeMeter on a dead object.
    for (auto* meter : meters)
        meter->watcherGone();

    meters.clear();
}

void LevelWatcher::start()
{
    // The arrays must exist before the watcher joins the list below, because the thread may
    // process it at once. At least one element is made even with no channels.
    levels = std::make_unique<Level[]> ((size_t)juce::jmax (1, numChannels));
    rings = std::make_unique<Ring[]> ((size_t)juce::jmax (1, numChannels));

    if (sharedThread == nullptr)
    {
        sharedThread = std::make_unique<CalcTread>();
        sharedThread->startThread();
    }

    const juce::ScopedLock sl (sharedThread->lock);
    sharedThread->watchers.addIfNotAlreadyThere (this);
    notifyEvent = &sharedThread->event;
}

void LevelWatcher::stop()
{
    // Cleared first so that later pushes find no event to signal, as the event goes away with the
    // thread.
    notifyEvent = nullptr;

    if (sharedThread != nullptr)
    {
        bool last = false;

        {
            // This scope ends before the thread is stopped: the thread may be waiting for the
            // lock, and the lock is destroyed together with the thread object.
            const juce::ScopedLock sl (sharedThread->lock);
            sharedThread->watchers.removeFirstMatchingValue (this);
            last = sharedThread->watchers.isEmpty();
        }

        if (last)
        {
            // The flag is set before the signal, so the woken thread sees it and returns instead
            // of starting another pass.
            sharedThread->signalThreadShouldExit();
            sharedThread->event.signal();
            sharedThread->stopThread (100);
            sharedThread.reset();
        }
    }

    // Freed only after the watcher has left the list, since processOneBlock reads both arrays.
    levels.reset();
    rings.reset();
}

void LevelWatcher::signal()
{
    if (auto* event = notifyEvent)
        event->signal();
}

// Appends as many samples as fit and drops the rest, so a push doesn't wait for the reader.
void LevelWatcher::copyIn (int channel, const float* samples, int count)
{
    auto& ring = rings[(size_t)channel];
    const auto read = ring.readIndex.load();
    auto write = ring.writeIndex.load();
    // Adding ringSize keeps the difference positive after a wrap: in a ring of 8 with write at 2
    // and read at 6, 4 slots are used and 3 are free. One slot stays empty because equal indexes
    // mean an empty ring.
    const auto used = (write - read + ringSize) % ringSize;
    const auto room = ringSize - 1 - used;
    const auto n = juce::jmin (room, count);

    for (int i = 0; i < n; ++i)
    {
        ring.data[write] = samples[i];
        write = (write + 1) % ringSize;
    }

    // Published after the samples are in place, so the reader doesn't reach slots that are still
    // unfilled.
    ring.writeIndex.store (write);
}

void LevelWatcher::pushSamples (const juce::AudioBuffer<float>& buffer)
{
    if (! isActive() || buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    for (auto ch = juce::jmin (buffer.getNumChannels(), numChannels); --ch >= 0;)
    {
        // Lets the next markSilent reset the channels again.
        silent = false;
        copyIn (ch, buffer.getReadPointer (ch), buffer.getNumSamples());
        signal();
    }
}

void LevelWatcher::pushChannelSamples (const float* samples, int count, int channel)
{
    silent = false;

    if (isActive() && juce::isPositiveAndBelow (channel, numChannels) && samples != nullptr && count > 0)
    {
        copyIn (channel, samples, count);
        signal();
    }
}

void LevelWatcher::resetChannel (int channel)
{
    if (! isActive() || ! juce::isPositiveAndBelow (channel, numChannels) || levels == nullptr)
        return;

    auto& level = levels[(size_t)channel];

    if (level.level.load() == 0.0)
        return;

    // Moving the read index up to the write index discards queued samples, which would otherwise
    // raise the level again after the reset.
    rings[(size_t)channel].readIndex.store (rings[(size_t)channel].writeIndex.load());
    level.level = 0.0;
    level.clip = false;
    level.clipTimeMs = 0;
}

void LevelWatcher::markSilent()
{
    // Only the first call after a push does the reset; repeated calls return here.
    if (silent.exchange (true))
        return;

    for (int ch = 0; ch < numChannels; ++ch)
        resetChannel (ch);

    signal();
}

double LevelWatcher::getLevel (int channel, bool& clip) const
{
    if (isActive() && levels != nullptr && juce::isPositiveAndBelow (channel, numChannels))
    {
        clip = levels[(size_t)channel].clip.load();
        return levels[(size_t)channel].level.load();
    }

    clip = false;
    return 0.0;
}

// Runs on the shared thread with its lock held. It takes at most one block per channel each time;
// what remains in the ring waits for the next signal.
void LevelWatcher::processOneBlock()
{
    if (levels == nullptr || rings == nullptr)
        return;

    float block[blockSize];

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& ring = rings[(size_t)ch];
        auto read = ring.readIndex.load();
        const auto available = (ring.writeIndex.load() - read + ringSize) % ringSize;

        // A partial block stays queued until later pushes complete it.
        if (available < blockSize)
            continue;

        for (int i = 0; i < blockSize; ++i)
        {
            block[i] = ring.data[read];
            read = (read + 1) % ringSize;
        }

        // Moved on only after the block is copied out, so a push can't overwrite samples still
        // being read.
        ring.readIndex.store (read);

        auto& record = levels[(size_t)ch];
        auto level = record.level.load();

        // A louder sample sets the level at once, and others let it decay. At or below the floor
        // it drops to exactly 0 rather than shrinking for ever: after a peak of 0.5, the next
        // quiet sample gives 0.4999575.
        for (auto s : block)
        {
            const auto v = (double)std::abs (s);

            if (v > level)
                level = v;
            else if (level > floorLevel)
                level *= (double)decay;
            else
                level = 0.0;
        }

        record.level = level;
        const auto now = nowMs();

        // The level left at the end of the block decides. Each block that ends above 1.0 renews
        // the time, so the hold counts from the last such block; exactly 1.0 is not a clip.
        if (level > 1.0)
        {
            record.clip = true;
            record.clipTimeMs = now;
        }
        else if (record.clip.load() && now - record.clipTimeMs > clipHoldMs)
        {
            record.clip = false;
            record.clipTimeMs = 0;
        }
    }
}

// The watcher keeps only a plain pointer to the meter and never deletes it, so that is up to the
// caller. Attaching the first meter also starts the watcher.
LevelWatcher::MeterComp* LevelWatcher::createMeter (const juce::Colour& background, double maxDb, double spare,
                                                    double minDb)
{
    auto* meter = new MeterComp (background, numChannels, maxDb, spare, minDb);
    meter->setWantsKeyboardFocus (false);
    meter->setWatcher (this);
    return meter;
}

void LevelWatcher::addMeter (MeterComp* meter)
{
    if (meter == nullptr || meters.contains (meter))
        return;

    meters.add (meter);

    // Only the first meter starts the watcher, and not if setActive already did. The active flag
    // is set after start, since pushes test it before they use the rings.
    if (meters.size() == 1 && ! isActive())
    {
        start();
        active = 1;
    }
}

void LevelWatcher::removeMeter (MeterComp* meter)
{
    if (! meters.contains (meter))
        return;

    meters.removeFirstMatchingValue (meter);

    // The last meter to leave stops the watcher, even one that setActive started.
    if (meters.isEmpty() && isActive())
    {
        active = 0;
        stop();
    }
}

// Works independently of the meters: switching off leaves them attached, and they then read level
// 0 without a clip.
void LevelWatcher::setActive (bool shouldBeActive)
{
    if (shouldBeActive == isActive())
        return;

    if (shouldBeActive)
    {
        start();
        active = 1;
    }
    else
    {
        active = 0;
        stop();
    }
}

//==============================================================================
LevelWatcher::MeterComp::MeterComp (const juce::Colour& bg, int channels, double maxDb, double spare, double minDb)
    : background (bg)
    , numChannels (channels)
    , horizontalSlider (true, {}, maxDb, spare, minDb)
    , verticalSlider (false, {}, maxDb, spare, minDb)
{
    // Added hidden; resized makes the one that fits the shape visible once sliders are wanted.
    addChildComponent (horizontalSlider);
    addChildComponent (verticalSlider);
    horizontalSlider.addListener (this);
    verticalSlider.addListener (this);
}

LevelWatcher::MeterComp::~MeterComp()
{
    stopTimer();

    if (watcher != nullptr)
        watcher->removeMeter (this);
}

// Called from the watcher's destructor while it walks its meter list, so this must not call
// removeMeter.
void LevelWatcher::MeterComp::watcherGone()
{
    watcher = nullptr;
    horizontalSlider.setName ({});
    verticalSlider.setName ({});
    stopTimer();
}

void LevelWatcher::MeterComp::setWatcher (LevelWatcher* newWatcher)
{
    if (newWatcher == watcher)
        return;

    // Must happen before the pointer is replaced, or the old watcher would keep this meter in its
    // list.
    if (watcher != nullptr)
        watcher->removeMeter (this);

    horizontalSlider.setName ({});
    verticalSlider.setName ({});
    watcher = newWatcher;

    if (watcher == nullptr)
    {
        stopTimer();
        return;
    }

    watcher->addMeter (this);
    horizontalSlider.setName (watcher->getName());
    verticalSlider.setName (watcher->getName());

    // A hidden meter doesn't poll; paint starts the timer when it is first drawn.
    if (isVisible())
        startTimer (50);
}

void LevelWatcher::MeterComp::setGainSliderValueDB (float dB, juce::NotificationType notification)
{
    const auto tenth = [] (double d) { return juce::roundToInt (d * 10.0); };

    // Compared in whole tenths of a dB: -6.04 and -6.0 both give -60, so such a change is ignored
    // and nobody is notified.
    if (tenth (dB) == tenth (horizontalSlider.getGainDB()) && tenth (dB) == tenth (verticalSlider.getGainDB()))
        return;

    // Both sliders are set silently so that listeners hear of the change once, from the message
    // below, and not once per slider.
    horizontalSlider.setGainDB (juce::dontSendNotification, dB);
    verticalSlider.setGainDB (juce::dontSendNotification, dB);

    if (notification == juce::dontSendNotification)
        return;

    // Read back from the slider, so listeners get the value after it was limited to the slider's
    // range.
    const auto value = horizontalSlider.getGainDB();
    juce::WeakReference<MeterComp> self (this);
    juce::MessageManager::callAsync (
        [self, value]
        {
            if (auto* meter = self.get())
                meter->callListeners ([meter, value] (Listener& l) { l.meterGainChanged (meter, value); });
        });
}

float LevelWatcher::MeterComp::getGainDB() const
{
    return horizontalSlider.getGainDB();
}

void LevelWatcher::MeterComp::setShowSliders (bool show)
{
    if (show == showSliders)
        return;

    showSliders = show;

    if (show)
    {
        resized();
    }
    else
    {
        horizontalSlider.setVisible (false);
        verticalSlider.setVisible (false);
    }
}

double LevelWatcher::MeterComp::getShownLevel (int channel) const
{
    return juce::isPositiveAndBelow (channel, (int)shownLevels.size()) ? shownLevels[(size_t)channel] : 0.0;
}

void LevelWatcher::MeterComp::addListener (Listener* l)
{
    listeners.addIfNotAlreadyThere (l);
}

void LevelWatcher::MeterComp::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

template<typename Function>
void LevelWatcher::MeterComp::callListeners (Function&& f)
{
    // The index is checked again on each turn because a listener may remove itself or others while
    // being called.
    for (auto i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            f (*listeners.getUnchecked (i));
}

void LevelWatcher::MeterComp::gainChanged (GainSlider*, float dB)
{
    callListeners ([this, dB] (Listener& l) { l.meterGainChanged (this, dB); });
}

void LevelWatcher::MeterComp::gainDragStarted (GainSlider*, float dB)
{
    callListeners ([this, dB] (Listener& l) { l.meterGainDragStarted (this, dB); });
}

void LevelWatcher::MeterComp::gainDragEnded (GainSlider*, float startDb, float endDb)
{
    callListeners ([this, startDb, endDb] (Listener& l) { l.meterGainDragEnded (this, startDb, endDb); });
}

void LevelWatcher::MeterComp::mouseDown (const juce::MouseEvent& e)
{
    // The event is copied because the reference ends with this call, while the listeners are told
    // from a later message.
    juce::WeakReference<MeterComp> self (this);
    const auto copy = e;
    juce::MessageManager::callAsync (
        [self, copy]
        {
            if (auto* meter = self.get())
                meter->callListeners ([meter, &copy] (Listener& l) { l.meterClicked (meter, copy); });
        });
}

juce::String LevelWatcher::MeterComp::getTooltip()
{
    if (horizontalSlider.isVisible())
        return horizontalSlider.getTextFromValue (horizontalSlider.getValue());

    return {};
}

void LevelWatcher::MeterComp::timerCallback()
{
    // The timer stops itself when the meter is not showing, and paint starts it again. Zeroing the
    // levels keeps old ones from appearing on return.
    if (! isShowing() || watcher == nullptr)
    {
        std::fill (shownLevels.begin(), shownLevels.end(), 0.0);
        stopTimer();
        return;
    }

    const auto channels = watcher->getNumChannels();

    if ((int)shownLevels.size() != channels)
    {
        shownLevels.assign ((size_t)channels, 0.0);
        shownClips.assign ((size_t)channels, false);
    }

    auto changed = false;

    for (int ch = 0; ch < channels; ++ch)
    {
        bool clip = false;
        const auto level = watcher->getLevel (ch, clip);

        // Compared with the last shown level, not the last polled one, so slow drifts add up: from
        // 0.500, a level of 0.504 is skipped but 0.506 is drawn.
        if (std::abs (level - shownLevels[(size_t)ch]) > 0.005 || clip != shownClips[(size_t)ch])
        {
            shownLevels[(size_t)ch] = level;
            shownClips[(size_t)ch] = clip;
            changed = true;
        }
    }

    if (changed)
        repaint();
}

void LevelWatcher::MeterComp::resized()
{
    if (! showSliders)
        return;

    // A square meter counts as vertical, here and in paint, so slider and bars agree.
    const auto horizontal = getWidth() > getHeight();
    auto& shown = horizontal ? horizontalSlider : verticalSlider;
    auto& hidden = horizontal ? verticalSlider : horizontalSlider;
    shown.setBounds (getLocalBounds());
    shown.setVisible (true);
    hidden.setVisible (false);
}

void LevelWatcher::MeterComp::paint (juce::Graphics& g)
{
    // Restarts the polling that timerCallback ended while the meter was out of view.
    if (watcher != nullptr && ! isTimerRunning())
        startTimer (50);

    auto& lf = AppBase::getLookAndFeel();

    if (isOpaque())
        g.fillAll (background);

    const auto w = getWidth(), h = getHeight();
    const auto horizontal = w > h;
    const auto t = showSliders ? lf.getSliderThumbRadius (horizontalSlider) : 0;
    juce::Rectangle<int> area (0, 0, w, h);

    if (horizontal)
    {
        const auto m = juce::roundToInt (0.3f * (float)AppBase::getFontHeightUnit());

        if (showSliders)
        {
            // With a height of 40, t of 8, two channels and m of 5, k is 24, the larger of 24 and
            // 16, within the limit of 30; the bars then start at y = 8.
            const auto k = juce::jmin (juce::jmax (h - 2 * t, t * numChannels), h - 2 * m);
            area = { 0, (h - k) / 2, w, k };
            area = area.withTrimmedLeft (t / 2).withTrimmedRight (t / 2);
        }
        else
        {
            area = area.reduced (0, m);
        }
    }
    else
    {
        if (showSliders)
        {
            const auto k = juce::jmax (w - 2 * t, t * numChannels);
            // If the channels need more than the width, the whole width is used, which avoids a
            // negative x.
            area = k < w ? juce::Rectangle<int> ((w - k) / 2, 0, k, h) : juce::Rectangle<int> (0, 0, w, h);
            area = area.withTrimmedTop (t / 2).withTrimmedBottom (t / 2);
        }
        else
        {
            const auto m = juce::roundToInt (0.4f * (float)AppBase::getCharWidthUnit());

            // Narrow meters keep their full width; the margin is taken only if more than 6 pixels
            // remain.
            if (w > 2 * m + 6)
                area = area.reduced (m, 0);
        }
    }

    // The outline takes a pixel on each side, so more than 2 are needed for any inside. No
    // channels must end here too, as the count divides below.
    if (area.getWidth() < 1 || area.getHeight() < 1 || area.getWidth() <= 2 || area.getHeight() <= 2 ||
        numChannels <= 0)
        return;

    g.setColour (lf.barBackgroundColour);
    g.fillRect (area);
    g.setColour (lf.outlineColour);
    g.drawRect (area, 1);

    const auto inner = area.reduced (1);
    const auto depth = horizontal ? inner.getHeight() : inner.getWidth();
    // A fifth of each channel's share is gap: with a depth of 40 and two channels, gap is 4 and
    // bar 16, so the bars start at 2 and 22.
    const auto gap = juce::roundToInt ((float)(depth / numChannels) * 0.2f);
    const auto bar = (depth - numChannels * gap) / numChannels;
    auto pos = gap / 2;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // The shown arrays are empty until the first timer tick and follow the watcher's channel
        // count, not this meter's, so each index is checked.
        const auto level = juce::isPositiveAndBelow (ch, (int)shownLevels.size()) ? shownLevels[(size_t)ch] : 0.0;
        const auto clip = juce::isPositiveAndBelow (ch, (int)shownClips.size()) && shownClips[(size_t)ch];

        if (horizontal)
            lf.drawMeterBar (g, inner.getX(), inner.getY() + pos, inner.getWidth(), bar, level, clip, false);
        else
            lf.drawMeterBar (g, inner.getX() + pos, inner.getY(), bar, inner.getHeight(), level, clip, false);

        pos += bar + gap;
    }
}

} // namespace cmn
