#pragma once

#include "editor/document/KivDeviceManager.h"
#include "editor/model/Vector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivDevice;
class KivEffectFactory;
class KivEffectInfo;

/** The offer of the pedal catalogue's new and updated effect modules: a tree of the two lists with a tick
    per effect, "Update" starts the batch install of the ticked ones, "Close" installs nothing. The ticks are
    the catalogue entries' own update flags, so a later opening shows the same choices.

    The dialog closes by itself when its pedal closes or is lost, so that no choice is left on screen for a
    pedal that cannot take it any more.
*/
class KivUpdateEffectsComp
    : public juce::Component
    , public juce::Button::Listener
    , private KivDeviceManager::Listener
{
public:
    class UpdateTreeView;
    class TopLevelItem;
    class CategoryItem;
    class EffectItem;
    class ItemComponent;

    /** Opens the dialog for the device, asynchronously and modal; nothing for a device without updates or
        while one is open already.
    */
    static void show (KivDevice* device);

    /** The dialog's title for the device. */
    static juce::String makeTitle (const KivDevice& device);

    explicit KivUpdateEffectsComp (KivDevice* device);
    ~KivUpdateEffectsComp() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** Hands the ticked effects, new ones first, to the catalogue's batch install. */
    void updateSelectedEffects();

    juce::TreeView& getTree();
    juce::TextButton& getCloseButton() { return *closeButton; }
    juce::TextButton& getUpdateButton() { return *updateButton; }

    static constexpr int closedResult = 0;
    static constexpr int updateResult = 1;

    static constexpr const char* newEffectsTitle = "New effects";
    static constexpr const char* updatedEffectsTitle = "Updated effects";

private:
    void deviceClosed() override;
    void closeDialog (int result);

    juce::WeakReference<KivDevice> device;
    std::shared_ptr<KivEffectFactory> catalogue; // keeps the lists the categories show alive
    std::weak_ptr<KivDeviceManager> manager;
    std::unique_ptr<UpdateTreeView> tree;
    std::unique_ptr<TopLevelItem> rootItem;
    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<juce::TextButton> updateButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivUpdateEffectsComp)
};

/** The tree on the controls' own colour. */
class KivUpdateEffectsComp::UpdateTreeView : public juce::TreeView
{
public:
    void paint (juce::Graphics& g) override;
};

/** The hidden root holding the categories. */
class KivUpdateEffectsComp::TopLevelItem : public juce::TreeViewItem
{
public:
    explicit TopLevelItem (KivUpdateEffectsComp& owner);

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return "root"; }

private:
    KivUpdateEffectsComp& owner;
};

/** One of the catalogue's two lists. Its effect rows exist only while it is open and are made afresh from the
    catalogue's flags each time.
*/
class KivUpdateEffectsComp::CategoryItem : public juce::TreeViewItem
{
public:
    CategoryItem (KivUpdateEffectsComp& owner, const juce::String& title,
                  Vector<std::shared_ptr<KivEffectInfo>>& effects);

    bool mightContainSubItems() override { return true; }
    int getItemHeight() const override;
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemOpennessChanged (bool isNowOpen) override;

    const juce::String& getTitle() const { return title; }

    /** Adds a row per effect of the list when it has none. */
    void fill();

private:
    KivUpdateEffectsComp& owner;
    juce::String title;
    Vector<std::shared_ptr<KivEffectInfo>>& effects;
};

/** One effect of a category; its row is an ItemComponent. */
class KivUpdateEffectsComp::EffectItem : public juce::TreeViewItem
{
public:
    EffectItem (KivUpdateEffectsComp& owner, std::shared_ptr<KivEffectInfo> effect);

    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override;
    int getItemHeight() const override;
    std::unique_ptr<juce::Component> createItemComponent() override;

    const std::shared_ptr<KivEffectInfo>& getEffect() const { return effect; }

private:
    KivUpdateEffectsComp& owner;
    // Held, not referred to: an install taking effects off the catalogue's list must not pull a row's effect away.
    std::shared_ptr<KivEffectInfo> effect;
};

/** An effect's row: the tick with the name, and the description beside it. */
class KivUpdateEffectsComp::ItemComponent
    : public juce::Component
    , public juce::Button::Listener
{
public:
    ItemComponent (EffectItem& item, std::shared_ptr<KivEffectInfo> effect);
    ~ItemComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    juce::ToggleButton& getCheckBox() { return checkBox; }
    juce::Rectangle<int> getTextArea() const { return textArea; }

private:
    void selectRow();

    EffectItem& item;
    std::shared_ptr<KivEffectInfo> effect;
    juce::ToggleButton checkBox;
    juce::Rectangle<int> textArea;
};

} // namespace dori
