#pragma once

#include "common/panels/QuickStartWizard.h"

namespace dori
{

/** The program's quick-start wizard: seven pages on editing patches, or five on the patch sharing service. */
class KivQuickStartWizard : public cmn::QuickStartWizard
{
public:
    static constexpr int editorKind = 0;
    static constexpr int onlineKind = 1;

    KivQuickStartWizard (int kind, std::function<void()> onClose);
    ~KivQuickStartWizard() override;

    void createPages() override;

    /** Stores the wish at once, under the key of this wizard's kind. */
    void setDontShowAgain (bool dontShow) override;

    int getKind() const { return kind; }

    /** The wizard's title with the product name in it; empty for an unknown kind. */
    static juce::String getTitle (int kind);

    /** Shows a new wizard of the kind over the parent; an unknown kind shows nothing. */
    static void showWizard (int kind, juce::Component* parent, std::function<void()> onClose);
    static void showEditorWizard (juce::Component* parent, std::function<void()> onClose);
    static void showOnlineWizard (juce::Component* parent);

private:
    const int kind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivQuickStartWizard)
};

} // namespace dori
