/*
 * Lets the user pick what a pedal controls and the range it sweeps. The page hands in an
 * assignment through setValues, which fills the list and then builds up to two range rows; a pick
 * or a row edit sends a change message, and the listener can read the result with getValues. An
 * item id packs target and parameter together. shownItemId tells which entry the rows edit,
 * storedItemId which entry the values last passed in belong to, so fillTargets must run before
 * updateRangeEditors.
 */
#include "editor/patch_panels/KivPedalAssignEditor.h"

#include "common/app/AppBase.h"
#include "common/controls/CallOutDialog.h"
#include "editor/param_controls/KivBaseEditor.h"
#include "editor/param_controls/KivParamEditorBase.h"

namespace dori
{

namespace
{
constexpr int volumeMax = 100;
} // namespace

KivPedalAssignEditor::KivPedalAssignEditor (const Vector<std::shared_ptr<KivEffectInfo>>& chainEffects)
    : effects (chainEffects)
{
    setOpaque (true);

    targetLabel.setText ("Controlled parameter:", juce::dontSendNotification);
    targetLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (targetLabel);

    targetBox.addListener (this);
    addAndMakeVisible (targetBox);

    // The range labels appear with their rows.
    minLabel.setText ("Minimum value (pedal up):", juce::dontSendNotification);
    minLabel.setJustificationType (juce::Justification::centred);
    addChildComponent (minLabel);

    maxLabel.setText ("Maximum value (pedal down):", juce::dontSendNotification);
    maxLabel.setJustificationType (juce::Justification::centred);
    addChildComponent (maxLabel);

    // The wider of the two texts sets the width of both columns, so they come out equal.
    const auto font = cmn::AppBase::getLookAndFeel().getDefaultFont();
    labelWidth = juce::jmax (font.getStringWidth (minLabel.getText()), font.getStringWidth (maxLabel.getText())) +
                 2 * cmn::AppBase::getCharWidthUnit();
}

KivPedalAssignEditor::~KivPedalAssignEditor()
{
    targetBox.removeListener (this);
    // Rows are shared pointers: one still held elsewhere would otherwise keep calling a deleted
    // listener.
    removeRangeEditor (minEditor);
    removeRangeEditor (maxEditor);
}

//==============================================================================
void KivPedalAssignEditor::setValues (int newTarget, int newParam, int newMinValue, int newMaxValue)
{
    // A reload can arrive while the user has the list open; its entries are about to be replaced.
    targetBox.hidePopup();

    target = newTarget;
    param = newParam;
    minValue = newMinValue;
    maxValue = newMaxValue;

    fillTargets();
    updateRangeEditors();
}

void KivPedalAssignEditor::getValues (int& targetOut, int& paramOut, int& minValueOut, int& maxValueOut)
{
    // Read from the list, not from the fields: no selection gives id 0, and thus target 0 and
    // parameter 0. An entry without rows, such as "No assign", reports 0 for both ends.
    const auto id = targetBox.getSelectedId();
    targetOut = (id >> 9) & 0xFF;
    paramOut = (id >> 1) & 0xFF;
    minValueOut = minEditor != nullptr ? minEditor->getValue() : 0;
    maxValueOut = maxEditor != nullptr ? maxEditor->getValue() : 0;
}

void KivPedalAssignEditor::closeDialog()
{
    if (auto* dialog = findParentComponentOfClass<cmn::CallOutDialog>())
        cmn::CallOutDialog::dismiss (dialog);
}

//==============================================================================
std::vector<KivPedalAssignEditor::Assignable> KivPedalAssignEditor::findAssignables() const
{
    // Ids count chain positions, empty ones included: the third parameter of the second effect has
    // i = 1 and j = 2 and gets target 4, parameter 4. Skipping an empty position therefore does
    // not shift the ids of later effects. Both numbers are read back through 8 bits, so they must
    // stay below 256.
    std::vector<Assignable> found;

    for (int i = 0; i < (int)effects.size(); ++i)
    {
        const auto& chainEffect = effects[(size_t)i];

        if (chainEffect == nullptr)
            continue;

        const auto& params = chainEffect->getParams();

        for (int j = 0; j < (int)params.size(); ++j)
            if (const auto& p = params[(size_t)j]; p != nullptr && p->isPedalAssignable() > 0)
                found.push_back ({ makeItemId (3 + i, 2 + j), chainEffect, p });
    }

    return found;
}

void KivPedalAssignEditor::fillTargets()
{
    // Both this and the selection at the end are silent, so a reload is not reported back to the
    // page as a user's pick.
    targetBox.clear (juce::dontSendNotification);
    storedItemId = makeItemId (target, param);

    targetBox.addItem ("No assign", itemIds[0]);
    targetBox.addItem ("Auto assign", itemIds[1]);
    targetBox.addItem ("Input volume", itemIds[2]);

    for (const auto& entry : findAssignables())
    {
        targetBox.addItem ("[ " + entry.effect->getName() + " ] : " + entry.param->getName(), entry.itemId);
        // The pedal cannot run an effect it has no processing left for; the entry stays to show why.
        targetBox.setItemEnabled (entry.itemId, ! entry.effect->isOverProcessingLimit());
    }

    targetBox.addItem ("Output volume", itemIds[3]);

    // A stored assignment that the chain does not offer leaves nothing selected, id 0, and so no
    // rows.
    if (targetBox.indexOfItemId (storedItemId) >= 0)
        targetBox.setSelectedId (storedItemId, juce::dontSendNotification);
}

void KivPedalAssignEditor::updateRangeEditors()
{
    const auto id = targetBox.getSelectedId();

    // Rebuilding the rows for the entry they already edit would snap a knob back under the user's hand
    // whenever the page passes the values it just read from them.
    if (id != 0 && id == shownItemId)
        return;

    shownItemId = id;

    removeRangeEditor (minEditor);
    removeRangeEditor (maxEditor);

    minEditor = createRangeEditor (id, true);
    maxEditor = createRangeEditor (id, false);

    minLabel.setVisible (minEditor != nullptr);
    maxLabel.setVisible (maxEditor != nullptr);

    if (minEditor != nullptr)
        addAndMakeVisible (*minEditor);

    if (maxEditor != nullptr)
        addAndMakeVisible (*maxEditor);

    // With spacing 4, line height 20 and labelWidth 200 the width is (230 + 4) * 2 = 468 and the
    // height 32 + 40 = 72, just the margins, gaps and two lines that resized takes off. Rows add
    // 20 for their label and 100 for the editor below it, 192 in all.
    const auto s = KivBaseEditor::getSpacing();
    const auto h = getLineHeight();
    const auto width = (juce::roundToInt (labelWidth * 1.15) + s) * 2;
    auto height = 8 * s + 2 * h;

    if (minEditor != nullptr || maxEditor != nullptr)
        height += h + labelWidth / 2;

    // The rows are new even when the size stays, so they are placed either way.
    if (getWidth() == width && getHeight() == height)
        resized();
    else
        setSize (width, height);
}

// The entry matching storedItemId opens at the values last passed to setValues; another parameter
// opens at its full range, so one with maximum 150 gets rows at 0 and 150. Null means no row.
std::shared_ptr<KivParamEditorBase> KivPedalAssignEditor::createRangeEditor (int itemId, bool minimum)
{
    std::shared_ptr<KivParamInfo> rangeParam;

    if (itemId == itemIds[2] || itemId == itemIds[3])
    {
        // The volumes have no parameter record of their own; they sweep the whole scale whatever was stored.
        rangeParam = std::make_shared<KivParamInfo>();
        rangeParam->setType (1);
        rangeParam->setMax (volumeMax);
        rangeParam->setValue (minimum ? 0 : volumeMax);
    }
    else if (itemId != itemIds[0] && itemId != itemIds[1])
    {
        for (const auto& entry : findAssignables())
        {
            if (entry.itemId != itemId)
                continue;

            // A copy without owner: the row writes into it, and the patch's own value must stay as it is.
            rangeParam = entry.param->clone (nullptr);
            rangeParam->setName ({});
            rangeParam->description = {};

            if (itemId == storedItemId)
                rangeParam->setValue (minimum ? minValue : maxValue);
            else
                rangeParam->setValue (minimum ? 0 : entry.param->getMax());

            break;
        }
    }

    // "No assign", "Auto assign", no selection and an id found in no effect all end here.
    if (rangeParam == nullptr)
        return {};

    auto row = KivParamInfo::createEditor (rangeParam);

    if (row != nullptr)
        row->addChangeListener (this);

    return row;
}

void KivPedalAssignEditor::removeRangeEditor (std::shared_ptr<KivParamEditorBase>& editor)
{
    if (editor == nullptr)
        return;

    editor->removeChangeListener (this);
    removeChildComponent (editor.get());
    editor.reset();
}

//==============================================================================
void KivPedalAssignEditor::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox != &targetBox)
        return;

    const auto id = targetBox.getSelectedId();
    // Unpacks the id: 2056 gives 2056 >> 9 = 4 and (2056 >> 1) & 0xFF = 4; the lowest bit belongs
    // to neither. storedItemId is left alone, so going back to the stored entry brings its range
    // back.
    target = (id >> 9) & 0xFF;
    param = (id >> 1) & 0xFF;

    // New rows come first, so that a listener calling getValues reads the new entry's range.
    updateRangeEditors();

    if (isVisible())
        sendChangeMessage();
}

void KivPedalAssignEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (dynamic_cast<KivParamEditorBase*> (source) != nullptr && isVisible())
        sendChangeMessage();
}

//==============================================================================
int KivPedalAssignEditor::getLineHeight()
{
    return juce::roundToInt (1.7 * cmn::AppBase::getFontHeightUnit());
}

void KivPedalAssignEditor::paint (juce::Graphics& g)
{
    KivBaseEditor::paintBackground (g, this, false);
}

void KivPedalAssignEditor::resized()
{
    const auto s = KivBaseEditor::getSpacing();
    const auto h = getLineHeight();
    auto area = getLocalBounds().reduced (2 * s);

    // Every step takes at most what is left, so a small editor squeezes its parts to nothing, never below.
    area.removeFromTop (s);
    targetLabel.setBounds (area.removeFromTop (h));
    targetBox.setBounds (area.removeFromTop (h));
    area.removeFromTop (3 * s);

    const auto placeColumn = [h] (juce::Rectangle<int> column, juce::Label& label, KivParamEditorBase& row)
    {
        label.setBounds (column.removeFromTop (h));
        row.setBounds (column);
    };

    if (minEditor != nullptr && maxEditor != nullptr)
    {
        // The left half rounds down: 453 pixels split into 226 and 227.
        auto left = area.removeFromLeft (area.getWidth() / 2);
        placeColumn (left, minLabel, *minEditor);
        placeColumn (area, maxLabel, *maxEditor);
    }
    else if (minEditor != nullptr)
    {
        placeColumn (area, minLabel, *minEditor);
    }
    else if (maxEditor != nullptr)
    {
        placeColumn (area, maxLabel, *maxEditor);
    }
}

} // namespace dori
