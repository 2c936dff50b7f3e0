#pragma once

#include "common/controls/AppComboBox.h"
#include "common/controls/AppLabel.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/Vector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivParamEditorBase;

/** What the expression pedal controls in the shown patch, and the range it sweeps: a list of the possible
    targets over a pedal-up and a pedal-down value row.

    The page holds four numbers for it, target, param, minValue and maxValue: target 0 is no assignment, 1
    automatic assignment, 2 the input volume, 3 + i the effect at position i of the chain and 8 the output
    volume; param is 2 + j for parameter j of an effect target (hidden parameters counted) and 0 otherwise.
    Each list entry carries its pair as item id ((target & 0xFF) << 9) | ((param & 0xFF) << 1) | 1, whose low
    bit keeps it from being 0, the combo box's "nothing selected".

    The page opens it in a call-out, gives it the patch's values at once and on every reload, and reads them
    back on each change message; it keeps only a weak reference, since the call-out deletes the editor.
*/
class KivPedalAssignEditor
    : public juce::Component
    , public juce::ComboBox::Listener
    , public juce::ChangeListener
    , public juce::ChangeBroadcaster
{
public:
    /** The chain's effects in order; the editor keeps its own copies of the pointers. */
    explicit KivPedalAssignEditor (const Vector<std::shared_ptr<KivEffectInfo>>& effects);
    ~KivPedalAssignEditor() override;

    /** Shows the patch's values: the list selects the stored pair (nothing when no entry has it) and the range
        rows start at the stored range. Sends no change message.
    */
    void setValues (int target, int param, int minValue, int maxValue);

    /** The pair of the selected entry (0 and 0 without one) and the values the range rows show (0 for a
        missing row).
    */
    void getValues (int& target, int& param, int& minValue, int& maxValue);

    /** Asks the call-out that holds the editor to close; nothing happens outside one. */
    void closeDialog();

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    cmn::AppLabel& getTargetLabel() { return targetLabel; }
    cmn::AppComboBox& getTargetBox() { return targetBox; }
    cmn::AppLabel& getMinLabel() { return minLabel; }
    cmn::AppLabel& getMaxLabel() { return maxLabel; }

    /** The pedal-up and pedal-down rows; null while the selected target has no range. */
    const std::shared_ptr<KivParamEditorBase>& getMinEditor() const { return minEditor; }
    const std::shared_ptr<KivParamEditorBase>& getMaxEditor() const { return maxEditor; }

    /** The width of the wider range label plus two width units; the size follows from it. */
    int getLabelWidth() const { return labelWidth; }

    /** The item id of a (target, param) pair. */
    static int makeItemId (int target, int param) { return ((target & 0xFF) << 9) | ((param & 0xFF) << 1) | 1; }

private:
    /** An effect parameter the expression pedal can drive, with the id of its entry. */
    struct Assignable
    {
        int itemId;
        std::shared_ptr<KivEffectInfo> effect;
        std::shared_ptr<KivParamInfo> param;
    };

    /** Every assignable parameter of the chain, in chain order and then parameter order (hidden ones count in
        the numbering).
    */
    std::vector<Assignable> findAssignables() const;

    void fillTargets();
    void updateRangeEditors();
    std::shared_ptr<KivParamEditorBase> createRangeEditor (int itemId, bool minimum);
    void removeRangeEditor (std::shared_ptr<KivParamEditorBase>& editor);

    /** The height of the label and list lines: 1.7 font-height units. */
    static int getLineHeight();

    Vector<std::shared_ptr<KivEffectInfo>> effects;
    int target = 0;
    int param = 0;
    int minValue = 0;
    int maxValue = 0;
    cmn::AppLabel targetLabel;
    cmn::AppComboBox targetBox;
    cmn::AppLabel minLabel;
    std::shared_ptr<KivParamEditorBase> minEditor;
    cmn::AppLabel maxLabel;
    std::shared_ptr<KivParamEditorBase> maxEditor;
    int labelWidth = 0;
    int shownItemId = -1;
    int storedItemId = 0;
    const int itemIds[4] = { 1, 513, 1025, 4097 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivPedalAssignEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivPedalAssignEditor)
};

} // namespace dori
