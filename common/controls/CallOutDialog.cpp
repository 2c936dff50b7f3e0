#include "common/controls/CallOutDialog.h"
#include "common/app/AppBase.h"

namespace cmn
{

namespace
{
constexpr int titleHeight = 28;
constexpr int buttonHeight = 30;
} // namespace

CallOutDialog::CallOutDialog (const juce::String& t, juce::Component& c)
    : title (t)
    , content (&c)
{
    addAndMakeVisible (content.get());
    addAndMakeVisible (dismissButton);
    dismissButton.onClick = [this] { dismiss (this); };
    setSize (juce::jmax (200, c.getWidth() + 20), c.getHeight() + titleHeight + buttonHeight + 20);
}

CallOutDialog::~CallOutDialog() = default;

CallOutDialog* CallOutDialog::launch (const juce::String& title, juce::Component& content,
                                      const juce::Rectangle<int>& targetArea)
{
    auto* dialog = new CallOutDialog (title, content);
    dialog->addToDesktop (juce::ComponentPeer::windowIsTemporary);

    auto area = targetArea;
    if (area.isEmpty())
        if (auto* top = juce::TopLevelWindow::getActiveTopLevelWindow())
            area = top->getScreenBounds();

    dialog->setCentrePosition (area.getCentre());
    dialog->setVisible (true);
    dialog->enterModalState (false, nullptr, true);
    return dialog;
}

void CallOutDialog::dismiss (juce::Component* dialog)
{
    juce::Component::SafePointer<juce::Component> safe (dialog);
    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* d = dynamic_cast<CallOutDialog*> (safe.getComponent()))
            {
                d->exitModalState (0);
                delete d;
            }
        });
}

void CallOutDialog::resized()
{
    auto r = getLocalBounds().reduced (10);
    r.removeFromTop (titleHeight);
    dismissButton.setBounds (r.removeFromBottom (buttonHeight).withSizeKeepingCentre (100, buttonHeight));
    if (content != nullptr)
        content->setBounds (r);
}

void CallOutDialog::paint (juce::Graphics& g)
{
    const auto& lf = AppBase::getLookAndFeel();
    g.fillAll (lf.windowBackgroundColour);
    g.setColour (lf.textColour);
    g.drawText (title, getLocalBounds().reduced (10).removeFromTop (titleHeight), juce::Justification::centredLeft);
}

void CallOutDialog::inputAttemptWhenModal()
{
    dismiss (this);
}

} // namespace cmn
