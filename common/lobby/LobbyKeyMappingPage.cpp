/*
 * Shows the commands in a tree by category, with buttons for their assigned keys, and lets the
 * user add, change, remove and reset keys. The page creates the editor once it has a parent and
 * answers its questions about commands. Edits go to the shared KeyPressMappingSet, whose change
 * broadcast makes TopLevelItem rebuild the rows. A new key goes from KeyEntryWindow to setNewKey,
 * which may ask through AskUserWindow before assignKey stores it. A rebuild can delete a button in
 * the meantime, so windows and delayed callbacks hold buttons weakly.
 */
#include "common/lobby/LobbyKeyMappingPage.h"
#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/controls/AppLabel.h"

namespace cmn
{

using Editor = LobbyKeyMappingPage::ShortcutKeysEditor;

namespace
{
int rowHeight()
{
    return juce::roundToInt (1.7 * AppBase::getFontHeightUnit());
}

// Null without an application: categories then start open and their state is not stored.
juce::PropertiesFile* settings()
{
    auto* app = AppBase::getInstanceWithoutCreating();
    return app != nullptr ? app->getSettings() : nullptr;
}

/** The key-entry window and the re-assign question share their look: a label at the top, one button below. */
void layoutQuestion (juce::Component& window, juce::Component& label, juce::Component& button)
{
    const auto u = AppBase::getFontHeightUnit();
    const auto margin = juce::roundToInt (0.5 * AppBase::getCharWidthUnit());
    const auto controlHeight = juce::roundToInt (1.7 * u);
    const auto buttonHeight = juce::roundToInt (1.8 * u);
    const auto w = window.getWidth(), h = window.getHeight();

    // Each height is capped by what remains, so a low window shrinks the parts instead of letting
    // them overlap. With u = 20 and a height of 200, the label reaches from 20 to 122, 78 remain,
    // and the button, 36 high, sits at 144 with 20 free below it.
    const auto top = juce::jmin (h, u);
    const auto labelHeight = juce::jmin (h - top, 3 * controlHeight);
    label.setBounds (margin, top, juce::jmax (0, w - 2 * margin), labelHeight);

    const auto left = h - top - labelHeight;
    const auto bottomMargin = juce::jmin (left, u);
    const auto bh = juce::jmin (buttonHeight, left - bottomMargin);
    const auto bw = juce::jmin (3 * buttonHeight, w);
    button.setBounds ((w - bw) / 2, h - bottomMargin - bh, bw, bh);
}

void setUpQuestionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    // A scale of 1 keeps long texts from being squeezed horizontally.
    label.setMinimumHorizontalScale (1.0f);
    label.setJustificationType (juce::Justification::centredTop);
    label.setWantsKeyboardFocus (false);
}

/** The question before a key that has a command already is moved to another. */
class AskUserWindow
    : public juce::Component
    , public juce::Button::Listener
{
public:
    AskUserWindow (Editor::ChangeKeyButton& keyButton, const juce::KeyPress& key, juce::CommandID previous,
                   const juce::String& previousName)
        : button (&keyButton)
        , newKey (key)
        , previousCommand (previous)
    {
        setOpaque (true);
        setUpQuestionLabel (
            *label,
            juce::String ("This key is already assigned to the command \"CMDN\"").replace ("CMDN", previousName) +
                "\n\n" + "Do you want to re-assign it to this new command instead?");
        reassignButton->setWantsKeyboardFocus (false);
        reassignButton->addListener (this);
        addAndMakeVisible (*label);
        addAndMakeVisible (*reassignButton);
        setSize (juce::roundToInt (40 * AppBase::getCharWidthUnit()),
                 juce::roundToInt (10 * AppBase::getFontHeightUnit()));
    }

    ~AskUserWindow() override { reassignButton->removeListener (this); }

    void buttonClicked (juce::Button*) override
    {
        // The button is gone if the tree was rebuilt while the question was open; the window then
        // only closes. assignKey is called rather than setNewKey, which would find the key still
        // taken and ask again.
        if (button != nullptr)
            button->assignKey (newKey);

        AppBase::closeParentDialog (this, 1);
    }

    void paint (juce::Graphics& g) override { g.fillAll (AppBase::getLookAndFeel().windowBackgroundColour); }
    void resized() override { layoutQuestion (*this, *label, *reassignButton); }

    juce::CommandID getPreviousCommand() const { return previousCommand; }

private:
    juce::Component::SafePointer<Editor::ChangeKeyButton> button;
    std::unique_ptr<AppLabel> label = std::make_unique<AppLabel>();
    std::unique_ptr<juce::TextButton> reassignButton = std::make_unique<juce::TextButton> ("Re-assign");
    juce::KeyPress newKey;
    juce::CommandID previousCommand;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AskUserWindow)
};
} // namespace

//==============================================================================
LobbyKeyMappingPage::LobbyKeyMappingPage (int pageId, LobbyViewBase* view)
    : LobbyPageBase (pageId, view, "Shortcut keys")
{
    // Unlike other pages it shows what lies behind it around the column of keys.
    setOpaque (false);

    // Stays null without an application or command manager, and then parentHierarchyChanged
    // creates no editor.
    if (auto* manager = getCommandManager())
        mappings = manager->getKeyMappings();
}

LobbyKeyMappingPage::~LobbyKeyMappingPage()
{
    // Deleted here, while the rest of the page is still whole. Its teardown writes the openness of
    // the categories to the settings.
    editor.reset();
}

juce::ApplicationCommandManager* LobbyKeyMappingPage::getCommandManager() const
{
    auto* app = AppBase::getInstanceWithoutCreating();
    return app != nullptr ? app->getCommandManager() : nullptr;
}

juce::String LobbyKeyMappingPage::getOpennessKey (const juce::String& categoryName)
{
    // A category "Edit Tools" is stored under the prefix followed by "Edit_Tools".
    return opennessKeyPrefix + categoryName.replace (" ", "_");
}

void LobbyKeyMappingPage::getAllCommands (juce::Array<juce::CommandID>& out)
{
    // The list is fetched only while it is empty and is shared with shouldCommandBeIncluded, which
    // turns down every command until this has run once.
    if (commands.isEmpty())
        if (auto* app = AppBase::getInstanceWithoutCreating())
            app->getAllCommands (commands);

    out = commands;
}

bool LobbyKeyMappingPage::shouldCommandBeIncluded (juce::CommandID commandID)
{
    // A command that the manager knows but the application does not list gets no row.
    if (! commands.contains (commandID))
        return false;

    auto* manager = getCommandManager();
    auto* info = manager != nullptr ? manager->getCommandForID (commandID) : nullptr;
    return info != nullptr && (info->flags & juce::ApplicationCommandInfo::hiddenFromKeyEditor) == 0;
}

bool LobbyKeyMappingPage::isCommandReadOnly (juce::CommandID commandID)
{
    auto* manager = getCommandManager();
    auto* info = manager != nullptr ? manager->getCommandForID (commandID) : nullptr;
    // A command without info counts as editable here, but shouldCommandBeIncluded has already kept
    // it out of the tree.
    return info != nullptr && (info->flags & juce::ApplicationCommandInfo::readOnlyInKeyEditor) != 0;
}

juce::String LobbyKeyMappingPage::getDescriptionForKeyPress (const juce::KeyPress& key)
{
    return key.getTextDescription();
}

juce::StringArray LobbyKeyMappingPage::getCommandCategories()
{
    auto* manager = getCommandManager();
    // Without a manager the lookups return empty results, so the tree has no categories instead of
    // failing.
    return manager != nullptr ? manager->getCommandCategories() : juce::StringArray();
}

juce::Array<juce::CommandID> LobbyKeyMappingPage::getCommandsInCategory (const juce::String& categoryName)
{
    auto* manager = getCommandManager();
    return manager != nullptr ? manager->getCommandsInCategory (categoryName) : juce::Array<juce::CommandID>();
}

juce::String LobbyKeyMappingPage::getCommandName (juce::CommandID commandID)
{
    auto* manager = getCommandManager();
    return manager != nullptr ? manager->getNameOfCommand (commandID) : juce::String();
}

void LobbyKeyMappingPage::parentHierarchyChanged()
{
    // This is also called when the page is taken out of its parent, hence the first test. An
    // editor that exists is kept, so moving the page does not lose its state.
    if (getParentComponent() == nullptr || editor != nullptr || mappings == nullptr)
        return;

    editor = std::make_unique<ShortcutKeysEditor> (*this, *mappings, true);
    editor->setOpaque (false);
    addAndMakeVisible (*editor);
    // The page may have its final size already, in which case no further resize would place the
    // new editor.
    resized();
}

void LobbyKeyMappingPage::resized()
{
    if (editor == nullptr)
        return;

    // With a height unit of 20 and a width unit of 10, the editor sits at (34, 4), is 486 wide and
    // 8 lower than the page.
    const auto u = AppBase::getFontHeightUnit();
    const auto t = juce::roundToInt (0.2 * u);
    editor->setBounds (juce::roundToInt (1.7 * u), t,
                       juce::jmax (0, juce::roundToInt (48.6 * AppBase::getCharWidthUnit())),
                       juce::jmax (0, getHeight() - 2 * t));
}

//==============================================================================
Editor::ShortcutKeysEditor (LobbyKeyMappingPage& page, juce::KeyPressMappingSet& set, bool showResetButton)
    : owner (&page)
    , mappings (&set)
{
    // Created first because it serves both as the reset button's listener and as the tree's root.
    // It has no rows yet; parentHierarchyChanged fills it.
    treeItem = std::make_unique<TopLevelItem> (*this);

    if (showResetButton)
    {
        addAndMakeVisible (resetButton);
        resetButton.addListener (treeItem.get());
    }

    addAndMakeVisible (tree);
    // The root only holds the categories together, so they appear as the top rows.
    tree.setRootItemVisible (false);
    tree.setDefaultOpenness (true);
    tree.setRootItem (treeItem.get());
    tree.setIndentSize (12);

    juce::Array<juce::CommandID> all;
    // The copy is not used here. The call matters because it fills the page's command list,
    // without which every category would look empty and be left out.
    owner->getAllCommands (all);
    makeAddIcon();
}

Editor::~ShortcutKeysEditor()
{
    // The button and the tree let go of the root item before it is deleted. TreeView does not own
    // its root, so the item is deleted here explicitly.
    resetButton.removeListener (treeItem.get());
    tree.setRootItem (nullptr);
    treeItem.reset();
}

void Editor::makeAddIcon()
{
    addIcon.reset (BinResManager::getRecolouredDrawable (addIconResourceId, AppBase::getLookAndFeel().textColour));
}

bool Editor::shouldCommandBeIncluded (juce::CommandID commandID)
{
    // The editor has no rules of its own about commands; this query and the ones after it go to
    // the page.
    return owner->shouldCommandBeIncluded (commandID);
}

bool Editor::isCommandReadOnly (juce::CommandID commandID)
{
    return owner->isCommandReadOnly (commandID);
}

juce::String Editor::getDescriptionForKeyPress (const juce::KeyPress& key)
{
    return owner->getDescriptionForKeyPress (key);
}

juce::StringArray Editor::getCommandCategories()
{
    return owner->getCommandCategories();
}

juce::Array<juce::CommandID> Editor::getCommandsInCategory (const juce::String& categoryName)
{
    return owner->getCommandsInCategory (categoryName);
}

juce::String Editor::getCommandName (juce::CommandID commandID)
{
    return owner->getCommandName (commandID);
}

void Editor::parentHierarchyChanged()
{
    // The callback ignores its argument, so null will do. This call fills the tree for the first
    // time, and later changes of parent rebuild it.
    treeItem->changeListenerCallback (nullptr);
}

void Editor::lookAndFeelChanged()
{
    // The icon has the text colour baked in, so a theme change needs a new one before the repaint.
    makeAddIcon();
    repaint();
}

void Editor::resized()
{
    // Only the rows that can be seen count: those whose parents are all unfolded.
    std::function<int (juce::TreeViewItem&)> visibleRows = [&visibleRows] (juce::TreeViewItem& item)
    {
        int sum = 0;

        // An item whose openness was never set answers with the tree's default, so the hidden root
        // counts as open and its categories are added up.
        if (item.isOpen())
            for (int i = 0; i < item.getNumSubItems(); ++i)
                if (auto* sub = item.getSubItem (i))
                    sum += sub->getItemHeight() + visibleRows (*sub);

        return sum;
    };

    const auto sum = treeItem != nullptr ? visibleRows (*treeItem) : 0;

    if (resetButton.isVisible())
    {
        // The tree is only as high as its rows, which keeps the reset button right below them.
        // With b = 36 and a height of 400, rows of 200 give a tree of 208 and a button at 214.
        // Rows of 600 are cut to a tree of 356, which then scrolls, with the button at 362, ending
        // at 398.
        const auto b = juce::roundToInt (1.8 * AppBase::getFontHeightUnit());
        resetButton.changeWidthToFitText (b);
        const auto treeHeight = juce::jmax (0, juce::jmin (sum + 8, getHeight() - b - 8));
        tree.setBounds (0, 0, getWidth(), treeHeight);
        resetButton.setTopLeftPosition (0, treeHeight + 6);
    }
    else
    {
        tree.setBounds (0, 0, getWidth(), getHeight());
    }
}

//==============================================================================
Editor::TopLevelItem::TopLevelItem (ShortcutKeysEditor& editor)
    : owner (editor)
{
    setLinesDrawnForSubItems (false);
    owner.getMappings().addChangeListener (this);
}

Editor::TopLevelItem::~TopLevelItem()
{
    // Unregistering first keeps later broadcasts from reaching a deleted item. The openness can
    // still be written here because the base class deletes the category items only after this
    // destructor's body.
    owner.getMappings().removeChangeListener (this);
    writeOpenness();
}

void Editor::TopLevelItem::writeOpenness()
{
    auto* store = settings();

    if (store == nullptr)
        return;

    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* category = dynamic_cast<CategoryItem*> (getSubItem (i)))
        {
            // An openness never set follows the tree's default, which is open.
            const auto open = category->getOpenness() != juce::TreeViewItem::Openness::opennessClosed;
            store->setValue (getOpennessKey (category->getCategoryName()), open);
        }
}

void Editor::TopLevelItem::itemOpennessChanged (bool)
{
    // Folding changes the sum of the row heights, on which the tree's height and the reset
    // button's position depend.
    owner.resized();
}

void Editor::TopLevelItem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Items already present mean a rebuild, in which the restorer carries over the openness the
    // user sees now. A first fill takes it from the settings instead.
    const auto rebuild = getNumSubItems() > 0;
    std::unique_ptr<juce::TreeViewItem::OpennessRestorer> restorer;

    if (rebuild)
    {
        restorer = std::make_unique<juce::TreeViewItem::OpennessRestorer> (*this);
        writeOpenness();
    }

    clearSubItems();

    auto* store = settings();

    for (const auto& category : owner.getCommandCategories())
    {
        int shown = 0;

        for (const auto id : owner.getCommandsInCategory (category))
            if (owner.shouldCommandBeIncluded (id))
                ++shown;

        // A category whose commands are all hidden or unlisted gets no row.
        if (shown == 0)
            continue;

        const auto open = store == nullptr || store->getBoolValue (getOpennessKey (category), true);
        // addSubItem takes ownership, and clearSubItems deletes the item at the next rebuild.
        auto* item = new CategoryItem (owner, category);
        addSubItem (item);

        if (! rebuild)
            item->setOpen (open);
    }

    // The restorer does its work in its destructor, so it must go at exactly this point: after all
    // new categories exist, and before the loop below, which adds rows only to open ones.
    restorer.reset();

    // A category that is open by the tree's default was never told it opened.
    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* category = dynamic_cast<CategoryItem*> (getSubItem (i)))
            category->addCommandRows();

    owner.resized();
}

void Editor::TopLevelItem::buttonClicked (juce::Button*)
{
    // The answer comes after this method has returned, and the editor may have been closed by
    // then.
    juce::WeakReference<ShortcutKeysEditor> editor (&owner);

    juce::AlertWindow::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, "Reset to defaults",
        "Are you sure you want to reset all the key assignemets to their default state?", "Reset", {}, &owner,
        juce::ModalCallbackFunction::create (
            [editor] (int result)
            {
                // A result of 0 means cancelled. The reset needs no refresh here, since the
                // mapping set broadcasts it and the tree is rebuilt.
                if (result != 0 && editor != nullptr)
                    editor->getMappings().resetToDefaultMappings();
            }));
}

//==============================================================================
Editor::CategoryItem::CategoryItem (ShortcutKeysEditor& editor, const juce::String& name)
    : owner (editor)
    , categoryName (name)
{
}

int Editor::CategoryItem::getItemHeight() const
{
    return rowHeight();
}

void Editor::CategoryItem::paintItem (juce::Graphics& g, int width, int height)
{
    auto& lf = AppBase::getLookAndFeel();
    g.setFont (lf.boldFont);
    g.setColour (lf.textColour);
    g.drawText (categoryName, 2, 0, width - 2, height, juce::Justification::centredLeft, true);
}

void Editor::CategoryItem::addCommandRows()
{
    // Command rows exist only while their category is open. The count test makes repeated calls
    // harmless: changeListenerCallback also calls this for categories that setOpen or the restorer
    // has filled already, and their rows must not appear twice.
    if (! isOpen() || getNumSubItems() > 0)
        return;

    for (const auto id : owner.getCommandsInCategory (categoryName))
        if (owner.shouldCommandBeIncluded (id))
            addSubItem (new MappingItem (owner, id));
}

void Editor::CategoryItem::itemOpennessChanged (bool isNowOpen)
{
    // Folding deletes the rows, and unfolding creates them again from the commands included at
    // that moment.
    if (isNowOpen)
        addCommandRows();
    else
        clearSubItems();

    owner.resized();
}

//==============================================================================
Editor::MappingItem::MappingItem (ShortcutKeysEditor& editor, juce::CommandID id)
    : owner (editor)
    , commandID (id)
{
}

int Editor::MappingItem::getItemHeight() const
{
    return rowHeight();
}

std::unique_ptr<juce::Component> Editor::MappingItem::createItemComponent()
{
    // The tree receives ownership of the component; the item keeps only what it needs to make
    // another.
    return std::make_unique<ItemComponent> (owner, commandID);
}

void Editor::MappingItem::itemOpennessChanged (bool)
{
    owner.resized();
}

//==============================================================================
Editor::ItemComponent::ItemComponent (ShortcutKeysEditor& editor, juce::CommandID id)
    : owner (editor)
    , commandID (id)
{
    // Clicks on the row itself fall through to the tree, while the key buttons inside still
    // receive theirs.
    setInterceptsMouseClicks (false, true);

    const auto readOnly = owner.isCommandReadOnly (commandID);
    const auto keys = owner.getMappings().getKeyPressesAssignedToCommand (commandID);

    // Keys beyond maxShownKeys get no button but stay assigned.
    for (int i = 0; i < juce::jmin ((int)maxShownKeys, keys.size()); ++i)
        addKeyButton (owner.getDescriptionForKeyPress (keys.getReference (i)), i, readOnly);

    // The index -1 marks the button that adds a key instead of changing one.
    addKeyButton ({}, -1, readOnly);
}

Editor::ItemComponent::~ItemComponent() = default;

void Editor::ItemComponent::addKeyButton (const juce::String& name, int keyIndex, bool readOnly)
{
    auto* button = keyButtons.add (new ChangeKeyButton (owner, commandID, name, keyIndex));
    button->setEnabled (! readOnly);
    // The new button is already in the list, so the size is its position counted from 1. With
    // maxShownKeys keys assigned, the add button comes one later and stays hidden, so no further
    // key can be added from this row.
    button->setVisible (keyButtons.size() <= maxShownKeys);
    addChildComponent (button);
}

void Editor::ItemComponent::paint (juce::Graphics& g)
{
    auto& lf = AppBase::getLookAndFeel();
    // The command's name gets the space left of the first button, but at least 40 pixels even in a
    // narrow row.
    const auto firstX = keyButtons.isEmpty() ? getWidth() : keyButtons.getFirst()->getX();

    g.setFont (lf.defaultFont);
    g.setColour (lf.textColour);
    g.drawFittedText (owner.getCommandName (commandID), 4, 0, juce::jmax (40, firstX - 5), getHeight(),
                      juce::Justification::centredLeft, 1);
}

void Editor::ItemComponent::resized()
{
    const auto font = AppBase::getLookAndFeel().defaultFont;
    const auto h = getHeight() - 2;
    auto x = getWidth() - 4;

    // Buttons are placed from the right, the add button first because it is last in the list. In a
    // row 400 by 34, h is 32: the add button is a square at x = 364, and the key before it ends at
    // 359 and is 128 to 256 wide. A hidden add button still takes its place.
    for (int i = keyButtons.size(); --i >= 0;)
    {
        auto* button = keyButtons.getUnchecked (i);
        auto w = h;

        if (button->getKeyNum() >= 0)
            w = juce::jlimit (4 * h, 8 * h, juce::roundToInt (font.getStringWidthFloat (button->getName()) + 6.0f));

        button->setBounds (x - w, 1, w, h);
        x = button->getX() - 5;
    }
}

//==============================================================================
Editor::ChangeKeyButton::ChangeKeyButton (ShortcutKeysEditor& editor, juce::CommandID id, const juce::String& keyName,
                                          int keyIndex)
    : juce::Button (keyName)
    , owner (editor)
    , commandID (id)
    , keyNum (keyIndex)
{
    setWantsKeyboardFocus (false);
    // Buttons with a key act on the press, and the add button acts on the release.
    setTriggeredOnMouseDown (keyNum >= 0);
    setTooltip (keyNum < 0 ? "Adds a new key assignement" : "Click to change this key assignement");
}

Editor::ChangeKeyButton::~ChangeKeyButton() = default;

void Editor::ChangeKeyButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& lf = AppBase::getLookAndFeel();
    const auto bounds = getLocalBounds().toFloat();

    // The buttons of a read-only command are disabled and show only their text or icon, without
    // the rounded face.
    if (isEnabled())
    {
        const auto alpha = down ? 0.2f : (highlighted ? 0.1f : 0.05f);
        g.setColour (lf.textColour.withAlpha (alpha));
        g.fillRoundedRectangle (bounds, 4.0f);
        g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
    }

    if (keyNum >= 0)
    {
        g.setColour (lf.textColour);
        g.setFont (lf.defaultFont);
        g.drawFittedText (getName(), 4, 0, getWidth() - 8, getHeight(), juce::Justification::centred, 1);
    }
    else if (auto* icon = owner.getAddIcon())
    {
        icon->drawWithin (
            g, juce::Rectangle<int> (8, 8, juce::jmax (0, getWidth() - 16), juce::jmax (0, getHeight() - 16)).toFloat(),
            juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
}

void Editor::ChangeKeyButton::clicked()
{
    if (keyNum < 0)
    {
        showKeyEntryWindow();
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (1, "Change this key assignement");
    menu.addSeparator();
    menu.addItem (2, "Remove this key assignement");

    // The menu answers later, and a rebuild of the tree in between deletes this button.
    juce::Component::SafePointer<ChangeKeyButton> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [self] (int result)
                        {
                            if (self != nullptr)
                                self->menuChosen (result);
                        });
}

void Editor::ChangeKeyButton::menuChosen (int result)
{
    // A menu closed without a choice gives 0 and changes nothing. keyNum is the key's index from
    // when the row was built; after a removal the broadcast brings new buttons with new indexes.
    if (result == 1)
        showKeyEntryWindow();
    else if (result == 2)
        owner.getMappings().removeKeyPress (commandID, keyNum);
}

void Editor::ChangeKeyButton::showKeyEntryWindow()
{
    if (auto* app = AppBase::getInstanceWithoutCreating())
        app->showFullClientDialog ("New key assignement", new KeyEntryWindow (owner, *this), 1, 1, 0.25f);
}

void Editor::ChangeKeyButton::setNewKey (const juce::KeyPress& newKey, bool dontAskUser)
{
    // Pressing Ok without having pressed a key arrives here as an invalid key and changes nothing.
    if (! newKey.isValid())
        return;

    auto& mappings = owner.getMappings();
    const auto previous = mappings.findCommandForKeyPress (newKey);

    // findCommandForKeyPress returns 0 for a key that is free, which needs no question.
    if (previous == 0 || dontAskUser)
    {
        assignKey (newKey);
        return;
    }

    // Asked also when the key is this command's own: the user may be about to move it among its keys.
    auto* app = AppBase::getInstanceWithoutCreating();

    // Nothing has been changed up to here, so closing the question without re-assigning leaves
    // both commands as they were.
    if (app != nullptr)
        app->showFullClientDialog ("Change key assignement",
                                   new AskUserWindow (*this, newKey, previous, owner.getCommandName (previous)), 1, 1,
                                   0.25f);
}

void Editor::ChangeKeyButton::assignKey (const juce::KeyPress& newKey)
{
    if (! newKey.isValid())
        return;

    auto& mappings = owner.getMappings();

    // The key this button shows is taken before anything moves: removing the new key from its command
    // shifts the indexes when that command is this one, and removing by index would then take a wrong key
    // (or none) and leave the old one behind.
    const auto ownKeys = mappings.getKeyPressesAssignedToCommand (commandID);
    // The add button (-1) and an index past the end have no old key. insertIndex then stays -1 and
    // the new key goes to the end of the list.
    const auto oldKey = keyNum >= 0 && keyNum < ownKeys.size() ? ownKeys.getReference (keyNum) : juce::KeyPress();

    // Takes the key from whichever command holds it, so that it does not end up starting two.
    mappings.removeKeyPress (newKey);

    auto insertIndex = -1;

    if (oldKey.isValid())
    {
        // The old key is looked up again because its index may have moved. With keys A, B, C and A
        // given to the button of C, removing A leaves B, C; C is now found at 1 and removed, and A
        // goes in at 1, giving B, A.
        insertIndex = mappings.getKeyPressesAssignedToCommand (commandID).indexOf (oldKey);

        // Not found means that the old key was the new key and has just been removed. With A, B, C
        // and B given to its own button, A, C remain, the index is min (1, 2) = 1, and B returns
        // to its old place.
        if (insertIndex >= 0)
            mappings.removeKeyPress (commandID, insertIndex);
        else
            insertIndex = juce::jmin (keyNum, mappings.getKeyPressesAssignedToCommand (commandID).size());
    }

    // The mapping set sends its change messages asynchronously, so the tree is rebuilt after all
    // these steps and this button is not deleted in the middle of them.
    mappings.addKeyPress (commandID, newKey, insertIndex);
}

//==============================================================================
Editor::ChangeKeyButton::KeyEntryWindow::KeyEntryWindow (ShortcutKeysEditor& editor, ChangeKeyButton& keyButton)
    : owner (&editor)
    , button (&keyButton)
    , label (std::make_unique<AppLabel>())
    , okButton (std::make_unique<juce::TextButton> ("Ok"))
{
    setOpaque (true);
    setUpQuestionLabel (*label, "Please press a key combination now...");
    // Neither the button nor the label takes the keyboard focus, so every press, including Return
    // and space, goes to the window's keyPressed instead of triggering Ok.
    okButton->setWantsKeyboardFocus (false);
    okButton->addListener (this);
    addAndMakeVisible (*label);
    addAndMakeVisible (*okButton);
    setWantsKeyboardFocus (true);
    setSize (juce::roundToInt (26 * AppBase::getCharWidthUnit()), juce::roundToInt (10 * AppBase::getFontHeightUnit()));
}

Editor::ChangeKeyButton::KeyEntryWindow::~KeyEntryWindow()
{
    okButton->removeListener (this);
}

juce::Label& Editor::ChangeKeyButton::KeyEntryWindow::getLabel() const
{
    return *label;
}

bool Editor::ChangeKeyButton::KeyEntryWindow::keyPressed (const juce::KeyPress& key)
{
    // Each press replaces the one before; nothing is assigned until Ok is clicked.
    lastPress = key;

    if (owner == nullptr)
        return true;

    auto text = "Key: " + owner->getDescriptionForKeyPress (key);

    // This only informs the user. Whether to take the key from its present command is asked after
    // Ok, in setNewKey.
    const auto previous = owner->getMappings().findCommandForKeyPress (key);

    if (previous != 0)
        text << "\n\n("
             << juce::String ("Currently assigned to \"CMDN\"").replace ("CMDN", owner->getCommandName (previous))
             << ")";

    label->setText (text, juce::dontSendNotification);
    // The key counts as used, so it is not passed on to the components above, where it could start
    // the command it is assigned to.
    return true;
}

void Editor::ChangeKeyButton::KeyEntryWindow::buttonClicked (juce::Button*)
{
    // Copied to locals because closing the dialog may delete this window, and the delayed call
    // must not depend on its members.
    const auto key = lastPress;
    const auto target = button;

    AppBase::closeParentDialog (this, 1);

    // The delay gives this dialog time to close before setNewKey may open the question in another
    // one. The target is checked again because the tree can be rebuilt during the wait.
    juce::Timer::callAfterDelay (100,
                                 [target, key]
                                 {
                                     if (target != nullptr)
                                         target->setNewKey (key, false);
                                 });
}

void Editor::ChangeKeyButton::KeyEntryWindow::paint (juce::Graphics& g)
{
    g.fillAll (AppBase::getLookAndFeel().windowBackgroundColour);
}

void Editor::ChangeKeyButton::KeyEntryWindow::resized()
{
    layoutQuestion (*this, *label, *okButton);
}

} // namespace cmn
