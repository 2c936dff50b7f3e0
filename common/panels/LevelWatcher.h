#pragma once

#include "common/panels/GainSlider.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace cmn
{

/** Turns blocks of samples, pushed from any thread, into a peak level with a slow decay and a clip flag per
    channel. The levels are computed on one background thread ("LevelWatcher") shared by every watcher of the
    process: the first watcher that starts makes it, the last that stops deletes it. A watcher runs while
    at least one meter is attached.
*/
class LevelWatcher
{
public:
    class MeterComp;
    class CalcTread;

    static constexpr int maxChannels = 16;
    static constexpr int blockSize = 1024;
    static constexpr int ringSize = 2049;
    static constexpr int clipHoldMs = 2000;

    LevelWatcher (const juce::String& name, int numChannels);
    virtual ~LevelWatcher();

    void pushSamples (const juce::AudioBuffer<float>& buffer);
    void pushChannelSamples (const float* samples, int count, int channel);
    void resetChannel (int channel);
    void markSilent();

    virtual double getLevel (int channel, bool& clip) const;

    MeterComp* createMeter (const juce::Colour& background, double maxDb, double spare, double minDb);
    void addMeter (MeterComp* meter);
    void removeMeter (MeterComp* meter);
    void setActive (bool shouldBeActive);
    bool isActive() const { return active.load() != 0; }

    const juce::String& getName() const { return name; }
    int getNumChannels() const { return numChannels; }

    /** Whether the shared thread exists now. */
    static bool isThreadRunning();

    /** The clock in milliseconds that the clip hold reads; tests replace it, null puts the system's back. */
    static void setClock (std::function<juce::int64()> clock);

protected:
    virtual void start();
    virtual void stop();

private:
    friend class CalcTread;

    struct Ring
    {
        float data[ringSize] = {};
        std::atomic<int> writeIndex{ 0 }, readIndex{ 0 };
    };

    struct Level
    {
        std::atomic<double> level{ 0.0 };
        std::atomic<bool> clip{ false };
        juce::int64 clipTimeMs = 0;
    };

    void copyIn (int channel, const float* samples, int count);
    void signal();
    void processOneBlock();

    juce::String name;
    int numChannels;
    juce::WaitableEvent* notifyEvent = nullptr;
    std::atomic<bool> silent{ false };
    std::atomic<int> active{ 0 };
    juce::Array<MeterComp*> meters;
    std::unique_ptr<Ring[]> rings;
    std::unique_ptr<Level[]> levels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelWatcher)
};

/** Shows a watcher's levels as bars, with a gain slider for its orientation when asked. */
class LevelWatcher::MeterComp
    : public juce::Component
    , private juce::Timer
    , private GainSlider::Listener
    , public juce::SettableTooltipClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void meterGainChanged (MeterComp*, float) {}
        virtual void meterGainDragStarted (MeterComp*, float) {}
        virtual void meterGainDragEnded (MeterComp*, float, float) {}
        virtual void meterClicked (MeterComp*, const juce::MouseEvent&) {}
    };

    MeterComp (const juce::Colour& background, int numChannels, double maxDb, double spare, double minDb);
    ~MeterComp() override;

    void setWatcher (LevelWatcher* watcher);
    LevelWatcher* getWatcher() const { return watcher; }
    void setGainSliderValueDB (float dB, juce::NotificationType notification);
    float getGainDB() const;
    void setShowSliders (bool show);
    GainSlider& getHorizontalSlider() { return horizontalSlider; }
    GainSlider& getVerticalSlider() { return verticalSlider; }
    double getShownLevel (int channel) const;

    void addListener (Listener*);
    void removeListener (Listener*);

    void mouseDown (const juce::MouseEvent&) override;
    juce::String getTooltip() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    friend class LevelWatcher;

    void timerCallback() override;
    void gainChanged (GainSlider*, float dB) override;
    void gainDragStarted (GainSlider*, float dB) override;
    void gainDragEnded (GainSlider*, float startDb, float endDb) override;
    void watcherGone();
    template<typename Function>
    void callListeners (Function&& f);

    juce::Colour background;
    int numChannels;
    LevelWatcher* watcher = nullptr;
    GainSlider horizontalSlider, verticalSlider;
    bool showSliders = false;
    std::vector<double> shownLevels;
    std::vector<bool> shownClips;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MeterComp)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComp)
};

} // namespace cmn
