/*
 * Checks the colours and fonts of the two themes, StandardLookAndFeel and DarkGrayLookAndFeel. The
 * palette table pairs pointers to colour members with the ARGB values expected in each theme, so
 * one loop can test both objects. The menu colours and the character width unit are tested before
 * and after they are worked out, so the order of the reads in those tests matters. Each test
 * builds its own theme objects, and the one that installs a theme as the framework's default
 * removes it again before that object is destroyed.
 */
#include "common/app/AppBase.h"
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{

using Member = juce::Colour cmn::BaseLookAndFeel::*;

struct PaletteRow
{
    const char* name;
    // A pointer to member holds no object: applied with .* it reads the same colour from whichever
    // theme stands on its left.
    Member member;
    // Written as 0xAARRGGBB with alpha first, so 0x4C0078D7 is the accent colour at alpha 76 of
    // 255.
    juce::uint32 standard, dark;
};

// Every palette colour of both themes, in the palette's order.
const PaletteRow palette[] = {
    { "highlightedTextColour", &cmn::BaseLookAndFeel::highlightedTextColour, 0xFFFCFCFC, 0xFFFCFCFC },
    { "redColour", &cmn::BaseLookAndFeel::redColour, 0xFFE51400, 0xFFE51400 },
    { "accentColour", &cmn::BaseLookAndFeel::accentColour, 0xFF0078D7, 0xFF0078D7 },
    { "darkAccentColour", &cmn::BaseLookAndFeel::darkAccentColour, 0xFF135995, 0xFF202020 },
    { "accentTranslucentColour", &cmn::BaseLookAndFeel::accentTranslucentColour, 0x4C0078D7, 0x4C0078D7 },
    { "nearBlackColour", &cmn::BaseLookAndFeel::nearBlackColour, 0xFF101010, 0xFF101010 },
    { "lightGreyColour", &cmn::BaseLookAndFeel::lightGreyColour, 0xFFF2F2F2, 0xFFF2F2F2 },
    { "textColour", &cmn::BaseLookAndFeel::textColour, 0xFF202020, 0xFFD2D5D9 },
    { "outlineColour", &cmn::BaseLookAndFeel::outlineColour, 0xFFC2C2C2, 0xFF484848 },
    { "contentBackgroundColour", &cmn::BaseLookAndFeel::contentBackgroundColour, 0xFFFFFFFF, 0xFF181818 },
    { "barBackgroundColour", &cmn::BaseLookAndFeel::barBackgroundColour, 0xFFE6E6E6, 0xFF202020 },
    { "windowBackgroundColour", &cmn::BaseLookAndFeel::windowBackgroundColour, 0xFFF2F2F2, 0xFF171717 },
    { "altBackgroundColour", &cmn::BaseLookAndFeel::altBackgroundColour, 0xFFE6E6E6, 0xFF302D2B },
    { "activityColour", &cmn::BaseLookAndFeel::activityColour, 0xFF06B025, 0xFF06B025 },
    { "lightRedColour", &cmn::BaseLookAndFeel::lightRedColour, 0xFFF34F48, 0xFFF34F48 },
    { "shadowColour", &cmn::BaseLookAndFeel::shadowColour, 0x7F000000, 0xFF000000 },
    { "controlColour", &cmn::BaseLookAndFeel::controlColour, 0xFFFAFAFA, 0xFF2E2E31 },
    { "controlOutlineColour", &cmn::BaseLookAndFeel::controlOutlineColour, 0xFFABABAB, 0xFFBEBEBE },
    { "controlHoverColour", &cmn::BaseLookAndFeel::controlHoverColour, 0xFFD7E2F3, 0xFF464646 },
    { "controlDownColour", &cmn::BaseLookAndFeel::controlDownColour, 0xFFAABFDF, 0xFF606060 },
    { "purpleColour", &cmn::BaseLookAndFeel::purpleColour, 0xFFB55FD2, 0xFFB55FD2 },
    { "tealColour", &cmn::BaseLookAndFeel::tealColour, 0xFF008080, 0xFF008080 },
};

} // namespace

TEST (Palette, HoldsTheStandardAndDarkColoursOfEveryMember)
{
    const cmn::StandardLookAndFeel standard;
    const cmn::DarkGrayLookAndFeel dark;

    for (const auto& row : palette)
    {
        // The comparison is exact and includes alpha: shadowColour must be 0x7F000000 in one theme
        // and 0xFF000000 in the other, a difference that red, green and blue alone would not show.
        // The row's name goes into the message because the loop shares one source line.
        EXPECT_EQ ((standard.*row.member).getARGB(), row.standard) << row.name << " (standard)";
        EXPECT_EQ ((dark.*row.member).getARGB(), row.dark) << row.name << " (dark)";
    }

    EXPECT_FLOAT_EQ (standard.gradientAmount, 0.4f);
    EXPECT_FLOAT_EQ (dark.gradientAmount, 0.4f);
}

TEST (Palette, TellsTheThemesApart)
{
    const cmn::StandardLookAndFeel standard;
    const cmn::DarkGrayLookAndFeel dark;

    EXPECT_FALSE (standard.isDarkTheme());
    EXPECT_FALSE (standard.getDarkFlag());
    EXPECT_TRUE (dark.isDarkTheme());
    EXPECT_TRUE (dark.getDarkFlag());
    // The public field is checked beside the two getters, so the three ways of asking cannot drift
    // apart.
    EXPECT_TRUE (dark.darkFlag);
    EXPECT_FALSE (standard.isAlternateTheme());
    EXPECT_FALSE (dark.isAlternateTheme());
}

TEST (Palette, MenuColoursAreTransparentUntilDerivedThenFollowTheTheme)
{
    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;

    // The casts give both pointers one type, which the braced list needs. The themes are not const
    // here because updateDerivedColours changes them.
    for (auto* lf : { (cmn::BaseLookAndFeel*)&standard, (cmn::BaseLookAndFeel*)&dark })
    {
        // This must stay a reference: the checks after updateDerivedColours read the new values
        // through it, while a copy would still hold the zeros.
        const auto& m = lf->menuColours;

        for (auto colour :
             { m.background, m.highlightedBackground, m.outline, m.separator, m.text, m.highlightedText, m.headerText })
            EXPECT_EQ (colour.getARGB(), 0u);

        // In the standard theme, for example, the menu background goes from 0 to
        // windowBackgroundColour, 0xFFF2F2F2; in the dark theme it becomes 0xFF171717.
        lf->updateDerivedColours();

        EXPECT_EQ (m.background, lf->windowBackgroundColour);
        EXPECT_EQ (m.highlightedBackground, lf->controlHoverColour);
        EXPECT_EQ (m.outline, lf->outlineColour);
        EXPECT_EQ (m.separator, lf->outlineColour);
        EXPECT_EQ (m.text, lf->textColour);
        EXPECT_EQ (m.highlightedText, lf->textColour);
        EXPECT_EQ (m.headerText, lf->textColour);

        // The framework's menu window reads its background from the colour table, not through the component
        // lookup, to decide whether the window is opaque.
        EXPECT_TRUE (lf->isColourSpecified (juce::PopupMenu::backgroundColourId));
        // The qualified name selects the base class's lookup even if a derived class declares a
        // findColour of its own.
        EXPECT_EQ (lf->juce::LookAndFeel::findColour (juce::PopupMenu::backgroundColourId), m.background);
    }

    EXPECT_NE (standard.menuColours.background, dark.menuColours.background);
}

TEST (Fonts, DeriveTheEightFontsAndTheSizeUnitsFromTheDefaultFont)
{
    const cmn::DarkGrayLookAndFeel lf;
    const auto& base = lf.defaultFont;

    EXPECT_FLOAT_EQ (base.getHeight(), 16.0f);
    EXPECT_FALSE (base.isBold());
    EXPECT_FALSE (base.isItalic());
    EXPECT_FALSE (base.isUnderlined());

    struct Case
    {
        const char* name;
        // A reference into the theme, so the table must not outlive lf.
        const juce::Font& font;
        float height;
        bool bold, underlined;
    };

    const Case cases[] = {
        { "boldFont", lf.boldFont, 16.0f, true, false },
        { "normalFont", lf.normalFont, 16.0f, false, false },
        { "underlinedFont", lf.underlinedFont, 16.0f, false, true },
        { "smallFont", lf.smallFont, 12.0f, false, false },
        { "hugeFont", lf.hugeFont, 26.0f, false, false },
        { "largeFont", lf.largeFont, 20.0f, false, false },
        { "largeBoldFont", lf.largeBoldFont, 20.0f, true, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefaceName(), base.getTypefaceName()) << c.name;
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.name;
        EXPECT_EQ (c.font.isBold(), c.bold) << c.name;
        EXPECT_EQ (c.font.isUnderlined(), c.underlined) << c.name;
    }

    // The units: the height rounded, and the width of "W" rounded, whatever typeface the machine resolves.
    EXPECT_EQ (lf.fontHeightUnit, 16);
    // Adding 0.5 before rounding pushes a fractional width up: 14.2 becomes 14.7 and gives 15.
    EXPECT_EQ (lf.charWidthUnit, juce::roundToInt (base.getStringWidthFloat ("W") + 0.5f));
    EXPECT_GT (lf.charWidthUnit, 0);
}

TEST (Fonts, MeasureTheWidthUnitWhenItIsFirstReadNotWhenTheThemeIsMade)
{
    cmn::DarkGrayLookAndFeel lf;
    // Asking isKnown must not itself trigger the measurement, or this check could not pass.
    EXPECT_FALSE (lf.charWidthUnit.isKnown());

    // getCharWidthUnit takes no theme, so lf is made the default for the call. The default is
    // reset straight afterwards because the framework would otherwise keep pointing at a local
    // object.
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    const auto unit = cmn::AppBase::getCharWidthUnit();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    EXPECT_TRUE (lf.charWidthUnit.isKnown());
    EXPECT_EQ (unit, juce::roundToInt (lf.defaultFont.getStringWidthFloat ("W") + 0.5f));
    // charWidthUnit is an object with its own state, so this checks that it also works as a plain
    // number in arithmetic.
    EXPECT_EQ (juce::roundToInt (2.5 * lf.charWidthUnit), juce::roundToInt (2.5 * unit));
}

TEST (Fonts, FallBackToThePlainDefaultSansSerifWhenNoFamilyCarriesItsName)
{
    juce::String family, style;
    float height = 0.0f;

    // The three arguments are filled in by the call; family and style start empty and height
    // starts at 0.
    EXPECT_TRUE (cmn::BaseLookAndFeel::getPreferredTypeface (family, style, height));
    EXPECT_FLOAT_EQ (height, 16.0f);

    // On Linux the framework's sans-serif name is a placeholder that no installed family carries.
    EXPECT_EQ (family, juce::Font::getDefaultSansSerifFontName());
    EXPECT_TRUE (style.isEmpty());

    const cmn::StandardLookAndFeel lf;
    EXPECT_EQ (lf.defaultFont.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ (lf.defaultFont.getStyleFlags(), juce::Font::plain);
}

TEST (Fonts, ThePlainFontGettersAnswerTheDefaultFont)
{
    cmn::StandardLookAndFeel lf;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    // The bar needs one tab so that getTabButton (0) below has a button to return; -1 appends it.
    bar.addTab ("Tab", juce::Colours::white, -1);
    juce::Slider slider;

    for (const auto& font : { lf.getAlertWindowMessageFont(), lf.getAlertWindowFont(), lf.getPopupMenuFont(),
                              lf.getSliderPopupFont (slider), lf.getTabButtonFont (*bar.getTabButton (0), 30.0f) })
        EXPECT_EQ (font, lf.defaultFont);

    // The title is the 16 point default enlarged by 15 percent, which makes 18.4.
    EXPECT_FLOAT_EQ (lf.getAlertWindowTitleFont().getHeight(), 16.0f * 1.15f);
    EXPECT_TRUE (lf.getTickShape (10.0f).isEmpty());
    EXPECT_TRUE (lf.getCrossShape (10.0f).isEmpty());
}
