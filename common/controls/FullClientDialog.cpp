#include "common/controls/FullClientDialog.h"
#include "common/app/AppBase.h"

namespace cmn
{

namespace
{
constexpr int titleHeight = 32;
}

FullClientDialog::FullClientDialog (const juce::String& t, juce::Component* c)
    : title (t)
    , content (c)
{
    setOpaque (true);
    addAndMakeVisible (content.get());
}

FullClientDialog::~FullClientDialog() = default;

juce::WeakReference<FullClientDialog> FullClientDialog::show (juce::Component* client, const juce::String& title,
                                                              juce::Component* content, int, int, float)
{
    if (content == nullptr || client == nullptr)
        return {};

    auto* dialog = new FullClientDialog (title, content);
    client->addAndMakeVisible (dialog);
    dialog->setBounds (client->getLocalBounds());
    dialog->enterModalState (true, nullptr, true);
    return dialog;
}

void FullClientDialog::dismiss (juce::Component* dialog)
{
    juce::Component::SafePointer<juce::Component> safe (dialog);
    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* d = dynamic_cast<FullClientDialog*> (safe.getComponent()))
            {
                d->exitModalState (0);
                delete d;
            }
        });
}

void FullClientDialog::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds().withTrimmedTop (titleHeight));
}

void FullClientDialog::paint (juce::Graphics& g)
{
    const auto& lf = AppBase::getLookAndFeel();
    g.fillAll (lf.windowBackgroundColour);
    g.setColour (lf.textColour);
    g.drawText (title, getLocalBounds().removeFromTop (titleHeight).reduced (8, 0), juce::Justification::centredLeft);
}

} // namespace cmn
