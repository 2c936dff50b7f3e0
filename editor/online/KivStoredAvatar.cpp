#include "editor/online/KivStoredAvatar.h"

#include "common/base/BoundedPicture.h"
#include "editor/online/KivForumRequestRunner.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace dori
{

/** Shared by the owner and the runner: the runner writes the picture once, then marks it ready. */
struct KivStoredAvatar::Decode
{
    juce::Image image;
    std::atomic<bool> ready{ false };
};

KivStoredAvatar::KivStoredAvatar (const juce::String& text, std::function<void()> onReady)
    : storedText (text)
    , decode (std::make_shared<Decode>())
{
    KivForumRequestRunner::start (
        [shared = decode, text, onReady = std::move (onReady)] (juce::Thread*)
        {
            // A picture that is no Base64, no picture or beyond the bound is none: the built-in one stays.
            juce::MemoryOutputStream bytes (256);

            if (juce::Base64::convertFromBase64 (bytes, text) && bytes.getDataSize() > 0)
                shared->image = cmn::BoundedPicture::decode (bytes.getData(), bytes.getDataSize());

            shared->ready = true;

            if (onReady != nullptr)
                juce::MessageManager::callAsync (onReady);

            return juce::String();
        });
}

bool KivStoredAvatar::isReady() const
{
    return decode->ready;
}

juce::Image KivStoredAvatar::getImage() const
{
    return decode->ready ? decode->image : juce::Image();
}

} // namespace dori
