#pragma once

#include "common/base/ProgressWindowThread.h"
#include "common/update/LatestVersionChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** Downloads the new version that a checker found into the user's desktop folder, with a progress
    window, and opens the file in its default program. Nothing in the program makes one yet.
*/
class LatestVersionDownloader : public cmn::ProgressWindowThread
{
public:
    explicit LatestVersionDownloader (LatestVersionChecker& checker);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    const juce::Result& getResult() const { return result; }
    const juce::File& getTargetFolder() const { return targetFolder; }
    void setTargetFolder (const juce::File& folder) { targetFolder = folder; }

    /** The file name for a download: the product name and the running version's major and minor
        numbers, with the extension of the file at the end of the address ("deb" when it has none).
    */
    static juce::String makeFileName (const juce::URL& address);

    /** The most a download may have, whatever its stated size: it is held in memory until it is whole. */
    static constexpr juce::int64 largestDownload = 256 * 1024 * 1024;

    /** The first of name, name_1, name_2, ... that does not exist in the folder. */
    static juce::File findFreeFile (const juce::File& folder, const juce::String& fileName);

private:
    juce::Result download (juce::MemoryBlock& content);
    juce::Result save (const juce::MemoryBlock& content, juce::File& written);

    LatestVersionChecker& checker;
    juce::Result result{ juce::Result::ok() };
    juce::URL downloadAddress;
    juce::File targetFolder;
    juce::String extraHeaders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatestVersionDownloader)
};

} // namespace cmn
