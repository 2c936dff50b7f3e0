#pragma once

#include "common/app/AppBase.h"
#include "common/ui/StandardLookAndFeel.h"
#include "editor/param_controls/KivParamNumControl.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace knobtest
{

/** Writes down what a knob tells its listeners, one word per call, with the listener's name. */
struct RecordingListener : public dori::KivParamNumControl::Listener
{
    explicit RecordingListener (std::vector<std::string>& logToUse, std::string nameToUse = {})
        : log (logToUse)
        , name (std::move (nameToUse))
    {
    }

    void sliderValueChanged (dori::KivParamNumControl* c) override
    {
        log.push_back (name + "changed " + juce::String (c->getValue()).toStdString());
    }

    void sliderDragStarted (dori::KivParamNumControl*) override { log.push_back (name + "started"); }
    void sliderDragEnded (dori::KivParamNumControl*) override { log.push_back (name + "ended"); }

    std::vector<std::string>& log;
    std::string name;
};

/** A knob that also writes down its own hooks. */
struct LoggingKnob : public dori::KivParamNumControl
{
    explicit LoggingKnob (std::vector<std::string>& logToUse)
        : log (logToUse)
    {
    }

    void valueChanged() override { log.push_back ("valueChanged"); }

    std::vector<std::string>& log;
};

/** The knob as a parameter row sets it up, in a window on the screen, with the light theme. */
class KnobOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&theme);
        window.setBounds (100, 100, 400, 300);
        showNewKnob();
        knob->addListener (&listener);
        window.addToDesktop (0);
        window.setVisible (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return window.isShowing(); }));

        // The display's own focus events settle first: one arriving in the middle of a test would end an
        // edit as a real loss of focus does.
        window.toFront (true);
        test::pumpMessages (200);
    }

    void TearDown() override
    {
        // Whatever a test left pressed must not reach the next one.
        if (window.getPeer() != nullptr && knob != nullptr)
            test::PeerInput::release (*knob, { 5.0f, 5.0f });

        juce::ModifierKeys::currentModifiers = {};
        knob.reset();
        window.removeFromDesktop();
        test::pumpMessages (20);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** A new knob, set up as a row, in the window where the last one stood; the tests that delete the knob
        make the next one with this. */
    void showNewKnob()
    {
        knob = std::make_unique<LoggingKnob> (hooks);
        setUpAsRow (*knob);
        knob->setRange (0.0, 100.0, 1.0);
        knob->setBounds (40, 60, 100, 40);
        window.addAndMakeVisible (*knob);
    }

    static void setUpAsRow (dori::KivParamNumControl& k)
    {
        k.setSliderStyle (dori::KivParamNumControl::RotaryHorizontalVerticalDrag);
        k.setTextBoxStyle (dori::KivParamNumControl::TextBoxRight, false,
                           juce::roundToInt (cmn::AppBase::getCharWidthUnit() * 3.33),
                           juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 1.7));
    }

    /** The knob's text box. */
    juce::Label& box() const
    {
        for (auto* child : knob->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;

        throw std::runtime_error ("the knob has no text box");
    }

    /** Types into the box as a user does: click-to-edit opened, the text put in, Return pressed. */
    void type (const juce::String& text)
    {
        knob->showTextBox();
        auto* editor = box().getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (editor->hasKeyboardFocus (false));
        editor->setText (text, true);
        ASSERT_TRUE (test::PeerInput::pressKey (window, juce::KeyPress (juce::KeyPress::returnKey)));

        // The editor hands Return on through a posted message.
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return box().getCurrentTextEditor() == nullptr; }));
    }

    /** A point in the knob area, left of the box. */
    static juce::Point<float> knobPoint() { return { 20.0f, 20.0f }; }

    int count (const std::string& entry) const
    {
        int n = 0;

        for (auto& e : log)
            n += e == entry ? 1 : 0;

        return n;
    }

    int countPrefix (const std::string& prefix) const
    {
        int n = 0;

        for (auto& e : log)
            n += e.rfind (prefix, 0) == 0 ? 1 : 0;

        return n;
    }

    static juce::MouseInputSource mainSource() { return juce::Desktop::getInstance().getMainMouseSource(); }

    cmn::StandardLookAndFeel theme;
    juce::Component window;
    std::vector<std::string> log, hooks;
    RecordingListener listener{ log };
    std::unique_ptr<LoggingKnob> knob;
};

} // namespace knobtest
