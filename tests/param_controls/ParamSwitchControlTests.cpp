/*
 * Draws the on/off button and the parameter switches into images and compares their pixels with
 * colours worked out from the current look and feel, or with the frames of their pictures.
 * useTheme() makes one of the fixture's looks the framework's default, and it has to be in place
 * before a control is drawn. Tests that depend on the pointer or on enablement go through pose(),
 * which opens a shared window on first use; the others draw controls that have no window. TearDown
 * closes that window before it withdraws the default look. The last test lays the controls out on
 * one sheet per theme for people to look at.
 */
#include "common/app/BinResManager.h"
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"
#include "editor/param_controls/KivOnOffButton.h"
#include "editor/param_controls/KivParamBoolControl.h"
#include "editor/param_controls/KivParamEnumControl.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/PixelTools.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using dori::KivOnOffButton;
using dori::KivParamBoolControl;

namespace
{

/** A window on the screen that holds the control under test, and beside it a place for the pointer to rest. */
struct Stage : public juce::Component
{
    Stage()
    {
        addAndMakeVisible (elsewhere);
        // The resting place ends at x 40 and a held control starts at x 60, so the pointer can
        // never be over both.
        elsewhere.setBounds (0, 0, 40, 40);
        setBounds (40, 40, 400, 120);
        addToDesktop (0);
        setVisible (true);
        // Gives the new window time to appear before pointer input is sent to it.
        test::pumpMessages (50);
    }

    // Takes the window down while the object is still a whole Stage and its child is alive.
    ~Stage() override { removeFromDesktop(); }

    // Only the size of the given bounds counts, as the position is replaced by (60, 20). The stage
    // does not own the control: its maker destroys it, and a component being destroyed removes
    // itself from its parent.
    void hold (juce::Component& control, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible (control);
        control.setBounds (bounds.withPosition (60, 20));
    }

    juce::Component elsewhere;
};

/** How a control is met: left alone, under the pointer, pressed, or disabled (and left alone). */
enum class Pose
{
    rest,
    hovered,
    pressed,
    disabled
};

const char* nameOf (Pose pose)
{
    switch (pose)
    {
        case Pose::rest:
            return "rest";
        case Pose::hovered:
            return "hovered";
        case Pose::pressed:
            return "pressed";
        case Pose::disabled:
            return "disabled";
    }

    // Reached only by a value outside the four poses.
    return "";
}

/** The switches under one theme at a time, which is the framework's default while the test runs. */
class SwitchControls : public ::testing::Test
{
protected:
    void SetUp() override { useTheme (light); }

    // The window goes first, while its theme is still set. The framework keeps only a pointer to
    // the default look, so the pointer has to be cleared before the fixture's looks are destroyed.
    void TearDown() override
    {
        stage.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The framework does not take ownership, so the look passed in has to outlive its use as the
    // default. Its derived colours are refreshed first, so that nothing is drawn with stale ones.
    static void useTheme (cmn::BaseLookAndFeel& lf)
    {
        lf.updateDerivedColours();
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    }

    /** Puts the control on the stage, in the pose: the pointer on it or away from it, as a user would leave it. */
    void pose (juce::Component& control, juce::Rectangle<int> bounds, Pose how)
    {
        // Made on first use, so a test that never poses a control opens no window; later poses in
        // the same test share it.
        if (stage == nullptr)
            stage = std::make_unique<Stage>();

        stage->hold (control, bounds);
        control.setEnabled (how != Pose::disabled);
        // Hovered and pressed both need the pointer on the control. A control that is not a
        // juce::Button gets nothing more than that in the pressed pose.
        auto& target = how == Pose::hovered || how == Pose::pressed ? control : stage->elsewhere;

        // The framework asks the window system where the pointer is, so the pointer itself goes there; the
        // window's own report of it follows at once rather than whenever the server sends it.
        juce::Desktop::setMousePosition (target.getScreenBounds().getCentre());
        // A failure here leaves only this helper; the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE (test::PeerInput::moveOnto (target));

        // A press is what the button makes of a mouse-down over it; only the press's own look is wanted here.
        if (auto* button = dynamic_cast<juce::Button*> (&control); button != nullptr && how == Pose::pressed)
            button->setState (juce::Button::buttonDown);
    }

    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;
    cmn::StandardLookAndFeel blackAndWhite; // a palette for tests to set as they need
    // Declared after the looks, so it would also be destroyed before them.
    std::unique_ptr<Stage> stage;
};

std::unique_ptr<KivParamBoolControl> makeFlatSwitch (bool offOn, bool on, int width, int height)
{
    auto control = std::make_unique<KivParamBoolControl>();
    control->flatStyle = true;
    control->offOnStyle = offOn;
    control->setToggleState (on, juce::dontSendNotification);
    control->setSize (width, height);
    return control;
}

// Blank means that no pixel has any alpha at all; a pixel painted in the background colour still
// counts as drawn.
bool isBlank (const juce::Image& image)
{
    return test::boundsOf (image, [] (juce::Colour c) { return c.getAlpha() != 0; }).isEmpty();
}

// A flat switch of 100 x 30: its track runs from x 15 to 85 and y 5 to 25, with a thumb of 20 x 20 at either
// end; its gradient reaches the plain track colour at y 20, so the row y 22 shows the track as it is.
const juce::Rectangle<int> flatBounds (0, 0, 100, 30);
constexpr int plainRow = 22;
// The thumb is 20 wide, so its centre lies 10 in from either track end: 15 + 10 = 25 and 85 - 10 =
// 75. The two mirror each other about x 50, which neither thumb covers.
constexpr int offThumbX = 25, onThumbX = 75, trackMiddleX = 50;

} // namespace

//==============================================================================
TEST_F (SwitchControls, AFlatSwitchNoWiderThanItIsTallDrawsNothing)
{
    struct Case
    {
        int width, height;
        bool draws;
    };

    const Case cases[] = {
        { 27, 27, false }, // no room for a track beside a thumb
        { 10, 27, false }, // narrower still
        { 40, 0, false },  // no height at all
        { 28, 27, true },  // one pixel of track: the thumb shows
    };

    // Each size is tried in both styles and both states, since neither may make a difference to
    // whether anything is drawn.
    for (const auto& c : cases)
        for (auto offOn : { true, false })
            for (auto on : { false, true })
            {
                auto control = makeFlatSwitch (offOn, on, c.width, c.height);
                EXPECT_EQ (isBlank (test::snapshotOf (*control)), ! c.draws)
                    << c.width << " x " << c.height << " offOn " << offOn << " on " << on;
            }
}

TEST_F (SwitchControls, AnOffOnSwitchEmptiesItsTrackWhenOffAndATwoValueSwitchOnlyMovesItsThumb)
{
    struct Case
    {
        bool offOn, on;
        bool emptyTrack;
        int thumbX;
    };

    // Only the off/on style in its off state empties the track. A two-value switch has no off, so
    // its track stays coloured at both ends.
    const Case cases[] = {
        { true, false, true, offThumbX },
        { true, true, false, onThumbX },
        { false, false, false, offThumbX },
        { false, true, false, onThumbX },
    };

    for (auto* lf : { static_cast<cmn::BaseLookAndFeel*> (&light), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        useTheme (*lf);
        // These are the factors of a control at rest, the same as in the rest case of the pose
        // test below. They apply because these controls are in no window and have no pointer over
        // them.
        const auto coloured = lf->accentColour.withMultipliedSaturation (0.9f).withMultipliedAlpha (0.9f);
        const auto thumb = lf->barBackgroundColour.withMultipliedSaturation (0.9f).withMultipliedAlpha (0.9f);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (lf->isDarkTheme() ? "dark" : "light") + " offOn " +
                          juce::String ((int)c.offOn) + " on " + juce::String ((int)c.on));
            auto control = makeFlatSwitch (c.offOn, c.on, flatBounds.getWidth(), flatBounds.getHeight());
            const auto image = test::snapshotOf (*control);

            const auto track = image.getPixelAt (trackMiddleX, plainRow);
            const auto expected = c.emptyTrack ? lf->windowBackgroundColour : coloured;
            EXPECT_TRUE (test::sameColour (track, expected))
                << test::describe (track) << " instead of " << test::describe (expected);

            const auto atThumb = image.getPixelAt (c.thumbX, plainRow);
            // The thumb is slightly transparent, so the expected colour is the thumb laid over the
            // track pixel just measured. The tolerance of 4 leaves room for rounding in the blend.
            EXPECT_TRUE (test::sameColour (atThumb, track.overlaidWith (thumb), 4))
                << "no thumb at " << c.thumbX << ": " << test::describe (atThumb);

            // Mirrors the thumb's position: 100 - 25 = 75 and 100 - 75 = 25. Bare track there
            // shows that the thumb has moved and is not drawn at both ends.
            const auto otherEnd = image.getPixelAt (flatBounds.getWidth() - c.thumbX, plainRow);
            EXPECT_TRUE (test::sameColour (otherEnd, track))
                << "a thumb at the other end: " << test::describe (otherEnd);
        }
    }
}

TEST_F (SwitchControls, TheThumbMeetsTheTrackEndOfAnOffOnSwitchAndStandsInOnATwoValueSwitch)
{
    // A black track under a white thumb: along a row where the track is plain, the light's centre is the thumb's.
    blackAndWhite.accentColour = blackAndWhite.windowBackgroundColour = juce::Colours::black;
    blackAndWhite.barBackgroundColour = juce::Colours::white;
    // A visible outline would add its own light to the row and pull the measured centre away from
    // the thumb.
    blackAndWhite.outlineColour = juce::Colours::transparentBlack;
    // Set directly, without useTheme(), so updateDerivedColours() is not run on the palette just
    // filled in.
    juce::LookAndFeel::setDefaultLookAndFeel (&blackAndWhite);

    struct Case
    {
        bool offOn, on;
        float centre;
    };

    const Case cases[] = {
        { true, false, 25.0f },   // the track's left end at 15, plus half the thumb
        { true, true, 75.0f },    // the track's right end at 85, less half the thumb
        { false, false, 26.25f }, // 1.25 further in
        { false, true, 73.75f },
    };

    for (const auto& c : cases)
    {
        auto control = makeFlatSwitch (c.offOn, c.on, flatBounds.getWidth(), flatBounds.getHeight());
        const auto image = test::snapshotOf (*control);
        double brightness = 0.0, moment = 0.0;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, plainRow);
            // Black track pixels weigh nothing and a half-covered edge pixel weighs about half,
            // which makes the centre measurable to a fraction of a pixel.
            const auto weight = pixel.getRed() * pixel.getAlpha() / 255.0;
            brightness += weight;
            // Half a pixel is added because pixel x covers x to x + 1. A thumb lying evenly over
            // pixels 15 to 34 has a mean index of 24.5, so its centre comes out at 25.
            moment += weight * (x + 0.5);
        }

        // Stops before the division below when the row holds no light.
        ASSERT_GT (brightness, 0.0) << "no thumb";
        // The tolerance is far below the 1.25 pixels that separate the two styles, so one cannot
        // pass for the other.
        EXPECT_NEAR (moment / brightness, c.centre, 0.05) << "offOn " << c.offOn << " on " << c.on;
    }
}

TEST_F (SwitchControls, ATallFlatSwitchRoundsItsCornersByFifteenPixelsAtMost)
{
    // 400 x 120: the track is 280 x 80 at (60, 20); unclamped its corners would be rounded by 36 pixels.
    auto control = makeFlatSwitch (true, true, 400, 120);
    const auto image = test::snapshotOf (*control);

    // With a radius of 15 the corner's circle is centred at (75, 35). The middle of this pixel is
    // about 19 away from it, so it lies outside the rounding and stays clear.
    EXPECT_EQ (image.getPixelAt (61, 21).getAlpha(), 0) << "the corner is not rounded";
    // This pixel is about 12 from the same centre, so it is filled. With a radius of 36 the centre
    // would be (96, 56), about 42 away, and the pixel would be clear.
    EXPECT_GT (image.getPixelAt (66, 26).getAlpha(), 200) << "the corner is rounded by more than 15 pixels";
    // The middle of the track's top edge, far from both corners, shows that the clear corner comes
    // from rounding and not from a track that starts lower down.
    EXPECT_GT (image.getPixelAt (60 + 140, 21).getAlpha(), 200) << "the track's top edge is missing";
}

TEST_F (SwitchControls, PointerPressAndEnablementChangeTheFlatTrackAndThumb)
{
    struct Case
    {
        Pose pose;
        float saturation, alpha, contrast;
    };

    // The pointer raises the saturation, a press adds more contrast to that, and disabling only
    // lowers the alpha. A contrast of 0 means that the step is skipped.
    const Case cases[] = {
        { Pose::rest, 0.9f, 0.9f, 0.0f },
        { Pose::hovered, 1.3f, 0.9f, 0.1f },
        { Pose::pressed, 1.3f, 0.9f, 0.2f },
        { Pose::disabled, 0.9f, 0.5f, 0.0f },
    };

    for (auto* lf : { static_cast<cmn::BaseLookAndFeel*> (&light), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        useTheme (*lf);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (lf->isDarkTheme() ? "dark " : "light ") + nameOf (c.pose));
            auto control = makeFlatSwitch (true, true, flatBounds.getWidth(), flatBounds.getHeight());
            pose (*control, flatBounds, c.pose);
            // Only the two poses with the pointer on the control have a saturation above 1.
            // Checking this first tells a pointer that never arrived from a wrong colour.
            ASSERT_EQ (control->isMouseOver (true), c.saturation > 1.0f);

            auto track = lf->accentColour.withMultipliedSaturation (c.saturation).withMultipliedAlpha (c.alpha);

            // Contrast comes after saturation and alpha, and is applied to the track alone; the
            // thumb's expected colour below has no such step.
            if (c.contrast > 0.0f)
                track = track.contrasting (c.contrast);

            const auto thumb =
                lf->barBackgroundColour.withMultipliedSaturation (c.saturation).withMultipliedAlpha (c.alpha);
            const auto image = test::snapshotOf (*control);

            const auto shownTrack = image.getPixelAt (trackMiddleX, plainRow);
            EXPECT_TRUE (test::sameColour (shownTrack, track))
                << test::describe (shownTrack) << " instead of " << test::describe (track);

            const auto shownThumb = image.getPixelAt (onThumbX, plainRow);
            // Laid over the track as measured, so a small rounding difference in the track is not
            // counted a second time.
            const auto expectedThumb = shownTrack.overlaidWith (thumb);
            EXPECT_TRUE (test::sameColour (shownThumb, expectedThumb, 4))
                << test::describe (shownThumb) << " instead of " << test::describe (expectedThumb);
        }
    }
}

//==============================================================================
TEST_F (SwitchControls, ThePictureLookShowsTheTopFrameWhenOnAndTheBottomFrameWhenOff)
{
    struct Case
    {
        const char* name;
        int resource;
        std::function<std::unique_ptr<juce::Button>()> make;
    };

    // None of the makers sets flatStyle, so the picture look has to be what a new control starts
    // with. Likewise the second maker relies on the off/on style being the default, and only the
    // third one changes it.
    const Case cases[] = {
        { "on/off button", 57, [] { return std::make_unique<KivOnOffButton>(); } },
        { "off/on switch", 58, [] { return std::make_unique<KivParamBoolControl>(); } },
        { "two-value switch", 59,
          []
          {
              auto control = std::make_unique<KivParamBoolControl>();
              control->offOnStyle = false;
              return control;
          } },
    };

    for (const auto& c : cases)
    {
        const auto picture = cmn::BinResManager::getImage (c.resource);
        ASSERT_TRUE (picture.isValid()) << c.name;
        // The picture holds two frames of equal size, one above the other, so a single frame is
        // half its height.
        const auto w = picture.getWidth(), h = picture.getHeight() / 2;
        const auto top = picture.getClippedImage ({ 0, 0, w, h });
        const auto bottom = picture.getClippedImage ({ 0, h, w, h });

        // A frame drawn at its own size is copied pixel for pixel; beside a wider one it stands centred.
        for (auto margin : { 0, 50 })
            for (auto on : { true, false })
            {
                SCOPED_TRACE (juce::String (c.name) + (on ? " on" : " off") + " margin " + juce::String (margin));
                auto control = c.make();
                control->setToggleState (on, juce::dontSendNotification);
                // With a margin of 50 the control is 100 wider than the frame, which should then
                // cover x 50 up to, but not including, 50 + w.
                control->setSize (w + 2 * margin, h);
                const auto image = test::snapshotOf (*control);
                const auto& frame = on ? top : bottom;
                const auto& other = on ? bottom : top;
                int wrong = 0, likeOther = 0;

                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < image.getWidth(); ++x)
                    {
                        const auto inside = x >= margin && x < margin + w;
                        const auto shown = image.getPixelAt (x, y);
                        // Beside the frame nothing may be painted, so the margins are expected to
                        // stay fully transparent.
                        const auto expected =
                            inside ? frame.getPixelAt (x - margin, y) : juce::Colours::transparentBlack;
                        wrong += test::sameColour (shown, expected, 1) ? 0 : 1;
                        // Counts the pixels that would match the wrong frame as well. If that were
                        // all w * h of them, the comparison could not tell on from off, so at
                        // least one has to differ.
                        likeOther += inside && test::sameColour (shown, other.getPixelAt (x - margin, y), 1) ? 1 : 0;
                    }

                EXPECT_EQ (wrong, 0);
                EXPECT_LT (likeOther, w * h) << "the two frames are alike: this case tells nothing";
            }
    }
}

TEST_F (SwitchControls, TheLastControlOfAKindGoneFreesItsPicturesAndTheNextOneLoadsThemAgain)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::Button>()> make;
        // Asked without an object, because the pictures belong to the kind of control and not to a
        // single one.
        std::function<bool()> loaded;
    };

    const Case cases[] = {
        { "on/off button", [] { return std::make_unique<KivOnOffButton>(); }, &KivOnOffButton::isPictureLoaded },
        { "parameter switch", [] { return std::make_unique<KivParamBoolControl>(); },
          &KivParamBoolControl::arePicturesLoaded },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // This needs every earlier control of the kind to be gone, so a test that leaked one would
        // make it fail here.
        EXPECT_FALSE (c.loaded()) << "held before any control lives";

        auto first = c.make();
        EXPECT_TRUE (c.loaded());
        auto second = c.make();
        // The first control goes while the second lives on, so the pictures must last until the
        // final owner has gone and not just until the one that loaded them has.
        first.reset();
        EXPECT_TRUE (c.loaded()) << "freed while a control still lives";

        second->setSize (194, 50);
        second->setToggleState (true, juce::dontSendNotification);
        // Drawing after the first control has gone shows that the picture is still usable, beyond
        // being reported as loaded.
        EXPECT_FALSE (isBlank (test::snapshotOf (*second)));
        second.reset();
        EXPECT_FALSE (c.loaded()) << "held after the last control went";

        // A fresh control after the pictures were freed has to load them again, and the drawing
        // below proves that they really came back.
        auto next = c.make();
        EXPECT_TRUE (c.loaded());
        next->setSize (194, 50);
        EXPECT_FALSE (isBlank (test::snapshotOf (*next))) << "the reloaded picture is not drawn";
    }
}

TEST_F (SwitchControls, AFlatOnOffButtonHasARedTrackWhenOnWhereOtherSwitchesTakeTheAccent)
{
    for (auto* lf : { static_cast<cmn::BaseLookAndFeel*> (&light), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        useTheme (*lf);
        KivOnOffButton button;
        button.flatStyle = true;
        button.setSize (90, 30);
        cmn::SwitchButton plainSwitch;
        plainSwitch.setSize (90, 30);

        // The track is 45 x 15, at the right end of the button: (38.25, 7.5) to (83.25, 22.5).
        const auto trackAt = [] (juce::Button& b, bool on)
        {
            // The state is set before each snapshot, so one button can be asked for both states in
            // turn. When it is on, the thumb is at the right end and x 50 is bare track.
            b.setToggleState (on, juce::dontSendNotification);
            return test::snapshotOf (b).getPixelAt (50, 20);
        };
        // Red has to be more than twice each other channel and above 80, which rules out
        // near-black pixels. So (200, 60, 60) passes, while (200, 110, 60) fails because twice 110
        // is 220.
        const auto isRed = [] (juce::Colour c)
        { return c.getRed() > 80 && c.getRed() > 2 * c.getGreen() && c.getRed() > 2 * c.getBlue(); };

        EXPECT_TRUE (isRed (trackAt (button, true))) << test::describe (trackAt (button, true));
        EXPECT_FALSE (isRed (trackAt (button, false))) << test::describe (trackAt (button, false));
        EXPECT_FALSE (isRed (trackAt (plainSwitch, true))) << test::describe (trackAt (plainSwitch, true));
    }
}

//==============================================================================
// Every control in each look, state, pose and theme, for people to look at (CORVANE_SNAPSHOT_DIR).
TEST_F (SwitchControls, EveryLookStateAndPosePaintsInBothThemes)
{
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<juce::Component>()> make;
        juce::Rectangle<int> bounds;
    };

    // Returns a maker instead of a control, since the table needs a new control for every cell.
    // The flags are captured by value because the maker outlives this call.
    const auto boolControl = [] (bool flat, bool offOn)
    {
        return [flat, offOn]
        {
            auto control = std::make_unique<KivParamBoolControl>();
            control->flatStyle = flat;
            control->offOnStyle = offOn;
            return std::unique_ptr<juce::Component> (std::move (control));
        };
    };
    const auto onOffButton = [] (bool flat)
    {
        return [flat]
        {
            auto control = std::make_unique<KivOnOffButton>();
            control->flatStyle = flat;
            return std::unique_ptr<juce::Component> (std::move (control));
        };
    };
    const auto dropDown = []
    {
        auto control = std::make_unique<dori::KivParamEnumControl>();
        control->addItemList ({ "Warm", "Bright" }, 1);
        // The ids count up from 1, so this selects "Warm".
        control->setSelectedId (1, juce::dontSendNotification);
        return std::unique_ptr<juce::Component> (std::move (control));
    };

    // The switch row's switch is 3.23 line heights wide, 2.25 in a compact row; a line is 27 pixels.
    const Row rows[] = {
        { "flat off/on", boolControl (true, true), { 0, 0, 87, 27 } },
        { "flat two values", boolControl (true, false), { 0, 0, 87, 27 } },
        { "flat compact", boolControl (true, true), { 0, 0, 61, 19 } },
        { "picture off/on", boolControl (false, true), { 0, 0, 87, 27 } },
        { "picture two values", boolControl (false, false), { 0, 0, 87, 27 } },
        { "on/off flat", onOffButton (true), { 0, 0, 60, 27 } },
        { "on/off picture", onOffButton (false), { 0, 0, 40, 30 } },
        { "drop-down", dropDown, { 0, 0, 96, 27 } },
    };

    const Pose poses[] = { Pose::rest, Pose::hovered, Pose::pressed, Pose::disabled };
    // Wraps round after the four poses, so column 5 is hovered again, this time in the on half.
    const auto poseAt = [&poses] (int column) { return poses[(size_t)column % std::size (poses)]; };
    const int labelWidth = 150, cellWidth = 100, cellHeight = 40;
    // The first four columns show the poses switched off, the last four the same poses switched
    // on.
    const int columns = 2 * (int)std::size (poses);

    for (auto* lf : { static_cast<cmn::BaseLookAndFeel*> (&light), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        useTheme (*lf);
        // One extra line at the top holds the headings: 150 + 8 * 100 = 950 wide and (1 + 8) * 40
        // = 360 high.
        juce::Image gallery (juce::Image::ARGB, labelWidth + columns * cellWidth,
                             (1 + (int)std::size (rows)) * cellHeight, true, juce::SoftwareImageType());
        juce::Graphics g (gallery);
        g.fillAll (lf->windowBackgroundColour);
        g.setColour (lf->textColour);
        g.setFont (lf->defaultFont);

        for (int column = 0; column < columns; ++column)
            g.drawText (juce::String (column < columns / 2 ? "off " : "on ") + nameOf (poseAt (column)),
                        labelWidth + column * cellWidth, 0, cellWidth, cellHeight, juce::Justification::centred);

        // Starts one cell down, below the headings.
        int y = cellHeight;

        for (const auto& row : rows)
        {
            g.setColour (lf->textColour);
            g.drawText (row.name, 6, y, labelWidth - 6, cellHeight, juce::Justification::centredLeft);

            for (int column = 0; column < columns; ++column)
            {
                // A new control for every cell, so that no state is carried over from the pose
                // before.
                auto control = row.make();
                const auto on = column >= columns / 2;

                // Skipping the on columns leaves the right half of the drop-down's line empty on
                // the sheet.
                if (auto* button = dynamic_cast<juce::Button*> (control.get()))
                    button->setToggleState (on, juce::dontSendNotification);
                else if (on)
                    continue; // a drop-down has no on state

                pose (*control, row.bounds, poseAt (column));
                const auto image = test::snapshotOf (*control);
                ASSERT_FALSE (isBlank (image)) << row.name << " column " << column;
                // Centres the control in its cell: one of 87 x 27 goes 6 pixels in and 6 down, by
                // whole-number division.
                g.drawImageAt (image, labelWidth + column * cellWidth + (cellWidth - row.bounds.getWidth()) / 2,
                               y + (cellHeight - row.bounds.getHeight()) / 2);
            }

            y += cellHeight;
        }

        // Named after the theme, so the second sheet does not replace the first.
        const auto name = juce::String ("param-switch-controls-") + (lf->isDarkTheme() ? "dark" : "light");
        test::writeSnapshot (gallery, name);
    }
}
