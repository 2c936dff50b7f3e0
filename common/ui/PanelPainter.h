#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

class BaseLookAndFeel;

/** How the look-and-feel paints and lays out the framework's remaining widgets: tree views, file browsers and
    file-name components, property panels, table headers and side panels. No view of the program is built
    from them, but a framework dialog (a file chooser) still looks like the rest of the program.
*/
class PanelPainter
{
public:
    static void drawTreeviewPlusMinusBox (const BaseLookAndFeel&, juce::Graphics&, const juce::Rectangle<float>& area,
                                          bool isItemOpen);

    static juce::AttributedString createFileChooserHeaderText (const BaseLookAndFeel&, const juce::String& title,
                                                               const juce::String& instructions);
    static void drawFileBrowserRow (BaseLookAndFeel&, juce::Graphics&, int width, int height,
                                    const juce::String& filename, juce::Image* icon,
                                    const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                    bool isDirectory, bool isItemSelected);
    static juce::Button* createFileBrowserGoUpButton();
    static void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                            juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                            juce::TextEditor* filenameBox, juce::Button* goUpButton);
    static juce::Button* createFilenameComponentBrowseButton (const juce::String& text);
    static void layoutFilenameComponent (juce::FilenameComponent&, juce::ComboBox* filenameBox,
                                         juce::Button* browseButton);

    static void drawPropertyPanelSectionHeader (const BaseLookAndFeel&, juce::Graphics&, const juce::String& name,
                                                bool isOpen, int width, int height);
    static void drawPropertyComponentBackground (const BaseLookAndFeel&, juce::Graphics&, int width, int height);
    static void drawPropertyComponentLabel (BaseLookAndFeel&, juce::Graphics&, juce::PropertyComponent&);
    static juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent&);

    static void drawTableHeaderBackground (const BaseLookAndFeel&, juce::Graphics&, juce::TableHeaderComponent&);
    static void drawTableHeaderColumn (const BaseLookAndFeel&, juce::Graphics&, const juce::String& columnName,
                                       int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags);
};

} // namespace cmn
