/*
 * Offers a pedal's new and updated effects in a modal dialog and loads the ticked ones into its
 * memory. show() defers the check and the opening to the message loop; the constructor then builds
 * a tree with a category for each list that has entries and a row for each effect. A tick is
 * written straight into the shared KivEffectInfo, and updateSelectedEffects() later gathers the
 * ticked effects from the factory's lists, not from the tree. The device and its manager are held
 * weakly, since either can go while the dialog is open; deviceClosed() then ends it.
 */
#include "editor/patch_panels/KivUpdateEffectsComp.h"

#include "common/app/AppBase.h"
#include "common/app/ScopedWaitCursor.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/devices/nfour/ZxNEffectFactory.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"

namespace dori
{

namespace
{
/** The dialog that is open; a page change while it is open offers nothing more, so that no second batch
    can start beside the first on the same pedal.
*/
juce::Component::SafePointer<juce::Component>& openDialog()
{
    // A safe pointer turns null when its component is deleted, so nobody has to reset it after the
    // dialog closes.
    static juce::Component::SafePointer<juce::Component> dialog;
    return dialog;
}

// Also works with no application running: it then returns a fixed name instead of creating the
// application.
juce::String productName()
{
    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        return app->getProductName();

    return "Corvane Vora";
}

/** The theme the component paints in: its own when it has one of ours, else the program's. */
cmn::BaseLookAndFeel& themeOf (juce::Component& component)
{
    if (auto* lf = dynamic_cast<cmn::BaseLookAndFeel*> (&component.getLookAndFeel()))
        return *lf;

    return cmn::AppBase::getLookAndFeel();
}

int rowHeight()
{
    return juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 1.7);
}

int margin()
{
    return juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 0.6);
}

/** The tree's fixed height at the default size unit; a larger unit leaves it less, never the buttons' room. */
constexpr int treeHeight = 380;
} // namespace

//==============================================================================
juce::String KivUpdateEffectsComp::makeTitle (const KivDevice& forDevice)
{
    return juce::String ("_APP_ has found updates for \"_DEV_\"")
        .replace ("_APP_", productName())
        .replace ("_DEV_", forDevice.getDeviceName());
}

// Returns at once; everything happens in a later message. The device is therefore passed weakly
// and all conditions are tested in the callback. If two calls are queued together, the second
// finds the first one's dialog open and does nothing.
void KivUpdateEffectsComp::show (KivDevice* forDevice)
{
    juce::WeakReference<KivDevice> weak (forDevice);

    juce::MessageManager::callAsync (
        [weak]
        {
            auto* target = weak.get();

            if (target == nullptr || target->getEffectFactory() == nullptr ||
                ! target->getEffectFactory()->hasEffectUpdates() || openDialog() != nullptr)
                return;

            juce::DialogWindow::LaunchOptions options;
            options.dialogTitle = makeTitle (*target);
            options.dialogBackgroundColour = cmn::AppBase::getLookAndFeel().barBackgroundColour;
            auto* content = new KivUpdateEffectsComp (target);
            // Read now, while the content still has the 640 by 480 its constructor gave it;
            // creating the window may change that.
            const auto contentSize = content->getLocalBounds();
            options.content.setOwned (content);
            options.componentToCentreAround = nullptr;
            options.escapeKeyTriggersCloseButton = true;
            // The desktop's title bar shows the title and the close button; the dialog keeps its own Close.
            options.useNativeTitleBar = true;
            options.resizable = false;

            // The framework sizes the window for its own title bar before it switches to the desktop's, which
            // would leave the content larger than it is laid out for.
            auto* dialog = options.create();
            dialog->setContentComponentSize (contentSize.getWidth(), contentSize.getHeight());
            // Centred again, because the line above may have changed the window's size.
            dialog->centreWithSize (dialog->getWidth(), dialog->getHeight());
            // The last argument makes the dialog delete itself when its modal state ends, and the
            // owned content goes with it. No callback is given, so the result code is not read
            // here.
            dialog->enterModalState (true, nullptr, true);
            openDialog() = dialog;
        });
}

//==============================================================================
KivUpdateEffectsComp::KivUpdateEffectsComp (KivDevice* forDevice)
    : device (forDevice)
{
    setOpaque (true);

    if (forDevice != nullptr)
    {
        catalogue = forDevice->getEffectFactory();

        if (auto* owner = forDevice->getDeviceManager())
        {
            // A manager that no shared_ptr owns yields an expired pointer. The dialog then does
            // not register at all, because the destructor could not reach the manager through
            // lock() to take the registration back.
            manager = owner->weak_from_this();

            if (! manager.expired())
                owner->addListener (this);
        }
    }

    tree = std::make_unique<UpdateTreeView>();
    tree->setOpaque (true);
    rootItem = std::make_unique<TopLevelItem> (*this);
    tree->setRootItemVisible (false);
    tree->setDefaultOpenness (true);
    tree->setIndentSize (12);
    // The tree does not take ownership of its root item; this component owns it and has to detach
    // it before deleting it.
    tree->setRootItem (rootItem.get());
    rootItem->setOpen (true);

    if (catalogue != nullptr)
    {
        const auto addCategory = [this] (const juce::String& title, Vector<std::shared_ptr<KivEffectInfo>>& effects)
        {
            if (effects.empty())
                return;

            // The parent item takes ownership of the category, as the category does of its rows.
            auto* category = new CategoryItem (*this, title, effects);
            rootItem->addSubItem (category);
            category->setOpen (true);
            // Open by default already, so opening it did not fill it.
            category->fill();
        };

        addCategory (newEffectsTitle, catalogue->getNewEffects());
        addCategory (juce::String (updatedEffectsTitle) + " - " +
                         juce::String ((int)catalogue->getUpdatedEffects().size()),
                     catalogue->getUpdatedEffects());
    }

    addAndMakeVisible (*tree);

    const auto buttonHeight = juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 1.8);
    closeButton = std::make_unique<juce::TextButton> ("Close");
    updateButton = std::make_unique<juce::TextButton> ("Update");

    for (auto* button : { closeButton.get(), updateButton.get() })
    {
        button->setSize (buttonHeight * 3, buttonHeight);
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    if (auto* first = rootItem->getSubItem (0))
    {
        // Starts on the first effect. A category whose entries are all null has no rows, so the
        // category itself is selected; with no category at all nothing is.
        auto* toSelect = first->getNumSubItems() > 0 ? first->getSubItem (0) : first;
        toSelect->setSelected (true, true, juce::dontSendNotification);
    }

    // Must stay last: setting the size calls resized(), which uses the tree and both buttons.
    setSize (640, 480);
}

// The order matters: notifications stop first, then the tree lets go of the root item, and only
// after that are the items and the tree deleted. Otherwise the tree would hold a pointer to a
// deleted root.
KivUpdateEffectsComp::~KivUpdateEffectsComp()
{
    if (auto owner = manager.lock())
        owner->removeListener (this);

    tree->setRootItem (nullptr);
    updateButton.reset();
    closeButton.reset();
    rootItem.reset();
    tree.reset();
}

juce::TreeView& KivUpdateEffectsComp::getTree()
{
    return *tree;
}

void KivUpdateEffectsComp::paint (juce::Graphics& g)
{
    g.fillAll (themeOf (*this).barBackgroundColour);
}

void KivUpdateEffectsComp::resized()
{
    const auto m = margin();
    auto area = getLocalBounds().reduced (m);

    tree->setBounds (area.getX(), area.getY(), area.getWidth(), juce::jmin (treeHeight, area.getHeight()));

    area.removeFromBottom (juce::jmin (m, area.getHeight()));
    auto row = area.removeFromBottom (juce::jmin (closeButton->getHeight(), area.getHeight()));
    // The width the buttons leave is split into three equal gaps: before, between and after them.
    // Example: a font unit of 20 gives a margin of 12 and buttons 108 wide, so (616 - 216) / 3 =
    // 133; Update starts at 145 and Close at 386. When the buttons need more than the width, the
    // gaps become 0.
    const auto third =
        juce::jmin (area.getWidth(), juce::jmax (0, (area.getWidth() - 2 * closeButton->getWidth()) / 3));

    row.removeFromLeft (third);
    updateButton->setBounds (row.removeFromLeft (juce::jmin (updateButton->getWidth(), row.getWidth())));
    row.removeFromLeft (juce::jmin (third, row.getWidth()));
    closeButton->setBounds (row.removeFromLeft (juce::jmin (closeButton->getWidth(), row.getWidth())));
}

void KivUpdateEffectsComp::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
    {
        closeDialog (closedResult);
        return;
    }

    // Outside a dialog window the Update button does nothing, so no loading starts there.
    if (button == updateButton.get() && findParentComponentOfClass<juce::DialogWindow>() != nullptr)
    {
        updateSelectedEffects();
        closeDialog (updateResult);
    }
}

// The wait cursor lasts until this function returns. With the device or its factory gone, or with
// nothing ticked, nothing is loaded.
void KivUpdateEffectsComp::updateSelectedEffects()
{
    const cmn::ScopedWaitCursor wait;
    auto* target = device.get();

    if (target == nullptr || target->getEffectFactory() == nullptr)
        return;

    auto& factory = target->getEffectFactory();
    Vector<std::shared_ptr<KivEffectInfo>> ticked;

    for (auto* list : { &factory->getNewEffects(), &factory->getUpdatedEffects() })
        for (const auto& offered : *list)
            if (offered != nullptr && offered->isSelectedForUpdate())
                ticked.push_back (offered);

    // Loading belongs to this one factory type; for any other the cast gives null and the ticks
    // have no effect.
    if (auto* family = dynamic_cast<ZxNEffectFactory*> (factory.get()); family != nullptr && ! ticked.empty())
        family->loadEffectsToDeviceMemory (ticked, nullptr);
}

// Closes the dialog when the device or the manager is gone, when another device is current, or
// when the device is no longer open.
void KivUpdateEffectsComp::deviceClosed()
{
    auto owner = manager.lock();
    auto* target = device.get();

    // The manager tells of its current device only; a pedal still current and open is not the one that went.
    if (target != nullptr && owner != nullptr && owner->getCurrentDevice().get() == target && target->isDeviceOpen())
        return;

    closeDialog (closedResult);
}

// Ending the modal state also deletes the dialog, as show() asked for. Without a dialog window
// around the component nothing happens.
void KivUpdateEffectsComp::closeDialog (int result)
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (result);
}

//==============================================================================
void KivUpdateEffectsComp::UpdateTreeView::paint (juce::Graphics& g)
{
    g.fillAll (themeOf (*this).controlColour);
}

//==============================================================================
KivUpdateEffectsComp::TopLevelItem::TopLevelItem (KivUpdateEffectsComp& dialog)
    : owner (dialog)
{
    setLinesDrawnForSubItems (false);
}

//==============================================================================
KivUpdateEffectsComp::CategoryItem::CategoryItem (KivUpdateEffectsComp& dialog, const juce::String& categoryTitle,
                                                  Vector<std::shared_ptr<KivEffectInfo>>& list)
    : owner (dialog)
    , title (categoryTitle)
    , effects (list)
{
}

int KivUpdateEffectsComp::CategoryItem::getItemHeight() const
{
    return rowHeight();
}

void KivUpdateEffectsComp::CategoryItem::paintItem (juce::Graphics& g, int width, int height)
{
    auto& lf = themeOf (owner);
    g.setFont (lf.boldFont);
    g.setColour (lf.textColour);
    g.drawText (title, 2, 0, juce::jmax (0, width - 2), height, juce::Justification::centredLeft, true);
}

// Closing a category deletes its rows, but no tick is lost: ticks live in the effect infos, and
// the rows made on reopening read them from there.
void KivUpdateEffectsComp::CategoryItem::itemOpennessChanged (bool isNowOpen)
{
    if (isNowOpen)
        fill();
    else
        clearSubItems();
}

// Does nothing when rows exist, so the constructor and itemOpennessChanged() can both call it
// without doubling the list. Null entries are skipped here, which is what lets rows and their
// components use their effect without a check.
void KivUpdateEffectsComp::CategoryItem::fill()
{
    if (getNumSubItems() > 0)
        return;

    for (const auto& effect : effects)
        if (effect != nullptr)
            addSubItem (new EffectItem (owner, effect));
}

//==============================================================================
KivUpdateEffectsComp::EffectItem::EffectItem (KivUpdateEffectsComp& dialog, std::shared_ptr<KivEffectInfo> shown)
    : owner (dialog)
    , effect (std::move (shown))
{
}

juce::String KivUpdateEffectsComp::EffectItem::getUniqueName() const
{
    return juce::String (effect->getId());
}

// Two text rows, because the description may wrap onto a second line.
int KivUpdateEffectsComp::EffectItem::getItemHeight() const
{
    return 2 * rowHeight();
}

// The tree may ask for a component more than once for the same row, so the component keeps no
// state that would be lost with it; the tick is read from the effect each time.
std::unique_ptr<juce::Component> KivUpdateEffectsComp::EffectItem::createItemComponent()
{
    return std::make_unique<ItemComponent> (*this, effect);
}

//==============================================================================
KivUpdateEffectsComp::ItemComponent::ItemComponent (EffectItem& row, std::shared_ptr<KivEffectInfo> shown)
    : item (row)
    , effect (std::move (shown))
{
    checkBox.setButtonText ("  " + effect->getName());
    checkBox.setWantsKeyboardFocus (false);
    // Set without notification: showing a stored tick is not a click and must not select the row.
    checkBox.setToggleState (effect->isSelectedForUpdate(), juce::dontSendNotification);
    checkBox.addListener (this);
    addAndMakeVisible (checkBox);
}

KivUpdateEffectsComp::ItemComponent::~ItemComponent()
{
    checkBox.removeListener (this);
}

void KivUpdateEffectsComp::ItemComponent::selectRow()
{
    item.setSelected (true, true, juce::dontSendNotification);
}

void KivUpdateEffectsComp::ItemComponent::mouseDown (const juce::MouseEvent&)
{
    selectRow();
}

// The notification is needed: it leads to buttonClicked(), which stores the new state in the
// effect. Without it the box would change but the effect would not be loaded.
void KivUpdateEffectsComp::ItemComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    checkBox.setToggleState (! checkBox.getToggleState(), juce::sendNotification);
}

void KivUpdateEffectsComp::ItemComponent::paint (juce::Graphics& g)
{
    auto& lf = themeOf (*this);
    g.setFont (lf.defaultFont);
    g.setColour (lf.textColour);
    // At most two lines, and a scale of 1 so that the letters are not narrowed to make a long text
    // fit.
    g.drawFittedText (effect->getDescription(), textArea, juce::Justification::centredLeft, 2, 1.0f);
}

// Example with a row height of 34, a margin of 12, a character unit of 10 and a size of 600 by 68:
// the checkbox sits at x = 6, y = 16 and is 80 wide, and the text area runs from 98 to 588. In a
// narrow row each part takes only what is left, down to 0.
void KivUpdateEffectsComp::ItemComponent::resized()
{
    const auto rowH = rowHeight();
    const auto m = margin();
    const auto H = juce::jmax (getHeight() - 2, 0);
    const auto W = juce::jmax (getWidth(), 0);
    const auto left = juce::jmin (W, m / 2);

    const auto boxWidth = juce::jmin (W - left, juce::roundToInt (cmn::AppBase::getCharWidthUnit() * 8.0));
    checkBox.setBounds (left, (H - rowH) / 2, boxWidth, rowH);

    auto rest = W - left - boxWidth;
    const auto gap = juce::jmin (m, rest);
    rest -= gap;
    const auto rightMargin = juce::jmin (m, rest);
    textArea = { left + boxWidth + gap, 1, rest - rightMargin, H };
}

// Reached by a click on the box and by a double click on the row. The toggle state is already the
// new one and is copied into the effect, where updateSelectedEffects() looks for it.
void KivUpdateEffectsComp::ItemComponent::buttonClicked (juce::Button*)
{
    selectRow();
    effect->setSelectedForUpdate (checkBox.getToggleState());
}

} // namespace dori
