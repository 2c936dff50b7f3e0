#include "editor/online/KivOnlineToolbar.h"

#include "common/app/AppBase.h"
#include "editor/toolbars/KivHrdwDeviceSelector.h"

namespace dori
{

const juce::Array<int>& KivOnlineToolbar::getButtonCommands()
{
    static const juce::Array<int> commands{ 10000, 10006, 10007, 10008, 10009, 10001, 10010, 10012, 10014 };
    return commands;
}

KivOnlineToolbar::KivOnlineToolbar (KivDeviceManager* deviceManager)
{
    for (const auto command : getButtonCommands())
    {
        juce::String text;

        if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
            text = app->getCommandManager()->getNameOfCommand (command);

        auto* button = addTextButton (text, text.isNotEmpty() ? text : juce::String (command));
        button->onClick = [command] { cmn::AppBase::postCommand (command, true); };
    }

    addFlexibleSpace (0);

    if (deviceManager != nullptr)
    {
        selector = new KivHrdwDeviceSelector (deviceManager);
        addComponent (selector, juce::roundToInt (6.0f * (float)getThickness()), "The connected device");
        selector->deviceOpened();
    }
}

KivOnlineToolbar::~KivOnlineToolbar() = default;

} // namespace dori
