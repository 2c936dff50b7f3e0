/*
 * Builds a page of switches bound to the program's settings and stacks them in one column. The
 * constructor makes the controls and adds them as children. After that each switch reads and
 * stores its setting through the app adapter, so the page holds no copy of any value. Positions
 * are set in resized alone, from the font units, whereas layoutRow is a static helper that works
 * only on what it is handed and the same units.
 */
#include "editor/lobby/KivLobbyPagePrefs.h"
#include "common/app/AppBase.h"
#include "common/controls/AppLabel.h"
#include "common/lobby/LobbySwitchButton.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/lobby/KivBackupNameTemplate.h"

namespace dori
{

namespace
{
// Passed to every switch here, the one built without makeSwitch included, so that they all get the
// same proportion.
constexpr float labelProportion = 0.5f;

std::unique_ptr<cmn::AppLabel> makeSectionLabel (const juce::String& text)
{
    auto label = std::make_unique<cmn::AppLabel> (juce::String(), text);
    label->setFont (cmn::AppBase::getLookAndFeel().boldFont);
    label->setJustificationType (juce::Justification::centredLeft);
    return label;
}

// Turns a getter and setter pair into a switch. The lambdas capture only the member pointers and
// ask for the adapter at each call, so no adapter pointer is kept in the switch.
std::unique_ptr<cmn::LobbySwitchButton> makeSwitch (const juce::String& text, bool (KivAppAdapter::*getter)(),
                                                    void (KivAppAdapter::*setter) (bool))
{
    return std::make_unique<cmn::LobbySwitchButton> (
        text, [getter] { return (KivMain::getAppAdapter()->*getter)(); },
        [setter] (bool on) { (KivMain::getAppAdapter()->*setter) (on); }, labelProportion);
}
} // namespace

KivLobbyPagePrefs::KivLobbyPagePrefs (int id, cmn::LobbyViewBase* lobby)
    : cmn::LobbyPageBase (id, lobby, pageName)
{
    generalLabel = makeSectionLabel ("General:");
    checkUpdates = makeSwitch ("Check for updates on every startup", &KivAppAdapter::getCheckUpdatesOnStartup,
                               &KivAppAdapter::setCheckUpdatesOnStartup);
    preventScreensaver = makeSwitch ("Prevent Screensaver while running", &KivAppAdapter::getPreventScreensaver,
                                     &KivAppAdapter::setPreventScreensaver);
    // Written out because lambdas only need calls that convert to and from bool, while makeSwitch
    // demands the exact member signatures.
    warmIndicators = std::make_unique<cmn::LobbySwitchButton> (
        "Warm indicators color", [] { return KivMain::getAppAdapter()->getWarmIndicatorsColor(); },
        [] (bool on) { KivMain::getAppAdapter()->setWarmIndicatorsColor (on); }, labelProportion);
    autoSave = makeSwitch ("Auto save changes", &KivAppAdapter::getAutoSaveChanges, &KivAppAdapter::setAutoSaveChanges);
    backupNameTemplate = std::make_unique<KivBackupNameTemplate>();
    effectsLabel = makeSectionLabel ("Effects:");
    flatControls =
        makeSwitch ("Flat controls", &KivAppAdapter::getFlatEffectControls, &KivAppAdapter::setFlatEffectControls);
    changeOnRelease = makeSwitch ("Change param on release", &KivAppAdapter::getChangeParamOnRelease,
                                  &KivAppAdapter::setChangeParamOnRelease);

    // The parent only refers to its children; the unique_ptr members keep owning them.
    for (auto* child : std::initializer_list<juce::Component*>{
             generalLabel.get(), checkUpdates.get(), preventScreensaver.get(), warmIndicators.get(), autoSave.get(),
             backupNameTemplate.get(), effectsLabel.get(), flatControls.get(), changeOnRelease.get() })
        addAndMakeVisible (child);
}

// Defaulted here because the header only declares the control classes, and unique_ptr needs them
// complete to delete them.
KivLobbyPagePrefs::~KivLobbyPagePrefs() = default;

void KivLobbyPagePrefs::resized()
{
    const auto U = (float)cmn::AppBase::getFontHeightUnit();
    const auto W = (float)cmn::AppBase::getCharWidthUnit();
    const auto a = juce::roundToInt (0.6f * U);
    const auto r = juce::roundToInt (1.7f * U);
    const auto s = juce::roundToInt (0.4f * U);
    // With U = 20 and W = 10, r is 34, so the column is max (226, 272) = 272 wide and a row 476.
    const auto columnWidth = juce::jmax (juce::roundToInt (22.6f * W), 8 * r);
    const auto rowWidth = juce::roundToInt (1.75f * (float)columnWidth);

    const auto x = r;
    auto y = a;
    const auto bottom = getHeight();

    // Every row keeps its height while there is room and is cut at the page's bottom.
    const auto place = [&] (juce::Component* component, int width)
    {
        // With r = 34, bottom = 100 and y = 80 the row gets 20, and the rows after it get height 0
        // at the bottom edge.
        const auto height = juce::jlimit (0, r, bottom - y);
        if (component != nullptr)
            component->setBounds (x, juce::jmin (y, bottom), width, height);
        y += height;
    };
    const auto gap = [&] (int size) { y += juce::jlimit (0, size, juce::jmax (0, bottom - y)); };

    place (generalLabel.get(), columnWidth);
    gap (s);
    place (checkUpdates.get(), rowWidth);
    place (preventScreensaver.get(), rowWidth);
    place (autoSave.get(), rowWidth);
    gap (s);
    gap (juce::roundToInt (0.1f * U));
    place (backupNameTemplate.get(), rowWidth);
    gap (s);
    place (warmIndicators.get(), rowWidth);
    // No component: this leaves one empty row between the two sections.
    place (nullptr, 0);
    place (effectsLabel.get(), columnWidth);
    gap (s);
    place (flatControls.get(), rowWidth);
    gap (s);
    place (changeOnRelease.get(), rowWidth);
}

void KivLobbyPagePrefs::layoutRow (juce::Component& label, juce::Component& field, juce::Component* extra,
                                   juce::Rectangle<int>& area, int width, int rowHeight, int indent)
{
    area.removeFromTop (juce::roundToInt (0.1f * (float)cmn::AppBase::getFontHeightUnit()));
    // Half of the whole area, not of the row. For an area 400 wide, width 350, indent 10, row
    // height 30 and W = 10, the extra takes 320 to 350, the label 10 to 210 and the field 210 to
    // 306.
    const auto labelWidth = area.getWidth() / 2;
    auto row = area.removeFromTop (rowHeight).withWidth (width);
    row.removeFromLeft (indent);

    if (extra != nullptr)
    {
        extra->setBounds (row.removeFromRight (rowHeight));
        row.removeFromRight (juce::roundToInt (1.4f * (float)cmn::AppBase::getCharWidthUnit()));
    }

    label.setBounds (row.removeFromLeft (labelWidth));
    field.setBounds (row);
}

} // namespace dori
