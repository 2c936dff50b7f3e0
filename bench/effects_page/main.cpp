// The patch effects page in the program's main window, on virtual n/FOUR pedals:
//
//  (a) a knob turn on a V3i: from the input handed to the window's peer, on the knob of a row of the page, to
//      the load of the edit buffer (28 ...) arriving at the pedal. Twice: with the knob telling its changes as
//      it moves (timed from a drag step) and with "change param on release", the setting a first start writes
//      (timed from the release). The devices' clock is put forward by the edit damper's 200 ms as soon as the
//      edit road has armed the damper, so that its next tick sends the load; the program's overhead is then
//      the road up to the arming plus the tick's pass up to the load leaving. The wait for the damper's 50 ms
//      tick is shown apart (it is the damper's grain, not work), and so is a shorter run on the real clock,
//      the whole wait less the 200 ms. The overhead is split by what the window painted inside it, as the
//      turns' tail is time spent in other passes of the loop. Median and 99th percentile over the turns, each
//      at a random point of the damper's tick; every load is checked against the program's cell;
//  (b) a palette tile dragged to and fro over a full 9-unit chain on a V5i (the chain filled through the page's
//      setPreset): the frames the main window paints while the chain's 200 ms layout animation runs, as the
//      work of the loop pass that painted each (the animation's step included) and as the time between one
//      frame and the next, and the handling of each drag step; median, 99th percentile and max. The pointer
//      moves every 16 ms, as a mouse reports;
//  (c) KivPresetEffectsEditor::setPreset on the V5i with the 9-unit chain: for the same effects with new values,
//      for the same effects with the same values (what the editor view's reload after each load hands over)
//      and for other effects, and the loop pass that paints what each changed; of a new chain's cost, what making
//      its tiles and the selected effect's rows alone takes; median and 99th percentile.
//
// The dragged tile lies in a bare KivEffectsPalette put on the page, so that the drag does not depend on the
// category the side bar shows. The machine's other load shows in the tails: compare runs.
//
//   corvane-bench-effects-page [-t turns]
//
// It opens windows: run it under Xvfb (tests/support/with-xvfb.sh does). Measure a Release build.

#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNMemoryLoadDamper.h"
#include "editor/devices/nfour/ZxNMessage.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivParamInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/param_controls/KivParamEditorBase.h"
#include "editor/param_controls/KivParamEditorNum.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/patch_editor/KivEffectComp.h"
#include "editor/patch_editor/KivEffectsChain.h"
#include "editor/patch_editor/KivEffectsPalette.h"
#include "editor/patch_editor/KivPresetEffectsEditor.h"
#include "editor/shell/KivClientWnd.h"
#include "editor/shell/KivFrameWindow.h"
#include "editor/wiring/KivWiring.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "bench/support/PedalWindowProgram.h"
#include "bench/support/WindowBench.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using bench::now;
using bench::percentile;
using bench::runUntil;
using bench::sendMouse;

// The devices' clock runs ahead of the real one by what the bench lets pass.
std::atomic<juce::uint32> clockLead{ 0 };

void printRow (const char* label, const std::vector<double>& values)
{
    if (values.empty())
    {
        std::printf ("%-62s %9s\n", label, "none");
        return;
    }

    std::printf ("%-62s %9.2f %9.2f %9.2f %6d\n", label, percentile (values, 0.5), percentile (values, 0.99),
                 percentile (values, 1.0), (int)values.size());
}

void printHeader (const char* title)
{
    std::printf ("\n%s\n%-62s %9s %9s %9s %6s\n", title, "ms", "median", "99th", "max", "count");
}

/** Notes when the broadcaster's change message is delivered; where it stands among the listeners decides
    whether it hears it before or after the others.
*/
class ChangeProbe : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        if (at == 0)
            at = now();
    }

    double at = 0;
};

/** Lies over the whole window as its topmost child, never hit: it is painted last in every frame. */
class FrameProbe : public juce::Component
{
public:
    FrameProbe()
    {
        setInterceptsMouseClicks (false, false);
        setOpaque (false);
    }

    void paint (juce::Graphics& g) override
    {
        lastPaint = now();
        ++paints;

        if (noting)
        {
            const auto clip = g.getClipBounds();
            times.push_back ({ lastPaint, (double)clip.getWidth() * clip.getHeight() / (getWidth() * getHeight()) });
        }
    }

    double lastPaint = 0;
    int paints = 0;
    bool noting = false;
    /** While noting: when each frame ended, and the share of the window it painted (its clip's bounds). */
    std::vector<std::pair<double, double>> times;
};

/** The program with its main window on one fresh virtual n/FOUR pedal, its editor view shown. */
class Program : public bench::PedalWindowProgram
{
public:
    Program (const char* model, const char* firmware)
        : PedalWindowProgram (model, firmware, {},
                              [] (dori::KivClientWnd& client) {
                                  return client.getEditorManager() != nullptr &&
                                         client.getEditorManager()->getEffectsEditor() != nullptr;
                              })
    {
        if (error.isEmpty() &&
            ! runUntil ([&] { return view->getShownCell() == device->getCurrentCell() && pedal->waitUntilIdle (0); },
                        5000))
            error = "the view never showed the pedal's cell";
    }

    dori::KivPresetEffectsEditor& page() const { return *view->getEffectsEditor(); }

    /** Copies of the catalogue's visible, loaded effects of one parameter set and one slot, the rhythm aside,
        switched on, as a patch holds them.
    */
    std::vector<std::shared_ptr<dori::KivEffectInfo>> oneSlotEffects() const
    {
        std::vector<std::shared_ptr<dori::KivEffectInfo>> found;
        auto& factory = device->getEffectFactory();
        juce::Array<int> groups;
        factory->getGroupIds (groups);

        for (const auto id : groups)
            for (const auto& entry : factory->getGroup (id)->effects.effects)
                if (entry != nullptr && ! entry->isEmpty() && entry->isVisible() && entry->isLoaded() &&
                    entry->getPset() < 2 && entry->getSlotsInChain() == 1 &&
                    entry->getId() != dori::KivEffectInfo::rhythmId)
                {
                    auto copy = entry->clone();
                    copy->setOnState (1);
                    found.push_back (copy);
                }

        return found;
    }

    bool cellInPedal() const
    {
        const auto& data = device->getCellRawData (view->getShownCell());
        const auto buffer = pedal->getEditBuffer();
        return data != nullptr && buffer.getSize() == (size_t)data->size() &&
               std::memcmp (buffer.getData(), data->getRawDataPointer(), buffer.getSize()) == 0;
    }
};

bool isEditBufferLoad (const dori::VirtualZxNPedal::LogEntry& entry)
{
    const auto* data = entry.message.getRawData();
    return entry.direction == dori::VirtualZxNPedal::Direction::received && entry.message.getRawDataSize() > 5 &&
           data[0] == 0xF0 && data[4] == dori::ZxNMessage::loadEditMemoryCommand;
}

double editBufferLoadTime (dori::VirtualZxNPedal& pedal)
{
    for (const auto& entry : pedal.getLog())
        if (isEditBufferLoad (entry))
            return entry.realTime;

    return 0;
}

//==============================================================================
// (a)

void measureKnobTurns (int turns, int realClockTurns)
{
    Program program ("V3i", "2.20");

    if (program.error.isNotEmpty())
    {
        std::fprintf (stderr, "(a) %s\n", program.error.toRawUTF8());
        return;
    }

    auto& page = program.page();
    auto* pedal = program.pedal;

    // One effect with a number parameter of a wide range, the chain the pedal holds.
    int paramIndex = -1;
    dori::KivEffectInfoSet set;

    for (const auto& effect : program.oneSlotEffects())
    {
        for (int i = 0; i < effect->getNumParams() && paramIndex < 0; ++i)
            if (const auto& p = effect->getParam (i); p->getType() == 1 && ! p->isInvisible() && p->getMax() >= 50)
                paramIndex = i;

        if (paramIndex >= 0)
        {
            effect->setParamValue (paramIndex, effect->getParam (paramIndex)->getMax() / 2);
            set.effects.push_back (effect);
            break;
        }
    }

    if (paramIndex < 0)
    {
        std::fprintf (stderr, "(a) no effect with a wide number parameter\n");
        return;
    }

    page.setPreset (set, 0);
    page.markModified();
    clockLead += 1000;

    if (! runUntil ([&] { return ! page.isModified() && program.cellInPedal(); }, 5000))
    {
        std::fprintf (stderr, "(a) the chain never reached the pedal\n");
        return;
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const auto& rows = page.getParamEditors();
    auto* row = paramIndex < (int)rows.size() ? dynamic_cast<dori::KivParamEditorNum*> (rows[(size_t)paramIndex].get())
                                              : nullptr;

    if (row == nullptr || ! row->isShowing())
    {
        std::fprintf (stderr, "(a) the row is not on the screen\n");
        return;
    }

    // Held, so that a page that made new rows cannot leave the bench with a deleted one.
    const auto heldRow = rows[(size_t)paramIndex];
    auto& peer = *program.frame->getPeer();
    auto& knob = row->getKnob();
    const auto centre = program.frame->getLocalPoint (&knob, knob.getLocalBounds().getCentre()).toFloat();

    FrameProbe frames;
    static_cast<juce::Component&> (*program.frame).addAndMakeVisible (frames);
    frames.setBounds (program.frame->getLocalBounds());
    frames.toFront (false);

    auto time = juce::Time::currentTimeMillis();
    sendMouse (peer, centre, false, time);
    juce::Random random (2512);

    for (const auto onRelease : { false, true })
    {
        // The knob tells its changes as it moves, or (the setting a first start writes) when the button comes
        // up; the page's rows follow the setting at once.
        program.adapter->setChangeParamOnRelease (onRelease);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        if (! onRelease)
        {
            sendMouse (peer, centre, true, ++time);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }

        std::vector<double> overhead, toRow, rowToArmed, toArmed, tickWait, tickToLoad, whole, realClock,
            withSmallPaint, withLargePaint, withoutPaint, paintPasses;
        int lost = 0, unequal = 0;

        for (int i = 0; i < turns + realClockTurns; ++i)
        {
            const auto onRealClock = i >= turns;

            if (paramIndex >= (int)rows.size() || rows[(size_t)paramIndex].get() != row)
            {
                std::fprintf (stderr, "(a) the page made new rows at turn %d\n", i + 1);
                break;
            }

            // The previous load, its echo and the view's reload are over; the turn comes at any point of the
            // damper's tick, as a user's would, not in step with the load that ended the last one.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            pedal->waitUntilIdle (1000);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (
                10 + random.nextInt (dori::ZxNMemoryLoadDamper::tickMs));

            // Live: back and forth by 5 pixels from where the button went down, a new value every step. On
            // release: a press, a step of 5 pixels one way or the other, and the release that is timed.
            const auto x = onRelease ? ((i % 2 == 0) ? 5.0f : -5.0f) : ((i % 2 == 0) ? 5.0f : 0.0f);
            const auto stepped = centre + juce::Point<float> (x, 0.0f);

            if (onRelease)
            {
                sendMouse (peer, centre, true, ++time);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
                sendMouse (peer, stepped, true, ++time);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            }

            pedal->clearLog();

            // Listeners hear the message from the last added to the first: the row's probe before the page, the
            // page's probe after the view, whose handling arms the damper.
            ChangeProbe rowProbe, armedProbe;
            auto& view = *program.view;
            row->addChangeListener (&rowProbe);
            page.removeChangeListener (&view);
            page.addChangeListener (&armedProbe);
            page.addChangeListener (&view);

            bool advanced = false;
            double tickStart = 0, loaded = 0;
            frames.times.clear();
            frames.noting = true;
            const auto start = now();
            sendMouse (peer, stepped, ! onRelease, ++time);

            while (now() - start < 2000.0)
            {
                if (armedProbe.at != 0 && ! advanced && ! onRealClock)
                {
                    clockLead += dori::ZxNDevice::editDamperMs;
                    advanced = true;
                }

                const auto passStart = now();
                const auto before = pedal->getNumReceived();
                const auto paintsBefore = frames.paints;
                juce::dispatchNextMessageOnSystemQueue (true);

                if (frames.paints != paintsBefore)
                    paintPasses.push_back (now() - passStart);

                if (pedal->getNumReceived() != before)
                    if (const auto at = editBufferLoadTime (*pedal); at != 0)
                    {
                        tickStart = passStart;
                        loaded = at;
                        break;
                    }
            }

            frames.noting = false;

            row->removeChangeListener (&rowProbe);
            page.removeChangeListener (&armedProbe);

            if (loaded == 0 || armedProbe.at == 0)
            {
                ++lost;
                continue;
            }

            if (onRealClock)
            {
                realClock.push_back (loaded - start - dori::ZxNDevice::editDamperMs);
            }
            else
            {
                toRow.push_back (rowProbe.at - start);
                rowToArmed.push_back (armedProbe.at - rowProbe.at);
                toArmed.push_back (armedProbe.at - start);
                tickWait.push_back (tickStart - armedProbe.at);
                tickToLoad.push_back (loaded - tickStart);
                const auto own = (armedProbe.at - start) + (loaded - tickStart);
                overhead.push_back (own);

                // The largest share of the window painted inside the road or inside the tick's pass.
                auto painted = -1.0;

                for (const auto& [t, share] : frames.times)
                    if ((t >= start && t <= armedProbe.at) || (t >= tickStart && t <= loaded))
                        painted = juce::jmax (painted, share);

                (painted < 0 ? withoutPaint : painted < 0.1 ? withSmallPaint : withLargePaint).push_back (own);
                whole.push_back (loaded - start);
            }

            pedal->waitUntilIdle (1000);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

            if (! program.cellInPedal())
                ++unequal;
        }

        if (! onRelease)
            sendMouse (peer, centre, false, ++time);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        printHeader (onRelease ? "(a) knob turn on a V3i to the edit-buffer load at the pedal; change on release "
                                 "(timed from the release)"
                               : "(a) knob turn on a V3i to the edit-buffer load at the pedal; live change "
                                 "(timed from the drag step)");
        printRow ("program's overhead (road to the damper + tick to the load)", overhead);
        printRow ("  input at the peer to the row's change message", toRow);
        printRow ("  row's change message to the damper armed (page, view)", rowToArmed);
        printRow ("  input at the peer to the damper armed", toArmed);
        printRow ("  damper's tick from its start to the load at the pedal", tickToLoad);
        printRow ("  turns with a paint of over a tenth of the window inside", withLargePaint);
        printRow ("  turns with smaller paints inside", withSmallPaint);
        printRow ("  turns without a paint inside", withoutPaint);
        printRow ("loop passes that painted the window during the turns", paintPasses);
        printRow ("damper armed to its next tick (its 50 ms grain)", tickWait);
        printRow ("input to the load, clock put forward by 200 ms", whole);
        printRow ("input to the load less 200 ms, real clock", realClock);
        std::printf ("%d turns without a load, %d loads that left the pedal's edit buffer unlike the program's "
                     "cell\n",
                     lost, unequal);
        std::fflush (stdout);
    }
}

//==============================================================================
// (b) and (c)

void measureChainAnimationAndSetPreset (int setPresetCalls)
{
    Program program ("V5i", "3.00");

    if (program.error.isNotEmpty())
    {
        std::fprintf (stderr, "(b) %s\n", program.error.toRawUTF8());
        return;
    }

    auto& page = program.page();
    auto& chain = *page.getEffectsChain();
    const auto effects = program.oneSlotEffects();
    const auto slots = chain.getSlotCount();

    if ((int)effects.size() < slots + 1)
    {
        std::fprintf (stderr, "(b) the catalogue has too few one-slot effects\n");
        return;
    }

    // Two chains of different effects filling every slot, each with a copy of new values.
    juce::Random random (2511);
    const auto makeSet = [&] (int first)
    {
        auto set = std::make_unique<dori::KivEffectInfoSet>();

        for (int i = 0; i < slots; ++i)
        {
            auto copy = effects[(size_t)((first + i) % (int)effects.size())]->clone();

            for (int p = 0; p < copy->getNumParams(); ++p)
                copy->setParamValue (p, random.nextInt (copy->getParam (p)->getMax() + 1));

            set->effects.push_back (copy);
        }

        return set;
    };

    const auto otherFirst = (int)effects.size() >= 2 * slots ? slots : 1;
    const auto chainA = makeSet (0), chainA2 = makeSet (0), chainB = makeSet (otherFirst);
    auto chainA3 = std::make_unique<dori::KivEffectInfoSet>();
    chainA3->copyFrom (*chainA);

    page.setPreset (*chainA, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    if (chain.getUsedSlots() != slots)
    {
        std::fprintf (stderr, "(b) the chain holds %d of %d units\n", chain.getUsedSlots(), slots);
        return;
    }

    //--------------------------------------------------------------------------
    // (b) A palette tile on the page below the chain.
    auto& frame = *program.frame;
    auto& peer = *frame.getPeer();
    FrameProbe probe;
    static_cast<juce::Component&> (frame).addAndMakeVisible (probe);
    probe.setBounds (frame.getLocalBounds());
    probe.toFront (false);

    dori::KivEffectsPalette palette;
    palette.setBounds (20, page.getHeight() - 140, 600, 120);
    page.addAndMakeVisible (palette);
    juce::Component::SafePointer<dori::KivEffectComp> tile (
        program.device->getEffectFactory()->createEffectComp (effects[(size_t)slots]->clone()));

    if (tile == nullptr)
    {
        std::fprintf (stderr, "(b) no palette tile\n");
        return;
    }

    tile->getEffect()->setOnState (0);
    tile->setBounds (0, 0, 100, 100);
    palette.addAndMakeVisible (tile.getComponent());
    tile->setOverlayMode (dori::KivEffectComp::paletteOverlay);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    auto& animator = juce::Desktop::getInstance().getAnimator();
    std::vector<double> frameWork, frameGaps, stepWork;
    double lastFrame = 0;
    auto time = juce::Time::currentTimeMillis();

    // The loop, one message at a time, until the time; a pass that painted while the animation ran is one of
    // its frames.
    const auto pump = [&] (double until)
    {
        while (now() < until)
        {
            const auto animating = animator.isAnimating();
            const auto paints = probe.paints;
            const auto passStart = now();

            if (! juce::dispatchNextMessageOnSystemQueue (true) || probe.paints == paints)
                continue;

            if (! animating)
            {
                lastFrame = 0;
                continue;
            }

            frameWork.push_back (now() - passStart);

            if (lastFrame != 0)
                frameGaps.push_back (probe.lastPaint - lastFrame);

            lastFrame = probe.lastPaint;
        }
    };

    const auto move = [&] (juce::Point<float> at)
    {
        const auto start = now();
        sendMouse (peer, at, true, ++time);
        stepWork.push_back (now() - start);
        pump (start + 16.0);
    };

    const auto from = frame.getLocalPoint (tile.getComponent(), tile->getLocalBounds().getCentre()).toFloat();
    sendMouse (peer, from, false, ++time);
    pump (now() + 30);
    sendMouse (peer, from, true, ++time);
    pump (now() + 30);

    for (int i = 1; i <= 10; ++i)
        move (from + juce::Point<float> (5.0f * (float)i, 0.0f));

    const auto chainBox = frame.getLocalArea (&chain, chain.getLocalBounds()).toFloat();
    const auto y = chainBox.getCentreY();
    const auto left = chainBox.getX() + 4.0f, right = chainBox.getRight() - 4.0f;
    const auto entered = from + juce::Point<float> (50.0f, 0.0f);

    for (int i = 1; i <= 10; ++i)
        move (entered + (juce::Point<float> (left, y) - entered) * ((float)i / 10.0f));

    stepWork.clear();

    // To and fro across the chain at 8 pixels a step.
    for (int sweep = 0; sweep < 8; ++sweep)
    {
        const auto [a, b] = sweep % 2 == 0 ? std::pair{ left, right } : std::pair{ right, left };
        const auto steps = juce::jmax (1, juce::roundToInt (std::abs (b - a) / 8.0f));

        for (int i = 1; i <= steps; ++i)
            move ({ a + (b - a) * (float)i / (float)steps, y });
    }

    const auto sweepSteps = stepWork;
    const auto adopted = tile != nullptr && tile->getParentComponent() == &chain;

    // Out of the chain and back over the palette, where the button comes up and nothing is dropped.
    for (int i = 1; i <= 10; ++i)
        move (juce::Point<float> (left, y) + (from - juce::Point<float> (left, y)) * ((float)i / 10.0f));

    sendMouse (peer, from, false, ++time);
    pump (now() + 500);

    if (tile != nullptr && tile->getParentComponent() == nullptr)
        delete tile.getComponent();

    const auto chainKept = chain.getNumItems() == slots && chain.getUsedSlots() == slots;
    page.removeChildComponent (&palette);

    printHeader ("(b) a palette tile dragged over a full 9-unit chain on a V5i, frames while the chain animates");
    printRow ("frame: the loop pass that painted it (animation step included)", frameWork);
    printRow ("time from one frame to the next", frameGaps);
    printRow ("drag step at the peer handled (the chain's layout started)", sweepSteps);
    std::printf ("the chain took the tile %s; after the tile left, the chain held its %d units again: %s\n",
                 adopted ? "yes" : "NO", slots, chainKept ? "yes" : "NO");
    std::fflush (stdout);

    //--------------------------------------------------------------------------
    // (c)
    std::vector<double> sameStructure, newStructure, sameValues, paintSame, paintNew, paintSameValues;

    // The call, then the loop up to the pass that paints what it changed.
    const auto timeSetPreset =
        [&] (const dori::KivEffectInfoSet& set, std::vector<double>& calls, std::vector<double>& paints)
    {
        const auto start = now();
        page.setPreset (set, 0);
        const auto end = now();
        calls.push_back (end - start);

        const auto before = probe.paints;

        while (probe.paints == before && now() - end < 500.0)
        {
            const auto passStart = now();

            if (juce::dispatchNextMessageOnSystemQueue (true) && probe.paints != before)
                paints.push_back (now() - passStart);
        }
    };

    for (int i = 0; i < 10; ++i)
    {
        page.setPreset (i % 2 == 0 ? *chainA2 : *chainA, 0);
        page.setPreset (i % 2 == 0 ? *chainB : *chainA, 0);
    }

    page.setPreset (*chainA, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    for (int i = 0; i < setPresetCalls; ++i)
        timeSetPreset (i % 2 == 0 ? *chainA2 : *chainA, sameStructure, paintSame);

    for (int i = 0; i < setPresetCalls; ++i)
        timeSetPreset (i % 2 == 0 ? *chainA3 : *chainA, sameValues, paintSameValues);

    for (int i = 0; i < setPresetCalls; ++i)
        timeSetPreset (i % 2 == 0 ? *chainB : *chainA, newStructure, paintNew);

    // Of a new chain's cost, what making its tiles alone takes (each with its overlay and picture).
    std::vector<double> makingTiles;

    for (int i = 0; i < 100; ++i)
    {
        std::vector<std::unique_ptr<dori::KivEffectComp>> tiles;
        const auto start = now();

        for (const auto& effect : chainB->effects)
        {
            tiles.emplace_back (program.device->getEffectFactory()->createEffectComp (effect));
            tiles.back()->setOverlayMode (dori::KivEffectComp::chainOverlay);
        }

        makingTiles.push_back (now() - start);
    }

    // And making the rows of the selected effect.
    std::vector<double> makingRows;

    for (int i = 0; i < 100; ++i)
    {
        std::vector<std::shared_ptr<dori::KivParamEditorBase>> rows;
        const auto start = now();

        for (const auto& param : chainB->effects[0]->getParams())
            rows.push_back (dori::KivParamInfo::createEditor (param));

        makingRows.push_back (now() - start);
    }

    printHeader ("(c) KivPresetEffectsEditor::setPreset on a V5i, 9 effects");
    printRow ("same effects, new values", sameStructure);
    printRow ("  the loop pass that paints it", paintSame);
    printRow ("same effects, same values (a reload after a load)", sameValues);
    printRow ("  the loop pass that paints it", paintSameValues);
    printRow ("other effects", newStructure);
    printRow ("  the loop pass that paints it", paintNew);
    printRow ("  making its 9 tiles with their overlays alone", makingTiles);
    printRow ("  making the selected effect's rows alone", makingRows);
    std::fflush (stdout);

    frame.removeChildComponent (&probe);
}

} // namespace

int main (int argc, char* argv[])
{
    int turns = 300;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "-t" && i + 1 < argc)
            turns = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else
        {
            std::fprintf (stderr, "usage: %s [-t turns]\n", argv[0]);
            return 2;
        }
    }

    const auto home = bench::useThrowAwayHome();

    dori::KivWiring::install();
    XSetErrorHandler (bench::ignoreXErrors);

    {
        const juce::ScopedJuceInitialiser_GUI framework;
        dori::KivClock::setSource ([] { return juce::Time::getMillisecondCounter() + clockLead.load(); });

        measureKnobTurns (turns, juce::jmax (20, turns / 5));
        measureChainAnimationAndSetPreset (500);

        dori::KivClock::setSource ({});
    }

    home.deleteRecursively();
    return 0;
}
