/*
 * Renders one gallery of widgets under two look-and-feels and judges the result by counting
 * pixels. The fixture makes a theme the default, builds the gallery and pumps messages; the tests
 * then switch theme, render to an image and look at named cells cut from it. They check for
 * forbidden colours and blank cells, for minimum amounts of palette colours, for a large
 * difference between the themes, and for the median render time. A theme must be selected before
 * rendering, because the image and the expected colours have to come from the same look-and-feel.
 */
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/PixelTools.h"
#include "tests/ui/WidgetGallery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>

namespace
{

/** The gallery painted in one theme or the other. */
class Gallery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        standard.updateDerivedColours();
        dark.updateDerivedColours();
        // The gallery is still null here, so this only sets the default that the widgets find
        // while they are being built.
        useTheme (standard);
        gallery = std::make_unique<test::WidgetGallery>();

        // Trees lay out their items, progress bars take their value and file lists fill on the message thread.
        test::pumpMessages (300);
    }

    // The gallery goes while its look-and-feel is still alive, then the default is cleared so that
    // JUCE keeps no pointer to a member about to be destroyed.
    void TearDown() override
    {
        gallery.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void useTheme (cmn::BaseLookAndFeel& lf)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);

        // Widgets may hold colours taken from the previous theme, so the change is sent down the
        // gallery's component tree.
        if (gallery != nullptr)
            gallery->sendLookAndFeelChange();
    }

    juce::Rectangle<int> cell (const juce::String& name) const
    {
        const auto& cells = gallery->getCells();
        const auto found = cells.find (name);
        // An unknown name gives an empty rectangle, which leaves no pixels to count, so a misspelt
        // cell fails its minimum instead of passing unnoticed.
        return found != cells.end() ? found->second : juce::Rectangle<int>();
    }

    /** Pixels of the cell that are an exact palette colour. */
    int cellPixelsOf (const juce::Image& image, const juce::String& name, juce::Colour colour) const
    {
        // Only exact matches count. Blended pixels at antialiased edges are left out, so a minimum
        // must stay below the area a face covers.
        return test::countPixels (image.getClippedImage (cell (name)),
                                  [colour] (juce::Colour c) { return c == colour; });
    }

    // Both themes are declared before the gallery, so they outlive it in destruction order too.
    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;
    std::unique_ptr<test::WidgetGallery> gallery;
};

bool isPureRed (juce::Colour c)
{
    return c.getAlpha() > 200 && c.getRed() > 240 && c.getGreen() < 20 && c.getBlue() < 20;
}

bool isMagenta (juce::Colour c)
{
    // The low alpha limit also catches translucent magenta: 255, 0, 255 at alpha 128 counts here,
    // while red at that alpha would not pass isPureRed.
    return c.getAlpha() > 60 && c.getRed() > 200 && c.getBlue() > 200 && c.getGreen() < 60;
}

} // namespace

TEST_F (Gallery, PaintsEveryWidgetInBothThemesWithoutTheLookupsAlarmColours)
{
    // Red is a colour of the meters (the loud end and the clip mark); anywhere else it is an unlisted id.
    const juce::StringArray redAllowed{ "level meter", "meter bars" };

    // The casts give the list a single element type, since the two themes are different classes.
    for (auto* lf : { (cmn::BaseLookAndFeel*)&standard, (cmn::BaseLookAndFeel*)&dark })
    {
        useTheme (*lf);
        const auto image = gallery->render();
        const auto themeName = lf->isDarkTheme() ? juce::String ("dark") : juce::String ("standard");
        test::writeSnapshot (image, "gallery-" + themeName);

        // Magenta is barred from the whole image, while red is checked cell by cell because the
        // meters may use it.
        EXPECT_EQ (test::countPixels (image, isMagenta), 0) << themeName;

        for (const auto& [name, area] : gallery->getCells())
        {
            // Skipping here also spares these cells the check for being blank.
            if (redAllowed.contains (name))
                continue;

            EXPECT_EQ (test::countPixels (image.getClippedImage (area), isPureRed), 0) << name << " in " << themeName;
            // A blank cell would pass the red check with a count of 0, so more than 20 pixels must
            // differ from the window background.
            EXPECT_GT (test::countPixels (image.getClippedImage (area),
                                          [lf] (juce::Colour c) { return c != lf->windowBackgroundColour; }),
                       20)
                << name << " shows nothing in " << themeName;
        }
    }
}

TEST_F (Gallery, DrawsTheWidgetsFacesInThePaletteOfTheTheme)
{
    for (auto* lf : { (cmn::BaseLookAndFeel*)&standard, (cmn::BaseLookAndFeel*)&dark })
    {
        useTheme (*lf);
        const auto image = gallery->render();
        const auto themeName = lf->isDarkTheme() ? "dark" : "standard";

        struct Expectation
        {
            const char* cell;
            juce::Colour colour;
            int atLeast;
        };

        // Built anew for each theme, since the colours are read from it. A cell may appear twice
        // when it has to show two colours.
        const Expectation expectations[] = {
            { "text editor", lf->contentBackgroundColour, 3000 },
            { "combo box", lf->controlColour, 3000 },
            { "editable combo box", lf->contentBackgroundColour, 3000 },
            { "text buttons", lf->controlColour, 1500 },
            { "popup menu", lf->controlHoverColour, 1500 },
            { "popup menu", lf->windowBackgroundColour, 20000 },
            { "tab bar", lf->barBackgroundColour, 1000 },
            { "toolbar", lf->barBackgroundColour, 3000 },
            { "scroll bars", lf->controlColour, 100 },
            { "progress bar", lf->contentBackgroundColour, 1000 },
            { "list box", lf->controlDownColour, 1000 },
            { "list box", lf->controlHoverColour, 1000 },
            { "tree view", lf->controlDownColour, 1000 },
            { "table header", lf->windowBackgroundColour, 1000 },
            { "property panel", lf->contentBackgroundColour, 1000 },
        };

        for (const auto& e : expectations)
            EXPECT_GE (cellPixelsOf (image, e.cell, e.colour), e.atLeast)
                << e.cell << " in " << themeName << ": " << test::describe (e.colour);

        // The accent marks what is switched on: the toggled button and the ticked box.
        EXPECT_GT (test::countPixels (image.getClippedImage (cell ("text buttons")),
                                      [lf] (juce::Colour c) { return test::sameColour (c, lf->accentColour, 20); }),
                   200)
            << themeName;
    }
}

TEST_F (Gallery, LooksDifferentInTheOtherTheme)
{
    useTheme (standard);
    const auto light = gallery->render();
    useTheme (dark);
    const auto darkImage = gallery->render();

    int differing = 0;

    for (int y = 0; y < light.getHeight(); y += 2)
        for (int x = 0; x < light.getWidth(); x += 2)
            differing += light.getPixelAt (x, y) != darkImage.getPixelAt (x, y) ? 1 : 0;

    // The loops sample every second pixel both ways. For a 1400 by 1400 image that is 700 * 700 =
    // 490000 samples, of which more than 392000 must differ. Multiplying by 8 before dividing by
    // 10 keeps the integer arithmetic from rounding the share down to zero.
    EXPECT_GT (differing, (light.getWidth() / 2) * (light.getHeight() / 2) * 8 / 10);
}

TEST_F (Gallery, ReportsTheTimeToPaintItInEachTheme)
{
    for (auto* lf : { (cmn::BaseLookAndFeel*)&standard, (cmn::BaseLookAndFeel*)&dark })
    {
        useTheme (*lf);
        gallery->render(); // file browser contents, fonts and glyph caches settle first

        std::vector<double> times;

        for (int i = 0; i < 20; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            gallery->render();
            times.push_back (
                std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }

        std::sort (times.begin(), times.end());
        // With 20 sorted times the median is the mean of the two middle ones, at 9 and 10. Another
        // number of runs needs other indices. One slow run hardly moves it.
        const auto median = (times[9] + times[10]) / 2.0;
        std::cout << "gallery " << (lf->isDarkTheme() ? "dark" : "standard") << ": median " << median << " ms of 20 ("
                  << times.front() << " to " << times.back() << ")" << std::endl;
        // Each theme has its own key, as a second value under the same key would replace the
        // first.
        RecordProperty (lf->isDarkTheme() ? "darkMedianMs" : "standardMedianMs", (int)std::lround (median));

        // Generous: a machine several times slower than a developer's still paints it in well under a second.
        EXPECT_LT (median, 2000.0);
    }
}
