#include "editor/patch_editor/KivEffectPropertiesComp.h"

#include "common/app/AppBase.h"
#include "editor/model/KivEffectProperties.h"

namespace dori
{

namespace
{
constexpr int left = 12;
constexpr int contentWidth = 356;
constexpr int panelWidth = 380;
} // namespace

KivEffectPropertiesComp::KivEffectPropertiesComp (KivEditorManager* view, std::shared_ptr<KivEffectProperties> record)
    : editorView (view)
    , properties (std::move (record))
{
    setOpaque (true);
    const auto& laf = cmn::AppBase::getLookAndFeel();
    const auto rowH = juce::roundToInt (laf.fontHeightUnit * 1.7);

    if (properties != nullptr)
    {
        if (properties->name.isNotEmpty())
            makeRow (categoryLabel, categoryValue, "Category:", properties->category);

        if (properties->dspRequired.isNotEmpty())
            makeRow (dspLabel, dspValue, "DSP required:", properties->dspRequired);

        if (properties->version.isNotEmpty())
            makeRow (versionLabel, versionValue, "Version:", properties->version);

        if (properties->installed.isNotEmpty())
            makeRow (installedLabel, installedValue, "Installed:", properties->installed);

        if (! properties->availability.isEmpty())
            makeRow (availabilityLabel, availabilityValue,
                     "Availability:", properties->availability.joinIntoString (", "));
    }

    const auto uses = properties != nullptr ? (int)properties->uses.size() : 0;
    usedInLabel = std::make_unique<cmn::AppLabel> (
        juce::String(), juce::String ("Used in _NUM_ patches:").replace ("_NUM_", juce::String (uses)));
    addAndMakeVisible (*usedInLabel);

    int labelW = 0;

    for (auto* label :
         { categoryLabel.get(), dspLabel.get(), versionLabel.get(), installedLabel.get(), availabilityLabel.get() })
        if (label != nullptr)
            labelW = juce::jmax (labelW, laf.defaultFont.getStringWidth (label->getText()) + rowH);

    labelW = juce::jmin (labelW, contentWidth);
    int y = 8;

    auto place = [&] (cmn::AppLabel* label, cmn::AppLabel* value)
    {
        label->setBounds (left, y, labelW, rowH);
        value->setBounds (left + labelW, y, contentWidth - labelW, rowH);
        y += rowH;
    };

    // On screen the installed state comes apart from the descriptive rows, below them.
    for (auto [label, value] :
         { std::pair{ categoryLabel.get(), categoryValue.get() }, std::pair{ dspLabel.get(), dspValue.get() },
           std::pair{ versionLabel.get(), versionValue.get() },
           std::pair{ availabilityLabel.get(), availabilityValue.get() } })
        if (label != nullptr)
            place (label, value);

    if (installedLabel != nullptr)
    {
        y += rowH / 4;
        place (installedLabel.get(), installedValue.get());
    }

    y += rowH / 2;
    usedInLabel->setBounds (left, y, contentWidth, rowH);
    y += rowH;
    y += rowH / 2;
    setSize (panelWidth, y);
}

KivEffectPropertiesComp::~KivEffectPropertiesComp() = default;

void KivEffectPropertiesComp::makeRow (std::unique_ptr<cmn::AppLabel>& label, std::unique_ptr<cmn::AppLabel>& value,
                                       const juce::String& labelText, const juce::String& valueText)
{
    label = std::make_unique<cmn::AppLabel> (juce::String(), labelText);
    value = std::make_unique<cmn::AppLabel> (juce::String(), valueText);
    addAndMakeVisible (*label);
    addAndMakeVisible (*value);
}

void KivEffectPropertiesComp::paint (juce::Graphics& g)
{
    g.fillAll (cmn::AppBase::getLookAndFeel().windowBackgroundColour);
}

} // namespace dori
