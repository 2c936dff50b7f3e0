/*
 * Builds one large component that shows the program's controls and look-and-feel painters side by
 * side, and renders it to an image. The constructor fills it group by group through add, which
 * places a component, takes ownership of it and records its area under a cell name; addPainter
 * wraps a drawing function in a component and goes the same way. Painters fetch the default
 * look-and-feel at paint time, so that must be a cmn::BaseLookAndFeel before a gallery is made and
 * while it lives. Models and values that controls point to are kept in members, and the destructor
 * deletes the controls before those members go.
 */
#include "tests/ui/WidgetGallery.h"
#include "common/controls/AppComboBox.h"
#include "common/controls/AppLabel.h"
#include "common/controls/AppTextButton.h"
#include "common/controls/AppTextEditor.h"
#include "common/controls/AppToolbar.h"
#include "common/controls/ContextMenuButton.h"
#include "common/controls/HelpCalloutComp.h"
#include "common/controls/LinearVolumeSlider.h"
#include "common/controls/PopupMenuButton.h"
#include "common/controls/SplashMessageComponent.h"
#include "common/controls/SwitchButton.h"
#include "common/panels/BaseDockingPanel.h"
#include "common/panels/GainSlider.h"
#include "common/panels/LevelWatcher.h"
#include "common/panels/SlidingPanelComponent.h"
#include "common/panels/TextButtonsGroup.h"

#include "common/ui/BaseLookAndFeel.h"

namespace test
{

namespace
{
// The cast is to a reference, so a default look-and-feel of another type throws std::bad_cast here
// instead of giving a null pointer to check. The result is not stored, because the default may be
// changed between two renders.
cmn::BaseLookAndFeel& currentLook()
{
    return dynamic_cast<cmn::BaseLookAndFeel&> (juce::LookAndFeel::getDefaultLookAndFeel());
}

// A five-pointed star around (12, 12) with radii 5 and 11, which fits a 24 by 24 icon with 1 pixel
// to spare. The caller owns the returned drawable.
std::unique_ptr<juce::Drawable> makeIcon (juce::Colour colour)
{
    juce::Path shape;
    shape.addStar ({ 12.0f, 12.0f }, 5, 5.0f, 11.0f);
    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (shape);
    icon->setFill (colour);
    return icon;
}
} // namespace

//==============================================================================
/** A cell that paints through the current look-and-feel with a function. */
class WidgetGallery::PainterCell : public juce::Component
{
public:
    using Painter = std::function<void (juce::Graphics&, cmn::BaseLookAndFeel&, juce::Rectangle<int>)>;

    explicit PainterCell (Painter p)
        : painter (std::move (p))
    {
    }

    // The origin of g is the cell's own corner, so painters draw from (0, 0) and need not know
    // where the cell lies in the gallery.
    void paint (juce::Graphics& g) override { painter (g, currentLook(), getLocalBounds()); }

private:
    Painter painter;
};

/** An alert box is a window of its own: the cell shows what it paints, scaled into the cell. */
class WidgetGallery::AlertCell : public juce::Component
{
public:
    // The alert is created once, here, by the theme that is the default at that moment, and the
    // unique_ptr takes over the raw pointer returned. The three button labels are the same for
    // every cell; only the count passed with them differs.
    AlertCell (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message, int buttons)
        : alert (currentLook().createAlertWindow (title, message, "Save", "Skip", "Cancel", icon, buttons, nullptr))
    {
    }

    void paint (juce::Graphics& g) override
    {
        // The alert is never put on the desktop, so its picture is taken directly. The picture is
        // shrunk to fit the cell but not enlarged, and it stays centred in the space left over.
        const auto image = alert->createComponentSnapshot (alert->getLocalBounds());
        g.drawImageWithin (image, 0, 0, getWidth(), getHeight(),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    }

private:
    std::unique_ptr<juce::AlertWindow> alert;
};

class WidgetGallery::TreeItem : public juce::TreeViewItem
{
public:
    TreeItem (const juce::String& t, bool branch)
        : text (t)
        , isBranch (branch)
    {
    }

    // The tree view asks this to decide whether a row gets an open and close button, even before
    // there are sub-items.
    bool mightContainSubItems() override { return isBranch; }
    // The text doubles as the item's identity within its parent, so two items under one parent
    // should not carry the same text.
    juce::String getUniqueName() const override { return text; }

    void paintItem (juce::Graphics& g, int w, int h) override
    {
        auto& lf = currentLook();
        // The row is painted with the same call as the list box rows, so a selected tree row and a
        // selected list row come from one piece of theme code.
        lf.fillListRowBackground (g, 0, 0, w, h, isSelected(), false, true);
        g.setColour (lf.textColour);
        g.setFont (lf.defaultFont);
        g.drawText (text, 4, 0, w - 4, h, juce::Justification::centredLeft);
    }

private:
    juce::String text;
    bool isBranch;
};

class WidgetGallery::Tools : public juce::ToolbarItemFactory
{
public:
    void getAllToolbarItemIds (juce::Array<int>& ids) override
    {
        // This is the full choice a toolbar may offer. It must contain each id that
        // getDefaultItemSet uses, and the casts bring the framework's enum values to the same type
        // as the plain numbers.
        for (const auto id : { 1, 2, 3, (int)separatorBarId, (int)spacerId, (int)flexibleSpacerId })
            ids.add (id);
    }

    // No separator bar: the framework draws it with a colour id that no painter of the program needs (the
    // program's toolbar draws its own), and the colour lookup answers such ids in magenta.
    void getDefaultItemSet (juce::Array<int>& ids) override
    {
        for (const auto id : { 1, 2, (int)spacerId, 3 })
            ids.add (id);
    }

    juce::ToolbarItemComponent* createItem (int id) override
    {
        // The id is the index into the names, which is why slot 0 is an empty string. Only 1 to 3
        // are valid here; the toolbar makes separators and spacers itself and does not ask the
        // factory for those ids.
        const char* names[] = { "", "Save", "Apply", "Revert" };
        // The toolbar takes ownership of the returned button, and the button takes ownership of
        // its icon, so each call makes a new star. No second image is given for a toggled state.
        return new juce::ToolbarButton (id, names[id], makeIcon (juce::Colour (0xFF808080)), nullptr);
    }
};

class WidgetGallery::MenuModel : public juce::MenuBarModel
{
public:
    juce::StringArray getMenuBarNames() override { return { "File", "Edit", "View", "Help" }; }
    // Empty menus are enough, because the gallery paints only the bar and never opens a menu from
    // it.
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}
};

namespace
{
/** A list box model that paints rows as the program's lists do. */
class Rows : public juce::ListBoxModel
{
public:
    int getNumRows() override { return 5; }

    void paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected) override
    {
        auto& lf = currentLook();
        // Rows count from 0, so row 3, shown as "Patch 4", is the one row that passes true here.
        // The tree items pass a constant false in that place.
        lf.fillListRowBackground (g, 0, 0, w, h, selected, row == 3, true);
        g.setColour (lf.textColour);
        g.setFont (lf.defaultFont);
        g.drawText ("Patch " + juce::String (row + 1), 6, 0, w - 6, h, juce::Justification::centredLeft);
    }
};
} // namespace

//==============================================================================
WidgetGallery::WidgetGallery()
    : folder (".gallery")
{
    // The folder and its contents must exist before addPanels runs, because the file browser and
    // the file name field there are pointed at them. The two files get 5 and 11 bytes, so a
    // listing has different sizes to show.
    folder.getFile().createDirectory();
    folder.getFile().getChildFile ("Backups").createDirectory();
    folder.getFile().getChildFile ("clean.vptc").replaceWithText ("patch");
    folder.getFile().getChildFile ("lead.vptc").replaceWithText ("patch patch");

    // An opaque component promises to cover its whole area, which paint does with fillAll. Taking
    // that fill away would leave undefined pixels between the cells.
    setOpaque (true);
    addButtons();
    addTextAndSliders();
    addMenusAndWindows();
    addBarsAndMeters();
    addPanels();
    addToolkit();
    // The size comes last and moves nothing: the cells have fixed bounds from add, and resized is
    // empty.
    setSize (width, height);
}

WidgetGallery::~WidgetGallery()
{
    // Deletes the components in reverse order of creation, while the members they point to (menu
    // and list models, tree root, file filter, level watcher, progress values) are still alive.
    // Leaving this to the member destructors would make it depend on the order of declaration in
    // the class.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        it->reset();

    // Runs after the file browser is gone, so nothing is still listing the folder when it is
    // deleted.
    folder.getFile().deleteRecursively();
}

// Takes ownership of the component and returns it by its own type, so callers can go on to
// configure it. The parent-child link made by addAndMakeVisible does not own anything; the owned
// list does. Being a template defined in a source file, it can be instantiated only where this
// definition is visible.
template<typename ComponentType>
ComponentType& WidgetGallery::add (const juce::String& cellName, std::unique_ptr<ComponentType> component, int x, int y,
                                   int w, int h)
{
    // The reference is taken before the pointer is moved into the owned list. It stays valid when
    // that list grows, since only the pointers move, not the components.
    auto& ref = *component;
    component->setBounds (x, y, w, h);
    addAndMakeVisible (*component);
    owned.push_back (std::move (component));

    // Looking up a new name inserts an empty rectangle, which the first component replaces with
    // its bounds. Later ones with that name widen it: the three text buttons at x 10, 120 and 230,
    // each 100 wide, make one cell from 10 to 330. The area recorded is the one passed in, so a
    // later resize of the component does not change it.
    auto& cell = cells[cellName];
    cell = cell.isEmpty() ? juce::Rectangle<int> (x, y, w, h) : cell.getUnion ({ x, y, w, h });
    return ref;
}

void WidgetGallery::addPainter (
    const juce::String& cellName, int x, int y, int w, int h,
    std::function<void (juce::Graphics&, cmn::BaseLookAndFeel&, juce::Rectangle<int>)> painter)
{
    add (cellName, std::make_unique<PainterCell> (std::move (painter)), x, y, w, h);
}

void WidgetGallery::paint (juce::Graphics& g)
{
    g.fillAll (currentLook().windowBackgroundColour);
}

void WidgetGallery::resized() {}

juce::Image WidgetGallery::render()
{
    juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Painting straight into a software image needs no window on the screen, and the pixels can be
    // read back afterwards. The second argument leaves the gallery's own alpha out of account.
    paintEntireComponent (g, true);
    return image;
}

//==============================================================================
void WidgetGallery::addButtons()
{
    add ("text buttons", std::make_unique<juce::TextButton> ("Normal"), 10, 10, 100, 30);
    auto& on = add ("text buttons", std::make_unique<juce::TextButton> ("On"), 120, 10, 100, 30);
    // Toggle states are set without notification, since the gallery wants the look of the state
    // and not the click handling that goes with it.
    on.setToggleState (true, juce::dontSendNotification);
    add ("text buttons", std::make_unique<juce::TextButton> ("Disabled"), 230, 10, 100, 30).setEnabled (false);

    const char* group[] = { "Left", "Middle", "Right" };
    const int edges[] = { juce::Button::ConnectedOnRight,
                          juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
                          juce::Button::ConnectedOnLeft };

    // Each button starts where the one before ends: 10, 116 and 222, each 106 wide. The edges flag
    // tells each which sides touch a neighbour, so the middle one has both set.
    for (int i = 0; i < 3; ++i)
        add ("button group", std::make_unique<juce::TextButton> (group[i]), 10 + i * 106, 50, 106, 30)
            .setConnectedEdges (edges[i]);

    add ("toggle buttons", std::make_unique<juce::ToggleButton> ("Ticked"), 10, 90, 100, 28)
        .setToggleState (true, juce::dontSendNotification);
    add ("toggle buttons", std::make_unique<juce::ToggleButton> ("Not ticked"), 120, 90, 110, 28);
    add ("toggle buttons", std::make_unique<juce::ToggleButton> ("Disabled"), 240, 90, 90, 28).setEnabled (false);

    addPainter ("switches", 10, 126, 320, 90,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int>)
                {
                    // The buttons exist only during this paint and are never children of anything.
                    // They carry the text and toggle state that drawSwitchButton reads, so they
                    // are set up before the call.
                    juce::ToggleButton off ("Auto-save changes"), onButton ("Warm indicators"), red ("Rhythm");
                    onButton.setToggleState (true, juce::dontSendNotification);
                    red.setToggleState (true, juce::dontSendNotification);
                    juce::ToggleButton* buttons[] = { &off, &onButton, &red };

                    for (int i = 0; i < 3; ++i)
                    {
                        buttons[i]->setSize (320, 30);
                        // Restores the origin at the end of each round. Without it the shifts
                        // would add up, and the third row would land at 90, below the 90 pixel
                        // cell, instead of at 60.
                        juce::Graphics::ScopedSaveState state (g);
                        g.setOrigin (0, i * 30);
                        // The last two flags mark the ends of the group: true and false for the
                        // first row, both false for the second, false and true for the third.
                        lf.drawSwitchButton (g, *buttons[i], false, false, i == 0, i == 2);
                    }
                });

    auto labelled = std::make_unique<juce::DrawableButton> ("Effects", juce::DrawableButton::ImageAboveTextLabel);
    auto star = makeIcon (juce::Colour (0xFF808080));
    // A DrawableButton makes its own copies of the images it is given. That is why one star can
    // serve both buttons and may be freed when this method returns.
    labelled->setImages (star.get());
    add ("drawable buttons", std::move (labelled), 10, 224, 90, 60);

    auto fitted = std::make_unique<juce::DrawableButton> ("Fitted", juce::DrawableButton::ImageOnButtonBackground);
    fitted->setImages (star.get());
    add ("drawable buttons", std::move (fitted), 110, 234, 50, 40);

    auto image = std::make_unique<juce::ImageButton> ("Image");
    juce::Image picture (juce::Image::ARGB, 24, 24, true);
    {
        // The inner scope ends the graphics context before the picture is handed to the button, so
        // the drawing is finished by then.
        juce::Graphics pg (picture);
        pg.setColour (juce::Colour (0xFF2E8C6A));
        pg.fillEllipse (2.0f, 2.0f, 20.0f, 20.0f);
    }
    // The first flag is false so that the button keeps the 40 by 40 bounds given by add; the next
    // two let the 24 pixel picture scale with its proportions kept. The three opacities are for
    // the normal, hovered and pressed states.
    image->setImages (false, true, true, picture, 1.0f, {}, picture, 0.8f, {}, picture, 1.0f, {});
    add ("drawable buttons", std::move (image), 170, 234, 40, 40);

    addPainter ("menu button", 10, 292, 320, 30,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int> area)
                {
                    juce::TextButton button ("All effects");
                    button.setSize (area.getWidth(), area.getHeight());
                    lf.paintButtonFace (g, button, true, false, false);
                    // The text gets the width less 30 pixels, and the arrow is drawn in those last
                    // 30. In this cell of 320 the split is at 290, so the two must be changed
                    // together.
                    lf.drawPopupMenuButtonText (g, button, 0, area.getWidth() - 30, juce::Justification::centredLeft);
                    lf.drawDoubleDownArrow (g, lf.textColour, true, (float)area.getWidth() - 30.0f, 0.0f, 30.0f,
                                            (float)area.getHeight());
                });

    add ("hyperlink", std::make_unique<juce::HyperlinkButton> ("Visit the forum", juce::URL()), 10, 330, 320, 24);

    addPainter ("glyphs", 10, 362, 320, 40,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int>)
                {
                    // The glyphs stand in one row at fixed positions and end at x 310 in a cell
                    // 320 wide. The spinning animation is drawn as a single frame, so where it has
                    // turned to depends on when the paint happens if the theme reads a clock.
                    lf.drawDownArrow (g, lf.textColour, true, 0, 0, 40, 40);
                    lf.drawDoubleDownArrow (g, lf.textColour, true, 40, 0, 40, 40);
                    lf.drawSpinningWaitAnimation (g, lf.textColour, 90, 4, 32, 32);
                    const auto tick = lf.getTickGlyph();
                    g.setColour (lf.textColour);
                    // The tick comes as a path of its own size, so it is scaled into a 24 pixel
                    // square with its proportions kept.
                    g.fillPath (tick, tick.getTransformToScaleToFit ({ 134.0f, 8.0f, 24.0f, 24.0f }, true));
                    lf.drawTriangleArrow (g, { 170.0f, 10.0f, 20.0f, 20.0f }, true);
                    lf.drawTriangleArrow (g, { 196.0f, 10.0f, 20.0f, 20.0f }, false);
                    lf.fillHoverBackground (g, { 226, 4, 40, 32 }, true);
                    lf.fillListBoxBackground (g, { 270, 4, 40, 32 });
                });
}

void WidgetGallery::addTextAndSliders()
{
    add ("text editor", std::make_unique<juce::TextEditor>(), 10, 410, 320, 28).setText ("Clean boost, warm amp");
    auto& readOnly = add ("read-only editor", std::make_unique<juce::TextEditor>(), 10, 446, 320, 28);
    readOnly.setText ("Read only");
    readOnly.setReadOnly (true);

    add ("label", std::make_unique<juce::Label> ("label", "A label in the label font"), 10, 482, 320, 24);

    auto& combo = add ("combo box", std::make_unique<juce::ComboBox>(), 10, 514, 320, 28);
    // Ids count up from the 1 given here, so selecting id 2 picks the second entry. A combo box
    // uses 0 to mean that nothing is selected, so no item may have that id.
    combo.addItemList ({ "R1ad", "DU-50V", "V3i" }, 1);
    combo.setSelectedId (2);

    auto& empty = add ("empty combo box", std::make_unique<juce::ComboBox>(), 10, 550, 320, 28);
    // This text shows because the box has no items and hence no selection.
    empty.setTextWhenNothingSelected ("Waiting for device to connect...");

    auto& editable = add ("editable combo box", std::make_unique<juce::ComboBox>(), 10, 586, 320, 28);
    editable.setEditableText (true);
    editable.setText ("Typed text", juce::dontSendNotification);

    const auto slider = [this] (const juce::String& cell, juce::Slider::SliderStyle style,
                                juce::Slider::TextEntryBoxPosition box, int x, int y, int w, int h) -> juce::Slider&
    {
        auto& s = add (cell, std::make_unique<juce::Slider> (style, box), x, y, w, h);
        // The range must be set before the caller sets a value. A new slider runs from 0 to 10, so
        // a value of 40 set first would be cut to 10.
        s.setRange (0.0, 100.0, 1.0);
        return s;
    };

    slider ("linear slider", juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight, 10, 622, 320, 30)
        .setValue (40.0);
    slider ("bar slider", juce::Slider::LinearBar, juce::Slider::TextBoxLeft, 10, 660, 320, 24).setValue (65.0);

    auto& two =
        slider ("two-value slider", juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox, 10, 692, 320, 30);
    two.setMinAndMaxValues (20.0, 70.0);

    auto& three =
        slider ("three-value slider", juce::Slider::ThreeValueHorizontal, juce::Slider::NoTextBox, 10, 730, 320, 30);
    // The outer pair goes first because a three-value slider holds its middle value between them;
    // 50 then fits between 15 and 85.
    three.setMinAndMaxValues (15.0, 85.0);
    three.setValue (50.0);

    slider ("inc-dec slider", juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft, 10, 768, 320, 28).setValue (7.0);

    slider ("rotary sliders", juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox, 10, 804, 90, 90)
        .setValue (70.0);
    slider ("rotary sliders", juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox, 110, 837, 24, 24)
        .setValue (30.0);
    slider ("rotary sliders", juce::Slider::LinearVertical, juce::Slider::NoTextBox, 150, 804, 40, 90).setValue (60.0);
    // A bar without a value box gets a frame from the framework in a colour id no painter needs: bars have boxes.
    slider ("rotary sliders", juce::Slider::LinearBarVertical, juce::Slider::TextBoxBelow, 200, 804, 30, 90)
        .setValue (35.0);
}

void WidgetGallery::addMenusAndWindows()
{
    addPainter ("popup menu", 350, 10, 330, 240,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int> area)
                {
                    lf.drawPopupMenuBackground (g, area.getWidth(), area.getHeight());
                    auto icon = makeIcon (lf.accentColour);
                    int y = 2;

                    // Captures by reference, so each call moves the shared y down by 26. Its flags
                    // come in the order highlighted, ticked, active, sub-menu, while
                    // drawPopupMenuItem takes active first; nothing but position tells these bools
                    // apart, so take care when adding a row.
                    const auto item = [&] (const juce::String& text, bool highlighted, bool ticked, bool active,
                                           bool subMenu, const juce::String& shortcut, const juce::Drawable* image)
                    {
                        lf.drawPopupMenuItem (g, { 2, y, area.getWidth() - 4, 26 }, false, active, highlighted, ticked,
                                              subMenu, text, shortcut, image, nullptr);
                        y += 26;
                    };

                    // Traced from y = 2: the arrow takes 16 and the header starts at 18, the first
                    // four items start at 40, 66, 92 and 118, the 13 pixel separator at 144, and
                    // the last two items at 157 and 183. The menu ends at 209 of the cell's 240,
                    // which leaves room for one more item.
                    lf.drawPopupMenuUpDownArrow (g, area.getWidth(), 16, true);
                    y += 16;
                    lf.drawPopupMenuSectionHeader (g, { 2, y, area.getWidth() - 4, 22 }, "Patch");
                    y += 22;
                    item ("Copy", false, false, true, false, "Ctrl+C", nullptr);
                    item ("Paste", true, false, true, false, "Ctrl+V", nullptr);
                    item ("Show descriptions", false, true, true, false, {}, nullptr);
                    item ("Export", false, true, true, false, {}, icon.get());
                    lf.drawPopupMenuItem (g, { 2, y, area.getWidth() - 4, 13 }, true, true, false, false, false, {}, {},
                                          nullptr, nullptr);
                    y += 13;
                    item ("Move to", false, false, true, true, {}, nullptr);
                    item ("Clear (not now)", false, false, false, false, {}, nullptr);
                });

    // The menu bar keeps only a raw pointer to its model, so the model lives in a member that
    // outlasts the bar.
    menuModel = std::make_unique<MenuModel>();
    add ("menu bar", std::make_unique<juce::MenuBarComponent> (menuModel.get()), 350, 258, 330, 24);

    addPainter ("title bar", 350, 290, 330, 30,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int> area)
                {
                    // The last argument keeps this window off the desktop: it only supplies the
                    // name and state that the title bar painter asks for, and it is gone when the
                    // paint ends.
                    juce::DocumentWindow window ("Corvane Vora", lf.windowBackgroundColour,
                                                 juce::DocumentWindow::allButtons, false);
                    lf.drawDocumentWindowTitleBar (window, g, area.getWidth(), area.getHeight(), 4, area.getWidth() - 8,
                                                   nullptr, false);
                });

    // The maximise button appears twice because the loop switches the fourth one on, to show its
    // toggled state beside the normal one.
    const int types[] = { juce::DocumentWindow::minimiseButton, juce::DocumentWindow::maximiseButton,
                          juce::DocumentWindow::closeButton, juce::DocumentWindow::maximiseButton };

    for (int i = 0; i < 4; ++i)
    {
        // The theme returns a raw pointer that the caller owns. These buttons are made when the
        // gallery is built, by the theme that is the default then.
        std::unique_ptr<juce::Button> button (currentLook().createDocumentWindowButton (types[i]));
        button->setToggleState (i == 3, juce::dontSendNotification);
        add ("window buttons", std::move (button), 350 + i * 40, 328, 30, 30);
    }

    addPainter ("corner resizer and frame", 350, 366, 330, 60,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int> area)
                {
                    g.fillAll (lf.contentBackgroundColour);
                    lf.drawResizableFrame (g, area.getWidth() - 70, area.getHeight(), juce::BorderSize<int> (4));
                    juce::Graphics::ScopedSaveState state (g);
                    // The frame is drawn first, while the origin is still the cell's corner. The
                    // shift then puts the 40 pixel resizer at (290, 20), flush with the bottom
                    // right corner of the 330 by 60 cell.
                    g.setOrigin (area.getWidth() - 40, area.getHeight() - 40);
                    lf.drawCornerResizer (g, 40, 40, false, false);
                });

    add ("warning alert",
         std::make_unique<AlertCell> (juce::MessageBoxIconType::WarningIcon, "Error", "Device response timeout", 1),
         350, 434, 330, 150);
    add ("information alert",
         std::make_unique<AlertCell> (juce::MessageBoxIconType::InfoIcon, "Corvane Vora", "The backup is complete.", 1),
         350, 592, 330, 150);
    add ("question alert",
         std::make_unique<AlertCell> (juce::MessageBoxIconType::QuestionIcon, " ",
                                      "Do you want to save changes to patch \"A1\"?", 3),
         350, 750, 330, 150);

    addPainter ("tooltip", 350, 908, 330, 40,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int> area)
                {
                    const juce::String text ("Apply changes to the patch");
                    // The theme itself measures the text, as it would for a real tooltip, with an
                    // ample 1000 by 1000 area so that the limits do not interfere. Only the width
                    // and height are used; the position is replaced by centring in the cell.
                    const auto bounds = lf.getTooltipBounds (text, { 0, 0 }, { 0, 0, 1000, 1000 });
                    g.setOrigin (4, (area.getHeight() - bounds.getHeight()) / 2);
                    lf.drawTooltip (g, text, bounds.getWidth(), bounds.getHeight());
                });

    addPainter ("bubble", 350, 956, 160, 90,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int>)
                {
                    juce::BubbleMessageComponent bubble;
                    // The first point is the tip and the rectangle is the body. The message below
                    // is drawn into the same rectangle, 6, 24, 148, 58, so the two must stay equal
                    // for the text to sit centred in the bubble.
                    lf.drawBubble (g, bubble, { 60.0f, 6.0f }, { 6.0f, 24.0f, 148.0f, 58.0f });
                    g.setColour (lf.textColour);
                    g.setFont (lf.defaultFont);
                    g.drawText ("Patch saved", 6, 24, 148, 58, juce::Justification::centred);
                });

    addPainter ("call-out", 520, 956, 160, 90,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int> area)
                {
                    // Declared before the box, so they are destroyed after it; the box refers to
                    // both and does not own them. Giving it a parent also keeps it from becoming a
                    // window on the desktop.
                    juce::Component content, parent;
                    content.setSize (60, 20);
                    parent.setSize (400, 400);
                    juce::CallOutBox box (content, { 200, 0, 10, 10 }, &parent);
                    box.setBounds (area.withZeroOrigin());

                    juce::Path outline;
                    outline.addBubble ({ 12.0f, 24.0f, 136.0f, 54.0f }, { 12.0f, 4.0f, 136.0f, 74.0f }, { 80.0f, 6.0f },
                                       9.0f, 20.0f);
                    // A fresh, empty cache for each paint, so no background drawn under another
                    // theme can be reused.
                    juce::Image cache;
                    lf.drawCallOutBoxBackground (box, g, outline, cache);
                });
}

void WidgetGallery::addBarsAndMeters()
{
    auto& vertical = add ("scroll bars", std::make_unique<juce::ScrollBar> (true), 700, 10, 15, 120);
    // The limits come before the current range, which is held inside them; a new scroll bar spans
    // only 0 to 1. The range is a start and a size, so this thumb covers 20 to 60 and the
    // horizontal one 50 to 80.
    vertical.setRangeLimits (0.0, 100.0);
    vertical.setCurrentRange (20.0, 40.0);
    auto& horizontal = add ("scroll bars", std::make_unique<juce::ScrollBar> (false), 725, 10, 300, 15);
    horizontal.setRangeLimits (0.0, 100.0);
    horizontal.setCurrentRange (50.0, 30.0);

    auto& tabs =
        add ("tab bar", std::make_unique<juce::TabbedButtonBar> (juce::TabbedButtonBar::TabsAtTop), 700, 138, 330, 30);
    for (auto* name : { "Effects", "Patch", "Online" })
        tabs.addTab (name, juce::Colours::transparentBlack, -1);
    // Tab indices count from 0, so this selects "Patch", which shows a front tab with a neighbour
    // on each side.
    tabs.setCurrentTabIndex (1);

    auto& side = add ("side tabs", std::make_unique<juce::TabbedButtonBar> (juce::TabbedButtonBar::TabsAtLeft), 700,
                      176, 30, 120);
    for (auto* name : { "Left", "Tabs" })
        side.addTab (name, juce::Colours::transparentBlack, -1);
    side.setCurrentTabIndex (0);

    auto& tabbed = add ("tabbed component", std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop),
                        740, 176, 290, 120);
    // The true hands the new component to the tabbed component, which deletes it with the tab.
    tabbed.addTab ("Preferences", juce::Colours::transparentBlack, new juce::Component(), true);
    tabbed.addTab ("Shortcut keys", juce::Colours::transparentBlack, new juce::Component(), true);

    tools = std::make_unique<Tools>();
    auto& toolbar = add ("toolbar", std::make_unique<juce::Toolbar>(), 700, 304, 330, 40);
    toolbar.setStyle (juce::Toolbar::iconsWithText);
    toolbar.addDefaultItems (*tools);

    addPainter ("toolbar backgrounds", 700, 352, 330, 40,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int> area)
                {
                    // Two samples share the cell with a 10 pixel gap: the first covers x 0 to 160,
                    // the second 170 to 330.
                    lf.fillToolbarBackground (g, area.withWidth (160), false, true, false);
                    lf.fillToolbarBackground (g, area.withLeft (170), true, true, true);
                    g.setColour (lf.outlineColour);
                    // The border is given as top, left, bottom, right, so only a line one pixel
                    // high along the bottom is filled, in the colour set just before.
                    lf.fillEdgeBorders (g, area.getWidth(), area.getHeight(), juce::BorderSize<int> (0, 0, 1, 0));
                });

    // A progress bar keeps a reference to the double it shows. That is why halfDone and unknown
    // are members and not locals or literals.
    add ("progress bar", std::make_unique<juce::ProgressBar> (halfDone), 700, 400, 330, 24).setPercentageDisplay (true);
    add ("busy progress bar", std::make_unique<juce::ProgressBar> (unknown), 700, 432, 330, 24)
        .setTextToDisplay ("Reading patches...");

    addPainter ("level meter", 700, 464, 330, 24,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int> area)
                { lf.drawLevelMeter (g, area.getWidth(), area.getHeight(), 0.9f); });

    addPainter ("meter bars", 700, 496, 330, 60,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int>)
                {
                    // The values go to the painter unclamped, so 1.2 shows what it does above 1.
                    // The third bar is 12 wide and 60 high, the upright case.
                    lf.drawMeterBar (g, 0, 0, 280, 12, 0.45, false, true);
                    lf.drawMeterBar (g, 0, 20, 280, 12, 1.2, true, true);
                    lf.drawMeterBar (g, 300, 0, 12, 60, 0.7, true, true);
                });

    add ("group", std::make_unique<juce::GroupComponent> ("group", "Expression pedal"), 700, 564, 330, 70);

    // The bars get no layout manager, which painting does not need. Dragging one does ask its
    // layout for positions, so they must not be used with a mouse here.
    add ("resizer bars", std::make_unique<juce::StretchableLayoutResizerBar> (nullptr, 0, true), 700, 642, 10, 40);
    add ("resizer bars", std::make_unique<juce::StretchableLayoutResizerBar> (nullptr, 0, false), 720, 656, 310, 10);

    addPainter ("concertina header", 700, 690, 330, 30,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int> area)
                {
                    juce::ConcertinaPanel concertina;
                    juce::Component panel;
                    panel.setName ("Effect properties");
                    g.fillAll (lf.windowBackgroundColour);
                    lf.drawConcertinaPanelHeader (g, area, false, false, concertina, panel);
                });

    addPainter ("key buttons", 700, 728, 330, 30,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int>)
                {
                    juce::TextButton key;
                    key.setSize (90, 30);
                    lf.drawKeymapChangeButton (g, 90, 30, key, "Ctrl+S");
                    // Moves the second button to x 100, past the first one's 90 pixels and a gap
                    // of 10. Its empty description is the case of a slot with no key assigned.
                    g.setOrigin (100, 0);
                    lf.drawKeymapChangeButton (g, 30, 30, key, {});
                });

    addPainter ("lasso", 700, 766, 330, 60,
                [] (juce::Graphics& g, cmn::BaseLookAndFeel& lf, juce::Rectangle<int>)
                {
                    juce::Component lasso;
                    lasso.setSize (200, 40);
                    g.setOrigin (10, 10);
                    lf.drawLasso (g, lasso);
                });
}

void WidgetGallery::addPanels()
{
    auto& tree = add ("tree view", std::make_unique<juce::TreeView>(), 1050, 10, 340, 160);
    // Only the root is held by the gallery; each item deletes the sub-items added to it. The tree
    // view does not own its root, so the root must outlive the view.
    treeRoot = std::make_unique<TreeItem> ("Shortcut keys", true);
    auto* patch = new TreeItem ("Patch", true);
    patch->addSubItem (new TreeItem ("Copy", false));
    patch->addSubItem (new TreeItem ("Paste", false));
    treeRoot->addSubItem (patch);
    auto* view = new TreeItem ("View", true);
    view->addSubItem (new TreeItem ("Lobby", false));
    treeRoot->addSubItem (view);
    tree.setRootItem (treeRoot.get());
    // A row is visible only if each item above it is open. Opening the root and "Patch" brings the
    // selected "Paste" into view; "View" is not opened, so the closed state of a branch shows as
    // well.
    treeRoot->setOpen (true);
    patch->setOpen (true);
    patch->getSubItem (1)->setSelected (true, true);

    // The browser keeps a plain pointer to the filter, so it is stored in a member before the
    // browser is made.
    filter = std::make_unique<juce::WildcardFileFilter> ("*.vptc", "*", "Patches");
    auto& browser = add ("file browser",
                         std::make_unique<juce::FileBrowserComponent> (juce::FileBrowserComponent::openMode |
                                                                           juce::FileBrowserComponent::canSelectFiles,
                                                                       folder.getFile(), filter.get(), nullptr),
                         1050, 178, 340, 300);
    browser.setFileName ("clean.vptc");

    add ("file name",
         std::make_unique<juce::FilenameComponent> ("backup", folder.getFile().getChildFile ("clean.vptc"), true, false,
                                                    false, "*.vptc", juce::String(), "Choose a backup"),
         1050, 486, 340, 26);

    auto& panel = add ("property panel", std::make_unique<juce::PropertyPanel>(), 1050, 520, 340, 130);
    juce::Array<juce::PropertyComponent*> section;
    // The two lists run in parallel: "Light" stands for the value 1 and "Dark" for 2, and they
    // must have the same length. Once addSection has the array, the panel owns the components in
    // it.
    section.add (new juce::ChoicePropertyComponent (choiceValue, "Theme", { "Light", "Dark" }, { 1, 2 }));
    section.add (new juce::TextPropertyComponent (textValue, "Name", 40, false));
    panel.addSection ("Preferences", section);

    auto& header = add ("table header", std::make_unique<juce::TableHeaderComponent>(), 1050, 658, 340, 28);
    // A column id must not be 0 and must be unique, as setSortColumnId finds the column by it. The
    // widths 60, 180 and 100 add up to the header's 340.
    header.addColumn ("Cell", 1, 60);
    header.addColumn ("Name", 2, 180);
    header.addColumn ("Effects", 3, 100);
    header.setSortColumnId (2, true);

    auto rows = std::make_unique<Rows>();
    // The list box gets a raw pointer while the model is still in a local. Moving the unique_ptr
    // into listModel below does not move the object, so that pointer stays good.
    auto& list = add ("list box", std::make_unique<juce::ListBox> ("patches", rows.get()), 1050, 694, 340, 100);
    list.setOpaque (true);
    // Five rows of 20 make 100, the height given to the list. The row selected next is index 1,
    // "Patch 2".
    list.setRowHeight (20);
    list.selectRow (1);
    list.updateContent();
    listModel = std::move (rows);
}

} // namespace test

namespace test
{

//==============================================================================
namespace
{
class GalleryDockingPanel : public cmn::BaseDockingPanel
{
public:
    explicit GalleryDockingPanel (juce::Component* hostComponent)
        : cmn::BaseDockingPanel (hostComponent, true)
    {
    }

protected:
    void createPages() override
    {
        addPage ("Effects", new BaseTabbedPage(), true, -1);
        addPage ("Patches", new BaseTabbedPage(), true, -1);
    }

    const juce::String& getSettingsKey() const override
    {
        // The function returns a reference, so the string has to outlive the call; being static,
        // it is also built only once.
        static const juce::String key ("gallery.sidebar");
        return key;
    }

    int getDefaultThickness() const override { return 150; }
    int getMinimumThickness() const override { return 100; }
    int getMaximumThickness() const override { return 200; }
};

/** A splash message that shows its text in the current theme's colours, as the program's does when it is made. */
class GallerySplash : public cmn::SplashMessageComponent
{
public:
    GallerySplash()
        : cmn::SplashMessageComponent (1000)
    {
        showText();
    }

    // The message carries its own colour and font, fixed when the text was appended, so a theme
    // change needs a newly built string and not just a repaint.
    void lookAndFeelChanged() override { showText(); }

private:
    void showText()
    {
        // The position is saved and put back around setMessage, so the splash stays where the
        // gallery placed it when the text is built again.
        const auto position = getPosition();
        juce::AttributedString text;
        text.append ("No supported devices found!", currentLook().defaultFont, currentLook().textColour);
        setMessage (text, 0, false, false);
        setTopLeftPosition (position);
    }
};

/** A host with a left panel docked open and some content beside it. */
class DockHost : public juce::Component
{
public:
    DockHost()
    {
        // The host has no size yet at this point; add gives it one after construction, and that
        // first calls resized.
        panel.dock (0, true, 1);
        addAndMakeVisible (content);
        content.setText ("Chain", juce::dontSendNotification);
    }

    void resized() override
    {
        // One local rectangle serves both: the panel is laid out with it first, and the content is
        // placed from it afterwards with 8 pixels taken off each side. Keep that order.
        auto area = getLocalBounds();
        panel.layoutIn (area, panel.getThickness());
        content.setBounds (area.reduced (8));
    }

    void paint (juce::Graphics& g) override { g.fillAll (currentLook().contentBackgroundColour); }

private:
    // The host passes itself while it is still being built. Its Component base is complete by
    // then, but content, declared below, is not, so the panel's constructor must not reach for it.
    GalleryDockingPanel panel{ this };
    cmn::AppLabel content;
};
} // namespace

void WidgetGallery::addToolkit()
{
    // The toolkit rows are placed relative to this line. The lowest cell above ends at 1046, the
    // bubble and the call-out, so 1070 leaves a gap of 24 pixels.
    constexpr int top = 1070;

    add ("app controls", std::make_unique<cmn::AppLabel> ("name", "Patch name"), 10, top, 100, 28);
    add ("app controls", std::make_unique<cmn::AppTextEditor>(), 120, top, 210, 28).setText ("Warm lead");
    auto& combo = add ("app controls", std::make_unique<cmn::AppComboBox>(), 10, top + 36, 200, 28);
    combo.addItemList ({ "Bank A", "Bank B" }, 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    add ("app controls", std::make_unique<cmn::AppTextButton> ("Apply", "Apply changes"), 220, top + 36, 110, 28);

    add ("icon buttons",
         std::make_unique<cmn::SvgDrawableButton> (24, juce::DrawableButton::ImageOnButtonBackground, false, 0.15f,
                                                   0.9f),
         10, top + 74, 40, 36);
    auto& onIcon =
        add ("icon buttons",
             std::make_unique<cmn::SvgDrawableButton> (35, juce::DrawableButton::ImageFitted, true, 0.15f, 0.9f), 56,
             top + 74, 36, 36);
    onIcon.setClickingTogglesState (true);
    onIcon.setToggleState (true, juce::dontSendNotification);
    add ("icon buttons", std::make_unique<cmn::ContextMenuButton> (false), 98, top + 74, 36, 36);
    auto& switchOn = add ("icon buttons", std::make_unique<cmn::SwitchButton> ("Bypass"), 140, top + 78, 110, 28);
    switchOn.setToggleState (true, juce::dontSendNotification);
    add ("icon buttons", std::make_unique<cmn::PopupMenuButton> ("Bank", "Choose a bank", true), 256, top + 78, 74, 28);

    auto& group = add ("button group", std::make_unique<cmn::TextButtonsGroup> (false), 10, top + 118, 320, 28);
    group.addButton (1, "Editor", {});
    group.addButton (2, "Online", {});
    group.addButton (3, "Library", {});
    // Buttons are selected by the key given to addButton and not by index, so this is "Online".
    group.setSelectedKey (2);

    auto& gain =
        add ("gain sliders", std::make_unique<cmn::GainSlider> (true, "gain", 6.0, 0.0, -60.0), 10, top + 154, 200, 28);
    gain.setGainDB (juce::dontSendNotification, -6.0f);
    auto& volume = add ("gain sliders", std::make_unique<cmn::LinearVolumeSlider>(), 220, top + 154, 110, 28);
    // The range is set before the value, as with the plain sliders. The value 10 lies at 50 / 80,
    // or 0.625, of the way from -40 to 40.
    volume.setRange (-40.0, 40.0, 0.1);
    volume.setValue (10.0);

    // The watcher makes the meter but the gallery owns it, so the watcher sits in a member and is
    // still there when the destructor deletes the meter.
    levelWatcher = std::make_unique<cmn::LevelWatcher> ("in", 2);
    std::unique_ptr<cmn::LevelWatcher::MeterComp> meter (
        levelWatcher->createMeter (juce::Colours::transparentBlack, 6.0, 0.0, -60.0));
    add ("level meter bars", std::move (meter), 10, top + 190, 320, 24);

    auto& toolbar = add ("app toolbar", std::make_unique<cmn::AppToolbar>(), 350, top, 330, 40);
    toolbar.gradientBackground = true;
    toolbar.addImageButton ("Save", 24, false, 0.15f);
    toolbar.addImageButton ("Options", 20, false, 0.15f);
    toolbar.addSeparator (0);
    toolbar.addLabel ("Patch 01: Warm lead", 0);
    toolbar.addFlexibleSpace (4);
    toolbar.addTextButton ("Apply changes", "Apply");
    toolbar.addTextButton ("Revert changes", "Revert");
    toolbar.setSize (330, toolbar.getHeight());

    auto& strip = add ("tab strip", std::make_unique<cmn::TabbedPagesBar> (0), 350, top + 48, 330, 28);
    strip.setCollapseExpandButtons (32, 33);
    for (auto* name : { "Effects", "Patches", "Online" })
        strip.addTab (name, juce::Colours::transparentBlack, -1);
    strip.setCurrentTab (1, false);

    auto& pages = add ("tabbed pages", std::make_unique<cmn::TabbedPages> (2), 350, top + 84, 330, 130);
    pages.addTab ("Effects", juce::Colours::transparentBlack, new cmn::BaseDockingPanel::BaseTabbedPage(), true, -1);
    pages.addTab ("Patches", juce::Colours::transparentBlack, new cmn::BaseDockingPanel::BaseTabbedPage(), true, -1);

    add ("docking panel", std::make_unique<DockHost>(), 700, top, 330, 150);

    auto& sliding = add ("sliding panel", std::make_unique<cmn::SlidingPanelComponent>(), 700, top + 158, 330, 70);
    for (auto* name : { "one", "two", "three" })
    {
        auto* page = new cmn::AppLabel ({}, juce::String ("Page ") + name);
        sliding.addPage (name, page, true, -1);
    }
    // Pages count from 0, so the label "Page two" is the one in front.
    sliding.setCurrentPageIndex (1, false);

    auto& help =
        add ("help call-out", std::make_unique<cmn::HelpCalloutComp> ("_DEVICE_ the device name\n_DATE_ today"), 1050,
             top, 340, 70);
    help.setSize (340, 70);

    auto& splash = add ("splash message", std::make_unique<GallerySplash>(), 1050, top + 80, 340, 100);
    // Puts the corner at (1050, 1150) but keeps whatever size the splash has by now, so a size it
    // gave itself is not overwritten.
    splash.setBounds (1050, top + 80, splash.getWidth(), splash.getHeight());
}

} // namespace test
