#pragma once

#include "common/controls/AppTextButton.h"

#include <map>

namespace cmn
{

/** A row of joined text buttons, one of them selected; a click is told to the listeners after the click's own
    handling has finished.
*/
class TextButtonsGroup
    : public juce::Component
    , public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void groupButtonClicked (int key) = 0;
    };

    explicit TextButtonsGroup (bool buttonsWantFocus);
    ~TextButtonsGroup() override;

    void addButton (int key, const juce::String& text, const juce::String& tooltip);
    void addCommandButton (int key, int commandId);
    void setSelectedKey (int key);
    AppTextButton* findButton (int key) const;
    int getIdealWidth() const;
    int getNumButtons() const { return buttons.size(); }

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeFirstMatchingValue (l); }

    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    bool buttonsWantFocus;
    juce::OwnedArray<AppTextButton> buttons;
    std::map<juce::Button*, int> keys;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TextButtonsGroup)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButtonsGroup)
};

} // namespace cmn
