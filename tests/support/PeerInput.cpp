#include "tests/support/PeerInput.h"

#include "tests/support/MessagePump.h"

#include <iterator>

namespace test
{

namespace
{
/** Hands the peer of the target's window a mouse event at a point of the target, with these modifiers. */
bool sendWith (juce::Component& target, juce::Point<float> at, juce::ModifierKeys modifiers,
               juce::int64 timeMs = juce::Time::currentTimeMillis())
{
    auto* peer = target.getPeer();

    if (peer == nullptr)
        return false;

    // The framework reads the buttons from the modifiers it was last told of, as the window system's events
    // update them before they reach the peer.
    juce::ModifierKeys::currentModifiers = modifiers;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                            peer->getComponent().getLocalPoint (&target, at), juce::ModifierKeys::currentModifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            timeMs);
    return true;
}

bool send (juce::Component& target, juce::ModifierKeys buttons)
{
    return sendWith (target, target.getLocalBounds().getCentre().toFloat(),
                     juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (buttons.getRawFlags()));
}

bool sendAt (juce::Component& target, juce::Point<float> at, juce::ModifierKeys keys, bool buttonDown)
{
    return sendWith (
        target, at,
        juce::ModifierKeys (keys.withoutMouseButtons().getRawFlags() |
                            (buttonDown ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys::noModifiers)));
}
} // namespace

bool PeerInput::moveOnto (juce::Component& target)
{
    return send (target, {});
}

bool PeerInput::click (juce::Component& target)
{
    // A press and its release come apart in time, as a finger makes them, and are stamped so: the framework takes a
    // press held over 300 ms for a long press or a drag, which a loaded machine's slow pump between the two made of
    // a click stamped when handed over (a label then opened no editor).
    const auto start = juce::Time::currentTimeMillis();
    const auto point = target.getLocalBounds().getCentre().toFloat();
    const auto keys = juce::ModifierKeys::currentModifiers.withoutMouseButtons();

    if (! sendWith (target, point, keys, start) ||
        ! sendWith (target, point, keys.withFlags (juce::ModifierKeys::leftButtonModifier), start))
        return false;

    pumpMessages (30);
    return sendWith (target, point, keys, start + 30);
}

bool PeerInput::clickAt (juce::Component& target, juce::Point<int> at, juce::ModifierKeys button)
{
    const auto point = at.toFloat();
    const auto keys = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    // Stamped as a hand makes them, whatever the pumps between them take (see click).
    auto stamp = juce::Time::currentTimeMillis();

    for (const auto buttons : { juce::ModifierKeys(), button, juce::ModifierKeys() })
    {
        if (! sendWith (target, point, keys.withFlags (buttons.getRawFlags()), stamp))
            return false;

        pumpMessages (30);
        stamp += 30;
    }

    return true;
}

bool PeerInput::pressKey (juce::Component& onWindow, const juce::KeyPress& key)
{
    auto* peer = onWindow.getPeer();
    return peer != nullptr && peer->handleKeyPress (key);
}

bool PeerInput::press (juce::Component& target, juce::Point<float> at, juce::ModifierKeys keys)
{
    return sendAt (target, at, keys, false) && sendAt (target, at, keys, true);
}

bool PeerInput::doubleClick (juce::Component& target, juce::Point<float> at)
{
    // A quick hand: well inside the framework's double-click time between the presses, and each press held
    // far shorter than the time after which it counts as a long press.
    constexpr juce::int64 stepMs = 40;
    const auto keys = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    const auto down = juce::ModifierKeys (keys.getRawFlags() | juce::ModifierKeys::leftButtonModifier);
    const auto start = juce::Time::currentTimeMillis();
    const juce::ModifierKeys steps[] = { keys, down, keys, down, keys };

    for (size_t i = 0; i < std::size (steps); ++i)
        if (! sendWith (target, at, steps[i], start + (juce::int64)i * stepMs))
            return false;

    return true;
}

bool PeerInput::drag (juce::Component& target, juce::Point<float> at, juce::ModifierKeys keys)
{
    return sendAt (target, at, keys, true);
}

bool PeerInput::release (juce::Component& target, juce::Point<float> at, juce::ModifierKeys keys)
{
    return sendAt (target, at, keys, false);
}

bool PeerInput::wheel (juce::Component& target, juce::Point<float> at, const juce::MouseWheelDetails& details,
                       juce::int64 timeMs)
{
    auto* peer = target.getPeer();

    if (peer == nullptr)
        return false;

    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                            peer->getComponent().getLocalPoint (&target, at), timeMs, details);
    return true;
}

bool PeerInput::changeModifiers (juce::Component& onWindow, juce::ModifierKeys keys)
{
    auto* peer = onWindow.getPeer();

    if (peer == nullptr)
        return false;

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withOnlyMouseButtons().withFlags (
        keys.withoutMouseButtons().getRawFlags());
    peer->handleModifierKeysChange();
    return true;
}

} // namespace test
