#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace dori
{

/** The bytes of one patch exactly as a device keeps them for a cell, in the pedal family's own format.

    An empty array is a valid value (a patch without bytes). Always owned through std::shared_ptr; whoever
    wants bytes of their own takes a clone, since codecs rewrite a shared object in place.
*/
class KivRawPresetData : public juce::Array<juce::uint8>
{
public:
    KivRawPresetData() = default;

    /** The message's raw bytes, status byte first (a SysEx message from F0 to F7). */
    explicit KivRawPresetData (const juce::MidiMessage& message);

    /** A copy of size bytes; a null pointer or a size below 1 gives an empty array. */
    KivRawPresetData (const juce::uint8* data, int size);

    KivRawPresetData (const KivRawPresetData&) = default;
    KivRawPresetData& operator= (const KivRawPresetData&) = default;

    virtual ~KivRawPresetData() = default;

    /** A new object holding a copy of the bytes. */
    static std::shared_ptr<KivRawPresetData> clone (const KivRawPresetData& source);

    /** True when the message has exactly these bytes. */
    bool isSameAs (const juce::MidiMessage& message) const;

    /** Replaces the bytes. No bytes (or a null pointer) leave everything as it is; bytes of the current size
        are written over the existing storage, so holders of the data pointer keep a valid one; any other
        size makes the array exactly the given bytes. More bytes than an array can hold change nothing.
    */
    void setData (const juce::uint8* data, size_t size);

    /** Writes the message's bytes over the current ones when both have the same size.
        Returns false, changing nothing, when the sizes differ.
    */
    bool overwriteWith (const juce::MidiMessage& message);
};

} // namespace dori
