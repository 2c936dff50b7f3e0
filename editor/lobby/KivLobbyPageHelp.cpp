/*
 * Shows product information: picture, name, version, description, links and legal notices. The
 * constructor makes the label and the links as child components, and resized places them from the
 * top down. It also stores rectangles for the parts that are not components; paint only draws into
 * these, so it relies on resized having run. Whatever height remains below the links goes to the
 * notices, which paint fills from the bottom up.
 */
#include "editor/lobby/KivLobbyPageHelp.h"
#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/app/Version.h"
#include "common/controls/AppLabel.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/lobby/KivCheckForUpdatesButton.h"
#include "editor/lobby/KivFeedbackButton.h"
#include "editor/lobby/KivShowForumButton.h"
#include "editor/lobby/KivShowQuickStartButton.h"

namespace dori
{

namespace
{

std::unique_ptr<KivLinkButton> makeProductLink (const juce::String& text, const juce::String& address)
{
    auto link = std::make_unique<KivLinkButton> (text, juce::URL (address));
    // The link's own set-up aligns the text to the bottom and clears the tooltip, so both are set
    // again after construction.
    link->setFont (cmn::AppBase::getLookAndFeel().defaultFont, false, juce::Justification::centredLeft);
    link->setTooltip (text);
    return link;
}
} // namespace

KivLobbyPageHelp::KivLobbyPageHelp (int id, cmn::LobbyViewBase* lobby)
    : cmn::LobbyPageBase (id, lobby, pageName)
{
    picture = cmn::BinResManager::getImage (pictureId);

    juce::String version;
    // Without an application object the version stays empty and the label shows the word alone.
    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        version = app->getApplicationVersion();

    versionLabel = std::make_unique<cmn::AppLabel> (juce::String(), "Version " + version);
    versionLabel->setJustificationType (juce::Justification::bottomLeft);
    addAndMakeVisible (*versionLabel);

    checkForUpdates = std::make_unique<KivCheckForUpdatesButton>();
    showForum = std::make_unique<KivShowForumButton>();
    feedback = std::make_unique<KivFeedbackButton>();
    showQuickStart = std::make_unique<KivShowQuickStartButton>();
    ostraLink = makeProductLink ("Corvane Ostra - The ostra and practice software for electric guitar and bass.",
                                 cmn::Version::current().makerSite + "/ostra");
    kivLink = makeProductLink ("Corvane KIV - The amp and effects modeling software for electric guitar and bass.",
                               cmn::Version::current().makerSite + "/kiv");

    // getLinks reads the members, so all six links must have been made by now; earlier it would
    // return null pointers.
    for (auto* link : getLinks())
        addAndMakeVisible (link);
}

KivLobbyPageHelp::~KivLobbyPageHelp() = default;

juce::String KivLobbyPageHelp::getDescription()
{
    return juce::String ("Unlock the potential of your VORA(r) pedal with the free APP_NAME application, which allows\n"
                         "you to customize effects, save and load patches, create device backups, and much more.")
        .replace ("APP_NAME", KivLinkButton::getProductName());
}

juce::Label& KivLobbyPageHelp::getVersionLabel() const
{
    return *versionLabel;
}

juce::Array<juce::HyperlinkButton*> KivLobbyPageHelp::getLinks() const
{
    return { checkForUpdates.get(), showForum.get(), feedback.get(),
             showQuickStart.get(),  ostraLink.get(), kivLink.get() };
}

// Returns the number of lines to draw and may rewrite the notice in place. The limit is 1.8 widths
// rather than 2, which leaves some slack for uneven lines. With an area of 500 the limit is 900: a
// notice 850 wide keeps its breaks and gets 2 lines, one 950 wide is joined and gets 3.
int KivLobbyPageHelp::fitProductNamesNotice (juce::String& notice, const juce::Font& font, int areaWidth)
{
    if (font.getStringWidth (notice) <= juce::roundToInt (1.8f * (float)areaWidth))
        return 2;

    // The break and the blanks around it become one blank.
    auto parts = juce::StringArray::fromLines (notice);
    parts.trim();
    notice = parts.joinIntoString (" ");
    return 3;
}

void KivLobbyPageHelp::resized()
{
    const auto U = (float)cmn::AppBase::getFontHeightUnit();
    const auto W = (float)cmn::AppBase::getCharWidthUnit();
    const auto& lf = cmn::AppBase::getLookAndFeel();

    const auto x = 0, w = getWidth(), h = getHeight();
    const auto c = juce::roundToInt (0.4f * U);
    const auto m = juce::roundToInt (1.7f * U);
    const auto textColumn = juce::roundToInt (53.3f * W);
    // The picture is at most 80 high and shrinks with the page, never below 0.
    const auto side = juce::jmax (0, juce::jmin (h - 2 * c, 80));

    auto y = c;
    const auto room = [&] { return juce::jmax (0, h - y); };

    pictureArea = { x + m, y, juce::jmin (textColumn, side), side };

    // With U 20, W 8 and a height of 400, c is 8, m 34 and the column 426. The picture covers 34
    // to 114 across and 8 to 88 down, so the text starts at 120 and is 340 wide. The version label
    // takes the lower 34 pixels, from 54, and the name gets 38 above it after a gap of 8.
    const auto beside = juce::jmin (juce::roundToInt (0.8f * W), textColumn - pictureArea.getWidth());
    const auto textX = pictureArea.getRight() + beside;
    const auto textW = juce::jmax (0, textColumn - pictureArea.getWidth() - beside);
    const auto labelHeight = juce::jmin (side, m);
    versionLabel->setBounds (textX, pictureArea.getBottom() - labelHeight, textW, labelHeight);
    productNameArea = { textX, y, textW, juce::jmax (0, versionLabel->getY() - c - y) };

    y = pictureArea.getBottom() + juce::jmin (room(), c);
    // Height for the two lines of the description, 51 when m is 34, or less when the page ends
    // sooner.
    descriptionArea = { x + m, y, textColumn, juce::jmin (room(), juce::roundToInt (1.5f * (float)m)) };
    y += descriptionArea.getHeight();
    y += juce::jmin (room(), m);

    const juce::Array<juce::HyperlinkButton*> infoLinks{ checkForUpdates.get(), showForum.get(), feedback.get(),
                                                         showQuickStart.get() };
    for (auto* link : infoLinks)
    {
        const auto height = juce::jmin (room(), link->getHeight());
        link->setBounds (x + m, y, lf.boldFont.getStringWidth (link->getButtonText()), height);
        y += height;
        y += juce::jmin (room(), c);
    }

    y += juce::jmin (room(), c); // two gaps in all after the last one

    // Taken from the bold font and not from the links' own height: a font height of 16 gives 20.
    const auto productLinkHeight = juce::roundToInt (1.25f * lf.boldFont.getHeight());
    for (auto* link : { ostraLink.get(), kivLink.get() })
    {
        const auto height = juce::jmin (room(), productLinkHeight);
        link->setBounds (x + m, y, lf.boldFont.getStringWidth (link->getButtonText()), height);
        y += height;
        y += juce::jmin (room(), c);
    }

    // May be empty on a short page; the notices then get areas without height.
    noticeArea = { x + m, y, juce::jmax (0, w - 2 * m), room() };
}

void KivLobbyPageHelp::paint (juce::Graphics& g)
{
    // The base page paints first so that everything below lies on top of it.
    cmn::LobbyPageBase::paint (g);
    auto& lf = cmn::AppBase::getLookAndFeel();

    // The picture keeps its proportions and is scaled until it covers the whole area, not just
    // until it fits inside.
    if (picture.isValid() && ! pictureArea.isEmpty())
        g.drawImage (picture, pictureArea.toFloat(),
                     juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);

    g.setColour (lf.textColour.withAlpha (0.8f));
    // The name's font height is the height of its area, so the name scales with the page; an area
    // without height is skipped.
    if (productNameArea.getHeight() > 0)
    {
        g.setFont (lf.boldFont.withHeight ((float)productNameArea.getHeight()));
        g.drawText (KivLinkButton::getProductName(), productNameArea, juce::Justification::bottomLeft, true);
    }

    g.setFont (lf.defaultFont);
    g.drawFittedText (getDescription(), descriptionArea, juce::Justification::centredLeft, 2);

    // The notices, from the bottom up.
    const auto noticeFont = lf.defaultFont.withHeight (lf.defaultFont.getHeight() * 0.8f);
    // One notice line: a default font of height 15 gives 12, so three lines take 36.
    const auto n = juce::roundToInt (0.8f * lf.defaultFont.getHeight());
    // A copy, because each removeFromBottom below cuts a strip off it; the next paint must start
    // from the full area again.
    auto area = noticeArea;
    g.setColour (lf.textColour.withAlpha (0.5f));

    auto names = KivAppAdapter::getProductNamesNotice();
    // Comes before the drawing because it may join the text and decides how many lines are
    // reserved.
    const auto lines = fitProductNamesNotice (names, noticeFont, area.getWidth());
    g.setFont (noticeFont);
    // A minimum scale of 1.0 keeps this text from being squeezed sideways; the single-line notice
    // after it may shrink to half its width.
    g.drawFittedText (names, area.removeFromBottom (juce::jmin (area.getHeight(), n * lines)),
                      juce::Justification::centred, lines, 1.0f);

    g.drawFittedText (KivAppAdapter::getDeviceTrademarkNotice(),
                      area.removeFromBottom (juce::jmin (area.getHeight(), n)), juce::Justification::centred, 1, 0.5f);

    g.setFont (lf.boldFont.withHeight (noticeFont.getHeight()));
    // Drawn last as it belongs on top of the notices, so it is the first to lose its height when
    // room runs out.
    g.drawText (KivAppAdapter::getTrademarkNoticeTitle(), area.removeFromBottom (juce::jmin (area.getHeight(), n)),
                juce::Justification::centred, true);
}

} // namespace dori
