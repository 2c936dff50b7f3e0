#pragma once

#include "editor/welcome/KivHrdwWelcomePanelBase.h"
#include "editor/welcome/KivWelcomePicture.h"

namespace dori
{

/** The program's name with its logo, its version with the update link, and the trademark notices. */
class KivHrdwAppInfoPanel : public KivHrdwWelcomePanelBase
{
public:
    /** The update link lives in the shell above this library, so the view makes it and hands it over; the
        panel owns it, shows it and places it. A hyperlink is sized to its text when placed, at paint, so that its
        glyphs are first loaded after the main window shows; any other component keeps its own size. Null shows
        no link.
    */
    explicit KivHrdwAppInfoPanel (std::unique_ptr<juce::Component> updateLink);
    ~KivHrdwAppInfoPanel() override;

    static int getPreferredHeight();

    /** Places the update link as well: where it goes follows from what is painted above and below it. */
    void paint (juce::Graphics&) override;
    void resized() override {}

    juce::Component* getUpdateLink() const { return updateLink.get(); }

private:
    KivWelcomePicture logoImage;
    KivWelcomePicture backgroundImage;
    std::unique_ptr<juce::Component> updateLink;

    JUCE_DECLARE_NON_COPYABLE (KivHrdwAppInfoPanel)
};

} // namespace dori
