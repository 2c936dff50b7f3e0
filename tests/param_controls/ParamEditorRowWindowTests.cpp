/*
 * Puts parameter rows into a running program and checks them as a user meets them: pointer events
 * go to rows in a window, and results are read back from the commands performed, the knobs and the
 * parameter records. The fixture starts the program, then installs the editor factory before a
 * test builds its rows. Menu commands, settings and change messages may need the message queue, so
 * the tests pump messages before reading such results, except where a value must be stored at
 * once. The gallery sets the look on its controls directly and writes pictures for people to
 * compare.
 */
#include "editor/app/KivAppAdapter.h"
#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivBaseEditor.h"
#include "editor/param_controls/KivOnOffButton.h"
#include "editor/param_controls/KivParamEditorBool.h"
#include "editor/param_controls/KivParamEditorEnum.h"
#include "editor/param_controls/KivParamEditorFactory.h"
#include "editor/param_controls/KivParamEditorNum.h"
#include "editor/param_controls/KivParamEditorNumList.h"
#include "tests/param_controls/ParamRecords.h"
#include "tests/shell/LobbyPagesFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>

using dori::KivParamInfo;

namespace
{

constexpr int selectedEffectMenuCommand = 10026;

using test::ChangeCounter;
using test::makeParam;

// Numbers the choices from 0 in the order of their texts, so the value is an index into them: with
// Room, Hall and Plate, a value of 1 means Hall.
std::shared_ptr<KivParamInfo> makeChoiceParam (int type, std::vector<juce::String> texts, int value,
                                               const juce::String& name)
{
    std::vector<int> values;

    for (int i = 0; i < (int)texts.size(); ++i)
        values.push_back (i);

    return test::makeEnumParam (type, (int)texts.size() - 1, value, std::move (values), std::move (texts), name);
}

/** A window of its own for the rows, as the effects page would hold them. */
class Host : public juce::Component
{
public:
    // addToDesktop gives the component a window of its own. The tests declare the host before its
    // rows, so the rows are destroyed first and leave a parent that still exists.
    Host (int w, int h)
    {
        setOpaque (true);
        setBounds (20, 20, w, h);
        addToDesktop (0);
        setVisible (true);
    }

    // An opaque component has to fill its whole area, because nothing is painted behind it.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

class ParamRowsInTheProgram : public test::ProgramObjectTest
{
protected:
    void SetUp() override
    {
        test::ProgramObjectTest::SetUp();
        dori::KivParamEditorFactory::install();
    }
};

TEST_F (ParamRowsInTheProgram, RightClickOnTheRowOpensTheEffectMenuButOnTheKnobNot)
{
    useCommands ({ { selectedEffectMenuCommand, "Selected effect options" } });
    Host host (320, 120);
    dori::KivParamEditorNum row (makeParam (1, 100, 10));
    host.addAndMakeVisible (row);
    row.setBounds (host.getLocalBounds());

    // The count runs over the whole test, so each click that opens the menu raises the expected
    // number by one and a click that does not leaves it standing.
    const auto menus = [this]
    { return (int)std::count (commands->performed.begin(), commands->performed.end(), selectedEffectMenuCommand); };

    // Three pixels in from the corner is meant to miss both the label and the knob.
    ASSERT_TRUE (test::PeerInput::clickAt (row, { 3, 3 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return menus() == 1; }, 3000)) << "the row's background";

    // The name label lets the click through to the row.
    ASSERT_TRUE (test::PeerInput::clickAt (
        row, { 2 * dori::KivBaseEditor::getSpacing() + 4, 2 * dori::KivBaseEditor::getSpacing() + 2 },
        juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return menus() == 2; }, 3000)) << "the name";

    auto& knob = row.getKnob();
    // Half the height in both directions is the centre of a square at the knob's left end,
    // whatever the width of the control.
    ASSERT_TRUE (test::PeerInput::clickAt (knob, { knob.getHeight() / 2, knob.getHeight() / 2 },
                                           juce::ModifierKeys::rightButtonModifier));
    // There is no event to wait for when nothing should happen, so a fixed 200 ms gives a stray
    // menu command time to show up in the count.
    test::pumpMessages (200);
    EXPECT_EQ (menus(), 2) << "the knob keeps its clicks";
    EXPECT_EQ (row.getParam()->getValue(), 10);
}

TEST_F (ParamRowsInTheProgram, RowsFollowTheLookAndTheReleaseSettingLive)
{
    // Both settings get a known start before the rows are built, so the later switches are real
    // changes.
    adapter->setFlatEffectControls (false);
    adapter->setChangeParamOnRelease (true);
    test::pumpMessages (50);

    Host host (320, 200);
    auto numberParam = makeParam (1, 100, 10);
    dori::KivParamEditorNum number (numberParam);
    auto listParam = makeParam (4, 3, 0);
    listParam->list = "a,b,c,d";
    // This row is never added to the host, so the change of look has to reach it without a parent
    // or a window.
    dori::KivParamEditorNumList list (listParam);
    dori::KivParamEditorBool onOff (makeChoiceParam (3, { "Off", "On" }, 0, "Mode"));
    host.addAndMakeVisible (number);
    number.setBounds (0, 0, 320, 100);
    host.addAndMakeVisible (onOff);
    onOff.setBounds (0, 100, 320, 100);

    EXPECT_FALSE (number.getKnob().flatStyle);
    EXPECT_FALSE (list.getKnob().flatStyle);
    EXPECT_FALSE (onOff.getSwitch().flatStyle);

    adapter->setFlatEffectControls (true);
    EXPECT_TRUE (test::pumpMessagesUntil (
        [&] { return number.getKnob().flatStyle && list.getKnob().flatStyle && onOff.getSwitch().flatStyle; }, 3000));

    // With change on release the drag stores nothing until the button comes up, then once.
    ChangeCounter listener;
    number.addChangeListener (&listener);
    auto& knob = number.getKnob();
    const juce::Point<float> centre ((float)knob.getHeight() / 2.0f, (float)knob.getHeight() / 2.0f);

    ASSERT_TRUE (test::PeerInput::press (knob, centre));
    test::PeerInput::drag (knob, centre + juce::Point<float> (15.0f, 0.0f));
    test::PeerInput::drag (knob, centre + juce::Point<float> (30.0f, 0.0f));
    test::pumpMessages (100);
    // The knob already shows the new value while the record keeps the old one. The drag counts
    // from the press: 30 pixels to the right add 12 to 10, which gives 22, and the 15-pixel step
    // on the way is not added again.
    EXPECT_EQ (numberParam->getValue(), 10);
    EXPECT_DOUBLE_EQ (knob.getValue(), 22.0);
    test::PeerInput::release (knob, centre + juce::Point<float> (30.0f, 0.0f));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return listener.changes == 1; }, 3000));
    EXPECT_EQ (numberParam->getValue(), 22);

    // Without it every step of the drag reaches the parameter at once.
    adapter->setChangeParamOnRelease (false);
    test::pumpMessages (100);
    ASSERT_TRUE (test::PeerInput::press (knob, centre));
    test::PeerInput::drag (knob, centre + juce::Point<float> (0.0f, -25.0f));
    // Read with no pumping in between, so the value has to be stored inside the drag call itself.
    // Upward movement raises it at the same rate: 25 pixels add 10 to 22, and 50 pixels from the
    // press add 20.
    EXPECT_EQ (numberParam->getValue(), 32);
    test::PeerInput::drag (knob, centre + juce::Point<float> (0.0f, -50.0f));
    EXPECT_EQ (numberParam->getValue(), 42);
    test::PeerInput::release (knob, centre + juce::Point<float> (0.0f, -50.0f));
    test::pumpMessages (100);
    EXPECT_EQ (numberParam->getValue(), 42);
    // The listener is declared after the row and so destroyed before it; without this the row
    // would be left holding a dangling pointer.
    number.removeChangeListener (&listener);
}

//==============================================================================
/** Every kind of row and control on one page, as a guitarist sees them. */
class Gallery : public juce::Component
{
public:
    Gallery()
    {
        auto tempo = makeParam (1, 40, 33, "Time");
        tempo->tempo = 2;
        auto tempoNumber = makeParam (1, 40, 20, "Time");
        tempoNumber->tempo = 2;
        auto offset = makeParam (1, 24, 17, "Pitch");
        offset->setDisplayOffset (-12.0);
        auto half = makeParam (1, 40, 3, "Depth");
        half->setDisplayStep (0.5);
        auto list = makeParam (4, 3, 2, "Ratio");
        list->list = "1,2,4,8";
        auto offOn = makeChoiceParam (3, { "Off", "On" }, 1, "Gate");
        offOn->offOn = true;
        auto offOnOff = makeChoiceParam (3, { "Off", "On" }, 0, "Boost");
        offOnOff->offOn = true;
        auto twoWay = makeChoiceParam (3, { "Mono", "Stereo" }, 1, "Out");
        auto choice = makeChoiceParam (2, { "Room", "Hall", "Plate" }, 1, "Type");
        // The braces pass an empty name; leaving the argument out would give the default "Level".
        auto unnamed = makeParam (1, 100, 75, {});

        for (auto& p : { makeParam (1, 100, 0, "Gain"), makeParam (1, 100, 50, "Level"),
                         makeParam (1, 100, 100, "Tone"), offset, half, tempo, tempoNumber, list, unnamed })
            rows.push_back (KivParamInfo::createEditor (p));

        for (auto& p : { offOn, offOnOff, twoWay, choice })
        {
            rows.push_back (KivParamInfo::createEditor (p));
            // Both vectors hold the same object, which lets resized() recognise a compact row by
            // comparing pointers.
            compact.push_back (rows.back());
        }

        for (auto& row : rows)
            addAndMakeVisible (*row);

        // The second row built is "Level" at 50, so reordering the list above changes which row is
        // shown disabled.
        rows[1]->setEnabled (false);

        for (auto* b : { &onButton, &offButton })
            addAndMakeVisible (*b);

        onButton.setToggleState (true, juce::dontSendNotification);
        // This stays last because setting the size calls resized(), which places the rows and
        // buttons made above.
        setSize (4 * 200, 4 * 100 + 60);
    }

    void setFlat (bool flat)
    {
        for (auto& row : rows)
        {
            if (auto* n = dynamic_cast<dori::KivParamEditorNum*> (row.get()))
                n->getKnob().flatStyle = flat;
            else if (auto* l = dynamic_cast<dori::KivParamEditorNumList*> (row.get()))
                l->getKnob().flatStyle = flat;
            else if (auto* b = dynamic_cast<dori::KivParamEditorBool*> (row.get()))
                b->getSwitch().flatStyle = flat;
        }

        onButton.flatStyle = offButton.flatStyle = flat;
        // The size has not changed, so the framework would not call this by itself.
        resized();
        repaint();
    }

    void paint (juce::Graphics& g) override { g.fillAll (cmn::AppBase::getLookAndFeel().windowBackgroundColour); }

    void resized() override
    {
        int i = 0;

        for (auto& row : rows)
        {
            const bool isCompact = std::find (compact.begin(), compact.end(), row) != compact.end();
            const auto h = isCompact ? 50 : 100;
            // Places rows four to a line. The nine full rows end with index 8 at (0, 200); the
            // compact ones get a provisional place here that the next loop replaces, putting them
            // at (200, 300), (200, 350), (400, 300) and (400, 350).
            row->setBounds ((i % 4) * 200, (i / 4) * 100, 200, h);
            ++i;
        }

        // The compact rows share the last line in pairs.
        for (size_t c = 0; c < compact.size(); ++c)
            compact[c]->setBounds ((int)(c / 2) * 200 + 200, 200 + (int)(c % 2) * 50 + 100, 200, 50);

        onButton.setBounds (10, getHeight() - 50, 40, 30);
        offButton.setBounds (60, getHeight() - 50, 40, 30);
    }

private:
    std::vector<std::shared_ptr<dori::KivParamEditorBase>> rows;
    std::vector<std::shared_ptr<dori::KivParamEditorBase>> compact;
    dori::KivOnOffButton onButton, offButton;
};

TEST_F (ParamRowsInTheProgram, GalleryOfEveryRowAndControlInBothLooksAndThemes)
{
    for (const bool dark : { false, true })
    {
        app->applyTheme (dark);

        // The note pictures take the theme's text colour when they are made.
        Gallery gallery;

        for (const bool flat : { false, true })
        {
            gallery.setFlat (flat);
            const auto image = test::snapshotOf (gallery);
            // Gives one picture for each theme and look, such as param-rows-dark-flat. The test
            // itself checks only that an image came out.
            test::writeSnapshot (image, juce::String ("param-rows-") + (dark ? "dark" : "light") +
                                            (flat ? "-flat" : "-pictures"));
            EXPECT_TRUE (image.isValid());
        }
    }

    app->applyTheme (false);
}

} // namespace
