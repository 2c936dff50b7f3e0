/*
 * Answers the drawing, measuring and component-creating callbacks that JUCE widgets make on their
 * look-and-feel, mostly by passing them to painter classes grouped by kind of widget. A painter
 * that receives *this can use the fonts and colours kept in this object; one called without it
 * works from its arguments. The constructor sets up the fonts, but the menu palette is filled by
 * updateDerivedColours, which has to run after the base colours are set and again when they
 * change. Towards the end come extra drawing helpers and two small nested components, which paint
 * through the same painter classes.
 */
#include "common/ui/BaseLookAndFeel.h"

#include "common/ui/AlertPainter.h"
#include "common/ui/BarPainter.h"
#include "common/ui/ButtonPainter.h"
#include "common/ui/ColourLookup.h"
#include "common/ui/ComboTextBoxSource.h"
#include "common/ui/FileIcons.h"
#include "common/ui/GlyphPainter.h"
#include "common/ui/MenuPainter.h"
#include "common/ui/MeterPainter.h"
#include "common/ui/PanelPainter.h"
#include "common/ui/SliderPainter.h"
#include "common/ui/TextPainter.h"
#include "common/ui/WindowPainter.h"

namespace cmn
{

namespace
{
// Used twice: as the height the constructor starts from, and as the height getPreferredTypeface
// reports. The other font sizes set in the constructor are fixed numbers and do not scale with it.
constexpr float defaultFontHeight = 16.0f;
}

// Derives the whole set of fonts from one typeface choice. A call made during construction runs
// this class's getPreferredTypeface even if a derived class has its own version, so a derived
// class that wants another typeface must assign the fonts again in its own constructor. No colours
// are set up here; menuColours waits for updateDerivedColours.
BaseLookAndFeel::BaseLookAndFeel()
{
    juce::String family, style;
    float height = defaultFontHeight;
    getPreferredTypeface (family, style, height);

    // An empty style name means that no named style was confirmed for the family. The font is then
    // built from the family and the plain flag, which leaves the choice of the actual style to the
    // framework.
    defaultFont =
        style.isNotEmpty() ? juce::Font (family, style, height) : juce::Font (family, height, juce::Font::plain);
    boldFont = defaultFont.boldened();
    normalFont = defaultFont;
    underlinedFont = defaultFont;
    // setUnderline changes the font in place, so it needs the copy made on the line above.
    // withHeight and boldened return new fonts and leave defaultFont as it was, which is why the
    // lines below can start from it directly.
    underlinedFont.setUnderline (true);
    smallFont = defaultFont.withHeight (12.0f);
    hugeFont = defaultFont.withHeight (26.0f);
    largeFont = defaultFont.withHeight (20.0f);
    largeBoldFont = defaultFont.withHeight (20.0f).boldened();

    // Adding 0.5 before rounding to the nearest integer pushes fractional heights upwards, so that
    // a row measured in this unit is not shorter than the text. A height of 15.2 becomes 15.7 and
    // gives 16, where plain rounding would give 15.
    fontHeightUnit = juce::roundToInt (defaultFont.getHeight() + 0.5f);
}

BaseLookAndFeel::~BaseLookAndFeel() = default;

// Hands its answer back through the three references and overwrites whatever the caller put in
// them, the height included. The result is true on every path, and the constructor does not look
// at it. An empty styleName is a valid answer and tells the caller to build the font without a
// named style.
bool BaseLookAndFeel::getPreferredTypeface (juce::String& familyName, juce::String& styleName, float& height)
{
    const auto preferredFamily = juce::Font::getDefaultSansSerifFontName();
    const juce::String preferredStyle ("Regular");

    // The framework's default family name is a placeholder ("<Sans-Serif>") for the family it resolves itself.
    // On Linux neither its list of installed families nor the styles of a family ever match a placeholder, so
    // asking them (which makes the framework read every installed font file) would only confirm the answer:
    // the placeholder itself, without a style.
    const auto placeholder = preferredFamily.startsWithChar ('<');

    // The test for the placeholder comes first so that && stops before findAllTypefaceNames is
    // called, since that call is the expensive part. familyName has to be settled here, because
    // the style query below is made for it.
    familyName = ! placeholder && juce::Font::findAllTypefaceNames().contains (preferredFamily)
                     ? preferredFamily
                     : juce::Font::getDefaultSansSerifFontName();

    // For a placeholder the list stays empty, so contains fails and styleName ends up empty, which
    // sends the constructor to the plain-flag form of the font. For a real family, "Regular" is
    // used when the family lists it; otherwise the style is left empty too.
    const auto styles = placeholder ? juce::StringArray() : juce::Font::findAllTypefaceStyles (familyName);
    styleName = styles.contains (preferredStyle) ? preferredStyle : juce::String();
    height = defaultFontHeight;
    return true;
}

// Takes the colour members as they are at the moment of the call. Changing textColour or
// outlineColour later does not reach menuColours or the framework's colour table until this runs
// again.
void BaseLookAndFeel::updateDerivedColours()
{
    // The values are matched to the fields by position, and outlineColour appears twice and
    // textColour three times. Swapping or inserting an entry can therefore still compile while
    // giving the wrong part of the menu a colour, so check the order against the declaration of
    // the struct.
    menuColours = {
        windowBackgroundColour, controlHoverColour, outlineColour, outlineColour, textColour, textColour, textColour
    };

    // The framework's menu window asks the colour table (not findColour with a component) for this one
    // colour, to decide whether its window is opaque; without an entry every menu trips its assertion.
    setColour (juce::PopupMenu::backgroundColourId, menuColours.background);
}

//==============================================================================
bool BaseLookAndFeel::areScrollbarButtonsVisible()
{
    // When this is false, juce::ScrollBar creates no arrow buttons and gives the whole length to
    // the thumb's track. The button drawing and button size methods below matter to it once a
    // derived class returns true.
    return false;
}

void BaseLookAndFeel::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar&, int width, int height,
                                           int buttonDirection, bool, bool isMouseOverButton, bool isButtonDown)
{
    BarPainter::drawScrollbarButton (*this, g, width, height, buttonDirection, isMouseOverButton, isButtonDown);
}

void BaseLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                     bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                     bool isMouseDown)
{
    BarPainter::drawScrollbar (*this, g, x, y, width, height, isScrollbarVertical, thumbStartPosition, thumbSize,
                               isMouseOver, isMouseDown);
}

juce::ImageEffectFilter* BaseLookAndFeel::getScrollbarEffect()
{
    // A null filter tells the scrollbar to paint directly, with no image effect applied to the
    // result.
    return nullptr;
}

int BaseLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& scrollbar)
{
    // The smaller side is the bar's thickness whichever way it runs, so no test for the
    // orientation is needed. A bar of 12 by 300 pixels gives a thumb at least 24 long, which keeps
    // it easy to grab when the content is very long.
    return 2 * juce::jmin (scrollbar.getWidth(), scrollbar.getHeight());
}

int BaseLookAndFeel::getDefaultScrollbarWidth()
{
    return BarPainter::getDefaultScrollbarWidth (*this);
}

int BaseLookAndFeel::getScrollbarButtonSize (juce::ScrollBar& scrollbar)
{
    // Measured from the thickness of the bar, which is the width of a vertical bar and the height
    // of a horizontal one. A vertical bar 12 pixels wide gives buttons 14 pixels long.
    return 2 + (scrollbar.isVertical() ? scrollbar.getWidth() : scrollbar.getHeight());
}

//==============================================================================
juce::Colour BaseLookAndFeel::findColour (int colourId, const juce::Component* component) const
{
    // Passes this object along with the component, so the answer can depend on both. This is a
    // different route from the framework's plain colour table, so a colour that is found here is
    // not necessarily found by framework code that reads the table directly.
    return ColourLookup::find (*this, colourId, component);
}

void BaseLookAndFeel::drawSpinningWaitAnimation (juce::Graphics& g, const juce::Colour& colour, int x, int y, int w,
                                                 int h)
{
    // The clock is read here and handed over as an argument, so the picture can change from one
    // call to the next without any animation state in this class. The counter is an unsigned
    // 32-bit number of milliseconds and wraps to zero after about 49.7 days.
    GlyphPainter::drawSpinningWaitAnimation (g, colour, x, y, w, h, juce::Time::getMillisecondCounter());
}

juce::Path BaseLookAndFeel::getTickShape (float)
{
    // An empty path draws nothing when filled, so framework code that asks for a tick through this
    // callback shows none. The tick shape used by this look is available from getTickGlyph
    // instead.
    return {};
}

juce::Path BaseLookAndFeel::getCrossShape (float)
{
    // Also empty, whatever height is asked for. getSidePanelDismissButtonShape relies on this
    // method, so a shape returned here would appear on the dismiss button of side panels as well.
    return {};
}

std::unique_ptr<juce::DropShadower> BaseLookAndFeel::createDropShadowerForComponent (juce::Component&)
{
    // The component is not passed on, so the same kind of shadower is made whichever component
    // asks. The unique_ptr hands ownership to the caller.
    return AlertPainter::createDropShadower (*this);
}

std::unique_ptr<juce::FocusOutline> BaseLookAndFeel::createFocusOutlineForComponent (juce::Component&)
{
    return AlertPainter::createFocusOutline (*this);
}

//==============================================================================
void BaseLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The background colour the framework supplies is dropped, and no override colour is given to
    // paintButtonFace either, so the face comes from this look's own colour choice. The literal
    // true asks for the outline to be drawn.
    paintButtonFace (g, button, true, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

juce::Font BaseLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return ButtonPainter::getTextButtonFont (*this, buttonHeight);
}

int BaseLookAndFeel::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    return ButtonPainter::getTextButtonWidthToFitText (*this, button, buttonHeight);
}

void BaseLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The highlighted and down flags are not forwarded. The painter still receives the button, so
    // any state it needs for the text has to be read from there.
    ButtonPainter::drawButtonText (*this, g, button);
}

void BaseLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ButtonPainter::drawToggleButton (*this, g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void BaseLookAndFeel::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    ButtonPainter::changeToggleButtonWidthToFitText (*this, button);
}

void BaseLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                                   bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ButtonPainter::drawTickBox (*this, g, x, y, w, h, ticked, isEnabled, shouldDrawButtonAsHighlighted,
                                shouldDrawButtonAsDown);
}

void BaseLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ButtonPainter::drawDrawableButton (*this, g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void BaseLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW,
                                       int imageH, const juce::Colour& overlayColour, float imageOpacity,
                                       juce::ImageButton& button)
{
    // Called without *this, so the result depends on the image, the overlay and the opacity given,
    // and not on the fonts or colours of this look.
    ButtonPainter::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour, imageOpacity, button);
}

//==============================================================================
void BaseLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor&)
{
    // Neither the size nor the editor is handed on, so the painter has just the graphics context
    // and this look's colours to work with. A background that varies from one editor to another
    // would need the editor passed through.
    TextPainter::fillTextEditorBackground (*this, g);
}

void BaseLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    TextPainter::drawTextEditorOutline (*this, g, width, height, editor);
}

juce::CaretComponent* BaseLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // Returned as a raw pointer whose ownership goes to the caller, as the framework expects of
    // its create methods. The same holds for the buttons, labels and alert windows created further
    // down, so none of them may be kept or deleted here.
    return new juce::CaretComponent (keyFocusOwner);
}

//==============================================================================
const juce::Drawable* BaseLookAndFeel::getDefaultFolderImage()
{
    // Built on the first request and kept, because the framework asks for this image again and
    // again while painting file lists. The member keeps ownership: callers get a plain pointer
    // which must not be deleted and which stays valid no longer than this object.
    if (folderIcon == nullptr)
        folderIcon = FileIcons::createFolderIcon();

    return folderIcon.get();
}

const juce::Drawable* BaseLookAndFeel::getDefaultDocumentFileImage()
{
    // Follows the same pattern as the folder image: the first call creates it, later calls return
    // the same drawable, and ownership stays here.
    if (documentIcon == nullptr)
        documentIcon = FileIcons::createDocumentIcon();

    return documentIcon.get();
}

juce::AttributedString BaseLookAndFeel::createFileChooserHeaderText (const juce::String& title,
                                                                     const juce::String& instructions)
{
    return PanelPainter::createFileChooserHeaderText (*this, title, instructions);
}

void BaseLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                          const juce::String& filename, juce::Image* optionalIcon,
                                          const juce::String& fileSizeDescription,
                                          const juce::String& fileTimeDescription, bool isDirectory,
                                          bool isItemSelected, int, juce::DirectoryContentsDisplayComponent&)
{
    // The file, the row index and the list component are left out, so a row is painted purely from
    // the texts, the icon and the two flags. Two rows with the same values look alike wherever
    // they stand in the list.
    PanelPainter::drawFileBrowserRow (*this, g, width, height, filename, optionalIcon, fileSizeDescription,
                                      fileTimeDescription, isDirectory, isItemSelected);
}

juce::Button* BaseLookAndFeel::createFileBrowserGoUpButton()
{
    return PanelPainter::createFileBrowserGoUpButton();
}

void BaseLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browserComp,
                                                  juce::DirectoryContentsDisplayComponent* fileListComponent,
                                                  juce::FilePreviewComponent* previewComp,
                                                  juce::ComboBox* currentPathBox, juce::TextEditor* filenameBox,
                                                  juce::Button* goUpButton)
{
    PanelPainter::layoutFileBrowserComponent (browserComp, fileListComponent, previewComp, currentPathBox, filenameBox,
                                              goUpButton);
}

//==============================================================================
void BaseLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour,
                                                bool isItemOpen, bool)
{
    // The background colour and the mouse-over flag are dropped, so the box is told apart by its
    // open or closed state alone and does not react to hovering.
    PanelPainter::drawTreeviewPlusMinusBox (*this, g, area, isItemOpen);
}

bool BaseLookAndFeel::areLinesDrawnForTreeView (juce::TreeView&)
{
    // Tells the tree view not to draw lines joining items to their parents, which leaves the
    // indent as the sign of nesting.
    return false;
}

int BaseLookAndFeel::getTreeViewIndentSize (juce::TreeView&)
{
    // Pixels per level of nesting, used when a tree view has no indent of its own. An item two
    // levels deeper than another starts 40 pixels further to the right.
    return 20;
}

void BaseLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& positionOfTip,
                                  const juce::Rectangle<float>& body)
{
    AlertPainter::drawBubble (*this, g, positionOfTip, body);
}

//==============================================================================
juce::AlertWindow* BaseLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                       const juce::String& button1, const juce::String& button2,
                                                       const juce::String& button3, juce::MessageBoxIconType iconType,
                                                       int numButtons, juce::Component* associatedComponent)
{
    // numButtons says how many of the three button texts are meant to be used; the texts are
    // passed on unchanged, so the choice between them is made in the painter class. The caller
    // owns the window that comes back.
    return AlertPainter::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                            associatedComponent);
}

void BaseLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                    juce::TextLayout& textLayout)
{
    AlertPainter::drawAlertBox (g, alert, textArea, textLayout);
}

int BaseLookAndFeel::getAlertBoxWindowFlags()
{
    // A flag for the native window, asking the platform to give it a drop shadow.
    // getMenuWindowFlags returns the same value, so alerts and menus are treated alike.
    return juce::ComponentPeer::windowHasDropShadow;
}

juce::Array<int> BaseLookAndFeel::getWidthsForTextButtons (juce::AlertWindow&,
                                                           const juce::Array<juce::TextButton*>& buttons)
{
    return AlertPainter::getWidthsForTextButtons (*this, buttons);
}

int BaseLookAndFeel::getAlertWindowButtonHeight()
{
    return AlertPainter::getAlertWindowButtonHeight (*this);
}

juce::Font BaseLookAndFeel::getAlertWindowTitleFont()
{
    // Starting from the message font through its own method means that a derived class which
    // changes the message font gets a matching title font as well. With the default height of 16
    // the title comes out at 16 * 1.15 = 18.4.
    const auto messageFont = getAlertWindowMessageFont();
    return messageFont.withHeight (messageFont.getHeight() * 1.15f);
}

juce::Font BaseLookAndFeel::getAlertWindowMessageFont()
{
    return defaultFont;
}

juce::Font BaseLookAndFeel::getAlertWindowFont()
{
    return defaultFont;
}

//==============================================================================
void BaseLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    MenuPainter::drawPopupMenuBackground (*this, g, width, height);
}

void BaseLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                          const juce::PopupMenu::Options&)
{
    // The variants with options drop the options and call the plain method, rather than calling
    // the painter themselves. A derived class therefore has one place to override for both forms,
    // and code that calls the older form gets the same menu.
    drawPopupMenuBackground (g, width, height);
}

void BaseLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    MenuPainter::drawPopupMenuItem (*this, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                    shortcutKeyText, icon, textColourToUse);
}

void BaseLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    bool isHighlighted, const juce::PopupMenu::Item& item,
                                                    const juce::PopupMenu::Options&)
{
    // A default-constructed colour stands for "no colour chosen" and becomes null, which leaves
    // the text colour to this look. An item explicitly given that same transparent black is
    // treated as having no colour too. The pointer refers into item, so it must not be kept after
    // the call.
    const auto* colour = item.colour != juce::Colour() ? &item.colour : nullptr;
    // The null test has to come first because the rest reads the submenu. An item with ID 0 cannot
    // be chosen itself, so it counts as a submenu even if that submenu is empty. An item with ID 5
    // counts as one when its submenu has at least one entry, and is otherwise shown as a normal
    // choice.
    const auto hasSubMenu = item.subMenu != nullptr && (item.itemID == 0 || item.subMenu->getNumItems() > 0);

    drawPopupMenuItem (g, area, item.isSeparator, item.isEnabled, isHighlighted, item.isTicked, hasSubMenu, item.text,
                       item.shortcutKeyDescription, item.image.get(), colour);
}

void BaseLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    MenuPainter::drawPopupMenuSectionHeader (*this, g, area, sectionName);
}

void BaseLookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                             const juce::String& sectionName,
                                                             const juce::PopupMenu::Options&)
{
    // Passes through the plain version, so an override of that one also changes the headers in
    // menus opened with options.
    drawPopupMenuSectionHeader (g, area, sectionName);
}

juce::Font BaseLookAndFeel::getPopupMenuFont()
{
    // One font for popup menu text whatever the menu is opened from. It is a copy of the member,
    // so changing the returned font does not affect this look.
    return defaultFont;
}

void BaseLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    MenuPainter::drawPopupMenuUpDownArrow (*this, g, width, height, isScrollUpArrow);
}

void BaseLookAndFeel::drawPopupMenuUpDownArrowWithOptions (juce::Graphics& g, int width, int height,
                                                           bool isScrollUpArrow, const juce::PopupMenu::Options&)
{
    drawPopupMenuUpDownArrow (g, width, height, isScrollUpArrow);
}

void BaseLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                 int& idealWidth, int& idealHeight)
{
    // idealWidth and idealHeight are outputs. The size has to leave room for what
    // drawPopupMenuItem paints, so a change to the font, the icon space or the shortcut text there
    // needs a matching change in this measurement.
    MenuPainter::getIdealPopupMenuItemSize (*this, text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

void BaseLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                            int standardMenuItemHeight, int& idealWidth,
                                                            int& idealHeight, const juce::PopupMenu::Options&)
{
    getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

int BaseLookAndFeel::getMenuWindowFlags()
{
    return juce::ComponentPeer::windowHasDropShadow;
}

void BaseLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    MenuPainter::drawMenuBarBackground (*this, g, width, height);
}

int BaseLookAndFeel::getDefaultMenuBarHeight()
{
    return MenuPainter::getDefaultMenuBarHeight (*this);
}

int BaseLookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText)
{
    return MenuPainter::getMenuBarItemWidth (*this, menuBar, itemIndex, itemText);
}

juce::Font BaseLookAndFeel::getMenuBarFont (juce::MenuBarComponent& menuBar, int, const juce::String&)
{
    // The item index and the item text are ignored, so items of one menu bar share a font. Widths
    // are measured separately in getMenuBarItemWidth, and a different font here has to be matched
    // there or the titles may not fit.
    return MenuPainter::getMenuBarFont (menuBar);
}

void BaseLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                       const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool,
                                       juce::MenuBarComponent& menuBar)
{
    MenuPainter::drawMenuBarItem (*this, g, width, height, itemIndex, itemText, isMouseOverItem, isMenuOpen, menuBar);
}

juce::Component* BaseLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // Null is a normal answer: it makes the framework open the menu as a window of its own on the
    // desktop. With a parent, the menu becomes a child of that component and is confined to its
    // area.
    return options.getParentComponent();
}

bool BaseLookAndFeel::shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&)
{
    // Lets a menu take on the scale of the component it was opened for, so that it matches a user
    // interface which has been zoomed by a transform.
    return true;
}

// Called by the framework before a menu window is shown. Nothing needs preparing here, so the
// window keeps the framework's settings.
void BaseLookAndFeel::preparePopupMenuWindow (juce::Component&) {}

int BaseLookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
{
    // Goes through the plain method so that the border thickness is defined in one place, for
    // calls with and without options.
    return getPopupMenuBorderSize();
}

void BaseLookAndFeel::drawPopupMenuColumnSeparatorWithOptions (juce::Graphics& g, const juce::Rectangle<int>& bounds,
                                                               const juce::PopupMenu::Options&)
{
    MenuPainter::drawPopupMenuColumnSeparator (*this, g, bounds);
}

int BaseLookAndFeel::getPopupMenuColumnSeparatorWidthWithOptions (const juce::PopupMenu::Options&)
{
    // The width in pixels reserved between two columns of a menu. It sets the bounds that
    // drawPopupMenuColumnSeparatorWithOptions is given to paint in.
    return 1;
}

//==============================================================================
void BaseLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                    int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // The framework's callback carries no hover flag, so false is passed for it. Code that knows
    // whether the mouse is over the box calls paintComboFace of this class instead and reaches the
    // same painter.
    TextPainter::paintComboFace (*this, g, width, height, isButtonDown, false, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font BaseLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return TextPainter::getComboBoxFont (*this, box);
}

juce::Label* BaseLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    // A source found for this particular box takes precedence and supplies its own text label.
    // findFor gives null when there is none, and the standard label is created instead. Either way
    // the label goes to the combo box, which becomes its owner.
    if (auto* source = ComboTextBoxSource::findFor (box))
        return source->createComboTextBox();

    return TextPainter::createComboBoxTextBox (*this);
}

void BaseLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    TextPainter::positionComboBoxText (*this, box, label);
}

juce::PopupMenu::Options BaseLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return TextPainter::getOptionsForComboBoxPopupMenu (box, label);
}

void BaseLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    TextPainter::drawComboBoxTextWhenNothingSelected (*this, g, box, label);
}

//==============================================================================
void BaseLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The font is fetched through getLabelFont and passed in, rather than being picked by the
    // painter, so a derived class that overrides getLabelFont changes the drawn text without
    // touching the drawing.
    TextPainter::drawLabel (*this, g, label, getLabelFont (label));
}

juce::Font BaseLookAndFeel::getLabelFont (juce::Label& label)
{
    return TextPainter::getLabelFont (label);
}

juce::BorderSize<int> BaseLookAndFeel::getLabelBorderSize (juce::Label& label)
{
    // The border comes from the label itself, so a size set on one label is respected and this
    // look imposes none of its own.
    return label.getBorderSize();
}

//==============================================================================
void BaseLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                        juce::Slider& slider)
{
    SliderPainter::drawLinearSlider (*this, g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                     slider);
}

void BaseLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float, float,
                                                  float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The slider positions and the style are dropped, so the track is painted the same wherever
    // the thumb stands. Anything that depends on the current value belongs in the thumb or in
    // drawLinearSlider.
    SliderPainter::drawLinearSliderBackground (*this, g, x, y, width, height, slider);
}

void BaseLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                             juce::Slider& slider)
{
    SliderPainter::drawLinearSliderThumb (*this, g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                          slider);
}

int BaseLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // The framework uses this radius when it lays out a slider, to keep the thumb inside the ends
    // of the track. A thumb drawn larger than this would be cut off at the minimum and maximum.
    return SliderPainter::getSliderThumbRadius (slider);
}

void BaseLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                        juce::Slider& slider)
{
    SliderPainter::drawRotarySlider (*this, g, x, y, width, height, sliderPosProportional, rotaryStartAngle,
                                     rotaryEndAngle, slider);
}

juce::Button* BaseLookAndFeel::createSliderButton (juce::Slider&, bool isIncrement)
{
    // The slider is not passed on, so the two buttons differ just by whether they increment or
    // decrement. The slider takes ownership of what is returned.
    return SliderPainter::createSliderButton (isIncrement);
}

juce::Label* BaseLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    return SliderPainter::createSliderTextBox (slider);
}

juce::ImageEffectFilter* BaseLookAndFeel::getSliderEffect (juce::Slider&)
{
    return nullptr;
}

juce::Font BaseLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return defaultFont;
}

int BaseLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    // Combining all four flags leaves the bubble free to use whichever side of the slider has
    // room, so it can stay on screen near an edge. Removing a flag rules that side out.
    return juce::BubbleComponent::above | juce::BubbleComponent::below | juce::BubbleComponent::left |
           juce::BubbleComponent::right;
}

juce::Slider::SliderLayout BaseLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return SliderPainter::getSliderLayout (*this, slider);
}

//==============================================================================
void BaseLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    WindowPainter::drawCornerResizer (g, w, h);
}

void BaseLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border)
{
    WindowPainter::drawResizableFrame (g, w, h, border);
}

void BaseLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int, int, const juce::BorderSize<int>&,
                                                     juce::ResizableWindow&)
{
    // The size, the border and the window are not forwarded, so resizable windows get the same
    // background from this look, whatever their size.
    WindowPainter::fillResizableWindowBackground (*this, g);
}

// Left empty on purpose of the interface: the framework requires the callback, and with no drawing
// here a resizable window shows no border line from this look.
void BaseLookAndFeel::drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                                 juce::ResizableWindow&)
{
}

void BaseLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                  int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                  bool drawTitleTextOnLeft)
{
    WindowPainter::drawDocumentWindowTitleBar (*this, window, g, w, h, titleSpaceX, titleSpaceW, icon,
                                               drawTitleTextOnLeft);
}

juce::Button* BaseLookAndFeel::createDocumentWindowButton (int buttonType)
{
    return WindowPainter::createDocumentWindowButton (buttonType);
}

void BaseLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                                     int titleBarH, juce::Button* minimiseButton,
                                                     juce::Button* maximiseButton, juce::Button* closeButton,
                                                     bool positionTitleBarButtonsOnLeft)
{
    // The framework passes null for a button the window does not have, for example when a dialog
    // has a close button alone. The window is not handed over, so positions follow from the title
    // bar rectangle and the side chosen.
    WindowPainter::positionDocumentWindowButtons (titleBarX, titleBarY, titleBarW, titleBarH, minimiseButton,
                                                  maximiseButton, closeButton, positionTitleBarButtonsOnLeft);
}

//==============================================================================
juce::Rectangle<int> BaseLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    // The tooltip window is sized from this rectangle, and drawTooltip later receives the
    // resulting width and height. Both must lay the text out in the same way; a larger font or
    // margin in one of them needs the same change in the other, or long tips are cut off.
    return AlertPainter::getTooltipBounds (*this, tipText, screenPos, parentArea);
}

void BaseLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    AlertPainter::drawTooltip (*this, g, text, width, height);
}

//==============================================================================
int BaseLookAndFeel::getTabButtonSpaceAroundImage()
{
    return 0;
}

int BaseLookAndFeel::getTabButtonOverlap (int)
{
    // Zero places the tabs edge to edge. A positive value would make neighbours share that many
    // pixels, which suits slanted tab shapes.
    return 0;
}

int BaseLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    return BarPainter::getTabButtonBestWidth (*this, button, tabDepth);
}

juce::Rectangle<int> BaseLookAndFeel::getTabButtonExtraComponentBounds (const juce::TabBarButton& button,
                                                                        juce::Rectangle<int>& textArea,
                                                                        juce::Component& extraComp)
{
    // textArea is passed by reference, so the space taken by the extra component can be removed
    // from it. The caller uses the changed rectangle for the tab's text, which makes this an input
    // and an output at once.
    return BarPainter::getTabButtonExtraComponentBounds (button, textArea, extraComp);
}

void BaseLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    BarPainter::drawTabButton (*this, button, g, isMouseOver, isMouseDown);
}

void BaseLookAndFeel::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                         bool isMouseDown)
{
    BarPainter::drawTabButtonText (*this, button, g, isMouseOver, isMouseDown);
}

// Nothing is painted behind the tabs, so whatever lies under the bar shows through wherever a tab
// does not cover it.
void BaseLookAndFeel::drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) {}

void BaseLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h)
{
    BarPainter::drawTabAreaBehindFrontButton (*this, bar, g, w, h);
}

void BaseLookAndFeel::createTabButtonShape (juce::TabBarButton& button, juce::Path& path, bool, bool)
{
    // path is the output here, and fillTabButtonShape takes a finished path to colour in. The
    // mouse flags are ignored, so the outline of a tab keeps its form while it is hovered or
    // pressed.
    BarPainter::createTabButtonShape (*this, button, path);
}

void BaseLookAndFeel::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path, bool,
                                          bool)
{
    BarPainter::fillTabButtonShape (button, g, path);
}

juce::Button* BaseLookAndFeel::createTabBarExtrasButton()
{
    // createToolbarMissingItemsButton returns the same kind of button, so a change to its look
    // affects both tab bars and toolbars that have run out of room.
    return BarPainter::createExtrasButton();
}

//==============================================================================
void BaseLookAndFeel::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen,
                                                      int width, int height)
{
    PanelPainter::drawPropertyPanelSectionHeader (*this, g, name, isOpen, width, height);
}

void BaseLookAndFeel::drawPropertyComponentBackground (juce::Graphics& g, int width, int height,
                                                       juce::PropertyComponent&)
{
    PanelPainter::drawPropertyComponentBackground (*this, g, width, height);
}

void BaseLookAndFeel::drawPropertyComponentLabel (juce::Graphics& g, int, int, juce::PropertyComponent& component)
{
    PanelPainter::drawPropertyComponentLabel (*this, g, component);
}

juce::Rectangle<int> BaseLookAndFeel::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    return PanelPainter::getPropertyComponentContentPosition (component);
}

juce::Button* BaseLookAndFeel::createFilenameComponentBrowseButton (const juce::String& text)
{
    return PanelPainter::createFilenameComponentBrowseButton (text);
}

void BaseLookAndFeel::layoutFilenameComponent (juce::FilenameComponent& component, juce::ComboBox* filenameBox,
                                               juce::Button* browseButton)
{
    PanelPainter::layoutFilenameComponent (component, filenameBox, browseButton);
}

void BaseLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int w, int h, const juce::String& text,
                                                 const juce::Justification& position, juce::GroupComponent& group)
{
    MeterPainter::drawGroupComponentOutline (*this, g, w, h, text, position, group);
}

void BaseLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    PanelPainter::drawTableHeaderBackground (*this, g, header);
}

void BaseLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&,
                                             const juce::String& columnName, int, int width, int height,
                                             bool isMouseOver, bool isMouseDown, int columnFlags)
{
    PanelPainter::drawTableHeaderColumn (*this, g, columnName, width, height, isMouseOver, isMouseDown, columnFlags);
}

void BaseLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                                juce::Image& cachedImage)
{
    // cachedImage belongs to the box and comes in by reference, so a background rendered once can
    // be stored there and reused by later paints instead of being rendered each time.
    AlertPainter::drawCallOutBoxBackground (*this, box, g, path, cachedImage);
}

int BaseLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    // Space kept free on every side of the content, where the arrow and the shadow are drawn.
    // Content of 200 by 100 pixels therefore gives a box of 240 by 140.
    return 20;
}

float BaseLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&)
{
    return 9.0f;
}

//==============================================================================
void BaseLookAndFeel::paintToolbarBackground (juce::Graphics& g, int, int, juce::Toolbar&)
{
    // fillAll covers the whole clip region, so the size arguments are not needed. The colour is
    // read from the member at each paint, and a change shows at the next repaint.
    g.fillAll (barBackgroundColour);
}

juce::Button* BaseLookAndFeel::createToolbarMissingItemsButton (juce::Toolbar&)
{
    return BarPainter::createExtrasButton();
}

void BaseLookAndFeel::paintToolbarButtonBackground (juce::Graphics& g, int, int, bool isMouseOver, bool isMouseDown,
                                                    juce::ToolbarItemComponent&)
{
    BarPainter::paintToolbarButtonBackground (*this, g, isMouseOver, isMouseDown);
}

void BaseLookAndFeel::paintToolbarButtonLabel (juce::Graphics& g, int x, int y, int width, int height,
                                               const juce::String& text, juce::ToolbarItemComponent& item)
{
    BarPainter::paintToolbarButtonLabel (*this, g, x, y, width, height, text, item);
}

void BaseLookAndFeel::drawConcertinaPanelHeader (juce::Graphics& g, const juce::Rectangle<int>& area, bool isMouseOver,
                                                 bool, juce::ConcertinaPanel&, juce::Component& panel)
{
    MeterPainter::drawConcertinaPanelHeader (g, area, isMouseOver, panel);
}

void BaseLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height, double progress,
                                       const juce::String& textToShow)
{
    // juce::ProgressBar treats 0 to 1 as a known proportion and uses values outside that range for
    // work of unknown length, so progress must not be assumed to lie between 0 and 1.
    MeterPainter::drawProgressBar (*this, g, width, height, progress, textToShow);
}

bool BaseLookAndFeel::isProgressBarOpaque (juce::ProgressBar&)
{
    // Saying the bar is opaque lets the framework skip painting whatever lies behind it.
    // drawProgressBar must therefore cover the full width and height, rounded corners included;
    // pixels it leaves out would show stale or undefined content.
    return true;
}

void BaseLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool isVerticalBar,
                                                       bool isMouseOver, bool isMouseDragging)
{
    MeterPainter::drawStretchableLayoutResizerBar (*this, g, w, h, isVerticalBar, isMouseOver, isMouseDragging);
}

void BaseLookAndFeel::drawKeymapChangeButton (juce::Graphics& g, int width, int height, juce::Button& button,
                                              const juce::String& keyDescription)
{
    MeterPainter::drawKeymapChangeButton (*this, g, width, height, button, keyDescription);
}

juce::Font BaseLookAndFeel::getTabButtonFont (juce::TabBarButton&, float)
{
    // The suggested height is ignored, so tab text keeps the same size in a shallow bar and in a
    // deep one.
    return defaultFont;
}

juce::Justification BaseLookAndFeel::getSidePanelTitleJustification (juce::SidePanel& panel)
{
    // The title is aligned towards the edge that faces the main content: to the right in a panel
    // docked on the left, and to the left in a panel docked on the right.
    return panel.isPanelOnLeft() ? juce::Justification::centredRight : juce::Justification::centredLeft;
}

juce::Path BaseLookAndFeel::getSidePanelDismissButtonShape (juce::SidePanel& panel)
{
    return getCrossShape ((float)panel.getTitleBarHeight());
}

int BaseLookAndFeel::getPopupMenuBorderSize()
{
    // Pixels on each side of the menu's items, so a menu is 4 pixels wider and higher than the
    // items alone need. getPopupMenuBorderSizeWithOptions reads its value from here.
    return 2;
}

juce::Font BaseLookAndFeel::getSidePanelTitleFont (juce::SidePanel&)
{
    return defaultFont;
}

int BaseLookAndFeel::getPropertyPanelSectionHeaderHeight (const juce::String& sectionTitle)
{
    // A section without a title gets no header at all, so its properties start at the top of the
    // section. With a title the header takes 22 pixels, and that is the height
    // drawPropertyPanelSectionHeader then has to work with.
    return sectionTitle.isEmpty() ? 0 : 22;
}

void BaseLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    MeterPainter::drawLevelMeter (*this, g, width, height, level);
}

void BaseLookAndFeel::drawLasso (juce::Graphics& g, juce::Component& lassoComp)
{
    MeterPainter::drawLasso (*this, g, lassoComp);
}

//==============================================================================
void BaseLookAndFeel::getButtonColours (bool isEnabled, bool isToggled, bool hasFocus, bool isDown, bool isHighlighted,
                                        juce::Colour& face, juce::Colour& outline) const
{
    // face and outline are outputs, and nothing is drawn. This lets other code pick up the button
    // colours for a given state without having a button to paint.
    ButtonPainter::getButtonColours (*this, isEnabled, isToggled, hasFocus, isDown, isHighlighted, face, outline);
}

void BaseLookAndFeel::paintButtonFace (juce::Graphics& g, juce::Button& button, bool drawOutline, bool isHighlighted,
                                       bool isDown, juce::Colour overrideColour)
{
    // drawButtonBackground comes through here without an override colour, while callers that want
    // a particular face can supply one. Changes to this method therefore show on standard text
    // buttons too.
    ButtonPainter::paintButtonFace (*this, g, button, drawOutline, isHighlighted, isDown, overrideColour);
}

void BaseLookAndFeel::drawPopupMenuButtonText (juce::Graphics& g, juce::Button& button, int leftX, int rightX,
                                               juce::Justification justification)
{
    ButtonPainter::drawPopupMenuButtonText (*this, g, button, leftX, rightX, justification);
}

void BaseLookAndFeel::drawSwitchButton (juce::Graphics& g, juce::Button& button, bool isMouseOver, bool isMouseDown,
                                        bool leftJustifiedText, bool redWhenOn)
{
    ButtonPainter::drawSwitchButton (*this, g, button, isMouseOver, isMouseDown, leftJustifiedText, redWhenOn);
}

void BaseLookAndFeel::drawDownArrow (juce::Graphics& g, juce::Colour colour, bool isEnabled, float x, float y, float w,
                                     float h)
{
    GlyphPainter::drawDownArrow (g, colour, isEnabled, x, y, w, h);
}

void BaseLookAndFeel::drawDoubleDownArrow (juce::Graphics& g, juce::Colour colour, bool isEnabled, float x, float y,
                                           float w, float h)
{
    GlyphPainter::drawDoubleDownArrow (g, colour, isEnabled, x, y, w, h);
}

void BaseLookAndFeel::fillListRowBackground (juce::Graphics& g, int x, int y, int w, int h, bool isSelected,
                                             bool isHovered, bool isEnabled)
{
    GlyphPainter::fillListRowBackground (*this, g, x, y, w, h, isSelected, isHovered, isEnabled);
}

void BaseLookAndFeel::fillWithOptionalGradient (juce::Graphics& g, juce::Colour colour, int x, int y, int w, int h,
                                                bool useGradient)
{
    GlyphPainter::fillWithOptionalGradient (*this, g, colour, x, y, w, h, useGradient);
}

void BaseLookAndFeel::paintComboFace (juce::Graphics& g, int width, int height, bool isButtonDown, bool isMouseOver,
                                      int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // Hover is suppressed while the box's own popup is open. With the mouse over the box and the
    // menu showing, true && ! true gives false, so the box is drawn as pressed or normal but not
    // as hovered; once the menu closes the hover state counts again.
    TextPainter::paintComboFace (*this, g, width, height, isButtonDown, isMouseOver && ! box.isPopupActive(), buttonX,
                                 buttonY, buttonW, buttonH, box);
}

void BaseLookAndFeel::fillToolbarBackground (juce::Graphics& g, juce::Rectangle<int> area, bool isVertical,
                                             bool useGradient, bool windowColoured)
{
    BarPainter::fillToolbarBackground (*this, g, area, isVertical, useGradient, windowColoured);
}

void BaseLookAndFeel::fillEdgeBorders (juce::Graphics& g, int width, int height, const juce::BorderSize<int>& border)
{
    BarPainter::fillEdgeBorders (g, width, height, border);
}

void BaseLookAndFeel::drawMeterBar (juce::Graphics& g, int x, int y, int w, int h, double level, bool showClip,
                                    bool drawFrame)
{
    MeterPainter::drawMeterBar (*this, g, x, y, w, h, level, showClip, drawFrame);
}

void BaseLookAndFeel::drawGlassSphere (juce::Graphics& g, float x, float y, float diameter, juce::Colour colour,
                                       float outlineThickness)
{
    // Works from the arguments alone, as do the pointer and lozenge below: the caller chooses the
    // colour and the outline thickness, and a change to this look's palette has no effect unless
    // the caller passes the new colour.
    GlyphPainter::drawGlassSphere (g, x, y, diameter, colour, outlineThickness);
}

void BaseLookAndFeel::drawGlassPointer (juce::Graphics& g, float x, float y, float diameter, juce::Colour colour,
                                        float outlineThickness, int direction)
{
    GlyphPainter::drawGlassPointer (g, x, y, diameter, colour, outlineThickness, direction);
}

void BaseLookAndFeel::drawGlassLozenge (juce::Graphics& g, float x, float y, float width, float height,
                                        juce::Colour colour, float outlineThickness, float cornerSize, bool flatOnLeft,
                                        bool flatOnRight, bool flatOnTop, bool flatOnBottom)
{
    GlyphPainter::drawGlassLozenge (g, x, y, width, height, colour, outlineThickness, cornerSize, flatOnLeft,
                                    flatOnRight, flatOnTop, flatOnBottom);
}

void BaseLookAndFeel::drawOnOffSwitch (juce::Graphics& g, juce::Button& button, bool isMouseOver, bool isMouseDown)
{
    ButtonPainter::drawOnOffSwitch (*this, g, button, isMouseOver, isMouseDown);
}

juce::Path BaseLookAndFeel::getTickGlyph() const
{
    // The fixed tick shape of this look, without a height argument, so the caller has to scale and
    // position the path to fit its own area.
    return GlyphPainter::getTickGlyph();
}

void BaseLookAndFeel::drawTriangleArrow (juce::Graphics& g, juce::Rectangle<float> area, bool pointsUp)
{
    GlyphPainter::drawTriangleArrow (*this, g, area, pointsUp);
}

void BaseLookAndFeel::fillHoverBackground (juce::Graphics& g, juce::Rectangle<int> area, bool isHovered)
{
    GlyphPainter::fillHoverBackground (*this, g, area, isHovered);
}

void BaseLookAndFeel::fillListBoxBackground (juce::Graphics& g, juce::Rectangle<int> area)
{
    // Sets the colour on the context it was given and does not restore it, so a caller that goes
    // on drawing must set its own colour again or wrap the call in a saved state.
    g.setColour (controlColour);
    g.fillRect (area);
}

void BaseLookAndFeel::drawEdgeShadows (juce::Graphics& g, juce::Rectangle<int> horizontalStrip,
                                       juce::Rectangle<int> verticalStrip)
{
    GlyphPainter::drawEdgeShadows (*this, g, horizontalStrip, verticalStrip);
}

//==============================================================================
BaseLookAndFeel::SliderLabelComp::SliderLabelComp()
    : juce::Label ({}, {})
{
}

juce::MouseCursor BaseLookAndFeel::SliderLabelComp::getMouseCursor()
{
    // Overriding the getter gives the text cursor at all times, so a cursor set on this label with
    // setMouseCursor has no effect.
    return juce::MouseCursor::IBeamCursor;
}

void BaseLookAndFeel::SliderLabelComp::paint (juce::Graphics& g)
{
    // Casting the address gives null on a mismatch, where casting the reference would throw. A
    // label placed under some other look-and-feel therefore falls back to the framework's normal
    // label painting instead of failing in the middle of a repaint.
    if (auto* lf = dynamic_cast<BaseLookAndFeel*> (&getLookAndFeel()))
        TextPainter::paintSliderLabel (*lf, g, *this);
    else
        juce::Label::paint (g);
}

std::unique_ptr<juce::AccessibilityHandler> BaseLookAndFeel::SliderLabelComp::createAccessibilityHandler()
{
    // Marks the label as ignored for assistive technology, so a screen reader passes over it. The
    // slider has an accessibility handler of its own, through which its value is reported.
    return createIgnoredAccessibilityHandler (*this);
}

//==============================================================================
BaseLookAndFeel::DocumentWindowButton::DocumentWindowButton (const juce::String& name, juce::Colour c,
                                                             const juce::Path& normal, const juce::Path& toggled)
    : juce::Button (name)
    , colour (c)
    , normalShape (normal)
    , toggledShape (toggled)
{
}

void BaseLookAndFeel::DocumentWindowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                                         bool shouldDrawButtonAsDown)
{
    // The colour and the two shapes given to the constructor are passed with the button itself, so
    // the painter can read its size and toggle state and choose between the normal and the toggled
    // shape, as for a maximise button. No look-and-feel object is passed, so the palette above
    // does not affect these buttons directly.
    WindowPainter::paintDocumentWindowButton (g, *this, colour, normalShape, toggledShape,
                                              shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

} // namespace cmn
