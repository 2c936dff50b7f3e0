/*
 * Shows a dialog of pages that turn by themselves until the user picks one, with at most one
 * wizard tracked as current. show takes ownership of the wizard, fills its pages if needed, closes
 * the current one and hands the new one to the dialog. Closing the dialog leads to the destructor,
 * which posts the close callback.
 */
#include "common/panels/QuickStartWizard.h"

#include "common/app/AppBase.h"
#include "common/controls/CallOutDialog.h"

namespace cmn
{

namespace
{
// Held weakly, so it reads as null once the dialog has deleted the wizard, with no need to
// unregister.
juce::WeakReference<QuickStartWizard>& currentWizard()
{
    static juce::WeakReference<QuickStartWizard> current;
    return current;
}
} // namespace

QuickStartWizard::QuickStartWizard (std::function<void()> closeCallback)
    : onClose (std::move (closeCallback))
{
    setOpaque (true);

    // The buttons get their sizes before the wizard's own setSize, because that call runs resized,
    // which reads them for the layout.
    const auto b = juce::roundToInt (AppBase::getFontHeightUnit() * 1.8);
    closeButton.setSize (3 * b, b);
    dontShowToggle.setSize (20, b);
    dontShowToggle.changeWidthToFitText();

    closeButton.addListener (this);
    dontShowToggle.addListener (this);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (dontShowToggle);
    addAndMakeVisible (pages);

    setSize (juce::roundToInt (AppBase::getCharWidthUnit() * 42.6),
             juce::roundToInt (AppBase::getFontHeightUnit() * 24));
    startTimer (pageTurnMilliseconds);
}

QuickStartWizard::~QuickStartWizard()
{
    stopTimer();

    // Posted, so that whatever the caller does next (offering the next wizard, say) finds this one gone.
    if (onClose)
        juce::MessageManager::callAsync (std::move (onClose));

    closeButton.removeListener (this);
    dontShowToggle.removeListener (this);
}

void QuickStartWizard::paint (juce::Graphics& g)
{
    g.fillAll (AppBase::getLookAndFeel().barBackgroundColour);
}

void QuickStartWizard::resized()
{
    const auto m = juce::roundToInt (AppBase::getFontHeightUnit() * 0.6);
    auto r = getLocalBounds().reduced (m);
    r.removeFromBottom (m);

    auto row = r.removeFromBottom (closeButton.getHeight());
    closeButton.setBounds (row.removeFromRight (closeButton.getWidth()));
    dontShowToggle.setBounds (row.removeFromLeft (dontShowToggle.getWidth()));

    r.removeFromBottom (2 * m);
    // Growing by m cancels the outer margin, so the pages reach the left, right and top edges,
    // while the gap above the button row shrinks from 2m to m.
    pages.setBounds (r.expanded (m));
}

void QuickStartWizard::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
        AppBase::closeParentDialog (this, 0);
    else if (button == &dontShowToggle)
        setDontShowAgain (dontShowToggle.getToggleState());
}

void QuickStartWizard::timerCallback()
{
    // Once the user has chosen a page, automatic turning ends for good, since nothing restarts the
    // timer.
    if (pages.wasPageUserPicked())
    {
        stopTimer();
        return;
    }

    // Wraps at the end: with 3 pages, index 2 leads to (2 + 1) % 3 = 0. A count of zero must not
    // reach the modulo.
    const auto count = pages.getNumPages();

    if (count > 0)
        pages.setCurrentPageIndex ((pages.getCurrentPageIndex() + 1) % count, true);
}

void QuickStartWizard::show (const juce::String& title, QuickStartWizard* wizard, juce::Component* parent)
{
    if (wizard == nullptr)
        return;

    // From here each early return deletes the wizard, and its destructor still posts the close
    // callback, so a caller hears back even when nothing was shown.
    std::unique_ptr<QuickStartWizard> owned (wizard);

    if (parent != nullptr && (parent->getWidth() < wizard->getWidth() || parent->getHeight() < wizard->getHeight()))
        return;

    if (wizard->pages.getNumPages() == 0)
        wizard->createPages();

    if (wizard->pages.getNumPages() == 0)
        return;

    closeCurrent();
    CallOutDialog::launch ("Quick Start: " + title, owned.release(), {});
    currentWizard() = wizard;
}

void QuickStartWizard::closeCurrent()
{
    if (auto* current = currentWizard().get())
    {
        // Cleared before closing, because the destructor would otherwise post the callback of a
        // wizard that is merely being replaced.
        current->onClose = nullptr;
        AppBase::closeParentDialog (current, 0);
    }

    currentWizard() = nullptr;
}

QuickStartWizard* QuickStartWizard::getCurrent()
{
    return currentWizard().get();
}

} // namespace cmn
