#pragma once

#include "common/app/BinResManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace test
{

/** A picture from the embedded archive of classic effect pictures (resource 40), by file name without ".png";
    a null image for a name the archive lacks. Each picture is decoded once per test program.
*/
inline juce::Image classicEffectPicture (const juce::String& name)
{
    static std::map<juce::String, juce::Image> pictures;

    if (const auto found = pictures.find (name); found != pictures.end())
        return found->second;

    std::unique_ptr<juce::ZipFile> archive (cmn::BinResManager::getZipFile (40));
    juce::Image picture;

    if (archive != nullptr)
        if (const auto index = archive->getIndexOfFileName (name + ".png"); index >= 0)
            if (std::unique_ptr<juce::InputStream> in (archive->createStreamForEntry (index)); in != nullptr)
                picture = juce::ImageFileFormat::loadFrom (*in);

    pictures[name] = picture;
    return picture;
}

} // namespace test
