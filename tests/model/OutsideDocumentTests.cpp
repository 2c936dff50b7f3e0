#include "common/base/BoundedJson.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/nfour_modules/ZxNEffectLibrary.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivDescManager.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivFileManager.h"
#include "editor/online/KivForumRequests.h"
#include "tests/app/TestApp.h"
#include "tests/support/MeasuredChild.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

// Every reader of bytes from outside the program, as docs/architecture.md lists them, fed the documents that cost
// a reader most for their size: nested deep, of many small elements or fields, packed far smaller than they
// unpack, of one long text or name. Each is read in a child process, so that a crash is seen as one, with its
// peak memory and processor time measured.

namespace
{

/** A pedal of no model: the file reader takes any patch document for it, and checks no record against a model. */
class LoosePedal : public dori::KivDevice
{
public:
    LoosePedal()
        : KivDevice (nullptr, "Test Pedal", 0x5a)
    {
    }

    ~LoosePedal() override { descManager.reset(); }

    int getCellCount() const override { return 150; }
};

class UnconnectedR1ad : public dori::DoriR1ad
{
public:
    UnconnectedR1ad()
        : DoriR1ad (nullptr, "Test R1ad")
    {
        firmwareVersion = "1.30";
    }
};

juce::File dataFolder()
{
    return juce::File ("~/.config/Corvane Vora");
}

juce::String repeated (const juce::String& text, int times)
{
    juce::MemoryOutputStream out ((size_t)(text.getNumBytesAsUTF8() * (size_t)times + 16));

    for (int i = 0; i < times; ++i)
        out << text;

    return out.toUTF8();
}

/** A patch file as the program writes one: the writer's device type, then an archive of the document. */
juce::MemoryBlock patchFileOf (const juce::String& document)
{
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (document.toRawUTF8(), document.getNumBytesAsUTF8(), true), 9,
                      "Corvane.data", juce::Time::getCurrentTime());
    juce::MemoryOutputStream out;
    out.writeInt (0x5a);
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

/** What one reader does with the bytes in the child: true when it took them. */
using Reading = std::function<bool (const juce::MemoryBlock&)>;

/** What a reader needs around it before the bytes come (the application object, a device and its catalogue), made
    in the child before its memory is measured; it lives until the child ends.
*/
std::unique_ptr<test::TestApp> app;
std::unique_ptr<LoosePedal> pedal;
std::unique_ptr<dori::DoriR1ad> r1ad;

/** Each case starts without the files an earlier case left: a device reads its descriptions and ranks as it is made. */
void prepareApplication()
{
    dataFolder().deleteRecursively();
    app = std::make_unique<test::TestApp>();
}

void preparePedal()
{
    dataFolder().deleteRecursively();
    dori::KivMain::getInstance();
    pedal = std::make_unique<LoosePedal>();
}

bool readPatchFile (const juce::MemoryBlock& bytes)
{
    dori::KivFileManager::PresetList patches;
    juce::MemoryInputStream in (bytes, false);
    return pedal->getFileManager()->readPresetsFromStream (&in, patches, true, "attachment").wasOk();
}

/** The size the case's file states, when it is larger than its bytes: the rest is a hole (a sparse file, a few kB
    on disk), as a damaged file system or a hostile hand may leave one.
*/
juce::int64 statedFileSize = 0;

/** Writes the bytes where the reader looks for its file; the child reads them from there. */
void placeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());

    if (statedFileSize > (juce::int64)bytes.getSize())
        EXPECT_EQ (truncate (file.getFullPathName().toRawUTF8(), (off_t)statedFileSize), 0);
}

/** What the files in the folder take on disk, holes not counted. */
juce::int64 diskBytesIn (const juce::File& folder)
{
    juce::int64 total = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        struct stat info;

        if (lstat (entry.getFile().getFullPathName().toRawUTF8(), &info) == 0)
            total += (juce::int64)info.st_blocks * 512;
    }

    return total;
}

bool readSettings (const juce::MemoryBlock& bytes)
{
    placeFile (app->getAppDataFile (app->getSettingsFileName(), app->getSettingsFileSuffix(), false, false), bytes);
    auto* settings = app->getSettings();
    return settings != nullptr && settings->getAllProperties().size() > 2;
}

bool readDescriptions (const juce::MemoryBlock& bytes)
{
    placeFile (dataFolder().getChildFile ("Test Pedal.descr"), bytes);
    dori::KivDescManager store (pedal.get());
    return store.loadDescriptions();
}

juce::File rankFile()
{
    return dataFolder().getChildFile ("ranks.rank");
}

void prepareR1ad()
{
    dataFolder().deleteRecursively();
    dori::KivMain::getInstance();
    dori::KivEffectFactory::setRankFileLocator ([] (const juce::String&) { return rankFile(); });
    r1ad = std::make_unique<UnconnectedR1ad>();
    r1ad->getEffectFactory();
}

bool readRanks (const juce::MemoryBlock& bytes)
{
    placeFile (rankFile(), bytes);
    const auto factory = r1ad->getEffectFactory();
    return factory != nullptr && factory->loadRanks().wasOk();
}

juce::String textOf (const juce::MemoryBlock& bytes)
{
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int)bytes.getSize());
}

/** A command of the program's kind for the key mappings to name: the framework keeps no key for an unknown one. */
constexpr juce::CommandID mappedCommand = 0x1001;

void prepareKeyMappings()
{
    dataFolder().deleteRecursively();
    auto* main = dori::KivMain::getInstance();
    main->getSettings();
    juce::ApplicationCommandInfo command (mappedCommand);
    command.setInfo ("Mapped", "A command the mappings name", "Test", 0);
    main->getCommandManager()->registerCommand (command);
}

bool readKeyMappings (const juce::MemoryBlock& bytes)
{
    auto* main = dori::KivMain::getInstance();
    main->getSettings()->setValue ("sortcuts", textOf (bytes));
    auto* mappings = main->getCommandManager()->getKeyMappings();
    dori::KivMain::getAppAdapter()->restoreKeyMappings (*mappings);
    return ! mappings->getKeyPressesAssignedToCommand (mappedCommand).isEmpty();
}

bool readForumReply (const juce::MemoryBlock& bytes)
{
    juce::var holder;
    return dori::KivForumRequests::parseReply (textOf (bytes), holder) != nullptr;
}

/** A forum reply that is no reply the request expects: the text of its errors, which the user is told. */
bool readErrorReply (const juce::MemoryBlock& bytes)
{
    juce::var holder;
    const auto told =
        dori::KivForumRequests::parseErrorReply (dori::KivForumRequests::parseReply (textOf (bytes), holder));
    // An error box of megabytes helps nobody: what is told is the first errors and how many more there are.
    return told.getNumBytesAsUTF8() < 8 * 1024;
}

/** One reply listing errors, as an array of texts or as an object of named texts. */
juce::String replyOfErrors (int count, bool named)
{
    juce::MemoryOutputStream out;
    out << (named ? "{\"errors\": {" : "{\"errors\": [");

    for (int i = 0; i < count; ++i)
        out << (i > 0 ? "," : "") << (named ? "\"field" + juce::String (i) + "\": " : juce::String())
            << "\"The value of field " << i << " is wrong\"";

    out << (named ? "}}" : "]}");
    return out.toUTF8();
}

bool readUpdateDocument (const juce::MemoryBlock& bytes)
{
    // The update check reads its document through the bounded reader, no deeper than this.
    juce::var document;
    return cmn::BoundedJson::parse (textOf (bytes), document, 64).wasOk();
}

bool readEffectLibrary (const juce::MemoryBlock& bytes)
{
    juce::var document;
    return dori::ZxNEffectLibrary::parseJson (textOf (bytes), document).wasOk();
}

juce::MemoryBlock utf8 (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** Properties of distinct names in one object, as the forum's and the effect library's readers would meet them. */
juce::String objectOfManyNames (int count)
{
    juce::MemoryOutputStream out;
    out << "{";

    for (int i = 0; i < count; ++i)
        out << (i > 0 ? "," : "") << "\"n" << i << "\":" << i;

    out << "}";
    return out.toUTF8();
}

struct Bomb
{
    std::string what;
    juce::MemoryBlock bytes;
    juce::int64 statedSize = 0; // the file's size, the bytes then a hole
    double cpuSeconds = 2.0;    // the most it may take
};

struct Reader
{
    const char* name;
    juce::String root; // the outer element of the reader's own documents
    std::function<void()> prepare;
    Reading read;
    bool json;
    bool packed;
    juce::int64 largestFile = 0;                      // a reader of a file of its own: the largest it reads
    std::function<std::vector<Bomb>()> ownBombs = {}; // what costs this reader most beyond its kind's bombs
};

/** The error replies that cost most for their size: many errors whose text is built up one after the other. */
std::vector<Bomb> errorReplyBombs()
{
    return { { "a square-cost bomb: 60,000 errors of one reply (2 MB)", utf8 (replyOfErrors (60000, false)) },
             { "a square-cost bomb: 5,000 named errors of one reply", utf8 (replyOfErrors (5000, true)) },
             { "a long error: one error of 3.5 MB", utf8 ("{\"errors\": [\"" + repeated ("x", 3500000) + "\"]}") } };
}

/** The settings and their key mappings are read at the start, on the message thread: a second at most. */
constexpr double startUpSeconds = 1.0;

/** Values whose names all share a long start: a reader that looks each new name up among those read before, one
    by one, compares the whole start for every pair.
*/
juce::String propertiesOfLongSimilarNames (int count, int startLength)
{
    const auto start = repeated ("n", startLength);
    juce::MemoryOutputStream out;
    out << "<PROPERTIES>";

    for (int i = 0; i < count; ++i)
        out << "<VALUE name=\"" << start << juce::String (i).paddedLeft ('0', 4) << "\" val=\"1\"/>";

    out << "</PROPERTIES>";
    return out.toUTF8();
}

/** Key mappings each of a key of its own: the framework looks each new key up among every key mapped before. */
juce::String keyMappingsOfDistinctKeys (int count)
{
    juce::MemoryOutputStream out;
    out << "<KEYMAPPINGS basedOnDefaults=\"1\">";

    for (int i = 0; i < count; ++i)
        out << "<MAPPING commandId=\"" << juce::String::toHexString (mappedCommand)
            << "\" description=\"Mapped\" key=\"#" << juce::String::toHexString (0x1000 + i) << "\"/>";

    out << "</KEYMAPPINGS>";
    return out.toUTF8();
}

/** The costliest documents for their size that a reader of the kind may meet. */
std::vector<Bomb> bombsFor (const Reader& reader)
{
    std::vector<Bomb> bombs;

    if (reader.json)
    {
        bombs.push_back ({ "a depth bomb: a million arrays inside one another", utf8 (repeated ("[", 1000000)) });
        bombs.push_back ({ "a count bomb: one object of 360,000 names", utf8 (objectOfManyNames (360000)) });
        bombs.push_back ({ "a long string: one text of 3.5 MB", utf8 ("{\"a\":\"" + repeated ("x", 3500000) + "\"}") });
        bombs.push_back ({ "a long name: one name of 3.5 MB", utf8 ("{\"" + repeated ("x", 3500000) + "\":1}") });

        if (reader.ownBombs)
            for (auto& bomb : reader.ownBombs())
                bombs.push_back (std::move (bomb));

        return bombs;
    }

    const auto wrap = [&reader] (const juce::String& document)
    { return reader.packed ? patchFileOf (document) : utf8 (document); };
    const auto& root = reader.root;

    bombs.push_back (
        { "a depth bomb: 100,000 elements inside one another", wrap ("<" + root + ">" + repeated ("<a>", 100000)) });
    bombs.push_back ({ "a count bomb: 900,000 empty elements",
                       wrap ("<" + root + ">" + repeated ("<a/>", 900000) + "</" + root + ">") });
    bombs.push_back ({ "a long string: one value of 3.5 MB",
                       wrap ("<" + root + " v=\"" + repeated ("x", 3500000) + "\"></" + root + ">") });
    bombs.push_back ({ "a long name: one attribute name of 3.5 MB",
                       wrap ("<" + root + " " + repeated ("x", 3500000) + "=\"1\"/>") });

    if (reader.largestFile > 0)
        bombs.push_back ({ "a file stating 700 MB, a few kB on disk", utf8 ("<" + root + ">"), 700ll * 1024 * 1024 });

    // Costs that grow with the square of what the document holds.
    if (root == "PROPERTIES")
    {
        bombs.push_back ({ "10,000 values whose names share a start of 200 characters",
                           utf8 (propertiesOfLongSimilarNames (10000, 200)), 0, startUpSeconds });
        bombs.push_back ({ "500 values whose names of 100 characters share the first 96 (the most it takes)",
                           utf8 (propertiesOfLongSimilarNames (500, 96)), 0, startUpSeconds });
    }

    if (root == "KEYMAPPINGS")
        bombs.push_back ({ "19,000 key mappings, each of a key of its own", utf8 (keyMappingsOfDistinctKeys (19000)), 0,
                           startUpSeconds });

    if (reader.packed)
    {
        bombs.push_back ({ "a count bomb: two million empty elements packed into a few kB",
                           wrap ("<" + root + ">" + repeated ("<a/>", 2000000) + "</" + root + ">") });
        bombs.push_back ({ "an unpacking bomb: 60 MB of one value packed into 60 kB",
                           wrap ("<" + root + " v=\"" + repeated ("x", 60000000) + "\"/>") });
    }

    return bombs;
}

class OutsideDocuments : public ::testing::Test
{
protected:
    void SetUp() override { dataFolder().deleteRecursively(); }
    void TearDown() override { dataFolder().deleteRecursively(); }
};

TEST_F (OutsideDocuments, EveryReaderRefusesOrReadsTheCostliestDocumentsWithinTensOfMegabytesAndASecondOrTwo)
{
    const std::vector<Reader> readers{
        { "a patch or backup file (opened, imported, dropped, restored, a forum thread's attachment)", "Patches",
          preparePedal, readPatchFile, false, true },
        { "the settings file", "PROPERTIES", prepareApplication, readSettings, false, false, 16 * 1024 * 1024 },
        { "the key mappings kept in the settings", "KEYMAPPINGS", prepareKeyMappings, readKeyMappings, false, false },
        { "the patch descriptions file", "desc_list", preparePedal, readDescriptions, false, false, 4 * 1024 * 1024 },
        { "the effect ranks file", "known_values", prepareR1ad, readRanks, false, false, 4 * 1024 * 1024 },
        { "a forum reply", {}, {}, readForumReply, true, false },
        { "a forum reply's errors, as the user is told them", {}, {}, readErrorReply, true, false, 0, errorReplyBombs },
        { "the update check's document", {}, {}, readUpdateDocument, true, false },
        { "the n/FOUR effect library, a module's parameter text, the firmware list",
          {},
          {},
          readEffectLibrary,
          true,
          false },
    };

    // The document itself is a few MB; under the sanitizers their shadow of every block is resident too.
    constexpr long long maxPeakKb = 64 * 1024;

    int cases = 0;
    long long highestPeakKb = 0;
    double longestSeconds = 0;

    for (const auto& reader : readers)
    {
        for (const auto& bomb : bombsFor (reader))
        {
            SCOPED_TRACE (std::string (reader.name) + ", " + bomb.what + " (" + std::to_string (bomb.bytes.getSize()) +
                          " bytes)");
            const auto bytes = bomb.bytes;
            const auto read = reader.read;
            const auto stated = bomb.statedSize;
            const auto measure = [&]
            {
                const auto run = test::runMeasuredInChild (
                    reader.prepare,
                    [&read, &bytes, stated]
                    {
                        statedFileSize = stated;
                        return read (bytes);
                    },
                    20);
                std::cout << reader.name << ", " << bomb.what << ": " << run.describe() << std::endl;
                return run;
            };

            // A loaded machine slows a reading's own work too: over its time it is measured again, up to three times.
            auto run = measure();

            for (int tries = 1; tries < 3 && run.ended && run.cpuSeconds >= bomb.cpuSeconds; ++tries)
                run = measure();

            // A file refused for its size is kept beside, whole, and neither it nor a copy takes its size on disk.
            if (stated > 0)
            {
                const auto onDisk = diskBytesIn (dataFolder());
                std::cout << "  " << onDisk / 1024 << " kB on disk after it" << std::endl;
                EXPECT_LT (onDisk, 8 * 1024 * 1024) << "bytes on disk";
                int keptWhole = 0;

                for (const auto& entry : juce::RangedDirectoryIterator (dataFolder(), true, "*.unreadable*"))
                    keptWhole += entry.getFileSize() == stated ? 1 : 0;

                EXPECT_EQ (keptWhole, 1) << "kept beside, whole";
                dataFolder().deleteRecursively();
            }

            ++cases;
            EXPECT_TRUE (run.ended) << run.describe();

            if (! run.ended)
                continue;

            EXPECT_LT (run.cpuSeconds, bomb.cpuSeconds);
            EXPECT_LT (run.peakKb, maxPeakKb) << "kB more at the peak";
            highestPeakKb = std::max (highestPeakKb, run.peakKb);
            longestSeconds = std::max (longestSeconds, run.cpuSeconds);
        }
    }

    std::cout << readers.size() << " readers, " << cases << " cases; at most " << highestPeakKb / 1024
              << " MB more at the peak and " << longestSeconds << " s of CPU" << std::endl;
}

} // namespace
