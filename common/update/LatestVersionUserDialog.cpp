/*
 * Builds and shows a fixed-size window that offers a newer version and, on OK, sends the user to
 * its download address. The constructor makes the child components and sets the size, which lays
 * them out; show wraps the finished content in a modal window and returns without waiting for an
 * answer. That answer arrives later in buttonClicked, which closes the window and then opens the
 * address. The checker is watched through a weak reference, because it can be gone by the time a
 * button is pressed.
 */
#include "common/update/LatestVersionUserDialog.h"
#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/base/UrlOpener.h"

namespace cmn
{

namespace
{
constexpr int dialogWidth = 518;
constexpr int dialogHeight = 269;
constexpr int dialogHeightWithFolder = 345;
constexpr int iconResourceId = 16;

std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text, bool bold)
{
    auto label = std::make_unique<juce::Label> (name, text);
    label->setFont (juce::Font (15.0f, bold ? juce::Font::bold : juce::Font::plain));
    label->setJustificationType (juce::Justification::topLeft);
    label->setEditable (false, false, false);
    return label;
}

std::unique_ptr<juce::TextButton> makeButton (const juce::String& name, const juce::String& text)
{
    auto button = std::make_unique<juce::TextButton> (name);
    button->setButtonText (text);
    return button;
}
} // namespace

// A default-constructed overwriteFolder means that there is no folder to name; the overwrite
// components then stay null and the lower of the two heights is used.
LatestVersionUserDialog::LatestVersionUserDialog (LatestVersionChecker& versionChecker,
                                                  const juce::String& applicationName, const juce::String& releaseNotes,
                                                  const juce::File& overwriteFolder)
    : checker (&versionChecker)
    , hasOverwriteFolder (overwriteFolder != juce::File())
{
    contentLabel = makeLabel ("Content Label",
                              juce::String ("A new version of \"123\" is available - would you like to download it?")
                                  .replace ("123", applicationName),
                              false);
    addAndMakeVisible (*contentLabel);

    changeLogLabel = makeLabel ("Change Log Label", "Release Notes:", false);
    addAndMakeVisible (*changeLogLabel);

    // The notes go into a read-only, multi-line editor, so text of any length can be scrolled
    // within the fixed area. Passing false to setText keeps the editor from sending a change
    // message.
    changeLog = std::make_unique<juce::TextEditor> ("Change Log");
    changeLog->setMultiLine (true, true);
    changeLog->setReadOnly (true);
    changeLog->setScrollbarsShown (true);
    changeLog->setCaretVisible (false);
    changeLog->setPopupMenuEnabled (false);
    changeLog->setText (releaseNotes, false);
    addAndMakeVisible (*changeLog);

    okButton = makeButton ("OK Button", "OK");
    okButton->addListener (this);
    addAndMakeVisible (*okButton);

    cancelButton = makeButton ("Cancel Button", "Cancel");
    cancelButton->addListener (this);
    addAndMakeVisible (*cancelButton);

    if (hasOverwriteFolder)
    {
        overwriteLabel =
            makeLabel ("Overwrite Label", "Updating will overwrite everything in the following folder:", false);
        addAndMakeVisible (*overwriteLabel);

        overwritePath = makeLabel ("Overwrite Path", overwriteFolder.getFullPathName(), true);
        addAndMakeVisible (*overwritePath);

        overwriteButton = makeButton ("Overwrite Button", "Overwrite");
        overwriteButton->addListener (this);
        addAndMakeVisible (*overwriteButton);
    }

    icon.reset (BinResManager::getSvgDrawable (iconResourceId, 1.0f));

    // Stays last of the layout steps: setSize calls resized at once, and resized uses the labels,
    // the editor and both buttons without checking them for null.
    setSize (dialogWidth, hasOverwriteFolder ? dialogHeightWithFolder : dialogHeight);
}

LatestVersionUserDialog::~LatestVersionUserDialog()
{
    okButton->removeListener (this);
    cancelButton->removeListener (this);

    // This button exists only when the dialog was given an overwrite folder.
    if (overwriteButton != nullptr)
        overwriteButton->removeListener (this);
}

juce::DialogWindow* LatestVersionUserDialog::show (LatestVersionChecker& checker, const juce::String& applicationName,
                                                   const juce::String& releaseNotes, const juce::File& overwriteFolder)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::String ("A new version of \"123\" is available").replace ("123", applicationName);
    options.dialogBackgroundColour = AppBase::getLookAndFeel().barBackgroundColour;
    auto* dialog = new LatestVersionUserDialog (checker, applicationName, releaseNotes, overwriteFolder);
    // Read before the window exists, since creating it may resize the content. Without a folder
    // this is 518 by 269, and it is put back below.
    const auto contentSize = dialog->getLocalBounds();
    options.content.setOwned (dialog);
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    // The framework sizes the window for its own title bar before switching to the native one, which
    // would leave the content taller than it is laid out for.
    auto* window = options.create();
    window->setContentComponentSize (contentSize.getWidth(), contentSize.getHeight());
    window->centreWithSize (window->getWidth(), window->getHeight());
    // The last argument makes the window delete itself when its modal state ends, and the dialog
    // it owns goes with it. No callback is attached, so the result code passed on closing is not
    // read here.
    window->enterModalState (true, nullptr, true);
    return window;
}

void LatestVersionUserDialog::paint (juce::Graphics& g)
{
    g.fillAll (AppBase::getLookAndFeel().barBackgroundColour);

    // The drawing may be null, and the dialog then appears without it. It is stretched to a 64 by
    // 64 square from x = 20, which ends at 84, just left of the content label at 88.
    if (icon != nullptr)
        icon->drawWithin (g, juce::Rectangle<float> (20.0f, 17.0f, 64.0f, 64.0f),
                          juce::RectanglePlacement::stretchToFit, 1.0f);
}

// The labels and the notes have fixed places, while the buttons hang on the lower right corner. At
// 518 by 269 OK lands at (340, 232); with the folder the height is 345 and OK moves down to y =
// 308, leaving the space between free.
void LatestVersionUserDialog::resized()
{
    contentLabel->setBounds (88, 40, 397, 51);
    changeLogLabel->setBounds (22, 92, 341, 24);
    changeLog->setBounds (24, 112, 476, 102);
    okButton->setBounds (getWidth() - 178, getHeight() - 37, 70, 28);
    cancelButton->setBounds (getWidth() - 94, getHeight() - 37, 70, 28);
}

void LatestVersionUserDialog::buttonClicked (juce::Button* button)
{
    if (button == okButton.get())
    {
        // Taken before the window goes: closing it deletes this dialog.
        const auto address = checker != nullptr ? checker->getDownloadAddress() : juce::String();
        AppBase::closeParentDialog (this, 1);

        // The address is empty when the checker has gone or holds none; OK then merely closes the
        // window. No member may be touched from here on.
        if (address.isNotEmpty())
            UrlOpener::open (juce::URL (address));
    }
    else if (button == cancelButton.get())
    {
        AppBase::closeParentDialog (this, 0);
    }
}

} // namespace cmn
