#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** A combo box that makes its own text box.

    The framework asks the look-and-feel for every combo box's label, and the look-and-feel sits below every
    combo box class of the toolkit, so it cannot know them. A combo box that needs another label derives from
    this as well: while it lives it is registered under its own combo box, and the look-and-feel asks the one
    registered for the combo box it is making a label for, without guessing at types.

    The registration happens after the combo box itself was built, when the framework has already given it the
    plain label; the deriving class calls lookAndFeelChanged() in its constructor to have it replaced.
    Message thread only, as the components are.
*/
class ComboTextBoxSource
{
public:
    explicit ComboTextBoxSource (juce::ComboBox& box);
    virtual ~ComboTextBoxSource();

    /** A new label for the combo box; the combo box owns it. */
    virtual juce::Label* createComboTextBox() = 0;

    /** The source registered for a combo box, or nullptr for one that takes the look-and-feel's label. */
    static ComboTextBoxSource* findFor (const juce::ComboBox& box);

private:
    const juce::ComboBox& owner;

    JUCE_DECLARE_NON_COPYABLE (ComboTextBoxSource)
};

} // namespace cmn
