/*
 * Registers with the model one function that builds parameter rows and one that reads a row's
 * text, and picks the row class by the parameter's type number.
 */
#include "editor/param_controls/KivParamEditorFactory.h"

#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivParamEditorBool.h"
#include "editor/param_controls/KivParamEditorEnum.h"
#include "editor/param_controls/KivParamEditorNum.h"
#include "editor/param_controls/KivParamEditorNumList.h"

namespace dori
{

void KivParamEditorFactory::install()
{
    // getValueText is virtual, so this one function serves all row kinds.
    KivParamInfo::setEditorMaker (&KivParamEditorFactory::createEditor,
                                  [] (KivParamEditorBase& row) { return row.getValueText(); });
}

std::shared_ptr<KivParamEditorBase> KivParamEditorFactory::createEditor (const std::shared_ptr<KivParamInfo>& param)
{
    if (param == nullptr)
        return {};

    switch (param->getType())
    {
        case 1:
            return std::make_shared<KivParamEditorNum> (param);
        case 2:
            return std::make_shared<KivParamEditorEnum> (param);
        case 3:
            return std::make_shared<KivParamEditorBool> (param);
        case 4:
            return std::make_shared<KivParamEditorNumList> (param);
        // A type without a case gives a null pointer, so callers must be ready to have no row.
        default:
            return {};
    }
}

} // namespace dori
