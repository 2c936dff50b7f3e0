/*
 * Shows the effects of one category at a time: a combo box picks the category and a freshly built
 * palette shows its tiles. initialize fills the box and selects the stored index; the resulting
 * change message reaches comboBoxChanged, which builds the palette and writes the index back to
 * the settings. A rank change goes to the effect factory first and then rebuilds the palette
 * without touching the settings. Without a factory the box stays empty and no palette is made.
 */
#include "editor/patch_editor/KivEffectsListEditor.h"

#include "common/app/AppBase.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/patch_editor/KivEffectComp.h"
#include "editor/patch_editor/KivEffectsPalette.h"

namespace dori
{

KivEffectsListEditor::KivEffectsListEditor (KivDeviceManager* manager, KivDevice* shownDevice)
    : KivBaseEditor (manager, shownDevice)
{
    if (shownDevice != nullptr)
        effectFactory = shownDevice->getEffectFactory();
}

KivEffectsListEditor::~KivEffectsListEditor()
{
    categoryBox.removeListener (this);
}

juce::String KivEffectsListEditor::getCategorySettingsKey() const
{
    // Without a device the key is plain "_cat".
    return (device != nullptr ? device->getModelCode() : juce::String()) + "_cat";
}

void KivEffectsListEditor::initialize()
{
    categoryBox.clear (juce::dontSendNotification);

    if (effectFactory != nullptr)
    {
        juce::Array<int> ids;
        effectFactory->getGroupIds (ids);

        // The group id doubles as the item id, so showChosenCategory can read the group straight
        // from the box. It must not be 0, which ComboBox reserves for "nothing selected".
        for (const auto id : ids)
            categoryBox.addItem (effectFactory->getGroupName (id), id);
    }

    categoryBox.setTooltip ("Effect categories");
    addAndMakeVisible (categoryBox);
    categoryBox.addListener (this);

    auto index = 0;

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        if (auto* settings = app->getSettings())
            index = settings->getIntValue (getCategorySettingsKey(), 0);

    // One past the last item chooses nothing: the page waits for the user's choice.
    index = juce::jlimit (0, categoryBox.getNumItems(), index);

    // Asynchronously, so the first palette is built once the side bar has placed the page.
    categoryBox.setSelectedItemIndex (index, juce::sendNotificationAsync);
}

void KivEffectsListEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &categoryBox)
        return;

    showChosenCategory();

    const auto index = categoryBox.getSelectedItemIndex();

    // With nothing selected the old palette is already gone, but the stored index stays as it was.
    if (index < 0)
        return;

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
    {
        if (auto* settings = app->getSettings())
        {
            settings->setValue (getCategorySettingsKey(), index);
            app->saveSettings();
        }
    }
}

void KivEffectsListEditor::showChosenCategory()
{
    if (palette != nullptr)
    {
        removeChildComponent (palette.get());
        palette.reset();
    }

    const auto groupId = categoryBox.getSelectedId();

    if (groupId == 0 || effectFactory == nullptr)
        return;

    palette = std::make_shared<KivEffectsPalette> (effectFactory, groupId);
    addAndMakeVisible (*palette);
    // The page's own size has not changed, so without this call the new palette would keep its
    // empty bounds.
    resized();
}

bool KivEffectsListEditor::setEffectRank (int effectId, int rank)
{
    if (effectFactory == nullptr || ! effectFactory->setRank (effectId, rank))
        return false;

    // The catalogue sorts favourites first: a new palette shows the new order.
    if (palette != nullptr)
        showChosenCategory();

    return true;
}

void KivEffectsListEditor::setTileEffectRank (juce::Component* tile, int rank)
{
    auto* effectTile = dynamic_cast<KivEffectComp*> (tile);

    if (effectTile == nullptr || effectTile->getEffect() == nullptr)
        return;

    // The id is passed by value, so it stays usable when the rebuild inside this call discards the
    // tile.
    setEffectRank (effectTile->getEffectId(), rank);
}

int KivEffectsListEditor::getEffectCount() const
{
    if (effectFactory == nullptr)
        return 0;

    juce::Array<int> ids;
    effectFactory->getVisibleEffectIds (ids);
    return ids.size();
}

void KivEffectsListEditor::resized()
{
    const auto s = getSpacing();
    const auto rowHeight = juce::roundToInt (1.7 * cmn::AppBase::getFontHeightUnit());
    auto area = getLocalBounds().reduced (s);

    // With a font height unit of 20 the row is 34 pixels high; if only 10 are left, the box gets
    // those 10.
    categoryBox.setBounds (area.removeFromTop (juce::jmin (rowHeight, area.getHeight())));

    if (palette == nullptr)
        return;

    if (area.getHeight() >= 2)
        palette->setBounds (area.withTrimmedTop (2));
    else
        palette->setBounds (area.withHeight (0));
}

void KivEffectsListEditor::paint (juce::Graphics& g)
{
    paintBackground (g, this, false);
}

} // namespace dori
