#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace dori
{

/** The avatar kept in the settings ("forum.avatar", a picture in Base64), decoded on a forum request runner. The
    settings file is outside data like any download: a picture within the avatar's bound may still take the decoder
    a good part of a second, which the message thread cannot give at every start. Until the picture is ready the
    owner shows the built-in one; whatever the decode gives, the text stays as the settings held it, so a session
    saved meanwhile keeps it.
*/
class KivStoredAvatar
{
public:
    /** Starts decoding the settings' text; onReady is called on the message thread once the picture is ready (or
        found unreadable), whether this object is still there or not: it must look for its own target.
    */
    KivStoredAvatar (const juce::String& storedText, std::function<void()> onReady);

    /** The text as the settings held it. */
    const juce::String& getStoredText() const { return storedText; }

    /** Whether the decode has ended; any thread. */
    bool isReady() const;

    /** The decoded picture; an invalid one while the decode goes on, or when the text holds no readable picture
        within the bound. Any thread.
    */
    juce::Image getImage() const;

private:
    struct Decode;

    const juce::String storedText;
    std::shared_ptr<Decode> decode;

    JUCE_DECLARE_NON_COPYABLE (KivStoredAvatar)
};

} // namespace dori
