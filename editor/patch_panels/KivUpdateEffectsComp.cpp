#include "editor/patch_panels/KivUpdateEffectsComp.h"

#include "common/app/AppBase.h"
#include "common/ui/WindowPainter.h"
#include "editor/devices/nfour/ZxNEffectFactory.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"

namespace dori
{

namespace
{
/** The dialog that is open; a page change while it is open offers nothing more, so that no second batch
    can start beside the first on the same pedal.
*/
juce::Component::SafePointer<juce::Component>& openDialog()
{
    static juce::Component::SafePointer<juce::Component> dialog;
    return dialog;
}

/** The room the framework's title bar leaves for the title: from 6 pixels in to an eighth of the way short
    of the buttons' side.
*/
int titleSpace (juce::DocumentWindow& window)
{
    const auto barWidth = window.getTitleBarArea().getWidth();
    int left = 6, right = barWidth - 6;

    for (auto* button : { window.getCloseButton(), window.getMinimiseButton(), window.getMaximiseButton() })
    {
        if (button == nullptr)
            continue;

        if (button->getX() > barWidth / 2)
            right = juce::jmin (right, button->getX() - button->getX() / 8);
        else
            left = juce::jmax (left, button->getRight() + (window.getWidth() - button->getRight()) / 8);
    }

    return right - left;
}

/** Widens the window until its title shows whole; a window wide enough already keeps its size. */
void widenForTitle (juce::DocumentWindow& window)
{
    const auto font = cmn::WindowPainter::getTitleFont (window.getTitleBarHeight());
    const auto needed = (int)std::ceil (font.getStringWidthFloat (window.getName()));

    for (int attempt = 0; attempt < 8 && titleSpace (window) < needed; ++attempt)
        window.setSize (window.getWidth() + (needed - titleSpace (window)) * 8 / 7 + 1, window.getHeight());
}

juce::String applicationName()
{
    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        return app->getApplicationName();

    return "Corvane Vora";
}
} // namespace

juce::String KivUpdateEffectsComp::makeTitle (const KivDevice& forDevice)
{
    return juce::String ("_APP_ has found updates for \"_DEV_\"")
        .replace ("_APP_", applicationName())
        .replace ("_DEV_", forDevice.getDeviceName());
}

void KivUpdateEffectsComp::show (KivDevice* forDevice)
{
    juce::WeakReference<KivDevice> weak (forDevice);

    juce::MessageManager::callAsync (
        [weak]
        {
            auto* target = weak.get();

            if (target == nullptr || target->getEffectFactory() == nullptr ||
                ! target->getEffectFactory()->hasEffectUpdates() || openDialog() != nullptr)
                return;

            juce::DialogWindow::LaunchOptions options;
            options.dialogTitle = makeTitle (*target);
            options.content.setOwned (new KivUpdateEffectsComp (*target));
            options.componentToCentreAround = cmn::AppBase::getInstanceWithoutCreating() != nullptr
                                                  ? cmn::AppBase::getInstanceWithoutCreating()->getClientComponent()
                                                  : nullptr;
            options.escapeKeyTriggersCloseButton = true;
            options.useNativeTitleBar = false;
            options.resizable = false;

            // As launchAsync does, with the width of the title in between.
            auto* dialog = options.create();
            widenForTitle (*dialog);

            dialog->centreAroundComponent (options.componentToCentreAround, dialog->getWidth(), dialog->getHeight());

            dialog->enterModalState (true, nullptr, true);
            openDialog() = dialog;
        });
}

KivUpdateEffectsComp::KivUpdateEffectsComp (KivDevice& forDevice)
    : device (&forDevice)
{
    juce::StringArray lines;

    if (auto& catalogue = forDevice.getEffectFactory())
    {
        lines.add ("New effects:");

        for (auto& offered : catalogue->getNewEffects())
            if (offered != nullptr)
            {
                toInstall.push_back (offered);
                lines.add ("  " + offered->getName());
            }

        lines.add ("Updated effects:");

        for (auto& offered : catalogue->getUpdatedEffects())
            if (offered != nullptr)
            {
                toInstall.push_back (offered);
                lines.add ("  " + offered->getName());
            }
    }

    listText = lines.joinIntoString ("\n");
    listView.setMultiLine (true, false);
    listView.setReadOnly (true);
    listView.setCaretVisible (false);
    listView.setText (listText, false);
    addAndMakeVisible (listView);
    addAndMakeVisible (updateButton);
    addAndMakeVisible (laterButton);

    updateButton.onClick = [this] { startUpdate(); };
    laterButton.onClick = [this]
    {
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (0);
    };

    setSize (420, 320);
}

KivUpdateEffectsComp::~KivUpdateEffectsComp() = default;

void KivUpdateEffectsComp::startUpdate()
{
    auto* target = device.get();

    if (target == nullptr)
        return;

    auto* catalogue = dynamic_cast<ZxNEffectFactory*> (target->getEffectFactory().get());

    if (catalogue == nullptr || toInstall.empty())
        return;

    updateButton.setEnabled (false);
    laterButton.setEnabled (false);

    juce::Component* dialog = findParentComponentOfClass<juce::DialogWindow>();
    catalogue->loadEffectsToDeviceMemory (toInstall, dialog != nullptr ? dialog : this);
}

void KivUpdateEffectsComp::resized()
{
    auto area = getLocalBounds().reduced (10);
    auto buttons = area.removeFromBottom (28);
    laterButton.setBounds (buttons.removeFromRight (100));
    buttons.removeFromRight (8);
    updateButton.setBounds (buttons.removeFromRight (100));
    area.removeFromBottom (8);
    listView.setBounds (area);
}

} // namespace dori
