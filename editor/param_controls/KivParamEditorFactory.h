#pragma once

#include <memory>

namespace dori
{

class KivParamEditorBase;
class KivParamInfo;

/** Makes the editor row that fits a parameter's type. The model asks for rows through the maker that
    install() registers with it, since the model library cannot see the editor library.
*/
class KivParamEditorFactory
{
public:
    KivParamEditorFactory() = delete;

    /** Registers createEditor as the model's maker of parameter rows. */
    static void install();

    /** The row for the parameter's type (1 number, 2 enumeration, 3 switch, 4 list); none for any other
        type or for no parameter.
    */
    static std::shared_ptr<KivParamEditorBase> createEditor (const std::shared_ptr<KivParamInfo>& param);
};

} // namespace dori
