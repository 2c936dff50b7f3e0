/*
 * Models one effect parameter: it reads and writes the XML form, turns the value into text and
 * obtains an editor row. Rows come from a maker that setEditorMaker registers in one program-wide
 * seam, so the model does not depend on the editor's row classes. getValueText builds a row
 * through createEditor and has the registered reader take the text from it, whereas getDisplayText
 * works from the parameter's own fields alone.
 */
#include "editor/model/KivParamInfo.h"

#include "editor/model/KivXmlValueFormat.h"

#include "common/base/Seam.h"

#include <cmath>

namespace dori
{

namespace
{
// Maker and reader are installed together, because the reader has to understand the rows that this
// maker builds.
struct RowMakers
{
    KivParamInfo::EditorMaker make;
    KivParamInfo::RowTextReader readText;
};

cmn::Seam<RowMakers>& rowMakers()
{
    // A function-local static is constructed on first use, so installing does not depend on the
    // initialisation order of other globals.
    static cmn::Seam<RowMakers> seam ("The maker of parameter editor rows (KivParamEditorFactory::install)");
    return seam;
}
} // namespace

KivParamInfo::KivParamInfo (KivEffectInfo* p)
    : parent (p)
{
}

KivParamInfo::~KivParamInfo() = default;

std::shared_ptr<KivParamInfo> KivParamInfo::clone (KivEffectInfo* newParent) const
{
    std::shared_ptr<KivParamInfo> copy (new KivParamInfo (*this));
    // The parent is set after copying, otherwise the clone would still point to the effect it was
    // copied from.
    copy->parent = newParent;
    return copy;
}

juce::String KivParamInfo::getDisplayText() const
{
    // Enum entries are matched against the shifted value, not the raw one: value 2 with offset 1
    // looks up the entry whose number is 3.
    const auto shown = value + displayOffset;

    switch (type)
    {
        case 1:
            return juce::String (shown);
        case 2:
        case 3:
            return getEnumText (shown);
        default:
            return {};
    }
}

juce::String KivParamInfo::getEnumText (double choiceValue) const
{
    // Stopping at the shorter list keeps the index valid in both. The comparison is exact, so 1.5
    // matches no entry, and the first of duplicate numbers wins.
    const auto count = juce::jmin (enumValues.size(), enumTexts.size());

    for (size_t i = 0; i < count; ++i)
        if ((double)enumValues[i] == choiceValue)
            return enumTexts[i];

    return {};
}

//==============================================================================
bool KivParamInfo::hasEditorType (int t)
{
    return t >= 1 && t <= 4;
}

std::shared_ptr<KivParamEditorBase> KivParamInfo::createEditor (const std::shared_ptr<KivParamInfo>& param)
{
    if (param == nullptr || ! hasEditorType (param->type))
        return {};

    // The rows of these types store their normalised value when they are built; doing it here as well
    // keeps that promise of the model whichever rows are registered. A parameter without a range (max
    // below 0) gets 0, as the rows give it.
    if (param->type != 2)
        param->value = juce::jmax (0, juce::jmin (param->max, param->value));

    // By now the value has been clamped, even if no maker is set and the result is null: with max
    // 100, a value of 130 has become 100.
    const auto maker = rowMakers().get().make;
    return maker ? maker (param) : nullptr;
}

// Asking for the text can change the parameter, since createEditor clamps the stored value for
// types other than 2. A null parameter or a type without an editor gives an empty string.
juce::String KivParamInfo::getValueText (const std::shared_ptr<KivParamInfo>& param)
{
    const auto row = createEditor (param);
    const auto readText = rowMakers().get().readText;
    return row != nullptr && readText ? readText (*row) : juce::String();
}

void KivParamInfo::setEditorMaker (EditorMaker maker, RowTextReader readText)
{
    rowMakers().install ({ std::move (maker), std::move (readText) });
}

//==============================================================================
double KivParamInfo::roundDisplayStep (double step)
{
    // Rounds to one decimal, halves going to the even digit in the default rounding mode: 0.25
    // becomes 0.2. A step of 0.04 rounds to 0 and is replaced by 1, as are infinities and NaN.
    const auto rounded = std::nearbyint (step * 10.0) / 10.0;
    return rounded != 0.0 && std::isfinite (rounded) ? rounded : 1.0;
}

// The current value is not part of the XML form: reading sets the default value but leaves the
// value itself alone.
void KivParamInfo::readFromXml (const juce::XmlElement& param)
{
    using F = KivXmlValueFormat;

    enumValues.clear();
    enumTexts.clear();

    name = param.getStringAttribute ("name");
    type = F::getIntAttribute (param, "type", 0);
    invisible = F::getBoolAttribute (param, "invisible", false);
    offOn = F::getBoolAttribute (param, "off_on", false);
    max = F::getIntAttribute (param, "max", 0);
    defaultValue = F::getIntAttribute (param, "def", 0);
    displayOffset = F::getNumberAttribute (param, "disp", 0.0);
    displayStep = roundDisplayStep (F::getNumberAttribute (param, "step", 1.0));
    noZero = F::getBoolAttribute (param, "no_zero", false);
    pedalAssignable = F::getIntAttribute (param, "p", 0);
    blackBackground = F::getBoolAttribute (param, "black_back", false);
    pd = F::getIntAttribute (param, "pd", 0);
    tempo = F::getIntAttribute (param, "tempo", 0);
    label = param.getStringAttribute ("label");
    description = param.getStringAttribute ("desc");

    // The editors split the list at commas and show the pieces as they are, so blanks would show.
    for (auto* listElement : F::getChildren (param, "list"))
        list = listElement->getStringAttribute ("val").removeCharacters (" \t\r\n");

    for (auto* enumElement : F::getChildren (param, "enum"))
    {
        // Number and text are appended as a pair, so both lists keep the same length and an index
        // means the same entry in each.
        enumValues.push_back (F::getIntAttribute (*enumElement, "val", 0));
        enumTexts.push_back (enumElement->getStringAttribute ("disp"));
    }
}

void KivParamInfo::writeToXml (juce::XmlElement& param) const
{
    using F = KivXmlValueFormat;

    param.setAttribute ("name", name);
    param.setAttribute ("type", type);

    // Optional attributes are written only when they differ from the fallback readFromXml uses, so
    // leaving one out reads back as the same value. Changing a fallback there means changing the
    // matching condition here.
    if (invisible)
        param.setAttribute ("invisible", "1");

    if (offOn)
        param.setAttribute ("off_on", "1");

    param.setAttribute ("max", max);
    param.setAttribute ("def", defaultValue);

    if (displayOffset != 0.0)
        param.setAttribute ("disp", F::toDecimalText (displayOffset, 2));

    if (displayStep != 1.0)
        param.setAttribute ("step", F::toDecimalText (displayStep, 2));

    if (noZero)
        param.setAttribute ("no_zero", "1");

    if (pedalAssignable != 0)
        param.setAttribute ("p", pedalAssignable);

    if (blackBackground)
        param.setAttribute ("black_back", "1");

    if (pd != 0)
        param.setAttribute ("pd", pd);

    if (tempo != 0)
        param.setAttribute ("tempo", tempo);

    if (label.isNotEmpty())
        param.setAttribute ("label", label);

    param.setAttribute ("desc", description);

    // Entries are written just for the two types whose text getDisplayText looks up in them.
    if (type == 2 || type == 3)
    {
        const auto count = juce::jmin (enumValues.size(), enumTexts.size());

        for (size_t i = 0; i < count; ++i)
        {
            auto* enumElement = param.createNewChildElement ("enum");
            enumElement->setAttribute ("val", enumValues[i]);
            enumElement->setAttribute ("disp", enumTexts[i]);
        }
    }

    // However many "list" children were read, one is written, holding the last one's text without
    // its blanks.
    if (list.isNotEmpty())
        param.createNewChildElement ("list")->setAttribute ("val", list);
}

} // namespace dori
