/*
 * Lays owned components out in a line, with Spacer gaps that a resizer stretches or shrinks to the
 * toolbar's length. The adders size an item and pass it to addItem, which takes ownership and
 * calls layOut. Items that do not fit become invisible, and showMissingItems moves them into a
 * popup component as its children. The items array goes on owning them meanwhile, so layOut skips
 * an item whose parent is not the toolbar, and the popup's destructor hands them back.
 */
#include "common/controls/AppToolbar.h"
#include "common/app/AppBase.h"
#include "common/controls/AppComboBox.h"
#include "common/controls/AppLabel.h"
#include "common/controls/AppTextEditor.h"
#include "common/controls/LinearVolumeSlider.h"
#include "common/controls/SlidingContainer.h"
#include "common/controls/SwitchButton.h"

namespace cmn
{

namespace
{
constexpr int popupMargin = 8;
constexpr int popupRowWidth = 400;

// What the resizer needs to know about one item. Lower orders give way first: flexible gaps (0),
// then gaps up to the thickness (1), then larger ones (2). Controls keep 3 and have a fixed size.
struct ItemSizes
{
    bool included = false;
    double preferred = 0, minimum = 0, maximum = 0;
    int order = 3;
};

ItemSizes sizesOf (juce::Component* item, int crossSize, bool vertical, const std::set<juce::Component*>& hidden)
{
    ItemSizes s;

    if (auto* spacer = dynamic_cast<AppToolbar::Spacer*> (item))
    {
        // A flexible gap asks for twice the thickness but may shrink to its limit or grow up to
        // 32768. At a thickness of 40 it starts at 80.
        if (spacer->factor <= 0.0f)
        {
            s.preferred = 2.0 * crossSize;
            s.minimum = spacer->limit;
            s.maximum = 32768;
            s.included = 2 * crossSize > 0;
            s.order = 0;
            return s;
        }

        const auto m = juce::roundToInt ((float)crossSize * spacer->factor);
        s.maximum = m;
        // A bar has a fixed size, while a plain gap may shrink to its limit. At thickness 40 a
        // factor of 0.5 gives 20, which with a limit of 5 ranges from 5 to 20; a factor of 0.1
        // with a bar stays at 4.
        s.minimum = spacer->drawBar ? m : juce::jmin (m, spacer->limit);
        s.order = spacer->factor > 1.0f ? 2 : 1;

        // A plain gap with a limit of 0 is dropped altogether instead of shrinking.
        if (s.minimum <= 0)
            return s;

        s.preferred = m;
        s.included = m > 0;
        return s;
    }

    if (hidden.count (item) > 0)
        return s;

    const auto size = vertical ? item->getHeight() : item->getWidth();
    s.preferred = s.minimum = s.maximum = size;
    s.included = size > 0;
    return s;
}

// Only the nearest SlidingContainer counts, even if another one encloses it.
bool insideSlidingContainer (const juce::Component& c)
{
    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* sliding = dynamic_cast<SlidingContainer*> (p))
            return sliding->isSliding();

    return false;
}
} // namespace

//==============================================================================
AppToolbar::Spacer::Spacer (float f, bool bar, int l)
    : factor (f)
    , drawBar (bar)
    , limit (l)
{
    setWantsKeyboardFocus (false);
    setInterceptsMouseClicks (false, false);
}

void AppToolbar::Spacer::paint (juce::Graphics& g)
{
    if (! drawBar)
        return;

    const auto w = (float)getWidth(), h = (float)getHeight();
    g.setColour (AppBase::getLookAndFeel().outlineColour);

    // The bar runs across the toolbar: in a horizontal toolbar, a gap of 10 by 40 gets an upright
    // bar 2 wide and 32 high. layOut keeps the vertical flag in step with the toolbar's.
    if (vertical)
        g.fillRect (0.1f * w, 0.4f * h, 0.8f * w, 0.2f * h);
    else
        g.fillRect (0.4f * w, 0.1f * h, 0.2f * w, 0.8f * h);
}

//==============================================================================
AppToolbar::AppToolbar (float sizeFactor)
{
    moreButton.reset (AppBase::getLookAndFeel().createTabBarExtrasButton());
    moreButton->setTooltip ("More...");
    // Items are inserted at explicit child positions; being always on top keeps the button above
    // them.
    moreButton->setAlwaysOnTop (true);
    moreButton->addListener (this);
    addChildComponent (moreButton.get());

    setOpaque (true);
    const auto u = (float)AppBase::getFontHeightUnit();
    const auto s = juce::roundToInt ((float)juce::roundToInt ((float)standardHeight() + 0.03333f * u) * sizeFactor);
    // This leads to resized and layOut, which use moreButton, so the button has to exist by now.
    // With a font unit of 20 the standard height is 34 and the toolbar at factor 1 becomes 35, so
    // square items come out at 34 too.
    setSize (s, s);
}

AppToolbar::~AppToolbar()
{
    if (openPopup != nullptr)
        juce::PopupMenu::dismissAllActiveMenus();

    // This deletes items lent to the popup too. A popup that outlives the toolbar finds its weak
    // reference null and hands nothing back.
    items.clear();
    moreButton.reset();
}

int AppToolbar::standardHeight() const
{
    return juce::roundToInt (1.7f * (float)AppBase::getFontHeightUnit());
}

template<typename ItemType>
ItemType* AppToolbar::append (ItemType* item, const juce::String& tooltip)
{
    if (tooltip.isNotEmpty())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (item))
            client->setTooltip (tooltip);

    addItem (item, -1);
    return item;
}

juce::Component* AppToolbar::addComponent (juce::Component* item, int length, const juce::String& tooltip)
{
    if (item == nullptr)
        return nullptr;

    item->setSize (length, standardHeight());
    return append (item, tooltip);
}

juce::Component* AppToolbar::addSquareComponent (juce::Component* item, const juce::String& tooltip)
{
    if (item == nullptr)
        return nullptr;

    item->setSize (squareSize(), squareSize());
    return append (item, tooltip);
}

juce::Component* AppToolbar::insertComponent (juce::Component* item, const juce::String& tooltip, int index)
{
    if (item == nullptr)
        return nullptr;

    if (tooltip.isNotEmpty())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (item))
            client->setTooltip (tooltip);

    addItem (item, index);
    return item;
}

AppToolbar::Spacer* AppToolbar::addFlexibleSpace (int minimumSize)
{
    return append (new Spacer (0.0f, false, minimumSize), {});
}

AppToolbar::Spacer* AppToolbar::addSeparator (int limit)
{
    return append (new Spacer (0.1f, true, limit), {});
}

AppToolbar::Spacer* AppToolbar::addSpace (int limit)
{
    return append (new Spacer (0.5f, false, limit), {});
}

AppToolbar::Spacer* AppToolbar::addFixedSpace (int size, int limit)
{
    const auto t = getThickness();
    // The size is stored as a share of the present thickness, so the gap scales with the toolbar:
    // 10 at a thickness of 40 is a factor of 0.25 and becomes 15 at 60. While the thickness is 0
    // the factor is 0, which makes the gap a flexible one.
    return append (new Spacer (t > 0 ? (float)size / (float)t : 0.0f, false, limit), {});
}

SvgDrawableButton* AppToolbar::addImageButton (const juce::String& tooltip, int imageId, bool onButtonBackground,
                                               float imageMargin)
{
    auto* button = new SvgDrawableButton (
        imageId, onButtonBackground ? juce::DrawableButton::ImageOnButtonBackground : juce::DrawableButton::ImageFitted,
        false, imageMargin, 0.9f);
    button->setSize (squareSize(), squareSize());
    return append (button, tooltip);
}

SvgDrawableButton* AppToolbar::addCommandImageButton (int commandId, int imageId)
{
    auto* app = AppBase::getInstanceWithoutCreating();
    auto* button =
        addImageButton (app != nullptr ? app->getCommandName (commandId) : juce::String(), imageId, false, 0.15f);
    button->addListener (this);
    return button;
}

SvgDrawableButton* AppToolbar::addOnOffImageButton (const juce::String& tooltip, int imageId, bool whiteWhenOn)
{
    auto* button = new SvgDrawableButton (imageId, juce::DrawableButton::ImageFitted, whiteWhenOn, 0.15f, 0.9f);
    button->setSize (squareSize(), squareSize());
    return append (button, tooltip);
}

SvgDrawableButton* AppToolbar::addWideImageButton (const juce::String& tooltip, int imageId, int connectedEdges,
                                                   float widthFactor)
{
    auto* button = new SvgDrawableButton (imageId, juce::DrawableButton::ImageOnButtonBackground, false, 0.15f, 0.9f);
    button->setConnectedEdges (connectedEdges);
    const auto b = juce::roundToInt (1.8f * (float)AppBase::getFontHeightUnit());
    button->setSize (juce::roundToInt ((float)b * widthFactor), b);
    return append (button, tooltip);
}

SvgDrawableButton* AppToolbar::addPlaceholderButton()
{
    auto* button = new SvgDrawableButton (9, juce::DrawableButton::ImageFitted, false, 0.15f, 0.9f);
    button->setSize (squareSize(), squareSize());
    button->setEnabled (false);
    return append (button, {});
}

juce::TextButton* AppToolbar::addTextButton (const juce::String& tooltip, const juce::String& text)
{
    auto* button = new juce::TextButton (text);
    const auto& font = AppBase::getLookAndFeel().defaultFont;
    button->setSize (juce::roundToInt (1.5f * (float)font.getStringWidth (text)), standardHeight());
    return append (button, tooltip);
}

AppLabel* AppToolbar::addLabel (const juce::String& text, int widthInChars)
{
    auto* label = new AppLabel ({}, text);
    label->setJustificationType (juce::Justification::centredLeft);
    const auto& lf = AppBase::getLookAndFeel();
    // Below 1, the width follows the text with a fifth to spare, so a text 50 wide gives 60;
    // otherwise it is that many times the width of a W.
    const auto width = widthInChars < 1 ? juce::roundToInt (6.0f / 5.0f * (float)label->getFont().getStringWidth (text))
                                        : widthInChars * lf.defaultFont.getStringWidth ("W");
    label->setSize (width, standardHeight());
    return append (label, {});
}

juce::ToggleButton* AppToolbar::addToggleButton (const juce::String& tooltip, const juce::String& text)
{
    auto* button = new juce::ToggleButton (text);
    button->setSize (100, standardHeight());
    button->changeWidthToFitText();
    return append (button, tooltip);
}

SwitchButton* AppToolbar::addSwitchButton (const juce::String& tooltip, const juce::String& text)
{
    auto* button = new SwitchButton (text);
    const auto& font = AppBase::getLookAndFeel().defaultFont;
    button->setSize (font.getStringWidth (text) + 2 * standardHeight(), standardHeight());
    return append (button, tooltip);
}

AppComboBox* AppToolbar::addComboBox (const juce::String& tooltip, int widthInChars, const juce::StringArray& choices,
                                      int selectedIndex, bool editable)
{
    auto* box = new AppComboBox();
    // Ids start at 1 because the framework keeps 0 for no selection.
    box->addItemList (choices, 1);
    box->setEditableText (editable);
    box->setSelectedItemIndex (selectedIndex, juce::dontSendNotification);
    box->setSize (widthInChars * AppBase::getLookAndFeel().defaultFont.getStringWidth ("W"), standardHeight());
    append (box, tooltip);
    // This has to follow append, because addItem turns keyboard focus off for the items it takes.
    box->setWantsKeyboardFocus (editable);
    return box;
}

AppTextEditor* AppToolbar::addTextEditor (const juce::String& tooltip, int widthInChars, const juce::String& text)
{
    auto* editor = new AppTextEditor();
    editor->setText (text, false);
    editor->setSize (widthInChars * AppBase::getLookAndFeel().defaultFont.getStringWidth ("W"), standardHeight());
    append (editor, tooltip);
    editor->setWantsKeyboardFocus (true);
    return editor;
}

LinearVolumeSlider* AppToolbar::addVolumeSlider (const juce::String& tooltip)
{
    auto* slider = new LinearVolumeSlider();
    slider->setRange (-40.0, 40.0, 0.1);
    slider->setTextValueSuffix (" dB");
    slider->setSize (8 * AppBase::getLookAndFeel().defaultFont.getStringWidth ("W"), standardHeight());
    append (slider, tooltip);
    slider->setWantsKeyboardFocus (true);
    return slider;
}

void AppToolbar::addItem (juce::Component* item, int index)
{
    if (item == nullptr)
        return;

    item->setWantsKeyboardFocus (false);

    // A negative or too large index means the end.
    if (index < 0 || index > items.size())
        index = items.size();

    items.insert (index, item);
    // The child position matches the index in items, which the popup relies on when it puts items
    // back.
    addAndMakeVisible (item, index);
    layOut (false);
}

void AppToolbar::removeItem (juce::Component* item)
{
    if (! items.contains (item))
        return;

    // The pointer is forgotten before the deletion, or a later component at the same address would
    // count as hidden.
    hiddenItems.erase (item);
    removeChildComponent (item);
    items.removeObject (item, true);
    layOut (false);
}

void AppToolbar::clear()
{
    hiddenItems.clear();
    items.clear();
    layOut (false);
}

void AppToolbar::setItemHidden (juce::Component* item, bool hidden)
{
    if (item == nullptr)
        return;

    // A spacer does not enter hiddenItems: only its bar is switched, without a new layout, and
    // isItemHidden stays false for it.
    if (auto* spacer = dynamic_cast<Spacer*> (item))
    {
        spacer->drawBar = ! hidden;
        spacer->repaint();
        return;
    }

    if (hidden)
    {
        hiddenItems.insert (item);
    }
    else
    {
        if (auto* button = dynamic_cast<juce::DrawableButton*> (item))
            button->enablementChanged();

        hiddenItems.erase (item);
    }

    layOut (false);
}

void AppToolbar::setVertical (bool shouldBeVertical)
{
    if (vertical != shouldBeVertical)
    {
        vertical = shouldBeVertical;
        layOut (false);
    }
}

void AppToolbar::setLayoutTag (int tag)
{
    if (layoutTag != tag)
    {
        layoutTag = tag;
        layOut (false);
    }
}

// The search starts at the neighbour of from, so -1 with step 1 begins at the first item, and
// getNumItems() with step -1 at the last. The step must not be 0, or an invisible item would be
// tested forever. Spacers count as items too.
juce::Component* AppToolbar::findNextVisibleItem (int from, int step) const
{
    for (auto i = from + step; i >= 0 && i < items.size(); i += step)
    {
        auto* item = items[i];

        if (item == nullptr)
            return nullptr;

        if (item->isVisible())
            return item;
    }

    return nullptr;
}

void AppToolbar::updateLayout (bool animate)
{
    if (getWidth() > 0 && getHeight() > 0)
        layOut (animate);
}

void AppToolbar::resized()
{
    if (getWidth() > 0 && getHeight() > 0)
        layOut (false);
}

// Works in two passes. The first chooses the items that take part and feeds their ranges to the
// resizer; the second places the same items in the same order by the fitted sizes and hides those
// past the limit.
void AppToolbar::layOut (bool animate)
{
    const auto thickness = getThickness();
    const auto length = getLength();
    juce::StretchableObjectResizer resizer;

    for (auto* item : items)
    {
        if (item->getParentComponent() != this)
            continue; // lent to the open "More..." popup

        if (auto* spacer = dynamic_cast<Spacer*> (item))
            spacer->vertical = vertical;

        const auto s = sizesOf (item, thickness, vertical, hiddenItems);

        if (s.included)
        {
            // An item that an earlier layout hid for lack of room gets a new chance here.
            item->setVisible (true);
            resizer.addItem (s.preferred, s.minimum, s.maximum, s.order);
        }
        else
        {
            item->setVisible (false);
        }
    }

    resizer.resizeToFit (length);
    auto total = 0;

    // Sizes are cut to whole pixels one by one, as in the placing loop, so total equals the final
    // position there.
    for (int i = 0; i < resizer.getNumItems(); ++i)
        total += (int)resizer.getItemSize (i);

    // In a container that is sliding, overflow is accepted and the button stays away.
    const auto overflow = length < total && ! insideSlidingContainer (*this);
    const auto side = juce::roundToInt ((float)thickness * 0.7f);
    moreButton->setSize (side, side);
    moreButton->setVisible (overflow);
    moreButton->setEnabled (true);

    if (vertical)
        moreButton->setCentrePosition (getWidth() / 2, getHeight() - side / 2 - 4);
    else
        moreButton->setCentrePosition (getWidth() - side / 2 - 4, getHeight() / 2);

    // The button and a margin of 4 are kept free. In a horizontal toolbar of 400 by 40 the button
    // is 28 wide and starts at 368, so items must end by 364.
    const auto limit = overflow ? (vertical ? moreButton->getY() : moreButton->getX()) - 4 : length;
    auto& animator = juce::Desktop::getInstance().getAnimator();
    auto next = 0, position = 0;

    for (auto* item : items)
    {
        if (item->getParentComponent() != this || ! item->isVisible())
            continue;

        // The resizer holds only the items made visible above, so next must advance for those
        // alone; otherwise sizes would go to the wrong items.
        const auto s = (int)resizer.getItemSize (next++);
        juce::Rectangle<int> bounds;

        if (dynamic_cast<Spacer*> (item) != nullptr)
            bounds = vertical ? juce::Rectangle<int> (0, position, getWidth(), s)
                              : juce::Rectangle<int> (position, 0, s, getHeight());
        else if (vertical)
            bounds = { juce::jmax (0, juce::roundToInt ((float)(getWidth() - item->getWidth()) * 0.5f)), position,
                       item->getWidth(), item->getHeight() };
        else
            bounds = { position, juce::jmax (0, juce::roundToInt ((float)(getHeight() - item->getHeight()) * 0.5f)),
                       item->getWidth(), item->getHeight() };

        if (animate)
        {
            animator.animateComponent (item, bounds, 1.0f, 200, false, 3.0, 0.0);
        }
        else
        {
            // A running animation would otherwise go on moving the item away from its new bounds.
            animator.cancelAnimation (item, false);
            item->setBounds (bounds);
        }

        position += s;
        // position goes on counting hidden items, so a narrow item after the first one past the
        // limit does not slip into the remaining room.
        item->setVisible (position <= limit);
    }
}

void AppToolbar::paint (juce::Graphics& g)
{
    if (! isOpaque())
        return;

    auto& lf = AppBase::getLookAndFeel();
    lf.fillToolbarBackground (g, getLocalBounds(), vertical, gradientBackground, windowBackground);
    g.setColour (lf.outlineColour);
    lf.fillEdgeBorders (g, getWidth(), getHeight(), border);
}

void AppToolbar::lookAndFeelChanged()
{
    for (auto* item : items)
        item->sendLookAndFeelChange();
}

void AppToolbar::buttonClicked (juce::Button* button)
{
    if (button == moreButton.get())
        showMissingItems();
}

void AppToolbar::showMissingItems()
{
    auto popup = std::make_unique<MissingItemsComponent> (*this, getThickness());
    // The pointer is taken before the menu gets ownership; being a SafePointer, it turns null when
    // the popup is deleted.
    openPopup = popup.get();

    juce::PopupMenu menu;
    // The item is what a screen reader announces for the whole popup, so it needs a name of its own.
    menu.addCustomItem (1, std::move (popup), nullptr, "Hidden toolbar items");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (moreButton.get()));
}

//==============================================================================
AppToolbar::MissingItemsComponent::MissingItemsComponent (AppToolbar& owner, int t)
    : juce::PopupMenu::CustomComponent (true)
    , toolbar (&owner)
    , thickness (t)
{
    // The loop runs backwards and inserts at the front of both lists, so children and
    // formerIndices stay in step and ascend: with items 4 and 5 missing, both end up as 4, 5. Gaps
    // and items hidden on purpose stay in the toolbar.
    for (auto i = owner.items.size(); --i >= 0;)
    {
        auto* hidden = owner.items[i];

        if (dynamic_cast<Spacer*> (hidden) != nullptr || hidden->isVisible() || owner.hiddenItems.count (hidden) > 0)
            continue;

        formerIndices.insert (0, i);
        addAndMakeVisible (hidden, 0);
    }

    layOut();
}

AppToolbar::MissingItemsComponent::~MissingItemsComponent()
{
    auto* owner = toolbar.get();

    if (owner == nullptr)
        return;

    // This must be a copy, because each addChildComponent below takes a child out of the live
    // list.
    const auto children = getChildren();

    for (int i = 0; i < children.size(); ++i)
    {
        auto* child = children[i];
        child->setVisible (false);
        // Ascending order puts lower items back first, so each index is right again when it is
        // used. The items return invisible, and the layout below decides which to show.
        owner->addChildComponent (child, formerIndices[i]);
    }

    owner->layOut (false);
}

void AppToolbar::MissingItemsComponent::layOut()
{
    auto x = popupMargin, rowTop = popupMargin, right = popupMargin;
    const std::set<juce::Component*> none;

    for (auto* child : getChildren())
    {
        const auto s = sizesOf (child, thickness, false, none);

        if (! s.included)
            continue;

        const auto w = (int)s.preferred;

        // An item that is first in its row does not wrap, so one wider than 400 widens the popup
        // instead of leaving an empty row. At thickness 40, widths of 200, 150 and 100 put x at
        // 208, then 358; the third item wraps to a row at 48, and the popup becomes 366 by 96.
        if (x + w > popupRowWidth && x > popupMargin)
        {
            rowTop += thickness;
            x = popupMargin;
        }

        child->setBounds (x, rowTop + juce::jmax (0, juce::roundToInt ((float)(thickness - child->getHeight()) * 0.5f)),
                          w, child->getHeight());
        x += w;
        right = juce::jmax (right, x);
    }

    setSize (right + popupMargin, rowTop + thickness + popupMargin);
}

void AppToolbar::MissingItemsComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    // layOut ran in the constructor, so the component's own size is the answer.
    idealWidth = getWidth();
    idealHeight = getHeight();
}

int AppToolbar::flexibleSpaceMinimum()
{
    auto* app = AppBase::getInstanceWithoutCreating();
    // Without an application object the height is estimated from the font: a unit of 20 gives 52
    // and so a minimum of 13.
    const auto toolbarHeight =
        app != nullptr ? app->getToolbarHeight() : juce::roundToInt (AppBase::getFontHeightUnit() * 2.6);
    return toolbarHeight / 4;
}

} // namespace cmn
