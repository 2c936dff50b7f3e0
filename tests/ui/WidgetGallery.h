#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <map>
#include <memory>
#include <vector>

namespace cmn
{
class BaseLookAndFeel;
class LevelWatcher;
} // namespace cmn

namespace test
{

/** Every widget that the look-and-feel paints, laid out in named cells: the framework's own widgets where
    they can stand in a component (buttons, editors, sliders, bars, trees, a file browser...), the look-and-
    feel's painters drawn directly where the widget is a window of its own (menus, alert boxes, call-outs,
    bubbles, tooltips, title bars). Its last rows hold the toolkit's own controls and panels: the App controls,
    icon, switch and menu buttons, a toolbar with its "More..." button, tab strips and tabbed pages, a docked
    panel, sliding pages, a button group, gain and volume sliders, a level meter, a help call-out and a splash
    message.

    The gallery paints with the framework's default look-and-feel, so switching the theme repaints it in the
    other one. A folder of a few files, made for the file browser, lives as long as the gallery.
*/
class WidgetGallery : public juce::Component
{
public:
    WidgetGallery();
    ~WidgetGallery() override;

    /** The cells by name, in gallery coordinates. */
    const std::map<juce::String, juce::Rectangle<int>>& getCells() const { return cells; }

    /** The whole gallery drawn into an image by the software renderer. */
    juce::Image render();

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int width = 1400, height = 1400;

private:
    class Cell;
    class PainterCell;
    class AlertCell;
    class TreeItem;
    class Tools;
    class MenuModel;

    template<typename ComponentType>
    ComponentType& add (const juce::String& cellName, std::unique_ptr<ComponentType> component, int x, int y, int w,
                        int h);
    void addPainter (const juce::String& cellName, int x, int y, int w, int h,
                     std::function<void (juce::Graphics&, cmn::BaseLookAndFeel&, juce::Rectangle<int>)> painter);

    void addButtons();
    void addTextAndSliders();
    void addMenusAndWindows();
    void addBarsAndMeters();
    void addPanels();
    void addToolkit();

    juce::TemporaryFile folder;
    double halfDone = 0.6, unknown = -1.0;
    std::map<juce::String, juce::Rectangle<int>> cells;
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::unique_ptr<Tools> tools;
    std::unique_ptr<MenuModel> menuModel;
    std::unique_ptr<TreeItem> treeRoot;
    std::unique_ptr<juce::ListBoxModel> listModel;
    std::unique_ptr<juce::WildcardFileFilter> filter;
    std::unique_ptr<cmn::LevelWatcher> levelWatcher;
    juce::Value choiceValue{ 2 }, textValue{ "Warm" };
};

} // namespace test
