/*
 * Checks that a numbered store of embedded resources hands back the right bytes, texts, pictures,
 * archives and icons, and that its icons are recoloured and faded as expected. Raw access and
 * decoding are tested first, then the typed getters, the SVG colour rules and the button images,
 * and at the end which resources the program shows. The SVG tests let the store build a drawable,
 * flatten it into a list of shapes and compare the fill and stroke of those shapes. The tests run
 * in any order; the two that compare with source files skip themselves when the source table does
 * not list all ids.
 */
#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{

using cmn::BinResManager;

// Ids run from 1 to this one without a gap. The loops below rely on that, lastId + 1 serves as the
// first id that must be refused, and the source table has to hold exactly this many rows. Raise it
// together with the resource table.
constexpr int lastId = 157;
// The ZIP archives: the only entries stored raw.
const std::set<int> archiveIds{ 40, 51, 52 };

// Both ranges include their ends, which makes 39 + 58 = 97 icons; ids 40 to 98 and 157 are
// something else. ParsesOnlySvgDocumentsAsIcons checks both directions, so an icon added outside
// these ranges fails there until it is listed here.
bool isSvgIcon (int id)
{
    return (id >= 1 && id <= 39) || (id >= 99 && id <= 156);
}

/** The folder the table was generated from. */
juce::File getResourceFolder()
{
    // The path is fixed at compile time, so the folder may be absent on the machine that runs the
    // tests. That is no error here: readSourceTable then gives an empty map and its callers skip.
    return juce::File (CORVANE_RESOURCE_SOURCES);
}

// Maps an id to its source file. A row is the id, a tab and a path relative to the folder, so "7",
// tab, "a.svg" becomes key 7 with folder/a.svg. Blank rows and rows starting with "#" are ignored.
// If an id occurs twice the later row wins, which leaves the map one entry short.
std::map<int, juce::File> readSourceTable()
{
    std::map<int, juce::File> files;
    const auto folder = getResourceFolder();
    juce::StringArray lines;
    folder.getChildFile ("resources.tsv").readLines (lines);

    for (auto& line : lines)
        if (line.isNotEmpty() && ! line.startsWith ("#"))
            files[line.upToFirstOccurrenceOf ("\t", false, false).getIntValue()] =
                folder.getChildFile (line.fromFirstOccurrenceOf ("\t", false, false));

    return files;
}

// Takes ownership of the raw pointer the getter returns, so a failed expectation cannot leak it.
// Null means that the id is unknown or its content is no SVG document.
std::unique_ptr<juce::XmlElement> svgResource (int id)
{
    return std::unique_ptr<juce::XmlElement> (BinResManager::getSvgXml (id));
}

// Walks the tree depth first and adds a shape before its own children, which keeps document order
// even across groups. The component passed in is not added itself. The collected pointers belong
// to the drawable and dangle once it is deleted, so it must outlive the list.
void collectShapes (const juce::Component& component, std::vector<const juce::DrawableShape*>& shapes)
{
    for (auto* child : component.getChildren())
    {
        if (auto* shape = dynamic_cast<const juce::DrawableShape*> (child))
            shapes.push_back (shape);

        collectShapes (*child, shapes);
    }
}

/** The shapes of a drawable in document order: what the framework's SVG reader made of its elements. */
std::vector<const juce::DrawableShape*> shapesOf (const juce::Drawable* drawable)
{
    std::vector<const juce::DrawableShape*> shapes;

    // A null drawable gives an empty list, which the two helpers below report as "no shapes".
    // Tests can therefore pass a getter's result straight on without a null check.
    if (drawable != nullptr)
        collectShapes (*drawable, shapes);

    return shapes;
}

/** Colours compared byte by byte, the alpha allowed one step for the float round trip through "fill-opacity". */
::testing::AssertionResult sameColour (juce::Colour actual, juce::Colour expected)
{
    // The alphas are promoted to int before the subtraction, so 127 against 128 gives -1 and
    // passes, instead of wrapping round to 255.
    if (actual.getRed() == expected.getRed() && actual.getGreen() == expected.getGreen() &&
        actual.getBlue() == expected.getBlue() && std::abs (actual.getAlpha() - expected.getAlpha()) <= 1)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

::testing::AssertionResult allShapesFilled (const juce::Drawable* drawable, juce::Colour fill)
{
    const auto shapes = shapesOf (drawable);

    // Without this check a missing or empty drawable would pass, because the loop below would have
    // nothing to compare.
    if (shapes.empty())
        return ::testing::AssertionFailure() << "no shapes";

    for (size_t i = 0; i < shapes.size(); ++i)
        if (auto result = sameColour (shapes[i]->getFill().colour, fill); ! result)
            return result << " (fill of shape " << i << ")";

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult allShapesStroked (const juce::Drawable* drawable, juce::Colour stroke)
{
    const auto shapes = shapesOf (drawable);

    if (shapes.empty())
        return ::testing::AssertionFailure() << "no shapes";

    for (size_t i = 0; i < shapes.size(); ++i)
    {
        // The thickness is checked first because a shape has a stroke colour even when its outline
        // has no width. Comparing the colour alone could accept an outline that is not drawn.
        if (shapes[i]->getStrokeType().getStrokeThickness() <= 0.0f)
            return ::testing::AssertionFailure() << "shape " << i << " has no stroke";

        if (auto result = sameColour (shapes[i]->getStrokeFill().colour, stroke); ! result)
            return result << " (stroke of shape " << i << ")";
    }

    return ::testing::AssertionSuccess();
}

// The literal does not fit a 32-bit int, so auto makes it unsigned and juce::Colour reads it as
// ARGB. It is opaque and differs from black in red, green and blue, so an icon left black cannot
// pass for a recoloured one.
constexpr auto blue = 0xFF2080C0;
const juce::Colour red (0xFFFF0000);

/** Two elements filled black and outlined red: what recolouring must turn and what it must leave. */
std::unique_ptr<juce::XmlElement> blackFillRedStrokeSvg()
{
    // Both elements are direct children of the root and spell their fill exactly "#000000".
    // Recolouring depends on both facts: a nested element or another spelling of black would keep
    // its own fill, as later tests show.
    return juce::parseXML (
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
        "<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"2\" fill=\"#000000\" stroke=\"#FF0000\" "
        "stroke-width=\"1.5\"/>"
        "<path d=\"M12 6L18 12L12 18L6 12Z\" fill=\"#000000\" stroke=\"#FF0000\" stroke-width=\"1.5\"/></svg>");
}

} // namespace

//==============================================================================
TEST (BinResManager, NamesNoResourceOutsideOneTo157)
{
    // The two ends of the range must exist; otherwise the refusals below would also hold for an
    // empty table.
    EXPECT_NE (BinResManager::getResourceData (1), nullptr);
    EXPECT_NE (BinResManager::getResourceData (lastId), nullptr);

    // The ids 0 and 158 sit directly beside the valid range and catch an off-by-one check; -1 and
    // 100000 catch an index that is used without any check.
    for (int id : { -1, 0, lastId + 1, 100000 })
    {
        SCOPED_TRACE (id);

        // The block starts with content so that the test can tell "left untouched" from "cleared".
        // A failed lookup must not disturb the caller's buffer.
        juce::MemoryBlock block ("kept", 4);
        EXPECT_FALSE (BinResManager::getResource (id, block));
        EXPECT_EQ (block, juce::MemoryBlock ("kept", 4));

        EXPECT_EQ (BinResManager::getResourceData (id), nullptr);
        // An unknown id answers -1 and not 0, so it cannot be confused with a resource of no
        // length.
        EXPECT_EQ (BinResManager::getResourceSize (id), -1);
        EXPECT_EQ (BinResManager::getStoredResourceSize (id), -1);
        EXPECT_TRUE (BinResManager::getString (id).isEmpty());
        EXPECT_FALSE (BinResManager::getImage (id).isValid());
        EXPECT_EQ (std::unique_ptr<juce::Drawable> (BinResManager::getDrawable (id)), nullptr);
        EXPECT_EQ (std::unique_ptr<juce::ZipFile> (BinResManager::getZipFile (id)), nullptr);
        EXPECT_EQ (svgResource (id), nullptr);
        EXPECT_EQ (std::unique_ptr<juce::Drawable> (BinResManager::getSvgDrawable (id, 0.5f)), nullptr);
        EXPECT_EQ (std::unique_ptr<juce::Drawable> (BinResManager::getRecolouredDrawable (id, red)), nullptr);
    }
}

TEST (BinResManager, StoresTheArchivesRawAndEverythingElseAsZlib)
{
    for (int id = 1; id <= lastId; ++id)
    {
        SCOPED_TRACE (id);
        const auto stored = BinResManager::getStoredResourceSize (id);
        const auto* bytes = static_cast<const unsigned char*> (BinResManager::getResourceData (id));

        if (archiveIds.count (id) != 0)
        {
            EXPECT_EQ (stored, BinResManager::getResourceSize (id));
        }
        else
        {
            // Equal sizes are how decodeResource recognises a raw entry. A compressed entry that
            // happened to be as long as its content would be handed out still compressed, so the
            // two sizes must differ.
            EXPECT_NE (stored, BinResManager::getResourceSize (id));
            // A zlib header (deflate, 32 KB window) with its check bits right, not a bare deflate or gzip stream.
            ASSERT_GE (stored, 2);
            EXPECT_EQ (bytes[0], 0x78);
            // The first two bytes, read as one big-endian number, must divide by 31. For example
            // 0x78 0x9C is 120 * 256 + 156 = 30876 = 31 * 996.
            EXPECT_EQ ((bytes[0] * 256 + bytes[1]) % 31, 0);
        }
    }
}

TEST (BinResManager, GivesEveryResourceTheContentOfItsSourceFile)
{
    const auto sources = readSourceTable();

    // With ids 1 to 157 all present, sources.at cannot throw below. A missing table or a repeated
    // id gives a smaller count, and the test is then skipped, not failed.
    if (sources.size() != (size_t)lastId)
        GTEST_SKIP() << "the resource sources are not beside the tests";

    for (int id = 1; id <= lastId; ++id)
    {
        SCOPED_TRACE (id);
        juce::MemoryBlock content, expected;
        // An assertion, because an unreadable source would leave nothing meaningful to compare
        // with.
        ASSERT_TRUE (sources.at (id).loadFileAsData (expected));

        ASSERT_TRUE (BinResManager::getResource (id, content));
        EXPECT_EQ ((int)content.getSize(), BinResManager::getResourceSize (id));
        EXPECT_TRUE (content == expected);
    }
}

TEST (BinResManager, CopiesARawEntryOutOfTheTable)
{
    for (int id : archiveIds)
    {
        SCOPED_TRACE (id);
        juce::MemoryBlock content;
        ASSERT_TRUE (BinResManager::getResource (id, content));
        // Must hold before the memcmp below, which reads this many bytes from the table.
        ASSERT_EQ ((int)content.getSize(), BinResManager::getStoredResourceSize (id));
        // The caller gets a copy at another address, so changing the block cannot alter the
        // embedded data.
        EXPECT_NE (content.getData(), BinResManager::getResourceData (id));
        EXPECT_EQ (std::memcmp (content.getData(), BinResManager::getResourceData (id), content.getSize()), 0);
    }
}

TEST (BinResManager, RejectsStoredBytesThatDoNotInflateToTheContentSize)
{
    // The HTML page's real entry, copied so that it can be damaged.
    const auto id = 157;
    const auto contentSize = BinResManager::getResourceSize (id);
    const auto* data = static_cast<const char*> (BinResManager::getResourceData (id));
    // The length is passed explicitly because compressed data may contain zero bytes, at which a
    // plain C string would end.
    const std::string stream (data, (size_t)BinResManager::getStoredResourceSize (id));

    auto flipped = stream;
    // Inverts all eight bits of the middle byte. The header stays intact, so the damage can only
    // be noticed while inflating or in the checksum at the end.
    flipped[flipped.size() / 2] = (char)~flipped[flipped.size() / 2];
    auto badHeader = stream;
    // One more in the second byte makes the header number one more than a multiple of 31, so its
    // check fails while the data behind it is still good.
    badHeader[1] = (char)(badHeader[1] + 1);

    struct Case
    {
        const char* name;
        std::string stored;
        int contentSize;
        bool decodes;
    };

    // The failing cases must have a stored size that differs from the expected content size, or
    // they would be taken as raw and succeed. The letter 'x' is 0x78, the usual first zlib byte,
    // so the row of 300 gets past that byte and fails on the check: 120 * 256 + 120 = 30840 leaves
    // 26 when divided by 31.
    const Case cases[] = {
        { "the stream as stored", stream, contentSize, true },
        { "one byte more expected than the stream holds", stream, contentSize + 1, false },
        { "the stream cut in half", stream.substr (0, stream.size() / 2), contentSize, false },
        { "a damaged byte inside the stream", flipped, contentSize, false },
        { "a zlib header with a wrong check", badHeader, contentSize, false },
        { "bytes that are no zlib stream", std::string (300, 'x'), contentSize, false },
        { "no bytes at all", std::string(), contentSize, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryBlock out;
        EXPECT_EQ (BinResManager::decodeResource (c.stored.data(), (int)c.stored.size(), c.contentSize, out),
                   c.decodes);

        if (c.decodes)
        {
            EXPECT_EQ (out.toString(), BinResManager::getString (id));
        }
    }

    // Equal sizes mean raw, whatever the bytes look like.
    juce::MemoryBlock out;
    // The compressed stream is given its own length as content size and must come back unchanged,
    // still compressed, even though it starts with a valid zlib header.
    ASSERT_TRUE (BinResManager::decodeResource (stream.data(), (int)stream.size(), (int)stream.size(), out));
    EXPECT_EQ (out, juce::MemoryBlock (stream.data(), stream.size()));
}

//==============================================================================
TEST (BinResManager, ReadsTheHtmlPageAsText)
{
    const auto page = BinResManager::getString (157);
    EXPECT_TRUE (page.startsWith ("<!DOCTYPE html>"));
    EXPECT_TRUE (page.contains ("__URL_PLACEHOLDER__"));
}

TEST (BinResManager, DecodesThePicturesAndNothingElse)
{
    const auto picture = BinResManager::getImage (68);
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 128);
    EXPECT_EQ (picture.getHeight(), 128);

    std::unique_ptr<juce::Drawable> drawable (BinResManager::getDrawable (68));
    ASSERT_NE (drawable, nullptr);
    // A picture drawable takes its bounds from the pixel size, one unit for one pixel, with the
    // origin at the top left.
    EXPECT_EQ (drawable->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 128.0f, 128.0f));

    // Neither text nor an SVG icon counts as a picture: getImage does not render vector drawings,
    // callers need the SVG getters for those.
    EXPECT_FALSE (BinResManager::getImage (157).isValid());
    EXPECT_FALSE (BinResManager::getImage (1).isValid());
}

TEST (BinResManager, DecodesEveryPictureOfTheWelcomeViewAndTheGuideAtTheSizeItsPlaceNeeds)
{
    struct Group
    {
        const char* what;
        std::vector<int> ids;
        int width, height;
    };

    // The welcome view draws a step picture at most 120 high and a pedal row picture in a box of 120 x 60, so these
    // sizes show them unscaled; the product pictures are squares, the guide's pages fill its call-out.
    const Group groups[] = {
        { "start steps", { 62, 63, 64, 67 }, 320, 120 },
        { "the maker's programs", { 65, 66 }, 96, 96 },
        { "information backdrop", { 69 }, 1600, 240 },
        { "supported pedals", { 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86 }, 120, 60 },
        { "guide pages", { 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98 }, 620, 360 },
    };

    for (const auto& group : groups)
    {
        SCOPED_TRACE (group.what);
        std::vector<juce::Image> pictures;

        for (int id : group.ids)
        {
            SCOPED_TRACE (id);
            const auto picture = BinResManager::getImage (id);
            ASSERT_TRUE (picture.isValid());
            EXPECT_EQ (picture.getWidth(), group.width);
            EXPECT_EQ (picture.getHeight(), group.height);

            // Each picture shows its own subject: no two of a group are the same drawing.
            for (const auto& other : pictures)
            {
                // Compares every third pixel in both directions and stops at the first difference;
                // a 120 x 60 picture gives at most 40 * 20 = 800 samples. Two pictures that differ
                // only between the sampled points would count as the same.
                bool same = true;

                for (int y = 0; y < picture.getHeight() && same; y += 3)
                    for (int x = 0; x < picture.getWidth() && same; x += 3)
                        same = picture.getPixelAt (x, y) == other.getPixelAt (x, y);

                EXPECT_FALSE (same);
            }

            // Added only after the comparison, so a picture is not compared with itself and each
            // pair is looked at once.
            pictures.push_back (picture);
        }
    }
}

TEST (BinResManager, LeavesTheTopOfEveryGuidePageClearForTheSentenceDrawnOverIt)
{
    // The guide page writes its sentence in the top three font heights (about 58 pixels of the call-out) over the
    // picture, scaled to the page; what the picture shows starts below that, on the page's own ground.
    for (int id = 87; id <= 98; ++id)
    {
        SCOPED_TRACE (id);
        const auto page = BinResManager::getImage (id);
        ASSERT_TRUE (page.isValid());

        // The page height stands for "nothing drawn yet". The outer loop runs while the value is
        // unchanged, since the break further down leaves only the inner loop.
        int firstDrawnRow = page.getHeight();

        for (int y = 0; y < page.getHeight() && firstDrawnRow == page.getHeight(); ++y)
            for (int x = 0; x < page.getWidth(); ++x)
                if (page.getPixelAt (x, y).getAlpha() != 0)
                {
                    firstDrawnRow = y;
                    break;
                }

        EXPECT_GE (firstDrawnRow, 66);
        // For a page 360 high the first drawn row has to lie between 66 and 119. This upper limit
        // also catches a blank page, whose value stays at 360 and would pass the check above.
        EXPECT_LT (firstDrawnRow, page.getHeight() / 3);
    }
}

TEST (BinResManager, OpensEveryArchiveWithReadableEntries)
{
    for (int id : archiveIds)
    {
        SCOPED_TRACE (id);
        std::unique_ptr<juce::ZipFile> zip (BinResManager::getZipFile (id));
        ASSERT_NE (zip, nullptr);
        // An archive without entries would let the loop below pass without reading anything.
        ASSERT_GT (zip->getNumEntries(), 0);

        for (int i = 0; i < zip->getNumEntries(); ++i)
        {
            const auto* entry = zip->getEntry (i);
            SCOPED_TRACE (entry->filename);
            std::unique_ptr<juce::InputStream> stream (zip->createStreamForEntry (i));
            ASSERT_NE (stream, nullptr);

            juce::MemoryBlock content;
            stream->readIntoMemoryBlock (content);
            // The length comes from actually unpacking the entry, the expected value from the
            // archive's directory, so an entry that breaks off early is noticed.
            EXPECT_EQ ((juce::int64)content.getSize(), entry->uncompressedSize);
        }
    }
}

TEST (BinResManager, ParsesOnlySvgDocumentsAsIcons)
{
    for (int id = 1; id <= lastId; ++id)
    {
        SCOPED_TRACE (id);
        const auto svg = svgResource (id);

        if (isSvgIcon (id))
        {
            ASSERT_NE (svg, nullptr);
            EXPECT_EQ (svg->getTagName(), "svg");
            // A bare svg root with nothing in it would parse, yet show nothing.
            EXPECT_GT (svg->getNumChildElements(), 0);
            EXPECT_NE (std::unique_ptr<juce::Drawable> (BinResManager::getSvgDrawable (id, 1.0f)), nullptr);
        }
        else
        {
            // The catalogues (41), description lists, the HTML page, pictures and archives.
            EXPECT_EQ (svg, nullptr);
            EXPECT_EQ (std::unique_ptr<juce::Drawable> (BinResManager::getSvgDrawable (id, 1.0f)), nullptr);
            EXPECT_EQ (std::unique_ptr<juce::Drawable> (BinResManager::getRecolouredDrawable (id, red)), nullptr);
        }
    }
}

//==============================================================================
TEST (BinResManager, RecolouringTurnsABlackFillButNotAColouredStroke)
{
    const auto svg = blackFillRedStrokeSvg();
    ASSERT_NE (svg, nullptr);

    // The document stays with the test, which reads it again on the next line; only the returned
    // drawable has to be freed.
    std::unique_ptr<juce::Drawable> drawable (BinResManager::createRecolouredDrawable (svg.get(), juce::Colour (blue)));
    // One shape for each element shows that none was dropped, so the colour checks below cover
    // both the rectangle and the path.
    EXPECT_EQ (shapesOf (drawable.get()).size(), (size_t)svg->getNumChildElements());
    EXPECT_TRUE (allShapesFilled (drawable.get(), juce::Colour (blue)));
    EXPECT_TRUE (allShapesStroked (drawable.get(), red));
}

TEST (BinResManager, RecolouringGivesAnIconWithoutColoursAFillAndAStroke)
{
    // The icon's elements carry neither fill nor stroke.
    const auto svg = svgResource (152);
    ASSERT_NE (svg, nullptr);
    // Guards the premise of the test. If icon 152 is redrawn with colours of its own, it fails
    // here and not with a puzzling colour mismatch below.
    for (auto* element : svg->getChildIterator())
        ASSERT_FALSE (element->hasAttribute ("fill") || element->hasAttribute ("stroke"));

    std::unique_ptr<juce::Drawable> drawable (BinResManager::getRecolouredDrawable (152, juce::Colour (blue)));
    EXPECT_TRUE (allShapesFilled (drawable.get(), juce::Colour (blue)));
    EXPECT_TRUE (allShapesStroked (drawable.get(), juce::Colour (blue)));
}

TEST (BinResManager, RecolouringReplacesOnlyUnsetEmptyOrExactlyBlackFills)
{
    struct Case
    {
        const char* fillAttribute;
        juce::Colour drawnFill;
    };

    // The fill is matched by its text, not by the colour it means: "#000" and "black" also draw
    // black but are left alone, and "none" stays unfilled. Only a missing attribute, an empty one
    // and "#000000" turn blue.
    const Case cases[] = {
        { "", juce::Colour (blue) },
        { "fill=\"\"", juce::Colour (blue) },
        { "fill=\"#000000\"", juce::Colour (blue) },
        { "fill=\"#000\"", juce::Colours::black },
        { "fill=\"black\"", juce::Colours::black },
        { "fill=\"#00ff00\"", juce::Colour (0xFF00FF00) },
        { "fill=\"none\"", juce::Colours::transparentBlack },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.fillAttribute);
        // The attribute is pasted into the tag as text, so the first case yields a path with no
        // fill attribute at all and the second one with an empty value.
        const auto svg =
            juce::parseXML (juce::String ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                                          "<path stroke=\"none\" d=\"M2 2L22 2L22 22Z\" ") +
                            c.fillAttribute + "/></svg>");
        ASSERT_NE (svg, nullptr);

        std::unique_ptr<juce::Drawable> drawable (
            BinResManager::createRecolouredDrawable (svg.get(), juce::Colour (blue)));
        EXPECT_TRUE (allShapesFilled (drawable.get(), c.drawnFill));
    }

    // A missing document gives a null drawable, so the result of a failed lookup can be passed on
    // directly.
    EXPECT_EQ (std::unique_ptr<juce::Drawable> (BinResManager::createRecolouredDrawable (nullptr, red)), nullptr);
}

TEST (BinResManager, RecolouringLeavesElementsInsideGroupsWithTheirOwnFill)
{
    const auto svg = juce::parseXML ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                                     "<g><path fill=\"#000000\" stroke=\"none\" d=\"M2 2L12 2L12 12Z\"/>"
                                     "<path stroke=\"none\" d=\"M2 12L12 12L12 22Z\"/></g>"
                                     "<path stroke=\"none\" d=\"M12 2L22 2L22 12Z\"/></svg>");
    ASSERT_NE (svg, nullptr);

    std::unique_ptr<juce::Drawable> drawable (BinResManager::createRecolouredDrawable (svg.get(), juce::Colour (blue)));
    const auto shapes = shapesOf (drawable.get());
    // The indices below need exactly three shapes: first the two inside the group, then the path
    // beside it.
    ASSERT_EQ (shapes.size(), 3u);

    // The group takes the colour and hands it to the child without a fill of its own.
    EXPECT_TRUE (sameColour (shapes[0]->getFill().colour, juce::Colours::black));
    EXPECT_TRUE (sameColour (shapes[1]->getFill().colour, juce::Colour (blue)));
    EXPECT_TRUE (sameColour (shapes[2]->getFill().colour, juce::Colour (blue)));
}

TEST (BinResManager, RecolouringWithTransparentBlackDrawsTheIconAsStored)
{
    const auto svg = blackFillRedStrokeSvg();
    ASSERT_NE (svg, nullptr);

    std::unique_ptr<juce::Drawable> drawable (
        BinResManager::createRecolouredDrawable (svg.get(), juce::Colours::transparentBlack));
    EXPECT_TRUE (allShapesFilled (drawable.get(), juce::Colours::black));
    EXPECT_TRUE (allShapesStroked (drawable.get(), red));

    // Only the colour of four zero bytes means "leave it": a transparent red still paints, at full strength.
    std::unique_ptr<juce::Drawable> transparentRed (
        BinResManager::createRecolouredDrawable (svg.get(), juce::Colour (0x00FF0000)));
    // An alpha of 0 does not make the fill invisible here, whereas the alpha of 0x80 in the next
    // test is kept.
    EXPECT_TRUE (allShapesFilled (transparentRed.get(), red));
}

TEST (BinResManager, RecolouringWithATranslucentColourFadesTheFillsOnly)
{
    const juce::Colour translucent (0x80336699);
    std::unique_ptr<juce::Drawable> drawable (BinResManager::getRecolouredDrawable (152, translucent));

    EXPECT_TRUE (allShapesFilled (drawable.get(), translucent));
    // Fill and stroke share red, green and blue but not alpha: 0x80336699 fills with alpha 128,
    // while the outline is drawn as 0xFF336699.
    EXPECT_TRUE (allShapesStroked (drawable.get(), translucent.withAlpha ((juce::uint8)255)));
}

TEST (BinResManager, SvgOpacityFadesTheFillsOfTheTopLevelElements)
{
    const auto svg = blackFillRedStrokeSvg();
    ASSERT_NE (svg, nullptr);

    for (float opacity : { 1.0f, 0.7f, 0.25f })
    {
        SCOPED_TRACE (opacity);
        // The same document is used for all three values, so calls must not build on each other:
        // at 0.25 the fill alpha is about 64, not the 45 that 0.7 * 0.25 would give.
        std::unique_ptr<juce::Drawable> drawable (BinResManager::setSvgOpacity (svg.get(), opacity));
        EXPECT_TRUE (allShapesFilled (drawable.get(), juce::Colours::black.withMultipliedAlpha (opacity)));
        EXPECT_TRUE (allShapesStroked (drawable.get(), red));

        // The same through the resource id.
        std::unique_ptr<juce::Drawable> icon (BinResManager::getSvgDrawable (150, opacity));
        EXPECT_TRUE (allShapesFilled (icon.get(), juce::Colours::black.withMultipliedAlpha (opacity)));
    }

    EXPECT_EQ (std::unique_ptr<juce::Drawable> (BinResManager::setSvgOpacity (nullptr, 0.5f)), nullptr);
}

TEST (BinResManager, SvgOpacityOfOneLeavesTheDocumentAlone)
{
    // An element that already says how opaque it is keeps its own value at opacity 1.
    const auto svg = juce::parseXML ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                                     "<path fill=\"#000000\" fill-opacity=\"0.5\" d=\"M2 2L22 2L22 22Z\"/></svg>");
    ASSERT_NE (svg, nullptr);

    std::unique_ptr<juce::Drawable> same (BinResManager::setSvgOpacity (svg.get(), 1.0f));
    EXPECT_TRUE (allShapesFilled (same.get(), juce::Colours::black.withAlpha (0.5f)));

    // Below 1 the given opacity replaces the element's own value and is not multiplied with it:
    // the alpha becomes 0.25, about 64, and not 0.5 * 0.25, about 32.
    std::unique_ptr<juce::Drawable> faded (BinResManager::setSvgOpacity (svg.get(), 0.25f));
    EXPECT_TRUE (allShapesFilled (faded.get(), juce::Colours::black.withAlpha (0.25f)));
}

//==============================================================================
TEST (BinResManager, ButtonImagesTakeTheThemeColoursAndLeaveTheOtherStatesEmpty)
{
    auto& lf = cmn::AppBase::getLookAndFeel();

    for (bool whiteWhenOn : { true, false })
    {
        SCOPED_TRACE (whiteWhenOn);
        std::unique_ptr<juce::Drawable> placeholder (BinResManager::getSvgDrawable (150, 1.0f));
        // All eight outputs start at a real drawable, so a state that was merely left alone would
        // not pass as null. The placeholder keeps owning it: the call must overwrite the pointers
        // without freeing what they held.
        auto* previous = placeholder.get();
        juce::Drawable *normal = previous, *over = previous, *down = previous, *disabled = previous;
        juce::Drawable *normalOn = previous, *overOn = previous, *downOn = previous, *disabledOn = previous;

        BinResManager::createButtonDrawables (150, &normal, &over, &down, &disabled, &normalOn, 0.5f, &overOn, &downOn,
                                              &disabledOn, whiteWhenOn);
        // The caller owns the two drawables that were created and has to free them.
        std::unique_ptr<juce::Drawable> ownedNormal (normal), ownedNormalOn (normalOn);

        EXPECT_TRUE (allShapesFilled (normal, lf.textColour.withMultipliedAlpha (0.5f)));
        // Only the "on" image depends on the flag; the normal one takes the text colour either
        // way. The opacity of 0.5 is multiplied into the alpha of both.
        EXPECT_TRUE (allShapesFilled (
            normalOn, (whiteWhenOn ? juce::Colours::white : lf.accentColour).withMultipliedAlpha (0.5f)));

        for (auto* state : { over, down, disabled, overOn, downOn, disabledOn })
            EXPECT_EQ (state, nullptr);
    }
}

TEST (BinResManager, ThePlaceholderButtonImagesDrawNothing)
{
    // Pixels a button image paints into a clear square, for the placeholder and, as a check of the drawing, a
    // visible icon.
    const auto paintedPixels = [] (int id, bool on)
    {
        juce::Drawable *normal = nullptr, *normalOn = nullptr;
        // States the caller does not need are passed as null pointers, and the call has to skip
        // them.
        BinResManager::createButtonDrawables (id, &normal, nullptr, nullptr, nullptr, &normalOn, 0.9f, nullptr, nullptr,
                                              nullptr, true);
        std::unique_ptr<juce::Drawable> ownedNormal (normal), ownedNormalOn (normalOn);
        auto* drawable = on ? normalOn : normal;

        // Returning -1 keeps "no drawable" apart from "a drawable that paints nothing", which
        // counts 0. Both expectations below fail on -1.
        if (drawable == nullptr)
            return -1;

        juce::Image square (juce::Image::ARGB, 48, 48, true);
        {
            // The context lives in its own block so that it is finished with the image before the
            // pixels are read.
            juce::Graphics g (square);
            drawable->drawWithin (g, square.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }

        auto painted = 0;
        for (int y = 0; y < square.getHeight(); ++y)
            for (int x = 0; x < square.getWidth(); ++x)
                painted += square.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0;

        return painted;
    };

    for (bool on : { false, true })
    {
        SCOPED_TRACE (on);
        // Icon 9 must yield a real drawable that leaves all 48 * 48 pixels clear; icon 150 shows
        // that the counting does notice paint.
        EXPECT_EQ (paintedPixels (9, on), 0);
        EXPECT_GT (paintedPixels (150, on), 0);
    }
}

TEST (BinResManager, ButtonImagesOfAResourceThatIsNoIconLeaveEveryOutputAlone)
{
    // A text catalogue, a picture and the two ids just outside the range: none of them can be
    // parsed as an icon.
    for (int id : { 41, 68, 0, lastId + 1 })
    {
        SCOPED_TRACE (id);
        std::unique_ptr<juce::Drawable> placeholder (BinResManager::getSvgDrawable (150, 1.0f));
        auto* previous = placeholder.get();
        juce::Drawable* outputs[8] = { previous, previous, previous, previous, previous, previous, previous, previous };

        BinResManager::createButtonDrawables (id, &outputs[0], &outputs[1], &outputs[2], &outputs[3], &outputs[4], 1.0f,
                                              &outputs[5], &outputs[6], &outputs[7], true);

        // When there is no icon, all eight pointers keep their value, unlike the successful call,
        // which sets the six unused states to null. A caller must therefore initialise its
        // pointers before the call.
        for (auto* output : outputs)
            EXPECT_EQ (output, previous);
    }
}

//==============================================================================
TEST (BinResManager, ShowsADrawingOfItsOwnWhereverTheProgramShowsAResource)
{
    const auto sources = readSourceTable();

    if (sources.size() != (size_t)lastId)
        GTEST_SKIP() << "the resource sources are not beside the tests";

    // make_resources.py names what nothing shows "NNN-icon.svg" (one of six stock shapes) or "NNN-unused-...".
    const auto isPlaceholderName = [] (const juce::File& file)
    {
        // Looks at the part behind the first dash: "012-icon.svg" gives "icon.svg" and
        // "012-unused-x.svg" gives "unused-x.svg", both placeholders. A name without a dash gives
        // an empty text and counts as a real drawing.
        const auto name = file.getFileName().fromFirstOccurrenceOf ("-", false, false);
        return name == "icon.svg" || name.startsWith ("unused-");
    };

    // The contents are gathered before any place is checked, because a shown resource is compared
    // with all placeholders and not just by its name.
    std::vector<std::pair<int, juce::MemoryBlock>> placeholders;

    for (const auto& [id, file] : sources)
    {
        if (isPlaceholderName (file))
        {
            juce::MemoryBlock content;
            ASSERT_TRUE (BinResManager::getResource (id, content));
            placeholders.emplace_back (id, content);
        }
    }

    // A place that starts to show another resource needs its id added here, or a placeholder could
    // appear there unnoticed. The same id may stand in several places.
    struct Place
    {
        const char* where;
        std::vector<int> ids;
    };

    // Every id a class of the program hands to the resources to show, by the place that shows it. The toolbars'
    // empty slot (9) is left out: it is meant to draw nothing, which the placeholder button test holds.
    const Place places[] = {
        { "the editor toolbar", { 20, 2, 3, 143, 145, 141, 117, 39, 35, 13 } },
        { "the welcome toolbar", { 20, 141, 13 } },
        { "the online toolbar", { 5, 6, 15, 117 } },
        { "the patch list's toolbar", { 119, 118, 155, 107, 105, 136, 104 } },
        { "the ribbon", { 111, 113, 106, 125, 142, 129, 39, 131, 151, 141, 117, 25, 13, 1 } },
        { "the lobby", { 4, 12, 28, 140, 68 } },
        { "dialogs, menu buttons and docking panels", { 8, 21, 31, 32, 33, 34 } },
        { "the online browser and the forum", { 22, 23, 116, 61, 101, 103 } },
        { "the effects chain and its tiles", { 10, 28, 101, 103, 21, 121, 156, 55, 56, 24 } },
        { "parameter controls and the tuner", { 54, 57, 58, 59, 39 } },
        { "panel titles and the update dialog", { 16 } },
        { "the main window and the welcome view",
          { 68, 62, 63, 64, 67, 65, 66, 69, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86 } },
        { "the quick-start guide", { 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98 } },
    };

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.where);

        for (int id : place.ids)
        {
            SCOPED_TRACE (id);
            const auto& file = sources.at (id);
            EXPECT_FALSE (isPlaceholderName (file)) << file.getFileName();

            juce::MemoryBlock content;
            ASSERT_TRUE (BinResManager::getResource (id, content));

            // A meaningful name over a stock shape would still be a placeholder.
            for (const auto& [placeholderId, placeholderContent] : placeholders)
                EXPECT_FALSE (content == placeholderContent) << "drawn like placeholder " << placeholderId;

            if (isSvgIcon (id))
            {
                std::unique_ptr<juce::Drawable> icon (BinResManager::getSvgDrawable (id, 1.0f));
                ASSERT_NE (icon, nullptr);
                // An icon can parse and still contain nothing with an extent; empty bounds reveal
                // that.
                EXPECT_FALSE (icon->getDrawableBounds().isEmpty());
            }
            else
            {
                // Shown ids outside the icon ranges, such as 54 or 68, have to decode as pictures.
                EXPECT_TRUE (BinResManager::getImage (id).isValid());
            }
        }
    }
}
