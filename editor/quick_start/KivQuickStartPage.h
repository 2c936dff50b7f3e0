#pragma once

#include "common/panels/QuickStartWizardPage.h"

namespace dori
{

/** A page of the program's quick-start wizard: one of its embedded pictures and the sentence that goes with it. */
class KivQuickStartPage : public cmn::QuickStartWizardPage
{
public:
    KivQuickStartPage (const juce::String& sentence, int imageId);
    ~KivQuickStartPage() override;

    int getImageId() const { return imageId; }

private:
    const int imageId;
};

} // namespace dori
