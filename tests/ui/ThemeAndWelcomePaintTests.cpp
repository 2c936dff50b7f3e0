#include "editor/app/KivMain.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/shell/KivHrdwWelcomeView.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

//==============================================================================
// Every allocation of the process passes here; the thread that asks counts its own.
namespace
{
thread_local bool countingHere = false;
thread_local long allocationsHere = 0;

void* allocate (std::size_t size)
{
    if (countingHere)
        ++allocationsHere;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

/** Counts the allocations that the calling thread makes while it lives. */
struct AllocationCount
{
    AllocationCount()
    {
        allocationsHere = 0;
        countingHere = true;
    }

    ~AllocationCount() { countingHere = false; }

    long get() const { return allocationsHere; }
};
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}

void* operator new[] (std::size_t size)
{
    return allocate (size);
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete[] (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

//==============================================================================
namespace
{

/** The program's welcome view, counting its paints and the area each one covers. Its opaque panels cover
    it, so its own paint sees only what they leave; the pass over its children sees all that was painted.
*/
struct CountingWelcomeView : public dori::KivHrdwWelcomeView
{
    using dori::KivHrdwWelcomeView::KivHrdwWelcomeView;

    void paintOverChildren (juce::Graphics& g) override
    {
        ++paints;
        lastPaintedArea = g.getClipBounds();

        if (lastPaintedArea == getLocalBounds())
            ++wholePaints;
        else
            partialAreas = partialAreas.getUnion (lastPaintedArea);

        dori::KivHrdwWelcomeView::paintOverChildren (g);
    }

    int paints = 0, wholePaints = 0;
    juce::Rectangle<int> lastPaintedArea, partialAreas;
};

/** The application object with both themes, and the welcome view in a window on the screen. */
class WelcomeView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = dori::KivMain::getInstance();
        dori::MidiPortLayer::setInstance (std::make_unique<dori::VirtualMidiPortLayer>());
        manager = std::make_shared<dori::KivHrdwDeviceManager>();
        view = std::make_unique<CountingWelcomeView> (manager);
        view->setSize (900, 600);
        app->applyTheme (true);
    }

    void TearDown() override
    {
        window.clearContentComponent();
        view.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        dori::KivMain::deleteInstance();
        test::pumpMessages (20);
    }

    void show()
    {
        window.setContentNonOwned (view.get(), true);
        window.addToDesktop();
        window.setVisible (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return view->paints > 0; }, 5000));
        test::pumpMessages (200);
    }

    dori::KivMain* app = nullptr;
    std::shared_ptr<dori::KivHrdwDeviceManager> manager;
    std::unique_ptr<CountingWelcomeView> view;
    juce::DocumentWindow window{ "welcome", juce::Colours::black, 0, false };
};

} // namespace

TEST_F (WelcomeView, SwitchingTheThemeRepaintsTheWholeWindowOnce)
{
    show();

    for (const auto dark : { false, true, false })
    {
        view->paints = view->wholePaints = 0;
        view->partialAreas = {};
        app->applyTheme (dark);
        test::pumpMessages (400);

        // While no pedal is found the toolbar's selector turns its spinner, and only that area repaints.
        EXPECT_EQ (view->wholePaints, 1) << (dark ? "to dark" : "to standard");
        const auto selector =
            view->getLocalArea (&view->getDeviceSelector(), view->getDeviceSelector().getLocalBounds());
        EXPECT_TRUE (view->partialAreas.isEmpty() || selector.contains (view->partialAreas))
            << (dark ? "to dark" : "to standard");
        test::writeSnapshot (test::snapshotOf (window), dark ? "welcome-dark" : "welcome-standard");
    }
}

TEST_F (WelcomeView, RepaintsNothingOfItsOwnAndAllocatesNothingInFramesWhereItDidNotChange)
{
    // A frame of the window that does not touch the view (another part animates, say) paints the client
    // window with the view in it: the view's picture is drawn, nothing of the view is painted again.
    const auto framesOf = [] (juce::Component& content, int frames)
    {
        juce::Component client;
        client.setSize (content.getWidth(), content.getHeight());
        client.addAndMakeVisible (content);

        juce::Image image (juce::Image::ARGB, client.getWidth(), client.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        client.paintEntireComponent (g, true); // the first frame makes the picture

        AllocationCount count;

        for (int frame = 0; frame < frames; ++frame)
            client.paintEntireComponent (g, true);

        const auto allocations = count.get();
        client.removeChildComponent (&content);
        return allocations;
    };

    // The least any view costs: a component that keeps a picture of itself and paints one colour.
    struct PlainView : public juce::Component
    {
        PlainView()
        {
            setOpaque (true);
            setBufferedToImage (true);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }
    } plain;

    plain.setSize (view->getWidth(), view->getHeight());
    const auto floor = framesOf (plain, 5);

    for (const auto dark : { true, false })
    {
        app->applyTheme (dark);
        view->sendLookAndFeelChange();
        const auto paintsBefore = view->paints;
        const auto allocations = framesOf (*view, 5);

        EXPECT_EQ (view->paints, paintsBefore + 1) << "only the first frame paints the view";
        EXPECT_LE (allocations, floor) << (dark ? "dark" : "standard");
    }
}
