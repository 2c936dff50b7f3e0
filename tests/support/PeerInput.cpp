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

} // namespace test
