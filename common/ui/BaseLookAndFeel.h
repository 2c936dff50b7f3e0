/*
 * Answers JUCE's questions about how widgets look: the framework calls these overrides while it
 * lays out, creates and repaints components, and passes in the geometry and state to be used.
 * Size, font and bounds queries come before the matching draw calls, so each such pair has to
 * agree on the same measurements or text and thumbs get clipped. The overrides and the non-virtual
 * helpers share one set of mutable public fields: palette, fonts and two size units. The menu
 * colours are a second set derived from that palette, and they follow a palette change only when
 * updateDerivedColours runs again. Two small widgets, a slider value label and a title-bar button,
 * are defined after the main class.
 */
#pragma once

#include "common/ui/CharWidthUnit.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace cmn
{

/** The program's one look-and-feel, written on the framework's bare look-and-feel rather than on one of its
    ready-made generations, so that every widget the framework shows is painted here and nothing falls back
    to the framework's own look.

    The palette, fonts and size units are public: painters everywhere read them directly, and lay out in
    multiples of the two units. Every colour a component asks for goes through findColour (int, const
    Component*), which answers from the palette; colours set on components are never read back.

    The painting bodies live in the painter classes of this folder (ButtonPainter, TextPainter, ...); this
    class holds the state and answers the framework.
*/
class BaseLookAndFeel : public juce::LookAndFeel
{
public:
    // Both nested classes are only declared here and are defined below the class, so code that
    // creates one or uses its members needs the full definitions further down in this header.
    class SliderLabelComp;
    class DocumentWindowButton;

    // Held apart from the palette so that menus can differ from other surfaces. A
    // default-constructed juce::Colour has alpha 0, so a field that is left unset paints nothing
    // instead of showing up as black.
    struct MenuColours
    {
        juce::Colour background, highlightedBackground, outline, separator, text, highlightedText, headerText;
    };

    // By the time the body runs, the in-class palette defaults below are already in place, so
    // assignments made here or in a derived constructor replace them. A virtual function called
    // from this constructor runs this class's version, even when the object being built is of a
    // derived type.
    BaseLookAndFeel();
    // JUCE components refer to their look-and-feel without owning it. Detach the object from
    // components, and from the default look-and-feel if it was installed there, before it is
    // destroyed.
    ~BaseLookAndFeel() override;

    //==============================================================================
    // Scroll bars
    bool areScrollbarButtonsVisible() override;
    // Reached only when areScrollbarButtonsVisible returns true, because the scroll bar creates no
    // buttons otherwise. JUCE counts buttonDirection clockwise: 0 up, 1 right, 2 down, 3 left.
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool isMouseOverButton, bool isButtonDown) override;
    // The thumb position and size run along the scrolling axis, in the same coordinates as the
    // track. In a vertical bar with y 0 and height 200, a start of 50 and a size of 40 mean a
    // thumb from y 50 to y 90. JUCE passes a size of 0 when the track is no longer than
    // getMinimumScrollbarThumbSize, so a painter has to cope with having no thumb.
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    // The framework does not take ownership of the returned filter, so it has to outlive the
    // scroll bars using it; null means no effect.
    juce::ImageEffectFilter* getScrollbarEffect() override;
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override;
    // The scroll bar caps this at half its own length, so that two buttons still fit in a very
    // short bar.
    int getScrollbarButtonSize (juce::ScrollBar&) override;

    //==============================================================================
    // The framework's own look-and-feel operations
    using juce::LookAndFeel::findColour;

    /** Every colour a component asks for: palette colours by id, transparent backgrounds for components that
        are not opaque, loud magenta or red for ids that no painter of the program should need.
    */
    juce::Colour findColour (int colourId, const juce::Component* component) const override;

    void drawSpinningWaitAnimation (juce::Graphics&, const juce::Colour& colour, int x, int y, int w, int h) override;
    juce::Path getTickShape (float height) override;
    juce::Path getCrossShape (float height) override;
    // The caller owns the result and accepts null, which leaves the component without a drop
    // shadow.
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;

    //==============================================================================
    /** Fills the popup-menu colours from the palette; menus are transparent until it has run. */
    virtual void updateDerivedColours();

    //==============================================================================
    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    // The returned width has to leave room for the text in the font that getTextButtonFont gives
    // for the same height, otherwise drawButtonText has to squeeze or cut the label.
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    // Unlike the draw calls, this one resizes the component it is given, so it does not belong in
    // a paint routine, where a size change would trigger further layout and repainting.
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    // Takes a plain component and explicit state flags instead of a ToggleButton, so other
    // controls that show a tick can share it.
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;

    // Image buttons
    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;

    // Text editors
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    // The text editor takes ownership of the returned caret and deletes it.
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    // File browsers
    const juce::Drawable* getDefaultFolderImage() override;
    const juce::Drawable* getDefaultDocumentFileImage() override;
    juce::AttributedString createFileChooserHeaderText (const juce::String& title,
                                                        const juce::String& instructions) override;
    // optionalIcon can be null, and a non-null pointer can still refer to an empty image, so both
    // cases need a check before drawing. The size and time texts arrive already formatted.
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* optionalIcon,
                             const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;
    juce::Button* createFileBrowserGoUpButton() override;
    // previewComp is null when the browser has no preview panel, and the space is then free for
    // the file list.
    void layoutFileBrowserComponent (juce::FileBrowserComponent& browserComp,
                                     juce::DirectoryContentsDisplayComponent* fileListComponent,
                                     juce::FilePreviewComponent* previewComp, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

    // Tree views
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isItemOpen, bool isMouseOver) override;
    bool areLinesDrawnForTreeView (juce::TreeView&) override;
    int getTreeViewIndentSize (juce::TreeView&) override;

    // Bubbles
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& positionOfTip,
                     const juce::Rectangle<float>& body) override;

    // Alert boxes
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    // The alert window matches widths to buttons by index, so the array needs one entry per
    // button, in the order of the array passed in.
    juce::Array<int> getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // Popup menus and the menu bar
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    // JUCE calls the forms with options when it shows a menu. The shorter forms carry no options,
    // so behaviour that depends on the menu's target or parent component has to sit in the longer
    // ones.
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    // icon and textColourToUse are null when the item has none. A null text colour means that the
    // normal menu text colours apply, including the one for highlighted items.
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColourToUse) override;
    void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics&, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName,
                                                const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void drawPopupMenuUpDownArrowWithOptions (juce::Graphics&, int width, int height, bool isScrollUpArrow,
                                              const juce::PopupMenu::Options&) override;
    // Results go out through the two references, so both have to be written on every path,
    // separators included. A standardMenuItemHeight of 0 or less means that the menu prescribes no
    // height and the font has to decide it. The menu sums these heights, so they must match what
    // drawPopupMenuItem needs.
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options&) override;
    int getMenuWindowFlags() override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    int getDefaultMenuBarHeight() override;
    int getMenuBarItemWidth (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;
    // A null result gives the menu its own desktop window; otherwise the menu is added as a child
    // of the returned component and stays within it.
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options& options) override;
    // Called with the newly created menu window before it is shown, so window-level settings can
    // be applied here without a visible change.
    void preparePopupMenuWindow (juce::Component& newWindow) override;
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) override;
    void drawPopupMenuColumnSeparatorWithOptions (juce::Graphics&, const juce::Rectangle<int>& bounds,
                                                  const juce::PopupMenu::Options&) override;
    int getPopupMenuColumnSeparatorWidthWithOptions (const juce::PopupMenu::Options&) override;

    // Combo boxes
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    // The combo box takes ownership of the label. The label is then placed by
    // positionComboBoxText, which has to keep it clear of the arrow area painted by drawComboBox.
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label& labelToPosition) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    // Labels
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    // The label's in-place editor uses this border as well as its painted text, so the text would
    // jump when editing starts if drawLabel used different margins.
    juce::BorderSize<int> getLabelBorderSize (juce::Label&) override;

    // Sliders
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    // juce::Slider itself asks for drawLinearSlider; this function and drawLinearSliderThumb are
    // reached through a look-and-feel's own calls, and so can be reused separately.
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                juce::Slider&) override;
    // The slider insets its track by this amount, which keeps the thumb inside the component at
    // both ends. A thumb drawn larger than the radius given here would be clipped there.
    int getSliderThumbRadius (juce::Slider&) override;
    // The position runs from 0 to 1 and the angles are radians, clockwise from the top. A position
    // p lies at start + p * (end - start): with a start of 4 and an end of 8, a position of 0.25
    // points at 5.
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    // Ownership of the button passes to the slider, as it does for the label from
    // createSliderTextBox. The slider recreates these parts when its look-and-feel changes, so
    // pointers to them must not be kept.
    juce::Button* createSliderButton (juce::Slider&, bool isIncrement) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::ImageEffectFilter* getSliderEffect (juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;
    // Splits the component between the track and the value box. The rectangle handed to
    // drawLinearSlider or drawRotarySlider comes from this result, so the painters do not need to
    // subtract the text box themselves.
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // Resizable and document windows
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;
    void fillResizableWindowBackground (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                        juce::ResizableWindow&) override;
    void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>& border,
                                    juce::ResizableWindow&) override;
    // icon is null when the window has none. titleSpaceX and titleSpaceW describe the gap that the
    // title-bar buttons leave free, and text drawn outside it would run underneath them.
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    // The document window takes ownership. buttonType is one of the juce::DocumentWindow button
    // flags, not a combination of them.
    juce::Button* createDocumentWindowButton (int buttonType) override;
    // Each button pointer is null when the window was created without that button, so every one
    // needs a check, and the remaining buttons should close up without a gap.
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                        int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    // Tooltips
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Tab bars
    int getTabButtonSpaceAroundImage() override;
    int getTabButtonOverlap (int tabDepth) override;
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    // textArea is both input and output: reduce it by the space given to the extra component,
    // otherwise the tab's text is drawn over that component.
    juce::Rectangle<int> getTabButtonExtraComponentBounds (const juce::TabBarButton&, juce::Rectangle<int>& textArea,
                                                           juce::Component& extraComp) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;
    // The shape is used for more than painting: JUCE also hit-tests the tab against it, so
    // changing the path changes where the tab can be clicked.
    void createTabButtonShape (juce::TabBarButton&, juce::Path& path, bool isMouseOver, bool isMouseDown) override;
    void fillTabButtonShape (juce::TabBarButton&, juce::Graphics&, const juce::Path& path, bool isMouseOver,
                             bool isMouseDown) override;
    juce::Button* createTabBarExtrasButton() override;

    // Property panels
    void drawPropertyPanelSectionHeader (juce::Graphics&, const juce::String& name, bool isOpen, int width,
                                         int height) override;
    void drawPropertyComponentBackground (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    void drawPropertyComponentLabel (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    // This rectangle is where the property's editor goes. drawPropertyComponentLabel has to stay
    // out of it, so a change to the split between name and value affects both functions.
    juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent&) override;

    // File-name components
    juce::Button* createFilenameComponentBrowseButton (const juce::String& text) override;
    void layoutFilenameComponent (juce::FilenameComponent&, juce::ComboBox* filenameBox,
                                  juce::Button* browseButton) override;

    // Groups
    void drawGroupComponentOutline (juce::Graphics&, int w, int h, const juce::String& text, const juce::Justification&,
                                    juce::GroupComponent&) override;

    // Table headers
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    // Call-out boxes
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;

    // Toolbars
    void paintToolbarBackground (juce::Graphics&, int width, int height, juce::Toolbar&) override;
    juce::Button* createToolbarMissingItemsButton (juce::Toolbar&) override;
    void paintToolbarButtonBackground (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown,
                                       juce::ToolbarItemComponent&) override;
    void paintToolbarButtonLabel (juce::Graphics&, int x, int y, int width, int height, const juce::String& text,
                                  juce::ToolbarItemComponent&) override;

    // Concertina panels
    void drawConcertinaPanelHeader (juce::Graphics&, const juce::Rectangle<int>& area, bool isMouseOver,
                                    bool isMouseDown, juce::ConcertinaPanel&, juce::Component&) override;

    // Progress bars
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;
    // Answering true promises the framework that drawProgressBar covers every pixel of the
    // component, because whatever lies behind an opaque component is not repainted.
    bool isProgressBarOpaque (juce::ProgressBar&) override;

    // Layout resizer bars
    void drawStretchableLayoutResizerBar (juce::Graphics&, int w, int h, bool isVerticalBar, bool isMouseOver,
                                          bool isMouseDragging) override;

    // Key-mapping editors
    void drawKeymapChangeButton (juce::Graphics&, int width, int height, juce::Button&,
                                 const juce::String& keyDescription) override;

    juce::Font getTabButtonFont (juce::TabBarButton&, float height) override;
    juce::Justification getSidePanelTitleJustification (juce::SidePanel&) override;
    juce::Path getSidePanelDismissButtonShape (juce::SidePanel&) override;
    int getPopupMenuBorderSize() override;
    juce::Font getSidePanelTitleFont (juce::SidePanel&) override;
    int getPropertyPanelSectionHeaderHeight (const juce::String& sectionTitle) override;
    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;
    void drawLasso (juce::Graphics&, juce::Component& lassoComp) override;

    //==============================================================================
    virtual bool isDarkTheme() const { return false; }
    virtual bool getDarkFlag() const { return false; }
    virtual bool isAlternateTheme() const { return false; }

    //==============================================================================
    // Painting helpers that controls call directly

    /** The face and outline colours of a button-like control in the given state. */
    void getButtonColours (bool isEnabled, bool isToggled, bool hasFocus, bool isDown, bool isHighlighted,
                           juce::Colour& face, juce::Colour& outline) const;

    /** The face of a button: flat, or a gradient when toggled on; rounded on the sides where it is connected.
        A non-transparent override colour replaces face and outline of a toggled-on button.
    */
    void paintButtonFace (juce::Graphics&, juce::Button&, bool drawOutline, bool isHighlighted, bool isDown,
                          juce::Colour overrideColour = {});

    /** The text of a popup-menu button between leftX and rightX, by the text-button rule. */
    void drawPopupMenuButtonText (juce::Graphics&, juce::Button&, int leftX, int rightX,
                                  juce::Justification justification);

    /** The sliding switch: a track right-aligned in the button, the thumb at its left end when off and its
        right end when on, the text to the left of the track.
    */
    void drawSwitchButton (juce::Graphics&, juce::Button&, bool isMouseOver, bool isMouseDown, bool leftJustifiedText,
                           bool redWhenOn);

    void drawDownArrow (juce::Graphics&, juce::Colour colour, bool isEnabled, float x, float y, float w, float h);
    void drawDoubleDownArrow (juce::Graphics&, juce::Colour colour, bool isEnabled, float x, float y, float w, float h);
    void fillListRowBackground (juce::Graphics&, int x, int y, int w, int h, bool isSelected, bool isHovered,
                                bool isEnabled);
    void fillWithOptionalGradient (juce::Graphics&, juce::Colour colour, int x, int y, int w, int h, bool useGradient);
    void paintComboFace (juce::Graphics&, int width, int height, bool isButtonDown, bool isMouseOver, int buttonX,
                         int buttonY, int buttonW, int buttonH, juce::ComboBox&);

    /** The toolbar background over the area: flat in the bar (or window) colour, or a gradient across it. */
    void fillToolbarBackground (juce::Graphics&, juce::Rectangle<int> area, bool isVertical, bool useGradient,
                                bool windowColoured);

    /** Fills, in the current colour, each edge strip of the border that is thicker than 0. */
    void fillEdgeBorders (juce::Graphics&, int width, int height, const juce::BorderSize<int>& border);

    /** A meter bar showing the level (1 full), optionally framed and with a clip mark at its far end. */
    void drawMeterBar (juce::Graphics&, int x, int y, int w, int h, double level, bool showClip, bool drawFrame);

    // Shapes of the framework's second generation, used by slider thumbs and the progress bar
    void drawGlassSphere (juce::Graphics&, float x, float y, float diameter, juce::Colour colour,
                          float outlineThickness);
    void drawGlassPointer (juce::Graphics&, float x, float y, float diameter, juce::Colour colour,
                           float outlineThickness, int direction);
    void drawGlassLozenge (juce::Graphics&, float x, float y, float width, float height, juce::Colour colour,
                           float outlineThickness, float cornerSize, bool flatOnLeft, bool flatOnRight, bool flatOnTop,
                           bool flatOnBottom);

    // Helpers kept for painters that want them
    void drawOnOffSwitch (juce::Graphics&, juce::Button&, bool isMouseOver, bool isMouseDown);
    // Takes no height, unlike getTickShape, which the framework calls with the size it wants.
    juce::Path getTickGlyph() const;
    void drawTriangleArrow (juce::Graphics&, juce::Rectangle<float> area, bool pointsUp);
    void fillHoverBackground (juce::Graphics&, juce::Rectangle<int> area, bool isHovered);
    void fillListBoxBackground (juce::Graphics&, juce::Rectangle<int> area);
    void drawEdgeShadows (juce::Graphics&, juce::Rectangle<int> horizontalStrip, juce::Rectangle<int> verticalStrip);

    //==============================================================================
    /** The typeface choice of the constructor, for callers that want it without a look-and-feel; always true. */
    static bool getPreferredTypeface (juce::String& familyName, juce::String& styleName, float& height);

    // Returned by value, so changing the size or style of the result leaves the shared font as it
    // was.
    juce::Font getBoldFont() const { return boldFont; }
    juce::Font getDefaultFont() const { return defaultFont; }

    //==============================================================================
    int fontHeightUnit = 16;
    // Members are constructed in declaration order, and defaultFont is declared further down, so
    // the font does not exist yet when this initialiser runs. That is why measuring has to wait,
    // and why nothing may read the unit before the constructor has set defaultFont.
    CharWidthUnit charWidthUnit{ defaultFont }; // measured when first read
    MenuColours menuColours;

    // These are independent values: assigning a new defaultFont does not change the bold, small or
    // large variants, which have to be set along with it.
    juce::Font defaultFont, boldFont, normalFont, underlinedFont, smallFont, hugeFont, largeFont, largeBoldFont;

    // Colours are written as 0xAARRGGBB. Several fields start out with equal values, for example
    // lightGreyColour and windowBackgroundColour at 0xFFF2F2F2, but they are separate roles that a
    // theme can set apart, so use the field that fits the purpose and not one that happens to
    // match.
    juce::Colour highlightedTextColour{ 0xFFFCFCFC };
    juce::Colour redColour{ 0xFFE51400 };
    juce::Colour accentColour{ 0xFF0078D7 };
    juce::Colour darkAccentColour{ 0xFF135995 };
    // The same red, green and blue as accentColour with an alpha of 0x4C, which is 76 of 255 or
    // about 30 percent. It is a separate literal, so a new accent colour has to be entered here
    // too.
    juce::Colour accentTranslucentColour{ 0x4C0078D7 };
    juce::Colour nearBlackColour{ 0xFF101010 };
    juce::Colour lightGreyColour{ 0xFFF2F2F2 };
    juce::Colour textColour{ 0xFF202020 };
    juce::Colour outlineColour{ 0xFFC2C2C2 };
    juce::Colour contentBackgroundColour{ 0xFFFFFFFF };
    juce::Colour barBackgroundColour{ 0xFFE6E6E6 };
    juce::Colour windowBackgroundColour{ 0xFFF2F2F2 };
    juce::Colour altBackgroundColour{ 0xFFE6E6E6 };
    juce::Colour activityColour{ 0xFF06B025 };
    juce::Colour lightRedColour{ 0xFFF34F48 };
    // Black with an alpha of 0x7F, 127 of 255, so it darkens what lies beneath by about half.
    juce::Colour shadowColour{ 0x7F000000 };
    float gradientAmount = 0.4f;
    juce::Colour controlColour{ 0xFFFAFAFA };
    juce::Colour controlOutlineColour{ 0xFFABABAB };
    juce::Colour controlHoverColour{ 0xFFDADADA };
    juce::Colour controlDownColour{ 0xFFC2C2C2 };
    juce::Colour purpleColour{ 0xFFB55FD2 };
    juce::Colour tealColour{ 0xFF008080 };

private:
    // Owned by this object and destroyed with it, so a raw pointer to either drawable is valid
    // only while the look-and-feel exists.
    std::unique_ptr<juce::Drawable> folderIcon, documentIcon;

    // Copying is disabled, which also rules out a second object whose charWidthUnit was tied to
    // the first one's font. In debug builds JUCE reports instances that are still alive at exit.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseLookAndFeel)
};

//==============================================================================
/** The slider's value box: the wheel goes through to the slider, and the box draws its own frame. */
class BaseLookAndFeel::SliderLabelComp : public juce::Label
{
public:
    SliderLabelComp();

    // The empty body means that the label does nothing with the wheel itself and skips the base
    // version, which would pass the event to the parent component. Mouse listeners registered on
    // the label are still notified by the framework.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

//==============================================================================
/** A title-bar button that draws only its glyph, in its own colour while the mouse is over it. */
class BaseLookAndFeel::DocumentWindowButton : public juce::Button
{
public:
    DocumentWindowButton (const juce::String& name, juce::Colour colour, const juce::Path& normalShape,
                          const juce::Path& toggledShape);

    // The colour is given at construction and has no setter, so a later palette change does not
    // alter a button that already exists; the window has to create its buttons again.
    juce::Colour getColour() const { return colour; }
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour colour;
    // Held by value, so the paths passed to the constructor can be temporaries.
    juce::Path normalShape, toggledShape;
};

} // namespace cmn
