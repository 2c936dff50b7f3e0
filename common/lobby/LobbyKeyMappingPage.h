#pragma once

#include "common/lobby/LobbyPageBase.h"

#include <memory>

namespace cmn
{

/** "Shortcut keys": the lobby page on which the user sees and changes the keys of the application's
    commands. It works on the command manager's key-mapping set itself, so every change counts at once;
    storing the keys is the client window's business. The page keeps only which categories are unfolded.
*/
class LobbyKeyMappingPage : public LobbyPageBase
{
public:
    /** Followed by the category name with every space replaced by "_". */
    static constexpr const char* opennessKeyPrefix = "key.mapping.openness.";

    LobbyKeyMappingPage (int pageId, LobbyViewBase* view);
    ~LobbyKeyMappingPage() override;

    class ShortcutKeysEditor;

    /** The page's command list (the application's commands), filled when first asked for. */
    virtual void getAllCommands (juce::Array<juce::CommandID>& out);
    virtual bool shouldCommandBeIncluded (juce::CommandID commandID);
    virtual bool isCommandReadOnly (juce::CommandID commandID);
    virtual juce::String getDescriptionForKeyPress (const juce::KeyPress& key);
    virtual juce::StringArray getCommandCategories();
    virtual juce::Array<juce::CommandID> getCommandsInCategory (const juce::String& categoryName);
    virtual juce::String getCommandName (juce::CommandID commandID);

    static juce::String getOpennessKey (const juce::String& categoryName);

    void parentHierarchyChanged() override;
    void resized() override;

    ShortcutKeysEditor* getEditor() const { return editor.get(); }

private:
    juce::ApplicationCommandManager* getCommandManager() const;

    std::unique_ptr<ShortcutKeysEditor> editor;
    juce::KeyPressMappingSet* mappings = nullptr;
    juce::Array<juce::CommandID> commands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyKeyMappingPage)
};

/** The tree of categories and commands with their key buttons, and the "Reset to defaults" button below it. */
class LobbyKeyMappingPage::ShortcutKeysEditor : public juce::Component
{
public:
    /** The embedded icon of the add button. */
    static constexpr int addIconResourceId = 28;

    ShortcutKeysEditor (LobbyKeyMappingPage& owner, juce::KeyPressMappingSet& mappings, bool showResetButton);
    ~ShortcutKeysEditor() override;

    class TopLevelItem;
    class CategoryItem;
    class MappingItem;
    class ItemComponent;
    class ChangeKeyButton;

    bool shouldCommandBeIncluded (juce::CommandID commandID);
    bool isCommandReadOnly (juce::CommandID commandID);
    juce::String getDescriptionForKeyPress (const juce::KeyPress& key);
    juce::StringArray getCommandCategories();
    juce::Array<juce::CommandID> getCommandsInCategory (const juce::String& categoryName);
    juce::String getCommandName (juce::CommandID commandID);

    juce::KeyPressMappingSet& getMappings() const { return *mappings; }
    juce::TreeView& getTree() { return tree; }
    juce::TextButton& getResetButton() { return resetButton; }
    juce::Drawable* getAddIcon() const { return addIcon.get(); }

    void parentHierarchyChanged() override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    void makeAddIcon();

    LobbyKeyMappingPage* owner;
    juce::KeyPressMappingSet* mappings;
    juce::TreeView tree;
    juce::TextButton resetButton{ "Reset to defaults" };
    std::unique_ptr<juce::Drawable> addIcon;
    std::unique_ptr<TopLevelItem> treeItem;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ShortcutKeysEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutKeysEditor)
};

/** The hidden root: it builds the category level, listens to the mapping set and asks before a reset. */
class LobbyKeyMappingPage::ShortcutKeysEditor::TopLevelItem
    : public juce::TreeViewItem
    , public juce::Button::Listener
    , public juce::ChangeListener
{
public:
    explicit TopLevelItem (ShortcutKeysEditor& owner);
    ~TopLevelItem() override;

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return "keys"; }
    void itemOpennessChanged (bool isNowOpen) override;

    /** Builds the category level again, keeping which categories are unfolded. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

private:
    void writeOpenness();

    ShortcutKeysEditor& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopLevelItem)
};

class LobbyKeyMappingPage::ShortcutKeysEditor::CategoryItem : public juce::TreeViewItem
{
public:
    CategoryItem (ShortcutKeysEditor& owner, const juce::String& name);

    bool mightContainSubItems() override { return true; }
    int getItemHeight() const override;
    juce::String getUniqueName() const override { return categoryName + "_cat"; }
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemOpennessChanged (bool isNowOpen) override;

    const juce::String& getCategoryName() const { return categoryName; }

    /** Makes the command rows of an unfolded category that has none yet. */
    void addCommandRows();

private:
    ShortcutKeysEditor& owner;
    juce::String categoryName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategoryItem)
};

class LobbyKeyMappingPage::ShortcutKeysEditor::MappingItem : public juce::TreeViewItem
{
public:
    MappingItem (ShortcutKeysEditor& owner, juce::CommandID commandID);

    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override;
    juce::String getUniqueName() const override { return juce::String (commandID) + "_id"; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemOpennessChanged (bool) override;

    juce::CommandID getCommandID() const { return commandID; }

private:
    ShortcutKeysEditor& owner;
    juce::CommandID commandID;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingItem)
};

/** A command's row: its name, up to three key buttons and the add button. */
class LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent : public juce::Component
{
public:
    /** A command shows at most this many keys, and no add button once it has them. */
    static constexpr int maxShownKeys = 3;

    ItemComponent (ShortcutKeysEditor& owner, juce::CommandID commandID);
    ~ItemComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumButtons() const { return keyButtons.size(); }
    ChangeKeyButton* getButton (int index) const { return keyButtons[index]; }
    juce::CommandID getCommandID() const { return commandID; }

private:
    void addKeyButton (const juce::String& name, int keyIndex, bool readOnly);

    ShortcutKeysEditor& owner;
    juce::OwnedArray<ChangeKeyButton> keyButtons;
    juce::CommandID commandID;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemComponent)
};

/** One assigned key (a click offers to change or remove it), or the add button (keyNum -1). */
class LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton : public juce::Button
{
public:
    class KeyEntryWindow;

    ChangeKeyButton (ShortcutKeysEditor& owner, juce::CommandID commandID, const juce::String& keyName, int keyNum);
    ~ChangeKeyButton() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void clicked() override;

    /** Opens the window that waits for a key press. */
    void showKeyEntryWindow();

    /** Assigns the key to this button's command: in place of this button's key, or appended by the add
        button. A key that belongs to a command already (this one included) is re-assigned only after the
        user agreed, unless dontAskUser.
    */
    void setNewKey (const juce::KeyPress& newKey, bool dontAskUser);

    /** Moves the key to this button's command without asking. */
    void assignKey (const juce::KeyPress& newKey);

    /** What a choice from the key's menu does: 1 changes the key, 2 removes it, anything else nothing. */
    void menuChosen (int result);

    int getKeyNum() const { return keyNum; }
    juce::CommandID getCommandID() const { return commandID; }

private:
    ShortcutKeysEditor& owner;
    juce::CommandID commandID;
    int keyNum;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChangeKeyButton)
};

/** Waits for a key press; every key, Escape and Return included, is the key wanted. */
class LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow
    : public juce::Component
    , public juce::Button::Listener
{
public:
    KeyEntryWindow (ShortcutKeysEditor& owner, ChangeKeyButton& button);
    ~KeyEntryWindow() override;

    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool) override { return true; }
    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::KeyPress& getLastPress() const { return lastPress; }
    juce::Label& getLabel() const;
    juce::TextButton& getOkButton() const { return *okButton; }

private:
    juce::KeyPress lastPress;
    // The dialog may outlive the page (the lobby can close behind it), so it holds both weakly.
    juce::WeakReference<ShortcutKeysEditor> owner;
    juce::Component::SafePointer<ChangeKeyButton> button;
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<juce::TextButton> okButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyEntryWindow)
};

} // namespace cmn
