#pragma once

#include "common/update/LatestVersionChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{

/** Tells the user about a newer version, shows its release notes and, on OK, opens the checker's
    download address in the web browser.
*/
class LatestVersionUserDialog
    : public juce::Component
    , public juce::Button::Listener
{
public:
    /** With an overwrite folder the dialog also names the folder that an update would replace. */
    LatestVersionUserDialog (LatestVersionChecker& checker, const juce::String& applicationName,
                             const juce::String& releaseNotes, const juce::File& overwriteFolder = {});
    ~LatestVersionUserDialog() override;

    /** Opens the dialog in a modal window of its own and returns at once; the window owns the dialog
        and deletes itself when closed. Message thread.
    */
    static juce::DialogWindow* show (LatestVersionChecker& checker, const juce::String& applicationName,
                                     const juce::String& releaseNotes, const juce::File& overwriteFolder = {});

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    // The checker belongs to the client window, which may go while the dialog is still open.
    juce::WeakReference<LatestVersionChecker> checker;
    bool hasOverwriteFolder;
    std::unique_ptr<juce::Label> contentLabel;
    std::unique_ptr<juce::Label> changeLogLabel;
    std::unique_ptr<juce::TextEditor> changeLog;
    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::Label> overwriteLabel;
    std::unique_ptr<juce::Label> overwritePath;
    std::unique_ptr<juce::TextButton> overwriteButton;
    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatestVersionUserDialog)
};

} // namespace cmn
