#pragma once

#include "editor/welcome/KivHrdwWelcomePanelBase.h"
#include "editor/welcome/KivWelcomePicture.h"

namespace dori
{

/** The maker's two other programs, each with its picture, its name and a link to its page. */
class KivHrdwPromotionPanel : public KivHrdwWelcomePanelBase
{
public:
    /** A link that opens its page through the program's URL opener. */
    class Link : public juce::HyperlinkButton
    {
    public:
        Link (const juce::String& linkText, const juce::URL& page);
        void clicked() override;
    };

    KivHrdwPromotionPanel();
    ~KivHrdwPromotionPanel() override;

    static int getPreferredHeight() { return 96; }

    void paint (juce::Graphics&) override;
    void resized() override;

    Link& getOstraLink() { return ostraLink; }
    Link& getKivLink() { return kivLink; }

private:
    KivWelcomePicture ostraImage;
    Link ostraLink;
    KivWelcomePicture kivImage;
    Link kivLink;

    JUCE_DECLARE_NON_COPYABLE (KivHrdwPromotionPanel)
};

} // namespace dori
