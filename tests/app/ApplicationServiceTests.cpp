/*
 * Exercises the services that an application object gives the rest of a program, from file paths,
 * settings and titles to alerts, rendering engines and counted floating windows. Each test works
 * on its own application object, and the settings folder is deleted before and after it, so a
 * stored value can't leak into the next test. The tests that open a location put a recording
 * script in the place of the desktop's opener through PATH and compare the argument it was given.
 * Where an effect arrives through the message loop, the test pumps messages until it shows or a
 * time limit passes.
 */
#include "common/app/FloatingWindow.h"
#include "common/base/FileURL.h"
#include "common/base/PrivateFolder.h"
#include "tests/app/TestApp.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

class ApplicationServices : public ::testing::Test
{
protected:
    // The fixture, and with it the application object, is already constructed when this runs, so
    // the folder goes after the constructor and before the test body.
    void SetUp() override { test::settingsFolder().deleteRecursively(); }
    void TearDown() override
    {
        // Cancelled alerts are dismissed through the message loop, so messages are pumped while
        // the application object still exists; otherwise a dialog could reach into the next test.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (50);
        test::settingsFolder().deleteRecursively();
    }

    // Reads the value from the file on disk instead of asking the application object, so a match
    // proves that it was saved. The two bracketed answers tell a file that is missing or doesn't
    // parse from a file without the key.
    juce::String storedValue (const juce::String& key) const
    {
        const auto doc = juce::parseXML (test::settingsFolder().getChildFile ("Corvane Vora.cfg"));
        if (doc == nullptr)
            return "<no file>";

        for (auto* v : doc->getChildWithTagNameIterator ("VALUE"))
            if (v->getStringAttribute ("name") == key)
                return v->getStringAttribute ("val");

        return "<absent>";
    }

    test::TestApp app;
};

/** A folder on PATH whose "xdg-open" writes its one argument into a file, standing in for the desktop. */
class RecordingDesktop
{
public:
    RecordingDesktop()
    {
        folder.createDirectory();
        const auto opener = folder.getChildFile ("xdg-open");
        // The script has to start with the bytes #! and have plain line feeds, hence no byte order
        // mark and the explicit line ending: JUCE writes CR LF by default, which would spoil the
        // interpreter's name. printf '%s' adds no newline, so the record equals the argument
        // exactly.
        opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + record.getFullPathName() + "'\n", false, false,
                                "\n");
        ::chmod (opener.getFullPathName().toRawUTF8(), 0755);
    }

    ~RecordingDesktop() { folder.deleteRecursively(); }

    // The opener runs as a process of its own, so its record may appear after the call returns. If
    // nothing comes within three seconds the answer is an empty string, and the caller's
    // comparison fails instead of hanging.
    juce::String waitForArgument() const
    {
        test::pumpMessagesUntil ([this] { return record.existsAsFile(); }, 3000);
        return record.loadFileAsString();
    }

    // Supplies only an unused path, which the constructor turns into a folder. The members below
    // are initialised in this order, each from the ones before it, so they can't be rearranged.
    juce::TemporaryFile folderHolder;
    juce::File folder{ folderHolder.getFile() };
    // Lies beside the folder, not in it: a folder "x" has its record in "x.opened".
    juce::File record{ folder.getSiblingFile (folder.getFileName() + ".opened") };
    test::ScopedEnvironment path{ "PATH", folder.getFullPathName() };
};

} // namespace

TEST_F (ApplicationServices, FormSharedDataFilesBesideTheSettingsFolderAndTemporaryOnesInAFolderOfTheUsersAlone)
{
    EXPECT_EQ (app.getSharedAppDataFile ("list", "rank").getFullPathName(),
               juce::File ("~/.config/Shared/list.rank").getFullPathName());

    // Never the shared temporary folder, where another user could take the name first or read the file.
    const auto notes = app.getTemporaryAppDataFile ("notes", "txt");
    EXPECT_EQ (notes.getFileName(), "notes.txt");
    EXPECT_TRUE (cmn::PrivateFolder::isPrivate (notes.getParentDirectory())) << notes.getFullPathName();
    EXPECT_NE (notes.getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Corvane Vora"));
    // The given extension replaces one already in the name, and its dot is optional: "txt" above
    // and ".new" here both work. Being a sibling of the first file shows that both calls answer
    // the same folder.
    EXPECT_EQ (app.getTemporaryAppDataFile ("a.old", ".new"), notes.getSiblingFile ("a.new"));
}

TEST_F (ApplicationServices, SetTheThemeAtOnceAndKeepItInTheSettingsFile)
{
    app.initialise();
    // SetUp removed the settings file, so this is the value with nothing stored.
    EXPECT_TRUE (app.isDarkThemeDefault());

    app.setTheme (false);
    EXPECT_FALSE (app.isDarkThemeDefault());
    EXPECT_FALSE (cmn::AppBase::getLookAndFeel().isDarkTheme());
    EXPECT_EQ (storedValue ("dark.theme"), "0"); // saved now, not three seconds later

    app.setTheme (true);
    EXPECT_TRUE (app.isDarkThemeDefault());
    EXPECT_EQ (storedValue ("dark.theme"), "1");
    app.shutdown();
}

TEST_F (ApplicationServices, SwitchTheScreenSaverWithTheDisableSetting)
{
    EXPECT_FALSE (app.getDisableScreensaver());

    app.setDisableScreensaver (true);
    EXPECT_TRUE (app.getDisableScreensaver());
    EXPECT_FALSE (juce::Desktop::isScreenSaverEnabled());

    // The screen saver switch belongs to the whole process, so this also puts it back for the
    // tests that follow.
    app.setDisableScreensaver (false);
    EXPECT_FALSE (app.getDisableScreensaver());
    EXPECT_TRUE (juce::Desktop::isScreenSaverEnabled());
}

TEST_F (ApplicationServices, WriteABlockOverAFileOrSayWhyWithThreeExclamationMarks)
{
    juce::TemporaryFile holder;
    const auto folder = holder.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("block.bin");
    target.replaceWithText ("old");

    const juce::MemoryBlock bytes ("\x01\x02\x03", 3);
    ASSERT_TRUE (cmn::AppBase::writeDataToFile (target, bytes).wasOk());
    juce::MemoryBlock read;
    target.loadFileAsData (read);
    EXPECT_EQ (read, bytes);

    // A file where the folder should be: nothing can be written below it.
    const auto blocked = target.getChildFile ("inner.bin");
    const auto result = cmn::AppBase::writeDataToFile (blocked, bytes);
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().endsWith ("!!!")) << result.getErrorMessage();
    // More than three characters means that a reason stands before the marks.
    EXPECT_GT (result.getErrorMessage().length(), 3);
    read.reset(); // loading appends
    target.loadFileAsData (read);
    EXPECT_EQ (read, bytes) << "the failed write left the file as it was";
    folder.deleteRecursively();
}

TEST_F (ApplicationServices, ListTheRecentFoldersOfAKeyNewestFirst)
{
    juce::TemporaryFile holder;
    const auto root = holder.getFile();
    root.getChildFile ("a").createDirectory();
    root.getChildFile ("b").createDirectory();

    app.addRecentList ("preset");
    // Only the two folders exist on disk; the files in them are never created. The list holds the
    // parent folder of each file, so adding a/one.vptc and then b/two.vptc gives b, a.
    app.addRecentFile ("preset", cmn::FileURL (root.getChildFile ("a/one.vptc").getFullPathName()));
    app.addRecentFile ("preset", cmn::FileURL (root.getChildFile ("b/two.vptc").getFullPathName()));

    const auto& folders = app.getRecentFolders ("preset");
    ASSERT_EQ (folders.getNumFiles(), 2);
    EXPECT_EQ (folders.getFile (0), root.getChildFile ("b"));
    EXPECT_EQ (folders.getFile (1), root.getChildFile ("a"));
    // A key that was never added answers an empty list.
    EXPECT_EQ (app.getRecentFolders ("backup").getNumFiles(), 0);
    root.deleteRecursively();
}

TEST_F (ApplicationServices, GiveTheMinimumWindowSizeOfADisplay)
{
    struct Case
    {
        juce::Point<int> display, minimum;
    };

    // Width and height are limited separately, to 1024 by 640 or the display's own measure if that
    // is smaller. A display of 1000 by 700 is too narrow but high enough, which gives 1000 by 640.
    const Case cases[] = {
        { { 800, 600 }, { 800, 600 } },
        { { 1920, 1080 }, { 1024, 640 } },
        { { 1000, 700 }, { 1000, 640 } },
        { { 1280, 600 }, { 1024, 600 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cmn::AppBase::getMinimumWindowSize (c.display), c.minimum) << c.display.toString();

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (cmn::AppBase::getMainDisplaySize(),
               juce::Point<int> (display->userArea.getWidth(), display->userArea.getHeight()));
    EXPECT_EQ (cmn::AppBase::getMinimumWindowSize(), cmn::AppBase::getMinimumWindowSize (app.getMainDisplaySize()));
}

TEST_F (ApplicationServices, BuildTheMainWindowTitleAndGiveItToTheWindow)
{
    struct Case
    {
        const char* document;
        bool modified;
        const char* extra;
        const char* title;
    };

    // An empty part drops out together with its separator, and the star directly follows the
    // document's name, before the extra text.
    const Case cases[] = {
        { "", false, "", "Corvane Vora" },
        { "Clean", false, "", "Corvane Vora - Clean" },
        { "Clean", true, "", "Corvane Vora - Clean*" },
        { "Clean", true, "R1ad", "Corvane Vora - Clean* - R1ad" },
        { "", false, "R1ad", "Corvane Vora - R1ad" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (app.updateMainWindowTitle (c.document, c.modified, {}, c.extra), c.title) << c.title;
}

TEST_F (ApplicationServices, OpenALocationWithABlankAsAnEscapedFileAddress)
{
    RecordingDesktop desktop;

    EXPECT_TRUE (cmn::AppBase::openLocation ("/tmp/my patches/a&b.vptc"));
    // The blank in the folder name has to arrive as %20, within a single argument.
    EXPECT_EQ (desktop.waitForArgument(), "file:" + juce::URL::addEscapeChars ("/tmp/my patches/a&b.vptc", false));
}

TEST_F (ApplicationServices, NeverStartALocationAsAProgramButHandAFullPathToTheDocumentOpener)
{
    RecordingDesktop desktop;
    juce::TemporaryFile holder;
    const auto folder = holder.getFile();
    folder.createDirectory();
    // This file comes into being only if the tool below is run.
    const auto mark = folder.getChildFile ("started");
    const auto program = folder.getChildFile ("tool");
    // touch is named by its full path because PATH points at the recording folder. With the bare
    // name, a tool that was run would leave no mark and the check below would pass wrongly.
    program.replaceWithText ("#!/bin/sh\n/usr/bin/touch '" + mark.getFullPathName() + "'\n", false, false, "\n");
    ::chmod (program.getFullPathName().toRawUTF8(), 0755);

    EXPECT_TRUE (cmn::AppBase::openLocation (program.getFullPathName()));
    EXPECT_EQ (desktop.waitForArgument(), "file:" + juce::URL::addEscapeChars (program.getFullPathName(), false));
    // Checked after the opener's argument has arrived, which gives a tool started by mistake some
    // time to leave its mark.
    EXPECT_FALSE (mark.existsAsFile());

    // What is no full path is opened by nothing: a bare name would be looked up along PATH.
    for (const auto* refused : { "tool", "touch;false", "" })
        EXPECT_FALSE (cmn::AppBase::openLocation (refused)) << refused;

    folder.deleteRecursively();
}

TEST_F (ApplicationServices, ShowAModalAlertWithoutButtonsOnlyOverAClientComponent)
{
    EXPECT_EQ (app.showModalAlert ("Busy", "Reading the pedal"), nullptr);

    juce::Component client;
    client.setSize (300, 200);
    client.addToDesktop (0);
    app.setClientComponent (&client);

    // The safe pointer turns null when the alert is deleted, which is how the end of this test
    // sees that dismissing the alert also destroys it.
    juce::Component::SafePointer<juce::AlertWindow> alert (app.showModalAlert ("Busy", "Reading the pedal"));
    ASSERT_NE (alert.getComponent(), nullptr);
    EXPECT_TRUE (alert->isCurrentlyModal());
    EXPECT_EQ (alert->getName(), "Busy");
    EXPECT_EQ (test::messageOf (alert), "Reading the pedal");
    EXPECT_EQ (alert->getNumButtons(), 0);

    alert->exitModalState (0);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return alert == nullptr; }, 2000));
    // The client is a local variable and the application object outlives it, so the pointer is
    // withdrawn before the client is destroyed.
    app.setClientComponent (nullptr);
}

TEST_F (ApplicationServices, NameTheRenderingEnginesOfTheClientsNativeWindow)
{
    // Without a client there is no native window to ask, so the list is a fixed pair, the current
    // name is "Unknown" and the index is -1.
    EXPECT_EQ (app.getRenderingEngines(), juce::StringArray ({ "Software Renderer", "OpenGL Renderer" }));
    EXPECT_EQ (app.getCurrentRenderingEngineName(), "Unknown");
    EXPECT_EQ (app.getCurrentRenderingEngineIndex(), -1);
    EXPECT_FALSE (app.isOpenGLAttached());

    juce::Component client;
    client.setSize (300, 200);
    // Creates the native window; before this getPeer() answers null.
    client.addToDesktop (0);
    app.setClientComponent (&client);

    auto expected = client.getPeer()->getAvailableRenderingEngines();
    // OpenGL comes after the native engines, so an index from the native window also fits this
    // longer list.
    expected.add ("OpenGL Renderer");
    EXPECT_EQ (app.getRenderingEngines(), expected);
    EXPECT_EQ (app.getCurrentRenderingEngineName(), expected[client.getPeer()->getCurrentRenderingEngine()]);
    EXPECT_EQ (app.getCurrentRenderingEngineIndex(), client.getPeer()->getCurrentRenderingEngine());

    app.setNativeRenderingEngine (0);
    EXPECT_EQ (client.getPeer()->getCurrentRenderingEngine(), 0);
    app.setClientComponent (nullptr);
}

TEST_F (ApplicationServices, CountTheHidesAndShowsOfOneFloatingWindow)
{
    // The list is shared by the whole process, so the counts are compared with this starting value
    // instead of zero.
    const auto before = cmn::FloatingWindow::getNumFloatingWindows();
    {
        cmn::FloatingWindow tool ("tool", true, 0);
        tool.setVisible (true);
        EXPECT_EQ (cmn::FloatingWindow::getNumFloatingWindows(), before + 1);
        EXPECT_TRUE (cmn::FloatingWindow::getFloatingWindows().contains (&tool));

        // Each hide needs a show of its own. After two hides the first show only takes the count
        // from 2 to 1, answers false and leaves the window hidden; the second brings it to 0,
        // shows the window and answers true.
        tool.hideCounted();
        tool.hideCounted();
        EXPECT_FALSE (tool.isVisible());
        EXPECT_EQ (tool.getHideCount(), 2);

        EXPECT_FALSE (tool.showCounted());
        EXPECT_FALSE (tool.isVisible());
        EXPECT_TRUE (tool.showCounted());
        EXPECT_TRUE (tool.isVisible());

        cmn::FloatingWindow::removeFromList (tool);
        EXPECT_FALSE (cmn::FloatingWindow::getFloatingWindows().contains (&tool));
        cmn::FloatingWindow::hideAll(); // a window out of the list stays as it is
        EXPECT_TRUE (tool.isVisible());
        cmn::FloatingWindow::addToList (tool);
        // Adding a window that is already in the list changes nothing: the count stays at one
        // above the start.
        cmn::FloatingWindow::addToList (tool);
        EXPECT_EQ (cmn::FloatingWindow::getNumFloatingWindows(), before + 1);
        // Pairs with hideAll() above for other windows in the list; this one was out of the list
        // then, so it gets a show without a hide before it.
        cmn::FloatingWindow::showAll();
    }
    // The window left the list when it was destroyed at the end of the block, so no dangling
    // pointer stays behind.
    EXPECT_EQ (cmn::FloatingWindow::getNumFloatingWindows(), before);
}
