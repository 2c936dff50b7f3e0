/*
 * Paints a component into an image held in memory and, when a folder is configured, writes an
 * image there as a PNG file.
 */
#include "tests/support/Snapshot.h"

#include "common/base/SafeFileWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{

juce::File writeSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto folderName = juce::SystemStats::getEnvironmentVariable ("CORVANE_SNAPSHOT_DIR", {});

    if (folderName.isEmpty() || ! image.isValid())
        return {};

    // A relative folder name is resolved against the working directory; an absolute one is taken
    // as it stands.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (folderName);
    folder.createDirectory();
    const auto file = folder.getChildFile (juce::File::createLegalFileName (name) + ".png");

    const auto result = cmn::SafeFileWriter::write (file, [&image] (juce::OutputStream& out)
                                                    { return juce::PNGImageFormat().writeImageToStream (image, out); });
    return result.wasOk() ? file : juce::File();
}

juce::Image snapshotOf (juce::Component& component)
{
    // At least 1 x 1, because an image needs a positive size even when the component has none yet.
    // It starts cleared, so parts left unpainted stay transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Passing true ignores the component's own alpha.
    component.paintEntireComponent (g, true);
    return image;
}

} // namespace test
