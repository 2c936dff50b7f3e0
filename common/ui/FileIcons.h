#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{

/** The folder and document pictures of file lists: SVG documents held in the program, made into drawables. */
class FileIcons
{
public:
    /** A light-blue folder, 706 by 532. */
    static std::unique_ptr<juce::Drawable> createFolderIcon();

    /** A light-grey page with a folded corner, in a 450 by 600 box. */
    static std::unique_ptr<juce::Drawable> createDocumentIcon();
};

} // namespace cmn
