/*
 * Holds a patch's raw bytes as a plain array that is filled from a MIDI message or a buffer,
 * compared with a message, and rewritten in place when the length matches.
 */
#include "editor/model/KivRawPresetData.h"

#include <cstring>
#include <limits>

namespace dori
{

KivRawPresetData::KivRawPresetData (const juce::MidiMessage& message)
    : KivRawPresetData (message.getRawData(), message.getRawDataSize())
{
}

KivRawPresetData::KivRawPresetData (const juce::uint8* data, int size)
{
    if (data != nullptr && size > 0)
        addArray (data, size);
}

std::shared_ptr<KivRawPresetData> KivRawPresetData::clone (const KivRawPresetData& source)
{
    return std::make_shared<KivRawPresetData> (source);
}

bool KivRawPresetData::isSameAs (const juce::MidiMessage& message) const
{
    const auto size = message.getRawDataSize();

    // Equal sizes are settled first, so memcmp never reads past the shorter side, and two empty
    // sides match without touching a pointer.
    return size == this->size() && (size == 0 || std::memcmp (begin(), message.getRawData(), (size_t)size) == 0);
}

void KivRawPresetData::setData (const juce::uint8* data, size_t size)
{
    // The upper bound keeps the later cast to int from overflowing: 2147483648 bytes would not
    // fit.
    if (data == nullptr || size == 0 || size > (size_t)std::numeric_limits<int>::max())
        return;

    if (size == (size_t)this->size())
    {
        std::memcpy (getRawDataPointer(), data, size);
        return;
    }

    // Built aside first: the bytes may come from this very array.
    juce::Array<juce::uint8> replacement (data, (int)size);
    // The old storage leaves with the local array and is freed on return, so data pointers taken
    // earlier become invalid.
    swapWith (replacement);
}

bool KivRawPresetData::overwriteWith (const juce::MidiMessage& message)
{
    if (message.getRawDataSize() != size())
        return false;

    // Two empty sides skip the copy and still report success.
    if (! isEmpty())
        std::memcpy (getRawDataPointer(), message.getRawData(), (size_t)size());

    return true;
}

} // namespace dori
