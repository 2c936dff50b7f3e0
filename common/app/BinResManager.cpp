/*
 * Turns embedded resources, looked up by number in a table, into bytes, text, images, archives and
 * drawables. The content getters first have getResource copy or inflate the stored bytes into a
 * fresh block, then pass that block to the matching framework parser. Recoloured icons take a
 * longer way: the SVG text is parsed to XML, top-level attributes are changed on a copy, and the
 * drawable is built from that copy. No state is kept between calls.
 */
#include "common/app/BinResManager.h"
#include "common/app/AppBase.h"
#include "resources/BinaryResourceTable.h"

namespace cmn
{

namespace
{
// Works on a copy because the caller's document is const and may be used again. Only direct
// children get the attribute, replacing one they had; deeper elements inherit it unless they set
// their own. An opacity of 0.5 writes 0.5 on each child, while 1 keeps whatever is stored.
std::unique_ptr<juce::XmlElement> withFillOpacity (juce::XmlElement const& svg, float opacity)
{
    auto copy = std::make_unique<juce::XmlElement> (svg);

    if (opacity != 1.0f)
        for (auto* child : copy->getChildIterator())
            child->setAttribute ("fill-opacity", juce::String (opacity));

    return copy;
}

juce::Drawable* createDrawable (juce::XmlElement const& svg)
{
    return juce::Drawable::createFromSVG (svg).release();
}

// A missing attribute reads as empty text. The comparison is with the exact text, so values such
// as none or #ffffff are left alone.
bool isUnsetOrBlack (const juce::String& value)
{
    return value.isEmpty() || value == "#000000";
}
} // namespace

bool BinResManager::getResource (int id, juce::MemoryBlock& out)
{
    if (auto* entry = resdata::getEntry (id))
        return decodeResource (entry->data, entry->storedSize, entry->contentSize, out);

    return false;
}

bool BinResManager::decodeResource (const void* storedData, int storedSize, int contentSize, juce::MemoryBlock& out)
{
    // Equal sizes are the only mark of a raw entry, so a compressed stream must not be stored with
    // the same size as its content.
    if (storedSize == contentSize)
    {
        out.replaceAll (storedData, (size_t)storedSize);
        return true;
    }

    out.setSize ((size_t)contentSize);

    // The memory stream reads the stored bytes in place (false), and the decompressor deletes that
    // stream (true).
    juce::GZIPDecompressorInputStream stream (new juce::MemoryInputStream (storedData, (size_t)storedSize, false), true,
                                              juce::GZIPDecompressorInputStream::zlibFormat, contentSize);

    return stream.read (out.getData(), contentSize) == contentSize;
}

const void* BinResManager::getResourceData (int id)
{
    auto* entry = resdata::getEntry (id);
    return entry != nullptr ? entry->data : nullptr;
}

int BinResManager::getResourceSize (int id)
{
    auto* entry = resdata::getEntry (id);
    return entry != nullptr ? entry->contentSize : -1;
}

int BinResManager::getStoredResourceSize (int id)
{
    auto* entry = resdata::getEntry (id);
    return entry != nullptr ? entry->storedSize : -1;
}

juce::String BinResManager::getString (int id)
{
    juce::MemoryBlock content;

    if (! getResource (id, content))
        return {};

    return juce::String::createStringFromData (content.getData(), (int)content.getSize());
}

juce::Image BinResManager::getImage (int id)
{
    juce::MemoryBlock content;

    if (! getResource (id, content))
        return {};

    return juce::ImageFileFormat::loadFrom (content.getData(), content.getSize());
}

juce::Drawable* BinResManager::getDrawable (int id)
{
    juce::MemoryBlock content;

    if (! getResource (id, content))
        return nullptr;

    return juce::Drawable::createFromImageData (content.getData(), content.getSize()).release();
}

juce::ZipFile* BinResManager::getZipFile (int id)
{
    juce::MemoryBlock content;

    if (! getResource (id, content))
        return nullptr;

    // The stream takes the block over, so a raw archive costs the one copy getResource made.
    return new juce::ZipFile (new juce::MemoryInputStream (std::move (content)), true);
}

juce::XmlElement* BinResManager::getSvgXml (int id)
{
    juce::XmlDocument document (getString (id));

    // Only the outer element is read first, so that a large catalogue asked for by mistake is not
    // parsed whole just to be thrown away.
    const auto outer = document.getDocumentElement (true);

    if (outer == nullptr || outer->getTagName() != "svg")
        return nullptr;

    // This second call parses the whole text, so a document that breaks after its outer tag passes
    // the test above and still gives null here.
    return document.getDocumentElement().release();
}

juce::Drawable* BinResManager::getSvgDrawable (int id, float opacity)
{
    std::unique_ptr<juce::XmlElement> svg (getSvgXml (id));
    return setSvgOpacity (svg.get(), opacity);
}

juce::Drawable* BinResManager::getRecolouredDrawable (int id, juce::Colour const& colour)
{
    std::unique_ptr<juce::XmlElement> svg (getSvgXml (id));
    return createRecolouredDrawable (svg.get(), colour);
}

juce::Drawable* BinResManager::setSvgOpacity (juce::XmlElement const* svg, float opacity)
{
    if (svg == nullptr)
        return nullptr;

    return createDrawable (*withFillOpacity (*svg, opacity));
}

juce::Drawable* BinResManager::createRecolouredDrawable (juce::XmlElement const* svg, juce::Colour const& colour)
{
    if (svg == nullptr)
        return nullptr;

    juce::XmlElement copy (*svg);

    if (colour.getARGB() != 0)
    {
        // The text holds only the six colour digits, so transparency travels separately as
        // fill-opacity: ARGB 80ff0000 gives #FF0000 and 128 / 255, about 0.5. An opaque colour
        // leaves the stored fill-opacity alone.
        const auto text = "#" + colour.toDisplayString (false);
        const auto alpha = colour.getAlpha() / 255.0f;

        for (auto* child : copy.getChildIterator())
        {
            if (isUnsetOrBlack (child->getStringAttribute ("fill")))
                child->setAttribute ("fill", text);

            if (isUnsetOrBlack (child->getStringAttribute ("stroke")))
                child->setAttribute ("stroke", text);

            if (alpha > 0.0f && alpha < 1.0f)
                child->setAttribute ("fill-opacity", juce::String (alpha));
        }
    }

    return createDrawable (copy);
}

void BinResManager::createButtonDrawables (int id, juce::Drawable** normal, juce::Drawable** over,
                                           juce::Drawable** down, juce::Drawable** disabled, juce::Drawable** normalOn,
                                           float alpha, juce::Drawable** overOn, juce::Drawable** downOn,
                                           juce::Drawable** disabledOn, bool whiteWhenOn)
{
    std::unique_ptr<juce::XmlElement> svg (getSvgXml (id));

    if (svg == nullptr)
        return;

    auto& lf = AppBase::getLookAndFeel();
    const auto onColour = whiteWhenOn ? juce::Colours::white : lf.accentColour;

    // Hands the drawable to the caller, or deletes it when the caller passed no place for it,
    // which would otherwise leak. A drawable already behind the pointer is overwritten, not
    // deleted.
    const auto set = [] (juce::Drawable** target, juce::Drawable* value)
    {
        if (target != nullptr)
            *target = value;
        else
            delete value;
    };

    set (normal, createRecolouredDrawable (svg.get(), lf.textColour.withMultipliedAlpha (alpha)));
    set (normalOn, createRecolouredDrawable (svg.get(), onColour.withMultipliedAlpha (alpha)));

    for (auto** target : { over, down, disabled, overOn, downOn, disabledOn })
        set (target, nullptr);
}

} // namespace cmn
