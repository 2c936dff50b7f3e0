/*
 * Lays out a row of equally wide text buttons and turns a click on one of them into its integer
 * key for the registered listeners. The array owns the buttons, and a map beside it holds the key
 * of each, so the two are filled together. Adding a button makes the group its listener and
 * refreshes the whole row. A click leaves the toggle states alone here; the selection changes
 * through setSelectedKey.
 */
#include "common/panels/TextButtonsGroup.h"
#include "common/app/AppBase.h"

namespace cmn
{

TextButtonsGroup::TextButtonsGroup (bool wantFocus)
    : buttonsWantFocus (wantFocus)
{
    setOpaque (false);
}

TextButtonsGroup::~TextButtonsGroup() = default;

void TextButtonsGroup::addButton (int key, const juce::String& text, const juce::String& tooltip)
{
    // A key is added once: a repeat is ignored, and the first button keeps its text and tooltip.
    if (findButton (key) != nullptr)
        return;

    auto* button = buttons.add (new AppTextButton (text, tooltip));
    keys[button] = key;
    button->setWantsKeyboardFocus (buttonsWantFocus);
    button->addListener (this);
    addAndMakeVisible (button);

    // All buttons are revisited, since the former last one now has a right neighbour.
    for (int i = 0; i < buttons.size(); ++i)
    {
        auto edges = 0;

        if (buttons.size() > 1)
        {
            if (i > 0)
                edges |= juce::Button::ConnectedOnLeft;

            if (i < buttons.size() - 1)
                edges |= juce::Button::ConnectedOnRight;
        }

        buttons[i]->setConnectedEdges (edges);
    }

    resized();
}

void TextButtonsGroup::addCommandButton (int key, int commandId)
{
    if (auto* app = AppBase::getInstanceWithoutCreating())
        addButton (key, app->getCommandName (commandId), app->getCommandDescription (commandId));
}

void TextButtonsGroup::setSelectedKey (int key)
{
    // A key that no button has leaves the whole row unselected.
    for (auto* button : buttons)
        button->setToggleState (keys[button] == key, juce::dontSendNotification);
}

AppTextButton* TextButtonsGroup::findButton (int key) const
{
    for (auto* button : buttons)
        if (auto found = keys.find (button); found != keys.end() && found->second == key)
            return button;

    return nullptr;
}

int TextButtonsGroup::getIdealWidth() const
{
    const auto& font = AppBase::getLookAndFeel().defaultFont;
    auto widest = 0;

    for (auto* button : buttons)
        widest = juce::jmax (widest, font.getStringWidth (button->getButtonText()));

    // Each button gets one and a half times the widest text: 40 pixels and three buttons give 180.
    return widest * 3 / 2 * buttons.size();
}

void TextButtonsGroup::resized()
{
    if (buttons.isEmpty())
        return;

    const auto each = getWidth() / buttons.size();
    auto x = 0;

    for (auto* button : buttons)
    {
        const auto w = juce::jmin (getWidth() - x, each);
        button->setBounds (x, 0, w, getHeight());
        x += w;
    }
}

void TextButtonsGroup::buttonClicked (juce::Button* button)
{
    const auto found = keys.find (button);

    if (found == keys.end())
        return;

    // The group may be gone by the time the call arrives (a view closed by the very click): held weakly.
    juce::WeakReference<TextButtonsGroup> self (this);
    const auto key = found->second;
    juce::MessageManager::callAsync (
        [self, key]
        {
            auto* group = self.get();

            // Counting down with the index checked again lets a listener remove itself or others,
            // or delete the group, during the call.
            for (auto i = group != nullptr ? group->listeners.size() : 0; --i >= 0 && self != nullptr;)
                if (i < group->listeners.size())
                    group->listeners.getUnchecked (i)->groupButtonClicked (key);
        });
}

} // namespace cmn
