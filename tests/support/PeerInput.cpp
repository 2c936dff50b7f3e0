#include "tests/support/PeerInput.h"

#include "tests/support/MessagePump.h"

namespace test
{

namespace
{
bool send (juce::Component& target, juce::ModifierKeys buttons)
{
    auto* peer = target.getPeer();

    if (peer == nullptr)
        return false;

    const auto at = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();

    // The framework reads the buttons from the modifiers it was last told of, as the window system's events
    // update them before they reach the peer.
    juce::ModifierKeys::currentModifiers =
        juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (buttons.getRawFlags());
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::currentModifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
    return true;
}
bool sendAt (juce::Component& target, juce::Point<float> at, juce::ModifierKeys keys, bool buttonDown)
{
    auto* peer = target.getPeer();

    if (peer == nullptr)
        return false;

    const auto inPeer = peer->getComponent().getLocalPoint (&target, at);
    const auto flags = keys.withoutMouseButtons().getRawFlags() |
                       (buttonDown ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys::noModifiers);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer,
                            juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    return true;
}
} // namespace

bool PeerInput::moveOnto (juce::Component& target)
{
    return send (target, {});
}

bool PeerInput::click (juce::Component& target)
{
    if (! send (target, {}) || ! send (target, juce::ModifierKeys::leftButtonModifier))
        return false;

    // A press and its release come apart in time, as a finger makes them.
    pumpMessages (30);
    return send (target, {});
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
