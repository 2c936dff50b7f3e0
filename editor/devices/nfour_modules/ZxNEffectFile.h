#pragma once

#include "editor/model/Vector.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace dori
{

class KivEffectInfo;
class KivParamInfo;

/** One effect-module file (".VD2"), as the program carries them and writes them to the pedal: a 128-byte header
    ("VDLF", the header length, the module's version, effect id, name, category and colour), then the chunks
    ICON (a BMP), TXJ1, TXE1 (the description), INFO, DATA (the module code), PRMJ (skipped when present) and
    PRME (the parameter JSON).

    The bytes come from outside, so nothing in them is trusted: every offset and every chunk length is checked
    against the file before anything is read, and a file whose header or chunks do not fit it, or whose magic
    is not "VDLF", is invalid ("Invalid VDL file") with every field left empty.
*/
class ZxNEffectFile
{
public:
    static constexpr int headerSize = 128;
    static constexpr const char* invalidFileText = "Invalid VDL file";

    /** The widest and tallest icon read or drawn: the modules' icons are a few dozen pixels. */
    static constexpr int maxIconSize = 1024;

    /** Reads the file; isValid tells whether it could be read. */
    explicit ZxNEffectFile (const juce::MemoryBlock& bytes);
    virtual ~ZxNEffectFile();

    bool isValid() const { return result.wasOk(); }
    const juce::Result& getResult() const { return result; }

    //==============================================================================
    // The header.

    const juce::String& getMagic() const { return magic; }
    juce::uint32 getHeaderLength() const { return headerLength; }
    juce::uint32 getHeaderValue1() const { return headerValue1; }
    juce::uint32 getHeaderValue2() const { return headerValue2; }
    juce::uint64 getFlags() const { return flags; }
    bool hasFlag0() const { return (flags & 1) != 0; }
    const juce::MemoryBlock& getHeaderBlock() const { return headerBlock; }
    int getHeaderByte1() const { return headerByte1; }
    const juce::String& getVersion() const { return version; }
    int getHeaderByte2() const { return headerByte2; }
    int getEffectId() const { return effectId; }
    const juce::String& getEffectName() const { return effectName; }
    const juce::String& getCategory() const { return category; }
    juce::Colour getColour() const { return colour; }

    //==============================================================================
    // The chunks.

    /** The tags as found, in reading order. */
    const juce::StringArray& getTags() const { return tags; }
    const juce::MemoryBlock& getIconData() const { return iconData; }
    const juce::String& getTextJ() const { return textJ; }
    const juce::String& getTextE() const { return textE; }

    juce::uint32 getInfoLength() const { return infoLength; }
    juce::uint32 getInfoValue1() const { return infoValue1; }
    const juce::String& getInfoText1() const { return infoText1; }
    const juce::String& getInfoText2() const { return infoText2; }
    juce::uint32 getInfoValue2() const { return infoValue2; }

    /** From the DATA chunk's payload to the end of the file. */
    const juce::MemoryBlock& getData() const { return data; }

    /** The PRME chunk's text; empty when its length is 0. */
    const juce::String& getParameterText() const { return parameterText; }

    //==============================================================================
    /** When the parameter text is JSON: one number parameter (maximum 100, default 50) of the owner for each
        element of "Parameters" with a name, with its explanation, black background and pedal value, appended.
    */
    void readParameters (KivEffectInfo* owner, Vector<std::shared_ptr<KivParamInfo>>& params) const;

    /** The BMP of the stream as an image of its size: transparent white where a pixel is not 0, opaque black
        where it is 0. A stream that is no readable BMP, or one that claims more than maxIconSize pixels either
        way, gives a null image.
    */
    static juce::Image makeIconImage (juce::InputStream& stream);

    /** The icon, scaled to the width (the height in proportion, rounded; both at most maxIconSize) when its own
        width differs; a null image without a readable icon.
    */
    juce::Image getIcon (int width, juce::Graphics::ResamplingQuality quality) const;

private:
    bool parse (const juce::uint8* bytes, size_t size);
    void clear();

    juce::Result result{ juce::Result::ok() };

    juce::String magic;
    juce::uint32 headerLength = 0;
    juce::uint32 headerValue1 = 0;
    juce::uint32 headerValue2 = 0;
    juce::uint64 flags = 0;
    juce::MemoryBlock headerBlock;
    int headerByte1 = 0;
    juce::String version;
    int headerByte2 = 0;
    int effectId = 0;
    juce::String effectName;
    juce::String category;
    juce::Colour colour;

    juce::StringArray tags;
    juce::MemoryBlock iconData;
    juce::String textJ;
    juce::String textE;
    juce::uint32 infoLength = 0;
    juce::uint32 infoValue1 = 0;
    juce::String infoText1;
    juce::String infoText2;
    juce::uint32 infoValue2 = 0;
    juce::MemoryBlock data;
    juce::String parameterText;

    JUCE_DECLARE_NON_COPYABLE (ZxNEffectFile)
};

} // namespace dori
