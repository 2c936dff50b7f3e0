#pragma once

#include "common/controls/AppComboBox.h"
#include "editor/param_controls/KivBaseEditor.h"

#include <memory>

namespace dori
{

class KivEffectFactory;
class KivEffectsPalette;

/** "Device effects", the page of the right side bar: the device's catalogue one category at a time, as a
    palette of effect tiles to drag into the effects chain.

    The page holds the category choice and remembers it per pedal model in the settings file, so that a
    guitarist who mostly reaches for drives finds them again on the next start. Every category choice and every
    favourite rank change replaces the palette whole, so the tiles always show the catalogue's current order.
*/
class KivEffectsListEditor
    : public KivBaseEditor
    , public juce::ComboBox::Listener
{
public:
    KivEffectsListEditor (KivDeviceManager* deviceManager, KivDevice* device);
    ~KivEffectsListEditor() override;

    juce::String getTitle() override { return "Device effects"; }

    /** Fills the category box and chooses the remembered category; its palette comes with the next message, once
        the page is in place.
    */
    void initialize() override;

    /** Sets the effect's favourite rank in the catalogue (which saves the rank file) and shows the palette in
        its new order; false when nothing changed.
    */
    bool setEffectRank (int effectId, int rank);

    /** Sets the favourite rank of a palette tile's effect (its star was clicked); nothing for anything but a
        tile with an effect. The palette is rebuilt, so the tile is gone when this returns.
    */
    void setTileEffectRank (juce::Component* tile, int rank);

    /** The number of effects the catalogue shows, over all categories; 0 without a catalogue. */
    int getEffectCount() const;

    const std::shared_ptr<KivEffectFactory>& getEffectFactory() const { return effectFactory; }

    /** The settings key of the chosen category's index: the device's model code followed by "_cat". */
    juce::String getCategorySettingsKey() const;

    juce::ComboBox& getCategoryBox() { return categoryBox; }
    /** The palette of the chosen category; null while no category is chosen. */
    KivEffectsPalette* getPalette() const { return palette.get(); }

    void comboBoxChanged (juce::ComboBox* box) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void showChosenCategory();

    std::shared_ptr<KivEffectFactory> effectFactory;
    cmn::AppComboBox categoryBox;
    std::shared_ptr<KivEffectsPalette> palette;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivEffectsListEditor)
};

} // namespace dori
