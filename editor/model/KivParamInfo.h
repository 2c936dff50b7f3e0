#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace dori
{

class KivEffectInfo;
class KivParamEditorBase;

/** One parameter of an effect: how it is edited and shown, and its current raw value.

    The same record serves as a catalogue entry's parameter and as the parameter of a patch's copy of that
    effect; copies are made with clone. The lowest raw value is always 0.
*/
class KivParamInfo
{
public:
    /** Makes the editor row of a parameter whose type has one (see setEditorMaker). */
    using EditorMaker = std::function<std::shared_ptr<KivParamEditorBase> (const std::shared_ptr<KivParamInfo>&)>;

    /** Reads the value text a row shows (see setEditorMaker). */
    using RowTextReader = std::function<juce::String (KivParamEditorBase&)>;

    /** Type 0, no range yet (max and default -1), display step 1.0. */
    explicit KivParamInfo (KivEffectInfo* parent = nullptr);
    virtual ~KivParamInfo();

    //==============================================================================
    /** The effect whose parameter list holds this parameter; not owned. */
    KivEffectInfo* getParent() const { return parent; }
    void setParent (KivEffectInfo* newParent) { parent = newParent; }

    /** The editor kind: 1 number, 2 enumeration, 3 switch, 4 list of values; any other has no editor. */
    int getType() const { return type; }
    void setType (int newType) { type = newType; }

    /** Whether the patch editor leaves the parameter's row hidden. */
    bool isInvisible() const { return invisible; }
    void setInvisible (bool shouldBeInvisible) { invisible = shouldBeInvisible; }

    const juce::String& getName() const { return name; }
    void setName (const juce::String& newName) { name = newName; }

    /** The raw value, stored without a range check. */
    int getValue() const { return value; }
    void setValue (int newValue) { value = newValue; }

    int getDefault() const { return defaultValue; }
    void setDefault (int newDefault) { defaultValue = newDefault; }

    /** The highest raw value. */
    int getMax() const { return max; }
    void setMax (int newMax) { max = newMax; }

    /** Added to raw value x display step for display. */
    double getDisplayOffset() const { return displayOffset; }
    void setDisplayOffset (double newOffset) { displayOffset = newOffset; }

    /** Display units per raw step. */
    double getDisplayStep() const { return displayStep; }
    void setDisplayStep (double newStep) { displayStep = newStep; }

    /** Nonzero when the expression pedal may drive the parameter. */
    int isPedalAssignable() const { return pedalAssignable; }
    void setPedalAssignable (int newPedalAssignable) { pedalAssignable = newPedalAssignable; }

    /** The raw values of the named choices of enumeration and switch parameters. */
    std::vector<int>& getEnumValues() { return enumValues; }
    const std::vector<int>& getEnumValues() const { return enumValues; }

    /** The texts of those choices, parallel to the values. */
    std::vector<juce::String>& getEnumTexts() { return enumTexts; }
    const std::vector<juce::String>& getEnumTexts() const { return enumTexts; }

    /** The text of the choice whose value is the given one; empty when no choice has it. */
    juce::String getEnumText (double choiceValue) const;

    /** A spare number that the record carries for its users; copied with the parameter, never written. */
    int getTag() const { return tag; }
    void setTag (int newTag) { tag = newTag; }

    void resetToDefault() { value = defaultValue; }

    /** A copy of every field, held by newParent. */
    std::shared_ptr<KivParamInfo> clone (KivEffectInfo* newParent) const;

    /** The value as text without an editor: for numbers raw value + display offset, for enumerations and
        switches the text of the choice whose value equals that sum; empty otherwise.
    */
    juce::String getDisplayText() const;

    //==============================================================================
    /** True for the types that have an editor row (1 to 4). */
    static bool hasEditorType (int type);

    /** The editor row that the patch editor shows for the parameter, or none (no parameter, or a type
        without a row). Number, switch and list parameters first have their value brought into 0..max, as
        building their row does; enumeration values are kept as they are.
    */
    static std::shared_ptr<KivParamEditorBase> createEditor (const std::shared_ptr<KivParamInfo>& param);

    /** The text of the current value exactly as the parameter's editor row shows it, used by the text
        renderings of a patch; empty when the type has no row. Brings the value into range like createEditor.
    */
    static juce::String getValueText (const std::shared_ptr<KivParamInfo>& param);

    /** Registers the maker of editor rows and the reader of a row's value text.

        The rows belong to the patch editor, a library above this one: the model cannot build them or call
        them, so the patch editor installs both in the program's one installation call
        (KivParamEditorFactory::install). createEditor decides whether a row is wanted and then hands the
        maker the parameter, whose type tells it which row to build; getValueText asks the reader for the
        text of the row it gets. An empty maker makes no rows (every value text is then empty); using
        either before anything was installed throws, naming the maker.
    */
    static void setEditorMaker (EditorMaker maker, RowTextReader readText = {});

    //==============================================================================
    /** Fills the parameter from a "param" element of an effect catalogue. Missing attributes take the
        catalogue's defaults (0 for max and default, 1.0 for the step); the step is rounded to tenths.
    */
    void readFromXml (const juce::XmlElement& param);

    /** Writes the parameter's attributes and its "enum" and "list" children into the given element in the
        catalogue's canonical form.
    */
    void writeToXml (juce::XmlElement& param) const;

    /** The step as the catalogue reader keeps it: rounded to tenths with halves to the even tenth (0.25
        gives 0.2, 0.75 gives 0.8). A step that rounds to 0 would give a scale without width, so it becomes
        1.0, like a missing step.
    */
    static double roundDisplayStep (double step);

    //==============================================================================
    // Read directly by the editor rows and the pedal families.

    /** Shown numbers from 0 upwards are shown one higher, so the shown scale skips 0. */
    bool noZero = false;
    /** Carried with the parameter; the switch row receives it. */
    bool offOn = false;
    /** Carried with the parameter, not interpreted. */
    int pd = 0;
    /** Carried with the parameter, not interpreted. */
    bool blackBackground = false;
    /** The number row's tempo table for the top raw values; 0 for none. */
    int tempo = 0;
    /** Carried with the parameter, not interpreted. */
    juce::String label;
    /** The tooltip of the parameter's control. */
    juce::String description;
    /** The comma-separated value texts of a list parameter, without blanks. */
    juce::String list;

protected:
    /** Only clone copies: a plain copy would keep the old parent. */
    KivParamInfo (const KivParamInfo&) = default;

private:
    KivEffectInfo* parent;
    int type = 0;
    bool invisible = false;
    juce::String name;
    int value = 0;
    int defaultValue = -1;
    int max = -1;
    double displayOffset = 0.0;
    double displayStep = 1.0;
    int pedalAssignable = 0;
    std::vector<int> enumValues;
    std::vector<juce::String> enumTexts;
    int tag = 0;

    KivParamInfo& operator= (const KivParamInfo&) = delete;
};

} // namespace dori
