#pragma once

#include "common/controls/SvgDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace cmn
{

class AppComboBox;
class AppLabel;
class AppTextEditor;
class LinearVolumeSlider;
class SwitchButton;

/** The strip of controls along the top or side of a view. Gaps stretch or shrink so that the strip fits;
    items that still do not fit are hidden and offered through a "More..." button whose popup shows them in
    rows (they come back to the strip when it closes).
*/
class AppToolbar
    : public juce::Component
    , public juce::Button::Listener
{
public:
    /** The least length of a flexible gap in the views' toolbars: a quarter of the application's toolbar height. */
    static int flexibleSpaceMinimum();

    class Spacer;
    class MissingItemsComponent;

    explicit AppToolbar (float sizeFactor = 1.0f);
    ~AppToolbar() override;

    // Adders: each appends the item (owned) and returns it.
    juce::Component* addComponent (juce::Component* item, int length, const juce::String& tooltip);
    juce::Component* addSquareComponent (juce::Component* item, const juce::String& tooltip);
    juce::Component* insertComponent (juce::Component* item, const juce::String& tooltip, int index);
    Spacer* addFlexibleSpace (int minimumSize);
    Spacer* addSeparator (int limit);
    Spacer* addSpace (int limit);
    Spacer* addFixedSpace (int size, int limit);
    SvgDrawableButton* addImageButton (const juce::String& tooltip, int imageId, bool onButtonBackground,
                                       float imageMargin);
    /** An image button for an application command: the command's short name is its tooltip, and this toolbar
        hears its clicks.
    */
    SvgDrawableButton* addCommandImageButton (int commandId, int imageId);
    SvgDrawableButton* addOnOffImageButton (const juce::String& tooltip, int imageId, bool whiteWhenOn);
    SvgDrawableButton* addWideImageButton (const juce::String& tooltip, int imageId, int connectedEdges,
                                           float widthFactor);
    SvgDrawableButton* addPlaceholderButton();
    juce::TextButton* addTextButton (const juce::String& tooltip, const juce::String& text);
    AppLabel* addLabel (const juce::String& text, int widthInChars);
    juce::ToggleButton* addToggleButton (const juce::String& tooltip, const juce::String& text);
    SwitchButton* addSwitchButton (const juce::String& tooltip, const juce::String& text);
    AppComboBox* addComboBox (const juce::String& tooltip, int widthInChars, const juce::StringArray& choices,
                              int selectedIndex, bool editable);
    AppTextEditor* addTextEditor (const juce::String& tooltip, int widthInChars, const juce::String& text);
    LinearVolumeSlider* addVolumeSlider (const juce::String& tooltip);

    void addItem (juce::Component* item, int index);
    void removeItem (juce::Component* item);
    void clear();
    void setItemHidden (juce::Component* item, bool hidden);
    bool isItemHidden (juce::Component* item) const { return hiddenItems.count (item) > 0; }

    void setVertical (bool shouldBeVertical);
    bool isVertical() const { return vertical; }
    void setLayoutTag (int tag);
    int getThickness() const { return vertical ? getWidth() : getHeight(); }
    int getLength() const { return vertical ? getHeight() : getWidth(); }
    int getNumItems() const { return items.size(); }
    juce::Component* getItem (int index) const { return items[index]; }
    int indexOfItem (juce::Component* item) const { return items.indexOf (item); }
    juce::Component* findNextVisibleItem (int from, int step) const;
    juce::Button& getMoreButton() { return *moreButton; }

    /** Opens the "More..." popup, as a click on the button does. */
    void showMissingItems();
    /** The open "More..." popup's content, or null. */
    MissingItemsComponent* getMissingItemsComponent() const { return openPopup.getComponent(); }

    void updateLayout (bool animate);
    void resized() override;
    void paint (juce::Graphics&) override;
    void lookAndFeelChanged() override;
    void buttonClicked (juce::Button*) override;

    bool gradientBackground = false;
    bool windowBackground = false;
    juce::BorderSize<int> border;

private:
    int standardHeight() const;
    int squareSize() const { return juce::jmax (0, getThickness() - 1); }
    void layOut (bool animate);
    template<typename ItemType>
    ItemType* append (ItemType* item, const juce::String& tooltip);

    std::unique_ptr<juce::Button> moreButton;
    std::set<juce::Component*> hiddenItems;
    bool vertical = false;
    int layoutTag = 0;
    juce::OwnedArray<juce::Component> items;
    juce::Component::SafePointer<MissingItemsComponent> openPopup;

    friend class MissingItemsComponent;
    JUCE_DECLARE_WEAK_REFERENCEABLE (AppToolbar)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppToolbar)
};

/** A gap of the toolbar: flexible (factor 0), a fraction of the thickness, or a separator with a bar. */
class AppToolbar::Spacer : public juce::Component
{
public:
    Spacer (float factor, bool drawBar, int limit);

    void paint (juce::Graphics&) override;

    float factor;
    bool drawBar;
    int limit;
    bool vertical = false;
};

/** The content of the "More..." popup: the items that did not fit, in rows of the toolbar's thickness. */
class AppToolbar::MissingItemsComponent : public juce::PopupMenu::CustomComponent
{
public:
    MissingItemsComponent (AppToolbar& toolbar, int thickness);
    ~MissingItemsComponent() override;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void layOut();

private:
    juce::WeakReference<AppToolbar> toolbar;
    int thickness;
    juce::Array<int> formerIndices;
};

} // namespace cmn
