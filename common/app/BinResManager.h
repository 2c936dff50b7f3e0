#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** The program's numbered embedded resources (ids 1 to 157), turned into the objects the rest of
    the program wants.

    Every operation may be called from any thread. Whatever is returned is new and belongs to the
    caller, and nothing is cached: each call inflates and parses again, so callers keep what they
    need. A missing resource gives false, empty text, a null image or a null pointer.
*/
class BinResManager
{
public:
    virtual ~BinResManager() = default;

    /** The content of a resource. False for an id that names none, or for a compressed resource
        that does not inflate to its content size (out then holds that many undefined bytes).
    */
    static bool getResource (int id, juce::MemoryBlock& out);

    /** The stored bytes (raw or a zlib stream), null for an id that names no resource. */
    static const void* getResourceData (int id);

    /** The content size, -1 for an id that names no resource. */
    static int getResourceSize (int id);

    /** The stored size, -1 for an id that names no resource. */
    static int getStoredResourceSize (int id);

    /** Decodes one stored resource: a copy when the two sizes are equal, else the inflated zlib
        stream, true only when it gives exactly contentSize bytes. getResource applies it to the
        table; it is public so that a damaged entry can be checked without a damaged table.
    */
    static bool decodeResource (const void* storedData, int storedSize, int contentSize, juce::MemoryBlock& out);

    /** The content as text: UTF-8, or UTF-16 after a UTF-16 byte-order mark. */
    static juce::String getString (int id);

    static juce::Image getImage (int id);
    static juce::Drawable* getDrawable (int id);

    /** A ZIP reader over its own copy of the content. */
    static juce::ZipFile* getZipFile (int id);

    /** The parsed document; null when missing or when its outer element is no "svg". */
    static juce::XmlElement* getSvgXml (int id);

    /** The SVG icon with every top-level element at the given fill opacity (1 leaves it as stored). */
    static juce::Drawable* getSvgDrawable (int id, float opacity);

    static juce::Drawable* getRecolouredDrawable (int id, juce::Colour const& colour);

    /** A drawable from a copy of the document whose top-level elements take the colour where their
        fill or stroke is unset, empty or black. The transparent black colour (0) changes nothing.
    */
    static juce::Drawable* createRecolouredDrawable (juce::XmlElement const* svg, juce::Colour const& colour);

    static juce::Drawable* setSvgOpacity (juce::XmlElement const* svg, float opacity);

    /** The state images of an icon button: normal in the theme's text colour, normalOn in white or
        the accent colour, both at alpha; the other six become null so the button falls back to
        those two. Leaves every pointer untouched when the resource is no SVG icon.
    */
    static void createButtonDrawables (int id, juce::Drawable** normal, juce::Drawable** over, juce::Drawable** down,
                                       juce::Drawable** disabled, juce::Drawable** normalOn, float alpha,
                                       juce::Drawable** overOn, juce::Drawable** downOn, juce::Drawable** disabledOn,
                                       bool whiteWhenOn);

private:
    BinResManager() = default;
};

} // namespace cmn
