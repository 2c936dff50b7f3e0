/*
 * Tests the application's event log against real files in a temporary home folder, from opening
 * through writing to the gzipped hex form that getLogText gives and decodeLogText reverses. Most
 * tests open the log, send events, flush them and then parse the file's event part as XML. The
 * analytics object behind the log is one per process and outlives a test, so the fixture closes
 * the log, clears the user properties and uses a new file name each time. Events are written on a
 * separate thread, so a test has to flush before it reads the file.
 */
#include "common/app/AppLog.h"
#include "common/app/Version.h"
#include "tests/app/TestApp.h"
#include "tests/support/MeasuredChild.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{

/** How many threads of this process carry the log's name. */
int countLogThreads()
{
    int count = 0;
    // Linux lists each thread of a process as a folder here, and its comm file holds the thread's
    // name followed by a line end, hence the trim.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false, "*"))
        if (task.getChildFile ("comm").loadFileAsString().trim() == "log thread")
            ++count;
    return count;
}

juce::StringPairArray pairs (std::initializer_list<std::pair<const char*, const char*>> list)
{
    juce::StringPairArray result;
    // A key given twice keeps only its last value, because set replaces an existing entry.
    for (const auto& [key, value] : list)
        result.set (key, value);
    return result;
}

/** Hexadecimal text (blanks and line ends between bytes) back into bytes, then through gunzip. */
juce::String gunzipHex (const juce::String& hex)
{
    juce::MemoryBlock compressed;
    // A blank next to a line end yields an empty token, which is skipped below; otherwise it would
    // be read as a zero byte.
    for (const auto& token : juce::StringArray::fromTokens (hex, " \r\n", ""))
        if (token.isNotEmpty())
        {
            const auto byte = (juce::uint8)token.getHexValue32();
            compressed.append (&byte, 1);
        }

    // The decompressor owns the memory stream and deletes it. gzipFormat makes it expect the gzip
    // header rather than a bare zlib one.
    juce::GZIPDecompressorInputStream gunzip (new juce::MemoryInputStream (compressed, true), true,
                                              juce::GZIPDecompressorInputStream::gzipFormat);
    return gunzip.readEntireStreamAsString();
}

/** The part of a log after its header block, parsed as the children of one element. */
std::unique_ptr<juce::XmlElement> parseEvents (const juce::String& logText)
{
    // The header block is not XML, so everything up to the end of the "Log started: " line is cut
    // off. The events have no common root, which is why a log element is wrapped around them.
    // Malformed events give null; a text without the marker gives an element with no children.
    const auto events =
        logText.fromFirstOccurrenceOf ("Log started: ", false, false).fromFirstOccurrenceOf ("\r\n", false, false);
    return juce::parseXML ("<log>" + events + "</log>");
}

/** Flushes the log thread and answers the file's text. */
juce::String flushAndRead (const juce::File& file)
{
    juce::String ignored;
    // Called for its side effect: it makes pending events reach the file. Its text and its answer
    // are ignored, so a caller sees a failure as an empty or incomplete file.
    cmn::AppLog::getLogText (ignored);
    return file.loadFileAsString();
}

class EventLog : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The log is closed first, so that nothing done while taking down the message boxes is
        // recorded.
        cmn::AppLog::close();
        // Asking without creating matters, because the first test checks that no analytics object
        // comes into being. Properties left set would show up as props in the events of later
        // tests.
        if (auto* analytics = juce::Analytics::getInstanceWithoutCreating())
            analytics->setUserProperties ({});
        // The boxes go before the application object whose look they wear.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        // Cancelled boxes are dismissed through the message loop, so it has to run before the
        // application object goes.
        test::pumpMessages (50);
        app.reset();
    }

    // Stays null in tests that show no message box.
    std::unique_ptr<test::TestApp> app;

    // Has to be declared before logFile, whose initialiser asks it for a path: members are built
    // in the order of their declaration.
    test::TempHome folder;
    // A closed log's destination keeps appending to its file until the process ends, and each test's
    // folder comes back under the same path once the one before it is gone: a file name of its own
    // keeps an earlier test's destination out of this test's log.
    juce::File logFile{ folder.getChildFile ("events-" + juce::Uuid().toDashedString() + ".log") };
};

} // namespace

// Comes first in this binary on purpose: once any test opens the log, the framework's analytics object
// and its destinations live until the process ends, so only a first run can see that none is ever made.
// In any other order it still sees that nothing new is made.
TEST_F (EventLog, NeverOpenedMakesNoDestinationAndNoThreadWhenMessagesAreShown)
{
    // Null when this test runs first, otherwise the object an earlier test left behind. Comparing
    // with it later works in both cases.
    const auto* analyticsBefore = juce::Analytics::getInstanceWithoutCreating();
    const auto logThreadsBefore = countLogThreads();

    app = std::make_unique<test::TestApp>();
    app->showMessage ("The backup is complete.");
    // Waiting for the box proves that the message was really shown, so the log had its chance to
    // react to it.
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Corvane Vora") != nullptr; }));
    // With the log closed, both calls must be harmless and must not open anything.
    cmn::AppLog::logEvent ("dropped", pairs ({ { "text", "nobody listens" } }));
    cmn::AppLog::setUserProperties (pairs ({ { "who", "nobody" } }));

    EXPECT_FALSE (cmn::AppLog::isOpen());
    EXPECT_EQ (juce::Analytics::getInstanceWithoutCreating(), analyticsBefore);
    EXPECT_EQ (countLogThreads(), logThreadsBefore);

    juce::String text ("unchanged");
    EXPECT_FALSE (cmn::AppLog::getLogText (text));
    EXPECT_EQ (text, "unchanged");
}

TEST_F (EventLog, OpeningOverAnOldLogDeletesItAndStartsTheLogThread)
{
    // Gives the old file content that could be recognised if opening appended to it instead of
    // deleting it.
    logFile.replaceWithText ("yesterday's events\r\n");
    const auto logThreadsBefore = countLogThreads();

    ASSERT_TRUE (cmn::AppLog::open (logFile.getFullPathName()));

    EXPECT_TRUE (cmn::AppLog::isOpen());
    // Opening only removes the old file. The new one appears with the first event that is written.
    EXPECT_FALSE (logFile.exists());
    // The thread names itself once it runs.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return countLogThreads() == logThreadsBefore + 1; }, 2000));

    cmn::AppLog::logEvent ("first", {});
    const auto text = flushAndRead (logFile);
    EXPECT_TRUE (text.startsWith ("AppVer: "));
    EXPECT_FALSE (text.contains ("yesterday"));
}

TEST_F (EventLog, WritesTheHeaderBlockOnceAndThenEachEventOnce)
{
    ASSERT_TRUE (cmn::AppLog::open (logFile.getFullPathName()));
    // Two events, a flush, a third event and another flush: the header must not be repeated by the
    // second write, nor the first two events.
    cmn::AppLog::logEvent ("one", {});
    cmn::AppLog::logEvent ("two", {});
    flushAndRead (logFile);
    cmn::AppLog::logEvent ("three", {});
    flushAndRead (logFile);
    // Events a flush wrote must not come back with the thread's next batch.
    test::pumpMessages (1500);
    const auto text = flushAndRead (logFile);

    // With the CR LF pairs removed, any line feed left over would be one written without its
    // carriage return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    const auto lines = juce::StringArray::fromLines (text);
    // The position in this list is the line number in the file, so the order counts. Entries 6 to
    // 13 are the yes or no lines for the processor features.
    const char* const keys[] = { "AppVer: ", "OS: ",       "CPU: ",    "numCPU: ",  "modCPU: ",   "Spd: ",
                                 "hasMMX: ", "has3DNow: ", "hasSSE: ", "hasSSE2: ", "hasSSE41: ", "hasSSE42: ",
                                 "hasAVX: ", "hasAVX2: ",  "Mem: ",    "Loc: " };
    ASSERT_GT (lines.size(), 18);
    for (int i = 0; i < (int)std::size (keys); ++i)
        EXPECT_TRUE (lines[i].startsWith (keys[i])) << lines[i];
    for (int i = 6; i <= 13; ++i)
        EXPECT_TRUE (lines[i].endsWith (": yes") || lines[i].endsWith (": no")) << lines[i];

    EXPECT_TRUE (lines[0].startsWith ("AppVer: " + cmn::Version::current().getFullVersionText() + " ")) << lines[0];
    // The date is the last three words of the line. Counting from the end keeps the check
    // independent of blanks in the version text before it.
    const auto buildDate = juce::StringArray::fromTokens (lines[0], " ", "");
    const auto n = buildDate.size();
    EXPECT_TRUE (buildDate[n - 3].getIntValue() >= 1 && buildDate[n - 3].getIntValue() <= 31) << lines[0];
    EXPECT_TRUE (
        juce::StringArray ({ "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" })
            .contains (buildDate[n - 2]))
        << lines[0];
    EXPECT_EQ (buildDate[n - 1].length(), 4) << lines[0];
    EXPECT_EQ (lines[14], "Mem: " + juce::String (juce::SystemStats::getMemorySizeInMegabytes()));

    EXPECT_EQ (lines[16], "");
    EXPECT_TRUE (lines[17].startsWith ("Log started: time=\"")) << lines[17];
    EXPECT_TRUE (lines[17].endsWith ("\"")) << lines[17];
    // Cuts out what stands between the quotes: time="123" leaves 123.
    const auto started = lines[17].fromFirstOccurrenceOf ("\"", false, false).dropLastCharacters (1);
    EXPECT_TRUE (started.isNotEmpty() && started.containsOnly ("0123456789")) << lines[17];

    // First and last position agree only if the header was written once.
    EXPECT_EQ (text.indexOf ("AppVer: "), text.lastIndexOf ("AppVer: "));
    const auto events = parseEvents (text);
    ASSERT_NE (events, nullptr);
    juce::StringArray names;
    for (auto* ev : events->getChildIterator())
        names.add (ev->getStringAttribute ("name"));
    EXPECT_EQ (names, juce::StringArray ({ "one", "two", "three" }));
}

TEST_F (EventLog, WritesOnlyTheAttributesAndChildrenAnEventHas)
{
    // Taken before the log opens, so the span measured after the flush is an upper limit for the
    // time of each event, which counts from the opening. The unsigned subtraction stays right even
    // if the counter wraps in between.
    const auto opened = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (cmn::AppLog::open (logFile.getFullPathName()));

    // The four events cover a name alone, a name with parameters and type, a type without a name,
    // and a name after user properties were set. Properties set late must not appear in the
    // earlier events.
    cmn::AppLog::logEvent ("set render: openGL", {});
    cmn::AppLog::logEvent ("app_err_msg", pairs ({ { "text", "The file \"a<b>\" & more" } }), 3);
    cmn::AppLog::logEvent ({}, {}, 7);
    cmn::AppLog::setUserProperties (pairs ({ { "unit", "n/FOUR" }, { "port", "2" } }));
    cmn::AppLog::logEvent ("with_props", {});
    const auto text = flushAndRead (logFile);
    const auto elapsed = juce::Time::getMillisecondCounter() - opened;

    const auto events = parseEvents (text);
    ASSERT_NE (events, nullptr);
    ASSERT_EQ (events->getNumChildElements(), 4);

    struct Expected
    {
        const char* attributes;
        const char* children;
    };
    // Names in file order, joined by blanks. An empty string means that the event has no child
    // element.
    const Expected expected[] = {
        { "time name", "" }, { "time name type", "params" }, { "time type", "" }, { "time name", "props" }
    };

    for (int i = 0; i < 4; ++i)
    {
        const auto* ev = events->getChildElement (i);
        EXPECT_EQ (ev->getTagName(), "ev");
        juce::StringArray attributes, children;
        for (int a = 0; a < ev->getNumAttributes(); ++a)
            attributes.add (ev->getAttributeName (a));
        for (auto* child : ev->getChildIterator())
            children.add (child->getTagName());
        EXPECT_EQ (attributes.joinIntoString (" "), expected[i].attributes) << "event " << i;
        EXPECT_EQ (children.joinIntoString (" "), expected[i].children) << "event " << i;
        EXPECT_LE ((juce::uint32)ev->getStringAttribute ("time").getLargeIntValue(), elapsed) << "event " << i;
    }

    EXPECT_EQ (events->getChildElement (0)->getStringAttribute ("name"), "set render: openGL");
    EXPECT_EQ (events->getChildElement (1)->getIntAttribute ("type"), 3);
    // Quotes, angle brackets and the ampersand come back unchanged only if they were escaped in
    // the file.
    EXPECT_EQ (events->getChildElement (1)->getChildByName ("params")->getStringAttribute ("text"),
               "The file \"a<b>\" & more");
    EXPECT_EQ (events->getChildElement (2)->getIntAttribute ("type"), 7);
    const auto* props = events->getChildElement (3)->getChildByName ("props");
    EXPECT_EQ (props->getStringAttribute ("unit"), "n/FOUR");
    EXPECT_EQ (props->getStringAttribute ("port"), "2");
}

TEST_F (EventLog, LogTextIsTheFileGzippedAsHexInLinesOfSixty)
{
    ASSERT_TRUE (cmn::AppLog::open (logFile.getFullPathName()));
    // Enough events for the compressed text to run over more than one line, which the length check
    // needs.
    for (int i = 0; i < 30; ++i)
    {
        juce::StringPairArray parameters;
        parameters.set ("text", "Message number " + juce::String (i));
        cmn::AppLog::logEvent ("app_info_msg", parameters);
    }

    juce::String text;
    ASSERT_TRUE (cmn::AppLog::getLogText (text));
    // Read after getLogText, which flushed all events, so the file and the returned text describe
    // the same state.
    const auto fileText = logFile.loadFileAsString();
    ASSERT_TRUE (fileText.isNotEmpty());

    EXPECT_TRUE (text.endsWith ("\r\n\r\n"));
    EXPECT_TRUE (text.containsOnly ("0123456789abcdef \r\n"));
    // These two bytes open every gzip stream.
    EXPECT_TRUE (text.startsWith ("1f 8b "));
    auto lines = juce::StringArray::fromLines (text);
    lines.removeEmptyStrings();
    ASSERT_GT (lines.size(), 1);
    // Sixty characters hold twenty bytes, each as two digits and a blank. The last line may be
    // shorter and is checked separately.
    for (int i = 0; i < lines.size() - 1; ++i)
        EXPECT_EQ (lines[i].length(), 60) << "line " << i;
    EXPECT_LE (lines[lines.size() - 1].length(), 60);

    // Decoded once by this test's own helper and once by decodeLogText, so an encoder and decoder
    // that share a mistake cannot hide it.
    EXPECT_EQ (gunzipHex (text), fileText);

    juce::String decoded;
    ASSERT_TRUE (cmn::AppLog::decodeLogText (text, decoded).wasOk());
    EXPECT_EQ (decoded, fileText);
}

TEST_F (EventLog, HasNoLogTextWhileClosedOrEmpty)
{
    juce::String text ("unchanged");
    EXPECT_FALSE (cmn::AppLog::getLogText (text));

    ASSERT_TRUE (cmn::AppLog::open (logFile.getFullPathName()));
    // Open but without events: there is no file yet, so there is no text either.
    EXPECT_FALSE (cmn::AppLog::getLogText (text));
    EXPECT_EQ (text, "unchanged");
    EXPECT_FALSE (logFile.exists());

    cmn::AppLog::logEvent ("first", {});
    cmn::AppLog::close();
    EXPECT_FALSE (cmn::AppLog::isOpen());
    // The event did go to the log, but a closed log gives no text all the same.
    EXPECT_FALSE (cmn::AppLog::getLogText (text));
    EXPECT_EQ (text, "unchanged");
}

TEST_F (EventLog, OpensARelativePathInTheWorkingDirectory)
{
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    // The working directory belongs to the whole process, so it is put back right after open and
    // before any assertion that could leave the test early.
    ASSERT_TRUE (folder.getFolder().setAsCurrentWorkingDirectory());

    EXPECT_FALSE (cmn::AppLog::open (""));
    EXPECT_FALSE (cmn::AppLog::isOpen());

    const auto relative = logFile.getFileName();
    const auto opened = cmn::AppLog::open (relative);
    workingDirectory.setAsCurrentWorkingDirectory();

    ASSERT_TRUE (opened);
    EXPECT_TRUE (cmn::AppLog::isOpen());
    cmn::AppLog::logEvent ("here", {});
    // The event is written after the working directory has changed back, so the path must have
    // been made absolute when the log was opened.
    EXPECT_TRUE (flushAndRead (logFile).contains ("name=\"here\""));
    EXPECT_FALSE (workingDirectory.getChildFile (relative).exists());
}

TEST_F (EventLog, StaysOnItsFirstFile)
{
    const auto second = folder.getChildFile ("second.log");

    ASSERT_TRUE (cmn::AppLog::open (logFile.getFullPathName()));
    // True here says that a log is open, not that this file was taken: the event below still goes
    // to the first one.
    EXPECT_TRUE (cmn::AppLog::open (second.getFullPathName()));
    cmn::AppLog::logEvent ("kept", {});

    EXPECT_TRUE (flushAndRead (logFile).contains ("name=\"kept\""));
    EXPECT_FALSE (second.exists());
}

TEST_F (EventLog, DecodingRefusesTextThatIsNotALogAndKeepsTheOutput)
{
    ASSERT_TRUE (cmn::AppLog::open (logFile.getFullPathName()));
    cmn::AppLog::logEvent ("first", {});
    juce::String good;
    ASSERT_TRUE (cmn::AppLog::getLogText (good));

    auto bytes = juce::StringArray::fromTokens (good, " \r\n", "");
    bytes.removeEmptyStrings();
    auto truncated = bytes;
    // The last bytes of a gzip stream belong to its recorded length, so cutting two off leaves an
    // incomplete trailer.
    truncated.removeRange (truncated.size() - 2, 2);
    auto damaged = bytes;
    // Flips all bits of the middle byte, for example 3c to c3. The padding keeps two digits, so fa
    // becomes 05 and not 5.
    damaged.set (bytes.size() / 2,
                 juce::String::toHexString (bytes[bytes.size() / 2].getHexValue32() ^ 0xff).paddedLeft ('0', 2));

    // In order: no hex digits, half a byte at the end, proper hex without a gzip header, a stream
    // cut short and a stream with a wrong byte inside.
    const juce::String bad[] = { "zz", "1f 8", "00 11 22 33", truncated.joinIntoString (" "),
                                 damaged.joinIntoString (" ") };

    for (const auto& text : bad)
    {
        juce::String output ("unchanged");
        const auto result = cmn::AppLog::decodeLogText (text, output);
        EXPECT_TRUE (result.failed()) << text.substring (0, 40);
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        EXPECT_EQ (output, "unchanged");
    }
}

// Needs cmn::AppBase to record its message boxes in the log.
TEST_F (EventLog, RecordsTheMessageBoxesShownWhileOpen)
{
    ASSERT_TRUE (cmn::AppLog::open (logFile.getFullPathName()));
    app = std::make_unique<test::TestApp>();
    app->showMessage ("The backup is complete.");
    app->showErrorMessage (juce::Result::fail ("The disk is full."), nullptr);
    // The error box is asked for last, so once it shows, both messages have been handled.
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; }));

    const auto events = parseEvents (flushAndRead (logFile));
    ASSERT_NE (events, nullptr);
    // Only events with parameters are collected, so an event without any does not disturb the
    // comparison.
    juce::StringArray recorded;
    for (auto* ev : events->getChildIterator())
        if (auto* params = ev->getChildByName ("params"))
            recorded.add (ev->getStringAttribute ("name") + ": " + params->getStringAttribute ("text"));
    EXPECT_EQ (recorded,
               juce::StringArray ({ "app_info_msg: The backup is complete.", "app_err_msg: The disk is full." }));
}

TEST_F (EventLog, DecodingUnpacksNoMoreThanTheLengthTheTextRecordsNorAnyLogsLength)
{
    // 200 MB of one byte pack into some 200 kB: as it records itself, and recording only 100 bytes.
    constexpr juce::uint32 unpacked = 200 * 1024 * 1024;
    juce::MemoryOutputStream packed;
    {
        // The inner block matters: the compressor writes its last data and the trailer when it is
        // destroyed, which must happen before the packed bytes are taken.
        juce::GZIPCompressorOutputStream gzip (packed, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        // One zeroed megabyte is written 200 times, so the test itself never holds the unpacked
        // data.
        juce::HeapBlock<char> zeros (1024 * 1024, true);

        for (juce::uint32 written = 0; written < unpacked; written += 1024 * 1024)
            gzip.write (zeros.get(), 1024 * 1024);
    }

    const auto hexOf = [] (const juce::MemoryBlock& bytes)
    { return juce::String::toHexString (bytes.getData(), (int)bytes.getSize(), 0); };
    // A gzip stream ends with its unpacked length as four little-endian bytes. The copy gets 100
    // written there while its data still unpacks to 200 MB.
    const auto truthful = packed.getMemoryBlock();
    auto lying = truthful;
    *reinterpret_cast<juce::uint32*> (static_cast<char*> (lying.getData()) + lying.getSize() - 4) =
        juce::ByteOrder::swapIfBigEndian ((juce::uint32)100);

    for (const auto& [what, text] : { std::pair<const char*, juce::String> ("recording 200 MB", hexOf (truthful)),
                                      std::pair<const char*, juce::String> ("recording 100 bytes", hexOf (lying)) })
    {
        SCOPED_TRACE (what);
        const auto run = test::runMeasuredInChild (
            {},
            [&text]
            {
                juce::String output ("unchanged");
                // The answer is true only when decoding failed and the output was left alone.
                return cmn::AppLog::decodeLogText (text, output).failed() && output == "unchanged";
            },
            20);
        std::cout << what << ": " << run.describe() << std::endl;
        EXPECT_TRUE (run.ended && run.answer) << run.describe();
        // The limit is 32 MB, far below the 200 MB a full unpacking would take, so decoding has to
        // give up early.
        EXPECT_LT (run.peakKb, 32 * 1024) << "kB more at the peak";
    }
}
