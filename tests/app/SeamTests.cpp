#include "common/base/Seam.h"
#include "editor/document/KivDocumentParts.h"

#include <gtest/gtest.h>

#include <functional>

TEST (Seam, ThrowsNamingItselfWhenAskedBeforeItWasInstalled)
{
    const cmn::Seam<std::function<int()>> seam ("The maker of test numbers (TestNumbers::install)");

    EXPECT_FALSE (seam.isInstalled());

    try
    {
        (void)seam.get();
        FAIL() << "no error";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ (e.what(), "The maker of test numbers (TestNumbers::install) was never installed");
    }
}

TEST (Seam, AnswersWhatWasInstalledLastAndKeepsAnEmptyMakerAsInstalled)
{
    cmn::Seam<std::function<int()>> seam ("numbers");

    seam.install ([] { return 1; });
    seam.install ([] { return 2; });
    EXPECT_EQ (seam.get()(), 2);

    // An empty maker is a choice (a family left out on purpose), not a forgotten installation.
    seam.install ({});
    EXPECT_TRUE (seam.isInstalled());
    EXPECT_FALSE (seam.get());
}

TEST (Seam, EveryOneThatTheDocumentNeedsIsInstalledByTheOneCall)
{
    // The test main installs the seams as main does.
    EXPECT_NE (dori::KivDocumentParts::get(), nullptr);
}
